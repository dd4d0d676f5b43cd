/*
 * Paints a disc shaded from left to right through a palette ramp, grained, with a blended rim and,
 * given a terminator index, an unlit side that shows the sky. shadeSphere walks one octant of the
 * circle with an integer error term and mirrors each step: shadeEdgePixels blends the rim pixels
 * and shadeSpan fills the rows between them. Both ask backdropIndex for the unlit colour, which by
 * day draws from the scene's generator, so the order of painting is part of the picture. When the
 * scene has a record, the rows' ramp ends are collected on the way and handed to recordSphere
 * last.
 */
#include "planets/sphere.h"

#include <utility>

#include "engine/scene.h"
#include "planets/sphere_scaled.h"

namespace skyvale::engine {

namespace {

// The horizon row itself is outside, while column xMax is inside.
bool rowUsable(Scene& scene, int32_t row) { return scene.state.yMin <= row && row < scene.state.horizonY; }
bool columnUsable(Scene& scene, int32_t column) { return scene.state.xMin <= column && column <= scene.state.xMax; }

// Tests the column only; the caller must have passed the row through rowUsable.
void blendIfUsable(Scene& scene, int32_t column, int32_t row, int32_t weight, uint32_t colour)
{
    if (columnUsable(scene, column))
        scene.image.mixPixel(column, row, weight, colour);
}

} // namespace

int32_t backdropIndex(Scene& scene, int32_t row)
{
    if (!scene.state.isDay)
        return 0;
    // By day each call takes one draw, at night none; noiseLevel must not be 0. With yMin 0,
    // horizonY 199, row 100 and a draw of 8, 9600 / 200 = 48 and (48 - 8) / 4 + 32 = 42.
    const int32_t v = scene.nextRandom() % (4 * scene.state.noiseLevel);
    const int32_t index =
        ((96 * (row - scene.state.yMin)) / (scene.state.horizonY - scene.state.yMin + 1) - v) / 4 + 32;
    return index < 32 ? 32 : index;
}

uint32_t blendPaletteEntries(Scene& scene, int32_t fromIndex, int32_t toIndex, int32_t weight)
{
    const uint32_t from = scene.palette.colour(fromIndex);
    const uint32_t to = scene.palette.colour(toIndex);
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t a = int32_t((from >> shift) & 0xFF);
        const int32_t b = int32_t((to >> shift) & 0xFF);
        // Weight 32 takes a byte of 40 towards 200 as far as 40 + 160 * 32 / 128 = 80. The clamp
        // after it keeps a weight outside 0..128 from spilling into the neighbouring bytes.
        int32_t c = a + ((b - a) * weight) / 128;
        c = c < 0 ? 0 : c > 255 ? 255 : c;
        result |= uint32_t(c) << shift;
    }
    return result;
}

void shadeEdgePixels(Scene& scene, int32_t dx, int32_t dy, int32_t centerX, int32_t centerY, int32_t leftIndex,
                     int32_t rightIndex, int32_t terminatorIndex, int32_t coverage)
{
    coverage = coverage < 0 ? 0 : coverage > 128 ? 128 : coverage;
    const int32_t weight = 2 * coverage;
    const int32_t left = centerX - dx;
    const int32_t right = centerX + dx;
    const int32_t top = centerY - dy;
    const int32_t bottom = centerY + dy;

    if (terminatorIndex == 0) {
        // Both rows even when dy is 0: the centre row's rim is blended twice.
        for (const int32_t row : {top, bottom}) {
            if (!rowUsable(scene, row))
                continue;
            blendIfUsable(scene, left, row, weight, scene.palette.colour(leftIndex));
            if (dx != 0)
                blendIfUsable(scene, right, row, weight, scene.palette.colour(rightIndex));
        }
        return;
    }

    // Twice dy jumps straight from the top row to the bottom one. The centre row needs a step of
    // 1, since 0 would never leave the loop.
    const int32_t rowStep = dy == 0 ? 1 : 2 * dy;
    for (int32_t row = top; row <= bottom; row += rowStep) {
        if (!rowUsable(scene, row))
            continue;
        // The backdrop is drawn for an unlit pixel even when its column is clipped away.
        const uint32_t leftColour =
            scene.palette.colour(leftIndex < terminatorIndex ? backdropIndex(scene, row) : leftIndex);
        blendIfUsable(scene, left, row, weight, leftColour);

        if (rightIndex < terminatorIndex) {
            blendIfUsable(scene, right, row, weight, scene.palette.colour(backdropIndex(scene, row)));
        } else if (rightIndex > terminatorIndex + 1) {
            blendIfUsable(scene, right, row, weight, scene.palette.colour(rightIndex));
        } else {
            // Right at the terminator the lit rim fades in.
            const int32_t fadedWeight = 2 * (((rightIndex - terminatorIndex + 1) * coverage) / 3);
            // With a coverage of 96 the full weight is 192; a right index equal to the terminator
            // gets 64 and the next one up 128.
            blendIfUsable(scene, right, row, fadedWeight, scene.palette.colour(rightIndex));
        }
    }
}

