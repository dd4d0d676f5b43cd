#include "landscape/rock_shadows_scaled.h"

#include <algorithm>
#include <cmath>

#include "engine/random.h"
#include "engine/scaled_canvas.h"
#include "engine/scaled_paint.h"
#include "engine/scene.h"

namespace skyvale::engine {

namespace {

constexpr int32_t groundBand = 4;

} // namespace

void RockShadows::begin(const ScaledCanvas& c)
{
    const PaletteBand& band = c.state.bands[groundBand];
    width_ = c.image.width;
    firstRow_ = scaled::clampInt(scaled::floorInt(c.frame.frameY(band.firstRow)), 0, c.image.height);
    rows_ = c.image.height - firstRow_;
    dark_.assign(size_t(width_) * size_t(rows_), 0);
}

void RockShadows::release()
{
    std::vector<uint8_t>().swap(dark_);
    rows_ = 0;
}

void RockShadows::paint(ScaledCanvas& c, const RockShadow& s)
{
    if (s.factor >= 256 || s.radiusX <= 0 || s.radiusY <= 0 || rows_ == 0)
        return;
    const Frame& f = c.frame;
    const double cosR = cosine(s.rotation) / 32768.0, sinR = sine(s.rotation) / 32768.0;
    const double rx = s.radiusX, ry = s.radiusY;
    // The edge softens over a catalogue pixel, and never less than a frame pixel.
    const double soft = std::max(1.0 / f.scale, 1.0);
    const double ex = std::sqrt(rx * cosR * rx * cosR + ry * sinR * ry * sinR) + soft;
    const double ey = std::sqrt(rx * sinR * rx * sinR + ry * cosR * ry * cosR) + soft;
    // The ground band's rows: the catalogue's fill is held to them, open at the frame's bottom.
    const PaletteBand& band = c.state.bands[groundBand];
    const double bandTop = band.firstRow <= c.state.yMin ? -1e9 : double(band.firstRow);
    const double bandBottom = band.lastRow >= c.state.yMax ? 1e9 : band.lastRow + 1.0;
    const int32_t x0 = std::max(0, scaled::floorInt(f.frameX(s.centerX - ex)));
    const int32_t x1 = std::min(c.image.width - 1, scaled::floorInt(f.frameX(s.centerX + ex)));
    const int32_t y0 = std::max(firstRow_, scaled::floorInt(f.frameY(std::max(s.centerY - ey, bandTop))));
    const int32_t y1 = std::min(c.image.height - 1, scaled::floorInt(f.frameY(std::min(s.centerY + ey, bandBottom))));
    const double strength = (256 - s.factor) / 256.0;
    // Where d, the ellipse's own radius at a point, can give any cover at all, and where it
    // gives full cover: the soft band is at most soft / 2 wide either side of d = 1 along
    // the gradient of d, which is at most 1 / min(rx, ry).
    const double edge = soft / (2 * std::min(rx, ry));
    const double outer = 1 + edge * 1.01, inner = 1 - edge * 1.01;
    const double inner2 = inner > 0 ? inner * inner : 0;
    // Row by row, (p / rx)^2 + (q / ry)^2 = outer^2 is a quadratic in dx: A dx^2 + B dx + C.
    const double A = cosR * cosR / (rx * rx) + sinR * sinR / (ry * ry);
    const double mixed = 2 * cosR * sinR * (1 / (rx * rx) - 1 / (ry * ry));
    const double D = sinR * sinR / (rx * rx) + cosR * cosR / (ry * ry);
    for (int32_t y = y0; y <= y1; ++y) {
        const double v = f.catalogueY(y);
        if (v < bandTop || v >= bandBottom)
            continue;
        const double dy = v - s.centerY;
        const double B = mixed * dy, C = D * dy * dy - outer * outer;
        const double discriminant = B * B - 4 * A * C;
        if (discriminant <= 0)
            continue;
        const double root = std::sqrt(discriminant);
        const int32_t from = std::max(x0, scaled::floorInt(f.frameX(s.centerX + (-B - root) / (2 * A))));
        const int32_t to = std::min(x1, scaled::floorInt(f.frameX(s.centerX + (-B + root) / (2 * A))));
        uint8_t* dark = &dark_[size_t(y - firstRow_) * size_t(width_)];
        uint8_t* p = c.image.at(0, y);
        for (int32_t x = from; x <= to; ++x) {
            const double dx = f.catalogueX(x) - s.centerX;
            const double a = (dx * cosR + dy * sinR) / rx, b = (dy * cosR - dx * sinR) / ry;
            const double d2 = a * a + b * b;
            double cover = 1;
            if (d2 >= inner2) {
                // The distance to the edge in catalogue units, from the gradient of d.
                const double d = std::sqrt(d2);
                const double ga = a / rx, gb = b / ry;
                const double gradient = d > 1e-9 ? std::sqrt(ga * ga + gb * gb) / d : 1 / std::min(rx, ry);
                cover = scaled::clampUnit(0.5 - (d - 1) / gradient / soft);
                if (cover <= 0)
                    continue;
            }
            const double target = strength * cover;
            const double applied = dark[x] / 255.0;
            if (target <= applied)
                continue;
            const double k = (1 - target) / (1 - applied);
            uint8_t* q = p + 3 * x;
            for (int32_t i = 0; i < 3; ++i)
                q[i] = scaled::toByte(q[i] * k);
            dark[x] = uint8_t(target * 255 + 0.5);
        }
    }
}

RockShadowsRef recordRockShadowsBegin(Scene& scene)
{
    if (!scene.record)
        return nullptr;
    auto shadows = std::make_shared<RockShadows>();
    scene.record->add([shadows](ScaledCanvas& c) { shadows->begin(c); });
    return shadows;
}

void recordRockShadowsEnd(Scene& scene, const RockShadowsRef& shadows)
{
    if (scene.record && shadows)
        scene.record->add([shadows](ScaledCanvas&) { shadows->release(); });
}

void recordRockShadow(Scene& scene, const RockShadowsRef& shadows, const RockShadow& shadow)
{
    scene.record->add([shadows, shadow](ScaledCanvas& c) { shadows->paint(c, shadow); });
}

} // namespace skyvale::engine
