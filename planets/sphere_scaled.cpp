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

    disc.forEachRow(c, [&](const planets::DiscRow& row) {
        const double v = f.catalogueY(row.y);
        const double dy = v - cv;
        // The ramp of this row: between the recorded rows either side of it.
        const double ady = dy < 0 ? -dy : dy;
        const int32_t k = scaled::clampInt(scaled::floorInt(ady), 0, rows - 1);
        const int32_t k1 = k + 1 < rows ? k + 1 : k;
        const double w = scaled::clampUnit(ady - k);
        const double from = sphere.rows[size_t(k)].from + (sphere.rows[size_t(k1)].from - sphere.rows[size_t(k)].from) * w;
        const double to = sphere.rows[size_t(k)].to + (sphere.rows[size_t(k1)].to - sphere.rows[size_t(k)].to) * w;
        const int32_t toIndex = scaled::floorInt(to);
        // The ramp runs from the first pixel inside the rim to the last.
        const double chord2 = edge * edge - dy * dy;
        const double chord = chord2 > 0 ? std::sqrt(chord2) : 0;
        const double rampHalf = chord - 1 > 0.5 ? chord - 1 : 0.5;
        const double perUnit = (to - from) / (2 * rampHalf); // index steps per catalogue pixel
        const double invRamp = 1 / (2 * rampHalf);
        const int32_t skyRow = backdropRow(state, v);
        const int32_t y = row.y;

        disc.forEachPixel(c.image, row, [&](int32_t x, uint8_t* p, double fdx, double coverage) {
            const double du = fdx * invScale;
            const double t = scaled::clampUnit((du + rampHalf) * invRamp);
            const double ramp = from + (to - from) * t;
            // One hash gives the ramp's grain (high bits) and the backdrop's (low bits).
            const uint32_t h = c.grain.at(rampSalt, x, y);
            int32_t index = scaled::floorInt(ramp + (h >> 8) * (1.0 / 16777216.0) * sphere.grain);
            if (index > toIndex)
                index = toIndex;
            uint32_t colour;
            if (terminator == 0) {
                colour = palette.colour(index);
            } else {
                const int32_t backdrop =
                    day ? backdropAt(skyRow, int32_t(((h & 0xFF) * uint32_t(backdropRange)) >> 8)) : 0;
                if (ramp < terminator) {
                    colour = palette.colour(backdrop);
                } else {
                    // The first lit pixels of a run fade in more weakly (divisors 3, 2, then 1).
                    const double lit = perUnit > 0 ? (ramp - terminator) / perUnit : 2;
                    const double divisor = lit < 2 ? 3 - lit : 1;
                    const double weight = 56 * (index - terminator + 1) / divisor;
                    colour = weight >= 128 ? palette.colour(index)
                                           : blendEntries(palette, backdrop, index, weight < 0 ? 0 : weight);
                }
            }
            if (coverage >= 1) {
                p[0] = uint8_t(colour);
                p[1] = uint8_t(colour >> 8);
                p[2] = uint8_t(colour >> 16);
            } else {
                scaled::blend(c.image, x, y, colour, coverage);
            }
        });
    });
}

} // namespace

void recordSphere(Scene& scene, SphereRecord sphere)
{
    scene.record->add([sphere = std::move(sphere)](ScaledCanvas& c) { paintSphere(c, sphere); });
}

} // namespace skyvale::engine
