// skyvale-wayland: Skyvale's screen saver and moving background for Wayland compositors
// with the layer-shell: a surface of its own on each output, at the output's pixels.
#include <poll.h>
#include <time.h>
#include <wayland-client.h>

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Generated from the protocol descriptions at build time.
#include <viewporter-client-protocol.h>
// The description names a request's argument "namespace", which C++ reserves.
#define namespace layerNamespace
#include <wlr-layer-shell-unstable-v1-client-protocol.h>
#undef namespace

#include "frontend/saver_core.h"
#include "frontend/saver_host.h"
#include "frontend/saver_usage.h"
#include "wayland/options.h"
#include "wayland/output_size.h"
#include "wayland/saver_input.h"
#include "wayland/shm_surface.h"

namespace skyvale {

namespace {

const char* const programName = "skyvale-wayland";

struct App;

struct Output {
    App* app = nullptr;
    // The registry's number for the output, by which onGlobalRemove finds it.
    uint32_t globalName = 0;
    uint32_t id = 0; // the saver core's name for it
    wl_output* output = nullptr;
    uint32_t version = 0;
    std::string name;
    OutputGeometry geometry;
    // Collects the events of one update; onOutputDone copies it to geometry, so a half-received
    // change is not used.
    OutputGeometry pending;
    bool described = false; // a first done event came

    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    wp_viewport* viewport = nullptr;
    bool configured = false;
    int32_t logicalWidth = 0;
    int32_t logicalHeight = 0;
    BufferPlan plan;
    ShmBuffers buffers;
    std::shared_ptr<const Frame> presented; // the frame last put in a buffer, or faded to
    bool composed = false;     // the buffer last put holds a fade's mix, not `presented` itself
    bool frameAsked = false;   // a frame put waits for the compositor's frame callback
    int64_t frameAskedNs = 0;  // since when
    int64_t markNs = 0; // when a frame not yet presented was put on show
    bool toldBeyondLargest = false; // its pixels are beyond the largest picture: said once
};

// A round trip or a frame the program waits for, and what to do when it comes.
struct Pending {
    App* app = nullptr;
    wl_callback* callback = nullptr;
    std::function<void()> done;
};

struct App {
    WaylandOptions options;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    uint32_t compositorVersion = 0;
    wl_shm* shm = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    wp_viewporter* viewporter = nullptr;
    std::unique_ptr<SaverInput> input; // the saver's only: the background takes no input
    std::list<std::unique_ptr<Output>> outputs;
    uint32_t nextOutputId = 1;
    bool ready = false; // the first round trips are done: outputs may get surfaces
    SaverCore* core = nullptr;
    bool running = true;
    int exitCode = 0;
    // A list, because the address of each entry is its callback's data and must not move when
    // others come or go.
    std::list<Pending> pending;
};

void onPendingDone(void* data, wl_callback*, uint32_t)
{
    auto* pending = static_cast<Pending*>(data);
    App& app = *pending->app;
    // The function is moved out and the entry removed before the call: removal destroys the entry,
    // and the function may itself add new ones. For the same reason app is fetched first.
    const std::function<void()> done = std::move(pending->done);
    wl_callback_destroy(pending->callback);
    app.pending.remove_if([&](const Pending& p) { return &p == pending; });
    done();
}

const wl_callback_listener pendingListener = {onPendingDone};

void whenDone(App& app, wl_callback* callback, std::function<void()> done)
{
    // The entry is stored before the listener is added, so that the listener gets its final
    // address.
    app.pending.push_back({&app, callback, std::move(done)});
    wl_callback_add_listener(callback, &pendingListener, &app.pending.back());
}

void endWith(App& app, int code)
{
    // Only notes the wish to end. The loop in run sees it once the events at hand are dispatched,
    // so callbacks can call this at any depth.
    app.running = false;
    app.exitCode = code;
}

// Tells the core the outputs that have a buffer, each at its size in pixels.
void updateMonitors(App& app)
{
    // There is no core during the first round trips or after the loop.
    if (!app.core)
        return;
    std::vector<SaverMonitor> monitors;
    // An output takes part once it is configured and has a buffer. Each rectangle starts at 0, 0,
    // since every output has a surface of its own and its place on the desktop does not matter.
    for (const auto& output : app.outputs)
        if (output->configured && output->plan.width > 0)
            monitors.push_back({output->id, {0, 0, output->plan.width, output->plan.height}});
    app.core->monitorsChanged(std::move(monitors));
}

int64_t monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened to 64 bits before the product: 2 s and 5 ns give 2000000005, which is about where 32
    // bits end.
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void attachBuffer(Output& output, ShmBuffer& buffer)
{
    // Busy from here until the compositor releases it; pixels must not be written meanwhile. The
    // caller still has to commit, as attach and damage are only pending state.
    buffer.busy = true;
    wl_surface_attach(output.surface, buffer.buffer, 0, 0);
    // Damage in buffer pixels exists from version 4 of wl_surface; older versions take surface
    // coordinates. The huge size covers the whole surface in both cases.
    if (output.app->compositorVersion >= 4)
        wl_surface_damage_buffer(output.surface, 0, 0, INT32_MAX, INT32_MAX);
    else
        wl_surface_damage(output.surface, 0, 0, INT32_MAX, INT32_MAX);
}

// The verbose lines for a picture that reaches the output (its first frame put in a
// buffer, about to be committed). markNs: when it was put on show.
void announce(Output& output, const Frame& frame, int64_t markNs)
{
    App& app = *output.app;
    if (!app.options.verbose)
        return;
    // When the compositor has painted it: how long after the picture was due.
    const int64_t due = output.markNs ? output.markNs : markNs;
    whenDone(app, wl_surface_frame(output.surface), [name = output.name, number = frame.imageNumber, due] {
        std::printf("%s: picture %d shown %.1f ms after it was due\n", name.c_str(), number,
                    double(monotonicNs() - due) / 1e6);
        std::fflush(stdout);
    });
    std::printf("%s %dx%d picture %d\n", output.name.c_str(), frame.width, frame.height, frame.imageNumber);
    std::fflush(stdout);
}

// Composes the output's frame for time t (the core's clock) into a free buffer and attaches
// it; false when it has no frame at the buffers' size or no buffer is free (a release brings
// it back).
bool putFrame(Output& output, uint32_t t, int64_t markNs)
{
    App& app = *output.app;
    const std::shared_ptr<const Frame> frame = app.core->frame(output.id);
    ShmBuffer* buffer = frame ? output.buffers.free() : nullptr;
    if (!buffer || !app.core->compose(output.id, t, buffer->pixels, size_t(output.buffers.width()),
                                      output.buffers.width(), output.buffers.height()))
        return false; // none free, or painted for a size the output no longer has
    attachBuffer(output, *buffer);
    if (frame != output.presented) {
        announce(output, *frame, markNs);
        output.markNs = 0;
    }
    output.presented = frame;
    return true;
}

// Every frame put asks for the compositor's frame callback: it paces the fades and drifts,
// and an output whose callbacks stop coming (its display is off) rests the saver.
void askFrame(Output& o)
{
    if (o.frameAsked)
        return;
    o.frameAsked = true;
    o.frameAskedNs = monotonicNs();
    whenDone(*o.app, wl_surface_frame(o.surface), [&o] { o.frameAsked = false; });
}

// Puts the output's frame on screen if it is new and a buffer is free (else a release
// brings it back here). markNs: when it was put on show. A fading or drifting output is
// showFade()'s.
void present(Output& output, int64_t markNs)
{
    App& app = *output.app;
    if (!output.surface || !output.configured || app.core->animated(output.id))
        return;
    const std::shared_ptr<const Frame> frame = app.core->frame(output.id);
    if (!frame || (frame == output.presented && !output.composed))
        return;
    if (!putFrame(output, app.core->now(), markNs))
        return;
    output.composed = false;
    askFrame(output);
    wl_surface_commit(output.surface);
}

// The fading and drifting outputs' frames for time t, each on its own frame callback: true
// when one was put.
bool presentFades(App& app, uint32_t t)
{
    const int64_t now = monotonicNs();
    bool put = false;
    for (auto& output : app.outputs) {
        Output& o = *output;
        if (!o.surface || !o.configured || o.frameAsked || !app.core->animated(o.id) || !putFrame(o, t, now))
            continue;
        o.composed = true;
        askFrame(o);
        wl_surface_commit(o.surface);
        put = true;
    }
    return put;
}

// How long a frame callback may take before its output counts as off.
constexpr int64_t outputAsleepNs = 1000000000;

// Whether every output that shows the saver waits for a frame callback longer than
// outputAsleepNs (its display is off); left: the nanoseconds until that may become true.
bool outputsAsleep(const App& app, std::optional<int64_t>* left = nullptr)
{
    const int64_t now = monotonicNs();
    bool any = false;
    bool allAsked = true;
    int64_t last = 0; // until the last callback awaited is late
    for (const auto& output : app.outputs) {
        const Output& o = *output;
        if (!o.surface || !o.configured)
            continue;
        any = true;
        if (!o.frameAsked)
            allAsked = false;
        else
            last = std::max(last, o.frameAskedNs + outputAsleepNs - now);
    }
    const bool asleep = any && allAsked && last <= 0;
    if (left)
        *left = any && allAsked && !asleep ? std::optional<int64_t>(last) : std::nullopt;
    return asleep;
}

// Buffers released, frames ready or due (changed: the core put new ones on show, or the
// clock changed): whichever came, puts what waits on screen.
void presentAll(App& app, bool changed)
{
    const int64_t now = monotonicNs();
    if (changed)
        for (auto& output : app.outputs) {
            if (app.core->frame(output->id) != output->presented && !output->markNs)
                output->markNs = now;
            output->composed = true; // composed again: what it shows may have changed
        }
    for (auto& output : app.outputs)
        present(*output, now);
}

// Works out the buffer for the configured size; new buffers (black) when it changes.
void replan(Output& output)
{
    App& app = *output.app;
    if (!output.configured)
        return;
    const BufferPlan plan = planBuffer(output.geometry, output.logicalWidth, output.logicalHeight, app.viewporter);
    if (plan.width == output.plan.width && plan.height == output.plan.height &&
        plan.bufferScale == output.plan.bufferScale && plan.viewport == output.plan.viewport)
        return;
    output.plan = plan;
    output.presented = nullptr;
    if (plan.beyondLargest && !output.toldBeyondLargest) {
        output.toldBeyondLargest = true;
        if (plan.width > 0)
            std::fprintf(stderr, "%s: %s has more pixels than the largest picture (%d x %d): painted at %d x %d, which "
                         "the compositor stretches over it\n", programName, output.name.c_str(), largestWidth,
                         largestHeight, plan.width, plan.height);
        else
            std::fprintf(stderr, "%s: %s is larger than the largest picture (%d x %d) and the compositor cannot "
                         "stretch a smaller one (no viewporter): it gets none\n", programName, output.name.c_str(),
                         largestWidth, largestHeight);
    }
    if (plan.beyondLargest && plan.width <= 0) {
        output.plan = {};
        wl_surface_commit(output.surface);
        updateMonitors(app);
        return;
    }
    if (plan.width <= 0 || !output.buffers.resize(app.shm, plan.width, plan.height)) {
        std::fprintf(stderr, "%s: no memory for a %d x %d buffer on %s\n", programName, plan.width, plan.height,
                     output.name.c_str());
        output.plan = {};
        wl_surface_commit(output.surface);
        updateMonitors(app);
        return;
    }
    wl_surface_set_buffer_scale(output.surface, plan.bufferScale);
    if (plan.viewport) {
        if (!output.viewport)
            output.viewport = wp_viewporter_get_viewport(app.viewporter, output.surface);
        wp_viewport_set_destination(output.viewport, output.logicalWidth, output.logicalHeight);
    } else if (output.viewport) {
        wp_viewport_destroy(output.viewport);
        output.viewport = nullptr;
    }
    // Black until the first picture at this size is ready.
    attachBuffer(output, *output.buffers.free());
    wl_surface_commit(output.surface);
    updateMonitors(app);
}

void destroySurface(Output& output)
{
    if (output.app->input && output.surface)
        output.app->input->forgetSurface(output.surface);
    if (output.viewport)
        wp_viewport_destroy(output.viewport);
    if (output.layer)
        zwlr_layer_surface_v1_destroy(output.layer);
    if (output.surface)
        wl_surface_destroy(output.surface);
    output.viewport = nullptr;
    output.layer = nullptr;
    output.surface = nullptr;
    output.configured = false;
    output.plan = {};
    output.presented = nullptr;
    output.composed = false;
    output.frameAsked = false; // its callback goes with the surface
    output.buffers.clear();
}

void onLayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height)
{
    auto* output = static_cast<Output*>(data);
    // The acknowledgement must come before the commit that answers this configure, which is made
    // in replan or below.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    output->configured = true;
    output->logicalWidth = int32_t(width);
    output->logicalHeight = int32_t(height);
    const BufferPlan before = output->plan;
    replan(*output);
    // When the size changed, replan has already committed.
    if (before.width == output->plan.width && before.height == output->plan.height)
        wl_surface_commit(output->surface); // the acknowledgement takes effect with a commit
}

void onLayerClosed(void* data, zwlr_layer_surface_v1*)
{
    auto* output = static_cast<Output*>(data);
    App& app = *output->app;
    destroySurface(*output);
    updateMonitors(app);
    // The compositor closes the surfaces of an output that goes away, before or after
    // telling us it has gone; any other close means the compositor ends the program.
    whenDone(app, wl_display_sync(app.display), [output] {
        // By now a removal sent around the same time has been handled and has cleared
        // output->output. A surface made again in the meantime also means there is no reason to
        // end. The pointer is still valid, because outputs are kept until disconnect.
        if (output->output && !output->surface) {
            App& app = *output->app;
            if (app.options.verbose)
                std::printf("%s: the compositor closed the surface\n", output->name.c_str());
            endWith(app, 0);
        }
    });
}

const zwlr_layer_surface_v1_listener layerListener = {onLayerConfigure, onLayerClosed};

// Gives an output its layer surface. No buffer is attached here: the first commit asks the
// compositor for a size, and its configure event leads through onLayerConfigure to replan, which
// attaches one.
void createSurface(Output& output)
{
    App& app = *output.app;
    output.surface = wl_compositor_create_surface(app.compositor);
    const uint32_t layerKind = app.options.background ? ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND
                                                      : ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY;
    output.layer = zwlr_layer_shell_v1_get_layer_surface(app.layerShell, output.surface, output.output, layerKind,
                                                         app.options.background ? "wallpaper" : "screensaver");
    zwlr_layer_surface_v1_add_listener(output.layer, &layerListener, &output);
    zwlr_layer_surface_v1_set_anchor(output.layer,
                                     ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // Zero leaves both dimensions to the compositor, which is allowed only because opposite edges
    // are anchored.
    zwlr_layer_surface_v1_set_size(output.layer, 0, 0);
    // The whole output, panels' zones included.
    zwlr_layer_surface_v1_set_exclusive_zone(output.layer, -1);
    if (app.options.background) {
        wl_region* none = wl_compositor_create_region(app.compositor);
        // An empty input region lets pointer events through to what lies behind. The surface takes
        // a copy of the region, so it can be destroyed at once.
        wl_surface_set_input_region(output.surface, none);
        wl_region_destroy(none);
        zwlr_layer_surface_v1_set_keyboard_interactivity(output.layer, 0);
    } else {
        // Asks for the keyboard, so that a key press reaches the saver.
        zwlr_layer_surface_v1_set_keyboard_interactivity(output.layer, 1);
    }
    wl_surface_commit(output.surface);
}

bool wanted(const App& app, const Output& output)
{
    // An empty option means every output.
    return app.options.output.empty() || app.options.output == output.name;
}

void onGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                int32_t transform)
{
    static_cast<Output*>(data)->pending.transform = transform;
}

void onMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    // A compositor may list modes that are not in use; only the current one gives the pixel size.
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        auto* output = static_cast<Output*>(data);
        output->pending.modeWidth = width;
        output->pending.modeHeight = height;
    }
}

