#include "landscape/height_field_scaled.h"

#include <utility>

#include "engine/scaled_canvas.h"
#include "engine/scene.h"
#include "landscape/land_paint.h"

namespace skyvale::engine {

namespace {

constexpr int32_t mapSize = 64;
constexpr int32_t rowLength = mapSize + 1; // the first column repeated after the last
// The catalogue's rays advance one sub-row a step up to this depth and two beyond it,
// sampling the map one or two sub-rows before the depth they project at; the last
// projects at the deepest.
constexpr double farDepth = 600;
constexpr double deepest = 1201;
// The share of a frame row the projection may move between two steps.
constexpr double stepRows = 1.0;

// One depth every ray of the frame samples: where, and how its samples project.
struct Step {
    int64_t sampleZ;   // in 1/4096 of a map row's sixteenth (z x 4096)
    double groundTop;  // the frame row a map value of 0 projects to
    double rise;       // frame rows per 1/256 of a map value
    double highestTop; // the frame row the step's highest sample projects to
    double laterTop;   // the highest any step from this one on can reach
    int64_t detailZ;   // the detail's depth in the map, as sampleZ
    int32_t detail;    // its weight, 0 .. 256
};

// The map a fourth of its size again, a fourth as high: the relief a tall frame shows
// nearer than the catalogue's bottom row, where one map cell would fill much of the frame.
constexpr int32_t detailScale = 4;

// The map's rows blended at depth zFixed (as Step::sampleZ), one value a column and the
// first repeated after the last, in 1/256 of a map value; returns the highest.
int32_t blendRows(const TerrainRecord& t, int64_t zFixed, std::vector<uint16_t>& rows)
{
    const int32_t r0 = int32_t(zFixed >> 16);
    const int32_t fr = int32_t((zFixed >> 8) & 255);
    const uint8_t* near = &t.map[size_t(r0 & (mapSize - 1)) * mapSize];
    const uint8_t* far = &t.map[size_t((r0 + 1) & (mapSize - 1)) * mapSize];
    int32_t highest = 0;
    for (int32_t c = 0; c < mapSize; ++c) {
        const int32_t v = near[c] * 256 + (far[c] - near[c]) * fr;
        rows.push_back(uint16_t(v));
        highest = v > highest ? v : highest;
    }
    rows.push_back(rows[rows.size() - mapSize]);
    return highest;
}

// The steps from the depth where the highest terrain meets the frame's bottom edge to
// the catalogue's deepest, close enough that no step moves the projection by more than
// stepRows of a frame row, and never coarser than the catalogue's steps.
std::vector<Step> raySteps(const Frame& f, const TerrainRecord& t, std::vector<uint16_t>& rows,
                           std::vector<uint16_t>& detailRows)
{
    const double eye = t.view.eyeHeight / 4096.0; // the eye's height over map value 0, in rows x 4
    const double distance = t.view.viewDistance;
    const double bottom = (f.height - f.originY) / f.scale;
    double z = (eye - 255.0 / 4) * distance / (bottom - t.view.eyeRow) * 0.98;
    const double compositionDepth = eye * distance / (480 - t.view.eyeRow);
    if (z < 1)
        z = 1;
    std::vector<Step> steps;
    while (z <= deepest) {
        // The catalogue samples a step before it projects; the lag grows from one sub-row
        // to two where its steps do.
        const double lag = 1 + scaled::clampUnit((z - farDepth + 10) / 20);
        const double sampleZ = z - lag > 0 ? z - lag : 0;
        // The map's rows blended at the sample's depth, in 1/256 of a map value.
        const int64_t zFixed = int64_t(sampleZ * 4096 + 0.5);
        int32_t highest = blendRows(t, zFixed, rows);
        // Nearer than the catalogue's bottom row the detail comes in, from 1 / 1.2 of its
        // depth (where little of the terrain's heights reaches up into the composition) to
        // 1 / 2.5, where it is whole.
        const int32_t detail = scaled::clampInt(scaled::floorInt((compositionDepth / z - 1.2) / 1.3 * 256), 0, 256);
        const int64_t detailZ = zFixed * detailScale;
        detailRows.resize(rows.size() - rowLength);
        if (detail > 0)
            blendRows(t, detailZ + int64_t(mapSize / 2 + 7) * 65536, detailRows); // other rows than the map's own here
        else
            detailRows.resize(rows.size());
        highest += (detail * 255 * 128 / detailScale) >> 8;
        const double rise = f.scale * distance / (4 * z) / 256;
        const double groundTop = f.frameY(t.view.eyeRow + eye * distance / z);
        steps.push_back({zFixed, groundTop, rise, groundTop - rise * highest, 0, detailZ, detail});
        double dz = stepRows * z * z / (f.scale * distance * eye);
        const double coarsest = z < farDepth ? 1 : 2;
        dz = dz > coarsest ? coarsest : dz;
        z += dz;
    }
    double later = 1e9;
    for (size_t k = steps.size(); k-- > 0;) {
        later = steps[k].highestTop < later ? steps[k].highestTop : later;
        steps[k].laterTop = later;
    }
    return steps;
}

// A colour shaded by map value m: 128 keeps it, lower darkens toward half, higher
// lightens toward white; as channel x gain + lift, both in 1/65536. m256 is m in 1/256.
struct Shade {
    int32_t gain, lift;
    explicit Shade(int32_t m256)
    {
        gain = m256 <= 32768 ? m256 + 32768 : 98304 - m256;
        lift = m256 <= 32768 ? 0 : 255 * (m256 - 32768);
    }
    int32_t operator()(int32_t channel) const { return (channel * gain + lift + 32768) >> 16; }
};

// One frame column painted from the bottom up, each pixel once: stretches of terrain
// cover parts of pixels, and a pixel is written when covered whole; the last one is
// mixed with what lay under it.
class ColumnPainter {
public:
    ColumnPainter(ScaledCanvas& c, int32_t x, int32_t groundRow, const std::vector<uint32_t>& horizon)
        : c_(c), x_(x), groundRow_(groundRow), horizon_(horizon), row_(c.image.height - 1)
    {
    }

