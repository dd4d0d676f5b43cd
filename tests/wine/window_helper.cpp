// A small Windows console tool for the saver's tests under Wine: it makes a parent
// window for the preview, and reports where windows and controls are and what
// they say, so that the test can click and read like a person looking at them.
//   window_helper parent W H        window with a W x H client; prints its handle
//   window_helper client TITLE      "x y w h" of the client area, in screen pixels
//   window_helper control TITLE ID  "x y" of the control's centre
//   window_helper texts TITLE       the window's title, then each child's text
//   window_helper count CLASS       how many top-level windows have that class
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

int makeParent(int width, int height)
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
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    std::fflush(stdout);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}

HWND findTitled(const char* title)
{
    HWND window = FindWindowA(nullptr, title);
    if (!window)
        std::fprintf(stderr, "no window titled \"%s\"\n", title);
    return window;
}

BOOL CALLBACK printChildText(HWND child, LPARAM)
{
    char text[1024] = {};
    GetWindowTextA(child, text, sizeof text);
    std::printf("%s\n", text);
    return TRUE;
}

struct ClassCount {
    const char* name;
    int count;
};

BOOL CALLBACK countClass(HWND window, LPARAM parameter)
{
    auto* wanted = reinterpret_cast<ClassCount*>(parameter);
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, wanted->name) == 0)
        ++wanted->count;
    return TRUE;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "parent") == 0)
        return makeParent(std::atoi(argv[2]), std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "client") == 0) {
        HWND window = findTitled(argv[2]);
        if (!window)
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
    if (argc == 3 && std::strcmp(argv[1], "count") == 0) {
        ClassCount wanted{argv[2], 0};
        EnumWindows(countClass, reinterpret_cast<LPARAM>(&wanted));
        std::printf("%d\n", wanted.count);
        return 0;
    }
    std::fprintf(stderr, "usage: window_helper parent W H | client TITLE | control TITLE ID | "
                         "texts TITLE | count CLASS\n");
    return 2;
}
