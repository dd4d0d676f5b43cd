#include "landscape/rocks_scaled.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/ellipse_scaled.h"
#include "engine/random.h"
#include "engine/scaled_canvas.h"
#include "engine/scene.h"
#include "landscape/land_paint.h"

namespace skyvale::engine {

namespace {

constexpr int32_t firstGroundIndex = 128;
constexpr int32_t lastGroundIndex = 159;
constexpr int32_t groundBand = 4;
constexpr int32_t shadowAngle = 2020; // as drawRock's

// A rock's outline as smooth curves through its rows: knots at the rows' centres, a cap
// at the top edge closing over the first row's middle, and the last row's span held to
// the bottom edge, where the rock stands on the ground. Cubic Hermite pieces with
// tangents from the neighbouring knots, so the catalogue's row-to-row steps become a
// rounded outline.
class RockOutline {
public:
    explicit RockOutline(const std::vector<RockRow>& rows)
    {
        const RockRow& first = rows.front();
        const double middle = (double(first.left) + first.right) / 2;
        add(first.y, middle, middle, first.leftIndex, first.rightIndex);
        // The walk's row-to-row jitter, a pixel's roughness at the catalogue's size,
        // would become ribs: each edge knot is eased toward its neighbours.
        const size_t n = rows.size();
        for (size_t k = 0; k < n; ++k) {
            const RockRow& r = rows[k];
            const RockRow& above = rows[k > 0 ? k - 1 : k];
            const RockRow& below = rows[k + 1 < n ? k + 1 : k];
            add(r.y + 0.5, (double(above.left) + 2.0 * r.left + below.left) / 4,
                (double(above.right) + 2.0 * r.right + below.right) / 4, r.leftIndex, r.rightIndex);
        }
        const RockRow& last = rows.back();
        add(last.y + 1.0, last.left, last.right, last.leftIndex, last.rightIndex);
    }

    double top() const { return knots_.front().v; }
    double bottom() const { return knots_.back().v; }

