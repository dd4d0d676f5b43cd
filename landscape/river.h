#pragma once
// A blue river from the horizon to the bottom edge, traced along cubic curves.
#include <cstdint>

namespace skyvale::engine {

struct Scene;

// One cubic polynomial a*t^3 + b*t^2 + c*t + d held in single precision. Every
// operation on the coefficients is made in double precision; only stored values are
// rounded to single, which fixes the river's course bit for bit.
class CubicCurve {
public:
    CubicCurve() {} // coefficients stay unset until setControlPoints

    // Power-basis coefficients of the cubic Bezier curve with these control values.
    void setControlPoints(float p0, float p1, float p2, float p3);
    double evaluate(float t) const;

    float a, b, c, d;
};

inline constexpr int32_t riverColour = 0x4070C0;

// Meander half-waves along the whole river for one generator draw: 3.0 .. 4.98.
float riverFrequency(int32_t draw);

void drawRiver(Scene& scene);
void drawRiverSpan(Scene& scene, int32_t centerX, int32_t y, int32_t width, int32_t rgb);

} // namespace skyvale::engine
