#pragma once
// Pixel operations for painting at a frame's resolution: coverage-weighted blends, discs
// with exact edges, colours between palette entries. Only + - * / and sqrt, so that every
// platform paints the same bytes.
#include <cmath>
#include <cstdint>

#include "engine/dib_image.h"
#include "engine/palette.h"
#include "engine/scene_state.h"

namespace skyvale::engine {

namespace scaled {

inline int32_t clampInt(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
inline double clampUnit(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
// floor for the values a frame's coordinates take (|v| < 2^30)
inline int32_t floorInt(double v)
{
    const int32_t i = int32_t(v);
    return double(i) > v ? i - 1 : i;
}
inline uint8_t toByte(double v) { return uint8_t(v <= 0 ? 0 : v >= 255 ? 255 : int32_t(v + 0.5)); }

// Samples a side that a frame pixel takes of a grained layer: a frame smaller than the
// catalogue's takes as many as the catalogue pixels it spans (up to 4), each with its own
// grain, so that the dither averages out as in the catalogue picture reduced; others one.
inline constexpr int32_t maxSubsamples = 4;
inline int32_t subsamplesFor(double scale)
{
    int32_t n = 1;
    while (n < maxSubsamples && n * scale < 1 - 1e-9)
        ++n;
    return n;
}

inline uint32_t rgb(int32_t r, int32_t g, int32_t b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }
inline int32_t red(uint32_t c) { return int32_t((c >> 16) & 0xFF); }
inline int32_t green(uint32_t c) { return int32_t((c >> 8) & 0xFF); }
inline int32_t blue(uint32_t c) { return int32_t(c & 0xFF); }

// a + (b - a) t per channel, t in [0, 1]
inline uint32_t mix(uint32_t a, uint32_t b, double t)
{
    return rgb(toByte(red(a) + (red(b) - red(a)) * t), toByte(green(a) + (green(b) - green(a)) * t),
               toByte(blue(a) + (blue(b) - blue(a)) * t));
}

// The pixel moved towards rgb by alpha (0..1); nothing outside the image.
inline void blend(DibImage& image, int32_t x, int32_t y, uint32_t colour, double alpha)
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height || alpha <= 0)
        return;
    if (alpha >= 1) {
        image.putPixel(x, y, colour);
        return;
    }
    image.putPixel(x, y, mix(image.getPixel(x, y), colour, alpha));
}

// Adds r, g, b (scaled by amount) to a pixel, saturating at 255.
inline void addScaled(DibImage& image, int32_t x, int32_t y, double r, double g, double b)
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height)
        return;
    uint8_t* p = image.at(x, y);
    p[2] = toByte(p[2] + r);
    p[1] = toByte(p[1] + g);
    p[0] = toByte(p[0] + b);
}

// The share of frame pixel (x, y) that a disc of the given centre and radius covers:
// exact enough for a soft, even edge at any radius (4 x 4 samples near the edge of a
// small disc, the distance to the rim otherwise).
inline double discCoverage(int32_t x, int32_t y, double cx, double cy, double radius)
{
    const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
    const double d2 = dx * dx + dy * dy;
    const double outer = radius + 0.75, inner = radius - 0.75;
    if (d2 >= outer * outer)
        return 0;
    if (inner > 0 && d2 <= inner * inner)
        return 1;
    if (radius >= 2)
        return clampUnit(radius - std::sqrt(d2) + 0.5);
    int32_t hits = 0;
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j) {
            const double sx = x + (i + 0.5) / 4 - cx, sy = y + (j + 0.5) / 4 - cy;
            hits += sx * sx + sy * sy < radius * radius;
        }
    return hits / 16.0;
}

// A disc of colour at opacity alpha, its edge antialiased.
inline void paintDisc(DibImage& image, double cx, double cy, double radius, uint32_t colour, double alpha = 1)
{
    const int32_t x0 = clampInt(floorInt(cx - radius - 1), 0, image.width - 1);
    const int32_t x1 = clampInt(floorInt(cx + radius + 1), 0, image.width - 1);
    const int32_t y0 = clampInt(floorInt(cy - radius - 1), 0, image.height - 1);
    const int32_t y1 = clampInt(floorInt(cy + radius + 1), 0, image.height - 1);
    if (cx + radius + 1 < 0 || cy + radius + 1 < 0 || cx - radius - 1 >= image.width ||
        cy - radius - 1 >= image.height)
        return;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            blend(image, x, y, colour, alpha * discCoverage(x, y, cx, cy, radius));
}

// The palette's colour at a fractional index: between entries floor(i) and floor(i)+1,
// the index kept within first..last so that it never runs into a neighbouring band.
inline uint32_t paletteAt(const Palette& palette, double index, int32_t first, int32_t last)
{
    if (index <= first)
        return palette.colour(first);
    if (index >= last)
        return palette.colour(last);
    const int32_t i = floorInt(index);
    return mix(palette.colour(i), palette.colour(i + 1), index - i);
}

} // namespace scaled

} // namespace skyvale::engine
