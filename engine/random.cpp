#include "engine/random.h"

#include <cmath>

RandomGenerator randomGenerator;
NoisePool noisePool;
SineTable sineTable;

void nextRandomBlock(int32_t* out, int32_t n)
{
    // Four steps at once: state(k + 4) = a4 * state(k) + c4 (mod 2^32).
    constexpr uint32_t a = 214013u, c = 2531011u;
    constexpr uint32_t a2 = a * a, c2 = a * c + c;
    constexpr uint32_t a4 = a2 * a2, c4 = a2 * c2 + c2;
    int32_t i = 0;
    if (n >= 8) {
        uint32_t s[4];
        uint32_t state = randomGenerator.state;
        for (int k = 0; k < 4; ++k)
            s[k] = state = state * a + c;
        uint32_t last = state;
        for (; i + 4 <= n; i += 4) {
            last = s[3];
            for (int k = 0; k < 4; ++k) {
                out[i + k] = int32_t((s[k] >> 16) & 0x7FFF);
                s[k] = s[k] * a4 + c4;
            }
        }
        randomGenerator.state = last;
    }
    for (; i < n; ++i)
        out[i] = nextRandom();
}

int32_t fillNoisePool()
{
    nextRandomBlock(noisePool.pool.data(), poolSize);
    noisePool.poolCursor = 0;
    return 0;
}

void buildSineTable()
{
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 1024; ++i) {
        double v = std::sin(i * 2 * pi / 2048) * 32768;
        v = v >= 0 ? v + 0.5 : v - 0.5;
        int32_t entry = static_cast<int32_t>(v); // truncates toward zero
        sineTable.entries[i] = entry;
        sineTable.entries[i + 1024] = -entry;
    }
}
