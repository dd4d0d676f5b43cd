#include "planets/crater_spot_scaled.h"

#include <algorithm>
#include <cmath>

#include "engine/ellipse_scaled.h"
#include "engine/scaled_canvas.h"
#include "engine/scaled_paint.h"
#include "engine/scene.h"

namespace skyvale::engine {

namespace {

constexpr double fillEdge = 1.5;    // half the soft edge of a fill, catalogue pixels
constexpr double outlineReach = 2;  // an outline's light reaches this far either side
constexpr double outlineGain = 4.0 / 256; // an outline pixel's x260/256

struct Form {
    double cx, cy, a, b1, b2, c, s;
    double ia, ib1, ib2; // the half axes' inverse squares
    double gain; // the factor less one
    bool outline;
    double reach; // the bounding radius with the soft edge, catalogue pixels
};

Form formOf(const CraterPart& p)
{
    Form f{};
    f.cx = p.centerX;
    f.cy = p.centerY;
    f.a = std::max(p.radiusX, 0.5);
    f.b1 = std::max(p.radiusYFirst, 0.5);
    f.b2 = std::max(p.radiusYSecond, 0.5);
    f.c = cosine(p.rotation) / 32768.0;
    f.s = sine(p.rotation) / 32768.0;
    f.outline = p.factor == 0;
    f.gain = f.outline ? outlineGain : (p.factor - 256) / 256.0;
    f.reach = std::max({f.a, f.b1, f.b2}) + std::max(fillEdge, outlineReach) + 1;
    f.ia = 1 / (f.a * f.a), f.ib1 = 1 / (f.b1 * f.b1), f.ib2 = 1 / (f.b2 * f.b2);
    return f;
}

// The distance (catalogue pixels, negative inside) from (u, v) to the form's curve, to
// first order: the implicit function over its gradient.
double distanceTo(const Form& f, double u, double v)
{
    const double du = u - f.cx, dv = v - f.cy;
    const double p = du * f.c + dv * f.s, q = -du * f.s + dv * f.c;
    const double ia = f.ia, ib = q >= 0 ? f.ib1 : f.ib2;
    const double value = p * p * ia + q * q * ib - 1;
    const double gradient = 2 * std::sqrt(p * p * ia * ia + q * q * ib * ib);
    if (gradient < 1e-9)
        return -std::min(f.a, q >= 0 ? f.b1 : f.b2);
    return value / gradient;
}

double smoothStep(double t)
{
    t = scaled::clampUnit(t);
    return t * t * (3 - 2 * t);
}

// How much of the form's change a point takes: a fill's inside with a soft edge, an
// outline's tent about its curve holding the light of one pixel across.
double weightAt(const Form& f, double u, double v)
{
    const double d = distanceTo(f, u, v);
    if (f.outline)
        return std::max(0.0, 1 - std::abs(d) / outlineReach) / outlineReach;
    return smoothStep((fillEdge - d) / (2 * fillEdge));
}

// The columns u0..u1 (catalogue units) where row v crosses the form's ellipse with half
// axes a and b (its larger or its smaller half) grown by `grow`; false when it misses.
bool chordOf(const Form& f, double b, double grow, double v, double& u0, double& u1)
{
    const double a = f.a + grow, bb = b + grow;
    if (a <= 0 || bb <= 0)
        return false;
    const double dv = v - f.cy;
    const double ia = 1 / (a * a), ib = 1 / (bb * bb);
    const double A = f.c * f.c * ia + f.s * f.s * ib;
    const double B = 2 * dv * f.c * f.s * (ia - ib);
    const double C = dv * dv * (f.s * f.s * ia + f.c * f.c * ib) - 1;
    const double d = B * B - 4 * A * C;
    if (d < 0)
        return false;
    const double r = std::sqrt(d);
    u0 = f.cx + (-B - r) / (2 * A);
    u1 = f.cx + (-B + r) / (2 * A);
    return true;
}

// Where on a row a form changes anything, and where a fill takes its whole factor.
struct FormRow {
    double outer0 = 1, outer1 = 0; // empty: the form misses the row
    double inner0 = 1, inner1 = 0;
};

FormRow formRow(const Form& f, double v)
{
    FormRow r;
    // The first-order distance is exact on the curve; inside it reads more than the true
    // one, outside less (by a share that grows as the form gets smaller), so the outer
    // chord takes a margin and the inner one none.
    const double reach = f.outline ? outlineReach + 1 : fillEdge + 0.5;
    if (!chordOf(f, std::max(f.b1, f.b2), reach, v, r.outer0, r.outer1))
        return r;
    if (!f.outline && !chordOf(f, std::min(f.b1, f.b2), -(fillEdge + 0.05), v, r.inner0, r.inner1))
        r.inner0 = 1, r.inner1 = 0;
    return r;
}

} // namespace

CraterPart predictCraterPart(const Scene& scene, int32_t centerX, int32_t centerY, int32_t radiusX,
                             int32_t radiusYFirst, int32_t radiusYSecond, int32_t rotation, int32_t strength)
{
    RandomGenerator copy = scene.random;
    CraterPart part{centerX + 0.5, centerY + 0.5, double(radiusX), double(radiusYFirst), double(radiusYSecond),
                    rotation, 0};
    if ((copy.next() & 1) != 0)
        part.factor = ellipseFillFactor(copy.next() & 31, strength);
    return part;
}

void recordCraterSpot(Scene& scene, const CraterSpot& spot)
{
    scene.record->add([spot](ScaledCanvas& c) { paintCraterSpot(c, spot); });
}

void paintCraterSpot(ScaledCanvas& c, const CraterSpot& spot)
{
    if (spot.count <= 0)
        return;
    const Frame& f = c.frame;
    Form forms[3];
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (int32_t i = 0; i < spot.count; ++i) {
        forms[i] = formOf(spot.parts[i]);
        left = std::min(left, forms[i].cx - forms[i].reach), right = std::max(right, forms[i].cx + forms[i].reach);
        top = std::min(top, forms[i].cy - forms[i].reach), bottom = std::max(bottom, forms[i].cy + forms[i].reach);
    }
    // Held to the moon's disc (its limb crisp, as the sphere's) and to the band's rows.
    const double mx = spot.clipX + 0.5, my = spot.clipY + 0.5, mr = spot.clipRadius - 0.5;
    left = std::max(left, mx - mr - 1), right = std::min(right, mx + mr + 1);
    top = std::max(top, my - mr - 1), bottom = std::min(bottom, my + mr + 1);
    const PaletteBand& band = c.state.bands[uint32_t(spot.band) % c.state.bands.size()];
    if (band.lastRow < c.state.yMax)
        bottom = std::min(bottom, band.lastRow + 1.0);
    if (band.firstRow > c.state.yMin)
        top = std::max(top, double(band.firstRow));
    const int32_t x0 = scaled::clampInt(scaled::floorInt(f.frameX(left)), 0, c.image.width);
    const int32_t x1 = scaled::clampInt(scaled::floorInt(f.frameX(right)), -1, c.image.width - 1);
    const int32_t y0 = scaled::clampInt(scaled::floorInt(f.frameY(top)), 0, c.image.height);
    const int32_t y1 = scaled::clampInt(scaled::floorInt(f.frameY(bottom)), -1, c.image.height - 1);
    const double limbX = f.frameX(mx), limbY = f.frameY(my), limb = f.scale * mr;
    const double rowTop = f.frameY(top), rowBottom = f.frameY(bottom);
    for (int32_t y = y0; y <= y1; ++y) {
        if ((y & 127) == 0 && c.cancelled())
            return;
        const double v = f.catalogueY(y);
        const double rows = scaled::clampUnit(std::min(y + 1.0, rowBottom) - std::max(double(y), rowTop));
        if (rows <= 0)
            continue;
        FormRow spans[3];
        bool any = false;
        for (int32_t i = 0; i < spot.count; ++i) {
            spans[i] = formRow(forms[i], v);
            any = any || spans[i].outer0 <= spans[i].outer1;
        }
        if (!any)
            continue;
        // Pixels wholly inside the limb need no root.
        const double fy = y + 0.5 - limbY;
        const double innerLimb = limb - 0.5 > 0 && (limb - 0.5) * (limb - 0.5) > fy * fy
                                     ? std::sqrt((limb - 0.5) * (limb - 0.5) - fy * fy)
                                     : -1;
        // The row in stretches where no form changes how it acts (outside, wholly inside a
        // fill, or on an edge) and the limb is either wholly in or not: a stretch with no
        // edge and wholly in takes one factor.
        int32_t cuts[16];
        int32_t n = 0;
        auto cutAt = [&](double u) {
            const double fx = f.frameX(u) - 0.5;
            cuts[n++] = scaled::clampInt(fx >= x1 + 1 ? x1 + 1 : scaled::floorInt(fx) + 1, x0, x1 + 1);
        };
        for (int32_t i = 0; i < spot.count; ++i) {
            if (spans[i].outer0 > spans[i].outer1)
                continue;
            cutAt(spans[i].outer0), cutAt(spans[i].outer1 + 1e-9);
            if (spans[i].inner0 <= spans[i].inner1)
                cutAt(spans[i].inner0), cutAt(spans[i].inner1 + 1e-9);
        }
        if (innerLimb > 0) {
            cuts[n++] = scaled::clampInt(scaled::floorInt(limbX - innerLimb - 0.5) + 1, x0, x1 + 1);
            cuts[n++] = scaled::clampInt(scaled::floorInt(limbX + innerLimb - 0.5) + 1, x0, x1 + 1);
        }
        cuts[n++] = x0;
        cuts[n++] = x1 + 1;
        std::sort(cuts, cuts + n);
        for (int32_t c0 = 0; c0 + 1 < n; ++c0) {
            const int32_t a = cuts[c0], b = cuts[c0 + 1];
            if (a >= b)
                continue;
            // How each form acts on the stretch, from its first pixel.
            const double ua = f.catalogueX(a);
            double steady = 1;
            bool edge = false;
            for (int32_t i = 0; i < spot.count; ++i) {
                const FormRow& r = spans[i];
                if (ua < r.outer0 || ua > r.outer1)
                    continue;
                if (ua >= r.inner0 && ua <= r.inner1)
                    steady *= 1 + forms[i].gain;
                else
                    edge = true;
            }
            const double fa = a + 0.5 - limbX, fb = b - 0.5 - limbX;
            const bool inLimb = innerLimb > 0 && fa > -innerLimb && fb < innerLimb && rows >= 1;
            uint8_t* p = c.image.at(a, y);
            if (!edge && inLimb) {
                if (steady == 1)
                    continue;
                const auto k = int32_t(steady * 4096 + 0.5);
                for (int32_t x = a; x < b; ++x, p += 3)
                    for (int32_t ch = 0; ch < 3; ++ch) {
                        const int32_t w = (p[ch] * k + 2048) >> 12;
                        p[ch] = uint8_t(w > 255 ? 255 : w);
                    }
                continue;
            }
            for (int32_t x = a; x < b; ++x, p += 3) {
                const double u = f.catalogueX(x);
                double gain = 1;
                for (int32_t i = 0; i < spot.count; ++i) {
                    const FormRow& r = spans[i];
                    if (u < r.outer0 || u > r.outer1)
                        continue;
                    const Form& form = forms[i];
                    gain *= 1 + form.gain * (u >= r.inner0 && u <= r.inner1 ? 1.0 : weightAt(form, u, v));
                }
                if (gain == 1)
                    continue;
                const double fx = x + 0.5 - limbX;
                const double inside = (fx > -innerLimb && fx < innerLimb
                                           ? 1
                                           : scaled::clampUnit(limb + 0.5 - std::sqrt(fx * fx + fy * fy))) *
                                      rows;
                if (inside <= 0)
                    continue;
                // In 1/4096, rounded as toByte rounds.
                const auto k = int32_t((1 + (gain - 1) * inside) * 4096 + 0.5);
                for (int32_t ch = 0; ch < 3; ++ch) {
                    const int32_t w = (p[ch] * k + 2048) >> 12;
                    p[ch] = uint8_t(w > 255 ? 255 : w);
                }
            }
        }
    }
}

} // namespace skyvale::engine
