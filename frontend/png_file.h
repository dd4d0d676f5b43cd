#pragma once
// PNG output for the front ends: an image and its text chunks as a PNG file's bytes,
// handed to a sink in order like writeBmp, so that saveFile keeps the file safe.
#include <string>
#include <vector>

#include "skyvale/skyvale.h"

namespace skyvale {

struct PngText {
    std::string key;   // 1..79 Latin-1 characters, as the PNG format requires
    std::string value;
};

// The compression level the renderer uses (chosen by measurement in bench/png_bench.cpp: with
// the Sub filter, a quarter of the BMP's size, 9 ms a catalogue picture and 15 at the worst;
// level 2 already takes 17 ms at the worst for 2% smaller files).
inline constexpr int defaultPngLevel = 1;

// Encodes the image as an 8-bit RGB PNG (no alpha, no interlace) with one tEXt chunk per
// entry of `text`, handing the file's bytes to sink in order. False when the image has no
// pixels, a key is invalid, libpng fails, or the sink refuses bytes (stop at once then).
bool writePng(const DibImage& image, const std::vector<PngText>& text, const ByteSink& sink,
              int level = defaultPngLevel);

} // namespace skyvale
