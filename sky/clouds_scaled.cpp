#include "sky/clouds_scaled.h"

#include <algorithm>

#include "engine/scaled_canvas.h"
#include "engine/scaled_paint.h"
#include "engine/scene.h"

namespace skyvale::engine {

namespace {

constexpr uint32_t detailSalt = 0x120;
constexpr int32_t side = 256;
// Finer octaves that continue the map's own (16..128 cycles a side, halving in strength):
// detail below the catalogue's pixels, from the picture's own noise.
constexpr int32_t detailOctaves = 3;
constexpr int32_t detailFrequency[detailOctaves] = {256, 512, 1024};
constexpr float detailAmplitude[detailOctaves] = {8.5f, 4.25f, 2.125f};

// Catmull-Rom weights for a fraction t.
void cubicWeights(float t, float w[4])
{
    const float t2 = t * t, t3 = t2 * t;
    w[0] = 0.5f * (-t3 + 2 * t2 - t);
    w[1] = 0.5f * (3 * t3 - 5 * t2 + 2);
    w[2] = 0.5f * (-3 * t3 + 4 * t2 + t);
    w[3] = 0.5f * (t3 - t2);
}

// A lattice value of a detail octave, centred on zero (periodic, so that the clouds wrap).
float latticeValue(const GrainSource& grain, int32_t octave, int32_t i, int32_t j)
{
    const int32_t n = detailFrequency[octave];
    return float(grain.unit(detailSalt + uint32_t(octave), i & (n - 1), j & (n - 1))) - 0.5f;
}

// Two rows of an octave's lattice, kept while the frame's rows stay between them.
struct LatticeRows {
    int32_t row = -0x7FFFFFFF;
    std::vector<float> upper, lower;
};

constexpr int32_t longestLine = 1024; // samples of one map row: up to four per map column

void paintClouds(ScaledCanvas& c, const CloudRecord& r)
{
    const Frame& f = c.frame;
    const int32_t k[3] = {int32_t(r.colour & 0xFF), int32_t((r.colour >> 8) & 0xFF), int32_t((r.colour >> 16) & 0xFF)};
    // Only octaves whose cells are at least two of the frame's pixels across: finer ones
    // would be noise, not cloud.
    int32_t octaves = 0;
    while (octaves < detailOctaves && 640.0 / detailFrequency[octaves] * f.scale >= 2)
        ++octaves;
    float maxDetail = 0;
    for (int32_t o = 0; o < octaves; ++o)
        maxDetail += detailAmplitude[o] / 2;
    // The row is sampled as finely as its finest octave, at least twice a map column;
    // Catmull-Rom weights at those positions between map columns.
    const int32_t perMapColumn = octaves == detailOctaves ? 4 : 2;
    const int32_t lineLength = side * perMapColumn;
    float quarter[4][4];
    for (int32_t q = 0; q < perMapColumn; ++q)
        cubicWeights(float(q) / float(perMapColumn), quarter[q]);

    LatticeRows lattice[detailOctaves];
    float column[side];
    std::vector<float> line(longestLine + 1);
    for (int32_t y = 0; y < c.image.height; ++y) {
        const double yc = f.catalogueY(y) - 0.5;
        if (yc >= r.rows - 0.5)
            break;
        if ((y & 31) == 0 && c.cancelled())
            return;
        // The map's row for this row, cubic between rows; above the catalogue's frame the
        // map goes on (it wraps) at the top row's width.
        const double t = 255.0 * yc / r.rows;
        const int32_t t0 = scaled::floorInt(t);
        float w[4];
        cubicWeights(float(t - t0), w);
        for (int32_t x = 0; x < side; ++x) {
            float v = 0;
            for (int32_t k4 = 0; k4 < 4; ++k4)
                v += w[k4] * r.map[size_t((t0 - 1 + k4) & (side - 1)) * side + size_t(x)];
            column[x] = v;
        }
        // The row at four samples a map column, cubic across.
        for (int32_t i = 0; i < lineLength; ++i) {
            const int32_t m = i / perMapColumn;
            const float* q = quarter[i % perMapColumn];
            line[size_t(i)] = q[0] * column[(m - 1) & (side - 1)] + q[1] * column[m] +
                              q[2] * column[(m + 1) & (side - 1)] + q[3] * column[(m + 2) & (side - 1)];
        }
        for (int32_t o = 0; o < octaves; ++o) {
            const int32_t n = detailFrequency[o];
            const double dt = t * n / side;
            const int32_t d0 = scaled::floorInt(dt);
            LatticeRows& rows = lattice[o];
            if (rows.row != d0) {
                rows.upper.resize(size_t(n) + 1);
                rows.lower.resize(size_t(n) + 1);
                for (int32_t i = 0; i <= n; ++i) {
                    rows.upper[size_t(i)] = latticeValue(c.grain, o, i, d0) * detailAmplitude[o];
                    rows.lower[size_t(i)] = latticeValue(c.grain, o, i, d0 + 1) * detailAmplitude[o];
                }
                rows.row = d0;
            }
            const float fy = float(dt - d0);
            const int32_t per = lineLength / n; // line samples per lattice cell
            for (int32_t i = 0; i < lineLength; ++i) {
                const int32_t cell = i / per;
                const float fx = float(i - cell * per) / float(per);
                const float a = rows.upper[size_t(cell)] + (rows.lower[size_t(cell)] - rows.upper[size_t(cell)]) * fy;
                const float b = rows.upper[size_t(cell) + 1] +
                                (rows.lower[size_t(cell) + 1] - rows.upper[size_t(cell) + 1]) * fy;
                line[size_t(i)] += a + (b - a) * fx;
            }
        }
        line[lineLength] = line[0];

        // Lower rows show more of the map, as a ceiling seen in perspective.
        const double widen = yc > 0 ? r.zoom * yc / r.rows : 0.0;
        const double length = side + widen;
        const double step = (length - 1) / 639.0;
        double fade = 1;
        if (yc >= r.fadeStart)
            fade = std::max(0.0, (r.horizonY - yc - 1) / (r.horizonY - r.fadeStart - 1));
        const float strength = float(fade);

        // Line position of the row's first pixel and its step, in line samples.
        const double perColumn = double(lineLength) / side;
        double position = ((f.catalogueX(0) - 0.5) * step - widen / 2) * perColumn;
        const double advance = step / f.scale * perColumn;
        position -= lineLength * double(scaled::floorInt(position / lineLength));
        uint8_t* p = c.image.at(0, y);
        for (int32_t x = 0; x < c.image.width; ++x, p += 3, position += advance) {
            if (position >= lineLength)
                position -= lineLength;
            const int32_t i = int32_t(position);
            const float v = line[size_t(i)] + (line[size_t(i) + 1] - line[size_t(i)]) * float(position - i);
            if (v < r.threshold)
                continue;
            const int32_t vi = std::min(254, int32_t(v));
            const float cover = r.curve[size_t(vi)] + (r.curve[size_t(vi) + 1] - r.curve[size_t(vi)]) * (v - vi);
            // Coverage 0..255 as the catalogue blends it: (p (256 - a) + k a + 128) / 256.
            const int32_t a = int32_t(std::min(255.0f, cover) * strength + 0.5f);
            if (a <= 0)
                continue;
            for (int32_t ch = 0; ch < 3; ++ch)
                p[ch] = uint8_t((p[ch] * (256 - a) + k[ch] * a + 128) >> 8);
        }
    }
    (void)maxDetail;
}

} // namespace

void recordClouds(Scene& scene, CloudRecord clouds)
{
    scene.record->add([clouds = std::move(clouds)](ScaledCanvas& c) { paintClouds(c, clouds); });
}

} // namespace skyvale::engine