void shadeSpan(Scene& scene, int32_t x0, int32_t x1, int32_t row, int32_t leftIndex, int32_t rightIndex,
               int32_t terminatorIndex, int32_t grain)
{
    // A one-pixel run takes the middle of the ramp, with no grain, terminator or pool value.
    // Handling it here also keeps the clipping below from dividing by zero.
    if (x0 == x1) {
        scene.image.putPixelClipped(x0, row, scene.palette.colour((leftIndex + rightIndex) / 2));
        return;
    }
    if (x0 > x1)
        return;

    // Ramp positions carry 12 fraction bits, so one palette step is 4096.
    int32_t leftF = leftIndex * 4096;
    int32_t rightF = rightIndex * 4096;
    const int32_t amplitude = grain * 4096;

    // Clipping moves the ends of the ramp with the ends of the run, so the visible
    // part keeps its colours.
    if (x0 < scene.state.xMin) {
        // With indices 96..127 over columns 0..31 and xMin 10, the left end becomes 106, the value
        // column 10 had before clipping.
        leftF = leftF + ((scene.state.xMin - x0) * (rightF - leftF)) / (x1 - x0);
        x0 = scene.state.xMin;
    }
    if (x1 > scene.state.xMax) {
        rightF = rightF - ((x1 - scene.state.xMax) * (rightF - leftF)) / (x1 - x0);
        x1 = scene.state.xMax;
    }
    // A run wholly off one side comes out of the clipping with its ends crossed.
    if (x0 > x1)
        return;

    // If clipping leaves a single column, it takes the middle of what remains, as there is no
    // width to divide by. Otherwise the step is rounded towards zero, so acc never passes rightF.
    int32_t acc = leftF;
    int32_t step = 0;
    if (x0 == x1)
        acc = (rightF + leftF) / 2;
    else
        step = (rightF - leftF) / (x1 - x0);

    int32_t fade = 3;
    for (int32_t x = x0; x <= x1; ++x) {
        // Taken for each pixel even without grain, so the pool advances at the same pace. A
        // non-negative v can only raise the index: with acc at 100.5 steps and grain 2 it lands in
        // 100..102, and the clamp holds it to the ramp's end.
        const int32_t v = scene.poolNext();
        // Without grain there is nothing to dither by (and nothing to take a remainder of).
        int32_t index = (acc + (amplitude > 0 ? v % amplitude : 0)) >> 12;
        if (index > rightIndex)
            index = rightIndex;

        uint32_t colour;
        if (terminatorIndex == 0) {
            colour = scene.palette.colour(index);
        } else {
            // The ungrained value decides the side of the terminator, so grain cannot light a
            // pixel beyond it. The backdrop is drawn for lit pixels too, which makes the number of
            // draws depend on the run's visible length and not on where the terminator falls.
            const int32_t base = acc >> 12;
            const int32_t backdrop = backdropIndex(scene, row);
            if (base < terminatorIndex) {
                colour = scene.palette.colour(backdrop);
            } else {
                // The divisor goes 3, 2, 1 over the first lit pixels: an index at the terminator
                // weighs 18, 28, then 56. Two steps above it with divisor 1 gives 168, which is
                // past 128 and needs no mixing.
                const int32_t t = (56 * (index - terminatorIndex + 1)) / fade;
                if (fade > 1)
                    fade -= 1;
                colour = t >= 128 ? scene.palette.colour(index) : blendPaletteEntries(scene, backdrop, index, t);
            }
        }
        scene.image.putPixel(x, row, colour);
        acc += step;
    }
}

