#pragma once
// Puts frames into a window: through a shared-memory image where the server offers
// MIT-SHM and it works, through plain XPutImage otherwise.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "frontend/saver_frame.h"

class WindowImage {
public:
    WindowImage(Display* display, Window window, Visual* visual, int depth, bool trySharedMemory);
    ~WindowImage();
    WindowImage(const WindowImage&) = delete;
    WindowImage& operator=(const WindowImage&) = delete;

    // Draws the frame at the window's top-left corner, black beyond it up to windowWidth x
    // windowHeight; only black before the first frame. false when no image could be made.
    bool paint(const Frame& frame, int32_t windowWidth, int32_t windowHeight);
    bool usesSharedMemory() const { return shared_; }

private:
    bool makeImage(int32_t width, int32_t height);
    void releaseImage();
    void fill(const Frame& frame);

    Display* display_;
    Window window_;
    Visual* visual_;
    int depth_;
    GC gc_;
    bool trySharedMemory_;
    bool shared_ = false;
    XImage* image_ = nullptr;
    XShmSegmentInfo segment_{};
};
