#pragma once
// The bytes of a 24-bit BMP file, produced into a sink the caller supplies: where
// they go (a file, a pipe, memory) and how a file is kept safe is the caller's.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/dib_image.h"

namespace skyvale::engine {

// Takes the next n bytes of the file; false stops the writing.
using ByteSink = std::function<bool(const uint8_t* data, size_t n)>;

// The file's size: the 54 header bytes and the rows, each padded to 4 bytes.
uint64_t bmpFileSize(const DibImage& image);
// Hands the whole bottom-up file to sink in order: true when every call took its
// bytes, false at the first that did not (or when the image has no pixels).
bool writeBmp(const DibImage& image, const ByteSink& sink);

} // namespace skyvale::engine
