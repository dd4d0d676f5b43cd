#pragma once
// The render thread of the saver window: one random picture after another on each
// monitor, shown no sooner than three seconds apart, with grey tiles around it on
// monitors larger than the picture.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "skyvale/skyvale.h"

// Shared by the saver window and its render thread, and nothing else is: the
// thread owns its scene.
struct RenderThreadBlock {
    HWND window = nullptr;
    std::atomic<int32_t> stopFlags{0}; // bit 0: the thread must stop
    HINSTANCE instance = nullptr;
    bool spanMonitors = false;               // full screen: a picture for each monitor
    std::atomic<bool> layoutChanged{false};  // the desktop changed: lay out again at the next picture
};

void clearRenderThreadBlock(RenderThreadBlock& block);

// Thread entry; the parameter is the RenderThreadBlock. Returns 0.
DWORD WINAPI renderThreadMain(LPVOID block);

// Copies the whole scene image to rect (left, top, right, bottom), stretching it.
int blitScene(HDC deviceContext, const Scene& scene, const RECT& rect);
