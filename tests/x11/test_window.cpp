// A plain window for the screen saver's tests to draw into: prints its ID, then takes
// commands on standard input ("destroy" destroys the window and ends; "alpha" prints
// "alpha LOWEST HIGHEST LIT" for the window's pixels: the least and most alpha, and how
// many pixels are not black; end of input ends). --argb makes it a 32-bit window with an
// alpha channel, as compositing desktops give; --input-only a window nothing can be drawn in. With --close it asks a window to close, as
// a window manager's close button does.
// Usage: x11_test_window WIDTH HEIGHT [--argb | --input-only] | x11_test_window --close ID
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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
    if (argc != 3 && !(argc == 4 && (std::string(argv[3]) == "--argb" || std::string(argv[3]) == "--input-only"))) {
        std::fprintf(stderr, "usage: x11_test_window WIDTH HEIGHT [--argb] | x11_test_window --close ID\n");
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
    const unsigned width = unsigned(std::atoi(argv[1])), height = unsigned(std::atoi(argv[2]));
    Window window = 0;
    XVisualInfo argb{};
    if (argc == 4 && std::string(argv[3]) == "--input-only") {
        window = XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, 0, InputOnly,
                               CopyFromParent, CWOverrideRedirect, &attributes);
    } else if (argc == 4) {
        if (!XMatchVisualInfo(display, screen, 32, TrueColor, &argb)) {
            std::fprintf(stderr, "x11_test_window: the server has no 32-bit TrueColor visual\n");
            return 1;
        }
        attributes.colormap = XCreateColormap(display, RootWindow(display, screen), argb.visual, AllocNone);
        attributes.border_pixel = 0;
        attributes.background_pixel = 0;
        window = XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, 32, InputOutput,
                               argb.visual, CWBackPixel | CWBorderPixel | CWColormap | CWOverrideRedirect,
                               &attributes);
    } else {
        window = XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    }
    XMapRaised(display, window);
    XSync(display, False);
    std::printf("0x%lx\n", window);
    std::fflush(stdout);
    std::string command;
    while (std::getline(std::cin, command)) {
        if (command == "destroy")
            break;
        if (command == "alpha") {
            XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
            unsigned long lowest = 255, highest = 0, lit = 0;
            const unsigned long colour = image ? image->red_mask | image->green_mask | image->blue_mask : 0;
            const unsigned long alpha = 0xfffffffful & ~colour;
            int shift = 0;
            while (alpha && !((alpha >> shift) & 1))
                ++shift;
            for (unsigned y = 0; image && y < height; ++y)
                for (unsigned x = 0; x < width; ++x) {
                    const unsigned long pixel = XGetPixel(image, int(x), int(y));
                    const unsigned long a = alpha ? (pixel & alpha) >> shift : 255;
                    lowest = a < lowest ? a : lowest;
                    highest = a > highest ? a : highest;
                    lit += (pixel & colour) != 0;
                }
            if (image)
                XDestroyImage(image);
            std::printf("alpha %lu %lu %lu\n", lowest, highest, lit);
            std::fflush(stdout);
        }
    }
    XDestroyWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
