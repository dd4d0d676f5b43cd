#include "planets/surface_texture_scaled.h"

#include <cmath>
#include <utility>

#include "engine/scaled_canvas.h"
#include "engine/scaled_paint.h"
#include "engine/scene.h"

namespace {

constexpr uint32_t detailSalt = 0x203;

// A tile of smooth value noise in [-1, 1], sampled bilinearly with wrap-around: the
// finer swirls laid over the catalogue's noise. Rows are looked up once per frame row.
class DetailTile {
public:
    static constexpr int32_t size = 128;

    explicit DetailTile(const GrainSource& grain, uint32_t salt)
    {
        for (int32_t j = 0; j < size; ++j)
            for (int32_t i = 0; i < size; ++i)
                values[size_t(j * size + i)] = float(grain.unit(salt, i, j) * 2 - 1);
    }
    struct Row {
        const float* upper;
        const float* lower;
        double fy;
    };
    Row row(double y) const
    {
        const int32_t iy = scaled::floorInt(y);
        const double fy = smooth(y - iy);
        const int32_t y0 = iy & (size - 1);
        return {&values[size_t(y0 * size)], &values[size_t(((y0 + 1) & (size - 1)) * size)], fy};
    }
    static double at(const Row& r, double x)
    {
        const int32_t ix = scaled::floorInt(x);
        const double fx = smooth(x - ix);
        const int32_t x0 = ix & (size - 1), x1 = (x0 + 1) & (size - 1);
        const double top = r.upper[x0] + (r.upper[x1] - r.upper[x0]) * fx;
        const double bottom = r.lower[x0] + (r.lower[x1] - r.lower[x0]) * fx;
        return top + (bottom - top) * r.fy;
    }

private:
    // Smoothed, so that the lattice does not show.
    static double smooth(double f) { return f * f * (3 - 2 * f); }
    std::vector<float> values = std::vector<float>(size_t(size) * size);
};

// The warped noise with a copy of its first row and column after its last, so that a
// bilinear sample needs no wrap of its second texel. The texture doubles the noise by
// halfway means: this is its value at the catalogue's texels.
struct PaddedNoise {
    int32_t side;
    std::vector<uint8_t> bytes; // (side + 1) x (side + 1)

    explicit PaddedNoise(const SurfaceTextureRecord& t) : side(t.side), bytes(size_t(t.side + 1) * size_t(t.side + 1))
    {
        for (int32_t j = 0; j <= side; ++j)
            for (int32_t i = 0; i <= side; ++i)
                bytes[size_t(j * (side + 1) + i)] = t.noise[size_t((j % side) * side + i % side)];
    }
    // Map coordinates within a map's width of the map (the texture spans no more).
    double at(double x, double y) const
    {
        int32_t ix = scaled::floorInt(x), iy = scaled::floorInt(y);
        const double fx = x - ix, fy = y - iy;
        ix = ix < 0 ? ix + side : ix >= side ? ix - side : ix;
        iy = iy < 0 ? iy + side : iy >= side ? iy - side : iy;
        ix = scaled::clampInt(ix, 0, side - 1);
        iy = scaled::clampInt(iy, 0, side - 1);
        const uint8_t* m = bytes.data() + size_t(iy * (side + 1) + ix);
        const double a = m[0], b = m[1], c = m[side + 1], d = m[side + 2];
        const double top = a + (b - a) * fx, bottom = c + (d - c) * fx;
        return top + (bottom - top) * fy;
    }
};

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
    const PaddedNoise noise(t);
    const int32_t k[3] = {int32_t(t.colour & 0xFF), int32_t((t.colour >> 8) & 0xFF), int32_t((t.colour >> 16) & 0xFF)};
    // The swirls come in below the catalogue's texel: a warp of a third of a texel at the
    // size of a catalogue pixel, and a grain of half that size.
    const double warpAmount = 0.35;
    std::vector<float> values;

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
        const DetailTile::Row rowX = warpX.row(v), rowY = warpY.row(v), rowGrain = grain.row(2 * v);
        uint8_t* p = c.image.at(x0, y);
        if (x1 < x0)
            continue;
        // The texture's value along the row: at every pixel, or where a catalogue pixel
        // spans four or more, at every other one and halfway between them (still half a
        // catalogue pixel or finer).
        const int32_t stride = s >= 4 ? 2 : 1;
        values.resize(size_t(x1 - x0 + 2));
        const double u0 = f.catalogueX(x0), du = 1 / s;
        for (int32_t x = x0; x <= x1 + stride - 1; x += stride) {
            const double u = u0 + (x - x0) * du;
            const double tx = (u - left - 0.5) / 2;
            const double wx = DetailTile::at(rowX, u) * warpAmount, wy = DetailTile::at(rowY, u) * warpAmount;
            const double value = noise.at(tx + wx, ty + wy) * (1 + 0.25 * DetailTile::at(rowGrain, 2 * u));
            values[size_t(x - x0)] = float(value);
        }
        if (stride == 2)
            for (int32_t i = 1; i + 1 < int32_t(values.size()) && x0 + i <= x1; i += 2)
                values[size_t(i)] = (values[size_t(i - 1)] + values[size_t(i + 1)]) / 2;
        for (int32_t x = x0; x <= x1; ++x, p += 3) {
            const double fdx = x + 0.5 - fx;
            double coverage = 1;
            if (fdx <= -innerHalf || fdx >= innerHalf) {
                coverage = scaled::clampUnit(fEdge + 0.5 - std::sqrt(fdx * fdx + fdy * fdy));
                if (coverage <= 0)
                    continue;
            }
            const int32_t a = scaled::clampInt(int32_t(values[size_t(x - x0)] * coverage + 0.5), 0, 255);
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
