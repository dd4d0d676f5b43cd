#pragma once
// A boulder's outline, walked row by row from its top: each edge moves out or in by a
// random step that shrinks row by row, and the colours at its ends ramp toward the rock's
// own. The catalogue walks it with the noise pool's reads, a picture at another size on
// past the catalogue's frame with its own grain: one walk over the random source passed
// in, which gives next() (raw bits, the low ones used) and below(range) (0..range-1).
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace skyvale::engine {

// One row of a rock: its span (continuous catalogue columns) and the colour ramp across it.
struct RockRow {
    int32_t y = 0;
    float left = 0, right = 0;
    int16_t leftIndex = 0, rightIndex = 0;
};

// Row y as drawRock paints it: the left edge within pixel curLeft by the position's
// sixteenths, the right one half a pixel and as many sixteenths past curRight.
inline RockRow rockRow(int32_t y, int32_t curLeft, int32_t curRight, int32_t leftPos, int32_t rightPos,
                       int32_t leftIndex, int32_t rightIndex)
{
    return {y, float(curLeft + (leftPos & 15) / 16.0), float(curRight + 0.5 + (rightPos & 15) / 16.0),
            int16_t(leftIndex), int16_t(rightIndex)};
}

// The walk between two rows: enough to walk on, and the last row's edges for the base row.
struct RockWalk {
    int32_t y = 0, baseY = 0;
    int32_t darkIndex = 0, lightIndex = 0, leftIndex = 0, rightIndex = 0;
    int32_t leftStep = 0, rightStep = 0, leftPos = 0, rightPos = 0, leftTurn = 0, rightTurn = 0;
    int32_t prevLeft = 0, prevRight = 0, curLeft = 0, curRight = 0;
    bool anyRow = false;
    // The last row walked: its pixel edges, and the outermost edges of it and its
    // neighbours, which its soft ends reach to.
    int32_t lastLeft = 0, lastRight = 0, lastLo = 0, lastHi = 0;

    // A rock's first four draws: the colour of its top row's left end, its grain (returned:
    // the rows' colours are dithered by up to that many steps) and its top row's edges,
    // which lie further apart the wider the rock.
    template <typename Random>
    int32_t begin(Random& random, int32_t centerX, int32_t base, int32_t width, int32_t height, int32_t dark,
                  int32_t light)
    {
        y = base - height;
        baseY = base;
        darkIndex = dark;
        lightIndex = light;
        leftIndex = dark + 32 / (int32_t(random.next() & 1) + 2 + (width < 8 ? 1 : 0));
        rightIndex = light - 4;
        const int32_t grain = random.below(5) + 2;
        const int32_t n = static_cast<int32_t>(std::sqrt(static_cast<double>(width + 1))) + 1;
        const int32_t left = centerX - (random.below(n) + n) / 2;
        const int32_t right = centerX + 1 + (random.below(n) + n) / 2;
        // Edges and their steps are in 1/16 pixel.
        leftStep = rightStep = 16 * n;
        leftPos = 16 * left;
        rightPos = 16 * right;
        prevLeft = centerX;
        prevRight = centerX + 1;
        curLeft = left;
        curRight = right;
        return grain;
    }

    // The rows where the edges turn: the left one from widening to narrowing, the right
    // one from widening to narrowing and its colour from lighter to darker. Two draws,
    // which come after the shadow's.
    template <typename Random>
    void drawTurns(Random& random, int32_t height)
    {
        int32_t k = random.below(3) + 2;
        leftTurn = (k * baseY - height) / k;
        k = random.below(3) + 2;
        rightTurn = (k * baseY - height) / k;
    }

    // One row of the walk, two draws; false once the outline has closed or reached the base.
    template <typename Random>
    bool next(Random& random, RockRow& out)
    {
        if (y >= baseY || curLeft >= curRight)
            return false;
        if (leftIndex > darkIndex)
            leftIndex -= 1;
        if (leftStep > 16)
            leftStep -= 16;
        int32_t d = random.below(leftStep);
        leftPos += y >= leftTurn ? d : -d;
        if (rightIndex < lightIndex && y <= rightTurn)
            rightIndex += 1;
        if (rightIndex > darkIndex && y > rightTurn)
            rightIndex -= 1;
        if (rightStep > 16)
            rightStep -= 16;
        d = random.below(rightStep);
        rightPos += y <= rightTurn ? d : -d;
        const int32_t newLeft = leftPos >> 4;
        const int32_t newRight = rightPos >> 4;
        out = rockRow(y, curLeft, curRight, leftPos, rightPos, leftIndex, rightIndex);
        anyRow = true;
        lastLeft = curLeft;
        lastRight = curRight;
        lastLo = std::min({newLeft, prevLeft, curLeft});
        lastHi = std::max({newRight, prevRight, curRight});
        prevLeft = curLeft;
        prevRight = curRight;
        curLeft = newLeft;
        curRight = newRight;
        ++y;
        return true;
    }

    // The base row drawRock adds below the last row: inset by m, an eighth of the last
    // row's width, its colour ramping to finalIndex. False for a last row 8 pixels wide
    // or less.
    bool base(int32_t& m, int32_t& finalIndex) const
    {
        if (!anyRow || lastRight - lastLeft <= 8)
            return false;
        m = (lastRight - lastLeft) / 8;
        finalIndex = rightIndex - 2;
        if (finalIndex <= leftIndex)
            finalIndex = leftIndex + 1;
        return true;
    }
    // The same as one row: soft ends over m pixels each side, solid between, the edges
    // halfway through them.
    bool baseRow(RockRow& out) const
    {
        int32_t m = 0, finalIndex = 0;
        if (!base(m, finalIndex))
            return false;
        out = {y, float(lastLo + 1.5 * m + 0.5), float(lastHi - 1.5 * m + 0.5), int16_t(leftIndex),
               int16_t(finalIndex)};
        return true;
    }
};

} // namespace skyvale::engine
