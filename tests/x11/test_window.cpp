// A plain window for the screen saver's tests to draw into: prints its ID, then takes
// commands on standard input ("destroy" destroys the window and ends; end of input ends).
// With --close it asks a window to close, as a window manager's close button does.
// Usage: x11_test_window WIDTH HEIGHT | x11_test_window --close ID
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

int askToClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: x11_test_window WIDTH HEIGHT | x11_test_window --close ID\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x11_test_window: cannot open the display\n");
        return 1;
    }
    if (std::string(argv[1]) == "--close")
        return askToClose(display, Window(std::strtoul(argv[2], nullptr, 0)));
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    // Placed by hand: the tests run without a window manager.
    attributes.override_redirect = True;
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, unsigned(std::atoi(argv[1])),
                                        unsigned(std::atoi(argv[2])), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWBackPixel | CWOverrideRedirect, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    std::printf("0x%lx\n", window);
    std::fflush(stdout);
    std::string command;
    while (std::getline(std::cin, command)) {
        if (command == "destroy")
            break;
    }
    XDestroyWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
