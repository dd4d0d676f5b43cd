// The saver window: a thin translator of its messages into the saver core, which paints
// the pictures; this window shows the frames the core hands over.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "frontend/saver_core.h"
#include "windows/logic/monitor_layout.h"
#include "windows/logic/saver_command.h"
#include "windows/logic/show_clock.h"
#include "windows/saver_runtime.h"

namespace skyvale {

namespace {

// Sent by the render thread when pictures are ready.
constexpr UINT picturesReady = WM_APP + 1;
// Asks the core every showPollMs whether the next pictures are due.
constexpr UINT_PTR cadenceTimer = 1;

// Everything one saver window has, reached through the window.
struct SaverWindowState {
    bool fullScreenMode = false; // the command line asked for full screen with a slash
    uint32_t mouseQuietUntil = 0;
    std::unique_ptr<SaverCore> core;
    std::vector<SaverMonitor> monitors;
};

SaverWindowState* stateOf(HWND window)
{
    return reinterpret_cast<SaverWindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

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

BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT area, LPARAM list)
{
    reinterpret_cast<std::vector<PixelRect>*>(list)->push_back({area->left, area->top, area->right, area->bottom});
    return TRUE;
}

// The window's monitors in client coordinates: in full screen every monitor of the
// desktop, in a preview the whole client area.
std::vector<SaverMonitor> currentMonitors(HWND window, bool spanMonitors)
{
    RECT client{};
    GetClientRect(window, &client);
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    const PixelRect clientArea{corner.x, corner.y, corner.x + client.right, corner.y + client.bottom};
    std::vector<PixelRect> desktop;
    if (spanMonitors)
        EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&desktop));
    else
        desktop.push_back(clientArea);
    std::vector<SaverMonitor> monitors;
    for (const MonitorPlacement& placement : placeMonitors(desktop, clientArea))
        monitors.push_back({uint32_t(monitors.size()), placement.monitor});
    return monitors;
}

// Starts the core on the window's monitors; a failure leaves the window black, and the next
// paint tries again.
void startCore(HWND window, SaverWindowState& state)
{
    SaverSettings settings;
    settings.layout = SaverLayout::classic;
    settings.intervalMs = pictureIntervalMs;
    settings.ticks = [] { return uint32_t(GetTickCount()); };
    settings.wake = [window] { PostMessageA(window, picturesReady, 0, 0); };
    settings.renderThreadStarted = [] { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL); };
    state.monitors = currentMonitors(window, state.fullScreenMode);
    try {
        state.core = std::make_unique<SaverCore>(std::move(settings), state.monitors);
    } catch (const std::exception&) {
        state.core.reset();
        return;
    }
    SetTimer(window, cadenceTimer, showPollMs, nullptr);
}

void showDuePictures(HWND window, SaverWindowState& state)
{
    if (state.core && state.core->tick())
        InvalidateRect(window, nullptr, FALSE);
}

// Each monitor's frame where the monitor is, black wherever there is none.
void paintFrames(const SaverWindowState& state, const PAINTSTRUCT& paint)
{
    HDC dc = paint.hdc;
    for (const SaverMonitor& m : state.monitors) {
        const std::shared_ptr<const Frame> frame = state.core ? state.core->frame(m.id) : nullptr;
        if (!frame)
            continue;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = frame->width;
        info.bmiHeader.biHeight = -frame->height; // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, m.area.left, m.area.top, DWORD(frame->width), DWORD(frame->height), 0, 0, 0,
                          UINT(frame->height), frame->pixels.data(), &info, DIB_RGB_COLORS);
        ExcludeClipRect(dc, m.area.left, m.area.top, m.area.left + frame->width, m.area.top + frame->height);
    }
    const RECT& r = paint.rcPaint;
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, BLACKNESS);
}

} // namespace

LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    SaverWindowState* state = stateOf(window);
    switch (message) {
    case WM_CREATE: {
        state = new (std::nothrow) SaverWindowState;
        if (!state)
            return -1;
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        state->fullScreenMode = commandLineHasSlashS(GetCommandLineA());
        if (!state->fullScreenMode)
            break;
        askForSceneDisplayMode();
        // Not maximized: that would shrink the window to one monitor.
        fitToVirtualScreen(window);
        state->mouseQuietUntil = GetTickCount() + mouseQuietMs;
        break;
    }

    case WM_PAINT: {
        if (!state)
            break;
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        paintFrames(*state, paint);
        EndPaint(window, &paint);
        if (!state->core)
            startCore(window, *state);
        return 0;
    }

    case WM_TIMER:
        if (state && wParam == cadenceTimer) {
            showDuePictures(window, *state);
            return 0;
        }
        break;

    case picturesReady:
        if (state)
            showDuePictures(window, *state);
        return 0;

    case WM_MOUSEMOVE:
        // The display-mode change moves the mouse by itself; that must not close the saver.
        if (state && state->fullScreenMode && mouseStillQuiet(GetTickCount(), state->mouseQuietUntil))
            return 1;
        break;

    case WM_DISPLAYCHANGE:
        // A monitor came, went or changed its mode: cover the desktop as it is now.
        if (state && state->fullScreenMode) {
            fitToVirtualScreen(window);
            state->monitors = currentMonitors(window, true);
            if (state->core)
                state->core->monitorsChanged(state->monitors);
            InvalidateRect(window, nullptr, FALSE);
        }
        break;

    case WM_ERASEBKGND:
        return 1; // WM_PAINT paints the whole client area

    case WM_DESTROY:
        if (state) {
            KillTimer(window, cadenceTimer);
            state->core.reset(); // the render thread stops within the layer it paints
            if (state->fullScreenMode)
                ChangeDisplaySettingsA(nullptr, 0);
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            delete state;
        }
        break;

    default:
        break;
    }
    return DefScreenSaverProc(window, message, wParam, lParam);
}

BOOL WINAPI RegisterDialogClasses(HANDLE)
{
    // The dialogs use only the system's classes; they find the module through their window.
    return TRUE;
}

} // namespace skyvale
