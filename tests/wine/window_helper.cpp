// A small Windows console tool for the saver's tests under Wine: it makes a parent
// window for the preview, and reports where windows and controls are and what
// they say, so that the test can click and read like a person looking at them.
//   window_helper parent W H [S]    window with a W x H client; prints its handle,
//                                   closes itself when a line comes on standard input,
//                                   or after S seconds when given
//   window_helper client TITLE      "x y w h" of the client area, in screen pixels, once the
//                                   window is visible (a dialog shows once its controls are made)
//   window_helper control TITLE ID  "x y" of the control's centre
//   window_helper texts TITLE       the window's title, then each child's text
//   window_helper list CLASS        the title of each top-level window of that class
//   window_helper children TITLE    "CLASS W H TITLE" of each child window
//   window_helper monitors          "left top right bottom" of the virtual screen,
//                                   then of each monitor, "primary" after the primary's
//   window_helper displaychange TITLE  tells the window the desktop changed, as Windows
//                                   does when a monitor comes or goes
//   window_helper desktoppreview SCR S  runs "SCR /p" with this desktop's window as the
//                                   parent; prints "HANDLE W H TICKS" (the desktop window,
//                                   its client size, the tick count once the preview window
//                                   exists), then closes the preview when a line comes on
//                                   standard input or after S seconds and prints its exit code
//   window_helper wallpaper         the desktop's wallpaper as the registry records it (read
//                                   wide, printed as UTF-8)
//   window_helper withenv NAME VALUE PROGRAM ARG...  runs PROGRAM with the environment
//                                   variable NAME set to VALUE, both taken from the wide command
//                                   line, so that a value the code page cannot say reaches the
//                                   program whole; the program's exit code is the helper's
//   window_helper serve             answers the commands client to wallpaper, one a line
//                                   of standard input with its arguments separated by tabs:
//                                   what the command prints, then a line of the character
//                                   0x1F and the command's exit code. The tests ask many times
//                                   a second while they wait, and a Wine program takes a tenth
//                                   of a second of processor time to start.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Waits for a line on standard input, then sets the event.
DWORD WINAPI awaitLine(LPVOID event)
{
    char line[64];
    if (std::fgets(line, sizeof line, stdin))
        SetEvent(static_cast<HANDLE>(event));
    return 0;
}

LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER)
        DestroyWindow(window);
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

int makeParent(int width, int height, int seconds)
{
    WNDCLASSA parentClass{};
    parentClass.lpfnWndProc = parentProc;
    parentClass.hInstance = GetModuleHandleA(nullptr);
    parentClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    parentClass.lpszClassName = "PreviewParentClass";
    RegisterClassA(&parentClass);
    HWND window = CreateWindowExA(0, "PreviewParentClass", "Preview Parent", WS_POPUP | WS_VISIBLE,
                                  40, 40, width, height, nullptr, nullptr,
                                  parentClass.hInstance, nullptr);
    if (!window)
        return 1;
    if (seconds > 0)
        SetTimer(window, 1, UINT(seconds) * 1000u, nullptr);
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    std::fflush(stdout);
    HANDLE line = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(CreateThread(nullptr, 0, awaitLine, line, 0, nullptr));
    MSG message;
    for (;;) {
        if (MsgWaitForMultipleObjects(1, &line, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) {
            DestroyWindow(window);
            ResetEvent(line);
        }
        bool quit = false;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                quit = true;
            DispatchMessageA(&message);
        }
        if (quit)
            return 0;
    }
}

std::string utf8(const wchar_t* text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), n, nullptr, nullptr);
    bytes.resize(std::strlen(bytes.c_str()));
    return bytes;
}

// One argument as the C runtime's parser reads it back: quoted when it must be, with the
// backslashes before a quote doubled.
std::wstring quoted(const std::wstring& arg)
{
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos)
        return arg;
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(2 * slashes, L'\\');
    return out + L"\"";
}

int runWithVariable()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 5 || !SetEnvironmentVariableW(argv[2], argv[3])) {
        std::fprintf(stderr, "withenv needs NAME VALUE PROGRAM [ARG...]\n");
        return 2;
    }
    std::wstring commandLine;
    for (int i = 4; i < argc; ++i)
        commandLine += (i > 4 ? L" " : L"") + quoted(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
        SetHandleInformation(GetStdHandle(which), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[4], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "cannot run %s (error %lu)\n", utf8(argv[4]).c_str(), GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    LocalFree(argv);
    return int(code);
}

HWND findTitled(const char* title)
{
    HWND window = FindWindowA(nullptr, title);
    if (!window)
        std::fprintf(stderr, "no window titled \"%s\"\n", title);
    return window;
}

// WM_GETTEXT rather than GetWindowText: only the message reaches the text of a
// control that belongs to another process.
void childText(HWND child, char* text, int size)
{
    DWORD_PTR copied = 0;
    text[0] = 0;
    SendMessageTimeoutA(child, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 2000, &copied);
    text[size - 1] = 0;
}

BOOL CALLBACK printChildText(HWND child, LPARAM)
{
    char text[1024];
    childText(child, text, sizeof text);
    std::printf("%s\n", text);
    return TRUE;
}

BOOL CALLBACK printChild(HWND child, LPARAM)
{
    char name[256] = {};
    GetClassNameA(child, name, sizeof name);
    char text[1024];
    childText(child, text, sizeof text);
    RECT area{};
    GetClientRect(child, &area);
    std::printf("%s %ld %ld %s\n", name, area.right, area.bottom, text);
    return TRUE;
}

BOOL CALLBACK printIfClass(HWND window, LPARAM wanted)
{
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, reinterpret_cast<const char*>(wanted)) == 0) {
        char title[1024] = {};
        GetWindowTextA(window, title, sizeof title);
        std::printf("%s\n", title);
    }
    return TRUE;
}

