#include "engine/ellipse_scaled.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/scaled_canvas.h"
#include "engine/scaled_paint.h"
#include "engine/scene.h"

namespace skyvale::engine {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double open = 1e300;

// How the filled form picks the y half-axis of a point (see brightenEllipse): by the
// side of the x axis, always the first or the second, or by the sector of parameter
// angles rotation..1024 that the running angle gives the first.
enum class Halves { bySide, first, second, sector };

struct Shape {
    double cx, cy;     // centre, catalogue coordinates
    double a, b1, b2;  // x half-axis; y half-axes of the first and second half
    double c, s;       // the rotation
    Halves halves;
    double ax, ay;     // the parameter direction of the rotation (sector only)
    bool convex;       // the sector is at most half a turn
    double bMin() const { return b1 < b2 ? b1 : b2; }
    double bMax() const { return b1 > b2 ? b1 : b2; }
};

double cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

// Whether the parameter direction (wx, wy) lies in the sector from the rotation's
// direction round to the -x axis.
bool inSector(const Shape& e, double wx, double wy)
{
    if (e.convex)
        return cross(e.ax, e.ay, wx, wy) >= 0 && cross(wx, wy, -1, 0) >= 0;
    return !(cross(-1, 0, wx, wy) > 0 && cross(wx, wy, e.ax, e.ay) > 0);
}

// The y half-axis for the point (p, q) of the ellipse's own frame.
double halfAxisAt(const Shape& e, double p, double q)
{
    switch (e.halves) {
    case Halves::bySide: return q >= 0 ? e.b1 : e.b2;
    case Halves::first: return e.b1;
    case Halves::second: return e.b2;
    case Halves::sector: break;
    }
    const bool firstSays = inSector(e, p / e.a, q / e.b1);
    const bool secondSays = inSector(e, p / e.a, q / e.b2);
    if (firstSays == secondSays)
        return firstSays ? e.b1 : e.b2;
    // Between the two ends of the closing edge: the larger form holds the point.
    return e.bMax();
}

// The columns u0..u1 (catalogue units, relative to the centre) where row dv crosses
// the ellipse of half-axes a, b; false when it misses.
bool chord(const Shape& e, double a, double b, double dv, double& u0, double& u1)
{
    if (a <= 0 || b <= 0)
        return false;
    const double ia = 1 / (a * a), ib = 1 / (b * b);
    const double A = e.c * e.c * ia + e.s * e.s * ib;
    const double B = 2 * dv * e.c * e.s * (ia - ib);
    const double C = dv * dv * (e.s * e.s * ia + e.c * e.c * ib) - 1;
    const double d = B * B - 4 * A * C;
    if (d < 0 || A <= 0)
        return false;
    const double r = std::sqrt(d);
    u0 = (-B - r) / (2 * A);
    u1 = (-B + r) / (2 * A);
    return true;
}

struct Limits {
    double top, bottom; // catalogue rows [top, bottom)
};

Limits bandLimits(const SceneState& state, int32_t band)
{
    const PaletteBand& b = state.bands[uint32_t(band) % state.bands.size()];
    return {b.firstRow <= state.yMin ? -open : double(b.firstRow), b.lastRow >= state.yMax ? open : b.lastRow + 1.0};
}

// Scales a pixel's channels by factor / 256 (rounded as scalePixel rounds) with the
// given coverage; the full factor through its table.
struct Scaler {
    int32_t factor;
    std::array<uint8_t, 256> table{};
    explicit Scaler(int32_t f) : factor(f)
    {
        for (int32_t v = 0; v < 256; ++v) {
            const int32_t r = (v * f + 128) >> 8;
            table[uint32_t(v)] = uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
        }
    }
    void full(uint8_t* p) const
    {
        p[0] = table[p[0]];
        p[1] = table[p[1]];
        p[2] = table[p[2]];
    }
    void partial(uint8_t* p, double coverage) const
    {
        // Above 1 where an outline is denser than one pixel per pixel of its length.
        if (coverage == 1) {
            full(p);
            return;
        }
        if (coverage <= 0)
            return;
        const double f = (256 + (factor - 256) * coverage) / 256;
        p[0] = scaled::toByte(p[0] * f);
        p[1] = scaled::toByte(p[1] * f);
        p[2] = scaled::toByte(p[2] * f);
    }
};

struct Clip {
    bool active;
    double x, y, radius; // frame pixels
    double coverage(double fx, double fy) const
    {
        if (!active)
            return 1;
        const double dx = fx - x, dy = fy - y;
        const double d2 = dx * dx + dy * dy;
        const double outer = radius + 0.5;
        if (d2 >= outer * outer)
            return 0;
        const double inner = radius - 0.5;
        if (inner > 0 && d2 <= inner * inner)
            return 1;
        return scaled::clampUnit(radius + 0.5 - std::sqrt(d2));
    }
};

Shape shapeOf(const EllipseMark& m, bool filled)
{
    const int32_t cosR = cosine(m.rotation), sinR = sine(m.rotation);
    Shape e{};
    e.c = cosR / 32768.0;
    e.s = sinR / 32768.0;
    e.a = m.radiusX;
    e.b1 = m.radiusYFirst;
    e.b2 = m.radiusYSecond;
    e.cx = m.centerX;
    e.cy = m.centerY;
    const bool upright = cosR == 32768 && sinR == 0;
    if (!upright) {
        // The turned points' shifted products round down: their pixels sit this far
        // from the exact curve on average.
        e.cx += 0.5 - 0.5 * e.c + 0.5 * e.s;
        e.cy += -0.5 - 0.5 * e.c - 0.5 * e.s;
    }
    e.halves = Halves::bySide;
    if (filled) {
        if (e.a < 1)
            e.a = 1;
        // Each row of the filled form takes the span of the row above it, its top row
        // and its bottom row stay unfilled, and a span reaches to the far pixel's edge.
        e.cy += 1;
        if (upright) {
            e.a += 0.5;
            e.b1 -= 0.5;
            e.b2 -= 0.5;
        }
        if (m.rotation > 1024)
            e.halves = Halves::second;
        else if (m.rotation <= -1024)
            e.halves = Halves::first;
        else if (m.rotation != 0) {
            e.halves = Halves::sector;
            e.ax = cosine(m.rotation) / 32768.0;
            e.ay = sine(m.rotation) / 32768.0;
            e.convex = m.rotation >= 0;
        }
    }
    return e;
}

// The columns (frame x) where catalogue row v crosses the egg of half-axes a and
// b1 / b2 grown by `grow`; false when it misses.
bool eggChord(const Shape& e, const Frame& f, double grow, double v, double& left, double& right)
{
    const double dv = v - e.cy;
    double l1, r1, l2, r2;
    const bool hit1 = chord(e, e.a + grow, e.b1 + grow, dv, l1, r1);
    const bool hit2 = e.b2 == e.b1 ? false : chord(e, e.a + grow, e.b2 + grow, dv, l2, r2);
    if (e.b2 == e.b1 || e.halves == Halves::first || e.halves == Halves::second) {
        const bool useSecond = e.halves == Halves::second && e.b2 != e.b1;
        if (useSecond ? !hit2 : !hit1)
            return false;
        left = f.frameX(e.cx + (useSecond ? l2 : l1));
        right = f.frameX(e.cx + (useSecond ? r2 : r1));
        return true;
    }
    // Each end comes from the half that the point lies in (where both claim it, at the
    // closing edge of a sector, the wider end); a row that neither half reaches misses.
    auto owns = [&](double du, double b) {
        const double p = du * e.c + dv * e.s, q = -du * e.s + dv * e.c;
        return halfAxisAt(e, p, q) == b;
    };
    const bool l1ok = hit1 && owns(l1, e.b1), r1ok = hit1 && owns(r1, e.b1);
    const bool l2ok = hit2 && owns(l2, e.b2), r2ok = hit2 && owns(r2, e.b2);
    if (!(l1ok || l2ok) || !(r1ok || r2ok))
        return false;
    const double l = l1ok && l2ok ? std::min(l1, l2) : l1ok ? l1 : l2;
    const double r = r1ok && r2ok ? std::max(r1, r2) : r1ok ? r1 : r2;
    if (r < l)
        return false;
    left = f.frameX(e.cx + l);
    right = f.frameX(e.cx + r);
    return true;
}

// How much of frame column x (its [x, x + 1)) lies in [l, r].
inline double overlap(double x, double l, double r)
{
    const double a = l > x ? l : x, b = r < x + 1 ? r : x + 1;
    return b > a ? b - a : 0;
}

// The outline's density where the curve passes through point (u, v): one pixel per
// column or row that the catalogue's fine steps pass (a 4-connected line), or one per
// angle step where the steps are longer than that.
double outlineWeight(const Shape& e, double u, double v, double stepAngle)
{
    const double du = u - e.cx, dv = v - e.cy;
    const double p = du * e.c + dv * e.s, q = -du * e.s + dv * e.c;
    const double b = q >= 0 ? e.b1 : e.b2;
    if (b <= 0)
        return 1;
    const double nx = p / (e.a * e.a), ny = q / (b * b);
    const double tx = -(nx * e.s + ny * e.c), ty = nx * e.c - ny * e.s;
    const double tl = std::sqrt(tx * tx + ty * ty);
    if (tl <= 1e-12)
        return 1;
    const double major = (std::fabs(tx) + std::fabs(ty)) / tl;
    const double pa = p / e.a, qb = q / b;
    const double g = std::sqrt(pa * pa + qb * qb);
    if (g <= 1e-12)
        return 1;
    const double cosT = pa / g, sinT = qb / g;
    const double stepLength = stepAngle * std::sqrt(e.a * e.a * sinT * sinT + b * b * cosT * cosT);
    double weight = stepLength * major > 1 ? 1 / stepLength : major;
    return weight > 1.5 ? 1.5 : weight;
}

} // namespace

