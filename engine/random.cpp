#include "engine/random.h"

#include <cmath>

RandomGenerator randomGenerator;
NoisePool noisePool;
SineTable sineTable;

int32_t fillNoisePool()
{
    for (int32_t i = 0; i < poolSize; ++i)
        noisePool.pool[i] = nextRandom();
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