BOOL CALLBACK printMonitor(HMONITOR monitor, HDC, LPRECT area, LPARAM)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoA(monitor, &info);
    std::printf("%ld %ld %ld %ld%s\n", area->left, area->top, area->right, area->bottom,
                (info.dwFlags & MONITORINFOF_PRIMARY) ? " primary" : "");
    return TRUE;
}

int runDesktopPreview(const char* saver, int seconds)
{
    HWND desktop = GetDesktopWindow();
    RECT area{};
    GetClientRect(desktop, &area);
    char commandLine[64];
    std::snprintf(commandLine, sizeof commandLine, "saver /p %llu",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(desktop)));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(saver, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "cannot run %s (error %lu)\n", saver, GetLastError());
        return 1;
    }
    // The saver takes its picture's number from the tick count as its window starts painting:
    // look often, so that the tick printed is within a few milliseconds of it.
    HWND preview = nullptr;
    const DWORD started = GetTickCount();
    while (!(preview = FindWindowExA(desktop, nullptr, "WindowsScreenSaverClass", "Preview")) &&
           WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT && GetTickCount() - started < 20000) {
        // looks again a millisecond later
    }
    const DWORD shown = GetTickCount();
    const HWND parent = preview ? desktop : nullptr; // 0: no preview came
    std::printf("%llu %ld %ld %lu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(parent)), area.right,
                area.bottom, shown);
    std::fflush(stdout);
    if (preview) {
        HANDLE line = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        CloseHandle(CreateThread(nullptr, 0, awaitLine, line, 0, nullptr));
        WaitForSingleObject(line, DWORD(seconds) * 1000u);
        PostMessageA(preview, WM_CLOSE, 0, 0);
    }
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::printf("%lu\n", code);
    std::fflush(stdout);
    return 0;
}

// The commands that look and return at once: an exit code, or -1 for no such command.
int query(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "client") == 0) {
        HWND window = findTitled(argv[2]);
        if (!window || !IsWindowVisible(window))
            return 1;
        RECT client{};
        GetClientRect(window, &client);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        std::printf("%ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "control") == 0) {
        HWND window = findTitled(argv[2]);
        HWND control = window ? GetDlgItem(window, std::atoi(argv[3])) : nullptr;
        if (!control)
            return 1;
        RECT area{};
        GetWindowRect(control, &area);
        std::printf("%ld %ld\n", (area.left + area.right) / 2, (area.top + area.bottom) / 2);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "texts") == 0) {
        HWND window = findTitled(argv[2]);
        if (!window)
            return 1;
        char title[1024] = {};
        GetWindowTextA(window, title, sizeof title);
        std::printf("%s\n", title);
        EnumChildWindows(window, printChildText, 0);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "children") == 0) {
        HWND window = findTitled(argv[2]);
        if (!window)
            return 1;
        EnumChildWindows(window, printChild, 0);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) {
        EnumWindows(printIfClass, reinterpret_cast<LPARAM>(argv[2]));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "monitors") == 0) {
        const int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
        const int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
        std::printf("%d %d %d %d\n", x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                    y + GetSystemMetrics(SM_CYVIRTUALSCREEN));
        EnumDisplayMonitors(nullptr, nullptr, printMonitor, 0);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "displaychange") == 0) {
        HWND window = findTitled(argv[2]);
        if (!window)
            return 1;
        const LPARAM size = MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
        return PostMessageA(window, WM_DISPLAYCHANGE, 32, size) ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "wallpaper") == 0) {
        // From the registry, where it is recorded: a program's SystemParametersInfo keeps the
        // value it read first, and this one runs for the whole test.
        wchar_t path[1024] = {};
        DWORD size = sizeof path;
        if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"Wallpaper", RRF_RT_REG_SZ, nullptr, path,
                         &size) != ERROR_SUCCESS)
            return 1;
        std::printf("%s\n", utf8(path).c_str());
        return 0;
    }
    return -1;
}

int serve()
{
    char line[4096];
    while (std::fgets(line, sizeof line, stdin)) {
        line[std::strcspn(line, "\r\n")] = 0;
        std::vector<char*> args{const_cast<char*>("window_helper")};
        for (char* field = line; field;) {
            char* tab = std::strchr(field, '\t');
            if (tab)
                *tab = 0;
            args.push_back(field);
            field = tab ? tab + 1 : nullptr;
        }
        const int code = query(int(args.size()), args.data());
        std::printf("\x1f%d\n", code);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "parent") == 0)
        return makeParent(std::atoi(argv[2]), std::atoi(argv[3]), argc == 5 ? std::atoi(argv[4]) : 0);
    if (argc == 4 && std::strcmp(argv[1], "desktoppreview") == 0)
        return runDesktopPreview(argv[2], std::atoi(argv[3]));
    if (argc == 2 && std::strcmp(argv[1], "serve") == 0)
        return serve();
    if (argc >= 5 && std::strcmp(argv[1], "withenv") == 0)
        return runWithVariable();
    const int code = query(argc, argv);
    if (code >= 0)
        return code;
    std::fprintf(stderr, "usage: window_helper parent W H | client TITLE | control TITLE ID | "
                         "texts TITLE | list CLASS | children TITLE | monitors | displaychange TITLE | "
                         "desktoppreview SCR S | wallpaper | withenv NAME VALUE PROGRAM ARG... | serve\n");
    return 2;
}
