/*
 * Keeps the gradient and the stars as closures on scene.record and paints them later on a canvas
 * of another size. The frame converts between its pixels and catalogue units, so slopes and star
 * places stay those of the record, while grain and extra stars come from generators given c.grain
 * rather than from the scene's draws. The gradient has to be painted before day stars, because
 * paintStar averages with the pixels already on the canvas.
 */
#include "sky/sky_scaled.h"

#include <cmath>
#include <vector>

#include "engine/scaled_canvas.h"
#include "engine/scaled_paint.h"
#include "engine/scene.h"

namespace skyvale::engine {

namespace {

constexpr uint32_t gradientSalt = 0x101;
constexpr uint32_t extraStarSalt = 0x102;

// A row of a frame smaller than the catalogue's: n x n samples a pixel, each dithered
// with its own grain, their colours averaged.
void paintGradientRowSampled(ScaledCanvas& c, const SkyGradientRecord& g, int32_t y, int32_t n)
{
    const Frame& f = c.frame;
    const double step = 1.0 / n, invScale = 1 / f.scale;
    const int32_t count = n * n;
    std::vector<int32_t> sums(size_t(3 * c.image.width), 0);
    for (int32_t j = 0; j < n; ++j) {
        // Samples lie evenly around the pixel's own position: with n = 2 they are a quarter of a
        // frame pixel to either side, and invScale turns that into catalogue units.
        const double v = f.catalogueY(y) + ((j + 0.5) * step - 0.5) * invScale;
        const double rowAcc = g.start * 256.0 + g.rowStep * (g.horizonY + 0.5 - v);
        // Each sample row needs a number of its own, and y * n + j repeats none, since j stays
        // below n.
        RowGrain noise(c.grain, gradientSalt, y * n + j);
        for (int32_t x = 0; x < c.image.width; ++x)
            for (int32_t i = 0; i < n; ++i) {
                const double u = f.catalogueX(x) + ((i + 0.5) * step - 0.5) * invScale;
                const int32_t acc = scaled::floorInt(rowAcc + g.colStep * (u - 0.5));
                const int32_t grain = g.grain > 0 ? noise.below(g.grain) : 0;
                // Outside the catalogue's frame the slopes run on, so the index is held to the
                // range 32..63 that drawSky asks for.
                const auto& e = c.palette.entries[uint32_t(scaled::clampInt((acc + grain) >> 8, 32, 63))];
                int32_t* sum = &sums[size_t(3 * x)];
                sum[0] += e[0], sum[1] += e[1], sum[2] += e[2];
            }
    }
    uint8_t* p = c.image.at(0, y);
    // Half the count is added to round to nearest: four samples summing to 10 give (10 + 2) / 4 =
    // 3.
    for (int32_t x = 0; x < 3 * c.image.width; ++x)
        p[x] = uint8_t((sums[size_t(x)] + count / 2) / count);
}

void paintGradient(ScaledCanvas& c, const SkyGradientRecord& g)
{
    const Frame& f = c.frame;
    // Rows down to the catalogue's horizon row; the land paints from there on.
    const double bottom = f.frameY(g.horizonY + 1.0);
    // The last row whose centre is not below the edge: bottom 100.4 gives 99, 100.6 gives 100. A
    // horizon above the frame gives -1, so no row is painted.
    const int32_t lastRow = scaled::clampInt(scaled::floorInt(bottom - 0.5), -1, c.image.height - 1);
    std::vector<double> columnAcc(size_t(c.image.width));
    for (int32_t x = 0; x < c.image.width; ++x)
        columnAcc[size_t(x)] = g.colStep * (f.catalogueX(x) - 0.5);
    const int32_t n = scaled::subsamplesFor(f.scale);
    for (int32_t y = 0; y <= lastRow; ++y) {
        if ((y & 63) == 0 && c.cancelled())
            return;
        if (n > 1) {
            paintGradientRowSampled(c, g, y, n);
            continue;
        }
        const double v = f.catalogueY(y);
        const double rowAcc = g.start * 256.0 + g.rowStep * (g.horizonY + 0.5 - v);
        uint8_t* p = c.image.at(0, y);
        RowGrain noise(c.grain, gradientSalt, y);
        for (int32_t x = 0; x < c.image.width; ++x, p += 3) {
            const int32_t acc = scaled::floorInt(rowAcc + columnAcc[size_t(x)]);
            const int32_t grain = g.grain > 0 ? noise.below(g.grain) : 0;
            const int32_t index = scaled::clampInt((acc + grain) >> 8, 32, 63);
            const auto& e = c.palette.entries[uint32_t(index)];
            p[0] = e[0];
            p[1] = e[1];
            p[2] = e[2];
        }
    }
}

void paintStar(ScaledCanvas& c, double u, double v, uint32_t colour, bool day)
{
    const Frame& f = c.frame;
    const double cx = f.frameX(u), cy = f.frameY(v);
    if (day) {
        // A faint star: its colour averaged with the sky under it.
        const int32_t px = scaled::clampInt(scaled::floorInt(cx), 0, c.image.width - 1);
        // A star may be centred off the canvas while its disc still reaches in, so the pixel read
        // is clamped to the edge.
        const int32_t py = scaled::clampInt(scaled::floorInt(cy), 0, c.image.height - 1);
        const uint32_t p = c.image.getPixel(px, py);
        colour = scaled::rgb((scaled::red(colour) + scaled::red(p)) / 2, (scaled::green(colour) + scaled::green(p)) / 2,
                             (scaled::blue(colour) + scaled::blue(p)) / 2);
    }
    // The catalogue's one pixel, as a round star of the same area.
    scaled::paintDisc(c.image, cx, cy, f.scale * 0.5641895835477563, colour);
}

void paintStars(ScaledCanvas& c, const std::vector<StarRecord>& stars, int32_t horizonY, bool day)
{
    for (const StarRecord& s : stars)
        paintStar(c, s.x + 0.5, s.y + 0.5, s.colour, day);
    if (stars.empty() || horizonY <= 0)
        return;
    // Beyond the catalogue's frame the sky has as many stars per area as within it.
    const Frame& f = c.frame;
    const double u0 = -f.originX / f.scale, u1 = (f.width - f.originX) / f.scale;
    const double v0 = -f.originY / f.scale;
    if (u0 >= 0 && u1 <= 639 && v0 >= 0)
        return;
    const double density = double(stars.size()) / (639.0 * horizonY);
    const double area = (u1 - u0) * (horizonY - v0);
    // With 100 stars recorded and a frame twice the catalogue's width over the same height, this
    // gives 200 tries; those that land inside are skipped below, which leaves about 100 for the
    // margins.
    const int32_t tries = int32_t(density * area + 0.5);
    GrainStream random(c.grain, extraStarSalt);
    for (int32_t i = 0; i < tries; ++i) {
        const double u = u0 + (u1 - u0) * random.unit();
        const double v = v0 + (horizonY - v0) * random.unit();
        const uint32_t a = random.next();
        const uint32_t colour = day ? scaled::rgb(int32_t(a & 255), int32_t((a >> 8) & 255), int32_t((a >> 16) & 255))
                                    : (((a >> 4) & 0xFFF) << 12) | ((a >> 20) & 0xFFF);
        if (u >= 0 && u < 639 && v >= 0)
            continue;
        paintStar(c, u, v, colour, day);
    }
}

} // namespace

void recordSkyGradient(Scene& scene, const SkyGradientRecord& gradient)
{
    // The closure outlives this call, so it holds a copy of the record.
    scene.record->add([gradient](ScaledCanvas& c) { paintGradient(c, gradient); });
}

void recordStars(Scene& scene, std::vector<StarRecord> stars, int32_t horizonY, bool day)
{
    scene.record->add([stars = std::move(stars), horizonY, day](ScaledCanvas& c) {
        paintStars(c, stars, horizonY, day);
    });
}

} // namespace skyvale::engine
