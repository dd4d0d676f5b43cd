#pragma once
// The render thread of the saver window: one random picture after another on each
// monitor, shown no sooner than three seconds apart, with grey tiles around it on
// monitors larger than the picture.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "skyvale/skyvale.h"

// What the window shows, as the render thread last composed it off screen. Only the
// window's own thread paints the window, from this: drawing on it from the render
// thread raced with the window system taking the window's pixels to the screen, and
// parts of a frame were lost.
struct ShownFrame {
    ShownFrame() { InitializeCriticalSection(&lock); }
    ~ShownFrame() { DeleteCriticalSection(&lock); }
    ShownFrame(const ShownFrame&) = delete;
    ShownFrame& operator=(const ShownFrame&) = delete;

    CRITICAL_SECTION lock;      // held while the frame is composed or painted
    HDC deviceContext = nullptr; // a memory device context holding bitmap
    HBITMAP bitmap = nullptr;
    HGDIOBJ originalBitmap = nullptr;
};

// Paints the part of the frame that paint asks for; black while there is no frame.
void paintShownFrame(ShownFrame& frame, const PAINTSTRUCT& paint);
// Frees the frame's bitmap and device context once no thread draws on it any more.
void releaseShownFrame(ShownFrame& frame);

// Shared by the saver window and its render thread, and nothing else is: the
// thread owns its scene.
struct RenderThreadBlock {
    HWND window = nullptr;
    std::atomic<int32_t> stopFlags{0}; // bit 0: the thread must stop
    HINSTANCE instance = nullptr;
    bool spanMonitors = false;               // full screen: a picture for each monitor
    std::atomic<bool> layoutChanged{false};  // the desktop changed: lay out again at the next picture
    ShownFrame frame;
};

void clearRenderThreadBlock(RenderThreadBlock& block);

// Thread entry; the parameter is the RenderThreadBlock. Returns 0.
DWORD WINAPI renderThreadMain(LPVOID block);

// Copies the whole scene image to rect (left, top, right, bottom), stretching it.
int blitScene(HDC deviceContext, const Scene& scene, const RECT& rect);
