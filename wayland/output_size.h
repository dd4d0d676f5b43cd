#pragma once
// The size in pixels a layer surface's buffer is painted at, so that the compositor shows
// it one buffer pixel to one screen pixel, from what the output and the configure event say.
#include <cstdint>

namespace skyvale {

struct OutputGeometry {
    int32_t modeWidth = 0;  // the current mode, in pixels, before the output's transform
    int32_t modeHeight = 0;
    int32_t transform = 0;  // wl_output transform: odd values (90, 270 and flipped) swap the sides
    int32_t scale = 1;      // wl_output's integer scale
};

struct BufferPlan {
    int32_t width = 0;   // the buffer, in pixels
    int32_t height = 0;
    int32_t bufferScale = 1;  // wl_surface.set_buffer_scale
    bool viewport = false;    // a viewport maps the buffer onto the surface's logical size
    // The output's pixels are beyond the largest picture: the buffer is the largest picture
    // in its proportions, stretched through a viewport, or (without a viewporter) the
    // logical size, or none when that is beyond it too.
    bool beyondLargest = false;
};

// logicalWidth x logicalHeight is the configured surface size. The mode's pixels when they
// are the logical size times the integer scale; otherwise (a fractional scale) the mode's
// pixels through a viewport where there is one, else the logical size times the scale.
// An output beyond the largest picture (7680 x 4320) is never given a buffer of its pixels
// (one of 2 GiB or more cannot even be shared): see BufferPlan::beyondLargest.
BufferPlan planBuffer(const OutputGeometry& output, int32_t logicalWidth, int32_t logicalHeight, bool haveViewporter);

} // namespace skyvale
