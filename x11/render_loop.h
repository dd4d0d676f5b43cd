#pragma once
// The screen saver's render thread and what it shares with the event loop. The thread owns
// its scene; the event loop only asks for a size, asks it to stop, and takes finished frames.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "frontend/saver_frame.h"
#include "x11/options.h"

struct RenderShared {
    std::mutex mutex;
    std::condition_variable wake;
    // Asked for by the event loop: the window's size, counted up at each change.
    int32_t width = 0;
    int32_t height = 0;
    uint64_t sizeChanges = 0;
    bool stopping = false;
    // Bit 0 stops the picture being painted (a new size or the end).
    std::atomic<int32_t> cancelFlags{0};
    // The newest finished frame, until the event loop takes it.
    Frame ready;
    bool fresh = false;
    // Set when a picture could not get its memory, for the event loop to report.
    bool outOfMemory = false;
};

// Asks for pictures at a new window size: the picture being painted is given up.
void requestSize(RenderShared& shared, int32_t width, int32_t height);
// Ends the thread's loop: the picture being painted stops at its next check.
void requestStop(RenderShared& shared);
// Takes the newest frame if there is one that has not been taken.
bool takeFrame(RenderShared& shared, Frame& frame);

// The thread's body: paints a picture at the asked size, lays it out, waits until the delay
// since the last one has passed (not for the first picture, nor the first at a new size),
// hands it over and calls frameReady(). With a fixed number it paints once for each size.
// Returns when asked to stop.
void renderLoop(RenderShared& shared, const SaverOptions& options, const PixelFormat& format,
                const std::function<void()>& frameReady);
