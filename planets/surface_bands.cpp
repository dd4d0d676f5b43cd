#include "planets/surface_bands.h"

#include <utility>
#include <vector>

#include "engine/scene.h"
#include "engine/ellipse.h"
#include "planets/surface_bands_scaled.h"

namespace skyvale::engine {

namespace {

constexpr int32_t planetBand = 2;

// One stroke: a pair of jittered arcs at distance d on either side of the equator.
void drawStroke(Scene& scene, int32_t centerX, int32_t centerY, int32_t radius, int32_t rotation, int32_t halfAxis,
                int32_t d, std::vector<SurfaceBandsRecord::Arc>* recorded)
{
    const int32_t u = scene.nextRandom() % 40;
    const int32_t jitterRadius = halfAxis - scene.nextRandom() % (halfAxis / 2);
    const int32_t j1 = scene.nextRandom();
    const int32_t k1 = scene.nextRandom();
    if (recorded)
        recorded->push_back({centerX + (j1 & 3), halfAxis + (k1 & 7), d, u, 1023 - u, jitterRadius});
    brightenEllipseArc(scene, centerX + (j1 & 3), centerY, halfAxis + (k1 & 7), d, rotation, u, 1023 - u, planetBand,
                       jitterRadius, centerX, centerY, radius - 1);
    const int32_t j2 = scene.nextRandom();
    const int32_t k2 = scene.nextRandom();
    if (recorded)
        recorded->push_back({centerX + (j2 & 3), halfAxis + (k2 & 7), d, u + 1024, 2047 - u, jitterRadius});
    brightenEllipseArc(scene, centerX + (j2 & 3), centerY, halfAxis + (k2 & 7), d, rotation, u + 1024, 2047 - u,
                       planetBand, jitterRadius, centerX, centerY, radius - 1);
}

} // namespace

void drawSurfaceBands(Scene& scene, int32_t centerX, int32_t centerY, int32_t radius, int32_t rotation)
{
    // The arcs belong to ellipses wider than the disc: only their flat middles cross it.
    const int32_t halfAxis = radius + 25;
    const int32_t limit = (7 * radius) / 8;
    const int32_t third = radius / 3;

    SurfaceBandsRecord recorded{centerX, centerY, radius - 1, rotation, planetBand, {}};
    std::vector<SurfaceBandsRecord::Arc>* arcs = scene.record ? &recorded.arcs : nullptr;
    // The bands end at the limit, wherever the loop is.
    [&] {
        int32_t h = radius / 16;
        while (h < limit) {
            // Bands spread widely near the equator and narrow towards the poles.
            const int32_t spread = ((third * cosine((512 * h) / radius)) >> 15) + 2;
            const int32_t start = h + 3 + scene.nextRandom() % spread;
            int32_t width = scene.nextRandom() % spread;
            if (width < 5)
                width = 5;
            const int32_t end = start + width;
            const int32_t divisor = (scene.nextRandom() & 1) == 1 ? 14999 : 9999;
            for (int32_t d = start; d < end; ++d) {
                if (d >= limit)
                    return;
                // Most strokes in the middle of the band, one at its inner edge.
                const int32_t strokes = sine(((end - d) * 1024) / width) / divisor + 1;
                for (int32_t i = 0; i < strokes; ++i)
                    drawStroke(scene, centerX, centerY, radius, rotation, halfAxis, d, arcs);
            }
            h = end;
        }
    }();
    if (arcs)
        recordSurfaceBands(scene, std::move(recorded));
}

} // namespace skyvale::engine
