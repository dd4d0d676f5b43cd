#pragma once
// Puts frames into a window: through a shared-memory image where the server offers
// MIT-SHM and it works, through plain XPutImage otherwise. A visual whose channels are not
// 8 bits each (a 16- or 30-bit screen) takes frames of 8-bit channels (PixelFormat's
// default), each scaled to its mask's width on the way.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "frontend/channel_masks.h"

#include "frontend/saver_frame.h"
#include "frontend/scene_layout.h"

namespace skyvale {

class WindowImage {
public:
    WindowImage(Display* display, Window window, Visual* visual, int depth, bool trySharedMemory);
    ~WindowImage();
    WindowImage(const WindowImage&) = delete;
    WindowImage& operator=(const WindowImage&) = delete;

    // Draws the frame at the window's top-left corner, black beyond it up to windowWidth x
    // windowHeight; only black before the first frame. false when no image could be made.
    bool paint(const Frame& frame, int32_t windowWidth, int32_t windowHeight);
    // Draws the frame stretched to windowWidth x windowHeight (nearest pixel), only where
    // `visible` (window coordinates) says, a strip of rows at a time: for windows larger
    // than the largest picture, whose own size is never held in memory. Black before the
    // first frame. false when no image could be made.
    bool paintScaled(const Frame& frame, int32_t windowWidth, int32_t windowHeight, const PixelRect& visible);

    // The image's own pixels, for a width x height frame composed straight into them (32-bit
    // pixels in the server's order, `stride` pixels from a row to the next), or nullptr where
    // the image cannot be had or is not of that form, or its channels are not 8 bits (then
    // paint() a Frame).
    uint32_t* canvas(int32_t width, int32_t height, size_t& stride);
    // Draws the canvas as paint() draws a frame: the alpha bits set, black beyond it, and
    // returns once the server has it (so that the next frame may be composed into it).
    void paintCanvas(int32_t width, int32_t height, int32_t windowWidth, int32_t windowHeight);

private:
    bool makeImage(int32_t width, int32_t height);
    bool native() const;
    void put(int32_t width, int32_t height, int32_t windowWidth, int32_t windowHeight);
    void releaseImage();
    void fill(const Frame& frame);
    void putImage(int32_t x, int32_t y, int32_t width, int32_t height);

    Display* display_;
    Window window_;
    Visual* visual_;
    int depth_;
    GC gc_;
    bool trySharedMemory_;
    // The alpha bits of a 32-bit ARGB visual, set in every pixel: under a compositor, a
    // pixel with alpha 0 would not show.
    uint32_t opaque_;
    // Where the channels are not 8 bits each: each frame pixel packed for the visual.
    std::unique_ptr<TrueColourPacker> packer_;
    unsigned long packed(uint32_t pixel) const
    {
        return packer_->pixel(uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)) | opaque_;
    }
    bool shared_ = false;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
};

} // namespace skyvale
