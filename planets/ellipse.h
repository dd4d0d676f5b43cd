#pragma once
// Brightening and darkening along rotated ellipses, held to the rows of one palette band.
// Shared by the planets and the landscape.
#include <cstdint>

void brightenEllipseArc(int32_t centerX, int32_t centerY, int32_t radiusX, int32_t radiusY, int32_t rotation,
                        int32_t startAngle, int32_t endAngle, int32_t band, int32_t jitterRadius, int32_t clipX,
                        int32_t clipY, int32_t clipRadius);
void brightenEllipse(int32_t centerX, int32_t centerY, int32_t radiusX, int32_t radiusYFirst, int32_t radiusYSecond,
                     int32_t band, int32_t rotation, int32_t strength, int32_t clipX, int32_t clipY,
                     int32_t clipRadius);
