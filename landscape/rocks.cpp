/*
 * Paints one boulder from its top row down, walking its two edges at random: outward at first,
 * back in below a turning row. Each row is a solid dithered ramp between two soft edge runs, over
 * a shadow laid down beforehand; rocks too small for rows become pebbles. Randomness comes from
 * the scene's pool, so an added, dropped or moved draw shifts the values that follow. When the
 * scene records, the rows and the state of the walk are handed over too, for repainting at another
 * size.
 */
#include "landscape/rocks.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/scene.h"
#include "engine/ellipse.h"
#include "landscape/rocks_scaled.h"

void shadePixel(Scene& scene, int32_t x, int32_t y, int32_t index, int32_t weight)
{
    if (x < scene.state.xMin || x > scene.state.xMax)
        return;
    scene.image.mixPixel(x, y, 2 * weight, scene.palette.colour(index));
}

void shadeRun(Scene& scene, int32_t fromX, int32_t toX, int32_t y, int32_t index, int32_t startNumerator,
              int32_t startDenominator)
{
    if (toX >= fromX) {
        // Four pixels give a step of 32; a start of 8/16 then yields weights 16, 48, 80 and 112. A
        // start of at most one step keeps the weight within 128, which shadePixel doubles to 256.
        const int32_t step = 128 / (toX - fromX + 1);
        int32_t weight = (step * startNumerator) / startDenominator;
        for (int32_t x = fromX; x <= toX; ++x) {
            shadePixel(scene, x, y, index, weight);
            weight += step;
        }
    } else {
        const int32_t step = 128 / (fromX - toX + 1);
        int32_t weight = (step * startNumerator) / startDenominator;
        for (int32_t x = fromX; x >= toX; --x) {
            shadePixel(scene, x, y, index, weight);
            weight += step;
        }
    }
}

void drawGroundSpan(Scene& scene, int32_t fromX, int32_t toX, int32_t y, int32_t fromIndex, int32_t toIndex,
                    int32_t grain)
{
    if (fromX == toX) {
        // A single pixel takes the middle colour without a pool draw; its column has not been
        // clipped yet, hence the clipped call.
        scene.image.putPixelClipped(fromX, y, scene.palette.colour((fromIndex + toIndex) >> 1));
        return;
    }
    if (fromX > toX)
        return;
    // Colour positions carry 12 fraction bits.
    int32_t a = fromIndex * 4096;
    int32_t b = toIndex * 4096;
    // Must be positive, as it divides the draw below; drawRock passes a grain of 2 to 6.
    const int32_t g = grain * 4096;
    if (fromX < scene.state.xMin) {
        // The colour moves along with the cut end, so the ramp keeps its slope: indices 130 to 150
        // over columns -10 to 30, cut at 0, start at 135.
        a += ((scene.state.xMin - fromX) * (b - a)) / (toX - fromX);
        fromX = scene.state.xMin;
    }
    if (toX > scene.state.xMax) {
        b -= ((toX - scene.state.xMax) * (b - a)) / (toX - fromX);
        toX = scene.state.xMax;
    }
    // True once clipping has found the span wholly to one side of the columns.
    if (fromX > toX)
        return;
    int32_t step = 0;
    // Clipping may leave one column, where the slope would divide by zero.
    if (fromX == toX)
        a = (a + b) / 2;
    else
        step = (b - a) / (toX - fromX);
    for (int32_t x = fromX; x <= toX; ++x) {
        int32_t index = ((scene.poolNext() % g) + a) >> 12;
        // The dither only adds, so near the right end it could pass the ramp's last colour.
        if (index > toIndex)
            index = toIndex;
        scene.image.putPixel(x, y, scene.palette.colour(index));
        a += step;
    }
}