void onScale(void* data, wl_output*, int32_t factor)
{
    static_cast<Output*>(data)->pending.scale = factor;
}

void onName(void* data, wl_output*, const char* name)
{
    static_cast<Output*>(data)->name = name;
}

void onDescription(void*, wl_output*, const char*) {}

void onOutputDone(void* data, wl_output*)
{
    auto* output = static_cast<Output*>(data);
    output->geometry = output->pending;
    output->described = true;
    App& app = *output->app;
    // Before the core exists only the description is kept; run creates the surfaces of outputs
    // described by then.
    if (!app.ready)
        return;
    // This also serves an output that appears later or only now gets the wanted name. One that is
    // not wanted has no surface and is not configured, so replan returns at once.
    if (!output->surface && wanted(app, *output))
        createSurface(*output);
    else
        replan(*output);
}

// The order is that of the protocol's events, with done before scale, not that of the functions
// above.
const wl_output_listener outputListener = {onGeometry, onMode, onOutputDone, onScale, onName, onDescription};

void addOutput(App& app, uint32_t name, uint32_t version)
{
    auto output = std::make_unique<Output>();
    output->app = &app;
    output->globalName = name;
    output->id = app.nextOutputId++;
    // Version 4 is the newest whose events outputListener handles; binding a higher one could
    // bring events without a handler.
    output->version = std::min<uint32_t>(version, 4);
    output->name = "output-" + std::to_string(name); // until the output names itself
    output->output =
        static_cast<wl_output*>(wl_registry_bind(app.registry, name, &wl_output_interface, output->version));
    // Moving the unique_ptr into the list leaves the object where it is, so this address stays
    // good.
    wl_output_add_listener(output->output, &outputListener, output.get());
    app.outputs.push_back(std::move(output));
}

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    App& app = *static_cast<App*>(data);
    const std::string kind = interface;
    if (kind == wl_compositor_interface.name) {
        app.compositorVersion = std::min<uint32_t>(version, 4);
        app.compositor =
            static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, app.compositorVersion));
    } else if (kind == wl_shm_interface.name) {
        app.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (kind == zwlr_layer_shell_v1_interface.name) {
        app.layerShell = static_cast<zwlr_layer_shell_v1*>(
            wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, std::min<uint32_t>(version, 1)));
    } else if (kind == wp_viewporter_interface.name) {
        app.viewporter = static_cast<wp_viewporter*>(wl_registry_bind(registry, name, &wp_viewporter_interface, 1));
    } else if (kind == wl_seat_interface.name && !app.input && !app.options.background) {
        auto* seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min<uint32_t>(version, 5)));
        app.input = std::make_unique<SaverInput>(seat, [&app] { endWith(app, 0); });
    } else if (kind == wl_output_interface.name) {
        addOutput(app, name, version);
    }
}

