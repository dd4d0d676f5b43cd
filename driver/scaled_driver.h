#pragma once
// Pictures at another size than the catalogue's, painted from the catalogue picture's record.
#include <cstdint>

#include "skyvale/skyvale.h"

namespace skyvale::engine {

void generateScaledScene(Scene& scene, int32_t& imageNumber, const RenderOptions& options);

} // namespace skyvale::engine