void shadeSphere(Scene& scene, int32_t centerX, int32_t centerY, int32_t radius, int32_t firstIndex, int32_t lastIndex,
                 int32_t terminatorIndex, int32_t grain)
{
    if (radius < 1)
        return;
    const int32_t mid = (firstIndex + lastIndex) / 2;
    int32_t leftPole = mid;
    int32_t rightPole = mid;
    int32_t widen = scene.state.hasSun == 0 ? 6 : 8;

    if (radius == 1) {
        if (centerY < scene.state.horizonY)
            scene.image.putPixelClipped(centerX, centerY, scene.palette.colour(mid));
        if (scene.record)
            recordSphere(scene, {centerX, centerY, 1, firstIndex, lastIndex, terminatorIndex, grain, {{mid, mid}}});
        return;
    }

    SphereRecord recorded;
    if (scene.record) {
        recorded = {centerX, centerY, radius, firstIndex, lastIndex, terminatorIndex, grain, {}};
        recorded.rows.assign(size_t(radius), {mid, mid});
    }

    // One octant of the circle of radius - 1; err = X^2 + Y^2 - (radius - 1)^2.
    int32_t x = 0;
    int32_t y = radius - 1;
    int32_t err = 0;
    const int32_t d = 2 * radius - 1;
    // The runs dy rows above and below the centre (one run on the centre row), upper first,
    // reaching `half` - 1 pixels either side.
    auto shadeRowPair = [&](int32_t dy, int32_t half, int32_t from, int32_t to) {
        // Stored before the row tests, so rows clipped away here still have their ramp in the
        // record.
        if (scene.record)
            recorded.rows[size_t(dy)] = {from, to};
        if (rowUsable(scene, centerY - dy))
            shadeSpan(scene, centerX - half + 1, centerX + half - 1, centerY - dy, from, to, terminatorIndex, grain);
        if (dy != 0 && rowUsable(scene, centerY + dy))
            shadeSpan(scene, centerX - half + 1, centerX + half - 1, centerY + dy, from, to, terminatorIndex, grain);
    };
    while (y >= x) {
        // The value d is radius^2 - (radius - 1)^2, so coverage falls from 128 on the inner circle
        // towards 0 on the outer. For radius 10 at x 3, y 9, err is 9 and d is 19: 2560 / 19 =
        // 134, halved to 67.
        const int32_t coverage = (((d - err) * 256) / d) / 2;
        shadeEdgePixels(scene, x, y, centerX, centerY, leftPole, rightPole, terminatorIndex, coverage);
        shadeEdgePixels(scene, y, x, centerX, centerY, firstIndex, lastIndex, terminatorIndex, coverage);

        // Runs near the equator span the whole ramp.
        shadeRowPair(x, y, firstIndex, lastIndex);

        err += 2 * x + 1;
        x += 1;
        if (err >= d) {
            // Towards the poles the ramp widens from the band's middle.
            if (leftPole > firstIndex)
                leftPole -= widen;
            if (rightPole < lastIndex)
                rightPole += widen;
            // For 96..127 and a first step of 8, the left end goes 111, 103, 99, 97, 96 and the
            // right end 111, 119, 123, 125, 126, 127.
            if (widen > 1)
                widen /= 2;
            err += 1 - 2 * y;
            y -= 1;
            // Here y is already the next row inwards and x the next rim column, so the run stops
            // one pixel short of that rim.
            shadeRowPair(y, x, leftPole, rightPole);
        }
    }
    if (scene.record)
        recordSphere(scene, std::move(recorded));
}

} // namespace skyvale::engine
