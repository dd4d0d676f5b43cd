#pragma once
// Shaded, lit discs with soft rims and a soft terminator.
#include <cstdint>

void shadeSphere(int32_t centerX, int32_t centerY, int32_t radius, int32_t firstIndex, int32_t lastIndex,
                 int32_t terminatorIndex, int32_t grain);
