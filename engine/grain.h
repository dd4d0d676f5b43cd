#pragma once
// The noise a picture painted at another size uses for its grain, dither and whatever
// it adds beyond the catalogue's composition: a source of its own, seeded from the
// image number and the size, that never touches the catalogue's generator or pool.
// Values depend only on (seed, salt, x, y), so any pixel can be painted in any order.
#include <cstdint>

namespace skyvale::engine {

struct GrainSource {
    uint32_t seed = 0;

    static GrainSource forPicture(int32_t imageNumber, int32_t width, int32_t height)
    {
        return {mix(mix(mix(0x5EED5EEDu ^ uint32_t(imageNumber)) ^ uint32_t(width)) ^ uint32_t(height))};
    }

    // A well-mixed 32-bit value (a bijective integer hash).
    static constexpr uint32_t mix(uint32_t x)
    {
        x ^= x >> 16;
        x *= 0x7FEB352Du;
        x ^= x >> 15;
        x *= 0x846CA68Bu;
        x ^= x >> 16;
        return x;
    }

    // 32 random bits for pixel (x, y) of the noise stream `salt` (one salt per use).
    uint32_t at(uint32_t salt, int32_t x, int32_t y) const
    {
        return mix(seed ^ salt * 0x9E3779B9u ^ uint32_t(x) * 0x632BE5ABu ^ uint32_t(y) * 0x85EBCA6Bu);
    }
    // 0..range-1 for pixel (x, y) of stream `salt` (range >= 1).
    int32_t below(uint32_t salt, int32_t x, int32_t y, int32_t range) const
    {
        return int32_t((uint64_t(at(salt, x, y)) * uint32_t(range)) >> 32);
    }
    // A uniform value in [0, 1) for pixel (x, y) of stream `salt`.
    double unit(uint32_t salt, int32_t x, int32_t y) const { return (at(salt, x, y) >> 8) * (1.0 / 16777216.0); }
};

// Fast grain along one row of a frame: a xorshift sequence seeded from the row's own value,
// for layers that draw a value for every pixel of a row in order.
struct RowGrain {
    uint32_t state;

    RowGrain(const GrainSource& grain, uint32_t salt, int32_t y) : state(grain.at(salt, -1, y) | 1u) {}

    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // 0..range-1 (range >= 1)
    int32_t below(int32_t range) { return int32_t((uint64_t(next()) * uint32_t(range)) >> 32); }
};

// A sequence of random values from one stream of a picture's grain: for what is laid
// out in order (stars, craters and rocks beyond the core, walks that continue a ridge).
struct GrainStream {
    uint64_t state;

    GrainStream(const GrainSource& grain, uint32_t salt) : state((uint64_t(grain.seed) << 32) ^ salt) {}

    uint32_t next()
    {
        // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return uint32_t((z ^ (z >> 31)) >> 32);
    }
    // 0..range-1 (range >= 1)
    int32_t below(int32_t range) { return int32_t((uint64_t(next()) * uint32_t(range)) >> 32); }
    // [0, 1)
    double unit() { return (next() >> 8) * (1.0 / 16777216.0); }
};

} // namespace skyvale::engine
