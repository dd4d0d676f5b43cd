// The digest that names a picture's pixels in traces, hash lists and tests.
#include "skyvale/skyvale.h"

uint64_t fnv1a64(const uint8_t* data, size_t n)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= data[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

uint64_t pictureDigest(const DibImage& image)
{
    return fnv1a64(image.pixels, size_t(image.stride) * size_t(image.height));
}
