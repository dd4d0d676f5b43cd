#include "sky/glow_scaled.h"

#include <algorithm>
#include <cmath>

#include "engine/scaled_canvas.h"
#include "engine/scaled_paint.h"
#include "engine/scene.h"

namespace skyvale::engine {

namespace {

// Sets this random stream apart from other users of the same grain; recordHits mixes the factor
// and the hit count into it as well.
constexpr uint32_t hitSalt = 0x110;

// The catalogue sprite's discrete sum over the continuous one: small sprites are a few
// pixels whose total light a smooth parabola must keep.
float energyCorrection(float c)
{
    // Point glows take another path and need no correction. From 0.5 up, ci below is at least 1,
    // so the divisions by ci * ci are sound.
    if (c < 0.5f)
        return 1.0f;
    // A wide sprite has so many pixels that its sum is taken as equal to the integral, which also
    // spares the quadratic loop.
    if (c > 12)
        return 1.0f;
    // The sum runs over whole pixels, so c is rounded to the catalogue's integer radius. For c = 1
    // only the centre pixel counts, giving 1 / (pi / 2), about 0.64; for c = 1.6, ci is 2, the sum
    // is 6 and the result about 0.95.
    const int32_t ci = int32_t(c + 0.5f);
    double sum = 0;
    for (int32_t dy = -ci; dy <= ci; ++dy)
        for (int32_t dx = -ci; dx <= ci; ++dx) {
            const double w = 1.0 - double(dx * dx + dy * dy) / (double(ci) * ci);
            if (w > 0)
                sum += w;
        }
    // The integral of 1 - d^2 / c^2 over its disc is pi * c^2 / 2.
    return float(sum / (3.14159265358979323846 * ci * ci / 2));
}

// The frame's pixel box that a circle of radius r (catalogue units) about (x, y) touches.
struct Box {
    // Both ends are inclusive, hence the strict comparisons in empty().
    int32_t x0, y0, x1, y1;
    bool empty() const { return x0 > x1 || y0 > y1; }
};
Box boxAround(const Frame& f, int32_t width, int32_t height, double x, double y, double r)
{
    // The lower ends may clamp to width or height and the upper ends to -1, so a circle wholly
    // outside the frame gives a box with its ends crossed, and loops over it do not run.
    return {scaled::clampInt(scaled::floorInt(f.frameX(x - r)), 0, width),
            scaled::clampInt(scaled::floorInt(f.frameY(y - r)), 0, height),
            scaled::clampInt(scaled::floorInt(f.frameX(x + r)), -1, width - 1),
            scaled::clampInt(scaled::floorInt(f.frameY(y + r)), -1, height - 1)};
}

// How much of frame pixel (x, y) a square of half side h about (cx, cy) covers.
double squareCoverage(int32_t x, int32_t y, double cx, double cy, double h)
{
    const double w = std::max(0.0, std::min(x + 1.0, cx + h) - std::max(double(x), cx - h));
    const double t = std::max(0.0, std::min(y + 1.0, cy + h) - std::max(double(y), cy - h));
    return w * t;
}

// The centre pixel of a one-pixel sprite, as a disc of the same area (or its square).
void paintPointGlow(ScaledCanvas& c, const GlowSpot& spot)
{
    const Frame& f = c.frame;
    const double cx = f.frameX(spot.x), cy = f.frameY(spot.y), r = f.scale * 0.5641895835477563;
    const Box b = boxAround(f, c.image.width, c.image.height, spot.x, spot.y, 0.5641895835477563 + 2 / f.scale);
    for (int32_t y = b.y0; y <= b.y1; ++y)
        for (int32_t x = b.x0; x <= b.x1; ++x) {
            const double a = spot.square ? squareCoverage(x, y, cx, cy, f.scale / 2) : scaled::discCoverage(x, y, cx, cy, r);
            if (a > 0)
                scaled::addScaled(c.image, x, y, spot.red * a, spot.green * a, spot.blue * a);
        }
}

// Hits in a frame smaller than the catalogue's: each is s^2 of a hit on the pixel it falls
// in, so that a pixel takes the mean of the catalogue pixels it spans (not a few of them
// at full strength, which reads as grain). A pixel's hits compound as the catalogue's do.
void paintHitsReduced(ScaledCanvas& c, const std::vector<Hit>& hits, int32_t factor, int32_t bottom)
{
    const Frame& f = c.frame;
    const int32_t w = c.image.width, h = c.image.height;
    std::vector<float> counts(size_t(w) * size_t(h), 0.0f);
    const float share = float(f.scale * f.scale);
    float most = 0;
    for (const Hit& hit : hits) {
        if (hit.y >= bottom)
            continue;
        const int32_t x = scaled::floorInt(f.frameX(hit.x)), y = scaled::floorInt(f.frameY(hit.y));
        if (x < 0 || y < 0 || x >= w || y >= h)
            continue;
        float& n = counts[size_t(y) * size_t(w) + size_t(x)];
        n += share;
        most = std::max(most, n);
    }
    if (most <= 0)
        return;
    // k whole hits, rounding each time as scalePixel does: table[k][v].
    const int32_t whole = int32_t(most) + 1;
    std::vector<uint8_t> table(size_t(whole + 1) * 256);
    for (int32_t v = 0; v < 256; ++v)
        table[size_t(v)] = uint8_t(v);
    for (int32_t k = 1; k <= whole; ++k)
        for (int32_t v = 0; v < 256; ++v) {
            const int32_t r = (table[size_t(k - 1) * 256 + size_t(v)] * factor + 128) >> 8;
            table[size_t(k) * 256 + size_t(v)] = uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
        }
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* p = c.image.at(0, y);
        const float* n = counts.data() + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x, p += 3) {
            if (n[x] <= 0)
                continue;
            const auto k = size_t(n[x]);
            const double t = n[x] - double(k);
            const uint8_t* lo = table.data() + k * 256;
            const uint8_t* hi = lo + 256;
            for (int ch = 0; ch < 3; ++ch)
                p[ch] = scaled::toByte(lo[p[ch]] + (hi[p[ch]] - lo[p[ch]]) * t);
        }
    }
}

} // namespace

