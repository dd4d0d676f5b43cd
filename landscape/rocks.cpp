#include "landscape/rocks.h"

#include <algorithm>
#include <cmath>

#include "engine/random.h"
#include "engine/scene_buffers.h"
#include "engine/scene_state.h"
#include "planets/ellipse.h"

void shadePixel(int32_t x, int32_t y, int32_t index, int32_t weight)
{
    if (x < scene.xMin || x > scene.xMax)
        return;
    sceneImage.mixPixel(x, y, 2 * weight, palette.colour(index));
}

void shadeRun(int32_t fromX, int32_t toX, int32_t y, int32_t index, int32_t startNumerator,
              int32_t startDenominator)
{
    if (toX >= fromX) {
        const int32_t step = 128 / (toX - fromX + 1);
        int32_t weight = (step * startNumerator) / startDenominator;
        for (int32_t x = fromX; x <= toX; ++x) {
            shadePixel(x, y, index, weight);
            weight += step;
        }
    } else {
        const int32_t step = 128 / (fromX - toX + 1);
        int32_t weight = (step * startNumerator) / startDenominator;
        for (int32_t x = fromX; x >= toX; --x) {
            shadePixel(x, y, index, weight);
            weight += step;
        }
    }
}

void drawGroundSpan(int32_t fromX, int32_t toX, int32_t y, int32_t fromIndex, int32_t toIndex, int32_t grain)
{
    if (fromX == toX) {
        sceneImage.putPixelClipped(fromX, y, palette.colour((fromIndex + toIndex) >> 1));
        return;
    }
    if (fromX > toX)
        return;
    // Colour positions carry 12 fraction bits.
    int32_t a = fromIndex * 4096;
    int32_t b = toIndex * 4096;
    const int32_t g = grain * 4096;
    if (fromX < scene.xMin) {
        a += ((scene.xMin - fromX) * (b - a)) / (toX - fromX);
        fromX = scene.xMin;
    }
    if (toX > scene.xMax) {
        b -= ((toX - scene.xMax) * (b - a)) / (toX - fromX);
        toX = scene.xMax;
    }
    if (fromX > toX)
        return;
    int32_t step = 0;
    if (fromX == toX)
        a = (a + b) / 2;
    else
        step = (b - a) / (toX - fromX);
    for (int32_t x = fromX; x <= toX; ++x) {
        int32_t index = ((poolNext() % g) + a) >> 12;
        if (index > toIndex)
            index = toIndex;
        sceneImage.putPixel(x, y, palette.colour(index));
        a += step;
    }
}

void drawPebble(int32_t x, int32_t y, int32_t width, int32_t height, int32_t leftIndex, int32_t rightIndex)
{
    if (y > scene.yMax)
        return;
    const int32_t l = poolNext() & 7;
    shadePixel(x - 1, y, leftIndex, 58 - l);
    shadePixel(x, y, leftIndex, 83 - l);
    shadePixel(x + 1, y, rightIndex, 83 - l);
    if (height > 1) {
        shadePixel(x - 2, y, leftIndex, 51 - l);
        shadePixel(x, y - 1, rightIndex, 77 - l);
        shadePixel(x + 1, y - 1, rightIndex, 51 - l);
    }
    if (width > 2)
        shadePixel(x + 2, y, rightIndex, 51 - l);
}

namespace {

// The angle of the cast shadow: a little short of a full turn, so it leans left and down.
constexpr int32_t shadowAngle = 2020;

void drawShadow(int32_t right, int32_t baseY, int32_t width, int32_t height)
{
    const int32_t s = 2 * height + 5;
    const int32_t g = s / 8 + width / 8 + 1;
    brightenEllipse(right - ((cosine(shadowAngle) * s) >> 15), baseY - ((sine(shadowAngle) * s) >> 15), s, g, g, 4,
                    shadowAngle, -6, 0, 0, 32767);
}

} // namespace

