#pragma once
// The river at a frame's resolution (see engine/scaled_canvas.h): its curves evaluated at
// the frame's rows, its width times the scale, its edges antialiased; below the core it
// follows its course's tangent, meandering on.
#include <cstdint>

namespace skyvale::engine {

struct Scene;

// One of the river's cubics: a t^3 + b t^2 + c t + d, its single-precision coefficients.
struct CubicRecord {
    float a = 0, b = 0, c = 0, d = 0;
};

struct RiverRecord {
    CubicRecord meander, course, depth;
    int32_t minWidth = 0, maxWidth = 0;
    double frequency = 0; // meander half-waves along the river
    int32_t horizonY = 0, bottomRow = 0;
    uint32_t colour = 0;
};
void recordRiver(Scene& scene, const RiverRecord& river);

} // namespace skyvale::engine
