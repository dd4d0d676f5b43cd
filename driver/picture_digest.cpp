// The digest that names a picture's pixels in traces, hash lists and tests.
#include "skyvale/skyvale.h"

namespace skyvale {

// The driver is where the face meets the engine: its calls are the engine's.
using namespace engine;

namespace {

constexpr uint64_t fnvOffset = 0xcbf29ce484222325ull;
constexpr uint64_t fnvPrime = 0x100000001b3ull;

} // namespace

uint64_t fnv1a64(const uint8_t* data, size_t n)
{
    uint64_t h = fnvOffset;
    for (size_t i = 0; i < n; ++i) {
        h ^= data[i];
        h *= fnvPrime;
    }
    return h;
}

uint64_t pictureDigest(const DibImage& image)
{
    return fnv1a64(image.pixels(), size_t(image.stride) * size_t(image.height));
}

void pictureDigests(const DibImage* const* images, size_t count, uint64_t* digests)
{
    // Each digest is one serial chain of multiplies, a few cycles a byte; the chains of
    // four pictures of one size are independent, so stepping them together lets the
    // multiplies overlap. Every chain sees exactly its own bytes in order.
    size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const DibImage& a = *images[k];
        const DibImage& b = *images[k + 1];
        const DibImage& c = *images[k + 2];
        const DibImage& d = *images[k + 3];
        const size_t n = size_t(a.stride) * size_t(a.height);
        if (size_t(b.stride) * size_t(b.height) != n || size_t(c.stride) * size_t(c.height) != n ||
            size_t(d.stride) * size_t(d.height) != n) {
            for (size_t j = k; j < k + 4; ++j)
                digests[j] = pictureDigest(*images[j]);
            continue;
        }
        const uint8_t* pa = a.pixels();
        const uint8_t* pb = b.pixels();
        const uint8_t* pc = c.pixels();
        const uint8_t* pd = d.pixels();
        uint64_t ha = fnvOffset, hb = fnvOffset, hc = fnvOffset, hd = fnvOffset;
        for (size_t i = 0; i < n; ++i) {
            ha = (ha ^ pa[i]) * fnvPrime;
            hb = (hb ^ pb[i]) * fnvPrime;
            hc = (hc ^ pc[i]) * fnvPrime;
            hd = (hd ^ pd[i]) * fnvPrime;
        }
        digests[k] = ha;
        digests[k + 1] = hb;
        digests[k + 2] = hc;
        digests[k + 3] = hd;
    }
    for (; k < count; ++k)
        digests[k] = pictureDigest(*images[k]);
}

} // namespace skyvale
