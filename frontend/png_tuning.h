#pragma once
// The encoder behind writePng with its row filters open, so that the benchmark can
// measure the choice writePng makes. Only for the encoder and its measurements: it
// brings in libpng's header.
#include <png.h>

#include "frontend/png_file.h"

namespace skyvale {

// libpng's PNG_FILTER_* bits that writePng uses.
inline constexpr int defaultPngFilters = PNG_FILTER_SUB;

// writePng with `filters` (PNG_FILTER_* bits) in place of defaultPngFilters.
bool writePngFiltered(const DibImage& image, const std::vector<PngText>& text, const ByteSink& sink, int level,
                      int filters);

} // namespace skyvale