void paintEllipseMark(ScaledCanvas& c, const EllipseMark& m)
{
    const bool filled = m.factor != 0;
    if (filled && m.factor == 256)
        return;
    const Frame& f = c.frame;
    const double s = f.scale;
    const Shape e = shapeOf(m, filled);
    if (e.a <= 0 || e.bMax() <= 0)
        return;
    // The filled form needs two rows to draw anything.
    if (filled && e.b1 + e.b2 < 1.5)
        return;
    const Limits limits = bandLimits(c.state, m.band);
    const Clip clip{m.clipRadius < 32767, f.frameX(m.clipX + 0.5), f.frameY(m.clipY + 0.5),
                    s * (m.clipRadius - 0.5)};
    if (clip.active && clip.radius <= 0)
        return;

    // The outline is a catalogue pixel wide: the ring between the ellipse grown and
    // shrunk by half of one.
    const double half = filled ? 0 : 0.5;
    const double outerA = e.a + half + 1 / s, outerB = e.bMax() + half + 1 / s;
    const double extentY = std::sqrt(outerA * outerA * e.s * e.s + outerB * outerB * e.c * e.c);
    double vTop = e.cy - extentY, vBottom = e.cy + extentY;
    vTop = vTop < limits.top ? limits.top : vTop;
    vBottom = vBottom > limits.bottom ? limits.bottom : vBottom;
    if (clip.active) {
        const double cv = m.clipY + 0.5, cr = m.clipRadius + 1;
        vTop = vTop < cv - cr ? cv - cr : vTop;
        vBottom = vBottom > cv + cr ? cv + cr : vBottom;
    }
    if (vBottom <= vTop || f.frameY(vBottom) < 0 || f.frameY(vTop) > c.image.height)
        return;
    const int32_t y0 = scaled::clampInt(scaled::floorInt(f.frameY(vTop)), 0, c.image.height - 1);
    const int32_t y1 = scaled::clampInt(scaled::floorInt(f.frameY(vBottom)), 0, c.image.height - 1);

    const Scaler scaler(filled ? m.factor : 260);
    const int32_t step = filled ? 1 : (m.radiusX >= 1 && 57 / int32_t(m.radiusX) > 1 ? 57 / int32_t(m.radiusX) : 1);
    const double stepAngle = step * (2 * pi / 2048);
    uint8_t* const pixels = c.image.pixels();
    const int32_t stride = c.image.stride;
    const int32_t width = c.image.width;

    // Each frame row is the mean of four sub-rows (two where the edges are steep); on each,
    // the form (or the ring) is a span of columns, and a pixel's coverage is its share of
    // the spans.
    constexpr int32_t subRows = 4;
    for (int32_t y = y0; y <= y1; ++y) {
        if ((y & 31) == 0 && c.cancelled())
            return;
        double outerL[subRows], outerR[subRows], innerL[subRows], innerR[subRows];
        bool hasOuter[subRows], hasInner[subRows];
        double from = 1e300, to = -1e300;  // the columns any span reaches
        double fullFrom = -1e300, fullTo = 1e300; // the columns every filled span covers
        double holeFrom = -1e300, holeTo = 1e300; // the columns inside every outline's ring
        bool any = false;
        auto sample = [&](int32_t k) {
            const double v = f.catalogueY(y) + (k - 1.5) / (subRows * s);
            hasOuter[k] = v >= limits.top && v < limits.bottom && eggChord(e, f, half, v, outerL[k], outerR[k]);
            hasInner[k] = !filled && hasOuter[k] && eggChord(e, f, -half, v, innerL[k], innerR[k]);
        };
        // Where the edges are steep the outer two sub-rows tell the whole story.
        sample(0);
        sample(subRows - 1);
        const int32_t last = subRows - 1;
        auto near = [](double a, double b) { return a - b < 0.25 && b - a < 0.25; };
        const bool steep = hasOuter[0] == hasOuter[last] && hasInner[0] == hasInner[last] &&
                           (!hasOuter[0] || (near(outerL[0], outerL[last]) && near(outerR[0], outerR[last]))) &&
                           (!hasInner[0] || (near(innerL[0], innerL[last]) && near(innerR[0], innerR[last])));
        int32_t used[subRows];
        int32_t usedCount = 0;
        used[usedCount++] = 0;
        if (!steep)
            for (int32_t k = 1; k < last; ++k) {
                sample(k);
                used[usedCount++] = k;
            }
        used[usedCount++] = last;
        for (int32_t n = 0; n < usedCount; ++n) {
            const int32_t k = used[n];
            if (!hasOuter[k]) {
                fullFrom = 1e300;
                continue;
            }
            any = true;
            if (hasInner[k]) {
                holeFrom = std::max(holeFrom, innerL[k]);
                holeTo = std::min(holeTo, innerR[k]);
            } else {
                holeFrom = 1e300;
            }
            from = std::min(from, outerL[k]);
            to = std::max(to, outerR[k]);
            fullFrom = std::max(fullFrom, outerL[k]);
            fullTo = std::min(fullTo, outerR[k]);
        }
        if (!any)
            continue;
        const int32_t x0 = scaled::clampInt(scaled::floorInt(from), 0, width);
        const int32_t x1 = scaled::clampInt(scaled::floorInt(to), -1, width - 1);
        // The full span, in whole columns; none for the outline.
        int32_t full0 = width, full1 = -1;
        if (filled && fullFrom < fullTo) {
            full0 = scaled::clampInt(int32_t(std::ceil(fullFrom)), 0, width);
            full1 = scaled::clampInt(scaled::floorInt(fullTo) - 1, -1, width - 1);
        }
        // Nothing to do inside the outline's ring.
        int32_t hole0 = width, hole1 = -1;
        if (!filled && holeFrom < holeTo) {
            hole0 = scaled::clampInt(int32_t(std::ceil(holeFrom)), 0, width);
            hole1 = scaled::clampInt(scaled::floorInt(holeTo) - 1, -1, width - 1);
        }
        // The outline's density, on the left and the right of the row.
        double weightLeft = 1, weightRight = 1;
        if (!filled) {
            const double v = f.catalogueY(y);
            weightLeft = outlineWeight(e, f.catalogueX(int32_t(from)), v, stepAngle);
            weightRight = outlineWeight(e, f.catalogueX(int32_t(to)), v, stepAngle);
        }
        const double middle = (from + to) / 2;
        uint8_t* p = pixels + int64_t(y) * stride + 3 * int64_t(x0);
        for (int32_t x = x0; x <= x1; ++x, p += 3) {
            if (x == hole0 && hole1 >= hole0) {
                p += 3 * int64_t(hole1 - hole0);
                x = hole1;
                continue;
            }
            if (x >= full0 && x <= full1) {
                const double clipCoverage = clip.coverage(x + 0.5, y + 0.5);
                if (clipCoverage >= 1)
                    scaler.full(p);
                else
                    scaler.partial(p, clipCoverage);
                continue;
            }
            double coverage = 0;
            for (int32_t n = 0; n < usedCount; ++n) {
                const int32_t k = used[n];
                if (!hasOuter[k])
                    continue;
                double share = overlap(x, outerL[k], outerR[k]);
                if (hasInner[k])
                    share -= overlap(x, innerL[k], innerR[k]);
                coverage += share;
            }
            coverage /= usedCount;
            if (!filled)
                coverage *= x + 0.5 < middle ? weightLeft : weightRight;
            if (coverage <= 0)
                continue;
            if (clip.active)
                coverage *= clip.coverage(x + 0.5, y + 0.5);
            scaler.partial(p, coverage);
        }
    }
}

void recordEllipseMark(Scene& scene, const EllipseMark& mark)
{
    scene.record->add([mark](ScaledCanvas& c) { paintEllipseMark(c, mark); });
}

} // namespace skyvale::engine
