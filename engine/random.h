#pragma once
// The random sources every layer draws from: the 15-bit generator, the noise pool
// read through a running cursor, and the Q15 sine table. Their exact arithmetic is
// part of every picture. The generator and the pool belong to one scene; the sine
// table is a constant.
#include <array>
#include <cstdint>

namespace skyvale::engine {

// The generator's recurrence, state' = state * multiplier + increment (mod 2^32),
// and n steps of it taken at once.
struct GeneratorStep {
    uint32_t multiplier;
    uint32_t increment;

    constexpr uint32_t apply(uint32_t state) const { return state * multiplier + increment; }
    // This step followed by `next`.
    constexpr GeneratorStep then(GeneratorStep next) const
    {
        return {multiplier * next.multiplier, increment * next.multiplier + next.increment};
    }
};
inline constexpr GeneratorStep generatorStep{214013u, 2531011u};
inline constexpr GeneratorStep generatorSteps(int32_t n)
{
    GeneratorStep s{1u, 0u};
    for (int32_t i = 0; i < n; ++i)
        s = s.then(generatorStep);
    return s;
}
// The draw (0..32767) a state gives.
constexpr int32_t generatorDraw(uint32_t state) { return static_cast<int32_t>((state >> 16) & 0x7FFF); }

struct RandomGenerator {
    uint32_t state = 1;

    void seed(uint32_t seed) { state = seed; }
    // 0..32767
    int32_t next()
    {
        state = generatorStep.apply(state);
        return generatorDraw(state);
    }
    // The same values as n calls of next(), in order, with the generator left where
    // those calls leave it; works on four interleaved steps so the multiplies overlap.
    void nextBlock(int32_t* out, int32_t n);
};

inline constexpr int32_t poolSize = 16384;
inline constexpr int32_t poolMask = poolSize - 1;

struct NoisePool {
    std::array<int32_t, poolSize> pool{};
    int32_t poolCursor = 0; // never wrapped when stored; every read masks it

    // poolSize draws of the generator; the cursor goes back to 0.
    void fill(RandomGenerator& generator);
    int32_t next()
    {
        const int32_t v = pool[static_cast<uint32_t>(poolCursor) & poolMask];
        poolCursor += 1;
        return v;
    }
    // A bare advance: n reads whose values are not used.
    void skip(int32_t n) { poolCursor += n; }
    void reseek(RandomGenerator& generator) { poolCursor = generator.next() & poolMask; }
};

// v % range for draws of the generator or the pool (0 <= v <= 32767). For divisors
// 1 <= range <= maxGrainRange it is a multiplication: with m = floor(2^32 / range) + 1 the
// excess m * range - 2^32 is at most range, so v * excess < 2^32 and (v * m) >> 32 is
// floor(v / range) exactly. Other divisors take the plain remainder. The ground's grain
// is at most 4, so its dither ranges are at most 2 * 4 * 256 at every size.
inline constexpr int32_t maxGrainRange = 2048;
struct GrainDivisor {
    uint64_t multiplier; // 0: the plain remainder
    int32_t range;

    explicit GrainDivisor(int32_t divisor)
        : multiplier(divisor >= 1 && divisor <= maxGrainRange ? (uint64_t(1) << 32) / uint64_t(divisor) + 1 : 0),
          range(divisor)
    {
    }
    // A range of 0 (no grain at all) leaves no remainder.
    int32_t remainder(int32_t v) const
    {
        if (multiplier == 0)
            return range != 0 ? v % range : 0;
        return v - int32_t((uint64_t(v) * multiplier) >> 32) * range;
    }
};

// Angles are in 1/2048 of a turn; entries are Q15 (32768 stands for 1.0).
struct SineTable {
    std::array<int32_t, 2048> entries{};
};

namespace sine_detail {
// sin(x) for 0 <= x <= pi / 2 from its Taylor series, to within a few units in the
// last place: far closer than the rounding of an entry to an integer can notice
// (a test checks every entry against the library's sine).
constexpr double quarterSine(double x)
{
    const double x2 = x * x;
    double term = x, sum = x;
    for (int k = 1; k <= 14; ++k) {
        term = -term * x2 / double((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}
} // namespace sine_detail

// Computed while compiling, so every build and platform holds the same table and
// nothing is written at run time.
constexpr SineTable makeSineTable()
{
    const double pi = 3.14159265358979323846;
    SineTable table{};
    for (int i = 0; i < 1024; ++i) {
        const double angle = i * 2 * pi / 2048;
        double v = sine_detail::quarterSine(angle <= pi / 2 ? angle : pi - angle) * 32768;
        v = v >= 0 ? v + 0.5 : v - 0.5;
        const int32_t entry = static_cast<int32_t>(v); // truncates toward zero
        table.entries[i] = entry;
        table.entries[i + 1024] = -entry;
    }
    return table;
}
inline constexpr SineTable sineTable = makeSineTable();

constexpr int32_t sine(int32_t angle) { return sineTable.entries[static_cast<uint32_t>(angle) & 0x7FF]; }
constexpr int32_t cosine(int32_t angle)
{
    return sineTable.entries[(static_cast<uint32_t>(angle) + 512u) & 0x7FF];
}

} // namespace skyvale::engine