// Adds one glow directly to the image, inverting the frame's mapping at each pixel to find its
// distance from the centre in catalogue units. Every glow is turned into bytes on its own, which
// is why large sets go through paintGlowField instead.
void paintGlow(ScaledCanvas& c, const GlowSpot& spot)
{
    // This also keeps a zero c out of the division for inv.
    if (spot.c < 0.5f) {
        paintPointGlow(c, spot);
        return;
    }
    const Frame& f = c.frame;
    const double k = energyCorrection(spot.c);
    const double inv = 1.0 / (double(spot.c) * spot.c);
    const Box b = boxAround(f, c.image.width, c.image.height, spot.x, spot.y, spot.c);
    for (int32_t y = b.y0; y <= b.y1; ++y) {
        // Cancellation is polled on every 128th frame row; rows painted before it stay in the
        // image.
        if ((y & 127) == 0 && c.cancelled())
            return;
        const double dy = f.catalogueY(y) - spot.y;
        // This is what the row's distance leaves of the parabola. With c = 5 and dy = 3 it is 1 -
        // 9 / 25 = 0.64, and the reach below becomes sqrt(0.64 * 25) = 4.
        const double rowLeft = 1.0 - dy * dy * inv;
        if (rowLeft <= 0)
            continue;
        // Only the columns where the parabola is above zero.
        const double reach = std::sqrt(rowLeft / inv);
        const int32_t x0 = std::max(b.x0, scaled::floorInt(f.frameX(spot.x - reach)));
        const int32_t x1 = std::min(b.x1, scaled::floorInt(f.frameX(spot.x + reach)));
        uint8_t* p = c.image.at(std::max(x0, 0), y);
        for (int32_t x = std::max(x0, 0); x <= x1; ++x, p += 3) {
            const double dx = f.catalogueX(x) - spot.x;
            const double w = (rowLeft - dx * dx * inv) * k;
            // The column range is rounded to whole pixels, so a pixel at its end can have its
            // centre just outside the parabola; a negative weight would darken it.
            if (w <= 0)
                continue;
            // Pixels are stored blue, green, red, so red goes to byte 2.
            p[2] = scaled::toByte(p[2] + spot.red * w);
            p[1] = scaled::toByte(p[1] + spot.green * w);
            p[0] = scaled::toByte(p[0] + spot.blue * w);
        }
    }
}

