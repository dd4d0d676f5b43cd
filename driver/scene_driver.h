#pragma once
// The driver's own pieces, for tests: the tick rule and the composition draws.
// Front ends use include/skyvale/skyvale.h.
#include <cstdint>

#include "skyvale/skyvale.h"

// The number -1 asks for a picture number made from the tick count: its low 15 bits
// rotated right by 5 within 15 bits.
int32_t imageNumberFromTicks(uint32_t ticks);

// The two draws after set-up that choose the optional layers: d (0..2) decides
// galaxy and planets, e whether the suns come before or after the planets.
struct Composition {
    int32_t d;
    int32_t e;
};
Composition drawComposition(Scene& scene);

// A steady millisecond clock: the tick source when none is given.
uint32_t steadyTickCount();
