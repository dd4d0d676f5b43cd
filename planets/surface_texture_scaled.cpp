#include "planets/surface_texture_scaled.h"

#include <utility>
#include <vector>

#include "engine/scaled_canvas.h"
#include "engine/scaled_paint.h"
#include "engine/scene.h"
#include "planets/disc_rows_scaled.h"

namespace skyvale::engine {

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
    const planets::FrameDisc disc(f, t.centerX, t.centerY, t.radius);
    // The texture's top-left texel lies at the disc's bounding square.
    const double left = t.centerX - t.radius + 1, top = t.centerY - t.radius + 1;
    const DetailTile warpX(c.grain, detailSalt), warpY(c.grain, detailSalt + 1), grain(c.grain, detailSalt + 2);
    const PaddedNoise noise(t);
    const int32_t k[3] = {int32_t(t.colour & 0xFF), int32_t((t.colour >> 8) & 0xFF), int32_t((t.colour >> 16) & 0xFF)};
    // The swirls come in below the catalogue's texel: a warp of a third of a texel at the
    // size of a catalogue pixel, and a grain of half that size.
    // Below the catalogue's size that detail is finer than a frame pixel, which averages it
    // away (sampled, it would be grain the catalogue reduced does not have).
    const double detail = s < 1 ? 0 : 1;
    const double warpAmount = 0.35 * detail, grainAmount = 0.25 * detail;
    std::vector<float> values;

    disc.forEachRow(c, [&](const planets::DiscRow& row) {
        const int32_t x0 = row.x0, x1 = row.x1;
        const double v = f.catalogueY(row.y);
        const double ty = (v - top - 0.5) / 2;
        const DetailTile::Row rowX = warpX.row(v), rowY = warpY.row(v), rowGrain = grain.row(2 * v);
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
            const double value = noise.at(tx + wx, ty + wy) * (1 + grainAmount * DetailTile::at(rowGrain, 2 * u));
            values[size_t(x - x0)] = float(value);
        }
        if (stride == 2)
            for (int32_t i = 1; i + 1 < int32_t(values.size()) && x0 + i <= x1; i += 2)
                values[size_t(i)] = (values[size_t(i - 1)] + values[size_t(i + 1)]) / 2;
        disc.forEachPixel(c.image, row, [&](int32_t x, uint8_t* p, double, double coverage) {
            const int32_t a = scaled::clampInt(int32_t(values[size_t(x - x0)] * coverage + 0.5), 0, 255);
            if (a == 0)
                return;
            for (int32_t ch = 0; ch < 3; ++ch)
                p[ch] = uint8_t((p[ch] * (256 - a) + a * k[ch]) >> 8);
        });
    });
}

} // namespace

void recordSurfaceTexture(Scene& scene, SurfaceTextureRecord texture)
{
    scene.record->add([texture = std::move(texture)](ScaledCanvas& c) { paintSurfaceTexture(c, texture); });
}

} // namespace skyvale::engine