    // Terrain of map value m256 / 256 from frame row top (continuous) down to where the
    // last ended.
    void stretch(double top, int32_t m256)
    {
        const Shade shade(m256);
        // The pixel left partly covered by the stretches before.
        if (covered_ > 0) {
            if (!cover(top, shade))
                return;
        }
        // Pixels covered whole.
        const int32_t stride = c_.image.stride;
        uint8_t* p = c_.image.at(x_, 0) + ptrdiff_t(row_) * stride;
        for (; row_ >= 0 && row_ >= top; --row_, p -= stride) {
            uint8_t base[3];
            baseColour(base, p);
            p[0] = uint8_t(shade(base[0]));
            p[1] = uint8_t(shade(base[1]));
            p[2] = uint8_t(shade(base[2]));
        }
        bottom_ = row_ + 1;
        if (row_ >= 0 && top < bottom_)
            cover(top, shade);
    }

    // Mixes the pixel left partly covered with what lies under it.
    void finish()
    {
        if (row_ >= 0 && covered_ > 0)
            write(covered_);
    }

private:
    // Adds the stretch's part of the current pixel; true when it covered the pixel's top.
    bool cover(double top, const Shade& shade)
    {
        const double from = top > row_ ? top : row_;
        const int32_t share = int32_t((bottom_ - from) * 256 + 0.5);
        if (share > 0) {
            uint8_t base[3];
            baseColour(base, c_.image.at(x_, row_));
            for (int32_t k = 0; k < 3; ++k)
                sum_[k] += shade(base[k]) * share;
            covered_ += share;
        }
        bottom_ = from;
        if (top > row_)
            return false;
        write(covered_ > 256 ? covered_ : 256);
        return true;
    }

    // The colour under the terrain at the current row, blue, green, red.
    void baseColour(uint8_t* bgr, const uint8_t* p) const
    {
        if (row_ >= groundRow_) {
            bgr[0] = p[0];
            bgr[1] = p[1];
            bgr[2] = p[2];
            return;
        }
        // Terrain above the ground takes the horizon's colours, jittered sideways by
        // -3 .. +1 catalogue columns.
        const double s = c_.frame.scale;
        int32_t from = x_ + scaled::floorInt(s * (5 * c_.grain.unit(land::terrainJitterSalt, x_, row_) - 3));
        from = scaled::clampInt(from, 0, c_.image.width - 1);
        const uint32_t colour = horizon_[size_t(from)];
        bgr[0] = uint8_t(colour);
        bgr[1] = uint8_t(colour >> 8);
        bgr[2] = uint8_t(colour >> 16);
    }

