#pragma once
// Surface bands at a frame's resolution (see engine/scaled_canvas.h): each jittered arc of
// the catalogue walked again, its brightened pixels spread as frame pixels over the same
// jitter window, as many per step as the catalogue pixel holds.
#include <cstdint>
#include <vector>

namespace skyvale::engine {

struct Scene;

struct SurfaceBandsRecord {
    struct Arc {
        int32_t centerX;
        int32_t radiusX;
        int32_t radiusY;
        int32_t startAngle;
        int32_t endAngle;
        int32_t jitterRadius;
    };
    int32_t centerX = 0; // the planet's centre, also the clip circle's
    int32_t centerY = 0;
    int32_t clipRadius = 0;
    int32_t rotation = 0;
    int32_t band = 0;
    std::vector<Arc> arcs; // in the catalogue's order, all with centre row centerY
};
void recordSurfaceBands(Scene& scene, SurfaceBandsRecord bands);

} // namespace skyvale::engine
