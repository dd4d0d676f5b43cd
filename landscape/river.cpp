/*
 * Paints the river one image row at a time, from the horizon to the bottom row. Three cubics are
 * driven by one parameter t: depth gives the row, course the centre column, and meander a sideways
 * swing about it. drawRiver draws their control values, advances t until depth reaches a
 * neighbouring row, and hands that row's centre and width to drawRiverSpan. Both functions take
 * values from the scene's one generator, so the order and number of draws decide the picture.
 */
#include "landscape/river.h"

#include "engine/scene.h"
#include "landscape/river_scaled.h"

namespace skyvale::engine {

// Operands are widened to double explicitly and results rounded to float only where
// they are stored; the build forbids fused multiply-adds and excess precision.

void CubicCurve::setControlPoints(float p0, float p1, float p2, float p3)
{
    // Evenly spaced values cancel the higher terms: 200, 293, 386, 479 give a = 0, b = 0, c = 279,
    // d = 200, a straight line.
    const double three = 3.0f;
    const double q0 = p0, q1 = p1, q2 = p2, q3 = p3;
    a = static_cast<float>(((q3 - q2 * three) + q1 * three) - q0);
    b = static_cast<float>((((q2 - q1) - q1) + q0) * three);
    c = static_cast<float>((q1 - q0) * three);
    d = p0;
}

// t is not limited to 0..1: the row search in drawRiver can step a little past 1 and then reads
// the curve's continuation.
double CubicCurve::evaluate(float t) const
{
    const double td = t;
    const double s = td * td;
    const double q = s * td;
    const double ra = a, rb = b, rc = c, rd = d;
    return ((ra * q + rb * s) + rc * td) + rd;
}

float riverFrequency(int32_t draw)
{
    const double step = 0.02f;
    const double base = 3.0f;
    return static_cast<float>(static_cast<double>(draw % 100) * step + base);
}

namespace {

// A non-negative draw gives 85 to 114 percent of the channel, rounded by the added 50: draw 29 on
// channel 192 gives 21938 / 100 = 219. The cap matters from channel 225 up.
int32_t scaleChannel(int32_t draw, int32_t channel)
{
    const int32_t v = ((draw % 30 + 85) * channel + 50) / 100;
    return v > 255 ? 255 : v;
}

} // namespace

void drawRiverSpan(Scene& scene, int32_t centerX, int32_t y, int32_t width, int32_t rgb)
{
    if (y < 0 || y >= scene.height)
        return;
    int32_t left = centerX - (width >> 1);
    int32_t right = left + width - 1;
    const uint32_t colour = static_cast<uint32_t>(rgb);
    // Each pass softens one pixel at both ends, with weights 0, 85 and 170, and moves inward:
    // centre 100 and width 40 start as 80..119 and leave 83..116 solid.
    for (int32_t k = 0; k <= 512; k += 256) {
        if (left > right)
            return;
        if (left >= 0 && left < scene.width)
            scene.image.mixPixel(left, y, k / 3, colour);
        if (right >= 0 && right < scene.width)
            scene.image.mixPixel(right, y, k / 3, colour);
        left += 1;
        right -= 1;
    }
    if (left > right || right < 0 || left >= scene.width)
        return;
    // Clipping before the loop means that columns outside the image use up no draws.
    if (left < 0)
        left = 0;
    if (right > scene.width - 1)
        right = scene.width - 1;
    const int32_t red = (rgb >> 16) & 0xFF;
    const int32_t green = (rgb >> 8) & 0xFF;
    const int32_t blue = rgb & 0xFF;
    for (int32_t x = left; x <= right; ++x) {
        int32_t r = red, g = green, b = blue;
        // A plain pixel takes one draw and a speckled one four, in the order red, green, blue;
        // another order or count would change everything drawn afterwards.
        if ((scene.nextRandom() & 3) == 0) {
            r = scaleChannel(scene.nextRandom(), red);
            g = scaleChannel(scene.nextRandom(), green);
            b = scaleChannel(scene.nextRandom(), blue);
        }
        uint8_t* p = scene.image.at(x, y);
        // Pixels are stored blue first.
        p[0] = static_cast<uint8_t>(b);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(r);
    }
}

void drawRiver(Scene& scene)
{
    const int32_t w = scene.width;
    CubicCurve meander;
    CubicCurve course;
    CubicCurve depth;

    const int32_t a1 = scene.nextRandom() % w - w / 2;
    const int32_t a2 = scene.nextRandom() % w - w / 2;
    // Both ends are pinned at 0, so successive half-waves meet on the course itself.
    meander.setControlPoints(0.0f, static_cast<float>(a1), static_cast<float>(a2), 0.0f);

    int32_t b[4];
    for (int32_t& v : b)
        v = scene.nextRandom() % w;
    course.setControlPoints(static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2]),
                            static_cast<float>(b[3]));

    scene.nextRandom(); // two draws the river's layout no longer uses, kept for the pictures
    scene.nextRandom();

    const int32_t horizon = scene.state.horizonY;
    const int32_t bottom = scene.height - 1;
    const int32_t span = bottom - horizon;
    depth.setControlPoints(static_cast<float>(horizon), static_cast<float>(horizon + span / 3),
                           static_cast<float>(horizon + (2 * span) / 3), static_cast<float>(bottom));

    const int32_t minWidth = w / 16;
    const int32_t maxWidth = w / 6;

    const int32_t firstX = static_cast<int32_t>(course.evaluate(0.0f)) +
                           static_cast<int32_t>(meander.evaluate(0.0f)) / 16;
    const int32_t firstY = static_cast<int32_t>(depth.evaluate(0.0f));
    // The solid pixels of this row take draws, so it has to be painted before the frequency is
    // drawn.
    drawRiverSpan(scene, firstX, firstY, minWidth, riverColour);

    const double freq = riverFrequency(scene.nextRandom());
    // Recorded ahead of the early return below, so that a one-row river is recorded too.
    if (scene.record)
        recordRiver(scene, {{meander.a, meander.b, meander.c, meander.d},
                            {course.a, course.b, course.c, course.d},
                            {depth.a, depth.b, depth.c, depth.d},
                            minWidth,
                            maxWidth,
                            freq,
                            horizon,
                            bottom,
                            uint32_t(riverColour)});

    // A river that starts on the bottom row has no further rows to find.
    if (firstY == bottom)
        return;

    const double rowStep = 1.0f / 256.0f;
    const double half = 0.5f;
    const double unitFraction = 1.0f / 1024.0f;
    const double turns = 1024.0f;
    float prevT = 0.0f;
    int32_t prevY = firstY;
    // On entry depth at prevT truncates to prevY; the inner loop looks for a t exactly one row
    // away, so that no row is left out.
    for (;;) {
        float t = static_cast<float>(static_cast<double>(prevT) + rowStep);
        int32_t y;
        for (;;) {
            y = static_cast<int32_t>(depth.evaluate(t));
            if (y == prevY + 1 || y == prevY - 1)
                break;
            // Still on the old row, so the lower end moves up and t steps on; otherwise t overshot
            // and is halved back toward prevT. With 600 rows below horizon 200, t = 1/256 lands on
            // row 202, then 1/512 on 201.
            if (y == prevY) {
                prevT = t;
                t = static_cast<float>(static_cast<double>(t) + rowStep);
            } else {
                t = static_cast<float>((static_cast<double>(t) + static_cast<double>(prevT)) * half);
            }
        }
        if (t >= 1.0f)
            t = 1.0f;
        const double td = t;

        int32_t x = static_cast<int32_t>(course.evaluate(t));
        // A half-wave is 1024 phase units. Odd ones run backwards and negated, which keeps
        // position and direction continuous at the joins: t = 0.5 at frequency 3.5 gives phase
        // 1792, frac 768 turned to 256, u = 0.25, and m changes sign.
        const int32_t phase = static_cast<int32_t>((td * freq) * turns);
        int32_t frac = phase & 1023;
        const bool odd = ((phase / 1024) & 1) != 0;
        if (odd)
            frac = 1024 - frac;
        const float u = static_cast<float>(static_cast<double>(frac) * unitFraction);
        int32_t m = static_cast<int32_t>(meander.evaluate(u));
        if (odd)
            m = -m;
        x += m / 16;

        // Widens linearly in t: an image 640 wide goes from 40 to 106, with 73 at t = 0.5.
        const int32_t width = minWidth + static_cast<int32_t>(static_cast<double>(maxWidth - minWidth) * td);
        drawRiverSpan(scene, x, y, width, riverColour);

        if (y == bottom)
            return;
        prevY = y;
        prevT = t;
    }
}

} // namespace skyvale::engine