    // The pixel from the stretches' sums, over what lay under it where they left some
    // of it uncovered (covered in 1/256).
    void write(int32_t covered)
    {
        uint8_t* p = c_.image.at(x_, row_);
        if (covered == 256) {
            for (int32_t k = 0; k < 3; ++k)
                p[k] = uint8_t((sum_[k] + 128) >> 8);
        } else {
            const int32_t under = covered < 256 ? 256 - covered : 0;
            const int32_t total = covered < 256 ? 256 : covered;
            for (int32_t k = 0; k < 3; ++k)
                p[k] = uint8_t((sum_[k] + p[k] * under + total / 2) / total);
        }
        sum_[0] = sum_[1] = sum_[2] = 0;
        covered_ = 0;
        bottom_ = row_;
        --row_;
    }

    ScaledCanvas& c_;
    int32_t x_;
    int32_t groundRow_; // frame rows from here down show the ground under the terrain
    const std::vector<uint32_t>& horizon_;
    int32_t row_;          // the pixel being covered
    double bottom_ = 1e9;  // where the last stretch ended (frame rows)
    int32_t sum_[3] = {0, 0, 0}; // blue, green, red, times their cover in 1/256
    int32_t covered_ = 0;
};

void paintTerrain(ScaledCanvas& c, const TerrainRecord& t)
{
    const Frame& f = c.frame;
    const int32_t width = c.image.width;
    std::vector<uint16_t> rows, detailRows;
    const std::vector<Step> steps = raySteps(f, t, rows, detailRows);

    // The horizon row's colours, read before any terrain is painted.
    const int32_t horizonRow = scaled::clampInt(scaled::floorInt(f.frameY(t.horizonY + 0.5)), 0, c.image.height - 1);
    std::vector<uint32_t> horizon(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x)
        horizon[size_t(x)] = c.image.getPixel(x, horizonRow);
    // Rows whose centres lie below the catalogue's horizon row show the ground.
    const int32_t groundRow = scaled::floorInt(f.frameY(t.horizonY + 1) - 0.5) + 1;

    for (int32_t x = 0; x < width; ++x) {
        if ((x & 63) == 0 && c.cancelled())
            return;
        // The catalogue casts the ray of column x at x. The map's columns per sub-row, in
        // 1/2^20; times depths in 1/4096 of a sub-row.
        const double u = f.catalogueX(x) - 0.5;
        const int64_t across = int64_t((2 * u - t.width) / (t.view.viewDistance * 64.0) * 65536 * 16 +
                                       (u * 2 >= t.width ? 0.5 : -0.5));
        ColumnPainter column(c, x, groundRow, horizon);
        double reached = c.image.height; // the highest frame row painted so far
        for (size_t k = 0; k < steps.size(); ++k) {
            const Step& st = steps[k];
            if (st.highestTop >= reached)
                continue;
            if (st.laterTop >= reached)
                break;
            // in 1/2^32 of a map column
            const int64_t position = across * st.sampleZ;
            const int32_t cell = int32_t((position >> 32) & (mapSize - 1));
            const int32_t fx = int32_t((position >> 16) & 65535);
            const uint16_t* row = &rows[k * rowLength];
            // in 1/2^24 of a map value
            int64_t m = (int64_t(row[cell]) << 16) + int64_t(row[cell + 1] - row[cell]) * fx;
            if (st.detail > 0) {
                const int64_t at = across * st.detailZ;
                const int32_t dc = int32_t((at >> 32) & (mapSize - 1));
                const int32_t dfx = int32_t((at >> 16) & 65535);
                const uint16_t* drow = &detailRows[k * rowLength];
                const int64_t d = (int64_t(drow[dc]) << 16) + int64_t(drow[dc + 1] - drow[dc]) * dfx;
                m += ((d - (int64_t(128) << 24)) / detailScale) * st.detail / 256;
                m = m < 0 ? 0 : m > (int64_t(255) << 24) ? int64_t(255) << 24 : m;
            }
            // The catalogue paints a stretch up to the top of the row its projection falls
            // in: half a row higher than the projection, on average.
            double top = st.groundTop - st.rise * (double(m) * (1.0 / 65536)) - 0.5 * f.scale;
            if (top >= reached)
                continue;
            if (top < 0)
                top = 0;
            column.stretch(top, int32_t(m >> 16));
            reached = top;
            if (top <= 0)
                break;
        }
        column.finish();
    }
}

} // namespace

void recordTerrain(Scene& scene, TerrainRecord terrain)
{
    scene.record->add([terrain = std::move(terrain)](ScaledCanvas& c) { paintTerrain(c, terrain); });
}

} // namespace skyvale::engine