void drawPebble(Scene& scene, int32_t x, int32_t y, int32_t width, int32_t height, int32_t leftIndex,
                int32_t rightIndex)
{
    if (y > scene.state.yMax) {
        // No draw is made for a pebble below the frame; -1 tells the recorder so.
        if (scene.record)
            recordPebble(scene, {x, y, width, height, -1, leftIndex, rightIndex});
        return;
    }
    const int32_t l = scene.poolNext() & 7;
    if (scene.record)
        recordPebble(scene, {x, y, width, height, l, leftIndex, rightIndex});
    shadePixel(scene, x - 1, y, leftIndex, 58 - l);
    shadePixel(scene, x, y, leftIndex, 83 - l);
    shadePixel(scene, x + 1, y, rightIndex, 83 - l);
    if (height > 1) {
        shadePixel(scene, x - 2, y, leftIndex, 51 - l);
        shadePixel(scene, x, y - 1, rightIndex, 77 - l);
        shadePixel(scene, x + 1, y - 1, rightIndex, 51 - l);
    }
    if (width > 2)
        shadePixel(scene, x + 2, y, rightIndex, 51 - l);
}

namespace {

// The angle of the cast shadow: a little short of a full turn, so it leans left and down.
constexpr int32_t shadowAngle = 2020;

void drawShadow(Scene& scene, int32_t right, int32_t baseY, int32_t width, int32_t height)
{
    // The centre is set off from the rock's right foot by the ellipse's own radius s. A rock 16
    // wide and 20 high gets s = 45 and g = 8.
    const int32_t s = 2 * height + 5;
    const int32_t g = s / 8 + width / 8 + 1;
    brightenEllipse(scene, right - ((cosine(shadowAngle) * s) >> 15), baseY - ((sine(shadowAngle) * s) >> 15), s, g, g,
                    4, shadowAngle, -6, 0, 0, 32767);
}

} // namespace

