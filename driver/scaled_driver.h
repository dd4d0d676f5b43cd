#pragma once
// Pictures at another size than the catalogue's, painted from the catalogue picture's record.
#include <cstdint>

#include "skyvale/skyvale.h"

void generateScaledScene(Scene& scene, int32_t& imageNumber, const RenderOptions& options);