// Works in three stages: find the part of the field that the frame shows, sum the wide glows into
// a grid over it, then interpolate that grid once per frame pixel. The costly per-pixel work thus
// doesn't grow with the number of wide glows. The final loops index the image by the Frame's width
// and height, so the two must agree in size.
void paintGlowField(ScaledCanvas& c, const std::vector<GlowSpot>& spots)
{
    if (spots.empty())
        return;
    const Frame& f = c.frame;
    // The sum of the wider sprites is smooth at the scale of a catalogue pixel: a grid of one
    // point per catalogue pixel carries it, and the frame takes it bilinearly from there. The
    // few narrow ones are painted at the frame's own resolution.
    const double g = std::min(f.scale, 1.0);
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const GlowSpot& s : spots) {
        // A point glow has c = 0 but still covers a pixel's area, so at least one unit is allowed
        // around each centre.
        const double r = std::max(double(s.c), 1.0);
        minX = std::min(minX, s.x - r), maxX = std::max(maxX, s.x + r);
        minY = std::min(minY, s.y - r), maxY = std::max(maxY, s.y + r);
    }
    // Only what the frame shows.
    minX = std::max(minX, f.catalogueX(0) - 1), maxX = std::min(maxX, f.catalogueX(f.width - 1) + 1);
    minY = std::max(minY, f.catalogueY(0) - 1), maxY = std::min(maxY, f.catalogueY(f.height - 1) + 1);
    // Nothing of the field falls within the frame, and the grid sizes below need a positive
    // extent.
    if (minX >= maxX || minY >= maxY)
        return;
    // The two extra points let the last cell reach past the far edge and guarantee a right and a
    // lower neighbour for interpolation. An extent of 10 at g = 1 gives 12 points, 0 to 11.
    const int32_t gw = int32_t((maxX - minX) * g) + 2, gh = int32_t((maxY - minY) * g) + 2;
    // One plane per channel, so that the sums run four at a time.
    const size_t plane = size_t(gw) * size_t(gh);
    std::vector<float> grid(plane * 3, 0.0f);
    float* const planes[3] = {grid.data(), grid.data() + plane, grid.data() + 2 * plane};
    // Grid point 0 lies at minX, minY. The read-back below uses the same origin and g, so these
    // must change together.
    auto gridX = [&](int32_t i) { return minX + i / g; };
    auto gridY = [&](int32_t j) { return minY + j / g; };
    std::vector<GlowSpot> narrow;
    std::vector<float> weights;
    const float narrowest = 3.5f;
    const float cell = float(1 / g);
    for (const GlowSpot& s : spots) {
        // Such a glow spans too few grid points to keep its shape, so it is set aside until the
        // grid has been added.
        if (s.c < narrowest) {
            narrow.push_back(s);
            continue;
        }
        const float k = energyCorrection(s.c);
        const float inv = float(1.0 / (double(s.c) * s.c));
        // The range is cut to the grid and ends one point further out, so it may include rows
        // beyond the parabola; the rowLeft test drops those.
        const int32_t j0 = std::max(0, int32_t((s.y - s.c - minY) * g)), j1 = std::min(gh - 1, int32_t((s.y + s.c - minY) * g) + 1);
        const float red = s.red * k, green = s.green * k, blue = s.blue * k;
        for (int32_t j = j0; j <= j1; ++j) {
            const float dy = float(gridY(j) - s.y);
            const float rowLeft = 1.0f - dy * dy * inv;
            if (rowLeft <= 0)
                continue;
            // The columns where this row of the parabola is above zero.
            const double reach = std::sqrt(double(rowLeft) / inv);
            const int32_t i0 = std::max(0, int32_t((s.x - reach - minX) * g));
            const int32_t i1 = std::min(gw - 1, int32_t((s.x + reach - minX) * g) + 1);
            const float dx0 = float(gridX(i0) - s.x);
            const size_t row = size_t(j) * size_t(gw);
            const int32_t n = i1 - i0 + 1;
            // The glow's row lies wholly to one side of the grid.
            if (n <= 0)
                continue;
            // The buffer only grows and is reused between rows; the first n weights are rewritten
            // each time, so old ones do no harm.
            if (weights.size() < size_t(n))
                weights.resize(size_t(n));
            float* const wv = weights.data();
            for (int32_t i = 0; i < n; ++i) {
                const float dx = dx0 + float(i) * cell;
                const float w = rowLeft - dx * dx * inv;
                // Points just outside the reach are within the range and must add nothing rather
                // than subtract.
                wv[i] = w > 0 ? w : 0;
            }
            const float colour[3] = {red, green, blue};
            for (int32_t ch = 0; ch < 3; ++ch) {
                float* const q = planes[ch] + row + i0;
                const float k3 = colour[ch];
                for (int32_t i = 0; i < n; ++i)
                    q[i] += k3 * wv[i];
            }
        }
    }
    // The image is still untouched here, as the wide glows are only in the grid and the narrow
    // ones only queued.
    if (c.cancelled())
        return;
    const int32_t fx0 = scaled::clampInt(scaled::floorInt(f.frameX(minX)), 0, f.width - 1);
    const int32_t fx1 = scaled::clampInt(scaled::floorInt(f.frameX(maxX)), 0, f.width - 1);
    const int32_t fy0 = scaled::clampInt(scaled::floorInt(f.frameY(minY)), 0, f.height - 1);
    const int32_t fy1 = scaled::clampInt(scaled::floorInt(f.frameY(maxY)), 0, f.height - 1);
    // Each column's grid cell and weight, worked out once.
    const size_t columns = size_t(fx1 - fx0 + 1);
    std::vector<int32_t> columnCell(columns);
    std::vector<float> columnWeight(columns);
    for (int32_t x = fx0; x <= fx1; ++x) {
        const double gx = (f.catalogueX(x) - minX) * g;
        // The cell stops at gw - 2 because the interpolation also reads point i + 1. A position of
        // 4.25 gives cell 4 and weight 0.25.
        const int32_t i = scaled::clampInt(scaled::floorInt(gx), 0, gw - 2);
        columnCell[size_t(x - fx0)] = i;
        columnWeight[size_t(x - fx0)] = float(scaled::clampUnit(gx - i));
    }
    std::vector<float> rowValues(columns * 3);
    for (int32_t y = fy0; y <= fy1; ++y) {
        const double gy = (f.catalogueY(y) - minY) * g;
        const int32_t j = scaled::clampInt(scaled::floorInt(gy), 0, gh - 2);
        const float ty = float(scaled::clampUnit(gy - j));
        for (int32_t ch = 0; ch < 3; ++ch) {
            const float* r0 = planes[ch] + size_t(j) * size_t(gw);
            const float* r1 = r0 + gw;
            float* out = rowValues.data() + size_t(ch) * columns;
            for (size_t x = 0; x < columns; ++x) {
                const int32_t i = columnCell[x];
                const float tx = columnWeight[x];
                // Blends along x in the two grid rows around the pixel, then along y between the
                // results.
                const float top = r0[i] + (r0[i + 1] - r0[i]) * tx;
                const float bottom = r1[i] + (r1[i + 1] - r1[i]) * tx;
                out[x] = top + (bottom - top) * ty;
            }
        }
        uint8_t* p = c.image.at(fx0, y);
        for (size_t x = 0; x < columns; ++x, p += 3) {
            for (int32_t ch = 0; ch < 3; ++ch) {
                const float v = rowValues[size_t(ch) * columns + x];
                // Sums below half a level round to nothing. Otherwise the rounded sum is added
                // once and capped: 250 plus 9.6 becomes 260 and is stored as 255.
                if (v >= 0.5f) {
                    const int32_t sum = p[2 - ch] + int32_t(v + 0.5f);
                    p[2 - ch] = uint8_t(sum > 255 ? 255 : sum);
                }
            }
        }
    }
    for (const GlowSpot& s : narrow)
        paintGlow(c, s);
}

