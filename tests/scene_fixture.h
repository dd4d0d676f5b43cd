#pragma once
// Set-up shared by the layer tests: the 640 x 480 scene laid out by hand, the
// generator replayed on a copy to count draws independently of the code under
// test, and pixel helpers for reading back what a layer painted.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "engine/random.h"
#include "engine/scene_buffers.h"
#include "engine/scene_state.h"

// ---- the generator, replayed ----

// The generator's recurrence on a state of its own; the real generator is untouched.
struct ReplayGenerator {
    uint32_t state;

    int32_t next()
    {
        state = state * 214013u + 2531011u;
        return int32_t((state >> 16) & 0x7FFF);
    }
    void skip(int64_t n)
    {
        for (int64_t i = 0; i < n; ++i)
            next();
    }
    // The draws of one brightenEllipse call: the form, and the strength if filled.
    void ellipse()
    {
        if (next() & 1)
            next();
    }
};

// The generator's state n draws after `from`.
inline uint32_t stateAfter(uint32_t from, int64_t n)
{
    ReplayGenerator g{from};
    g.skip(n);
    return g.state;
}

// The real generator's state after n more draws, without moving it.
inline uint32_t stateAfter(int64_t n) { return stateAfter(randomGenerator.state, n); }

// The value of the draw that follows n draws after `from` (n = 0: the next one).
inline int32_t drawAfter(uint32_t from, int64_t n)
{
    ReplayGenerator g{from};
    g.skip(n);
    return g.next();
}

// The values of the n draws after `from`, in order.
inline std::vector<int32_t> drawsFrom(uint32_t from, int64_t n)
{
    ReplayGenerator g{from};
    std::vector<int32_t> v;
    for (int64_t i = 0; i < n; ++i)
        v.push_back(g.next());
    return v;
}

// The values of the real generator's next n draws, without taking them.
inline std::vector<int32_t> nextDraws(int64_t n) { return drawsFrom(randomGenerator.state, n); }

// The first seed from `from` on whose first draw satisfies wanted.
template <typename Wanted>
uint32_t firstSeedFrom(uint32_t from, Wanted wanted)
{
    for (uint32_t seed = from;; ++seed)
        if (wanted(ReplayGenerator{seed}.next()))
            return seed;
}

// ---- the noise pool ----

// The pool filled from a freshly seeded generator, which is left after the pool's
// draws, and the cursor put at `cursor`.
inline void seedAndFillPool(uint32_t seed, int32_t cursor = 0)
{
    seedRandom(seed);
    fillNoisePool();
    noisePool.poolCursor = cursor;
}

// Every pool entry the same value, the cursor at 0.
inline void fillPoolWith(int32_t value)
{
    noisePool.pool.fill(value);
    noisePool.poolCursor = 0;
}

// ---- the scene ----

inline constexpr int32_t testWidth = 640;
inline constexpr int32_t testHeight = 480;

// Creates the 640 x 480 scene image unless it exists; false if it is not there at that size.
inline bool ensureTestImage()
{
    if (!sceneImage.pixels)
        initSceneBuffers(testWidth, testHeight);
    return sceneImage.pixels && sceneImage.width == testWidth && sceneImage.height == testHeight;
}

// Every pixel of the image one colour.
inline void fillTestImage(uint32_t rgb)
{
    for (int32_t x = 0; x < sceneImage.width; ++x)
        sceneImage.putPixel(x, 0, rgb);
    for (int32_t y = 1; y < sceneImage.height; ++y)
        std::memcpy(sceneImage.at(0, y), sceneImage.at(0, 0), size_t(sceneImage.stride));
}

