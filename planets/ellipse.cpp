/*
 * Scales pixels along or inside a rotated ellipse, within the rows of one palette band.
 * brightenEllipse tosses a coin: it either traces the outline as two brightenEllipseArc halves or
 * lets fillEllipse collect outline points and fill between them row by row. Both paths map points
 * through EllipseFrame and work on the global scene and sceneImage. The two halves may differ in
 * their second radius, which allows lopsided shapes.
 */
#include "planets/ellipse.h"

#include "engine/random.h"
#include "engine/scene_buffers.h"
#include "engine/scene_state.h"

namespace {

// Each product is shifted on its own before the sums are formed, so that the
// rounding of negative terms matches the arithmetic shift.
struct EllipseFrame {
    int32_t centerX;
    int32_t centerY;
    int32_t cosR;
    int32_t sinR;

    // Products of 1 and -1 shift to 0 and -1, so -1 in total, where a single shift of their sum
    // would give 0.
    int32_t row(int32_t p, int32_t q) const { return centerY + ((q * cosR) >> 15) + ((p * sinR) >> 15); }
    int32_t column(int32_t p, int32_t q) const { return centerX + ((p * cosR) >> 15) - ((q * sinR) >> 15); }
};

// Small ellipses take bigger angular steps; the step is never below one unit.
int32_t angleStep(int32_t divisor)
{
    // A divisor of 10 gives steps of 5 units in a turn of 2048; from 29 up the step is 1.
    const int32_t step = divisor > 0 ? 57 / divisor : 1;
    return step < 1 ? 1 : step;
}

// A jitter of -1..2.
int32_t jitter() { return (nextRandom() & 3) - 1; }

// A turn in steps of at least one unit yields at most 2048 samples, so the point arrays hold a
// full outline.
constexpr int32_t maxFormPoints = 2048;

void fillEllipse(int32_t centerX, int32_t centerY, int32_t radiusX, int32_t radiusYFirst, int32_t radiusYSecond,
                 int32_t band, int32_t rotation, int32_t strength)
{
    const int32_t firstRow = scene.bands[band].firstRow;
    const int32_t lastRow = scene.bands[band].lastRow;
    const int32_t j = nextRandom() & 31;
    // j + 24 lies in 24..55, so strength 2 gives factors of 262..269 and strength -1 gives 253
    // down to 250.
    const int32_t factor = 256 + ((j + 24) * strength) / 8;
    const EllipseFrame frame{centerX, centerY, cosine(rotation), sine(rotation)};
    if (radiusX < 1)
        radiusX = 1;
    const int32_t step = angleStep(radiusX);

    int32_t xs[maxFormPoints];
    int32_t ys[maxFormPoints];
    int32_t count = 0;
    int32_t top = 0;
    int32_t minRow = 0;
    int32_t maxRow = 0;
    for (int32_t t = rotation; t < rotation + 2048 && count < maxFormPoints; t += step) {
        // The half is chosen on the running angle, not on its remainder.
        const int32_t radiusY = t > 1024 ? radiusYSecond : radiusYFirst;
        const int32_t p = (radiusX * cosine(t)) >> 15;
        const int32_t q = (radiusY * sine(t)) >> 15;
        const int32_t y = frame.row(p, q);
        // Points off the band's rows are dropped, but columns are pulled to the border, so a shape
        // crossing a side is still filled up to it.
        if (y < firstRow || y > lastRow)
            continue;
        int32_t x = frame.column(p, q);
        if (x < scene.xMin)
            x = scene.xMin;
        if (x > scene.xMax)
            x = scene.xMax;
        if (count == 0 || y < minRow) {
            minRow = y;
            top = count;
        }
        if (count == 0 || y > maxRow)
            maxRow = y;
        xs[count] = x;
        ys[count] = y;
        ++count;
    }
    if (count == 0 || maxRow <= firstRow || minRow >= lastRow)
        return;

    // Each row is filled with the span the edges found for the row above it.
    int32_t left = top;
    int32_t right = top;
    // On minRow both cursors stand on the top point, so that row gets no pixels.
    for (int32_t y = minRow; y <= maxRow; ++y) {
        const int32_t xl = xs[left];
        const int32_t xr = xs[right];
        if (xl != xr) {
            const int32_t from = xl < xr ? xl : xr;
            const int32_t to = xl < xr ? xr : xl;
            for (int32_t x = from; x <= to; ++x)
                sceneImage.scalePixel(x, y, factor);
        }
        // The points form a ring: left walks forward from the top, right backward. Some point lies
        // on maxRow, so neither walk can circle forever.
        while (ys[left] < y)
            left = left + 1 == count ? 0 : left + 1;
        while (ys[right] < y)
            right = right == 0 ? count - 1 : right - 1;
    }
}

} // namespace

