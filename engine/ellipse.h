#pragma once
// Brightening and darkening along rotated ellipses, held to the rows of one palette band.
// Shared by the planets and the landscape, so it lies below both.
#include <cstdint>

namespace skyvale::engine {

struct Scene;

// Brightens the pixels along the outline for parameter angles startAngle..endAngle (both
// inclusive) that lie in the band's rows, between xMin and xMax, and inside or on the clip
// circle. jitterRadius 0 walks exact points (factor 260/256, no draws); a positive value
// jitters every point (factor 265/256, one or two draws per step).
void brightenEllipseArc(Scene& scene, int32_t centerX, int32_t centerY, int32_t radiusX, int32_t radiusY,
                        int32_t rotation, int32_t startAngle, int32_t endAngle, int32_t band, int32_t jitterRadius,
                        int32_t clipX, int32_t clipY, int32_t clipRadius);
// Either brightens the two half outlines (clipped to the circle) or scales the filled form
// by a drawn factor whose sign follows strength (not clipped to the circle).
void brightenEllipse(Scene& scene, int32_t centerX, int32_t centerY, int32_t radiusX, int32_t radiusYFirst,
                     int32_t radiusYSecond, int32_t band, int32_t rotation, int32_t strength, int32_t clipX,
                     int32_t clipY, int32_t clipRadius);

} // namespace skyvale::engine
