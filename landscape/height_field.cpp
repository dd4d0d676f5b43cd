#include "landscape/height_field.h"

#include <climits>
#include <memory>
#include <new>

#include "engine/grey_map.h"
#include "engine/scene.h"
#include "landscape/height_field_scaled.h"

namespace skyvale::engine {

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

// The map as the rays read it. Every column's ray samples at the same depths, so the
// blend between the two map rows at each step's depth (the sample's vertical half) is
// made once for all of them: across[step][c] = a * 256 + (b - a) * sub * 16 for the
// cells a, b of column c (the first column repeated after the last), which leaves
// sample = v0 * 256 + (v1 - v0) * fx between columns cell and cell + 1; this is the
// same integer as blending along the rows first, and lies within 0 .. 255 * 65536.
// A sample never exceeds its highest corner, so a step's samples stay within
// stepBound (in h units) and a row pair's within rowBound.
struct RayMap {
    static constexpr size_t acrossSize = size_t(rayStepCount) * paddedSize;
    uint16_t* across; // acrossSize values, owned by the caller
    int32_t stepBound[rayStepCount];
    int32_t rowBound[mapSize];

    RayMap(const uint8_t* map, uint16_t* blendBuffer) : across(blendBuffer)
    {
        for (int32_t step = 0; step < rayStepCount; ++step) {
            const int32_t z = raySampleDepth(step);
            const uint8_t* nearRow = map + ((z >> 4) & mapMask) * mapSize;
            const uint8_t* farRow = map + (((z >> 4) + 1) & mapMask) * mapSize;
            const int32_t sub16 = (z & 15) * 16;
            uint16_t* out = &across[size_t(step) * paddedSize];
            int32_t highest = 0;
            for (int32_t c = 0; c < mapSize; ++c) {
                const int32_t v = nearRow[c] * 256 + (farRow[c] - nearRow[c]) * sub16;
                out[c] = uint16_t(v);
                highest = v > highest ? v : highest;
            }
            out[mapSize] = out[0];
            stepBound[step] = highest * 4;
        }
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

    // The bilinear sample at sideways position posX in a step's blended row.
    static int32_t sample(const uint16_t* blended, int32_t posX)
    {
        const int32_t cell = (posX >> 18) & mapMask;
        const int32_t fx = (posX >> 10) & 255;
        const int32_t v0 = blended[cell], v1 = blended[cell + 1];
        return v0 * 256 + (v1 - v0) * fx;
    }
};

// What every ray of the picture shares.
struct RayScene {
    const RayMap* map;
    HeightFieldView view;
    const uint32_t* horizonColour;
    int32_t width, height, horizonY;
    int32_t stride;
    uint8_t* pixels;
};

// One stretch a ray paints: rows bottom down to top, shaded by map value s.
struct Stretch {
    int32_t bottom;
    int32_t top;
    int32_t s;
};

// Paints a stretch into the column starting at `column`.
void paintStretch(Scene& scene, const RayScene& rs, int32_t x, uint8_t* column, const Stretch& st)
{
    const int32_t stride = rs.stride;
    uint8_t* p = column + st.bottom * stride;
    // Shading as one form: darkening scales a channel by s + 128, lightening adds
    // (s - 128) / 256 of its distance to 255; 255 - c is c ^ 255 for a byte.
    const int32_t mask = st.s <= 128 ? 0 : 255;
    const int32_t k = st.s <= 128 ? st.s + 128 : st.s - 128;
    int32_t y = st.bottom;
    const int32_t groundTop = rs.horizonY + 1 > st.top ? rs.horizonY + 1 : st.top;
    for (; y >= groundTop; --y, p -= stride)
        for (int32_t c = 0; c < 3; ++c)
            p[c] = uint8_t((p[c] & mask) + (((p[c] ^ mask) * k) >> 8));
    // Above the ground the far terrain takes the horizon's colours, jittered sideways.
    const int32_t lastColumn = rs.width - 1;
    for (; y >= st.top; --y, p -= stride) {
        int32_t from = x + (scene.nextRandom() % 5) - 3;
        from = from < 0 ? 0 : (from > lastColumn ? lastColumn : from);
        const uint32_t base = rs.horizonColour[from];
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t v = int32_t((base >> (8 * c)) & 0xFF);
            p[c] = uint8_t((v & mask) + (((v ^ mask) * k) >> 8));
        }
    }
}

// What a ray leaves for its column: the stretches to paint in order, and for the last
// visible stretch its top row, projected offset and depth.
struct RayTrace {
    Stretch stretches[rayStepCount];
    int32_t count = 0;
    int32_t lastTop = 0;
    int64_t lastNum = 0;
    int32_t lastZ = 0;
};

// A ray's state as it walks.
struct RayState {
    int32_t posX;
    int32_t sightLine;
    int32_t sightSlope;
    int32_t paintRow;
    int32_t count;
    int64_t lastNum; // 64-bit: see divideByDepthRows
    int32_t lastZ;
};

// Walks steps firstStep .. endStep - 1, each advancing zStep sub-rows; returns false
// once the terrain has reached row 0. belowEye: every terrain height lies so far below
// the eye that both depth divisions have a negative numerator whose products cannot
// wrap.
template <int32_t zStep, bool belowEye>
bool walkRay(const RayScene& rs, int32_t dirX, RayState& st, Stretch* stretches, int32_t firstStep, int32_t endStep)
{
    const RayMap& map = *rs.map;
    const int32_t stepX = zStep * dirX;
    int32_t posX = st.posX;
    int32_t sightLine = st.sightLine;
    int32_t sightSlope = st.sightSlope;
    int32_t stepSight = zStep * sightSlope;
    int32_t step = firstStep;
    int32_t z = raySampleDepth(firstStep);
    const int32_t zEnd = raySampleDepth(endStep);

    // Rows the line of sight passes wholly above (all of them until the terrain first
    // comes into view) are crossed in one go. The line moves linearly over a row;
    // where it neither wraps nor comes under the row's highest sample at either end,
    // no step in the row can see terrain.
    while (z < zEnd) {
        const int32_t nextRowZ = (z | 15) + 1;
        const int32_t steps = ((nextRowZ < zEnd ? nextRowZ : zEnd) - z + zStep - 1) / zStep;
        const int32_t bound = map.rowBound[(z >> 4) & mapMask];
        const int64_t lastSight = sightLine + int64_t(steps - 1) * stepSight;
        if (lastSight < INT32_MIN || lastSight > INT32_MAX || sightLine < bound || lastSight < bound)
            break;
        sightLine = int32_t(uint32_t(sightLine) + uint32_t(steps) * uint32_t(stepSight));
        posX = int32_t(uint32_t(posX) + uint32_t(steps) * uint32_t(stepX));
        z += steps * zStep;
        step += steps;
    }

    const uint16_t* blended = map.across + size_t(step) * paddedSize;
    int32_t paintRow = st.paintRow;
    int32_t count = st.count;
    bool open = true;
    for (; step < endStep; ++step, blended += paddedSize, z += zStep, posX += stepX, sightLine += stepSight) {
        if (sightLine >= map.stepBound[step])
            continue;
        const int32_t height = RayMap::sample(blended, posX);
        const int32_t h = height >> 6;
        if (h <= sightLine)
            continue;

        // This stretch rises above everything seen so far in the column.
        const int32_t zAfter = z + zStep;
        const int32_t eyeHeight = rs.view.eyeHeight;
        const int32_t viewDistance = rs.view.viewDistance;
        int64_t num;
        int32_t topRow;
        if constexpr (belowEye) {
            const int32_t below = eyeHeight - h;
            sightSlope = -int32_t(divideByDepth(uint32_t(2 * below - zAfter) >> 1, zAfter));
            num = -(int64_t(below) * viewDistance);
            topRow = rs.view.eyeRow + int32_t(divideByDepth(uint32_t((-num) >> 12), zAfter));
        } else {
            sightSlope = divideByTwiceDepth(zAfter + 2 * (h - eyeHeight), zAfter);
            num = int64_t(h - eyeHeight) * viewDistance;
            topRow = rs.view.eyeRow - divideByDepthRows(num, zAfter);
        }
        sightLine = h;
        stepSight = zStep * sightSlope;
        if (topRow < 0) {
            topRow = 0;
            num = 0;
        }
        st.lastNum = num;
        st.lastZ = zAfter;
        // Kept only when it paints; written either way, which needs no branch.
        stretches[count] = Stretch{paintRow, topRow, (height >> 16) & 255};
        count += topRow <= paintRow;
        paintRow = topRow - 1;
        if (topRow == 0) {
            open = false;
            break;
        }
    }
    st.posX = posX;
    st.sightLine = sightLine;
    st.sightSlope = sightSlope;
    st.paintRow = paintRow;
    st.count = count;
    return open;
}

// Walks the ray of column x. Where it goes depends only on the map, never on the
// pixels, so the stretches are collected first and painted afterwards in the same
// order.
template <bool belowEye>
void traceRay(const RayScene& rs, int32_t x, RayTrace& trace)
{
    const int32_t dirX = rayStepX(x, rs.width, rs.view.viewDistance);
    RayState st{0, rs.view.eyeHeight, rs.view.startSlope, rs.height - 1, 0, 0, 0};
    // Near the eye every step advances one sub-row, far from it two: the step's
    // sideways move and fall of the line of sight are then taken twice.
    if (walkRay<1, belowEye>(rs, dirX, st, trace.stretches, 0, nearRaySteps))
        walkRay<2, belowEye>(rs, dirX, st, trace.stretches, nearRaySteps, rayStepCount);
    trace.count = st.count;
    trace.lastTop = st.paintRow + 1;
    trace.lastNum = st.lastNum;
    trace.lastZ = st.lastZ;
}

// Paints what the ray of column x saw, then softens the silhouette: the top pixel
// is mixed with what lay under it, by how much of it the projected edge covers.
void paintColumn(Scene& scene, const RayScene& rs, int32_t x, const RayTrace& trace)
{
    uint8_t* const column = rs.pixels + 3 * x;
    uint32_t topColour = 0;
    for (int32_t i = 0; i < trace.count; ++i) {
        const Stretch& st = trace.stretches[i];
        if (i + 1 == trace.count)
            topColour = scene.image.getPixel(x, st.top);
        paintStretch(scene, rs, x, column, st);
    }

    const int32_t y = trace.lastTop;
    const int64_t num = trace.lastNum < 0 ? -trace.lastNum : trace.lastNum;
    const int32_t Z = (trace.lastZ * 4096) >> 4;
    if (Z <= 0 || y >= rs.height)
        return;
    const int32_t frac = int32_t((num >> 4) % Z);
    const uint32_t c = scene.image.getPixel(x, y);
    uint32_t blended = 0;
    for (int32_t k = 0; k < 24; k += 8) {
        const int32_t under = int32_t((c >> k) & 0xFF);
        const int32_t over = int32_t((topColour >> k) & 0xFF);
        blended |= uint32_t((under * (Z - frac) + over * frac) / Z) << k;
    }
    scene.image.putPixel(x, y, blended);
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

void drawHeightField(Scene& scene)
{
    // The map and the scratch the rays need come first: without them nothing is
    // painted and no random value is used.
    const int32_t width = scene.width;
    std::unique_ptr<uint8_t[]> map(new (std::nothrow) uint8_t[mapSize * mapSize]);
    std::unique_ptr<uint16_t[]> blended(new (std::nothrow) uint16_t[RayMap::acrossSize]);
    std::unique_ptr<uint32_t[]> horizonColour(new (std::nothrow) uint32_t[size_t(width > 0 ? width : 1)]);
    if (!map || !blended || !horizonColour) {
        scene.skipStep();
        return;
    }
    fillRandomBytes(scene.random, map.get(), mapSize * mapSize);
    for (int32_t k = 0; k < 15; ++k)
        if (!smoothWrap(map.get(), mapSize, mapSize))
            scene.skipStep();
    normalizeRange(map.get(), mapSize * mapSize, 0, 255);
    const RayMap rayMap(map.get(), blended.get());

    const HeightFieldView view = heightFieldView(width, scene.height, scene.state.horizonY);

    for (int32_t x = 0; x < width; ++x)
        horizonColour[x] = scene.image.getPixel(x, scene.state.horizonY);
    if (scene.record)
        recordTerrain(scene, {std::vector<uint8_t>(map.get(), map.get() + mapSize * mapSize), view,
                              scene.state.horizonY, width, scene.height});

    const RayScene rs{
        &rayMap,           view, horizonColour.get(), width, scene.height, scene.state.horizonY, scene.image.stride,
        scene.image.pixels()};
    // Heights reach 255 * 1024; the slope's numerator stays negative when twice the
    // eye's clearance exceeds the deepest z, and (eyeHeight - h) * viewDistance must
    // not wrap.
    const bool belowEye = view.eyeHeight > 255 * 1024 + (maxRayDepth + 1) / 2 && view.eyeHeight < (1 << 30) &&
                          int64_t(view.eyeHeight) * view.viewDistance <= INT32_MAX;
    RayTrace trace;
    for (int32_t x = 0; x < width; ++x) {
        if (belowEye)
            traceRay<true>(rs, x, trace);
        else
            traceRay<false>(rs, x, trace);
        paintColumn(scene, rs, x, trace);
    }
}

} // namespace skyvale::engine
