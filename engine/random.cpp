#include "engine/random.h"

void RandomGenerator::nextBlock(int32_t* out, int32_t n)
{
    // Four interleaved lanes: state(k + 4) = jump.apply(state(k)).
    constexpr GeneratorStep jump = generatorSteps(4);
    int32_t i = 0;
    if (n >= 8) {
        uint32_t s[4];
        uint32_t lane = state;
        for (int k = 0; k < 4; ++k)
            s[k] = lane = generatorStep.apply(lane);
        uint32_t last = lane;
        for (; i + 4 <= n; i += 4) {
            last = s[3];
            for (int k = 0; k < 4; ++k) {
                out[i + k] = generatorDraw(s[k]);
                s[k] = jump.apply(s[k]);
            }
        }
        state = last;
    }
    for (; i < n; ++i)
        out[i] = next();
}

void NoisePool::fill(RandomGenerator& generator)
{
    generator.nextBlock(pool.data(), poolSize);
    poolCursor = 0;
}
