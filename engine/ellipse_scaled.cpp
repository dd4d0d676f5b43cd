#include "engine/ellipse_scaled.h"

#include <array>
#include <cmath>

#include "engine/scaled_canvas.h"
#include "engine/scaled_paint.h"
#include "engine/scene.h"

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
        if (coverage >= 1) {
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

} // namespace

void paintEllipseMark(ScaledCanvas& c, const EllipseMark& m)
{
    const bool filled = m.factor != 0;
    if (filled && m.factor == 256)
        return;
    const Frame& f = c.frame;
    const double s = f.scale;
    Shape e = shapeOf(m, filled);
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

    // Everything within `margin` catalogue units of the curve may be touched.
    const double margin = filled ? 1.5 / s : 0.5 + 1.5 / s;
    const double outerA = e.a + margin, outerB = e.bMax() + margin;
    const double extentY = std::sqrt(outerA * outerA * e.s * e.s + outerB * outerB * e.c * e.c);
    double vTop = e.cy - extentY, vBottom = e.cy + extentY;
    if (vTop < limits.top)
        vTop = limits.top;
    if (vBottom > limits.bottom)
        vBottom = limits.bottom;
    if (clip.active) {
        const double cv = m.clipY + 0.5, cr = m.clipRadius + 1;
        vTop = vTop < cv - cr ? cv - cr : vTop;
        vBottom = vBottom > cv + cr ? cv + cr : vBottom;
    }
    if (vBottom <= vTop)
        return;
    const int32_t y0 = scaled::clampInt(scaled::floorInt(f.frameY(vTop) - 0.5), 0, c.image.height - 1);
    const int32_t y1 = scaled::clampInt(scaled::floorInt(f.frameY(vBottom) + 0.5), 0, c.image.height - 1);
    if (f.frameY(vBottom) < 0 || f.frameY(vTop) > c.image.height)
        return;

    const Scaler scaler(filled ? m.factor : 260);
    const int32_t step = filled ? 1 : (m.radiusX >= 1 && 57 / int32_t(m.radiusX) > 1 ? 57 / int32_t(m.radiusX) : 1);
    const double stepAngle = step * (2 * pi / 2048);

    // The coverage of frame pixel centre (u, v) (catalogue units) by the form or the stroke.
    auto coverageAt = [&](double u, double v) -> double {
        const double du = u - e.cx, dv = v - e.cy;
        const double p = du * e.c + dv * e.s;
        const double q = -du * e.s + dv * e.c;
        const double b = halfAxisAt(e, p, q);
        if (b <= 0)
            return 0;
        const double pa = p / e.a, qb = q / b;
        const double g = std::sqrt(pa * pa + qb * qb);
        const double nx = p / (e.a * e.a), ny = q / (b * b);
        const double gradient = std::sqrt(nx * nx + ny * ny);
        if (g <= 1e-9 || gradient <= 1e-12)
            return filled ? 1 : 0;
        const double distance = s * (g - 1) * g / gradient; // frame pixels, negative inside
        if (filled)
            return scaled::clampUnit(0.5 - distance);
        // One pixel per column or row the outline passes, or one per angle step where the
        // steps are longer: the stroke's width follows the catalogue outline's density.
        const double tx = -(nx * e.s + ny * e.c), ty = nx * e.c - ny * e.s;
        const double tl = std::sqrt(tx * tx + ty * ty);
        // The walk's fine steps change column and row one at a time: a 4-connected line.
        const double major = (std::fabs(tx) + std::fabs(ty)) / tl;
        const double cosT = pa / g, sinT = qb / g;
        const double speed = std::sqrt(e.a * e.a * sinT * sinT + b * b * cosT * cosT);
        const double stepLength = stepAngle * speed;
        double weight = major;
        if (stepLength * major > 1)
            weight = 1 / stepLength;
        if (weight > 1.5)
            weight = 1.5;
        const double w = s * weight;
        const double cap = w < 1 ? w : 1;
        const double cov = w / 2 + 0.5 - std::fabs(distance);
        return cov <= 0 ? 0 : cov > cap ? cap : cov;
    };

    uint8_t* const pixels = c.image.pixels();
    const int32_t stride = c.image.stride;
    const int32_t lastColumn = c.image.width - 1;
    // The frame columns whose centres lie in u0..u1 (catalogue units).
    auto firstColumn = [&](double u) { return scaled::clampInt(int32_t(std::ceil(f.frameX(u) - 0.5)), 0, lastColumn + 1); };
    auto lastColumnOf = [&](double u) { return scaled::clampInt(scaled::floorInt(f.frameX(u) - 0.5), -1, lastColumn); };
    auto paintColumns = [&](int32_t y, double v, int32_t x0, int32_t x1, bool interior) {
        uint8_t* p = pixels + int64_t(y) * stride + 3 * int64_t(x0);
        for (int32_t x = x0; x <= x1; ++x, p += 3) {
            const double clipCoverage = clip.coverage(x + 0.5, y + 0.5);
            if (clipCoverage <= 0)
                continue;
            if (interior && clipCoverage >= 1) {
                scaler.full(p);
                continue;
            }
            const double cov = interior ? 1 : coverageAt(f.catalogueX(x), v);
            scaler.partial(p, cov * clipCoverage);
        }
    };

    const double innerMargin = filled ? 1.0 / s : 0.5 + 1.5 / s;
    for (int32_t y = y0; y <= y1; ++y) {
        if ((y & 31) == 0 && c.cancelled())
            return;
        const double v = f.catalogueY(y);
        if (v < limits.top || v >= limits.bottom)
            continue;
        const double dv = v - e.cy;
        double o0, o1;
        if (!chord(e, outerA, outerB, dv, o0, o1))
            continue;
        const int32_t xo0 = firstColumn(e.cx + o0), xo1 = lastColumnOf(e.cx + o1);
        if (xo1 < xo0)
            continue;
        double i0, i1;
        if (!chord(e, e.a - innerMargin, e.bMin() - innerMargin, dv, i0, i1)) {
            paintColumns(y, v, xo0, xo1, false);
            continue;
        }
        const int32_t xi0 = firstColumn(e.cx + i0) > xo0 ? firstColumn(e.cx + i0) : xo0;
        const int32_t xi1 = lastColumnOf(e.cx + i1) < xo1 ? lastColumnOf(e.cx + i1) : xo1;
        if (xi1 < xi0) {
            paintColumns(y, v, xo0, xo1, false);
            continue;
        }
        paintColumns(y, v, xo0, xi0 - 1, false);
        if (filled)
            paintColumns(y, v, xi0, xi1, true);
        paintColumns(y, v, xi1 + 1, xo1, false);
    }
}

void recordEllipseMark(Scene& scene, const EllipseMark& mark)
{
    scene.record->add([mark](ScaledCanvas& c) { paintEllipseMark(c, mark); });
}
