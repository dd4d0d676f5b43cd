#pragma once
// The random sources every layer draws from: the 15-bit generator, the noise pool
// read through a running cursor, and the Q15 sine table. Their exact arithmetic is
// part of every picture.
#include <array>
#include <cstdint>

struct RandomGenerator {
    uint32_t state = 1;
};
extern RandomGenerator randomGenerator;

inline void seedRandom(uint32_t seed) { randomGenerator.state = seed; }

// 0..32767
inline int32_t nextRandom()
{
    randomGenerator.state = randomGenerator.state * 214013u + 2531011u;
    return static_cast<int32_t>((randomGenerator.state >> 16) & 0x7FFF);
}

// The same values as n calls of nextRandom(), in order, with the generator left where
// those calls leave it; works on four interleaved steps so the multiplies overlap.
void nextRandomBlock(int32_t* out, int32_t n);

inline constexpr int32_t poolSize = 16384;
inline constexpr int32_t poolMask = poolSize - 1;

struct NoisePool {
    std::array<int32_t, poolSize> pool{};
    int32_t poolCursor = 0; // never wrapped when stored; every read masks it
};
extern NoisePool noisePool;

int32_t fillNoisePool();

inline int32_t poolNext()
{
    int32_t v = noisePool.pool[static_cast<uint32_t>(noisePool.poolCursor) & poolMask];
    noisePool.poolCursor += 1;
    return v;
}

// A bare advance: n reads whose values are not used.
inline void poolSkip(int32_t n) { noisePool.poolCursor += n; }

inline void poolReseek() { noisePool.poolCursor = nextRandom() & poolMask; }

// Angles are in 1/2048 of a turn; entries are Q15 (32768 stands for 1.0).
struct SineTable {
    std::array<int32_t, 2048> entries{};
};
extern SineTable sineTable;

void buildSineTable();

inline int32_t sine(int32_t angle) { return sineTable.entries[static_cast<uint32_t>(angle) & 0x7FF]; }
inline int32_t cosine(int32_t angle)
{
    return sineTable.entries[(static_cast<uint32_t>(angle) + 512u) & 0x7FF];
}
