#include "shell/saver_window.h"

#include <cstdint>
#include <cstring>

#include "shell/logic/saver_command.h"
#include "shell/logic/show_clock.h"
#include "shell/presentation_loop.h"
#include "shell/saver_runtime.h"

HINSTANCE appInstance = nullptr;

namespace {

RenderThreadBlock renderThreadBlock;
HANDLE renderThread = nullptr;
uint8_t fullScreenMode = 0;
uint32_t mouseQuietUntil = 0;

void askForSceneDisplayMode()
{
    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    // The record's classic size: the fields up to the display frequency and ICM.
    mode.dmSize = 148;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmBitsPerPel = 24;
    mode.dmPelsWidth = 640;
    mode.dmPelsHeight = 480;
    // When the display cannot take the mode the saver runs in the current one.
    ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
}

} // namespace

LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        clearRenderThreadBlock(renderThreadBlock);
        if (commandLineHasSlashS(GetCommandLineA()))
            fullScreenMode = 1;
        if (!fullScreenMode)
            break;
        askForSceneDisplayMode();
        // Not maximized: that would shrink the window to one monitor.
        fitToVirtualScreen(window);
        mouseQuietUntil = GetTickCount() + mouseQuietMs;
        break;

    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        paintShownFrame(renderThreadBlock.frame, paint);
        EndPaint(window, &paint);
        if (!renderThread) {
            clearRenderThreadBlock(renderThreadBlock);
            renderThreadBlock.instance =
                reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
            renderThreadBlock.window = window;
            renderThreadBlock.spanMonitors = fullScreenMode != 0;
            renderThread = CreateThread(nullptr, 0, renderThreadMain, &renderThreadBlock, 0, nullptr);
            if (renderThread)
                SetThreadPriority(renderThread, THREAD_PRIORITY_BELOW_NORMAL);
        }
        return 0;
    }

    case WM_MOUSEMOVE:
        // The display-mode change moves the mouse by itself; that must not close the saver.
        if (fullScreenMode && mouseStillQuiet(GetTickCount(), mouseQuietUntil))
            return 1;
        break;

    case WM_DISPLAYCHANGE:
        // A monitor came, went or changed its mode: cover the desktop as it is now.
        if (fullScreenMode) {
            fitToVirtualScreen(window);
            renderThreadBlock.layoutChanged.store(true);
        }
        break;

    case WM_ERASEBKGND:
        return 1; // WM_PAINT paints the whole client area, from the shown frame

    case WM_DESTROY:
        if (renderThread) {
            renderThreadBlock.stopFlags.store(1);
            WaitForSingleObject(renderThread, INFINITE);
            CloseHandle(renderThread);
            renderThread = nullptr;
        }
        clearRenderThreadBlock(renderThreadBlock);
        releaseShownFrame(renderThreadBlock.frame);
        if (fullScreenMode)
            ChangeDisplaySettingsA(nullptr, 0);
        break;

    default:
        break;
    }
    return DefScreenSaverProc(window, message, wParam, lParam);
}

BOOL WINAPI RegisterDialogClasses(HANDLE instance)
{
    appInstance = static_cast<HINSTANCE>(instance);
    return TRUE;
}