// The image filled with `background`, the bounds the whole image, and the horizon
// with the seven bands' rows as set-up lays them out for it: the sky bands 0..3 from
// the top row down to the horizon, the ground bands 4..6 from it to the bottom row.
inline bool prepareTestScene(int32_t horizonY, uint32_t background)
{
    if (!ensureTestImage())
        return false;
    fillTestImage(background);
    scene.xMin = 0;
    scene.xMax = testWidth - 1;
    scene.yMin = 0;
    scene.yMax = testHeight - 1;
    scene.horizonY = horizonY;
    for (int32_t i = 0; i < 7; ++i) {
        scene.bands[i].firstRow = i < 4 ? scene.yMin : horizonY;
        scene.bands[i].lastRow = i < 4 ? horizonY : scene.yMax;
    }
    return true;
}

// Picture `number` set up on a black image, as the driver sets it up before its
// composition draws.
inline bool prepareRealScene(int32_t number)
{
    if (!ensureTestImage())
        return false;
    fillTestImage(0);
    seedRandom(uint32_t(number));
    setupScene();
    return true;
}

// Palette entry `index` set to a colour 0x00RRGGBB.
inline void setPaletteColour(int32_t index, uint32_t rgb)
{
    palette.entries[uint32_t(index) & 0xFF] = {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0};
}

// Entries first..last set to colourOf(index).
template <typename ColourOf>
void setPaletteRange(int32_t first, int32_t last, ColourOf colourOf)
{
    for (int32_t i = first; i <= last; ++i)
        setPaletteColour(i, colourOf(i));
}

// ---- reading the image back ----

// A copy of the image's bytes, to compare against later.
inline std::vector<uint8_t> imageBytes()
{
    return {sceneImage.pixels, sceneImage.pixels + size_t(sceneImage.stride) * sceneImage.height};
}

// Whether pixel (x, y) differs from the copy `before`.
inline bool pixelChanged(const std::vector<uint8_t>& before, int32_t x, int32_t y)
{
    const size_t at = size_t(y) * sceneImage.stride + 3 * size_t(x);
    return std::memcmp(sceneImage.pixels + at, before.data() + at, 3) != 0;
}

// Whether every pixel is the colour rgb.
inline bool imageIsUniform(uint32_t rgb)
{
    for (int32_t y = 0; y < sceneImage.height; ++y)
        for (int32_t x = 0; x < sceneImage.width; ++x)
            if (sceneImage.getPixel(x, y) != rgb)
                return false;
    return true;
}

// Pixels other than rgb in columns x0..x1 of rows y0..y1.
inline int32_t countPixelsOtherThan(uint32_t rgb, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    int32_t n = 0;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            n += sceneImage.getPixel(x, y) != rgb;
    return n;
}

// Pixels other than rgb anywhere in the image.
inline int32_t countPixelsOtherThan(uint32_t rgb)
{
    return countPixelsOtherThan(rgb, 0, sceneImage.width - 1, 0, sceneImage.height - 1);
}

// A pixel as three channels, for readable failures.
struct Pixel {
    int r, g, b;
    bool operator==(const Pixel&) const = default;
};

inline void PrintTo(const Pixel& p, std::ostream* os) { *os << "(" << p.r << ", " << p.g << ", " << p.b << ")"; }

inline Pixel pixelAt(int32_t x, int32_t y)
{
    const uint8_t* p = sceneImage.at(x, y);
    return {p[2], p[1], p[0]};
}

inline Pixel split(uint32_t rgb) { return {int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)}; }

inline uint32_t packed(Pixel p) { return (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | uint32_t(p.b); }

// One channel of `over` mixed onto `under` with weight/256 of `over`.
inline int mixChannel(int under, int over, int weight) { return (under * (256 - weight) + over * weight) >> 8; }

inline Pixel mixed(Pixel under, Pixel over, int weight)
{
    return {mixChannel(under.r, over.r, weight), mixChannel(under.g, over.g, weight),
            mixChannel(under.b, over.b, weight)};
}

inline uint32_t mixed(uint32_t under, uint32_t over, int32_t weight)
{
    return packed(mixed(split(under), split(over), weight));
}