void drawRock(Scene& scene, int32_t centerX, int32_t baseY, int32_t width, int32_t height, int32_t darkIndex,
              int32_t lightIndex)
{
    const int32_t half = width / 2;
    // Tested before the first draw, so a rock out of view leaves the pool where it was.
    if (centerX + half <= scene.state.xMin || centerX - half >= scene.state.xMax || baseY - height >= scene.state.yMax) {
        if (scene.record)
            recordAbsentRock(scene, {centerX, baseY, width, height, darkIndex, lightIndex});
        return;
    }
    const int32_t top = baseY - height;

    // The left side starts 16 or 10 indices above darkIndex, or 10 or 8 for a narrow rock, and
    // loses one per row.
    int32_t leftIndex = darkIndex + 32 / ((scene.poolNext() & 1) + 2 + (width < 8 ? 1 : 0));
    int32_t rightIndex = lightIndex - 4;
    const int32_t grain = scene.poolNext() % 5 + 2;
    const int32_t n = static_cast<int32_t>(std::sqrt(static_cast<double>(width + 1))) + 1;
    const int32_t left = centerX - (scene.poolNext() % n + n) / 2;
    const int32_t right = centerX + 1 + (scene.poolNext() % n + n) / 2;

    // Edges and their steps are in 1/16 pixel.
    int32_t leftStep = 16 * n;
    int32_t rightStep = 16 * n;
    int32_t leftPos = 16 * left;
    int32_t rightPos = 16 * right;

    if (height < 3 || width < 4) {
        drawPebble(scene, centerX, baseY, width, height, leftIndex, rightIndex);
        return;
    }

    drawShadow(scene, right, baseY, width, height);

    int32_t k = scene.poolNext() % 3 + 2;
    // This is baseY - height / k: for height 20 on row 100 the edge turns at row 90 when k is 2,
    // at 95 when k is 4. Each side has its own k.
    const int32_t leftTurn = (k * baseY - height) / k;
    k = scene.poolNext() % 3 + 2;
    const int32_t rightTurn = (k * baseY - height) / k;

    const int32_t bottom = std::min(baseY, scene.state.yMax + 1);
    int32_t prevLeft = centerX;
    int32_t prevRight = centerX + 1;
    int32_t curLeft = left;
    int32_t curRight = right;

    bool painted = false;
    int32_t paintedLeft = 0, paintedRight = 0, paintedLo = 0, paintedHi = 0;
    int32_t y = top;
    RockRecord recorded;
    RockWalk& last = recorded.walk;
    for (; y < bottom; ++y) {
        // The edges have met, so the rock ends above its base.
        if (curLeft >= curRight)
            break;
        if (leftIndex > darkIndex)
            leftIndex -= 1;
        // The reach shrinks by a pixel per row, rounding the shoulders: from 96 the draws stay
        // below 80, 64, 48, 32, then 16, under one pixel a row.
        if (leftStep > 16)
            leftStep -= 16;
        int32_t d = scene.poolNext() % leftStep;
        if (y >= leftTurn)
            leftPos += d;
        else
            leftPos -= d;

        if (rightIndex < lightIndex && y <= rightTurn)
            rightIndex += 1;
        if (rightIndex > darkIndex && y > rightTurn)
            rightIndex -= 1;
        if (rightStep > 16)
            rightStep -= 16;
        d = scene.poolNext() % rightStep;
        if (y <= rightTurn)
            rightPos += d;
        else
            rightPos -= d;

        // These are the next row's edges, needed now so that the soft ends can reach them.
        const int32_t newLeft = leftPos >> 4;
        const int32_t newRight = rightPos >> 4;
        if (scene.record) {
            // Every row, also those the frame's sides leave out: a wider frame shows them.
            recorded.rows.push_back(rockRow(y, curLeft, curRight, leftPos, rightPos, leftIndex, rightIndex));
            last.anyRow = true;
            last.lastLeft = curLeft;
            last.lastRight = curRight;
            last.lastLo = std::min({newLeft, prevLeft, curLeft});
            last.lastHi = std::max({newRight, prevRight, curRight});
        }

        if (curLeft < curRight && curRight >= scene.state.xMin && curLeft <= scene.state.xMax) {
            // Soft edges reach to the outermost edge of this row and its neighbours,
            // closing the gaps a steep outline leaves between rows.
            const int32_t lo = std::min({newLeft, prevLeft, curLeft});
            const int32_t hi = std::max({newRight, prevRight, curRight});
            // The edge's fraction sets the faintest weight: at 4/16 the left run starts with 12/16
            // of a step, the right one with 4/16.
            shadeRun(scene, lo, curLeft, y, leftIndex, 16 - (leftPos & 15), 16);
            drawGroundSpan(scene, curLeft + 1, curRight - 1, y, leftIndex, rightIndex, grain);
            shadeRun(scene, hi + 1, curRight, y, rightIndex, rightPos & 15, 16);
            paintedLeft = curLeft;
            paintedRight = curRight;
            paintedLo = lo;
            paintedHi = hi;
            painted = true;
        } else {
            // Only the last walked row counts: if it missed the columns, no base row is painted.
            painted = false;
        }

        prevLeft = curLeft;
        prevRight = curRight;
        curLeft = newLeft;
        curRight = newRight;
    }

    // The state after the loop lets a taller frame resume the walk at row y when the bottom edge
    // cut it short.
    if (scene.record) {
        recorded.grain = grain;
        last.y = y;
        last.baseY = baseY;
        last.darkIndex = darkIndex;
        last.lightIndex = lightIndex;
        last.leftIndex = leftIndex;
        last.rightIndex = rightIndex;
        last.leftStep = leftStep;
        last.rightStep = rightStep;
        last.leftPos = leftPos;
        last.rightPos = rightPos;
        last.leftTurn = leftTurn;
        last.rightTurn = rightTurn;
        last.prevLeft = prevLeft;
        last.prevRight = prevRight;
        last.curLeft = curLeft;
        last.curRight = curRight;
        recordRock(scene, std::move(recorded));
    }

    // Past yMax the rock was cut by the frame, so its base is out of view.
    if (y > scene.state.yMax || !painted)
        return;
    if (paintedRight - paintedLeft <= 8)
        return;
    // The base row, inset by an eighth of the last row's width.
    const int32_t m = (paintedRight - paintedLeft) / 8;
    // Kept above leftIndex so that the base row's ramp still rises.
    int32_t finalIndex = rightIndex - 2;
    if (finalIndex <= leftIndex)
        finalIndex = leftIndex + 1;
    // For a last row from 100 to 124 with no wider neighbours, m is 3: soft over 103 to 106, solid
    // from 107 to 117, soft again from 121 back to 118.
    shadeRun(scene, paintedLo + m, paintedLo + 2 * m, y, leftIndex, 1, 1);
    drawGroundSpan(scene, paintedLo + 2 * m + 1, paintedHi - 2 * m - 1, y, leftIndex, finalIndex, grain);
    shadeRun(scene, paintedHi - m, paintedHi - 2 * m, y, finalIndex, 1, 1);
}
