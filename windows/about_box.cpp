/*
 * Shows the About page in the system's HTML dialog and falls back to a rich text dialog. show
 * tries showHtml first, which loads its libraries and builds the page's moniker on first use and
 * keeps them in the AboutBox for later calls. A failure comes back as a message caption, after
 * which the rich text dialog streams its text from a resource through streamAboutText.
 */
#include "windows/about_box.h"

#include <richedit.h>

#include <string>

#include "windows/logic/dialog_text.h"
#include "windows/resource_ids.h"

namespace skyvale {

namespace {

// Loads a library and one of its entries; the library goes again without it.
template <typename Entry>
void loadEntry(HMODULE& library, Entry& entry, const char* libraryName, const char* entryName)
{
    // A library that is held implies a usable entry, because a missing entry sets the library back
    // to null below. A failed load is therefore tried again at the next About.
    if (library)
        return;
    library = LoadLibraryA(libraryName);
    if (!library)
        return;
    entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library, entryName)));
    if (!entry) {
        FreeLibrary(library);
        library = nullptr;
    }
}

} // namespace

const char* AboutBox::showHtml(HWND owner, HINSTANCE instance)
{
    // S_FALSE, when COM was already initialised on this thread, also counts as success and needs
    // its own CoUninitialize. A failure here does not stop the attempt.
    if (!comInitialised && SUCCEEDED(CoInitialize(nullptr)))
        comInitialised = true;

    loadEntry(htmlLibrary, htmlDialogEntry, "mshtml.dll", "ShowHTMLDialog");
    if (!htmlLibrary)
        return "Error loading MSHTML.DLL";
    loadEntry(urlLibrary, urlMonikerEntry, "urlmon.dll", "CreateURLMoniker");
    if (!urlLibrary)
        return "Error loading URLMON.DLL";

    if (!aboutMoniker) {
        // Wide: the narrow name of a folder named in another script is question marks.
        std::wstring modulePath(32768, L'\0');
        // The call returns the length without the terminator, so this trims the buffer to the path
        // itself.
        modulePath.resize(GetModuleFileNameW(instance, modulePath.data(), DWORD(modulePath.size())));
        const std::u16string address =
            resourceAddress(std::u16string(modulePath.begin(), modulePath.end()), IDR_ABOUT_HTML);
        // wchar_t is 16 bits on Windows, so copying element by element keeps the UTF-16 text
        // intact.
        const std::wstring wideAddress(address.begin(), address.end());
        IMoniker* made = nullptr;
        if (FAILED(urlMonikerEntry(nullptr, wideAddress.c_str(), &made)) || !made) {
            if (made)
                made->Release();
            return "CreateURLMoniker() failed";
        }
        // Stored only after success, so a failed attempt leaves the member null and the next About
        // starts again.
        aboutMoniker = made;
    }
    if (SUCCEEDED(htmlDialogEntry(owner, aboutMoniker, nullptr, nullptr, nullptr)))
        return nullptr;
    return "Could not show HTML dialog";
}

namespace {

void showRichTextAbout(HWND owner)
{
    // Loading the library registers the rich edit window class. It has to stay loaded until the
    // modal dialog has returned and its control is gone.
    HMODULE richEdit = LoadLibraryA("riched32.dll");
    if (!richEdit) {
        MessageBoxA(owner, "Unable to load RICHED32.DLL.", nullptr, MB_OK);
        return;
    }
    DialogBoxParamA(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE)),
                    MAKEINTRESOURCEA(IDD_ABOUT), owner, aboutDialogProc, 0);
    FreeLibrary(richEdit);
}

// The text fills the dialog and flows within its width less a pixel at each side.
void fitAboutText(HWND dialog)
{
    HWND text = GetDlgItem(dialog, IDC_ABOUT_TEXT);
    // WM_SIZE can arrive before the control exists.
    if (!text)
        return;
    RECT client{};
    GetClientRect(dialog, &client);
    MoveWindow(text, 0, 0, client.right, client.bottom, TRUE);
    RECT format{};
    GetClientRect(text, &format);
    format.left += 1;
    format.right -= 1;
    // A control 300 wide gets a text area from 1 to 299; at a width of 2 or less nothing would
    // remain, so the rectangle is left as it was.
    if (format.left < format.right)
        SendMessageA(text, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&format));
}

void loadAboutText(HWND dialog)
{
    HWND text = GetDlgItem(dialog, IDC_ABOUT_TEXT);
    SendMessageA(text, EM_SETBKGNDCOLOR, 0, RGB(0, 0, 0));
    HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    // The control reads the whole text within EM_STREAMIN.
    AboutTextCursor aboutText;
    // If the resource is not found, the cursor keeps its initial values and the streaming still
    // runs.
    if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(IDR_ABOUT_RTF), "RAW_TEXT")) {
        HGLOBAL loaded = LoadResource(module, found);
        aboutText.data = static_cast<const uint8_t*>(loaded ? LockResource(loaded) : nullptr);
        aboutText.size = aboutText.data ? SizeofResource(module, found) : 0;
    }
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&aboutText);
    stream.pfnCallback = streamAboutText;
    SendMessageA(text, EM_STREAMIN, SF_RTF | SFF_PLAINRTF, reinterpret_cast<LPARAM>(&stream));
}

} // namespace

void AboutBox::show(HWND owner, HINSTANCE instance)
{
    // The high bit tells that Ctrl is down at this moment; it skips the HTML route without a
    // message.
    if (!(GetAsyncKeyState(VK_CONTROL) & 0x8000)) {
        const char* failure = showHtml(owner, instance);
        if (!failure)
            return;
        MessageBoxA(owner, "Dialog box without web link will be shown.", failure, MB_OK);
    }
    showRichTextAbout(owner);
}

// The moniker's code lives in urlmon.dll, so it is released before that library is unloaded, and
// COM is closed last.
AboutBox::~AboutBox()
{
    if (aboutMoniker)
        aboutMoniker->Release();
    if (urlLibrary)
        FreeLibrary(urlLibrary);
    if (htmlLibrary)
        FreeLibrary(htmlLibrary);
    if (comInitialised)
        CoUninitialize();
}

INT_PTR CALLBACK aboutDialogProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        loadAboutText(dialog);
        // The dialog got its first size before the control existed.
        fitAboutText(dialog);
        // Taking the focus selects the whole text; show it from the top, unselected.
        PostMessageA(GetDlgItem(dialog, IDC_ABOUT_TEXT), EM_SETSEL, 0, 0);
        // Posted rather than sent: returning 1 lets the system set the focus first, and these
        // messages are handled after that.
        PostMessageA(GetDlgItem(dialog, IDC_ABOUT_TEXT), EM_SCROLLCARET, 0, 0);
        return 1;
    case WM_SIZE:
        fitAboutText(dialog);
        return 0;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

// The control calls this repeatedly until it reports no bytes or returns nonzero. The cookie is
// the cursor on loadAboutText's stack, which carries the position from one call to the next.
DWORD CALLBACK streamAboutText(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* transferred)
{
    int32_t count = 0;
    const int32_t ended = streamAboutPiece(*reinterpret_cast<AboutTextCursor*>(cookie), buffer,
                                           int32_t(size), count);
    *transferred = count;
    return DWORD(ended);
}

} // namespace skyvale
