#include "landscape/rock_field_scaled.h"

#include "engine/grain.h"
#include "engine/scaled_canvas.h"
#include "engine/scene.h"
#include "landscape/land_paint.h"
#include "landscape/rock_cluster.h"
#include "landscape/rocks_scaled.h"

namespace skyvale::engine {

namespace {

constexpr int32_t darkIndex = 128;

void paintRock(ScaledCanvas& c, const GrainSource& layout, RockShadows* shadows, int32_t x, int32_t y, int32_t width,
               int32_t height, int32_t lightIndex)
{
    // Each rock walks with draws of its own, so that the ones out of sight cost nothing.
    GrainStream random(layout, land::rockSalt ^ GrainSource::mix(uint32_t(x) * 7919u ^ uint32_t(y) * 65599u ^
                                                                   uint32_t(width) * 31u ^ uint32_t(height)));
    paintRockFrom(c, random, {x, y, width, height, darkIndex, lightIndex}, shadows);
}

// drawRockCluster's layout, from `random`.
void paintCluster(ScaledCanvas& c, const GrainSource& layout, RockShadows* shadows, GrainStream& random, int32_t x,
                  int32_t y, int32_t widthRange, int32_t heightRange, int32_t spread, int32_t lightIndex)
{
    layRockCluster([&random](int32_t range) { return random.below(range); },
                   [&](int32_t rx, int32_t ry, int32_t rw, int32_t rh) {
                       paintRock(c, layout, shadows, rx, ry, rw, rh, lightIndex);
                   },
                   x, y, widthRange, heightRange, spread);
}

// One cluster at x of a row: its spread and place as drawRockField draws them.
void paintClusterAt(ScaledCanvas& c, const GrainSource& layout, RockShadows* shadows, GrainStream& random,
                    const RockFieldRow& r, int32_t x)
{
    const int32_t d = r.size;
    const int32_t spread = random.below(d + 1) + d / 8 + 1;
    const int32_t y = r.y + 2 * (random.below(2 * r.row) - r.row);
    paintCluster(c, layout, shadows, random, x, y, r.widthRange, r.heightRange, spread, r.lightIndex);
}

int32_t clusterStep(GrainStream& random, const RockFieldRow& r)
{
    return (random.below(r.size) + r.size) / 2 + r.widthRange;
}

// The clusters of a row over catalogue columns [from, to): leftward from the row's first
// cluster and rightward from where its last one left off; or, for a row the catalogue
// never had, all across.
void paintRowBeyond(ScaledCanvas& c, const GrainSource& layout, RockShadows* shadows, const RockFieldRow& r, bool whole,
                    double from, double to, uint32_t salt)
{
    if (r.size < 1)
        return;
    // Clusters, their rocks and shadows reach about twice the row's size from their place.
    const double reach = 2.0 * r.size + 24;
    GrainStream left(layout, salt);
    if (whole || from < r.xMin)
        for (int32_t x = r.xMin - clusterStep(left, r); x + reach > from; x -= clusterStep(left, r)) {
            if (c.cancelled())
                return;
            paintClusterAt(c, layout, shadows, left, r, x);
        }
    GrainStream right(layout, salt ^ 0x5A5A5A5Au);
    if (whole || to > r.xEnd)
        for (int32_t x = whole ? r.xMin : r.xEnd; x - reach < to; x += clusterStep(right, r)) {
            if (c.cancelled())
                return;
            paintClusterAt(c, layout, shadows, right, r, x);
        }
}

void paintFieldRow(ScaledCanvas& c, const GrainSource& layout, RockShadows* shadows, const RockFieldRow& r)
{
    const Frame& f = c.frame;
    const double from = -f.originX / f.scale, to = (f.width - f.originX) / f.scale;
    const double bottom = (f.height - f.originY) / f.scale;
    paintRowBeyond(c, layout, shadows, r, false, from, to, land::rockSalt + 0x10 + uint32_t(r.row));
    if (!r.last)
        return;
    // Below the nearest row the catalogue shows, where a tall frame goes on toward the
    // viewer: rows of its size and spacing (the catalogue's rows beyond its frame, doubling,
    // would leave a portrait frame's foot bare but for a boulder or two), until their rocks
    // no longer reach up into the frame.
    RockFieldRow next = r;
    GrainStream random(layout, land::rockSalt + 0x80);
    for (;;) {
        next.y += next.size > 1 ? next.size : 1;
        next.row += 1;
        next.lightIndex = next.lightIndex - 2 > darkIndex + 4 ? next.lightIndex - 2 : darkIndex + 4;
        if (next.y - next.size / 2 - 2 * next.row > bottom || next.size > 1 << 20)
            return;
        next.heightRange = next.size / (random.below(5) + 3);
        next.widthRange = next.size / (random.below(4) + 1);
        paintRowBeyond(c, layout, shadows, next, true, from, to, land::rockSalt + 0x40 + uint32_t(next.row));
    }
}

} // namespace

void recordRockFieldRow(Scene& scene, const RockFieldRow& row, const RockShadowsRef& shadows)
{
    scene.record->add([row, layout = land::layoutSource(scene), shadows](ScaledCanvas& c) {
        paintFieldRow(c, layout, shadows.get(), row);
    });
}

} // namespace skyvale::engine
