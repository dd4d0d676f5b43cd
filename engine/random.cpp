/*
 * Produces the generator's draws in bulk and fills the noise pool with them. A block runs four
 * interleaved copies of the recurrence, each jumping four steps at a time, then stores the state
 * that as many single draws would have left. Block and single draws can therefore be mixed freely.
 */
#include "engine/random.h"

#if defined(__SSE2__) && !defined(SKYVALE_NO_SIMD)
#include <emmintrin.h>
#endif

namespace skyvale::engine {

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
#if defined(__SSE2__) && !defined(SKYVALE_NO_SIMD)
        // The four lanes in one register: the multiplies of two lanes at a time give
        // 64-bit products whose low halves are the lanes' wrapped products.
        __m128i lanes = _mm_setr_epi32(int(s[0]), int(s[1]), int(s[2]), int(s[3]));
        const __m128i multiplier = _mm_set1_epi32(int(jump.multiplier));
        const __m128i increment = _mm_set1_epi32(int(jump.increment));
        const __m128i drawMask = _mm_set1_epi32(0x7FFF);
        __m128i previous = lanes;
        for (; i + 4 <= n; i += 4) {
            previous = lanes;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_and_si128(_mm_srli_epi32(lanes, 16), drawMask));
            // This multiplies lanes 0 and 2; the shift below brings lanes 1 and 3 into their
            // places. The shuffles gather the low halves and the unpack restores the order 0, 1,
            // 2, 3.
            const __m128i even = _mm_mul_epu32(lanes, multiplier);
            const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(lanes, 32), multiplier);
            const __m128i products = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                                        _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
            lanes = _mm_add_epi32(products, increment);
        }
        last = uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(previous, _MM_SHUFFLE(3, 3, 3, 3))));
#else
        for (; i + 4 <= n; i += 4) {
            last = s[3];
            for (int k = 0; k < 4; ++k) {
                out[i + k] = generatorDraw(s[k]);
                s[k] = jump.apply(s[k]);
            }
        }
#endif
        // The lanes have already jumped ahead, so the state kept is that of the last value
        // written: for n = 10 the eighth, after which next() makes the ninth and tenth.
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

} // namespace skyvale::engine
