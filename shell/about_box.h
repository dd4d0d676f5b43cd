#pragma once
// The About box: the HTML page through the system's HTML dialog, or the same text
// as rich text when Ctrl is held or the HTML route fails.
#include <windows.h>

void showAbout(HWND owner, HINSTANCE instance);
// Releases the libraries, the page's moniker and COM, kept since the first About.
void aboutCleanup();

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
DWORD CALLBACK streamAboutText(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* transferred);
