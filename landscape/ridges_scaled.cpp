#include "landscape/ridges_scaled.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/scaled_canvas.h"
#include "engine/scene.h"
#include "landscape/land_paint.h"

namespace skyvale::engine {

namespace {

constexpr int32_t firstGroundIndex = 128;
constexpr int32_t lastGroundIndex = 159;

// The crest where the catalogue's walk stands at acc (before a column's step).
double topOfWalk(int32_t acc, int32_t G)
{
    const int32_t E = 1 << G;
    return ridgeTop(acc >> G, E - (acc & (E - 1)), E);
}

// Columns the walk beyond the core takes to come halfway back to the reflected crest.
constexpr double returnColumns = 180;

// The crest per catalogue column over all the columns the frame shows: the catalogue's
// own, and beyond it the catalogue's crest reflected at the core's edge (and back again,
// as far as the frame goes), so that a wide frame's sides are exactly as hilly as the core
// and meet it without a step, varied by the walk carried on with the same steps (-i .. i
// sub-rows) from the edge, drawn back toward the reflection so that it neither drifts off
// nor is ever plainly a mirror image.
std::vector<double> crestColumns(const GrainSource& layout, const RidgeLayerRecord& r, land::ColumnSpan span)
{
    const int32_t coreColumns = int32_t(r.tops.size());
    std::vector<double> tops(size_t(span.last - span.first + 1));
    if (coreColumns == 0)
        return tops;
    // Column x of the catalogue's crest, reflected back and forth about its first and last
    // columns.
    auto reflected = [&](int32_t x) {
        if (coreColumns == 1)
            return double(r.tops[0]);
        const int64_t period = 2 * int64_t(coreColumns - 1);
        int64_t k = ((int64_t(x) % period) + period) % period;
        if (k >= coreColumns)
            k = period - k;
        return double(r.tops[size_t(k)]);
    };
    GrainStream walk(layout, land::ridgeWalkSalt + uint32_t(r.layer));
    const int32_t o = 2 * r.layer + 1;
    const double E = 1 << r.subRowBits;
    const double pull = 0.6931471805599453 / returnColumns;
    double away = 0;
    for (int32_t x = -1; x >= span.first; --x) {
        away += (walk.below(o) - r.layer) / E - away * pull;
        tops[size_t(x - span.first)] = reflected(x) + away;
    }
    for (int32_t x = 0; x < coreColumns; ++x)
        if (x >= span.first && x <= span.last)
            tops[size_t(x - span.first)] = r.tops[size_t(x)];
    // The catalogue's first column stands at the base line, a few rows above where its
    // walk starts; where the frame goes on to the left, that would be a notch.
    if (span.first < 0)
        tops[size_t(-span.first)] = topOfWalk(r.firstAcc, r.subRowBits);
    away = 0;
    for (int32_t x = coreColumns; x <= span.last; ++x) {
        away += (walk.below(o) - r.layer) / E - away * pull;
        if (x >= span.first)
            tops[size_t(x - span.first)] = reflected(x) + away;
    }
    return tops;
}

void paintRidgeLayer(ScaledCanvas& c, const GrainSource& layout, const RidgeLayerRecord& r)
{
    const Frame& f = c.frame;
    const int32_t width = c.image.width;
    const land::ColumnSpan span = land::frameColumns(f, 2);
    const int32_t E = 1 << r.subRowBits;
    const double stepDeviation = std::sqrt(r.layer * (r.layer + 1) / 3.0) / E;
    const land::ColumnCurve crest(crestColumns(layout, r, span), span.first, stepDeviation, layout,
                                  land::ridgeDetailSalt + uint32_t(r.layer), f.scale);

    // The crest at every pixel column's edges, in frame rows.
    std::vector<double> edge(size_t(width) + 1);
    double highest = f.height;
    for (int32_t x = 0; x <= width; ++x) {
        edge[size_t(x)] = f.frameY(crest.at((x - f.originX) / f.scale));
        highest = edge[size_t(x)] < highest ? edge[size_t(x)] : highest;
    }

    // The foot is ragged by up to three rows in the catalogue; its mean is a ramp over two.
    const double footEnd = r.footRow + r.layer;
    const int32_t y0 = scaled::clampInt(scaled::floorInt(highest), 0, c.image.height);
    const int32_t y1 = scaled::clampInt(scaled::floorInt(f.frameY(footEnd)) + 1, -1, c.image.height - 1);
    const int32_t M = (r.indexRise * 256) / r.depth;
    const land::GrainSpan dither = land::grainSpan(r.grain * 256, f.scale);
    const uint32_t colourSalt = land::ridgeColourSalt + uint32_t(r.layer);
    for (int32_t y = y0; y <= y1; ++y) {
        if ((y & 31) == 0 && c.cancelled())
            return;
        const double v = f.catalogueY(y);
        const double foot = scaled::clampUnit((footEnd - v) / 2);
        if (foot <= 0)
            break;
        // The solid band above the base line has the body's colour at the line plus one
        // step; the catalogue ends it 0..2 rows below the line, so the two blend there.
        const double row = v - 0.5;
        const double band = scaled::clampUnit((r.baseLine + 1.5 - row) / 2);
        const double n = band * 256 + (1 - band) * (row > r.baseLine ? (row - r.baseLine) * M : 0);
        const land::RowNoise noise(c.grain, colourSalt, y);
        uint8_t* p = c.image.at(0, y);
        for (int32_t x = 0; x < width; ++x, p += 3) {
            const double a = edge[size_t(x)] - y, b = edge[size_t(x) + 1] - y;
            double cover;
            if (a <= 0 && b <= 0)
                cover = 1;
            else if (a >= 1 && b >= 1)
                continue;
            else
                cover = land::coverageBelow(a, b);
            const double alpha = cover * foot;
            if (alpha <= 0)
                continue;
            // The body lightens toward the foot, dithered by up to grain steps.
            const int32_t index = scaled::clampInt(
                r.crestIndex + scaled::floorInt((n - dither.offset - noise.below(x, dither.range)) / 256),
                firstGroundIndex,
                lastGroundIndex);
            const auto& e = c.palette.entries[uint32_t(index)];
            if (alpha >= 1) {
                p[0] = e[0];
                p[1] = e[1];
                p[2] = e[2];
            } else {
                for (int32_t k = 0; k < 3; ++k)
                    p[k] = scaled::toByte(p[k] + (e[k] - p[k]) * alpha);
            }
        }
    }
}

// The walk's position acc (in 1/2^G rows) whose crest stands at top.
int32_t walkAt(double top, int32_t G)
{
    return scaled::floorInt((top - 0.5) * (1 << G) + 0.5);
}

// Below the catalogue's layers, where a tall frame goes on toward the viewer: nearer layers
// by the catalogue's rules (each from the last one's foot, twice as deep, its crest two
// steps darker, its walk wider), each shaded toward its foot as the nearest one. Within the
// composition's columns each crest walks back toward its base line and is held softly
// below the composition's bottom, which shows only the catalogue's layers.
void paintNearerLayers(ScaledCanvas& c, const GrainSource& layout, const RidgeLayerRecord& last)
{
    const Frame& f = c.frame;
    const double bottom = (f.height - f.originY) / f.scale;
    const int32_t columns = int32_t(last.tops.size());
    const int32_t G = last.subRowBits;
    const double E = 1 << G;
    const double pull = 0.6931471805599453 / 60;
    constexpr double compositionBottom = 480, soft = 3;
    RidgeLayerRecord r = last;
    r.nearest = false;
    while (columns > 0 && !c.cancelled()) {
        const int32_t footLine = r.baseLine + r.depth;
        r.layer += 1;
        r.depth *= 2;
        r.crestIndex -= 2;
        r.walkSpread += 2;
        r.baseLine = std::max(footLine, int32_t(compositionBottom) + r.depth / 4);
        if (r.baseLine - r.depth / 2 > bottom || r.depth > 1 << 20)
            return;
        r.footRow = r.baseLine + r.depth;
        // Beyond the ground's depth its gradient no longer says the foot's colour: each layer
        // lightens from crest to foot as the catalogue's nearest one does.
        r.indexRise = last.indexRise;
        GrainStream walk(layout, land::ridgeWalkSalt + 0x40 + uint32_t(r.layer));
        double top = r.baseLine;
        for (int32_t x = 0; x < columns; ++x) {
            top += (walk.below(r.walkSpread) - r.layer) / E + (r.baseLine - top) * pull;
            // A soft floor at the composition's bottom: a smooth max(t, 0), never below 0.
            const double t = (top - compositionBottom) / soft;
            const double held = (t + std::sqrt(t * t + 4)) / 2;
            r.tops[size_t(x)] = float(compositionBottom + soft * held);
        }
        r.firstAcc = walkAt(r.tops.front(), G);
        r.lastAcc = walkAt(r.tops.back(), G);
        paintRidgeLayer(c, layout, r);
    }
}

} // namespace

void recordRidgeLayer(Scene& scene, RidgeLayerRecord layer)
{
    scene.record->add([layer = std::move(layer), layout = land::layoutSource(scene)](ScaledCanvas& c) {
        paintRidgeLayer(c, layout, layer);
        if (layer.nearest && c.frame.height - c.frame.originY > 480 * c.frame.scale + 0.5)
            paintNearerLayers(c, layout, layer);
    });
}

} // namespace skyvale::engine
