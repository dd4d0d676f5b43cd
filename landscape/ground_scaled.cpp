#include "landscape/ground_scaled.h"

#include "engine/scaled_canvas.h"
#include "engine/scene.h"
#include "landscape/land_paint.h"

namespace skyvale::engine {

namespace {

constexpr int32_t firstGroundIndex = 128;
constexpr int32_t lastGroundIndex = 159;

void paintHaze(ScaledCanvas& c, const HazeRecord& h)
{
    const Frame& f = c.frame;
    // The weight grows linearly through the rows' centres, so each catalogue row keeps
    // its mean and the steps between rows go.
    const int32_t y0 = scaled::clampInt(scaled::floorInt(f.frameY(h.horizonY - h.rows)), 0, c.image.height);
    const int32_t y1 = scaled::clampInt(scaled::floorInt(f.frameY(h.horizonY) - 0.5), -1, c.image.height - 1);
    for (int32_t y = y0; y <= y1; ++y) {
        const double v = f.catalogueY(y);
        const double alpha = (v - h.horizonY + h.rows + 0.5) * h.step / 256;
        // The top row of the band only as far as the band covers it.
        const double top = scaled::clampUnit(y + 1 - f.frameY(h.horizonY - h.rows));
        for (int32_t x = 0; x < c.image.width; ++x)
            scaled::blend(c.image, x, y, h.colour, alpha * top);
    }
}

void paintGround(ScaledCanvas& c, const GroundRecord& g)
{
    const Frame& f = c.frame;
    const double horizon = f.frameY(g.horizonY);
    const int32_t y0 = scaled::clampInt(scaled::floorInt(horizon), 0, c.image.height);
    for (int32_t y = y0; y < c.image.height; ++y) {
        if ((y & 63) == 0 && c.cancelled())
            return;
        // Row horizonY + r of the catalogue at its centre; below the catalogue's frame the
        // ramp and its grain go on, held to the ground's band.
        const double r = f.catalogueY(y) - 0.5 - g.horizonY;
        const int32_t base = scaled::floorInt(g.base + g.slope * r + 0.5);
        const int32_t range = scaled::floorInt(g.range + g.growth * r + 0.5);
        // The horizon's row only as far as the ground covers it.
        const double cover = scaled::clampUnit(y + 1 - horizon);
        const land::RowNoise noise(c.grain, land::groundSalt, y);
        const land::GrainSpan span = land::grainSpan(range, f.scale);
        uint8_t* p = c.image.at(0, y);
        for (int32_t x = 0; x < c.image.width; ++x, p += 3) {
            const int32_t grain = span.range > 0 ? span.offset + noise.below(x, span.range) : 0;
            const int32_t index = scaled::clampInt((base + grain) >> 8, firstGroundIndex, lastGroundIndex);
            const auto& e = c.palette.entries[uint32_t(index)];
            if (cover >= 1) {
                p[0] = e[0];
                p[1] = e[1];
                p[2] = e[2];
            } else {
                scaled::blend(c.image, x, y, scaled::rgb(e[2], e[1], e[0]), cover);
            }
        }
    }
}

} // namespace

void recordHaze(Scene& scene, const HazeRecord& haze)
{
    scene.record->add([haze](ScaledCanvas& c) { paintHaze(c, haze); });
}

void recordGround(Scene& scene, const GroundRecord& ground)
{
    scene.record->add([ground](ScaledCanvas& c) { paintGround(c, ground); });
}

} // namespace skyvale::engine