void brightenEllipseArc(int32_t centerX, int32_t centerY, int32_t radiusX, int32_t radiusY, int32_t rotation,
                        int32_t startAngle, int32_t endAngle, int32_t band, int32_t jitterRadius, int32_t clipX,
                        int32_t clipY, int32_t clipRadius)
{
    const int32_t firstRow = scene.bands[band].firstRow;
    const int32_t lastRow = scene.bands[band].lastRow;
    const EllipseFrame frame{centerX, centerY, cosine(rotation), sine(rotation)};
    const bool jittered = jitterRadius != 0;
    const int32_t factor = jittered ? 265 : 260;
    const int32_t step = angleStep(jittered ? jitterRadius : radiusX);
    const int32_t clipSquared = clipRadius * clipRadius;

    int32_t lastX = 0;
    int32_t lastY = 0;
    for (int32_t t = startAngle; t <= endAngle; t += step) {
        // The parameter never rests on 512 or 1536 (or their negatives).
        if (t % 1024 == 512)
            t += 1;
        const int32_t p = (radiusX * cosine(t)) >> 15;
        const int32_t q = (radiusY * sine(t)) >> 15;
        int32_t y = frame.row(p, q);
        // The row jitter is drawn before the band test and the column jitter after it, so a sample
        // outside the band uses one draw instead of two.
        if (jittered)
            y += jitter();
        if (y < firstRow || y > lastRow)
            continue;
        int32_t x = frame.column(p, q);
        if (jittered)
            x += jitter();
        // Neighbouring samples on one pixel brighten it once.
        if (x == lastX && y == lastY)
            continue;
        lastX = x;
        lastY = y;
        if (x < scene.xMin || x > scene.xMax)
            continue;
        const int32_t dy = y - clipY;
        const int32_t dx = x - clipX;
        // Compared as squares, which needs no root. The rim counts as inside: with clipRadius 5,
        // offsets of 3 and 4 give 25 and pass.
        if (dy * dy + dx * dx > clipSquared)
            continue;
        sceneImage.scalePixel(x, y, factor);
    }
}

void brightenEllipse(int32_t centerX, int32_t centerY, int32_t radiusX, int32_t radiusYFirst, int32_t radiusYSecond,
                     int32_t band, int32_t rotation, int32_t strength, int32_t clipX, int32_t clipY,
                     int32_t clipRadius)
{
    // The outline obeys the clip circle but takes no strength; the fill takes strength but no clip
    // circle, and is bounded by the band's rows and the image's columns.
    if ((nextRandom() & 1) == 0) {
        brightenEllipseArc(centerX, centerY, radiusX, radiusYFirst, rotation, 0, 1023, band, 0, clipX, clipY,
                           clipRadius);
        brightenEllipseArc(centerX, centerY, radiusX, radiusYSecond, rotation, 1024, 2047, band, 0, clipX, clipY,
                           clipRadius);
        return;
    }
    fillEllipse(centerX, centerY, radiusX, radiusYFirst, radiusYSecond, band, rotation, strength);
}
