/*
 * Runs the saver process: WinMain parses the command line, then opens the settings dialog or
 * creates the saver window and pumps its messages. runSaver keeps a RuntimeWindow on its stack and
 * passes it as the creation parameter; DefScreenSaverProc attaches it to the window at WM_NCCREATE
 * and looks it up for later messages. Outside preview, user input or loss of activation leads to
 * closeSaver, whose WM_CLOSE ends in WM_DESTROY and the quit message that stops the loop.
 */
#include "windows/saver_runtime.h"

#include <cstdint>

#include "windows/logic/saver_command.h"
#include "windows/logic/show_clock.h"
#include "windows/resource_ids.h"

namespace skyvale {

namespace {

// What the runtime keeps for its saver window, reached through the window.
struct RuntimeWindow {
    bool previewMode = false;
    bool closing = false;
    bool mouseSeen = false;
    // Screen position at the first mouse move; meaningful once mouseSeen is true.
    POINT firstMouse{};
};
const char* const runtimeProperty = "SkyvaleRuntimeWindow";

// Gives null before WM_NCCREATE has stored the property and after WM_NCDESTROY has removed it, so
// callers must check.
RuntimeWindow* runtimeOf(HWND window) { return static_cast<RuntimeWindow*>(GetPropA(window, runtimeProperty)); }

void closeSaver(HWND window, RuntimeWindow& runtime)
{
    if (!runtime.closing) {
        // Set before ShowWindow, because hiding the active window can send WM_ACTIVATE straight
        // back here, which would post a second WM_CLOSE.
        runtime.closing = true;
        // Off the screen at once: the close itself waits for the render thread to finish
        // the layer it paints.
        ShowWindow(window, SW_HIDE);
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
}

// The whole desktop, every monitor included: left, top, width, height.
struct ScreenArea {
    int x, y, width, height;
};
ScreenArea virtualScreen()
{
    // The origin is negative when a monitor lies left of or above the primary one.
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

int runConfiguration(HINSTANCE instance, const SaverCommand& command)
{
    HWND owner = nullptr;
    if (command.owner == DialogOwner::given)
        owner = reinterpret_cast<HWND>(static_cast<uintptr_t>(command.window));
    else if (command.owner == DialogOwner::foreground)
        owner = GetForegroundWindow();
    // A handle that names no window would make the dialog fail to open, so it opens without an
    // owner instead.
    if (owner && !IsWindow(owner))
        owner = nullptr;
    if (!RegisterDialogClasses(instance))
        return 1;
    return int(DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_CONFIGURE), owner,
                               ScreenSaverConfigureDialog, 0));
}

int runSaver(HINSTANCE instance, HWND parent)
{
    if (!parent) {
        // One full-screen saver at a time: wake the running one instead.
        if (HWND running = FindWindowA(saverClassName, "Screen Saver")) {
            SetForegroundWindow(running);
            return 0;
        }
    }
    RuntimeWindow runtime; // lives as long as the message loop, and so as the window
    runtime.previewMode = parent != nullptr;

    WNDCLASSA saverClass{};
    saverClass.style = CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS;
    saverClass.lpfnWndProc = ScreenSaverProc;
    saverClass.hInstance = instance;
    saverClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_SAVER));
    saverClass.hCursor = nullptr;
    saverClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    saverClass.lpszClassName = saverClassName;
    if (!RegisterClassA(&saverClass))
        return 1;

    HWND window;
    if (parent) {
        RECT area{};
        GetClientRect(parent, &area);
        window = CreateWindowExA(0, saverClassName, "Preview", WS_CHILD | WS_VISIBLE, 0, 0,
                                 area.right, area.bottom, parent, nullptr, instance, &runtime);
    } else {
        const ScreenArea desktop = virtualScreen();
        window = CreateWindowExA(WS_EX_TOPMOST, saverClassName, "Screen Saver", WS_POPUP | WS_VISIBLE, desktop.x,
                                 desktop.y, desktop.width, desktop.height, nullptr, nullptr, instance, &runtime);
    }
    if (!window)
        return 1;
    if (!parent)
        SetForegroundWindow(window);

    MSG message;
    // GetMessageA gives 0 for WM_QUIT and -1 on failure; the comparison ends the loop on both.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return int(message.wParam);
}

} // namespace

void fitToVirtualScreen(HWND window)
{
    const ScreenArea desktop = virtualScreen();
    SetWindowPos(window, HWND_TOPMOST, desktop.x, desktop.y, desktop.width, desktop.height, SWP_NOACTIVATE);
}

uint32_t systemTicks() { return GetTickCount(); }

LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Stored ahead of the lookup below. Messages that arrive before this one find no runtime and
    // get the default handling.
    if (message == WM_NCCREATE)
        SetPropA(window, runtimeProperty, reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    if (message == WM_NCDESTROY)
        RemovePropA(window, runtimeProperty);
    RuntimeWindow* runtime = runtimeOf(window);
    if (runtime && !runtime->previewMode) {
        switch (message) {
        case WM_SETCURSOR:
            SetCursor(nullptr);
            return TRUE;
        case WM_MOUSEMOVE: {
            // Read in screen coordinates, unlike those in lParam, so that moving the window does
            // not count as moving the pointer.
            POINT at{};
            GetCursorPos(&at);
            // The first move only records the position, as Windows can send one without the
            // pointer having moved. From x = 100, 104 keeps the saver open and 105 closes it.
            if (!runtime->mouseSeen) {
                runtime->mouseSeen = true;
                runtime->firstMouse = at;
            } else if (mouseMovedFar(runtime->firstMouse.x, runtime->firstMouse.y, at.x, at.y)) {
                closeSaver(window, *runtime);
            }
            break;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
            closeSaver(window, *runtime);
            break;
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE)
                closeSaver(window, *runtime);
            break;
        case WM_ACTIVATEAPP:
            if (!wParam)
                closeSaver(window, *runtime);
            break;
        case WM_SYSCOMMAND:
            // The system uses the low four bits of wParam itself, so they are masked off.
            // Returning here keeps DefWindowProcA from starting another saver.
            if ((wParam & 0xFFF0) == SC_SCREENSAVE)
                return 0;
            break;
        default:
            break;
        }
    }
    // Outside the block above so that a preview, destroyed along with its parent, leaves its
    // message loop too.
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace skyvale

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    using namespace skyvale;
    const SaverCommand command = parseSaverCommand(GetCommandLineA());
    switch (command.mode) {
    case SaverMode::fullScreen:
        return runSaver(instance, nullptr);
    case SaverMode::preview: {
        HWND parent = reinterpret_cast<HWND>(static_cast<uintptr_t>(command.window));
        // A null parent must stop here, since runSaver would take it as a request for full screen.
        if (!parent || !IsWindow(parent))
            return 1;
        return runSaver(instance, parent);
    }
    case SaverMode::changePassword:
        // The system keeps the saver password itself nowadays.
        return 0;
    case SaverMode::configure:
        break;
    }
    return runConfiguration(instance, command);
}