void drawRock(int32_t centerX, int32_t baseY, int32_t width, int32_t height, int32_t darkIndex, int32_t lightIndex)
{
    const int32_t half = width / 2;
    if (centerX + half <= scene.xMin || centerX - half >= scene.xMax || baseY - height >= scene.yMax)
        return;
    const int32_t top = baseY - height;

    int32_t leftIndex = darkIndex + 32 / ((poolNext() & 1) + 2 + (width < 8 ? 1 : 0));
    int32_t rightIndex = lightIndex - 4;
    const int32_t grain = poolNext() % 5 + 2;
    const int32_t n = static_cast<int32_t>(std::sqrt(static_cast<double>(width + 1))) + 1;
    const int32_t left = centerX - (poolNext() % n + n) / 2;
    const int32_t right = centerX + 1 + (poolNext() % n + n) / 2;

    // Edges and their steps are in 1/16 pixel.
    int32_t leftStep = 16 * n;
    int32_t rightStep = 16 * n;
    int32_t leftPos = 16 * left;
    int32_t rightPos = 16 * right;

    if (height < 3 || width < 4) {
        drawPebble(centerX, baseY, width, height, leftIndex, rightIndex);
        return;
    }

    drawShadow(right, baseY, width, height);

    int32_t k = poolNext() % 3 + 2;
    const int32_t leftTurn = (k * baseY - height) / k;
    k = poolNext() % 3 + 2;
    const int32_t rightTurn = (k * baseY - height) / k;

    const int32_t bottom = std::min(baseY, scene.yMax + 1);
    int32_t prevLeft = centerX;
    int32_t prevRight = centerX + 1;
    int32_t curLeft = left;
    int32_t curRight = right;

    bool painted = false;
    int32_t paintedLeft = 0, paintedRight = 0, paintedLo = 0, paintedHi = 0;
    int32_t y = top;
    for (; y < bottom; ++y) {
        if (curLeft >= curRight)
            break;
        if (leftIndex > darkIndex)
            leftIndex -= 1;
        if (leftStep > 16)
            leftStep -= 16;
        int32_t d = poolNext() % leftStep;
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
        d = poolNext() % rightStep;
        if (y <= rightTurn)
            rightPos += d;
        else
            rightPos -= d;

        const int32_t newLeft = leftPos >> 4;
        const int32_t newRight = rightPos >> 4;

        if (curLeft < curRight && curRight >= scene.xMin && curLeft <= scene.xMax) {
            // Soft edges reach to the outermost edge of this row and its neighbours,
            // closing the gaps a steep outline leaves between rows.
            const int32_t lo = std::min({newLeft, prevLeft, curLeft});
            const int32_t hi = std::max({newRight, prevRight, curRight});
            shadeRun(lo, curLeft, y, leftIndex, 16 - (leftPos & 15), 16);
            drawGroundSpan(curLeft + 1, curRight - 1, y, leftIndex, rightIndex, grain);
            shadeRun(hi + 1, curRight, y, rightIndex, rightPos & 15, 16);
            paintedLeft = curLeft;
            paintedRight = curRight;
            paintedLo = lo;
            paintedHi = hi;
            painted = true;
        } else {
            painted = false;
        }

        prevLeft = curLeft;
        prevRight = curRight;
        curLeft = newLeft;
        curRight = newRight;
    }

    if (y > scene.yMax || !painted)
        return;
    if (paintedRight - paintedLeft <= 8)
        return;
    // The base row, inset by an eighth of the last row's width.
    const int32_t m = (paintedRight - paintedLeft) / 8;
    int32_t finalIndex = rightIndex - 2;
    if (finalIndex <= leftIndex)
        finalIndex = leftIndex + 1;
    shadeRun(paintedLo + m, paintedLo + 2 * m, y, leftIndex, 1, 1);
    drawGroundSpan(paintedLo + 2 * m + 1, paintedHi - 2 * m - 1, y, leftIndex, finalIndex, grain);
    shadeRun(paintedHi - m, paintedHi - 2 * m, y, finalIndex, 1, 1);
}
