#pragma once
// The About box: the HTML page through the system's HTML dialog, or the same text
// as rich text when Ctrl is held or the HTML route fails.
#include <windows.h>
#include <objbase.h>
#include <oaidl.h>

namespace skyvale {

// What the HTML route keeps from the first About until the settings dialog closes: the
// libraries and their entries, the page's moniker, COM.
class AboutBox {
public:
    AboutBox() = default;
    ~AboutBox(); // releases them
    AboutBox(const AboutBox&) = delete;
    AboutBox& operator=(const AboutBox&) = delete;

    void show(HWND owner, HINSTANCE instance);

private:
    using ShowHtmlDialogEntry = HRESULT(WINAPI*)(HWND, IMoniker*, VARIANT*, LPWSTR, VARIANT*);
    using CreateUrlMonikerEntry = HRESULT(WINAPI*)(IMoniker*, LPCWSTR, IMoniker**);

    // Returns the caption of the failure, or nullptr when the page was shown.
    const char* showHtml(HWND owner, HINSTANCE instance);

    bool comInitialised = false;
    HMODULE htmlLibrary = nullptr;
    ShowHtmlDialogEntry htmlDialogEntry = nullptr;
    HMODULE urlLibrary = nullptr;
    CreateUrlMonikerEntry urlMonikerEntry = nullptr;
    IMoniker* aboutMoniker = nullptr;
};

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
DWORD CALLBACK streamAboutText(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* transferred);

} // namespace skyvale
