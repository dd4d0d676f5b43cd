/*
 * Fills the ground from the horizon down with rows of rock clusters, the farthest first so that
 * nearer rocks paint over them. drawRockField sizes and places the rows and steps along them;
 * drawRockCluster lays out the rocks at one spot and hands them to drawRock. The shadow record
 * opens before the first cluster and closes after the last, so that on playback the shared layer
 * exists while the field's rocks use it.
 */
#include "landscape/rock_field.h"

#include "engine/scene.h"
#include "landscape/rock_cluster.h"
#include "landscape/rock_field_scaled.h"
#include "landscape/rocks.h"

namespace skyvale::engine {

void drawRockCluster(Scene& scene, int32_t x, int32_t y, int32_t widthRange, int32_t heightRange, int32_t spread,
                     int32_t darkIndex, int32_t lightIndex, const RockShadowsRef& shadows)
{
    layRockCluster([&scene](int32_t range) { return scene.poolNext() % range; },
                   [&](int32_t rx, int32_t ry, int32_t rw, int32_t rh) {
                       drawRock(scene, rx, ry, rw, rh, darkIndex, lightIndex, shadows);
                   },
                   x, y, widthRange, heightRange, spread);
}

namespace {

// Whether row i of `rows` at y, the next one d below it, is the nearest the catalogue's frame
// shows (or the first, when it shows none): a tall frame follows it with rows of its kind.
bool nearestRow(const Scene& scene, int32_t i, int32_t rows, int32_t y, int32_t d)
{
    const int32_t last = scene.state.yMax;
    return y <= last ? i == rows || y + d > last : i == 1;
}

} // namespace

void drawRockField(Scene& scene)
{
    const int32_t c = (scene.nextRandom() & 3) + 2;
    const RockShadowsRef shadows = recordRockShadowsBegin(scene);
    // With 144 rows below the horizon and c = 3, d starts at 16 and doubles before each row is
    // drawn, so the four rows stand 16, 48, 112 and 240 below the horizon, the last with its base
    // past the frame.
    int32_t d = (scene.state.yMax - scene.state.horizonY) / (c * c);
    int32_t rowY = scene.state.horizonY + d;
    int32_t lightIndex = 159;
    for (int32_t i = 1; i <= c + 1; ++i) {
        d = 2 * d;
        const int32_t heightRange = d / (scene.poolNext() % 5 + 3);
        const int32_t widthRange = d / (scene.poolNext() % 4 + 1);
        int32_t x = scene.state.xMin;
        while (x < scene.state.xMax) {
            scene.poolReseek();
            const int32_t spread = scene.poolNext() % (d + 1) + d / 8 + 1;
            // The draw gives 0 to 2 * i - 1, so row 3 shifts a cluster by an even amount from -6
            // to 4.
            const int32_t y = rowY + 2 * (scene.poolNext() % (2 * i) - i);
            drawRockCluster(scene, x, y, widthRange, heightRange, spread, 128, lightIndex, shadows);
            x += (scene.poolNext() % d + d) / 2 + widthRange;
        }
        if (scene.record)
            recordRockFieldRow(scene, {i, rowY, d, heightRange, widthRange, lightIndex, scene.state.xMin, x,
                                       nearestRow(scene, i, c + 1, rowY, d)},
                               shadows);
        rowY += d;
        lightIndex -= 2;
    }
    recordRockShadowsEnd(scene, shadows);
}

} // namespace skyvale::engine
