#pragma once
// The encoder behind writePng with its row filters open, so that the benchmark can
// measure the choice writePng makes. Only for the encoder and its measurements: it
// brings in libpng's header.
#include <png.h>

#include <algorithm>
#include <cstdint>

#include "frontend/png_file.h"

namespace skyvale {

// libpng's PNG_FILTER_* bits that writePng uses.
inline constexpr int defaultPngFilters = PNG_FILTER_SUB;

// writePng with `filters` (PNG_FILTER_* bits) in place of defaultPngFilters.
bool writePngFiltered(const DibImage& image, const std::vector<PngText>& text, const ByteSink& sink, int level,
                      int filters);

// Pictures of up to this many pixels (the catalogue's) go through libpng's rows as one
// stream; larger ones in strips.
inline constexpr int64_t pngOneStreamPixels = 640 * 480;
// writePng's rows a strip for pictures `width` wide: about 256 KiB of filtered bytes, so
// that a strip's fresh dictionary costs little (its files are no larger) and a 1920 x 1080
// picture has 24 to share among the cores.
inline int32_t pngRowsPerStrip(int32_t width)
{
    const int64_t rowBytes = 1 + 3 * int64_t(width);
    return int32_t(std::max<int64_t>(1, (int64_t(1) << 18) / rowBytes));
}
// More threads than this gain little (the writing itself is serial).
inline constexpr unsigned pngMaxThreads = 16;

// The encoder for pictures of more than one strip: the Sub filter, rowsPerStrip rows
// deflated independently (the last strip ends the stream) on up to `threads` threads.
bool writePngStrips(const DibImage& image, const std::vector<PngText>& text, const ByteSink& sink, int level,
                    int32_t rowsPerStrip, int threads);

} // namespace skyvale
