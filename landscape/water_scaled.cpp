#include "landscape/water_scaled.h"

#include <vector>

#include "engine/random.h"
#include "engine/scaled_canvas.h"
#include "engine/scene.h"
#include "landscape/land_paint.h"

namespace skyvale::engine {

namespace {

// The sine table between its entries, for angles in 1/2048 turn that are not whole.
double smoothSine(double angle)
{
    const double turns = angle / 2048;
    const double whole = scaled::floorInt(turns);
    const double a = (turns - whole) * 2048;
    const int32_t i = scaled::floorInt(a);
    const double t = a - i;
    return sine(i) + (sine(i + 1) - sine(i)) * t;
}

// 2^(-1/scale): the catalogue halves the difference to the row above once per row, the
// frame once per catalogue row's worth of its rows. exp(-x) by its series.
double smoothingPerRow(double scale)
{
    const double x = 0.6931471805599453 / scale;
    double term = 1, sum = 1;
    for (int32_t k = 1; k < 40; ++k) {
        term *= -x / k;
        sum += term;
    }
    return sum;
}

void paintWater(ScaledCanvas& c, const WaterRecord& w)
{
    const Frame& f = c.frame;
    const int32_t width = c.image.width, height = c.image.height;
    const double horizon = f.frameY(w.horizonY);
    // The first frame row whose centre lies in the water, and the last above it.
    int32_t first = scaled::floorInt(horizon - 0.5) + 1;
    if (first < 0)
        first = 0;
    const int32_t lastAbove = first - 1;
    if (first >= height || lastAbove < 0)
        return;
    // The running average in 1/65536 of a byte: each row keeps `keep` of the one above.
    const int64_t keep = int64_t(smoothingPerRow(f.scale) * 65536 + 0.5);
    const int32_t jitterRange = scaled::floorInt(8 * f.scale + 0.5);
    const int32_t jitterLow = scaled::floorInt(4 * f.scale + 0.5);
    const uint8_t floorByte[3] = {w.floor.blue, w.floor.green, w.floor.red};

    // The running average down each column, from the row above the water. In strips of
    // columns, so that the rows the jitter reads from stay at hand.
    constexpr int32_t strip = 192;
    std::vector<int32_t> smooth(size_t(strip) * 3);
    std::vector<int32_t> bases(size_t(height - first));
    for (int32_t y = first; y < height; ++y) {
        // Water row i of the catalogue, continuous; deeper than the catalogue's water the
        // wave goes on growing as it does toward the catalogue's bottom row.
        const double i = f.catalogueY(y) - 0.5 - w.horizonY;
        const double angle = w.wave.compression * (w.rows - i) / (i + 1) + w.wave.phase;
        const double amplitude = w.wave.amplitude * (i + 1) / w.rows;
        const double shift = smoothSine(angle) * amplitude / 32768;
        // The mirror row, moved by the wave; the jitter of -4..+3 rows is taken in frame rows.
        const double source = f.frameY(2.0 * w.horizonY - f.catalogueY(y) - shift);
        bases[size_t(y - first)] = scaled::floorInt(source) - jitterLow;
    }
    for (int32_t x0 = 0; x0 < width; x0 += strip) {
        if (c.cancelled())
            return;
        const int32_t columns = x0 + strip < width ? strip : width - x0;
        const uint8_t* above = c.image.at(x0, lastAbove);
        for (int32_t k = 0; k < 3 * columns; ++k)
            smooth[size_t(k)] = int32_t(above[k]) << 16;
        for (int32_t y = first; y < height; ++y) {
            const int32_t base = bases[size_t(y - first)];
            const land::RowNoise noise(c.grain, land::waterJitterSalt, y);
            uint8_t* out = c.image.at(x0, y);
            int32_t* s = smooth.data();
            for (int32_t x = x0; x < x0 + columns; ++x, out += 3, s += 3) {
                int32_t row = base + noise.below(x, jitterRange);
                row = row > lastAbove ? lastAbove : row < 0 ? 0 : row;
                const uint8_t* in = c.image.at(x, row);
                for (int32_t k = 0; k < 3; ++k) {
                    const int32_t b = int32_t(in[k] < floorByte[k] ? floorByte[k] : in[k]) << 16;
                    s[k] = b + int32_t(((int64_t(s[k]) - b) * keep) >> 16);
                    out[k] = uint8_t((s[k] + 32768) >> 16);
                }
            }
        }
    }
}

} // namespace

void recordWater(Scene& scene, const WaterRecord& water)
{
    scene.record->add([water](ScaledCanvas& c) { paintWater(c, water); });
}

} // namespace skyvale::engine
