#pragma once
// The driver's own piece, for tests: the composition draws.
// Front ends use include/skyvale/skyvale.h.
#include <cstdint>

#include "engine/scene.h"
#include "skyvale/skyvale.h"

namespace skyvale::engine {

// The two draws after set-up that choose the optional layers: d (0..2) decides
// galaxy and planets, e whether the suns come before or after the planets.
struct Composition {
    int32_t d;
    int32_t e;
};
Composition drawComposition(Scene& scene);

} // namespace skyvale::engine
