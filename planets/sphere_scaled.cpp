#include "planets/sphere_scaled.h"

#include <cmath>
#include <utility>

#include "engine/scaled_canvas.h"
#include "engine/scaled_paint.h"
#include "engine/scene.h"
#include "planets/disc_rows_scaled.h"

namespace skyvale::engine {

namespace {

constexpr uint32_t rampSalt = 0x201;

// The catalogue's blend of two palette entries, weight 0..128 towards `to`, here with a
// fractional weight.
uint32_t blendEntries(const Palette& palette, int32_t fromIndex, int32_t toIndex, double weight)
{
    return scaled::mix(palette.colour(fromIndex), palette.colour(toIndex), weight / 128);
}

// The backdrop's palette index on a row whose sky position is scaledRow (96 steps from
// the top row to the horizon), dithered by `draw` in 0..4 * noiseLevel - 1 as the
// catalogue dithers it.
int32_t backdropAt(int32_t scaledRow, int32_t draw)
{
    const int32_t index = (scaledRow - draw) / 4 + 32;
    return index < 32 ? 32 : index;
}

// The sky position of catalogue row v (continuous).
int32_t backdropRow(const SceneState& state, double v)
{
    return int32_t((96 * (v - 0.5 - state.yMin)) / (state.horizonY - state.yMin + 1));
}

void paintSphere(ScaledCanvas& c, const SphereRecord& sphere)
{
    const Frame& f = c.frame;
    const double s = f.scale;
    const SceneState& state = c.state;
    const Palette& palette = c.palette;
    const planets::FrameDisc disc(f, sphere.centerX, sphere.centerY, sphere.radius);
    if (sphere.radius == 1) {
        if (sphere.centerY < state.horizonY)
            scaled::paintDisc(c.image, disc.fx, disc.fy, s * 0.5641895835477563,
                              palette.colour((sphere.firstIndex + sphere.lastIndex) / 2));
        return;
    }
    const double cv = sphere.centerY + 0.5;
    const double edge = sphere.radius - 0.5;
    const int32_t terminator = sphere.terminatorIndex;
    const bool day = state.isDay != 0;
    const int32_t backdropRange = 4 * state.noiseLevel;
    const int32_t rows = int32_t(sphere.rows.size());
    const double invScale = 1 / s;

    // Frames smaller than the catalogue's take n x n samples a pixel, each with its own
    // grain, so that the dither averages out as in the catalogue picture reduced (and the
    // terminator's dithered edge with it); larger ones one.
    const int32_t n = scaled::subsamplesFor(s);
    const double step = 1.0 / n;
    struct RowShape {
        double from, to, rampHalf, perUnit, invRamp;
        int32_t toIndex, skyRow;
    };
    auto rowShape = [&](double v) {
        const double dy = v - cv;
        // The ramp of this row: between the recorded rows either side of it.
        const double ady = dy < 0 ? -dy : dy;
        const int32_t k = scaled::clampInt(scaled::floorInt(ady), 0, rows - 1);
        const int32_t k1 = k + 1 < rows ? k + 1 : k;
        const double w = scaled::clampUnit(ady - k);
        RowShape r{};
        r.from = sphere.rows[size_t(k)].from + (sphere.rows[size_t(k1)].from - sphere.rows[size_t(k)].from) * w;
        r.to = sphere.rows[size_t(k)].to + (sphere.rows[size_t(k1)].to - sphere.rows[size_t(k)].to) * w;
        r.toIndex = scaled::floorInt(r.to);
        // The ramp runs from the first pixel inside the rim to the last.
        const double chord2 = edge * edge - dy * dy;
        const double chord = chord2 > 0 ? std::sqrt(chord2) : 0;
        r.rampHalf = chord - 1 > 0.5 ? chord - 1 : 0.5;
        r.perUnit = (r.to - r.from) / (2 * r.rampHalf); // index steps per catalogue pixel
        r.invRamp = 1 / (2 * r.rampHalf);
        r.skyRow = backdropRow(state, v);
        return r;
    };
    // The colour at du catalogue pixels from the centre column on a row of shape r, with
    // the grain hash h.
    auto colourAt = [&](const RowShape& r, double du, uint32_t h) {
        const double t = scaled::clampUnit((du + r.rampHalf) * r.invRamp);
        const double ramp = r.from + (r.to - r.from) * t;
        // One hash gives the ramp's grain (high bits) and the backdrop's (low bits).
        int32_t index = scaled::floorInt(ramp + (h >> 8) * (1.0 / 16777216.0) * sphere.grain);
        if (index > r.toIndex)
            index = r.toIndex;
        if (terminator == 0)
            return palette.colour(index);
        const int32_t backdrop = day ? backdropAt(r.skyRow, int32_t(((h & 0xFF) * uint32_t(backdropRange)) >> 8)) : 0;
        if (ramp < terminator)
            return palette.colour(backdrop);
        // The first lit pixels of a run fade in more weakly (divisors 3, 2, then 1).
        const double lit = r.perUnit > 0 ? (ramp - terminator) / r.perUnit : 2;
        const double divisor = lit < 2 ? 3 - lit : 1;
        const double weight = 56 * (index - terminator + 1) / divisor;
        return weight >= 128 ? palette.colour(index) : blendEntries(palette, backdrop, index, weight < 0 ? 0 : weight);
    };
    auto put = [&](int32_t x, int32_t y, uint8_t* p, uint32_t colour, double coverage) {
        if (coverage >= 1) {
            p[0] = uint8_t(colour);
            p[1] = uint8_t(colour >> 8);
            p[2] = uint8_t(colour >> 16);
        } else {
            scaled::blend(c.image, x, y, colour, coverage);
        }
    };

    disc.forEachRow(c, [&](const planets::DiscRow& row) {
        const int32_t y = row.y;
        if (n == 1) {
            const RowShape r = rowShape(f.catalogueY(y));
            disc.forEachPixel(c.image, row, [&](int32_t x, uint8_t* p, double fdx, double coverage) {
                put(x, y, p, colourAt(r, fdx * invScale, c.grain.at(rampSalt, x, y)), coverage);
            });
            return;
        }
        RowShape shapes[scaled::maxSubsamples];
        for (int32_t j = 0; j < n; ++j)
            shapes[j] = rowShape(f.catalogueY(y) + ((j + 0.5) * step - 0.5) * invScale);
        disc.forEachPixel(c.image, row, [&](int32_t x, uint8_t* p, double fdx, double coverage) {
            int32_t sum[3] = {0, 0, 0};
            for (int32_t j = 0; j < n; ++j)
                for (int32_t i = 0; i < n; ++i) {
                    const double du = (fdx + (i + 0.5) * step - 0.5) * invScale;
                    const uint32_t colour = colourAt(shapes[j], du, c.grain.at(rampSalt, x * n + i, y * n + j));
                    sum[0] += int32_t(colour & 0xFF), sum[1] += int32_t((colour >> 8) & 0xFF);
                    sum[2] += int32_t((colour >> 16) & 0xFF);
                }
            const int32_t count = n * n;
            put(x, y, p, scaled::rgb((sum[2] + count / 2) / count, (sum[1] + count / 2) / count, (sum[0] + count / 2) / count),
                coverage);
        });
    });
}

} // namespace

void recordSphere(Scene& scene, SphereRecord sphere)
{
    scene.record->add([sphere = std::move(sphere)](ScaledCanvas& c) { paintSphere(c, sphere); });
}

} // namespace skyvale::engine
