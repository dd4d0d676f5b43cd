#include "planets/surface_texture_scaled.h"

#include <cmath>
#include <utility>

#include "engine/scaled_canvas.h"
#include "engine/scaled_paint.h"
#include "engine/scene.h"

namespace {

constexpr uint32_t detailSalt = 0x203;

// A tile of smooth value noise in [-1, 1], sampled bilinearly with wrap-around: the
// finer swirls laid over the catalogue's noise.
class DetailTile {
public:
    static constexpr int32_t size = 128;

    explicit DetailTile(const GrainSource& grain, uint32_t salt)
    {
        for (int32_t j = 0; j < size; ++j)
            for (int32_t i = 0; i < size; ++i)
                values[size_t(j * size + i)] = float(grain.unit(salt, i, j) * 2 - 1);
    }
    double at(double x, double y) const
    {
        const int32_t ix = scaled::floorInt(x), iy = scaled::floorInt(y);
        double fx = x - ix, fy = y - iy;
        // Smoothed, so that the lattice does not show.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        const int32_t x0 = ix & (size - 1), y0 = iy & (size - 1);
        const int32_t x1 = (x0 + 1) & (size - 1), y1 = (y0 + 1) & (size - 1);
        const double a = values[size_t(y0 * size + x0)], b = values[size_t(y0 * size + x1)];
        const double c = values[size_t(y1 * size + x0)], d = values[size_t(y1 * size + x1)];
        const double top = a + (b - a) * fx, bottom = c + (d - c) * fx;
        return top + (bottom - top) * fy;
    }

private:
    std::vector<float> values = std::vector<float>(size_t(size) * size);
};

// The warped noise at map coordinates (x, y), bilinear with wrap-around (the texture is
// the noise doubled by halfway means, which is this at the catalogue's texels).
double noiseAt(const SurfaceTextureRecord& t, double x, double y)
{
    const int32_t n = t.side;
    const int32_t ix = scaled::floorInt(x), iy = scaled::floorInt(y);
    const double fx = x - ix, fy = y - iy;
    const int32_t x0 = ((ix % n) + n) % n, y0 = ((iy % n) + n) % n;
    const int32_t x1 = x0 + 1 == n ? 0 : x0 + 1, y1 = y0 + 1 == n ? 0 : y0 + 1;
    const uint8_t* m = t.noise.data();
    const double a = m[y0 * n + x0], b = m[y0 * n + x1], c = m[y1 * n + x0], d = m[y1 * n + x1];
    const double top = a + (b - a) * fx, bottom = c + (d - c) * fx;
    return top + (bottom - top) * fy;
}

void paintSurfaceTexture(ScaledCanvas& c, const SurfaceTextureRecord& t)
{
    if (t.radius < 1 || t.side < 1 || t.noise.size() < size_t(t.side) * size_t(t.side))
        return;
    const Frame& f = c.frame;
    const double s = f.scale;
    const double cu = t.centerX + 0.5, cv = t.centerY + 0.5;
    const double fx = f.frameX(cu), fy = f.frameY(cv), fEdge = s * (t.radius - 0.5);
    if (fx + fEdge + 1 < 0 || fx - fEdge - 1 > c.image.width)
        return;
    const int32_t y0 = scaled::clampInt(scaled::floorInt(fy - fEdge - 1), 0, c.image.height);
    int32_t y1 = scaled::clampInt(scaled::floorInt(fy + fEdge + 1), -1, c.image.height - 1);
    y1 = scaled::clampInt(y1, -1, scaled::floorInt(f.frameY(c.state.horizonY) - 0.5));
    // The texture's top-left texel lies at the disc's bounding square.
    const double left = t.centerX - t.radius + 1, top = t.centerY - t.radius + 1;
    const DetailTile warpX(c.grain, detailSalt), warpY(c.grain, detailSalt + 1), grain(c.grain, detailSalt + 2);
    const int32_t k[3] = {int32_t(t.colour & 0xFF), int32_t((t.colour >> 8) & 0xFF), int32_t((t.colour >> 16) & 0xFF)};
    // The swirls come in below the catalogue's texel: a warp of a third of a texel at the
    // size of a catalogue pixel, and a grain of half that size.
    const double warpAmount = 0.35;

    for (int32_t y = y0; y <= y1; ++y) {
        if ((y & 15) == 0 && c.cancelled())
            return;
        const double fdy = y + 0.5 - fy;
        const double outer = fEdge + 0.5;
        if (fdy * fdy >= outer * outer)
            continue;
        const double half = std::sqrt(outer * outer - fdy * fdy);
        const int32_t x0 = scaled::clampInt(scaled::floorInt(fx - half), 0, c.image.width);
        const int32_t x1 = scaled::clampInt(scaled::floorInt(fx + half), -1, c.image.width - 1);
        const double inner = fEdge - 0.5;
        const double innerHalf = inner * inner > fdy * fdy ? std::sqrt(inner * inner - fdy * fdy) : -1;
        const double v = f.catalogueY(y);
        const double ty = (v - top - 0.5) / 2;
        uint8_t* p = c.image.at(x0, y);
        for (int32_t x = x0; x <= x1; ++x, p += 3) {
            const double fdx = x + 0.5 - fx;
            double coverage = 1;
            if (fdx <= -innerHalf || fdx >= innerHalf) {
                coverage = scaled::clampUnit(fEdge + 0.5 - std::sqrt(fdx * fdx + fdy * fdy));
                if (coverage <= 0)
                    continue;
            }
            const double u = f.catalogueX(x);
            const double tx = (u - left - 0.5) / 2;
            const double wx = warpX.at(u, v) * warpAmount, wy = warpY.at(u, v) * warpAmount;
            double value = noiseAt(t, tx + wx, ty + wy);
            value *= 1 + 0.25 * grain.at(2 * u, 2 * v);
            const int32_t a = scaled::clampInt(int32_t(value * coverage + 0.5), 0, 255);
            if (a == 0)
                continue;
            for (int32_t ch = 0; ch < 3; ++ch)
                p[ch] = uint8_t((p[ch] * (256 - a) + a * k[ch]) >> 8);
        }
    }
}

} // namespace

void recordSurfaceTexture(Scene& scene, SurfaceTextureRecord texture)
{
    scene.record->add([texture = std::move(texture)](ScaledCanvas& c) { paintSurfaceTexture(c, texture); });
}
