#include "landscape/height_field.h"

#include <memory>
#include <new>
#include <vector>

#include "engine/grey_map.h"
#include "engine/random.h"
#include "engine/scene_buffers.h"
#include "engine/scene_state.h"

namespace {

constexpr int32_t mapSize = 64;
constexpr int32_t mapMask = mapSize - 1;
constexpr int32_t paddedSize = mapSize + 1;

inline int32_t shadeChannel(int32_t c, int32_t s)
{
    if (s <= 128)
        return (c * (s + 128)) >> 8;
    return c + (((255 - c) * (s - 128)) >> 8);
}

// The map as the rays read it: the first row and column repeated after the last, so a
// sample's four corners need no wrapping, and for every pair of rows the highest h a
// sample between them can give (a bilinear sample never exceeds its highest corner).
struct RayMap {
    uint8_t cells[paddedSize * paddedSize];
    int32_t rowBound[mapSize];

    explicit RayMap(const uint8_t* map)
    {
        for (int32_t r = 0; r < paddedSize; ++r)
            for (int32_t c = 0; c < paddedSize; ++c)
                cells[r * paddedSize + c] = map[(r & mapMask) * mapSize + (c & mapMask)];
        int32_t rowMax[mapSize];
        for (int32_t r = 0; r < mapSize; ++r) {
            int32_t highest = 0;
            for (int32_t c = 0; c < mapSize; ++c)
                highest = map[r * mapSize + c] > highest ? map[r * mapSize + c] : highest;
            rowMax[r] = highest;
        }
        for (int32_t r = 0; r < mapSize; ++r) {
            const int32_t next = rowMax[(r + 1) & mapMask];
            rowBound[r] = (rowMax[r] > next ? rowMax[r] : next) * 1024;
        }
    }

    // The bilinear sample at sideways position posX between rows row and row + 1, sub
    // sixteenths of the way to the second: 0 .. 255 * 65536.
    int32_t sample(int32_t posX, int32_t row, int32_t sub) const
    {
        const int32_t cell = (posX >> 18) & mapMask;
        const int32_t fx = (posX >> 10) & 255;
        const uint8_t* p = cells + row * paddedSize + cell;
        const int32_t a0 = p[0], a1 = p[1], b0 = p[paddedSize], b1 = p[paddedSize + 1];
        const int32_t top = (a1 - a0) * fx + a0 * 256;
        const int32_t bottom = (b1 - b0) * fx + b0 * 256;
        return (bottom - top) * (sub * 16) + top * 256;
    }
};

// One column's ray and what it has painted so far.
struct Ray {
    const RayMap& map;
    const HeightFieldView& view;
    const uint32_t* horizonColour;
    int32_t x;
    int32_t dirX;
    int32_t posX = 0;
    int32_t paintRow = sceneHeight - 1;
    int32_t sightLine;
    int32_t sightSlope;
    int32_t lastNum = 0, lastZ = 0;
    uint32_t topColour = 0;

    Ray(const RayMap& m, const HeightFieldView& v, const uint32_t* horizon, int32_t column)
        : map(m), view(v), horizonColour(horizon), x(column),
          dirX(rayStepX(column, sceneWidth, v.viewDistance)), sightLine(v.eyeHeight), sightSlope(v.startSlope)
    {
    }

    // Paints rows paintRow .. topRow shaded by map value s.
    void paint(int32_t topRow, int32_t s)
    {
        // Shading as one form: darkening scales the channel by s + 128, lightening adds
        // (s - 128) / 256 of its distance to 255; 255 - c is c ^ 255 for a byte.
        const int32_t mask = s <= 128 ? 0 : 255;
        const int32_t k = s <= 128 ? s + 128 : s - 128;
        const int32_t horizonY = scene.horizonY;
        const int32_t stride = sceneImage.stride;
        uint8_t* p = sceneImage.at(x, paintRow);
        int32_t y = paintRow;
        for (; y >= topRow && y > horizonY; --y, p -= stride)
            for (int32_t c = 0; c < 3; ++c)
                p[c] = uint8_t((p[c] & mask) + (((p[c] ^ mask) * k) >> 8));
        // Above the ground the far terrain takes the horizon's colours, jittered sideways.
        const int32_t lastColumn = sceneWidth - 1;
        for (; y >= topRow; --y, p -= stride) {
            int32_t column = x + (nextRandom() % 5) - 3;
            column = column < 0 ? 0 : (column > lastColumn ? lastColumn : column);
            const uint32_t base = horizonColour[column];
            for (int32_t c = 0; c < 3; ++c) {
                const int32_t v = int32_t((base >> (8 * c)) & 0xFF);
                p[c] = uint8_t((v & mask) + (((v ^ mask) * k) >> 8));
            }
        }
    }

