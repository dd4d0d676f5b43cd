// skyvale-x11: Skyvale's screen saver for X11, a module for the screen-saver daemon that
// also runs in a window of its own.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/dpms.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "frontend/saver_core.h"
#include "frontend/saver_frame.h"
#include "frontend/saver_host.h"
#include "frontend/saver_usage.h"
#include "x11/options.h"
#include "x11/window_image.h"

namespace skyvale {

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

// The X resources of a run, given back in the right order however it ends.
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

struct OwnWindow {
    Display* display = nullptr;
    Window window = 0; // destroyed with this when made here
    OwnWindow() = default;
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    ~OwnWindow()
    {
        if (window)
            XDestroyWindow(display, window);
    }
};

// What the server's RandR tells of monitors: nothing without it, their list from 1.5 on.
struct RandR {
    bool present = false;
    int eventBase = 0;
    bool monitors = false; // XRRGetMonitors answers
};

RandR queryRandR(Display* display)
{
    RandR randr;
    int errorBase = 0, major = 0, minor = 0;
    randr.present =
        XRRQueryExtension(display, &randr.eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor);
    randr.monitors = randr.present && (major > 1 || (major == 1 && minor >= 5));
    return randr;
}

struct MonitorsFree {
    void operator()(XRRMonitorInfo* info) const { XRRFreeMonitors(info); }
};
using MonitorList = std::unique_ptr<XRRMonitorInfo, MonitorsFree>;

// The monitors the window covers, in its own coordinates: the RandR monitors it overlaps
// (a picture for each, at its size), or the whole window when it overlaps none or the
// server has no monitors to tell of. A monitor's id is its name, which it keeps while the
// others come and go, so that it keeps its picture too.
std::vector<SaverMonitor> windowMonitors(Display* display, const RandR& randr, Window window, int32_t width,
                                         int32_t height)
{
    std::vector<SaverMonitor> monitors;
    Window child = 0;
    int x = 0, y = 0;
    if (randr.monitors && XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
        int count = 0;
        const MonitorList info(XRRGetMonitors(display, window, True, &count));
        for (int i = 0; info && i < count; ++i) {
            const XRRMonitorInfo& m = info.get()[i];
            const int32_t left = std::max<int32_t>(m.x - x, 0);
            const int32_t top = std::max<int32_t>(m.y - y, 0);
            const int32_t right = std::min<int32_t>(m.x + m.width - x, width);
            const int32_t bottom = std::min<int32_t>(m.y + m.height - y, height);
            if (left < right && top < bottom)
                monitors.push_back({uint32_t(m.name), {left, top, right, bottom}});
        }
    }
    if (monitors.size() <= 1)
        return {{0, {0, 0, width, height}}};
    return monitors;
}

// The area a window's picture is made at: the window's own, or, for a window larger than
// the largest picture, the largest size in its proportions (within the supported sizes),
// stretched to the window when shown, so that memory stays bounded whatever its size.
PixelRect paintedArea(int32_t width, int32_t height)
{
    const PaintSize size = largestPaintingIn(width, height);
    return {0, 0, size.width, size.height};
}

// One monitor over the whole window is painted at the window's painted area.
std::vector<SaverMonitor> cappedMonitors(std::vector<SaverMonitor> monitors, int32_t width, int32_t height)
{
    if (monitors.size() == 1 && monitors[0].area == PixelRect{0, 0, width, height})
        monitors[0].area = paintedArea(width, height);
    return monitors;
}

// The part of the window on the screen, in the window's coordinates.
PixelRect visiblePart(Display* display, Window window, int32_t width, int32_t height)
{
    Window child = 0;
    int x = 0, y = 0;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return {0, 0, 0, 0};
    const int64_t screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int64_t screenHeight = DisplayHeight(display, DefaultScreen(display));
    return {int32_t(std::clamp<int64_t>(-int64_t(x), 0, width)), int32_t(std::clamp<int64_t>(-int64_t(y), 0, height)),
            int32_t(std::clamp<int64_t>(screenWidth - x, 0, width)),
            int32_t(std::clamp<int64_t>(screenHeight - y, 0, height))};
}

struct EventLoopState {
    Display* display;
    Window window;
    bool own;
    bool perMonitor; // a picture for each RandR monitor (the root or a given window)
    RandR randr;
    Atom deleteWindow;
    int32_t width;
    int32_t height;
    std::vector<SaverMonitor> monitors;
    Frame scratch; // the window's composed frame where it cannot go straight into the image
};

std::vector<SaverMonitor> currentMonitors(const EventLoopState& state)
{
    return cappedMonitors(state.perMonitor
                              ? windowMonitors(state.display, state.randr, state.window, state.width, state.height)
                              : std::vector<SaverMonitor>{{0, {0, 0, state.width, state.height}}},
                          state.width, state.height);
}

// The monitor's frame composed for time t into `frame` (kept from call to call, so that a
// fade's frames need no new memory); false while the monitor has none.
bool composeMonitor(const SaverCore& core, const SaverMonitor& m, uint32_t t, Frame& frame)
{
    const int32_t width = m.area.right - m.area.left;
    const int32_t height = m.area.bottom - m.area.top;
    try {
        frame.pixels.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    frame.width = width;
    frame.height = height;
    return core.compose(m.id, t, frame.pixels.data(), size_t(width), width, height);
}

// The window's picture at time t (the core's clock): each monitor's frame, composed for t,
// where the monitor is, black elsewhere.
void paintWindow(WindowImage& image, const SaverCore& core, EventLoopState& state, uint32_t t)
{
    Frame& scratch = state.scratch;
    if (state.monitors.size() == 1 && state.monitors[0].area == PixelRect{0, 0, state.width, state.height}) {
        // Straight into the image: no copy on the way at the display's pace.
        size_t stride = 0;
        if (uint32_t* canvas = image.canvas(state.width, state.height, stride)) {
            if (core.compose(state.monitors[0].id, t, canvas, stride, state.width, state.height))
                image.paintCanvas(state.width, state.height, state.width, state.height);
            else
                image.paint(Frame{}, state.width, state.height);
            return;
        }
        image.paint(composeMonitor(core, state.monitors[0], t, scratch) ? scratch : Frame{}, state.width,
                    state.height);
        return;
    }
    if (state.monitors.size() == 1 && state.monitors[0].area == paintedArea(state.width, state.height)) {
        image.paintScaled(composeMonitor(core, state.monitors[0], t, scratch) ? scratch : Frame{}, state.width,
                          state.height, visiblePart(state.display, state.window, state.width, state.height));
        return;
    }
    // Only as far as the window is on the screen: a window far larger than it (or than any
    // picture) never has a frame of its own size.
    const PixelRect visible = visiblePart(state.display, state.window, state.width, state.height);
    const int32_t width = visible.right;
    const int32_t height = visible.bottom;
    try {
        scratch.pixels.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0);
    } catch (const std::bad_alloc&) {
        image.paint(Frame{}, state.width, state.height);
        return;
    }
    scratch.width = width;
    scratch.height = height;
    for (const SaverMonitor& m : state.monitors) {
        // A monitor not within that part is off the screen, or of a layout about to be read
        // again (the window's new size came first): black until then.
        if (m.area.right > width || m.area.bottom > height)
            continue;
        uint32_t* at = scratch.pixels.data() + size_t(m.area.top) * size_t(width) + size_t(m.area.left);
        core.compose(m.id, t, at, size_t(width), m.area.right - m.area.left, m.area.bottom - m.area.top);
    }
    image.paint(scratch, state.width, state.height);
}

// Handles the events waiting; false when they end the program.
bool handleEvents(EventLoopState& state, SaverCore& core, WindowImage& image)
{
    // The monitors are read again once for all the events waiting (a layout change comes as
    // several), and the core hears of them only when they differ: a monitor that stays as it
    // was keeps its picture.
    bool layoutMayDiffer = false;
    bool exposed = false;
    while (XPending(state.display)) {
        XEvent event;
        XNextEvent(state.display, &event);
        if (state.randr.present &&
            (event.type == ConfigureNotify || event.type == state.randr.eventBase + RRScreenChangeNotify ||
             event.type == state.randr.eventBase + RRNotify)) {
            XRRUpdateConfiguration(&event); // Xlib's idea of the screen's size
            layoutMayDiffer = layoutMayDiffer || event.type != ConfigureNotify;
        }
        switch (event.type) {
        case Expose:
            // Painted once the events are read: a new size that comes with them is the
            // window's before anything is painted at it.
            exposed = exposed || event.xexpose.count == 0;
            break;
        case ConfigureNotify:
            // Resized, or moved over other monitors.
            if (event.xconfigure.window == state.window) {
                state.width = event.xconfigure.width;
                state.height = event.xconfigure.height;
                layoutMayDiffer = true;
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
    if (layoutMayDiffer) {
        std::vector<SaverMonitor> monitors = currentMonitors(state);
        if (monitors != state.monitors) {
            state.monitors = std::move(monitors);
            core.monitorsChanged(state.monitors);
            exposed = true;
        }
    }
    if (exposed)
        paintWindow(image, core, state, core.now());
    return true;
}

// The monitors' power state, where the server has DPMS: it sends no event when it changes,
// so it is asked again at most once a second.
class DisplayPower {
public:
    explicit DisplayPower(Display* display) : display_(display)
    {
        int eventBase = 0, errorBase = 0;
        present_ = DPMSQueryExtension(display, &eventBase, &errorBase) && DPMSCapable(display);
    }
    bool present() const { return present_; }
    // Off, standby or suspend, with DPMS enabled.
    bool off()
    {
        if (!present_)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextCheck_) {
            CARD16 level = DPMSModeOn;
            BOOL enabled = False;
            off_ = DPMSInfo(display_, &level, &enabled) && enabled && level != DPMSModeOn;
            nextCheck_ = now + interval;
        }
        return off_;
    }
    uint32_t msUntilCheck() const
    {
        const auto left = nextCheck_ - std::chrono::steady_clock::now();
        return uint32_t(std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }

private:
    static constexpr std::chrono::seconds interval{1};
    Display* display_;
    bool present_ = false;
    bool off_ = false;
    std::chrono::steady_clock::time_point nextCheck_{};
};

// The host's loop, on X11: the window's events, its picture, and the connection.
struct X11Saver final : SaverWindowSystem {
    EventLoopState& state;
    SaverCore& core;
    WindowImage& image;
    DisplayPower power;
    bool wasOff = false;

    X11Saver(EventLoopState& s, SaverCore& c, WindowImage& i) : state(s), core(c), image(i), power(s.display) {}
    int connection() const override { return ConnectionNumber(state.display); }
    bool handleEvents() override { return skyvale::handleEvents(state, core, image); }
    void show(bool changed) override
    {
        // A fade's or a drift's first frame comes from showFade(), at once.
        if (changed && !core.animating())
            paintWindow(image, core, state, core.now());
    }
    bool displayOff() override
    {
        const bool off = power.off();
        // Back on: what the window shows may be older than the clock.
        if (wasOff && !off)
            paintWindow(image, core, state, core.now());
        wasOff = off;
        return off;
    }
    std::optional<uint32_t> msUntilDisplayCheck() const override
    {
        return power.present() ? std::optional<uint32_t>(power.msUntilCheck()) : std::nullopt;
    }
    // Each frame waits until the server has the one before it (WindowImage syncs), so
    // there is always room for the next.
    bool showFade(uint32_t t) override
    {
        paintWindow(image, core, state, t);
        return true;
    }
    void reportOutOfMemory() override
    {
        std::fprintf(stderr, "%s: out of memory for a %d x %d picture\n", programName, state.width, state.height);
    }
    Wait beforeWait() override
    {
        XFlush(state.display);
        // A round trip since the events were handled (reading the monitors, painting) may have
        // queued more: poll would not see those on the connection and could wait for ever.
        return XEventsQueued(state.display, QueuedAlready) > 0 ? Wait::again : Wait::wait;
    }
    bool afterWait(short revents) override { return !(revents & (POLLERR | POLLHUP)); }
};

// The window's attributes and the frames' pixel format for its visual; false (said) when
// nothing can be drawn in it.
bool readWindow(Display* display, Window window, XWindowAttributes& attributes, PixelFormat& format)
{
    if (!XGetWindowAttributes(display, window, &attributes)) {
        std::fprintf(stderr, "%s: there is no window 0x%lx\n", programName, window);
        return false;
    }
    if (attributes.c_class == InputOnly) {
        std::fprintf(stderr, "%s: window 0x%lx is an InputOnly window: nothing can be drawn in it\n", programName,
                     window);
        return false;
    }
    const Visual* visual = attributes.visual;
    if (visual->c_class != TrueColor || attributes.depth < 15 || attributes.depth > 32) {
        std::fprintf(stderr, "%s: needs a TrueColor visual of 15 to 32 bits; the window has a %d-bit %s one\n",
                     programName, attributes.depth, visualClassName(visual->c_class));
        return false;
    }
    // Channels of other widths than 8 bits are packed as the image is filled (WindowImage),
    // from frames of 8-bit channels.
    if (!pixelFormatFromMasks(visual->red_mask, visual->green_mask, visual->blue_mask, format))
        format = PixelFormat{};
    return true;
}

// The window drawn in, ready for the loop.
struct SaverWindow {
    Target target;
    OwnWindow own; // destroys a window made here
    RandR randr;
    XWindowAttributes attributes{};
    PixelFormat format;
    Atom deleteWindow = 0;
};

// Makes or takes the window, selects its events and maps it when it is ours; false (said)
// when there is none to draw in.
bool openWindow(Display* display, const SaverOptions& options, SaverWindow& window)
{
    if (!openTarget(display, options, window.target))
        return false;
    if (window.target.own) {
        window.own.display = display;
        window.own.window = window.target.window;
    }
    // Selected before the window and the monitors are looked at, so that its end or a change
    // of the monitors cannot slip by unseen.
    window.randr = queryRandR(display);
    if (!window.target.own) {
        XSelectInput(display, window.target.window, ExposureMask | StructureNotifyMask);
        if (window.randr.monitors)
            XRRSelectInput(display, DefaultRootWindow(display),
                           RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    }
    if (!readWindow(display, window.target.window, window.attributes, window.format))
        return false;
    window.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (window.target.own) {
        XSetWMProtocols(display, window.target.window, &window.deleteWindow, 1);
        XMapRaised(display, window.target.window);
    }
    return true;
}

int run(const SaverOptions& options)
{
    DisplayHandle displayHandle(XOpenDisplay(options.display.empty() ? nullptr : options.display.c_str()));
    Display* const display = displayHandle.get();
    if (!display) {
        std::fprintf(stderr, "%s: cannot open display '%s'\n", programName, XDisplayName(options.display.c_str()));
        return 1;
    }
    XSetErrorHandler(onXError);
    SaverWindow window;
    if (!openWindow(display, options, window))
        return 1;
    SaverHost host;
    if (!host.ready(programName))
        return 1;
    const XWindowAttributes& attributes = window.attributes;
    // Declared before the core, so that the core (and its thread) goes first.
    WindowImage image(display, window.target.window, attributes.visual, attributes.depth, options.sharedMemory);
    EventLoopState state{display, window.target.window, window.target.own, !window.target.own,
                         window.randr, window.deleteWindow, attributes.width, attributes.height, {}, {}};
    state.monitors = currentMonitors(state);
    SaverCore core(host.settings(options, window.format, programName), state.monitors);
    paintWindow(image, core, state, core.now());
    X11Saver saver(state, core, image);
    host.run(core, saver);
    endSaver(core, 0, [display] { XSync(display, False); });
    return 0;
}

} // namespace

} // namespace skyvale

int main(int argc, char** argv)
{
    using namespace skyvale;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParsedSaverOptions parsed = parseSaverOptions(args);
    const SaverUsage usage{programName, saverHelp, SKYVALE_VERSION};
    if (const std::optional<int> answered =
            answerUsage(usage, parsed.status, parsed.message, parsed.options))
        return *answered;
    return run(parsed.options);
}

