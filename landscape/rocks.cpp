/*
 * Paints one boulder into the scene and, while the scene records, stores the same rock for
 * playback at another frame size. drawRock only records a rock outside the frame, passes a tiny
 * one to drawPebble, and takes the others through drawShadow and then a RockWalk, whose rows it
 * fills with drawGroundSpan between two shadeRun edges. The walk, the dither and the pebble read
 * the scene's noise pool in turn, so adding, dropping or reordering a read changes what is drawn
 * after it.
 */
#include "landscape/rocks.h"

#include <algorithm>
#include <utility>

#include "engine/scene.h"
#include "engine/ellipse.h"
#include "engine/ellipse_scaled.h"
#include "engine/scaled_canvas.h"
#include "landscape/rock_walk.h"
#include "landscape/rocks_scaled.h"

namespace skyvale::engine {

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
        // A run of four pixels has a step of 32: started at 8 / 16 its weights are 16, 48, 80 and
        // 112, and started at 1 / 1 they end on 128. Left edges run rightward and right edges
        // leftward, so both grow toward the rock.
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

// Only columns are clipped here, so the caller keeps y inside the picture. The grain must be above
// zero, as it becomes the modulus of the dither draw.
void drawGroundSpan(Scene& scene, int32_t fromX, int32_t toX, int32_t y, int32_t fromIndex, int32_t toIndex,
                    int32_t grain)
{
    if (fromX == toX) {
        scene.image.putPixelClipped(fromX, y, scene.palette.colour((fromIndex + toIndex) >> 1));
        return;
    }
    if (fromX > toX)
        return;
    // Colour positions carry 12 fraction bits.
    int32_t a = fromIndex * 4096;
    int32_t b = toIndex * 4096;
    const int32_t g = grain * 4096;
    if (fromX < scene.state.xMin) {
        // Moves the start colour along the ramp with the start column: a ramp from 130 to 150 over
        // columns -10 to 10, cut at 0, starts at 140. The right cut below works from the values
        // already moved here, which lie on the same line.
        a += ((scene.state.xMin - fromX) * (b - a)) / (toX - fromX);
        fromX = scene.state.xMin;
    }
    if (toX > scene.state.xMax) {
        b -= ((toX - scene.state.xMax) * (b - a)) / (toX - fromX);
        toX = scene.state.xMax;
    }
    if (fromX > toX)
        return;
    int32_t step = 0;
    // Clipping can leave a single column, where the step would divide by zero.
    if (fromX == toX)
        a = (a + b) / 2;
    else
        step = (b - a) / (toX - fromX);
    for (int32_t x = fromX; x <= toX; ++x) {
        // The draw is added before the fraction is dropped, so it can only raise the colour, and
        // the cap holds it to toIndex. A span that starts above toIndex therefore comes out flat
        // in toIndex.
        int32_t index = ((scene.poolNext() % g) + a) >> 12;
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
        if (scene.record)
            recordPebble(scene, {x, y, width, height, -1, leftIndex, rightIndex});
        return;
    }
    // One draw weakens all of the pebble's pixels alike. paintPebble in rocks_scaled.cpp adds up
    // the same weights for its opacity, so the two must change together.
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

// The noise pool as the rock walk's random source.
struct PoolDraws {
    Scene& scene;
    int32_t next() { return scene.poolNext(); }
    int32_t below(int32_t range) { return scene.poolNext() % range; }
};

// The angle of the cast shadow: a little short of a full turn, so it leans left and down.
constexpr int32_t shadowAngle = 2020;

void drawShadow(Scene& scene, int32_t right, int32_t baseY, int32_t width, int32_t height,
                const RockShadowsRef& shadows)
{
    // A rock 30 wide and 20 high gets s = 45 and g = 9. The centre lies s back along the long
    // axis, which puts the ellipse's tip at the rock's right edge on its base line.
    const int32_t s = 2 * height + 5;
    const int32_t g = s / 8 + width / 8 + 1;
    const int32_t x = right - ((cosine(shadowAngle) * s) >> 15), y = baseY - ((sine(shadowAngle) * s) >> 15);
    // A filled shadow goes to the field's shadow layer instead of the ellipse's own record:
    // brightenEllipse's draws, the form's and then the strength's, told beforehand.
    RandomGenerator ahead = scene.random;
    // The generator is copied, so looking ahead leaves scene.random where brightenEllipse expects
    // it. The two reads have to follow that function's own order, or the recorded shadow would
    // differ from the painted one.
    const bool filled = (ahead.next() & 1) != 0;
    PaintRecord* const record = scene.record;
    if (record && shadows && filled) {
        recordRockShadow(scene, shadows, {double(x), double(y), double(s), double(g), shadowAngle,
                                          ellipseFillFactor(ahead.next() & 31, -6)});
        // With the record set aside the ellipse is still painted into the picture but not recorded
        // a second time.
        scene.record = nullptr;
    }
    brightenEllipse(scene, x, y, s, g, g, 4, shadowAngle, -6, 0, 0, 32767);
    scene.record = record;
}

} // namespace

void drawRock(Scene& scene, int32_t centerX, int32_t baseY, int32_t width, int32_t height, int32_t darkIndex,
              int32_t lightIndex, const RockShadowsRef& shadows)
{
    const int32_t half = width / 2;
    // An absent rock returns before any draw, so it leaves the noise pool where it was and its
    // record holds just the arguments.
    if (centerX + half <= scene.state.xMin || centerX - half >= scene.state.xMax || baseY - height >= scene.state.yMax) {
        if (scene.record)
            recordAbsentRock(scene, {centerX, baseY, width, height, darkIndex, lightIndex}, shadows);
        return;
    }
    PoolDraws pool{scene};
    RockWalk walk;
    const int32_t grain = walk.begin(pool, centerX, baseY, width, height, darkIndex, lightIndex);
    if (height < 3 || width < 4) {
        drawPebble(scene, centerX, baseY, width, height, walk.leftIndex, walk.rightIndex);
        return;
    }
    drawShadow(scene, walk.curRight, baseY, width, height, shadows);
    walk.drawTurns(pool, height);

    // The row limit is tested before the walk draws. With baseY at 210 and yMax at 199 the walk
    // stops at row 200, and its saved state lets a taller frame continue from there.
    const int32_t bottom = std::min(baseY, scene.state.yMax + 1);
    bool painted = false;
    RockRecord recorded;
    RockRow row;
    while (walk.y < bottom && walk.next(pool, row)) {
        // Every row, also those the frame's sides leave out: a wider frame shows them.
        if (scene.record)
            recorded.rows.push_back(row);
        const int32_t curLeft = walk.lastLeft, curRight = walk.lastRight;
        // Overwritten on each row, so after the loop it tells whether the last row touched the
        // frame, which the base row depends on.
        painted = curLeft < curRight && curRight >= scene.state.xMin && curLeft <= scene.state.xMax;
        if (painted) {
            // Soft edges reach to the outermost edge of this row and its neighbours,
            // closing the gaps a steep outline leaves between rows.
            shadeRun(scene, walk.lastLo, curLeft, row.y, walk.leftIndex, 16 - (walk.leftPos & 15), 16);
            drawGroundSpan(scene, curLeft + 1, curRight - 1, row.y, walk.leftIndex, walk.rightIndex, grain);
            shadeRun(scene, walk.lastHi + 1, curRight, row.y, walk.rightIndex, walk.rightPos & 15, 16);
        }
    }

    // Stored before the base row is painted, because playback derives that row from the walk's
    // state once it has finished any rows that were cut off.
    if (scene.record) {
        recorded.grain = grain;
        recorded.walk = walk;
        recordRock(scene, std::move(recorded), shadows);
    }

    int32_t m = 0, finalIndex = 0;
    if (walk.y > scene.state.yMax || !painted || !walk.base(m, finalIndex))
        return;
    // With the last row's edges and outer reach both at 100 and 140, m is 5: the left end fades in
    // over 105 to 110, the solid part covers 111 to 129, and the right end runs from 135 back to
    // 130.
    const int32_t lo = walk.lastLo, hi = walk.lastHi, y = walk.y;
    shadeRun(scene, lo + m, lo + 2 * m, y, walk.leftIndex, 1, 1);
    drawGroundSpan(scene, lo + 2 * m + 1, hi - 2 * m - 1, y, walk.leftIndex, finalIndex, grain);
    shadeRun(scene, hi - m, hi - 2 * m, y, finalIndex, 1, 1);
}

} // namespace skyvale::engine
