#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "frontend/frame_mix.h"

using namespace skyvale;

namespace {

// Each byte on its own: from, to, weight and the rounded mix.
TEST(FrameMix, EachChannelMixedAndRoundedToNearestHalvesUp)
{
    const struct {
        uint32_t from, to, weight, mixed;
    } cases[] = {
        {0x00000000, 0x00FFFFFF, 0, 0x00000000},     // the start: from, byte for byte
        {0x00123456, 0x00ABCDEF, 0, 0x00123456},
        {0x00123456, 0x00ABCDEF, 256, 0x00ABCDEF},   // the end: to, byte for byte
        {0xFF000000, 0x00FFFFFF, 256, 0x00FFFFFF},   // every byte alike, the top one too
        {0x00000000, 0x00FFFFFF, 128, 0x00808080},   // 127.5: half up
        {0x00FFFFFF, 0x00000000, 128, 0x00808080},   // 127.5 downwards: half up too
        {0x00000000, 0x00010101, 128, 0x00010101},   // 0.5 up
        {0x00010101, 0x00000000, 128, 0x00010101},   // 0.5 up, from above
        {0x00000000, 0x00010203, 64, 0x00000101},    // 0.25, 0.5, 0.75
        {0x00000000, 0x00FF0000, 1, 0x00010000},     // 255 / 256 rounds up to 1
        {0x00FF0000, 0x00000000, 255, 0x00010000},   // 255 * 1 / 256 rounds to 1
        {0x00102030, 0x00102030, 77, 0x00102030},    // alike stays alike
        {0x00640000, 0x00C80000, 192, 0x00AF0000},   // 100 + 100 * 0.75 = 175
        {0x00000000, 0x00FFFFFF, 999, 0x00FFFFFF},   // a weight beyond the end is the end
    };
    for (const auto& c : cases) {
        uint32_t out[5] = {};
        const uint32_t from[5] = {c.from, c.from, c.from, c.from, c.from};
        const uint32_t to[5] = {c.to, c.to, c.to, c.to, c.to};
        // Five pixels: the vector path's four and the tail's one.
        mixPixels(from, to, out, 5, c.weight);
        for (uint32_t pixel : out)
            EXPECT_EQ(pixel, c.mixed) << std::hex << c.from << " to " << c.to << " by " << std::dec << c.weight;
        uint32_t portable = 0;
        mixPixelsPortable(&c.from, &c.to, &portable, 1, c.weight);
        EXPECT_EQ(portable, c.mixed);
    }
}

TEST(FrameMix, TheFastPathIsThePortableRuleAtEveryWeight)
{
    std::mt19937 random(7);
    std::vector<uint32_t> from(1027), to(1027); // not a multiple of the vector's width
    for (size_t i = 0; i < from.size(); ++i) {
        from[i] = random();
        to[i] = random();
    }
    std::vector<uint32_t> fast(from.size()), portable(from.size());
    for (uint32_t weight = 0; weight <= 256; ++weight) {
        mixPixels(from.data(), to.data(), fast.data(), from.size(), weight);
        mixPixelsPortable(from.data(), to.data(), portable.data(), from.size(), weight);
        ASSERT_EQ(fast, portable) << "weight " << weight;
    }
    // In place, over either input.
    std::vector<uint32_t> inPlace = from;
    mixPixels(inPlace.data(), to.data(), inPlace.data(), inPlace.size(), 100);
    mixPixelsPortable(from.data(), to.data(), portable.data(), from.size(), 100);
    EXPECT_EQ(inPlace, portable);
}

TEST(FrameMix, TheWeightRisesFromZeroToFullOverTheFade)
{
    const struct {
        uint32_t elapsed, length, weight;
    } cases[] = {
        {0, 1000, 0},      {1, 1000, 0},      {2, 1000, 1},     {500, 1000, 128}, {999, 1000, 256},
        {1000, 1000, 256}, {5000, 1000, 256}, {0, 0, 256},      {1, 3, 85},       {0xFFFFFFFF, 0xFFFFFFFE, 256},
        {0x7FFFFFFF, 0xFFFFFFFE, 128},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mixWeight(c.elapsed, c.length), c.weight) << c.elapsed << " of " << c.length;
}

} // namespace
