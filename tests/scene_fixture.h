#pragma once
// Set-up shared by the layer tests: a 640 x 480 scene of each test's own, laid out
// by hand, the generator replayed on a copy to count draws independently of the code
// under test, and pixel helpers for reading back what a layer painted.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "engine/scene.h"

using namespace skyvale;
using namespace skyvale::engine;

// ---- the generator, replayed ----

// The generator's recurrence on a state of its own; the real generator is untouched.
struct ReplayGenerator {
    uint32_t state;

    int32_t next()
    {
        state = generatorStep.apply(state);
        return generatorDraw(state);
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

// The scene's generator state after n more draws, without moving it.
inline uint32_t stateAfter(const Scene& scene, int64_t n) { return stateAfter(scene.random.state, n); }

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

// The values of the scene generator's next n draws, without taking them.
inline std::vector<int32_t> nextDraws(const Scene& scene, int64_t n) { return drawsFrom(scene.random.state, n); }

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
inline void seedAndFillPool(Scene& scene, uint32_t seed, int32_t cursor = 0)
{
    scene.seedRandom(seed);
    scene.fillNoisePool();
    scene.noise.poolCursor = cursor;
}

// Every pool entry the same value, the cursor at 0.
inline void fillPoolWith(Scene& scene, int32_t value)
{
    scene.noise.pool.fill(value);
    scene.noise.poolCursor = 0;
}

// ---- the scene ----

inline constexpr int32_t testWidth = 640;
inline constexpr int32_t testHeight = 480;

// A 640 x 480 scene with its image (black), on the heap: the pool alone is 64 KiB.
inline std::unique_ptr<Scene> newTestScene()
{
    auto scene = std::make_unique<Scene>();
    if (scene->create(testWidth, testHeight) != 0)
        return nullptr;
    std::memset(scene->image.pixels(), 0, size_t(scene->image.stride) * size_t(scene->image.height));
    return scene;
}

// Every test of a suite on this fixture gets a fresh scene of its own.
struct SceneTest : ::testing::Test {
    std::unique_ptr<Scene> ownedScene = newTestScene();
    Scene& scene = *ownedScene;
};

// Whether the scene's image is there at 640 x 480.
inline bool ensureTestImage(const Scene& scene)
{
    return scene.image.pixels() && scene.image.width == testWidth && scene.image.height == testHeight;
}

// Every pixel of the image one colour.
inline void fillTestImage(Scene& scene, uint32_t rgb)
{
    for (int32_t x = 0; x < scene.image.width; ++x)
        scene.image.putPixel(x, 0, rgb);
    for (int32_t y = 1; y < scene.image.height; ++y)
        std::memcpy(scene.image.at(0, y), scene.image.at(0, 0), size_t(scene.image.stride));
}

// The image filled with `background`, the bounds the whole image, and the horizon
// with the seven bands' rows as set-up lays them out for it: the sky bands 0..3 from
// the top row down to the horizon, the ground bands 4..6 from it to the bottom row.
inline bool prepareTestScene(Scene& scene, int32_t horizonY, uint32_t background)
{
    if (!ensureTestImage(scene))
        return false;
    fillTestImage(scene, background);
    scene.state.xMin = 0;
    scene.state.xMax = testWidth - 1;
    scene.state.yMin = 0;
    scene.state.yMax = testHeight - 1;
    scene.state.horizonY = horizonY;
    for (int32_t i = 0; i < 7; ++i) {
        scene.state.bands[i].firstRow = i < 4 ? scene.state.yMin : horizonY;
        scene.state.bands[i].lastRow = i < 4 ? horizonY : scene.state.yMax;
    }
    return true;
}

// Picture `number` set up on a black image, as the driver sets it up before its
// composition draws.
inline bool prepareRealScene(Scene& scene, int32_t number)
{
    if (!ensureTestImage(scene))
        return false;
    fillTestImage(scene, 0);
    scene.seedRandom(uint32_t(number));
    setupScene(scene);
    return true;
}

// Palette entry `index` set to a colour 0x00RRGGBB.
inline void setPaletteColour(Scene& scene, int32_t index, uint32_t rgb)
{
    scene.palette.entries[uint32_t(index) & 0xFF] = {uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 0};
}

// Entries first..last set to colourOf(index).
template <typename ColourOf>
void setPaletteRange(Scene& scene, int32_t first, int32_t last, ColourOf colourOf)
{
    for (int32_t i = first; i <= last; ++i)
        setPaletteColour(scene, i, colourOf(i));
}

// ---- reading the image back ----

// A copy of the image's bytes, to compare against later.
inline std::vector<uint8_t> imageBytes(const Scene& scene)
{
    return {scene.image.pixels(), scene.image.pixels() + size_t(scene.image.stride) * scene.image.height};
}

// Whether pixel (x, y) differs from the copy `before`.
inline bool pixelChanged(const Scene& scene, const std::vector<uint8_t>& before, int32_t x, int32_t y)
{
    const size_t at = size_t(y) * scene.image.stride + 3 * size_t(x);
    return std::memcmp(scene.image.pixels() + at, before.data() + at, 3) != 0;
}

// Whether every pixel is the colour rgb.
inline bool imageIsUniform(const Scene& scene, uint32_t rgb)
{
    for (int32_t y = 0; y < scene.image.height; ++y)
        for (int32_t x = 0; x < scene.image.width; ++x)
            if (scene.image.getPixel(x, y) != rgb)
                return false;
    return true;
}

// Pixels other than rgb in columns x0..x1 of rows y0..y1.
inline int32_t countPixelsOtherThan(const Scene& scene, uint32_t rgb, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    int32_t n = 0;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            n += scene.image.getPixel(x, y) != rgb;
    return n;
}

// Pixels other than rgb anywhere in the image.
inline int32_t countPixelsOtherThan(const Scene& scene, uint32_t rgb)
{
    return countPixelsOtherThan(scene, rgb, 0, scene.image.width - 1, 0, scene.image.height - 1);
}

// A pixel as three channels, for readable failures.
struct Pixel {
    int r, g, b;
    bool operator==(const Pixel&) const = default;
};

inline void PrintTo(const Pixel& p, std::ostream* os) { *os << "(" << p.r << ", " << p.g << ", " << p.b << ")"; }

inline Pixel pixelAt(const Scene& scene, int32_t x, int32_t y)
{
    const uint8_t* p = scene.image.at(x, y);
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