void removeOutput(Output& output)
{
    destroySurface(output);
    // The release request exists from version 3; for older ones only the client's side can be
    // destroyed.
    if (output.version >= 3)
        wl_output_release(output.output);
    else
        wl_output_destroy(output.output);
    output.output = nullptr;
    // Kept, empty, while a close check may still refer to it; forgotten at the end.
}

void onGlobalRemove(void* data, wl_registry*, uint32_t name)
{
    App& app = *static_cast<App*>(data);
    for (auto it = app.outputs.begin(); it != app.outputs.end(); ++it)
        if ((*it)->output && (*it)->globalName == name) {
            if (app.options.verbose) {
                std::printf("%s: removed\n", (*it)->name.c_str());
                std::fflush(stdout);
            }
            removeOutput(**it);
            updateMonitors(app);
            return;
        }
}

const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

// The host's loop, on Wayland: the compositor's events and the outputs' buffers.
struct CompositorLoop final : SaverWindowSystem {
    App& app;
    bool lost = false; // the connection to the compositor

    explicit CompositorLoop(App& a) : app(a) {}
    int connection() const override { return wl_display_get_fd(app.display); }
    // They are dispatched as they are read, in afterWait(): what they ended shows here.
    bool handleEvents() override { return app.running; }
    void show(bool changed) override { presentAll(app, changed); }
    bool showFade(uint32_t t) override { return presentFades(app, t); }
    bool displayOff() override { return outputsAsleep(app); }
    std::optional<uint32_t> msUntilDisplayCheck() const override
    {
        std::optional<int64_t> left;
        outputsAsleep(app, &left);
        if (!left)
            return std::nullopt;
        return uint32_t((*left + 999999) / 1000000);
    }
    void reportOutOfMemory() override { std::fprintf(stderr, "%s: out of memory for a picture\n", programName); }
    Wait beforeWait() override
    {
        while (wl_display_prepare_read(app.display) != 0)
            if (wl_display_dispatch_pending(app.display) < 0) {
                lost = true;
                return Wait::end;
            }
        if (wl_display_flush(app.display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(app.display);
            lost = true;
            return Wait::end;
        }
        return Wait::wait;
    }
    // Reads and handles what the compositor sent.
    bool afterWait(short revents) override
    {
        if (revents & (POLLERR | POLLHUP)) {
            wl_display_cancel_read(app.display);
            return lose();
        }
        if (revents & POLLIN) {
            if (wl_display_read_events(app.display) < 0)
                return lose();
        } else {
            wl_display_cancel_read(app.display);
        }
        return wl_display_dispatch_pending(app.display) >= 0 || lose();
    }
    bool lose() // false, for afterWait()
    {
        lost = true;
        return false;
    }
};

// Connects and takes the globals; false (said) when this compositor cannot show the saver.
bool connect(App& app)
{
    const char* named = std::getenv("WAYLAND_DISPLAY");
    app.display = wl_display_connect(nullptr);
    if (!app.display) {
        std::fprintf(stderr, "%s: cannot connect to a Wayland compositor (WAYLAND_DISPLAY is %s%s%s)\n", programName,
                     named ? "'" : "", named ? named : "not set", named ? "'" : "");
        return false;
    }
    app.registry = wl_display_get_registry(app.display);
    wl_registry_add_listener(app.registry, &registryListener, &app);
    if (wl_display_roundtrip(app.display) < 0 || wl_display_roundtrip(app.display) < 0) {
        std::fprintf(stderr, "%s: the compositor went away\n", programName);
        return false;
    }
    if (!app.compositor || !app.shm) {
        std::fprintf(stderr, "%s: the compositor offers no wl_compositor or wl_shm\n", programName);
        return false;
    }
    if (!app.layerShell) {
        std::fprintf(stderr,
                     "%s: this compositor has no layer-shell (zwlr_layer_shell_v1), which skyvale-wayland needs "
                     "(sway, Hyprland, niri, river and KDE Plasma have it; GNOME does not: there, use "
                     "'skyvale wallpaper')\n",
                     programName);
        return false;
    }
    if (!app.options.output.empty() &&
        std::none_of(app.outputs.begin(), app.outputs.end(),
                     [&](const auto& output) { return output->name == app.options.output; })) {
        std::string names;
        for (const auto& output : app.outputs)
            names += (names.empty() ? "" : ", ") + output->name;
        std::fprintf(stderr, "%s: there is no output '%s' (there are: %s); waiting for it\n", programName,
                     app.options.output.c_str(), names.empty() ? "none" : names.c_str());
    }
    return true;
}

int run(App& app)
{
    if (!connect(app))
        return 1;
    SaverHost host;
    if (!host.ready(programName))
        return 1;
    SaverCore core(host.settings(app.options, PixelFormat{16, 8, 0}, programName), {}); // WL_SHM_FORMAT_XRGB8888
    app.core = &core;
    app.ready = true;
    for (auto& output : app.outputs)
        if (output->described && wanted(app, *output))
            createSurface(*output);
    CompositorLoop loop(app);
    host.run(core, loop);
    if (loop.lost) {
        std::fprintf(stderr, "%s: the connection to the compositor was lost\n", programName);
        app.exitCode = 1;
    }
    app.core = nullptr;
    endSaver(core, app.exitCode, [&] {
        if (!loop.lost)
            wl_display_flush(app.display);
    });
    return app.exitCode;
}

// Lets go of everything the connection holds, then the connection.
void disconnect(App& app)
{
    if (!app.display)
        return;
    // These callbacks will not come any more, and their functions hold pointers to outputs
    // destroyed below.
    for (const Pending& pending : app.pending)
        wl_callback_destroy(pending.callback);
    app.pending.clear();
    for (auto& output : app.outputs) {
        destroySurface(*output);
        // Null for an output that removeOutput has already let go.
        if (output->output)
            output->version >= 3 ? wl_output_release(output->output) : wl_output_destroy(output->output);
    }
    app.outputs.clear();
    app.input.reset();
    if (app.layerShell) // version 1 has no destroy request
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(app.layerShell));
    if (app.viewporter)
        wp_viewporter_destroy(app.viewporter);
    if (app.shm)
        wl_shm_destroy(app.shm);
    if (app.compositor)
        wl_compositor_destroy(app.compositor);
    if (app.registry)
        wl_registry_destroy(app.registry);
    // Last, because every object above belongs to this connection.
    wl_display_disconnect(app.display);
    app.display = nullptr;
}

} // namespace

} // namespace skyvale

int main(int argc, char** argv)
{
    using namespace skyvale;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParsedWaylandOptions parsed = parseWaylandOptions(args);
    const SaverUsage usage{programName, waylandHelp, SKYVALE_VERSION};
    if (const std::optional<int> answered =
            answerUsage(usage, parsed.status, parsed.message, parsed.options))
        return *answered;
    // Frames and buffers of many megabytes come and go with every picture: served by mmap,
    // what a long run frees goes back to the system instead of staying in the heap.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    App app;
    app.options = parsed.options;
    const int code = run(app);
    disconnect(app);
    return code;
}

