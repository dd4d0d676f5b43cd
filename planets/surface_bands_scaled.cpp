#include "planets/surface_bands_scaled.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/scaled_canvas.h"
#include "engine/scaled_paint.h"
#include "engine/scene.h"

namespace skyvale::engine {

namespace {

constexpr uint32_t bandsSalt = 0x210;

void paintSurfaceBands(ScaledCanvas& c, const SurfaceBandsRecord& bands)
{
    const Frame& f = c.frame;
    const double s = f.scale;
    const SceneState& state = c.state;
    const PaletteBand& band = state.bands[uint32_t(bands.band) % state.bands.size()];
    // The band's rows, open where they reach the catalogue frame's top.
    const double top = band.firstRow <= state.yMin ? -1e300 : f.frameY(band.firstRow);
    const double bottom = band.lastRow >= state.yMax ? 1e300 : f.frameY(band.lastRow + 1.0);
    // The clip circle holds pixels within clipRadius of the centre pixel: to the disc's edge.
    const double clipX = f.frameX(bands.centerX + 0.5), clipY = f.frameY(bands.centerY + 0.5);
    const double clipR = s * (bands.clipRadius + 0.5);
    const double clipR2 = clipR * clipR;

    std::array<uint8_t, 256> brighter{};
    for (int32_t v = 0; v < 256; ++v) {
        const int32_t r = (v * 265 + 128) >> 8;
        brighter[size_t(v)] = uint8_t(r > 255 ? 255 : r);
    }
    const int32_t cosR = cosine(bands.rotation), sinR = sine(bands.rotation);
    const double cr = cosR / 32768.0, sr = sinR / 32768.0;
    const bool upright = cosR == 32768 && sinR == 0;
    // Where a point's pixel centre lies from the exact curve (the shifted products round down).
    const double biasX = upright ? 0 : 0.5 - 0.5 * cr + 0.5 * sr;
    const double biasY = upright ? 0 : -0.5 - 0.5 * cr - 0.5 * sr;
    // Each catalogue step brightens one catalogue pixel somewhere in its 4 x 4 jitter
    // window: here as many frame pixels, spread over the same window in squares of a
    // third of a catalogue pixel (one pixel up to 1080p) so that large frames stay fast.
    const int32_t dot = s < 4.5 ? 1 : int32_t(s / 3 + 0.5);
    const double perStep = s * s / (dot * dot);
    GrainStream random(c.grain, bandsSalt);
    uint8_t* const pixels = c.image.pixels();
    const int32_t stride = c.image.stride;
    double owed = 0;

    int32_t arcIndex = 0;
    for (const SurfaceBandsRecord::Arc& arc : bands.arcs) {
        if ((++arcIndex & 15) == 0 && c.cancelled())
            return;
        int32_t step = 57 / arc.jitterRadius;
        step = step < 1 ? 1 : step;
        int32_t nextQuarter = 512;
        if (arc.startAngle > 512)
            nextQuarter = 512 + (arc.startAngle - 512 + 1023) / 1024 * 1024;
        for (int32_t t = arc.startAngle; t <= arc.endAngle; t += step) {
            if (t >= nextQuarter) {
                if (t == nextQuarter)
                    t += 1;
                nextQuarter += 1024;
            }
            const double p = arc.radiusX * (cosine(t) / 32768.0), q = arc.radiusY * (sine(t) / 32768.0);
            // The window's catalogue pixels: the point's pixel and -1..+2 about it.
            const double u = arc.centerX + p * cr - q * sr + biasX - 1.5;
            const double v = bands.centerY + q * cr + p * sr + biasY - 1.5;
            const double fx = f.frameX(u), fy = f.frameY(v), span = 4 * s;
            owed += perStep;
            const int32_t dots = int32_t(owed);
            owed -= dots;
            // Windows wholly outside the disc or the frame pass over their draw, so that the
            // rest of the bands keep their grain.
            const double wx1 = fx + span, wy1 = fy + span;
            const double far = std::max(std::fabs(fx - clipX), std::fabs(wx1 - clipX)),
                         farY = std::max(std::fabs(fy - clipY), std::fabs(wy1 - clipY));
            const double nearX = fx > clipX ? fx - clipX : wx1 < clipX ? clipX - wx1 : 0;
            const double nearY = fy > clipY ? fy - clipY : wy1 < clipY ? clipY - wy1 : 0;
            if (nearX * nearX + nearY * nearY > clipR2 || wx1 < 0 || wy1 < 0 || fx >= c.image.width ||
                fy >= c.image.height || wy1 < top || fy >= bottom) {
                random.next();
                continue;
            }
            // Inside everything: no test per pixel.
            const bool inside = far * far + farY * farY <= clipR2 && fx >= 0 && fy >= 0 &&
                                wx1 < c.image.width && wy1 < c.image.height && fy >= top && wy1 < bottom;
            // The window's dots from a short generator of its own, seeded from the stream.
            uint32_t dotState = random.next() | 1u;
            for (int32_t i = 0; i < dots; ++i) {
                dotState ^= dotState << 13;
                dotState ^= dotState >> 17;
                dotState ^= dotState << 5;
                const uint32_t r = dotState;
                const double x = fx + (span - dot) * ((r & 0xFFFF) * (1.0 / 65536));
                const double y = fy + (span - dot) * ((r >> 16) * (1.0 / 65536));
                if (inside) {
                    const int32_t x0 = int32_t(x), y0 = int32_t(y);
                    for (int32_t py = y0; py < y0 + dot; ++py) {
                        uint8_t* px = pixels + int64_t(py) * stride + 3 * int64_t(x0);
                        for (int32_t qx = 0; qx < dot; ++qx, px += 3) {
                            px[0] = brighter[px[0]];
                            px[1] = brighter[px[1]];
                            px[2] = brighter[px[2]];
                        }
                    }
                    continue;
                }
                if (x < 0 || y < 0 || x + dot > c.image.width || y + dot > c.image.height)
                    continue;
                const int32_t x0 = int32_t(x), y0 = int32_t(y);
                for (int32_t py = y0; py < y0 + dot; ++py) {
                    const double cy = py + 0.5;
                    if (cy < top || cy >= bottom)
                        continue;
                    uint8_t* px = pixels + int64_t(py) * stride + 3 * int64_t(x0);
                    for (int32_t qx = x0; qx < x0 + dot; ++qx, px += 3) {
                        const double dx = qx + 0.5 - clipX, dy = cy - clipY;
                        if (dx * dx + dy * dy > clipR2)
                            continue;
                        px[0] = brighter[px[0]];
                        px[1] = brighter[px[1]];
                        px[2] = brighter[px[2]];
                    }
                }
            }
        }
    }
}

} // namespace

void recordSurfaceBands(Scene& scene, SurfaceBandsRecord bands)
{
    scene.record->add([bands = std::move(bands)](ScaledCanvas& c) { paintSurfaceBands(c, bands); });
}

} // namespace skyvale::engine
