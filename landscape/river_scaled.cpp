#include "landscape/river_scaled.h"

#include <algorithm>

#include "engine/scaled_canvas.h"
#include "engine/scene.h"
#include "landscape/land_paint.h"

namespace skyvale::engine {

namespace {

double evaluate(const CubicRecord& k, double t) { return ((k.a * (t * t * t) + k.b * (t * t)) + k.c * t) + k.d; }
double slope(const CubicRecord& k, double t) { return (3.0 * k.a * (t * t) + 2.0 * k.b * t) + k.c; }

// The river's centre column (catalogue units) at parameter t: its course plus the
// meander, forward on even half-waves and mirrored on odd ones; past t = 1 the course
// goes straight on along its tangent and the meander keeps its rhythm.
double centreAt(const RiverRecord& r, double t)
{
    const double course = t <= 1 ? evaluate(r.course, t) : evaluate(r.course, 1) + slope(r.course, 1) * (t - 1);
    const double p = t * r.frequency;
    const int32_t half = scaled::floorInt(p);
    double u = p - half;
    const bool odd = (half & 1) != 0;
    if (odd)
        u = 1 - u;
    const double m = evaluate(r.meander, u);
    return course + (odd ? -m : m) / 16;
}

// The parameter of catalogue row position row: depth(t) = row, by bisection within the
// catalogue's rows, along the depth's tangent below them.
double parameterAt(const RiverRecord& r, double row)
{
    const double end = evaluate(r.depth, 1);
    if (row >= end)
        return 1 + (row - end) / slope(r.depth, 1);
    double lo = 0, hi = 1;
    for (int32_t i = 0; i < 48; ++i) {
        const double mid = (lo + hi) / 2;
        if (evaluate(r.depth, mid) < row)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

// The river's solid span at catalogue row position row: the catalogue's span of `width`
// pixels has two soft pixels at each end (weights 0, 1/3, 2/3), as much cover as a
// solid span two pixels in at each end.
void spanAt(const RiverRecord& r, double row, double& left, double& right)
{
    const double t = parameterAt(r, row);
    const double width = r.minWidth + (r.maxWidth - r.minWidth) * t;
    const double centre = centreAt(r, t);
    const double half = width / 2 - 2 > 0 ? width / 2 - 2 : 0;
    left = centre - half;
    right = centre + half;
}

// 85 .. 114 % of the channel, rounded; below the catalogue's size narrowed about its mean
// by the scale (see land::grainSpan).
int32_t speckled(int32_t channel, uint32_t bits, const land::GrainSpan& span)
{
    const int32_t v = ((span.offset + int32_t(bits % uint32_t(span.range)) + 85) * channel + 50) / 100;
    return v > 255 ? 255 : v;
}

void paintRiver(ScaledCanvas& c, const RiverRecord& r)
{
    const Frame& f = c.frame;
    const int32_t red = scaled::red(r.colour), green = scaled::green(r.colour), blue = scaled::blue(r.colour);
    const land::GrainSpan speckle = land::grainSpan(30, f.scale);
    const int32_t y0 = std::max(0, scaled::floorInt(f.frameY(r.horizonY)));
    for (int32_t y = y0; y < c.image.height; ++y) {
        if ((y & 63) == 0 && c.cancelled())
            return;
        // The row's top and bottom edges, as catalogue row positions (row y spans [y, y + 1)).
        const double vt = std::max(double(r.horizonY), (y - f.originY) / f.scale);
        const double vb = (y + 1 - f.originY) / f.scale;
        if (vb <= vt)
            continue;
        const double rowCover = std::min(1.0, (vb - vt) * f.scale);
        double lt, rt, lb, rb;
        spanAt(r, vt - 0.5 > r.horizonY ? vt - 0.5 : r.horizonY, lt, rt);
        spanAt(r, vb - 0.5, lb, rb);
        const land::EdgeSpan span{f.frameX(lt), f.frameX(lb), f.frameX(rt), f.frameX(rb)};
        const int32_t x1 = span.last(c.image.width);
        for (int32_t x = span.first(); x <= x1; ++x) {
            const double alpha = span.inside(x) * rowCover;
            if (alpha <= 0)
                continue;
            // One pixel in four speckled, each channel by its own factor.
            const uint32_t h = c.grain.at(land::riverSalt, x, y);
            uint32_t colour = r.colour;
            if ((h & 3) == 0)
                colour = scaled::rgb(speckled(red, (h >> 2) & 0x3FF, speckle),
                                     speckled(green, (h >> 12) & 0x3FF, speckle),
                                     speckled(blue, (h >> 22) & 0x3FF, speckle));
            scaled::blend(c.image, x, y, colour, alpha);
        }
    }
}

} // namespace

void recordRiver(Scene& scene, const RiverRecord& river)
{
    scene.record->add([river](ScaledCanvas& c) { paintRiver(c, river); });
}

} // namespace skyvale::engine
