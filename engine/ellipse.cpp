#include "engine/ellipse.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/ellipse_scaled.h"
#include "engine/scene.h"

namespace skyvale::engine {

namespace {

// Each product is shifted on its own before the sums are formed, so that the
// rounding of negative terms matches the arithmetic shift.
struct EllipseFrame {
    int32_t centerX;
    int32_t centerY;
    int32_t cosR;
    int32_t sinR;

    int32_t row(int32_t p, int32_t q) const { return centerY + ((q * cosR) >> 15) + ((p * sinR) >> 15); }
    int32_t column(int32_t p, int32_t q) const { return centerX + ((p * cosR) >> 15) - ((q * sinR) >> 15); }
};

// Small ellipses take bigger angular steps; the step is never below one unit.
int32_t angleStep(int32_t divisor)
{
    const int32_t step = divisor > 0 ? 57 / divisor : 1;
    return step < 1 ? 1 : step;
}

// One channel scaled the way scalePixel scales it: rounded, held at 255 above.
constexpr uint8_t scaleChannel(int32_t v, int32_t factor)
{
    const int32_t scaled = (v * factor + 128) >> 8;
    return uint8_t(scaled > 255 ? 255 : scaled);
}

constexpr std::array<uint8_t, 256> scaleTable(int32_t factor)
{
    std::array<uint8_t, 256> table{};
    for (int32_t v = 0; v < 256; ++v)
        table[v] = scaleChannel(v, factor);
    return table;
}

// The outline factors are fixed, so their channel results are looked up.
constexpr std::array<uint8_t, 256> exactArcScale = scaleTable(260);
constexpr std::array<uint8_t, 256> jitteredArcScale = scaleTable(265);

// Two generator steps at once, so that the state after a point's second draw does
// not wait for its first.
constexpr GeneratorStep twoDraws = generatorSteps(2);

// A jitter of -1..2 from a generator state (the low two bits of its draw).
int32_t jitterOf(uint32_t state) { return int32_t((state >> 16) & 3) - 1; }

// Everything the outline walk reads, held in locals: the pixel writes could otherwise
// alias the scene and the generator and force them to be reloaded at every point.
struct ArcWalk {
    EllipseFrame frame;
    int32_t radiusX;
    int32_t radiusY;
    int32_t step;
    int32_t firstRow;
    int32_t lastRow;
    int32_t xMin;
    int32_t xMax;
    int32_t clipX;
    int32_t clipY;
    int32_t clipRadius;
};

// How many values first..last holds (0 when last < first), for a single unsigned test
// of (uint32_t)(v - first) < count, which holds exactly when first <= v <= last.
uint64_t rangeCount(int32_t first, int32_t last)
{
    return last < first ? 0 : uint64_t(int64_t(last) - first + 1);
}
bool inRange(int32_t v, int32_t first, uint64_t count) { return uint32_t(v) - uint32_t(first) < count; }

int64_t magnitude(int64_t v) { return v < 0 ? -v : v; }

constexpr int64_t neverFar = INT64_MAX;

// A bound on p * p + q * q beyond which a point of the walk cannot pass the clip test,
// whatever its jitter; such points need no column. The rotation scales (p, q) by
// |(cosR, sinR)| / 32768 and its four shifts move the point by less than 1 in each
// axis, the jitter by at most 2, so the point lies at least
// |(p, q)| * |(cosR, sinR)| / 32768 - 3 * sqrt(2) - |centre - clip centre| from the clip
// centre. The bound is only given where every product of the walk and of the clip test
// is exact in 32 bits.
int64_t farBound(const ArcWalk& walk)
{
    const int64_t limit16 = 65535;
    const int64_t limit30 = int64_t(1) << 30;
    const int64_t clipRadius = magnitude(walk.clipRadius);
    if (magnitude(walk.radiusX) > limit16 || magnitude(walk.radiusY) > limit16 || clipRadius > 46340)
        return neverFar;
    if (magnitude(walk.frame.centerX) >= limit30 || magnitude(walk.frame.centerY) >= limit30 ||
        magnitude(walk.clipX) >= limit30 || magnitude(walk.clipY) >= limit30)
        return neverFar;
    // The sentinel row firstRow - 1 stands for a previous point that failed the tests.
    if (walk.firstRow == INT32_MIN)
        return neverFar;
    // Every point inside the band and the columns must reach the clip test without the
    // sum of squares wrapping.
    const int64_t reachX = std::max(magnitude(int64_t(walk.xMin) - walk.clipX), magnitude(int64_t(walk.xMax) - walk.clipX));
    const int64_t reachY =
        std::max(magnitude(int64_t(walk.firstRow) - walk.clipY), magnitude(int64_t(walk.lastRow) - walk.clipY));
    if (reachX > limit16 || reachY > limit16 || reachX * reachX + reachY * reachY > INT32_MAX)
        return neverFar;
    // 5 > 3 * sqrt(2), and |(ox, oy)| <= |ox| + |oy|.
    const int64_t reach = clipRadius + magnitude(int64_t(walk.frame.centerX) - walk.clipX) +
                          magnitude(int64_t(walk.frame.centerY) - walk.clipY) + 5;
    const int64_t rotationScale = int64_t(walk.frame.cosR) * walk.frame.cosR + int64_t(walk.frame.sinR) * walk.frame.sinR;
    if (reach > limit16 || rotationScale == 0)
        return neverFar;
    // p*p + q*q > floor(reach^2 * 2^30 / rotationScale) gives
    // (p*p + q*q) * rotationScale > reach^2 * 2^30.
    return (reach * reach * limit30) / rotationScale;
}

// Whether every point inside the band and the columns passes the clip test anyway,
// computed exactly in 32 bits.
bool clipAlwaysPasses(const ArcWalk& walk)
{
    const int64_t clipRadius = magnitude(walk.clipRadius);
    const int64_t reachX = std::max(magnitude(int64_t(walk.xMin) - walk.clipX), magnitude(int64_t(walk.xMax) - walk.clipX));
    const int64_t reachY =
        std::max(magnitude(int64_t(walk.firstRow) - walk.clipY), magnitude(int64_t(walk.lastRow) - walk.clipY));
    return clipRadius <= 46340 && reachX <= 46340 && reachY <= 46340 && reachX * reachX + reachY * reachY <= INT32_MAX &&
           reachX * reachX + reachY * reachY <= clipRadius * clipRadius;
}

// An unturned frame (cosR 32768, sinR 0) maps (p, q) to the centre plus (p, q), as long
// as no product of the frame can wrap.
bool isUpright(const EllipseFrame& frame, int32_t radiusX, int32_t radiusY)
{
    const int64_t limit16 = 65535;
    return frame.cosR == 32768 && frame.sinR == 0 && magnitude(radiusX) <= limit16 && magnitude(radiusY) <= limit16;
}

template <bool jittered, bool upright, bool clipped>
void walkArc(Scene& scene, const ArcWalk& walk, int32_t startAngle, int32_t endAngle)
{
    const EllipseFrame frame = walk.frame;
    const int32_t radiusX = walk.radiusX;
    const int32_t radiusY = walk.radiusY;
    const int32_t step = walk.step;
    const int32_t firstRow = walk.firstRow;
    const uint64_t rowCount = rangeCount(walk.firstRow, walk.lastRow);
    const int32_t xMin = walk.xMin;
    const uint64_t columnCount = rangeCount(walk.xMin, walk.xMax);
    const int32_t clipX = walk.clipX;
    const int32_t clipY = walk.clipY;
    const int32_t clipSquared = walk.clipRadius * walk.clipRadius;
    const int64_t far = clipped ? farBound(walk) : neverFar;
    uint8_t* const pixels = scene.image.pixels();
    const int32_t stride = scene.image.stride;
    const uint8_t* const scale = jittered ? jitteredArcScale.data() : exactArcScale.data();
    uint32_t state = scene.random.state;

    // The parameter never rests on 512 or 1536 (or any 512 + 1024k; a negative t never
    // has the remainder 512). The step is at most 57, so t passes each of them once.
    int32_t nextQuarter = 512;
    if (startAngle > 512)
        nextQuarter = int32_t(std::min<int64_t>(512 + (int64_t(startAngle) - 512 + 1023) / 1024 * 1024, INT32_MAX));

    int32_t lastX = 0;
    int32_t lastY = 0;
    for (int32_t t = startAngle; t <= endAngle; t += step) {
        if (t >= nextQuarter) {
            if (t == nextQuarter)
                t += 1;
            nextQuarter += 1024;
        }
        const int32_t p = (radiusX * cosine(t)) >> 15;
        const int32_t q = (radiusY * sine(t)) >> 15;
        int32_t y = upright ? frame.centerY + q : frame.row(p, q);
        // Both jitters are worked out ahead; the second draw only counts inside the band.
        uint32_t afterSecondDraw = 0;
        if constexpr (jittered) {
            afterSecondDraw = twoDraws.apply(state);
            state = generatorStep.apply(state);
            y += jitterOf(state);
        }
        const bool inBand = inRange(y, firstRow, rowCount);
        if constexpr (jittered)
            state = inBand ? afterSecondDraw : state;
        if (clipped && int64_t(p) * p + int64_t(q) * q > far) {
            // Outside the clip circle: only whether it would have become the previous point
            // matters, and a row outside the band stands for it.
            lastY = inBand ? firstRow - 1 : lastY;
            continue;
        }
        int32_t x = upright ? frame.centerX + p : frame.column(p, q);
        if constexpr (jittered)
            x += jitterOf(afterSecondDraw);
        // Neighbouring samples on one pixel brighten it once.
        const bool fresh = (x != lastX) | (y != lastY);
        lastX = inBand ? x : lastX;
        lastY = inBand ? y : lastY;
        const int32_t dy = y - clipY;
        const int32_t dx = x - clipX;
        const bool visible =
            inBand & fresh & inRange(x, xMin, columnCount) & (!clipped || dy * dy + dx * dx <= clipSquared);
        if (!visible)
            continue;
        uint8_t* const pixel = pixels + y * stride + 3 * x;
        pixel[0] = scale[pixel[0]];
        pixel[1] = scale[pixel[1]];
        pixel[2] = scale[pixel[2]];
    }
    if constexpr (jittered)
        scene.random.state = state;
}

template <bool jittered>
void walkArcAs(Scene& scene, const ArcWalk& walk, int32_t startAngle, int32_t endAngle, bool upright, bool clipped)
{
    if (upright && clipped)
        walkArc<jittered, true, true>(scene, walk, startAngle, endAngle);
    else if (upright)
        walkArc<jittered, true, false>(scene, walk, startAngle, endAngle);
    else if (clipped)
        walkArc<jittered, false, true>(scene, walk, startAngle, endAngle);
    else
        walkArc<jittered, false, false>(scene, walk, startAngle, endAngle);
}

// Scales n consecutive channel bytes as scalePixel would.
void scaleChannels(uint8_t* bytes, int32_t n, int32_t factor)
{
    const int32_t delta = factor - 256;
    if (delta >= -127 && delta <= 127) {
        // (v * factor + 128) >> 8 is v + ((v * delta + 128) >> 8), as v * 256 is a whole
        // multiple of 256; with |delta| <= 127 every term fits 16 bits and the result is
        // never negative, so the loop can run on narrow lanes.
        const int16_t narrowDelta = int16_t(delta);
        for (int32_t i = 0; i < n; ++i) {
            const int16_t v = bytes[i];
            const int16_t product = int16_t(v * narrowDelta + 128);
            const int16_t scaled = int16_t(v + (product >> 8));
            bytes[i] = uint8_t(scaled > 255 ? 255 : scaled);
        }
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        bytes[i] = scaleChannel(bytes[i], factor);
}

constexpr int32_t maxFormPoints = 2048;

// The points of one half of the filled form: t runs on by step while t < until. Every
// point is written, but only one inside the band's rows is kept (the count moves on).
template <bool upright>
void sampleFormHalf(const EllipseFrame& form, int32_t radiusX, int32_t radiusY, int32_t step, int32_t& angle,
                    int32_t until, int32_t firstRow, uint64_t rowCount, int32_t xMin, int32_t xMax, int32_t* xs,
                    int32_t* ys, int32_t& count)
{
    // Locals throughout: the point stores could otherwise alias the arguments.
    const EllipseFrame frame = form;
    int32_t kept = count;
    int32_t t = angle;
    for (; t < until; t += step) {
        const int32_t p = (radiusX * cosine(t)) >> 15;
        const int32_t q = (radiusY * sine(t)) >> 15;
        const int32_t y = upright ? frame.centerY + q : frame.row(p, q);
        const int32_t x = upright ? frame.centerX + p : frame.column(p, q);
        xs[kept] = std::min(std::max(x, xMin), xMax);
        ys[kept] = y;
        kept += inRange(y, firstRow, rowCount);
    }
    angle = t;
    count = kept;
}

void fillEllipse(Scene& scene, int32_t centerX, int32_t centerY, int32_t radiusX, int32_t radiusYFirst,
                 int32_t radiusYSecond, int32_t band, int32_t rotation, int32_t strength, int32_t clipX,
                 int32_t clipY, int32_t clipRadius)
{
    const int32_t firstRow = scene.state.bands[band].firstRow;
    const int32_t lastRow = scene.state.bands[band].lastRow;
    const uint64_t rowCount = rangeCount(firstRow, lastRow);
    const int32_t xMin = scene.state.xMin;
    const int32_t xMax = scene.state.xMax;
    const int32_t j = scene.nextRandom() & 31;
    const int32_t factor = 256 + ((j + 24) * strength) / 8;
    if (scene.record)
        recordEllipseMark(scene, {double(centerX), double(centerY), double(radiusX), double(radiusYFirst),
                                  double(radiusYSecond), rotation, band, factor, double(clipX), double(clipY),
                                  double(clipRadius)});
    const EllipseFrame frame{centerX, centerY, cosine(rotation), sine(rotation)};
    if (radiusX < 1)
        radiusX = 1;
    const int32_t step = angleStep(radiusX);

    const bool upright = isUpright(frame, radiusX, radiusYFirst) && isUpright(frame, radiusX, radiusYSecond);

    // The sweep makes at most 2048 steps of at least one unit, one point each, so the
    // arrays cannot overflow. The half is chosen on the running angle, not on its
    // remainder: up to 1024 the first half axis, beyond it the second.
    int32_t xs[maxFormPoints];
    int32_t ys[maxFormPoints];
    int32_t count = 0;
    const int32_t end = rotation + 2048;
    int32_t t = rotation;
    const int32_t firstUntil = end < 1025 ? end : 1025;
    if (upright) {
        sampleFormHalf<true>(frame, radiusX, radiusYFirst, step, t, firstUntil, firstRow, rowCount, xMin, xMax, xs,
                             ys, count);
        sampleFormHalf<true>(frame, radiusX, radiusYSecond, step, t, end, firstRow, rowCount, xMin, xMax, xs, ys,
                             count);
    } else {
        sampleFormHalf<false>(frame, radiusX, radiusYFirst, step, t, firstUntil, firstRow, rowCount, xMin, xMax, xs,
                              ys, count);
        sampleFormHalf<false>(frame, radiusX, radiusYSecond, step, t, end, firstRow, rowCount, xMin, xMax, xs, ys,
                              count);
    }
    if (count == 0)
        return;
    // The top is the first point on the smallest row.
    int32_t minRow = ys[0];
    int32_t maxRow = ys[0];
    for (int32_t i = 1; i < count; ++i) {
        minRow = std::min(minRow, ys[i]);
        maxRow = std::max(maxRow, ys[i]);
    }
    if (maxRow <= firstRow || minRow >= lastRow)
        return;
    int32_t top = 0;
    while (ys[top] != minRow)
        ++top;

    // Each row is filled with the span the edges found for the row above it.
    uint8_t* const pixels = scene.image.pixels();
    const int32_t stride = scene.image.stride;
    int32_t left = top;
    int32_t right = top;
    for (int32_t y = minRow; y <= maxRow; ++y) {
        const int32_t xl = xs[left];
        const int32_t xr = xs[right];
        if (xl != xr) {
            const int32_t from = xl < xr ? xl : xr;
            const int32_t to = xl < xr ? xr : xl;
            scaleChannels(pixels + y * stride + 3 * from, 3 * (to - from + 1), factor);
        }
        while (ys[left] < y)
            left = left + 1 == count ? 0 : left + 1;
        while (ys[right] < y)
            right = right == 0 ? count - 1 : right - 1;
    }
}

} // namespace

void brightenEllipseArc(Scene& scene, int32_t centerX, int32_t centerY, int32_t radiusX, int32_t radiusY,
                        int32_t rotation, int32_t startAngle, int32_t endAngle, int32_t band, int32_t jitterRadius,
                        int32_t clipX, int32_t clipY, int32_t clipRadius)
{
    const bool jittered = jitterRadius != 0;
    const ArcWalk walk{{centerX, centerY, cosine(rotation), sine(rotation)},
                       radiusX,
                       radiusY,
                       angleStep(jittered ? jitterRadius : radiusX),
                       scene.state.bands[band].firstRow,
                       scene.state.bands[band].lastRow,
                       scene.state.xMin,
                       scene.state.xMax,
                       clipX,
                       clipY,
                       clipRadius};
    const bool upright = isUpright(walk.frame, radiusX, radiusY);
    const bool clipped = !clipAlwaysPasses(walk);
    if (jittered)
        walkArcAs<true>(scene, walk, startAngle, endAngle, upright, clipped);
    else
        walkArcAs<false>(scene, walk, startAngle, endAngle, upright, clipped);
}

void brightenEllipse(Scene& scene, int32_t centerX, int32_t centerY, int32_t radiusX, int32_t radiusYFirst,
                     int32_t radiusYSecond, int32_t band, int32_t rotation, int32_t strength, int32_t clipX,
                     int32_t clipY, int32_t clipRadius)
{
    if ((scene.nextRandom() & 1) == 0) {
        if (scene.record)
            recordEllipseMark(scene, {double(centerX), double(centerY), double(radiusX), double(radiusYFirst),
                                      double(radiusYSecond), rotation, band, 0, double(clipX), double(clipY),
                                      double(clipRadius)});
        brightenEllipseArc(scene, centerX, centerY, radiusX, radiusYFirst, rotation, 0, 1023, band, 0, clipX, clipY,
                           clipRadius);
        brightenEllipseArc(scene, centerX, centerY, radiusX, radiusYSecond, rotation, 1024, 2047, band, 0, clipX, clipY,
                           clipRadius);
        return;
    }
    fillEllipse(scene, centerX, centerY, radiusX, radiusYFirst, radiusYSecond, band, rotation, strength, clipX, clipY,
                clipRadius);
}

} // namespace skyvale::engine
