#include "landscape/crater_field_scaled.h"

#include <algorithm>

#include "engine/ellipse_scaled.h"
#include "engine/grain.h"
#include "engine/scaled_canvas.h"
#include "engine/scene.h"
#include "landscape/land_paint.h"

namespace skyvale::engine {

namespace {

constexpr int32_t groundBand = 4;

// One brightenEllipse of drawCrater: the outline or the filled form, drawn as it draws them.
void paintEllipse(ScaledCanvas& c, GrainStream& random, double x, double y, int32_t radiusX, int32_t radiusYFirst,
                  int32_t radiusYSecond, int32_t strength)
{
    EllipseMark mark;
    mark.centerX = x;
    mark.centerY = y;
    mark.radiusX = radiusX;
    mark.radiusYFirst = radiusYFirst;
    mark.radiusYSecond = radiusYSecond;
    mark.band = groundBand;
    mark.factor = (random.next() & 1) == 0 ? 0 : ellipseFillFactor(int32_t(random.next() & 31), strength);
    paintEllipseMark(c, mark);
}

// drawCrater from `random`: the inner ring for one crater in eight, the darkened ellipse
// and the brightened one a pixel right and up.
void paintCrater(ScaledCanvas& c, GrainStream& random, int32_t radius, int32_t x, int32_t y, bool innerRing)
{
    if (radius <= 1)
        return;
    const int32_t h = radius - (radius >> 1);
    if (h <= 1)
        return;
    const int32_t s = int32_t(random.next() & 1) + 1;
    if (innerRing)
        paintEllipse(c, random, x, y, 8 * radius - 1, radius - 1, h - 1, -1);
    paintEllipse(c, random, x, y, 8 * radius, radius, h, -s);
    paintEllipse(c, random, x + 1, y - 1, 8 * radius, radius, h, s);
}

// The craters of slot j of a row.
void paintSlot(ScaledCanvas& c, const GrainSource& layout, const CraterRow& r, int32_t j, uint32_t salt)
{
    // Each slot draws from a stream of its own, so that slots out of sight cost nothing.
    GrainStream random(layout, salt ^ GrainSource::mix(uint32_t(j) * 2654435761u ^ uint32_t(r.row)));
    const int32_t x = random.below(r.spacing) + j * r.spacing;
    int32_t radius = random.below(r.size) + 3;
    const bool innerRing = (random.next() & 7) == 0;
    // The catalogue picture never had this crater: one that would reach into the
    // composition is made small enough to stay out of it (its ellipses reach 8r + 2 across,
    // r + 2 down and up, and the blurred band a few pixels more), or left out.
    constexpr int32_t margin = 7;
    if (land::overlapsComposition(x - 8.0 * radius - margin, x + 8.0 * radius + margin, r.y - radius - margin,
                                  r.y + radius + margin)) {
        const int32_t across = x < 320 ? -x : x - 639;
        const int32_t fitsAcross = (across - margin) / 8, fitsBelow = r.y - 479 - margin;
        radius = std::max(fitsAcross, fitsBelow);
    }
    paintCrater(c, random, radius, x, r.y, innerRing);
}

// The slots of a row that the frame shows beyond [firstSlot, endSlot), on the sides the
// frame continues to (their craters, eight times as wide as tall, reach well into the
// core; a frame that ends at the core's side gets none).
void paintRowBeyond(ScaledCanvas& c, const GrainSource& layout, const CraterRow& r, int32_t firstSlot, int32_t endSlot,
                    uint32_t salt)
{
    const Frame& f = c.frame;
    if (r.count <= 0 || r.spacing <= 0)
        return;
    const bool whole = firstSlot >= endSlot;
    const bool wider = f.originX > 0.5;
    const double bottom = (f.height - f.originY) / f.scale;
    const double reach = 8.0 * (r.size + 3) + 2; // the widest crater's half-width
    if (r.y - (r.size + 3) > bottom)
        return;
    const double from = -f.originX / f.scale - reach, to = (f.width - f.originX) / f.scale + reach;
    const int32_t low = scaled::floorInt(from / r.spacing) - 1, high = scaled::floorInt(to / r.spacing) + 1;
    for (int32_t j = low; j <= high; ++j) {
        if (j >= firstSlot && j < endSlot)
            continue;
        if (!whole && !wider)
            return;
        if (c.cancelled())
            return;
        paintSlot(c, layout, r, j, salt);
    }
}

void paintCraterRow(ScaledCanvas& c, const GrainSource& layout, const CraterRow& r)
{
    paintRowBeyond(c, layout, r, 0, r.count, land::craterSalt + uint32_t(r.row));
    if (!r.last)
        return;
    // Below the nearest row the catalogue shows, where a tall frame goes on toward the
    // viewer: rows of its size, as far apart as the catalogue's rows are there (doubling as
    // the catalogue's do, they would grow into blotches wider than the frame).
    const Frame& f = c.frame;
    const double bottom = (f.height - f.originY) / f.scale;
    GrainStream random(layout, land::craterSalt + 0x80);
    CraterRow next = r;
    for (;;) {
        next.y += ((r.row + 2) * next.size) / 3 > 3 ? ((r.row + 2) * next.size) / 3 : 3;
        next.row += 1;
        if (next.y - next.size > bottom || next.size > 1 << 20)
            return;
        next.count = int32_t(random.next() & 7);
        if (next.count == 0)
            continue;
        next.spacing = 639 / next.count;
        paintRowBeyond(c, layout, next, 0, 0, land::craterSalt + 0x40 + uint32_t(next.row));
    }
}

} // namespace

void recordCraterRow(Scene& scene, const CraterRow& row)
{
    scene.record->add([row, layout = land::layoutSource(scene)](ScaledCanvas& c) { paintCraterRow(c, layout, row); });
}

} // namespace skyvale::engine