void recordGlow(Scene& scene, int32_t x, int32_t y, int32_t radius, int32_t red, int32_t green, int32_t blue)
{
    if (radius < 1)
        return;
    // The half moves the centre from the pixel's corner to its middle. A radius of 1 becomes c =
    // 0, the point glow.
    const GlowSpot spot{float(x + 0.5), float(y + 0.5), float(radius - 1), float(red), float(green), float(blue)};
    scene.record->add([spot](ScaledCanvas& c) { paintGlow(c, spot); });
}

void recordGlowField(Scene& scene, std::vector<GlowSpot> spots)
{
    if (spots.empty())
        return;
    scene.record->add([spots = std::move(spots)](ScaledCanvas& c) { paintGlowField(c, spots); });
}

void recordDisc(Scene& scene, int32_t x, int32_t y, int32_t n, uint32_t colour)
{
    if (n < 1)
        return;
    // The catalogue's disc reaches n - 1 pixels from its centre pixel; one pixel keeps its area.
    const double radius = n == 1 ? 0.5641895835477563 : n - 0.5;
    // The disc's values are captured by copy, so the closure doesn't depend on the caller's
    // variables.
    scene.record->add([x, y, radius, colour](ScaledCanvas& c) {
        const Frame& f = c.frame;
        scaled::paintDisc(c.image, f.frameX(x + 0.5), f.frameY(y + 0.5), radius * f.scale, colour);
    });
}

