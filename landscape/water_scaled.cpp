#include "landscape/water_scaled.h"

#include <vector>

#include "engine/random.h"
#include "engine/scaled_canvas.h"
#include "engine/scene.h"
#include "landscape/land_paint.h"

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
    const double keep = smoothingPerRow(f.scale);
    const int32_t jitterRange = scaled::floorInt(8 * f.scale + 0.5);
    const int32_t jitterLow = scaled::floorInt(4 * f.scale + 0.5);
    const uint8_t floorByte[3] = {w.floor.blue, w.floor.green, w.floor.red};

    // The running average down each column, from the row above the water.
    std::vector<double> smooth(size_t(width) * 3);
    const uint8_t* above = c.image.at(0, lastAbove);
    for (size_t k = 0; k < smooth.size(); ++k)
        smooth[k] = above[k];

    for (int32_t y = first; y < height; ++y) {
        if ((y & 31) == 0 && c.cancelled())
            return;
        // Water row i of the catalogue, continuous; deeper than the catalogue's water the
        // wave goes on growing as it does toward the catalogue's bottom row.
        const double i = f.catalogueY(y) - 0.5 - w.horizonY;
        const double angle = w.wave.compression * (w.rows - i) / (i + 1) + w.wave.phase;
        const double amplitude = w.wave.amplitude * (i + 1) / w.rows;
        const double shift = smoothSine(angle) * amplitude / 32768;
        // The mirror row, moved by the wave; the jitter of -4..+3 rows is taken in frame rows.
        const double source = f.frameY(2.0 * w.horizonY - (f.catalogueY(y)) - shift);
        const int32_t base = scaled::floorInt(source) - jitterLow;
        uint8_t* out = c.image.at(0, y);
        double* s = smooth.data();
        for (int32_t x = 0; x < width; ++x, out += 3, s += 3) {
            int32_t row = base + c.grain.below(land::waterJitterSalt, x, y, jitterRange);
            row = row > lastAbove ? lastAbove : row < 0 ? 0 : row;
            const uint8_t* in = c.image.at(x, row);
            for (int32_t k = 0; k < 3; ++k) {
                const uint8_t b = in[k] < floorByte[k] ? floorByte[k] : in[k];
                s[k] = b + (s[k] - b) * keep;
                out[k] = scaled::toByte(s[k]);
            }
        }
    }
}

} // namespace

void recordWater(Scene& scene, const WaterRecord& water)
{
    scene.record->add([water](ScaledCanvas& c) { paintWater(c, water); });
}
