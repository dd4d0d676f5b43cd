#pragma once
// The screen-saver runtime: start-up and command-line dispatch, the saver window
// and its message loop, and the default saver behaviour. The saver supplies the
// three hooks declared here.
#include <windows.h>

#include <cstdint>

namespace skyvale {

inline constexpr const char* saverClassName = "WindowsScreenSaverClass";

// Hooks the saver supplies.
LRESULT WINAPI ScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI RegisterDialogClasses(HANDLE instance);
INT_PTR CALLBACK ScreenSaverConfigureDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// What the saver window does with everything ScreenSaverProc leaves alone: close on
// user input (except in preview), hide the cursor, refuse to start another saver.
LRESULT WINAPI DefScreenSaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Moves and sizes the window over the whole desktop, every monitor included.
void fitToVirtualScreen(HWND window);

// The system tick count: the clock behind the saver's random picture numbers.
uint32_t systemTicks();

} // namespace skyvale