    // Left and right edge, left and right colour index at catalogue row position v.
    void at(double v, double* out) const
    {
        size_t k = 0;
        while (k + 2 < knots_.size() && knots_[k + 1].v <= v)
            ++k;
        const Knot& a = knots_[k];
        const Knot& b = knots_[k + 1];
        const double h = b.v - a.v;
        const double t = scaled::clampUnit((v - a.v) / h);
        const double t2 = t * t, t3 = t2 * t;
        const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
        for (int32_t i = 0; i < 4; ++i) {
            if (i < 2)
                out[i] = h00 * a.value[i] + h10 * h * tangent(k, i) + h01 * b.value[i] + h11 * h * tangent(k + 1, i);
            else // the colour ramps straight
                out[i] = a.value[i] + (b.value[i] - a.value[i]) * t;
        }
    }

private:
    struct Knot {
        double v;
        double value[4];
    };
    void add(double v, double left, double right, double leftIndex, double rightIndex)
    {
        knots_.push_back({v, {left, right, leftIndex, rightIndex}});
    }
    double tangent(size_t k, int32_t i) const
    {
        const size_t lo = k > 0 ? k - 1 : k, hi = k + 1 < knots_.size() ? k + 1 : k;
        if (hi == lo)
            return 0;
        return (knots_[hi].value[i] - knots_[lo].value[i]) / (knots_[hi].v - knots_[lo].v);
    }
    std::vector<Knot> knots_;
};

// A rock's rows (consecutive from rows[0].y) painted as one outline, every pixel covered
// by its exact share (each edge taken straight within a frame row), the colour ramped
// across each row and dithered by up to grain steps.
void paintRows(ScaledCanvas& c, const std::vector<RockRow>& rows, int32_t grain, RockShadows* shadows)
{
    if (rows.empty())
        return;
    const Frame& f = c.frame;
    const RockOutline outline(rows);
    // Below the catalogue's size the grain narrows about its mean (see land::grainSpan).
    const double narrow = f.scale < 1 ? f.scale : 1;
    const double grainWidth = grain * narrow, grainOffset = grain * (1 - narrow) / 2;
    const double top = outline.top(), bottom = outline.bottom();
    const int32_t y0 = std::max(0, scaled::floorInt(f.frameY(top)));
    const int32_t y1 = std::min(c.image.height - 1, scaled::floorInt(f.frameY(bottom)));
    double upper[4], lower[4], middle[4];
    for (int32_t y = y0; y <= y1; ++y) {
        const double vt = std::max(top, (y - f.originY) / f.scale);
        const double vb = std::min(bottom, (y + 1 - f.originY) / f.scale);
        if (vb <= vt)
            continue;
        const double rowCover = (vb - vt) * f.scale;
        outline.at(vt, upper);
        outline.at(vb, lower);
        outline.at((vt + vb) / 2, middle);
        const land::EdgeSpan edges{f.frameX(upper[0]), f.frameX(lower[0]), f.frameX(upper[1]), f.frameX(lower[1])};
        const double lm = middle[0], rm = middle[1], li = middle[2], ri = middle[3];
        const double span = rm - lm > 1e-6 ? rm - lm : 1e-6;
        const int32_t cap = scaled::floorInt(ri + 0.5);
        const int32_t x1 = edges.last(c.image.width);
        for (int32_t x = edges.first(); x <= x1; ++x) {
            const double alpha = rowCover * edges.inside(x);
            if (alpha <= 0)
                continue;
            const double t = scaled::clampUnit((f.catalogueX(x) - lm) / span);
            int32_t index = scaled::floorInt(li + (ri - li) * t + grainOffset +
                                             grainWidth * c.grain.unit(land::rockGrainSalt, x, y));
            index = scaled::clampInt(std::min(index, cap), firstGroundIndex, lastGroundIndex);
            scaled::blend(c.image, x, y, c.palette.colour(index), alpha);
            if (shadows)
                shadows->cover(x, y, alpha);
        }
    }
}

void paintRock(ScaledCanvas& c, RockRecord rock, GrainStream* random, RockShadows* shadows)
{
    // The walk a taller frame shows past the catalogue's bottom row.
    RockRow row;
    if (random)
        while (rock.walk.next(*random, row))
            rock.rows.push_back(row);
    if (rock.walk.baseRow(row) && (rock.rows.empty() || row.y == rock.rows.back().y + 1))
        rock.rows.push_back(row);
    paintRows(c, rock.rows, rock.grain, shadows);
}

// Three to seven catalogue pixels mixed toward the pebble's colours: at the frame's
// resolution one small stone, an ellipse over the pixels' extent with an antialiased
// edge, shaded from the left colour to the right one, as opaque as the pixels' mixes
// are on average over it (so that it darkens and lightens the ground as much).
void paintPebble(ScaledCanvas& c, const PebbleRecord& p, int32_t lighter)
{
    const int32_t l = lighter;
    int32_t total = (58 - l) + (83 - l) + (83 - l);
    double left = p.x - 1, right = p.x + 2, top = p.y, bottom = p.y + 1;
    if (p.height > 1) {
        total += (51 - l) + (77 - l) + (51 - l);
        left = p.x - 2;
        top = p.y - 1;
    }
    if (p.width > 2) {
        total += 51 - l;
        right = p.x + 3;
    }
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double rx = (right - left) / 2, ry = (bottom - top) / 2;
    const double opacity = scaled::clampUnit(2.0 * total / 256 / (3.141592653589793 * rx * ry));
    const Frame& f = c.frame;
    const double fx = f.frameX(cx), fy = f.frameY(cy), frx = rx * f.scale, fry = ry * f.scale;
    const int32_t x0 = std::max(0, scaled::floorInt(fx - frx - 1));
    const int32_t x1 = std::min(c.image.width - 1, scaled::floorInt(fx + frx + 1));
    const int32_t y0 = std::max(0, scaled::floorInt(fy - fry - 1));
    const int32_t y1 = std::min(c.image.height - 1, scaled::floorInt(fy + fry + 1));
    const uint32_t leftColour = c.palette.colour(p.leftIndex), rightColour = c.palette.colour(p.rightIndex);
    const double shortest = frx < fry ? frx : fry;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const double dx = (x + 0.5 - fx) / frx, dy = (y + 0.5 - fy) / fry;
            // The distance to the edge in frame pixels, near enough for a small ellipse.
            const double d = (std::sqrt(dx * dx + dy * dy) - 1) * shortest;
            const double cover = scaled::clampUnit(0.5 - d);
            if (cover <= 0)
                continue;
            const uint32_t colour = scaled::mix(leftColour, rightColour, scaled::clampUnit((dx + 1) / 2));
            scaled::blend(c.image, x, y, colour, cover * opacity);
        }
}

// Whether catalogue rectangle [u0, u1) x [v0, v1) reaches into the frame.
bool inFrame(const Frame& f, double u0, double u1, double v0, double v1)
{
    return f.frameX(u1) > 0 && f.frameX(u0) < f.width && f.frameY(v1) > 0 && f.frameY(v0) < f.height;
}

} // namespace

