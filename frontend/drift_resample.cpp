#include "frontend/drift_resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__) && !defined(SKYVALE_NO_SIMD)
#include <emmintrin.h>
#define SKYVALE_DRIFT_SSE2 1
#endif

namespace skyvale {

namespace {

// Weights are in 1/256: a mix of two bytes, (a (256 - w) + b w + 128) >> 8, fits 16 bits.
constexpr int32_t weightOne = 256;

// Where a frame row or column samples the painting: its first source pixel, and the weight of
// the next one (0 at the last, where the point is held to the edge pixel's centre).
struct Tap {
    int32_t first;
    int32_t weight;
};

Tap tapAt(double origin, double scale, int32_t i, int32_t limit)
{
    const double point = std::clamp(origin + (i + 0.5) * scale - 0.5, 0.0, double(limit - 1));
    int32_t first = int32_t(point);
    int32_t weight = int32_t(std::lround((point - first) * weightOne));
    if (weight == weightOne)
        ++first, weight = 0;
    return {first, weight};
}

// The resample makes blue the low byte, then green, then red, top byte 0; other display
// formats are reached after, a row at a time.
bool canonical(const PixelFormat& f) { return f == PixelFormat{16, 8, 0}; }

void placeChannels(uint32_t* row, int32_t n, const PixelFormat& f)
{
    // Uniform shifts: the compiler makes this one vector loop.
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t v = row[i];
        row[i] = ((v & 0xFF) << f.blueShift) | (((v >> 8) & 0xFF) << f.greenShift) | (((v >> 16) & 0xFF) << f.redShift);
    }
}

// The two rows mixed by `weight`, byte for byte, while the row the next frame row reads first
// is fetched: the painting is far larger than the caches, and a row's pages are new to them.
void mixRows(const uint8_t* top, const uint8_t* bottom, int32_t weight, size_t n, const uint8_t* next, uint8_t* out)
{
    size_t k = 0;
#ifdef SKYVALE_DRIFT_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i wa = _mm_set1_epi16(int16_t(weightOne - weight)), wb = _mm_set1_epi16(int16_t(weight));
    const __m128i half = _mm_set1_epi16(128);
    for (; k + 16 <= n; k += 16) {
        if (k % 64 == 0)
            _mm_prefetch(reinterpret_cast<const char*>(next + k), _MM_HINT_T0);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + k));
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wa),
                                   _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wa),
                                   _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb));
        lo = _mm_srli_epi16(_mm_add_epi16(lo, half), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, half), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(lo, hi));
    }
#else
    (void)next;
#endif
    for (; k < n; ++k)
        out[k] = uint8_t((top[k] * (weightOne - weight) + bottom[k] * weight + 128) >> 8);
}

// Frame columns mixed between each one's two pixels of the 24-bit row (which has 8 bytes to
// spare past its last pixel), into canonical display pixels.
void mixColumns(const uint8_t* row, const int32_t* columns, const DriftWeights* weights, int32_t width,
                uint32_t* out)
{
    int32_t i = 0;
#ifdef SKYVALE_DRIFT_SSE2
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const __m128i channels = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    // Lanes 0-2 the first pixel's channels by one weight, 3-5 the next pixel's by the other:
    // the sum of the two halves, 3 lanes apart.
    auto pixel = [&](int32_t c) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 3 * size_t(columns[c])));
        const __m128i product = _mm_mullo_epi16(_mm_unpacklo_epi8(bytes, zero),
                                                _mm_load_si128(reinterpret_cast<const __m128i*>(weights[c].w)));
        return _mm_add_epi16(product, _mm_srli_si128(product, 6));
    };
    auto two = [&](int32_t c) {
        const __m128i sums = _mm_and_si128(_mm_unpacklo_epi64(pixel(c), pixel(c + 1)), channels);
        return _mm_srli_epi16(_mm_add_epi16(sums, half), 8);
    };
    for (; i + 4 <= width; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(two(i), two(i + 2)));
#endif
    for (; i < width; ++i) {
        const uint8_t* a = row + 3 * size_t(columns[i]);
        const int32_t wa = weights[i].w[0], wb = weights[i].w[3];
        uint32_t v = 0;
        for (int c = 0; c < 3; ++c)
            v |= uint32_t((a[c] * wa + a[c + 3] * wb + 128) >> 8) << (8 * c);
        out[i] = v;
    }
}

} // namespace

bool composeDriftFrame(const DibImage& painting, const DriftWindow& window, int32_t width, int32_t height,
                       const PixelFormat& format, Frame& frame, DriftScratch& scratch)
{
    if (width <= 0 || height <= 0)
        return false;
    const size_t pixels = size_t(width) * size_t(height);
    try {
        if (frame.pixels.size() != pixels)
            frame.pixels.resize(pixels);
    } catch (const std::bad_alloc&) {
        return false;
    }
    frame.width = width;
    frame.height = height;
    return composeDriftPixels(painting, window, width, height, format, frame.pixels.data(), size_t(width), scratch);
}

bool composeDriftPixels(const DibImage& painting, const DriftWindow& window, int32_t width, int32_t height,
                        const PixelFormat& format, uint32_t* pixels, size_t stride, DriftScratch& scratch)
{
    if (!painting.pixels() || painting.width <= 0 || painting.height <= 0 || width <= 0 || height <= 0 ||
        size_t(width) > stride || !std::isfinite(window.x) || !std::isfinite(window.y) ||
        !std::isfinite(window.scale) || window.scale <= 0)
        return false;
    try {
        scratch.columns.resize(size_t(width));
        scratch.weights.resize(size_t(width));
    } catch (const std::bad_alloc&) {
        return false;
    }

    for (int32_t i = 0; i < width; ++i) {
        const Tap tap = tapAt(window.x, window.scale, i, painting.width);
        scratch.columns[size_t(i)] = tap.first;
        scratch.weights[size_t(i)] = DriftWeights{{uint16_t(weightOne - tap.weight), uint16_t(weightOne - tap.weight),
                                                   uint16_t(weightOne - tap.weight), uint16_t(tap.weight),
                                                   uint16_t(tap.weight), uint16_t(tap.weight), 0, 0}};
    }
    // Only the painting's columns the window samples are mixed.
    const int32_t spanStart = scratch.columns.front();
    const int32_t spanLength = std::min(scratch.columns.back() + 1, painting.width - 1) - spanStart + 1;
    for (int32_t& c : scratch.columns)
        c -= spanStart;
    const size_t spanBytes = 3 * size_t(spanLength);
    try {
        // 8 bytes to spare: a column reads its two pixels as one 8-byte word.
        scratch.blended.resize(spanBytes + 8);
    } catch (const std::bad_alloc&) {
        return false;
    }

    Tap tap = tapAt(window.y, window.scale, 0, painting.height);
    for (int32_t j = 0; j < height; ++j) {
        const Tap next = tapAt(window.y, window.scale, std::min(j + 1, height - 1), painting.height);
        const uint8_t* row = painting.at(spanStart, tap.first);
        const uint8_t* nextRow = painting.at(spanStart, std::min(next.first + 1, painting.height - 1));
        if (tap.weight != 0)
            mixRows(row, painting.at(spanStart, tap.first + 1), tap.weight, spanBytes, nextRow, scratch.blended.data());
        else
            std::memcpy(scratch.blended.data(), row, spanBytes);
        uint32_t* out = pixels + size_t(j) * stride;
        mixColumns(scratch.blended.data(), scratch.columns.data(), scratch.weights.data(), width, out);
        if (!canonical(format))
            placeChannels(out, width, format);
        tap = next;
    }
    return true;
}

} // namespace skyvale
