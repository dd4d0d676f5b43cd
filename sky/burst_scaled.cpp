#include "sky/burst_scaled.h"

#include <algorithm>
#include <cmath>

#include "engine/scaled_canvas.h"
#include "engine/scaled_paint.h"
#include "engine/scene.h"

namespace skyvale::engine {

namespace {

// The catalogue's counts split into what paints smoothly and what is crisp: the mean
// count of the pixels off the centre row and column at each whole distance, and what the
// row, the column and the centre pixel hold above it.
struct BurstShape {
    std::vector<double> ring;       // by rounded distance from the centre pixel
    std::vector<double> across;     // the centre row above the rings, by dx + reach
    std::vector<double> down;       // the centre column above the rings, by dy + reach
    double centre = 0;              // the centre pixel above the rings and both arms
    int32_t most = 0;               // the largest count
};

double ringAt(const std::vector<double>& ring, double r)
{
    // Inside the first ring the disc is as at the first ring; beyond the last, nothing.
    if (r <= 1)
        return ring.size() > 1 ? ring[1] : 0;
    const auto k = size_t(r);
    if (k + 1 >= ring.size())
        return 0;
    const double t = r - double(k);
    return ring[k] + (ring[k + 1] - ring[k]) * t;
}

BurstShape shapeOf(const BurstCounts& b)
{
    BurstShape s;
    const int32_t n = b.reach;
    s.ring.assign(size_t(n) + 3, 0.0);
    std::vector<int32_t> cells(size_t(n) + 3, 0);
    for (int32_t dy = -n; dy <= n; ++dy)
        for (int32_t dx = -n; dx <= n; ++dx) {
            s.most = std::max(s.most, b.at(dx, dy));
            // Rows the catalogue drops say nothing about the disc.
            if (dx == 0 || dy == 0 || b.centreY + dy >= b.bottom)
                continue;
            const auto k = size_t(std::lround(std::sqrt(double(dx * dx + dy * dy))));
            if (k < s.ring.size()) {
                s.ring[k] += b.at(dx, dy);
                ++cells[k];
            }
        }
    for (size_t k = 0; k < s.ring.size(); ++k)
        s.ring[k] = cells[k] > 0 ? s.ring[k] / cells[k] : 0;
    s.across.assign(size_t(2 * n + 1), 0.0);
    s.down.assign(size_t(2 * n + 1), 0.0);
    for (int32_t d = -n; d <= n; ++d) {
        if (d == 0)
            continue;
        const double r = ringAt(s.ring, std::abs(d));
        s.across[size_t(d + n)] = b.at(d, 0) - r;
        s.down[size_t(d + n)] = b.centreY + d < b.bottom ? b.at(0, d) - r : 0;
    }
    // Each half arm smoothed along its length (a binomial of five, light kept): the
    // catalogue's pixel-to-pixel scatter, drawn out over several frame pixels, would read
    // as beads.
    auto smoothHalves = [n](std::vector<double>& arm) {
        const double weights[5] = {1, 4, 6, 4, 1};
        const std::vector<double> raw = arm;
        for (int32_t side : {-1, 1})
            for (int32_t d = 1; d <= n; ++d) {
                double sum = 0, weight = 0;
                for (int32_t k = -2; k <= 2; ++k) {
                    const int32_t e = d + k;
                    if (e < 1 || e > n)
                        continue;
                    sum += weights[k + 2] * raw[size_t(n + side * e)];
                    weight += weights[k + 2];
                }
                arm[size_t(n + side * d)] = sum / weight;
            }
    };
    smoothHalves(s.across);
    smoothHalves(s.down);
    // The arms meet at the centre as their neighbours there do.
    if (n > 0) {
        s.across[size_t(n)] = (s.across[size_t(n - 1)] + s.across[size_t(n + 1)]) / 2;
        s.down[size_t(n)] = (s.down[size_t(n - 1)] + s.down[size_t(n + 1)]) / 2;
    }
    s.centre = b.at(0, 0) - ringAt(s.ring, 0) - s.across[size_t(n)] - s.down[size_t(n)];
    return s;
}

// An arm's excess between pixel centres, t in catalogue pixels from the centre pixel's left
// or top edge.
double along(const std::vector<double>& arm, int32_t reach, double t)
{
    const double u = t - 0.5 + reach;
    if (u <= -1 || u >= double(arm.size()))
        return 0;
    const int32_t i = int32_t(std::floor(u));
    const double f = u - i;
    const double a = i >= 0 ? arm[size_t(i)] : 0;
    const double b = i + 1 < int32_t(arm.size()) ? arm[size_t(i + 1)] : 0;
    return a + (b - a) * f;
}

// How much of [a, a + w) lies in [lo, hi).
double overlap(double a, double w, double lo, double hi)
{
    return std::max(0.0, std::min(a + w, hi) - std::max(a, lo)) / w;
}

} // namespace

BurstCounts::BurstCounts(int32_t x, int32_t y, int32_t r, int32_t f, int32_t b)
    : centreX(x), centreY(y), reach(std::max(r, 0)), factor(f), bottom(b),
      counts(size_t(2 * reach + 1) * size_t(2 * reach + 1), 0)
{
}

void paintBurst(ScaledCanvas& c, const BurstCounts& b)
{
    const BurstShape s = shapeOf(b);
    if (s.most == 0)
        return;
    const Frame& f = c.frame;
    // k hits as the catalogue makes them, each rounding: table[k][v].
    std::vector<uint8_t> table(size_t(s.most + 2) * 256);
    for (int32_t v = 0; v < 256; ++v)
        table[size_t(v)] = uint8_t(v);
    for (int32_t k = 1; k <= s.most + 1; ++k)
        for (int32_t v = 0; v < 256; ++v) {
            const int32_t w = (table[size_t(k - 1) * 256 + size_t(v)] * b.factor + 128) >> 8;
            table[size_t(k) * 256 + size_t(v)] = uint8_t(w > 255 ? 255 : w);
        }
    const double cellW = 1 / f.scale; // a frame pixel in catalogue units
    // The catalogue's outermost rings are sparse speckles: reduced, a fading edge, not a
    // drawn circle.
    const double fadeFrom = b.reach - 2.0, fadeTo = b.reach + 1.0;
    auto rim = [&](double r) {
        if (r <= fadeFrom)
            return 1.0;
        const double t = scaled::clampUnit((fadeTo - r) / (fadeTo - fadeFrom));
        return t * t * (3 - 2 * t);
    };
    const double left = b.centreX - b.reach - 1, right = b.centreX + b.reach + 2;
    const double top = b.centreY - b.reach - 1, bottomEdge = std::min<double>(b.centreY + b.reach + 2, b.bottom);
    const int32_t x0 = scaled::clampInt(scaled::floorInt(f.frameX(left)), 0, c.image.width);
    const int32_t x1 = scaled::clampInt(scaled::floorInt(f.frameX(right)), -1, c.image.width - 1);
    const int32_t y0 = scaled::clampInt(scaled::floorInt(f.frameY(top)), 0, c.image.height);
    const int32_t y1 = scaled::clampInt(scaled::floorInt(f.frameY(bottomEdge)), -1, c.image.height - 1);
    for (int32_t y = y0; y <= y1; ++y) {
        // The pixel's extent relative to the centre pixel's top-left corner.
        const double v = f.catalogueY(y) - b.centreY - cellW / 2;
        const double kept = overlap(v, cellW, -1e9, b.bottom - b.centreY);
        if (kept <= 0)
            continue;
        const double inRow = overlap(v, cellW, 0, 1);
        const double downArm = along(s.down, b.reach, v + cellW / 2);
        uint8_t* p = c.image.at(std::max(x0, 0), y);
        for (int32_t x = x0; x <= x1; ++x, p += 3) {
            const double u = f.catalogueX(x) - b.centreX - cellW / 2;
            const double inColumn = overlap(u, cellW, 0, 1);
            const double r = std::hypot(u + cellW / 2 - 0.5, v + cellW / 2 - 0.5);
            double e = ringAt(s.ring, r) * rim(r);
            if (inRow > 0)
                e += inRow * along(s.across, b.reach, u + cellW / 2);
            if (inColumn > 0)
                e += inColumn * downArm;
            if (inRow > 0 && inColumn > 0)
                e += inRow * inColumn * s.centre;
            e *= kept;
            if (e <= 0.01)
                continue;
            e = std::min(e, double(s.most));
            const auto k = size_t(e);
            const double t = e - double(k);
            const uint8_t* lo = table.data() + k * 256;
            const uint8_t* hi = lo + 256;
            for (int ch = 0; ch < 3; ++ch)
                p[ch] = scaled::toByte(lo[p[ch]] + (hi[p[ch]] - lo[p[ch]]) * t);
        }
    }
}

void recordBurst(Scene& scene, BurstCounts burst)
{
    scene.record->add([burst = std::move(burst)](ScaledCanvas& c) { paintBurst(c, burst); });
}

} // namespace skyvale::engine
