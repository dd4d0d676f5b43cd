// skyvale-x11: Skyvale's screen saver for X11, a module for the screen-saver daemon that
// also runs in a window of its own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frontend/saver_frame.h"
#include "x11/options.h"
#include "x11/render_loop.h"
#include "x11/window_image.h"

namespace {

const char* const programName = "skyvale-x11";

// A window that goes away under us (the daemon and the settings preview destroy theirs)
// makes requests on it fail; its DestroyNotify then ends the program quietly. Any other
// error is reported as Xlib would, and ends it.
int onXError(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow || error->error_code == BadDrawable)
        return 0;
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: X error: %s (request %d.%d)\n", programName, text, error->request_code,
                 error->minor_code);
    std::fflush(stderr);
    _exit(1);
}

struct Target {
    Window window = 0;
    bool own = false; // made here: keys and the close button end the program
};

bool openTarget(Display* display, const SaverOptions& options, Target& target)
{
    const int screen = DefaultScreen(display);
    if (options.target == DrawTarget::WindowId) {
        target.window = options.windowId;
        return true;
    }
    if (options.target == DrawTarget::Root) {
        const RootChoice choice = chooseRootWindow(std::getenv("XSCREENSAVER_WINDOW"));
        if (!choice.ok) {
            std::fprintf(stderr, "%s: $XSCREENSAVER_WINDOW ('%s') is not a window ID\n", programName,
                         std::getenv("XSCREENSAVER_WINDOW"));
            return false;
        }
        target.window = choice.window ? *choice.window : RootWindow(display, screen);
        return true;
    }
    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask;
    target.window = XCreateWindow(display, RootWindow(display, screen), 0, 0, catalogueWidth, catalogueHeight, 0,
                                  CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    target.own = true;
    XStoreName(display, target.window, "Skyvale");
    XClassHint hint{const_cast<char*>(programName), const_cast<char*>("Skyvale")};
    XSetClassHint(display, target.window, &hint);
    return true;
}

const char* visualClassName(int visualClass)
{
    switch (visualClass) {
    case StaticGray: return "StaticGray";
    case GrayScale: return "GrayScale";
    case StaticColor: return "StaticColor";
    case PseudoColor: return "PseudoColor";
    case TrueColor: return "TrueColor";
    case DirectColor: return "DirectColor";
    default: return "unknown";
    }
}

struct EventLoopState {
    Display* display;
    Window window;
    bool own;
    Atom deleteWindow;
    int32_t width;
    int32_t height;
    RenderShared& shared;
    WindowImage& image;
    Frame shown;
};

// Handles the events waiting; false when they end the program.
bool handleEvents(EventLoopState& state)
{
    while (XPending(state.display)) {
        XEvent event;
        XNextEvent(state.display, &event);
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0)
                state.image.paint(state.shown, state.width, state.height);
            break;
        case ConfigureNotify:
            if (event.xconfigure.window == state.window &&
                (event.xconfigure.width != state.width || event.xconfigure.height != state.height)) {
                state.width = event.xconfigure.width;
                state.height = event.xconfigure.height;
                requestSize(state.shared, state.width, state.height);
            }
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == state.window)
                return false;
            break;
        case KeyPress: {
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            if (state.own && (key == XK_q || key == XK_Q || key == XK_Escape))
                return false;
            break;
        }
        case ClientMessage:
            if (state.own && Atom(event.xclient.data.l[0]) == state.deleteWindow)
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

int run(const SaverOptions& options)
{
    Display* display = XOpenDisplay(options.display.empty() ? nullptr : options.display.c_str());
    if (!display) {
        std::fprintf(stderr, "%s: cannot open display '%s'\n", programName, XDisplayName(options.display.c_str()));
        return 1;
    }
    XSetErrorHandler(onXError);
    Target target;
    if (!openTarget(display, options, target)) {
        XCloseDisplay(display);
        return 1;
    }
    // Selected before the window is looked at, so that its end cannot slip by unseen.
    if (!target.own)
        XSelectInput(display, target.window, ExposureMask | StructureNotifyMask);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, target.window, &attributes)) {
        std::fprintf(stderr, "%s: there is no window 0x%lx\n", programName, target.window);
        XCloseDisplay(display);
        return 1;
    }
    PixelFormat format;
    const Visual* visual = attributes.visual;
    if (visual->c_class != TrueColor || (attributes.depth != 24 && attributes.depth != 32) ||
        !pixelFormatFromMasks(visual->red_mask, visual->green_mask, visual->blue_mask, format)) {
        std::fprintf(stderr, "%s: needs a 24- or 32-bit TrueColor visual; the window has a %d-bit %s one\n",
                     programName, attributes.depth, visualClassName(visual->c_class));
        if (target.own)
            XDestroyWindow(display, target.window);
        XCloseDisplay(display);
        return 1;
    }

    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (target.own) {
        XSetWMProtocols(display, target.window, &deleteWindow, 1);
        XMapRaised(display, target.window);
    }

    // SIGTERM (how the daemon ends a module), SIGINT and SIGHUP arrive as readable data
    // on a descriptor, so that the event loop stops the render and cleans up itself.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr); // before the thread starts: it inherits the mask
    const int signalFd = signalfd(-1, &endSignals, SFD_CLOEXEC);
    const int frameFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (signalFd < 0 || frameFd < 0) {
        std::perror(programName);
        XCloseDisplay(display);
        return 1;
    }

    auto image = std::make_unique<WindowImage>(display, target.window, attributes.visual, attributes.depth,
                                               options.sharedMemory);
    RenderShared shared;
    EventLoopState state{display, target.window, target.own, deleteWindow, attributes.width, attributes.height,
                         shared, *image, Frame{}};
    requestSize(shared, state.width, state.height);
    std::thread renderer(renderLoop, std::ref(shared), std::cref(options), format, [frameFd] {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(frameFd, &one, sizeof one);
    });
    image->paint(state.shown, state.width, state.height);

    bool reportedMemory = false;
    for (;;) {
        if (!handleEvents(state))
            break;
        XFlush(display);
        pollfd fds[3] = {{ConnectionNumber(display), POLLIN, 0}, {frameFd, POLLIN, 0}, {signalFd, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0)
            continue;
        if (fds[2].revents & POLLIN)
            break;
        if (fds[0].revents & (POLLERR | POLLHUP))
            break;
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = read(frameFd, &count, sizeof count);
            if (takeFrame(shared, state.shown))
                image->paint(state.shown, state.width, state.height);
            const std::lock_guard<std::mutex> lock(shared.mutex);
            if (shared.outOfMemory && !reportedMemory)
                std::fprintf(stderr, "%s: out of memory for a %d x %d picture\n", programName, state.width,
                             state.height);
            reportedMemory = reportedMemory || shared.outOfMemory;
        }
    }

    requestStop(shared);
    renderer.join();
    close(frameFd);
    close(signalFd);
    image.reset(); // its segment is detached while the connection is still open
    XCloseDisplay(display);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParsedSaverOptions parsed = parseSaverOptions(args);
    if (parsed.status != 0) {
        std::fprintf(stderr, "%s: %s\n\n%s", programName, parsed.message.c_str(), saverHelp);
        return parsed.status;
    }
    if (parsed.options.help) {
        std::fputs(saverHelp, stdout);
        return 0;
    }
    return run(parsed.options);
}