void paintRockFrom(ScaledCanvas& c, GrainStream& random, const AbsentRock& rock, RockShadows* shadows)
{
    const int32_t width = rock.width, height = rock.height, baseY = rock.baseY, centerX = rock.centerX;
    const Frame& f = c.frame;
    // Its outline, shadow and pebble stay within a few widths of its place.
    const double reach = 2.0 * height + width + 12;
    if (!inFrame(f, centerX - reach, centerX + reach, baseY - height - 3, baseY + reach))
        return;
    // The catalogue picture never had this rock: where any of it would reach into the
    // composition it stays out. The outline's edges start within n of the centre and each
    // row moves them out by less than a pixel fewer than the row before; the shadow lies
    // left of the rock, its long axis s, nearly level.
    const int32_t n = static_cast<int32_t>(std::sqrt(static_cast<double>(width + 1))) + 1;
    const double body = n + n * (n - 1) / 2.0 + 2;
    const int32_t s = 2 * height + 5;
    const double shadowLeft = centerX - 2.0 * s - 8, shadowHeight = s / 4.0 + s / 8.0 + width / 8.0 + 8;
    if (land::overlapsComposition(std::min(centerX - body, shadowLeft), centerX + body, baseY - height - 3,
                                  std::max(baseY + 3.0, baseY + shadowHeight)))
        return;
    RockRecord r;
    RockWalk& w = r.walk;
    r.grain = w.begin(random, centerX, baseY, width, height, rock.darkIndex, rock.lightIndex);
    if (height < 3 || width < 4) {
        paintPebble(c, {centerX, baseY, width, height, 0, w.leftIndex, w.rightIndex}, int32_t(random.next() & 7));
        return;
    }
    // The cast shadow, as drawRock's.
    const int32_t g = s / 8 + width / 8 + 1;
    EllipseMark shadow;
    shadow.centerX = w.curRight - ((cosine(shadowAngle) * s) >> 15);
    shadow.centerY = baseY - ((sine(shadowAngle) * s) >> 15);
    shadow.radiusX = s;
    shadow.radiusYFirst = g;
    shadow.radiusYSecond = g;
    shadow.rotation = shadowAngle;
    shadow.band = groundBand;
    shadow.factor = (random.next() & 1) == 0 ? 0 : ellipseFillFactor(int32_t(random.next() & 31), -6);
    if (shadows && shadow.factor != 0)
        shadows->paint(c, {shadow.centerX, shadow.centerY, double(s), double(g), shadowAngle, shadow.factor});
    else
        paintEllipseMark(c, shadow);
    w.drawTurns(random, height);
    paintRock(c, std::move(r), &random, shadows);
}

void recordRock(Scene& scene, RockRecord rock, const RockShadowsRef& shadows)
{
    scene.record->add([rock = std::move(rock), layout = land::layoutSource(scene), shadows](ScaledCanvas& c) {
        // A cut rock walks on with draws of its own.
        GrainStream random(layout, land::rockSalt ^ GrainSource::mix(uint32_t(rock.walk.baseY) * 65599u ^
                                                                       uint32_t(rock.walk.curLeft)));
        paintRock(c, rock, &random, shadows.get());
    });
}

void recordPebble(Scene& scene, const PebbleRecord& pebble)
{
    scene.record->add([pebble, layout = land::layoutSource(scene)](ScaledCanvas& c) {
        // A pebble below the catalogue's frame made no draw: its own grain stands in.
        const int32_t lighter = pebble.lighter >= 0 ? pebble.lighter
                                                    : int32_t(layout.at(land::rockSalt, pebble.x, pebble.y) & 7);
        paintPebble(c, pebble, lighter);
    });
}

void recordAbsentRock(Scene& scene, const AbsentRock& rock, const RockShadowsRef& shadows)
{
    // A rock wholly below the catalogue's frame belongs to a row beyond it: a tall frame
    // shows the rows that follow the nearest one the frame shows instead.
    if (rock.baseY - rock.height >= scene.state.yMax + 1)
        return;
    scene.record->add([rock, layout = land::layoutSource(scene), shadows](ScaledCanvas& c) {
        GrainStream random(layout, land::rockSalt ^ GrainSource::mix(uint32_t(rock.centerX) * 7919u ^
                                                                       uint32_t(rock.baseY) * 65599u ^
                                                                       uint32_t(rock.width) * 31u ^
                                                                       uint32_t(rock.height)));
        paintRockFrom(c, random, rock, shadows.get());
    });
}

} // namespace skyvale::engine
