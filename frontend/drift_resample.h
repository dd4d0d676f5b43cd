#pragma once
// The drift's resample: a window of the painting, at any sub-pixel place and scale, drawn onto
// a frame of display pixels with bilinear filtering, so that a window moving a fraction of a
// pixel from frame to frame moves smoothly. Fixed point, one pass a frame row.
#include <cstdint>
#include <vector>

#include "frontend/drift_path.h"
#include "frontend/saver_frame.h"
#include "skyvale/skyvale.h"

namespace skyvale {

// What the resample keeps from frame to frame, so that a frame allocates nothing once the
// sizes stay; one per thread that composes.
struct alignas(16) DriftWeights {
    uint16_t w[8]; // the left pixel's weight for its 3 channels, the right one's, 2 spare
};
struct DriftScratch {
    std::vector<int32_t> columns;      // each frame column's left source pixel, from the span's start
    std::vector<DriftWeights> weights; // and its two weights, in 1/256
    std::vector<uint8_t> blended;      // the two source rows a frame row samples, mixed
};

// Draws `window` of `painting` (24-bit) onto a width x height frame in `format`. Frame pixel
// (i, j) is the painting sampled bilinearly at (x + (i + 1/2) scale - 1/2, y + (j + 1/2) scale
// - 1/2), the point held to the centres of the painting's edge pixels: nothing beyond the
// painting is read, and an edge pixel reaches only frame pixels whose point lies within one
// pixel of its centre (for a window inside the painting at scale 1 or more, the frame's edge
// row or column alone). Points are placed to 1/256 of a pixel; each channel is mixed between
// rows, then between columns, rounded to nearest each time: within 2 of the exact value where
// neighbours differ most, about half a level on average, and exact at a window on whole pixels
// at scale 1. Bits no channel holds are 0. false when the painting has no pixels, the size or
// the window is not usable, or memory runs short.
bool composeDriftFrame(const DibImage& painting, const DriftWindow& window, int32_t width, int32_t height,
                       const PixelFormat& format, Frame& frame, DriftScratch& scratch);
// The same into `pixels` (width x height, `stride` pixels from a row to the next, stride at
// least width), such as a display server's shared image: nothing outside it is written.
bool composeDriftPixels(const DibImage& painting, const DriftWindow& window, int32_t width, int32_t height,
                        const PixelFormat& format, uint32_t* pixels, size_t stride, DriftScratch& scratch);

} // namespace skyvale
