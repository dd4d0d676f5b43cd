#pragma once
// What the landscape's painters share when they paint at a frame's resolution: their
// grain streams, the area of a pixel under an edge, and curves through the catalogue's
// per-column values with detail finer than a catalogue pixel. Only + - * / and sqrt.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/frame.h"
#include "engine/grain.h"
#include "engine/scaled_paint.h"
#include "engine/scene.h"

namespace skyvale::engine {

namespace land {

// One grain stream per use, all within the landscape's salts.
enum Salt : uint32_t {
    groundSalt = 0x300,
    hazeSalt = 0x301,
    ridgeColourSalt = 0x310, // + layer
    ridgeWalkSalt = 0x318,   // + layer
    ridgeDetailSalt = 0x320, // + layer
    waterJitterSalt = 0x330,
    terrainJitterSalt = 0x338,
    craterSalt = 0x340,
    rockSalt = 0x350,
    rockGrainSalt = 0x358,
    riverSalt = 0x360,
};

// The noise for what the landscape lays out beyond the catalogue's frame (walks, rows of
// rocks and craters, the detail between catalogue columns), in the catalogue's units: seeded
// from the catalogue pass's generator where a layer records, so that it follows from the
// picture alone and any two sizes of one aspect show the same land. The frame's own grain
// stays for what is per frame pixel.
inline GrainSource layoutSource(const Scene& scene) { return {GrainSource::mix(scene.random.state ^ 0x1A4D5EEDu)}; }

// Whether catalogue rectangle [u0, u1) x [v0, v1) reaches into the catalogue's composition,
// [0, 640) x [0, 480): what the landscape adds beyond the catalogue picture stays out of it,
// so that the composition shows the catalogue's rocks and craters and no others.
inline bool overlapsComposition(double u0, double u1, double v0, double v1)
{
    return u1 > 0 && u0 < 640 && v1 > 0 && v0 < 480;
}

// Grain of `range` steps (a uniform draw in 0 .. range - 1) at the frame's resolution. Below
// the catalogue's size a frame pixel stands for 1 / s^2 catalogue pixels, whose grain the
// catalogue picture reduced averages: the draw narrows by s about the same mean, so that a
// small frame is no grainier than the catalogue reduced. At s >= 1, as it is.
struct GrainSpan {
    int32_t offset = 0, range = 0; // a draw in 0 .. range - 1, plus offset
};
inline GrainSpan grainSpan(int32_t range, double scale)
{
    if (scale >= 1 || range <= 1)
        return {0, range};
    const int32_t narrow = std::max(1, scaled::floorInt(range * scale + 0.5));
    return {(range - narrow) / 2, narrow};
}

// Per-pixel noise along one frame row of a stream: one hash per pixel from a key drawn
// once for the row.
struct RowNoise {
    uint32_t key;
    RowNoise(const GrainSource& grain, uint32_t salt, int32_t y) : key(grain.at(salt, -1, y)) {}
    uint32_t at(int32_t x) const { return GrainSource::mix(key + uint32_t(x) * 0x9E3779B9u); }
    // 0 .. range - 1 (range >= 1)
    int32_t below(int32_t x, int32_t range) const { return int32_t((uint64_t(at(x)) * uint32_t(range)) >> 32); }
    // [0, 1)
    double unit(int32_t x) const { return (at(x) >> 8) * (1.0 / 16777216.0); }
};

// The antiderivative of clamp(d, 0, 1).
inline double clampIntegral(double d)
{
    if (d <= 0)
        return 0;
    if (d >= 1)
        return d - 0.5;
    return d * d / 2;
}

// The share of a unit pixel that lies below an edge crossing it at depths a (left side)
// and b (right side), both measured down from the pixel's top: exact for a straight edge.
inline double coverageBelow(double a, double b)
{
    const double d0 = 1 - a, d1 = 1 - b;
    const double diff = d1 - d0;
    if (diff > -1e-9 && diff < 1e-9)
        return scaled::clampUnit(d0 + diff / 2);
    return (clampIntegral(d1) - clampIntegral(d0)) / diff;
}

// A frame row's span between a left and a right edge, each given by the frame columns where
// it crosses the row's top (t) and bottom (b): the columns it may touch, and the share of
// each that it covers.
struct EdgeSpan {
    double lt, lb, rt, rb;

    int32_t first() const { return std::max(0, scaled::floorInt(std::min(lt, lb))); }
    int32_t last(int32_t width) const { return std::min(width - 1, scaled::floorInt(std::max(rt, rb))); }
    double inside(int32_t x) const { return coverageBelow(lt - x, lb - x) - coverageBelow(rt - x, rb - x); }
};

// The catalogue columns a frame shows, with a margin of `margin` on each side.
struct ColumnSpan {
    int32_t first; // may be negative
    int32_t last;  // may exceed 639
};
inline ColumnSpan frameColumns(const Frame& f, int32_t margin)
{
    return {scaled::floorInt(-f.originX / f.scale) - margin, scaled::floorInt((f.width - f.originX) / f.scale) + margin};
}

// A curve through values at the centres of catalogue columns (column x at x + 0.5),
// straight between them, with a Brownian bridge between each pair of centres down to
// the frame's pixels: a random walk sampled once per column looks the same at any
// resolution. `values` holds columns first .. first + size - 1; outside them the end
// values hold.
class ColumnCurve {
public:
    ColumnCurve(std::vector<double> values, int32_t first, double stepDeviation, const GrainSource& grain, uint32_t salt,
                double scale)
        : values_(std::move(values)), first_(first), grain_(grain), salt_(salt)
    {
        // Level k of the bridge halves the interval: its midpoint's deviation is
        // sigma * sqrt(2^-(k+2)); uniform noise of half-width sqrt(3) times that.
        double variance = stepDeviation * stepDeviation / 4;
        for (levels_ = 0; levels_ < maxLevels && (1 << levels_) < scale * 2; ++levels_) {
            amplitude_[levels_] = 1.7320508075688772 * std::sqrt(variance);
            variance /= 2;
        }
    }

    // The value at catalogue column position u (continuous; column x spans [x, x + 1)).
    double at(double u) const
    {
        const double p = u - 0.5;
        const int32_t x = scaled::floorInt(p);
        double t = p - x;
        const double a = value(x), b = value(x + 1);
        double base = a + (b - a) * t;
        if (levels_ == 0 || x < first_ - 1 || x >= first_ + int32_t(values_.size()))
            return base;
        // Midpoint displacement toward t: the node's noise depends only on the interval
        // and the path to it, so neighbouring pixels see the same bridge.
        double lo = 0, hi = 0; // the bridge's values at the ends of the current piece
        uint32_t node = 1;
        for (int32_t k = 0; k < levels_; ++k) {
            const double mid = (lo + hi) / 2 + amplitude_[k] * (2 * grain_.unit(salt_, x, int32_t(node)) - 1);
            node <<= 1;
            if (t < 0.5) {
                hi = mid;
                t *= 2;
            } else {
                lo = mid;
                t = t * 2 - 1;
                node |= 1;
            }
        }
        return base + lo + (hi - lo) * t;
    }

private:
    static constexpr int32_t maxLevels = 6;

    double value(int32_t x) const
    {
        const int32_t i = x - first_;
        if (i < 0)
            return values_.front();
        if (i >= int32_t(values_.size()))
            return values_.back();
        return values_[size_t(i)];
    }

    std::vector<double> values_;
    int32_t first_;
    GrainSource grain_;
    uint32_t salt_;
    int32_t levels_ = 0;
    double amplitude_[maxLevels] = {};
};

} // namespace land

} // namespace skyvale::engine