    // Walks `count` steps from sample depth zFirst, each advancing zStep sub-rows.
    // Returns false once the terrain has reached row 0.
    template <int32_t zStep>
    bool walk(int32_t zFirst, int32_t count)
    {
        const int32_t eyeHeight = view.eyeHeight;
        int32_t zBefore = zFirst;
        for (int32_t i = 0; i < count; ++i, zBefore += zStep) {
            const int32_t row = (zBefore >> 4) & mapMask;
            if (sightLine < map.rowBound[row]) {
                const int32_t height = map.sample(posX, row, zBefore & 15);
                const int32_t h = height >> 6;
                if (h > sightLine) {
                    // This stretch rises above everything seen so far in the column.
                    const int32_t z = zBefore + zStep;
                    sightLine = h;
                    sightSlope = divideByTwiceDepth(z + 2 * (h - eyeHeight), z);
                    int32_t num = (h - eyeHeight) * view.viewDistance;
                    int32_t topRow = view.eyeRow - divideByDepthRows(num, z);
                    if (topRow < 0) {
                        topRow = 0;
                        num = 0;
                    }
                    lastNum = num;
                    lastZ = z;
                    if (topRow <= paintRow) {
                        topColour = sceneImage.getPixel(x, topRow);
                        paint(topRow, (height >> 16) & 255);
                    }
                    paintRow = topRow - 1;
                    if (topRow == 0)
                        return false;
                }
            }
            for (int32_t k = 0; k < zStep; ++k) {
                posX += dirX;
                sightLine += sightSlope;
            }
        }
        return true;
    }

    // Soften the silhouette: mix the top pixel with what lay under it, by how much of
    // it the projected edge covers.
    void blendTop() const
    {
        const int32_t y = paintRow + 1;
        const int32_t num = lastNum < 0 ? -lastNum : lastNum;
        const int32_t Z = (lastZ * 4096) >> 4;
        if (Z <= 0 || y >= sceneHeight)
            return;
        const int32_t frac = (num >> 4) % Z;
        const uint32_t c = sceneImage.getPixel(x, y);
        uint32_t blended = 0;
        for (int32_t k = 0; k < 24; k += 8) {
            const int32_t under = int32_t((c >> k) & 0xFF);
            const int32_t over = int32_t((topColour >> k) & 0xFF);
            blended |= uint32_t((under * (Z - frac) + over * frac) / Z) << k;
        }
        sceneImage.putPixel(x, y, blended);
    }
};

} // namespace

HeightFieldView heightFieldView(int32_t width, int32_t height, int32_t horizonY)
{
    HeightFieldView v{};
    v.eyeRow = horizonY - (height - horizonY) / 2;
    v.eyeHeight = (height - 1 - v.eyeRow) * 4096;
    v.viewDistance = (3 * width) / 4;
    v.startSlope = -(v.eyeHeight / v.viewDistance);
    return v;
}

uint32_t shadeByHeight(uint32_t rgb, int32_t s)
{
    const int32_t b = shadeChannel(int32_t(rgb & 0xFF), s);
    const int32_t g = shadeChannel(int32_t((rgb >> 8) & 0xFF), s);
    const int32_t r = shadeChannel(int32_t((rgb >> 16) & 0xFF), s);
    return uint32_t(b) | (uint32_t(g) << 8) | (uint32_t(r) << 16);
}

void drawHeightField()
{
    std::unique_ptr<uint8_t[]> map(new (std::nothrow) uint8_t[mapSize * mapSize]);
    if (!map)
        return;
    fillRandomBytes(map.get(), mapSize * mapSize);
    for (int32_t k = 0; k < 15; ++k)
        smoothWrap(map.get(), mapSize, mapSize);
    normalizeRange(map.get(), mapSize * mapSize, 0, 255);
    const RayMap rayMap(map.get());

    const int32_t width = sceneWidth;
    const HeightFieldView view = heightFieldView(width, sceneHeight, scene.horizonY);

    std::vector<uint32_t> horizonColour(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x)
        horizonColour[x] = sceneImage.getPixel(x, scene.horizonY);

    for (int32_t x = 0; x < width; ++x) {
        Ray ray(rayMap, view, horizonColour.data(), x);
        if (ray.walk<1>(0, nearRaySteps))
            ray.walk<2>(raySampleDepth(nearRaySteps), rayStepCount - nearRaySteps);
        ray.blendTop();
    }
}
