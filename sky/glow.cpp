#include "sky/glow.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/scene.h"
#include "sky/glow_scaled.h"

namespace skyvale::engine {

namespace {

// The largest r <= c with r^2 + dy^2 <= c^2 + c (|dy| <= c): how far the lit pixels of
// row dy of a sprite with centre c reach either side of its centre column.
int32_t glowRowReach(int32_t c, int32_t dy, int32_t guess)
{
    // Rows next to each other differ in reach by little, so a guess from the row before
    // is walked the last few steps. Every square here is below c^2 + c + 1.
    const int32_t room = c * c + c - dy * dy;
    int32_t r = guess < 0 ? 0 : (guess > c ? c : guess);
    while (r < c && (r + 1) * (r + 1) <= room)
        ++r;
    while (r > 0 && r * r > room)
        --r;
    return r;
}

} // namespace

std::unique_ptr<uint8_t[]> makeGlowSprite(Scene& scene, int32_t radius, int32_t edgeRed, int32_t centreRed,
                                          int32_t edgeGreen, int32_t centreGreen, int32_t edgeBlue, int32_t centreBlue)
{
    if (radius < 1)
        return nullptr;
    const int32_t side = 2 * radius - 1;
    const size_t bytes = size_t(side) * size_t(side) * 3;
    std::unique_ptr<uint8_t[]> sprite(new (std::nothrow) uint8_t[bytes]);
    if (!sprite) {
        scene.skipStep();
        return nullptr;
    }
    std::memset(sprite.get(), 0, bytes);

    uint8_t* p = sprite.get();
    if (radius == 1) {
        p[0] = uint8_t(centreBlue);
        p[1] = uint8_t(centreGreen);
        p[2] = uint8_t(centreRed);
        return sprite;
    }

    const int32_t c = radius - 1;
    const int32_t c2 = c * c;
    const int32_t denominator = 2 * c2;
    const int32_t spanBlue = centreBlue - edgeBlue;
    const int32_t spanGreen = centreGreen - edgeGreen;
    const int32_t spanRed = centreRed - edgeRed;
    // For the usual non-negative spans the division by the fixed denominator is a
    // multiplication by its rounded-up reciprocal: with numerators n, n x den < 2^40,
    // (n x m) >> 40 equals n / den exactly.
    const int64_t maxNumerator = int64_t(2) * c2 * std::max({spanBlue, spanGreen, spanRed, 0}) + c2;
    const bool viaReciprocal = std::min({spanBlue, spanGreen, spanRed}) >= 0 &&
                               maxNumerator * int64_t(denominator) < (int64_t(1) << 40);
    const uint64_t reciprocal = ((uint64_t(1) << 40) / uint64_t(denominator)) + 1;
    // 64-bit: the sprites of very large pictures are wide enough to outgrow 32 bits.
    auto channel = [&](int32_t w, int32_t span) {
        const int64_t numerator = int64_t(w) * span + c2;
        if (viaReciprocal)
            return int32_t((uint64_t(numerator) * reciprocal) >> 40);
        return int32_t(numerator / denominator);
    };

    // The sprite is symmetric about its centre row and column: work out the top-left
    // quarter (centre row and column included) and mirror it. The quarter is symmetric
    // about its diagonal too, so row i works out its pixels from column i on and writes
    // each one also to the column's row below: when a row is reached, everything left
    // of its diagonal is already there. Beyond the one-pixel rim (d^2 > c^2 + c) the
    // sprite stays black, whatever the edge colour: a row's lit pixels are the ones
    // within its reach of the centre column.
    const size_t rowBytes = size_t(side) * 3;
    int32_t reach = 0;
    for (int32_t i = 0; i <= c; ++i) {
        const int32_t dy = i - c;
        reach = glowRowReach(c, dy, reach);
        uint8_t* row = p + size_t(i) * rowBytes;
        for (int32_t k = std::max(i, c - reach); k <= c; ++k) {
            const int32_t dx = k - c;
            const int32_t d2 = dx * dx + dy * dy;
            int32_t w = 2 * (c2 - d2);
            if (w < 0)
                w = 0;
            const uint8_t blue = uint8_t(edgeBlue + channel(w, spanBlue));
            const uint8_t green = uint8_t(edgeGreen + channel(w, spanGreen));
            const uint8_t red = uint8_t(edgeRed + channel(w, spanRed));
            for (uint8_t* q : {row + size_t(k) * 3, row + size_t(side - 1 - k) * 3,
                               p + size_t(k) * rowBytes + size_t(i) * 3,
                               p + size_t(k) * rowBytes + size_t(side - 1 - i) * 3}) {
                q[0] = blue;
                q[1] = green;
                q[2] = red;
            }
        }
        if (i < c)
            std::memcpy(p + size_t(side - 1 - i) * rowBytes, row, rowBytes);
    }
    return sprite;
}

void drawGlow(Scene& scene, int32_t x, int32_t y, int32_t radius, double red, double green, double blue)
{
    const int32_t r = int32_t(red + 0.5);
    const int32_t g = int32_t(green + 0.5);
    const int32_t b = int32_t(blue + 0.5);
    const std::unique_ptr<uint8_t[]> sprite = makeGlowSprite(scene, radius, 0, r, 0, g, 0, b);
    if (!sprite)
        return;
    if (scene.record)
        recordGlow(scene, x, y, radius, r, g, b);
    const int32_t side = 2 * radius - 1;
    scene.image.addSpriteSaturated(x - radius + 1, y - radius + 1, side, side, sprite.get());
}

void drawDisc(Scene& scene, int32_t x, int32_t y, int32_t n, int32_t red, int32_t green, int32_t blue)
{
    if (n < 1)
        return;
    const uint32_t colour = (uint32_t(red & 255) << 16) | (uint32_t(green & 255) << 8) | uint32_t(blue & 255);
    if (scene.record)
        recordDisc(scene, x, y, n, colour);
    if (n == 1) {
        scene.image.putPixelClipped(x, y, colour);
        return;
    }

    const int32_t m = n - 1;
    int32_t j = 0;
    int32_t err = 0;
    int32_t span = 2 * m;
    const int32_t d = 2 * m + 1;
    int32_t top = y - m;
    int32_t bottom = y + m;
    int32_t left = x - m + 1;
    int32_t right = x + m - 1;
    do {
        // The outline pixels take the part of the pixel the circle still covers.
        const int32_t alpha = (256 * (d - err)) / d;
        scene.image.blendPixelClipped(x - j, top, colour, alpha);
        scene.image.blendPixelClipped(x + j, top, colour, alpha);
        scene.image.blendPixelClipped(x - j, bottom, colour, alpha);
        scene.image.blendPixelClipped(x + j, bottom, colour, alpha);
        scene.image.blendPixelClipped(left - 1, y - j, colour, alpha);
        scene.image.blendPixelClipped(right + 1, y - j, colour, alpha);
        scene.image.blendPixelClipped(left - 1, y + j, colour, alpha);
        scene.image.blendPixelClipped(right + 1, y + j, colour, alpha);
        if (left <= right) {
            scene.image.fillSpan(left, right, y - j, colour);
            scene.image.fillSpan(left, right, y + j, colour);
        }
        err += 2 * j + 1;
        j += 1;
        if (err >= d) {
            err += 1 - span;
            span -= 2;
            right -= 1;
            left += 1;
            top += 1;
            bottom -= 1;
            scene.image.fillSpan(x - j + 1, x + j - 1, top, colour);
            scene.image.fillSpan(x - j + 1, x + j - 1, bottom, colour);
        }
    } while (right - x + 1 >= j);
}

} // namespace skyvale::engine
