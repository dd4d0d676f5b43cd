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
    return f;
}

// The distance (catalogue pixels, negative inside) from (u, v) to the form's curve, to
// first order: the implicit function over its gradient.
double distanceTo(const Form& f, double u, double v)
{
    const double du = u - f.cx, dv = v - f.cy;
    const double p = du * f.c + dv * f.s, q = -du * f.s + dv * f.c;
    const double b = q >= 0 ? f.b1 : f.b2;
    const double ia = 1 / (f.a * f.a), ib = 1 / (b * b);
    const double value = p * p * ia + q * q * ib - 1;
    const double gradient = 2 * std::sqrt(p * p * ia * ia + q * q * ib * ib);
    if (gradient < 1e-9)
        return -std::min(f.a, b);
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
        uint8_t* p = c.image.at(std::max(x0, 0), y);
        for (int32_t x = x0; x <= x1; ++x, p += 3) {
            const double fx = x + 0.5 - limbX, fy = y + 0.5 - limbY;
            const double inside = scaled::clampUnit(limb + 0.5 - std::sqrt(fx * fx + fy * fy)) * rows;
            if (inside <= 0)
                continue;
            const double u = f.catalogueX(x);
            double gain = 1;
            for (int32_t i = 0; i < spot.count; ++i) {
                const Form& form = forms[i];
                if (std::abs(u - form.cx) > form.reach || std::abs(v - form.cy) > form.reach)
                    continue;
                gain *= 1 + form.gain * weightAt(form, u, v);
            }
            if (gain == 1)
                continue;
            const double k = 1 + (gain - 1) * inside;
            p[0] = scaled::toByte(p[0] * k);
            p[1] = scaled::toByte(p[1] * k);
            p[2] = scaled::toByte(p[2] * k);
        }
    }
}

} // namespace skyvale::engine
