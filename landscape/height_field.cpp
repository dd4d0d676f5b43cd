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
constexpr int32_t rayStepCount = 900;

inline int32_t shadeChannel(int32_t c, int32_t s)
{
    if (s <= 128)
        return (c * (s + 128)) >> 8;
    return c + (((255 - c) * (s - 128)) >> 8);
}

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

    const int32_t width = sceneWidth;
    const int32_t height = sceneHeight;
    const int32_t horizonY = scene.horizonY;
    const HeightFieldView view = heightFieldView(width, height, horizonY);
    const int32_t Y0 = view.eyeRow;
    const int32_t eyeHeight = view.eyeHeight;
    const int32_t viewDistance = view.viewDistance;

    std::vector<uint32_t> horizonColour(static_cast<size_t>(width));
    for (int32_t x = 0; x < width; ++x)
        horizonColour[x] = sceneImage.getPixel(x, horizonY);

    const uint8_t* const m = map.get();
    for (int32_t x = 0; x < width; ++x) {
        const int32_t dirX = rayStepX(x, width, viewDistance);
        int32_t posX = 0;
        RayDepth d;
        int32_t paintRow = height - 1;
        int32_t sightLine = eyeHeight;
        int32_t sightSlope = view.startSlope;
        int32_t cachedCell = -1; // -1: the corner heights are stale
        int32_t a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        int32_t lastNum = 0, lastZ = 0;
        uint32_t topColour = 0;

        for (int32_t step = 0; step < rayStepCount; ++step) {
            const int32_t cell = (posX >> 18) & mapMask;
            const int32_t fx = (posX >> 10) & 255;
            const int32_t sub = d.z & 15;
            if (cell != cachedCell) {
                const int32_t cell1 = (cell + 1) & mapMask;
                const uint8_t* nearRow = m + d.row0 * mapSize;
                const uint8_t* farRow = m + d.row1 * mapSize;
                a0 = nearRow[cell];
                a1 = nearRow[cell1];
                b0 = farRow[cell];
                b1 = farRow[cell1];
                cachedCell = cell;
            }
            const int32_t top = (a1 - a0) * fx + a0 * 256;
            const int32_t bottom = (b1 - b0) * fx + b0 * 256;
            const int32_t sample = (bottom - top) * (sub * 16) + top * 256;

            posX += dirX;
            if (advanceRay(d))
                cachedCell = -1;
            const bool twoSubRows = d.dist >= farRayDistance;
            const int32_t z = d.z;

            const int32_t h = sample >> 6;
            if (h > sightLine) {
                // This stretch rises above everything seen so far in the column.
                sightLine = h;
                sightSlope = (z + 2 * (h - eyeHeight)) / d.dist;
                int32_t num = (h - eyeHeight) * viewDistance;
                int32_t topRow = Y0 - num / (z * 4096);
                if (topRow < 0) {
                    topRow = 0;
                    num = 0;
                }
                lastNum = num;
                lastZ = z;
                if (topRow <= paintRow) {
                    topColour = sceneImage.getPixel(x, topRow);
                    const int32_t s = (sample >> 16) & 255;
                    for (int32_t y = paintRow; y >= topRow; --y) {
                        uint32_t base;
                        if (y > horizonY) {
                            base = sceneImage.getPixel(x, y);
                        } else {
                            // Above the ground the far terrain takes the horizon's
                            // colours, jittered sideways.
                            int32_t c = x + (nextRandom() % 5) - 3;
                            if (c < 0)
                                c = 0;
                            if (c > width - 1)
                                c = width - 1;
                            base = horizonColour[c];
                        }
                        sceneImage.putPixel(x, y, shadeByHeight(base, s));
                    }
                }
                paintRow = topRow - 1;
                if (topRow == 0)
                    break;
            }
            if (twoSubRows) {
                posX += dirX;
                sightLine += sightSlope;
            }
            sightLine += sightSlope;
        }

        // Soften the silhouette: mix the top pixel with what lay under it, by how
        // much of it the projected edge covers.
        const int32_t y = paintRow + 1;
        const int32_t num = lastNum < 0 ? -lastNum : lastNum;
        const int32_t Z = (lastZ * 4096) >> 4;
        if (Z <= 0 || y >= height)
            continue;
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
}
