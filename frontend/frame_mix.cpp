#include "frontend/frame_mix.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace skyvale {

uint32_t mixWeight(uint32_t elapsedMs, uint32_t lengthMs)
{
    if (elapsedMs >= lengthMs)
        return fullMixWeight;
    return uint32_t((uint64_t(elapsedMs) * fullMixWeight + lengthMs / 2) / lengthMs);
}

void mixPixelsPortable(const uint32_t* from, const uint32_t* to, uint32_t* out, size_t count, uint32_t weight)
{
    weight = std::min(weight, fullMixWeight);
    const uint32_t keep = fullMixWeight - weight;
    // Two channels at a time in 16-bit lanes: a lane's sum is at most 255 * 256 + 128, so it
    // never carries into the next.
    for (size_t i = 0; i < count; ++i) {
        const uint32_t f = from[i];
        const uint32_t t = to[i];
        const uint32_t even = ((f & 0x00FF00FFu) * keep + (t & 0x00FF00FFu) * weight + 0x00800080u) >> 8;
        const uint32_t odd = ((f >> 8) & 0x00FF00FFu) * keep + ((t >> 8) & 0x00FF00FFu) * weight + 0x00800080u;
        out[i] = (even & 0x00FF00FFu) | (odd & 0xFF00FF00u);
    }
}

void mixPixels(const uint32_t* from, const uint32_t* to, uint32_t* out, size_t count, uint32_t weight)
{
    weight = std::min(weight, fullMixWeight);
#if defined(__SSE2__)
    // Bytes widened to 16-bit lanes, the two products summed and shifted back: the same
    // rule as the portable path, four pixels at a time.
    const __m128i keep = _mm_set1_epi16(int16_t(fullMixWeight - weight));
    const __m128i take = _mm_set1_epi16(int16_t(weight));
    const __m128i half = _mm_set1_epi16(128);
    const __m128i zero = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        const __m128i low = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(f, zero), keep),
                                        _mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), take)),
                          half),
            8);
        const __m128i high = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(f, zero), keep),
                                        _mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), take)),
                          half),
            8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
    mixPixelsPortable(from + i, to + i, out + i, count - i, weight);
#else
    mixPixelsPortable(from, to, out, count, weight);
#endif
}

} // namespace skyvale