void recordHits(Scene& scene, std::vector<Hit> hits, int32_t factor, int32_t bottom)
{
    scene.record->add([hits = std::move(hits), factor, bottom](ScaledCanvas& c) {
        const Frame& f = c.frame;
        if (f.scale < 1) {
            paintHitsReduced(c, hits, factor, bottom);
            return;
        }
        // Each catalogue hit covered one catalogue pixel: s^2 hits spread over that pixel's
        // place keep the brightening per area, at the frame's resolution.
        const double perHit = f.scale * f.scale;
        const int32_t whole = int32_t(perHit);
        const double part = perHit - whole;
        GrainStream random(c.grain, hitSalt ^ uint32_t(factor) ^ (uint32_t(hits.size()) << 12));
        int32_t done = 0;
        for (const Hit& h : hits) {
            if ((++done & 4095) == 0 && c.cancelled())
                return;
            const int32_t n = whole + (random.unit() < part ? 1 : 0);
            for (int32_t k = 0; k < n; ++k) {
                const double u = h.x - 0.5 + random.unit();
                const double v = h.y - 0.5 + random.unit();
                if (v >= bottom)
                    continue;
                const int32_t x = scaled::floorInt(f.frameX(u)), y = scaled::floorInt(f.frameY(v));
                if (x < 0 || y < 0 || x >= c.image.width || y >= c.image.height)
                    continue;
                c.image.scalePixel(x, y, factor);
            }
        }
    });
}

} // namespace skyvale::engine
