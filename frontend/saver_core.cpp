#include "frontend/saver_core.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "frontend/drift_path.h"
#include "frontend/drift_resample.h"
#include "frontend/frame_mix.h"
#include "frontend/picture_number.h"
#include "skyvale/skyvale.h"

namespace skyvale {

namespace {

int32_t areaWidth(const SaverMonitor& m) { return m.area.right - m.area.left; }
int32_t areaHeight(const SaverMonitor& m) { return m.area.bottom - m.area.top; }

// What the render thread keeps for one monitor between pictures.
struct MonitorWork {
    SaverMonitor monitor;
    SceneHandle scene;
    PaintSize sceneSize;
    bool failed = false; // no memory: black until the monitors change
};

struct ShownFrame {
    uint32_t monitorId = 0;
    std::shared_ptr<const Frame> frame;
    // While it fades: the frame it fades from, from fadeStart on for the settings' fade.
    std::shared_ptr<const Frame> from;
    uint32_t fadeStart = 0;
    // A drifting picture: its painting, larger than the frame, and the window's path over
    // it from driftStart for driftMs (then it stands at the path's end). A picture ready but
    // not yet on show has its painting in the render thread's scene (`inScene`), which waits
    // meanwhile: it is copied out as the picture goes on show, so that no third painting is
    // held.
    std::shared_ptr<DibImage> painting;
    const DibImage* inScene = nullptr;
    DriftPath path;
    uint32_t driftStart = 0;
    uint32_t driftMs = 0;
    bool driftOver = false;
};

// Where a picture's drift has got to at time t: 0 at its start, 1 from its end on.
double driftProgress(const ShownFrame& s, uint32_t t)
{
    const int32_t elapsed = int32_t(t - s.driftStart);
    if (elapsed <= 0 || s.driftMs == 0)
        return elapsed <= 0 && s.driftMs != 0 ? 0.0 : 1.0;
    return std::min(1.0, double(elapsed) / double(s.driftMs));
}

} // namespace

struct SaverCore::State {
    SaverSettings settings;

    mutable std::mutex mutex;
    std::condition_variable changed;
    // Asked for by the window thread.
    std::vector<SaverMonitor> monitors;
    uint64_t generation = 1; // counted up at each change of monitors
    bool ending = false;
    bool stopped = false; // the render thread has left its loop
    // Bit 0 gives up the picture being painted (new monitors, or the end).
    std::atomic<int32_t> cancelFlags{0};
    // The pictures made for one generation, waiting for their time.
    std::vector<ShownFrame> ready;
    bool haveReady = false;
    // Nothing more to paint for this generation: a fixed picture is on every monitor, or
    // every monitor ran out of memory.
    uint64_t finishedGeneration = 0;
    // On show, in the monitors' order.
    std::vector<ShownFrame> shown;
    uint32_t nextShowTime = 0; // of the next pictures for monitors that have one on show
    bool onBattery = false;    // as read when the pictures on show were put up
    uint32_t readyTime = 0;    // when the pictures ready were handed over
    bool outOfMemory = false;
    bool resting = false; // the display is off

    // The window thread's, for composing drifting frames.
    mutable DriftScratch driftScratch;

    std::thread thread;

    uint32_t now() const { return settings.ticks ? settings.ticks() : steadyTickCount(); }
    void wakeWindow() const
    {
        if (settings.wake)
            settings.wake();
    }
    bool onShow(uint32_t monitorId) const
    {
        return std::any_of(shown.begin(), shown.end(), [&](const ShownFrame& s) { return s.monitorId == monitorId; });
    }
    // The pictures ready go to a monitor with nothing on show: they are due at once.
    bool readyFillsABlankMonitor() const
    {
        return std::any_of(ready.begin(), ready.end(), [&](const ShownFrame& r) { return !onShow(r.monitorId); });
    }
    void renderLoop();
    // Paints one picture for each monitor that can have one, or only for those of them not
    // in `skipped`; false when given up.
    bool paintRound(std::vector<MonitorWork>& works, const std::vector<uint32_t>& skipped, std::vector<int32_t> taken,
                    bool drift, std::vector<ShownFrame>& made, bool& anyFailed);
    // A drifting picture's frame at the end of its path, as a still frame to fade from;
    // nullptr when memory runs short.
    std::shared_ptr<const Frame> stillAtEnd(const ShownFrame& s) const;
};

namespace {

// Keeps the scenes of monitors that stay; a new generation forgets which ones failed.
void syncWorks(std::vector<MonitorWork>& works, const std::vector<SaverMonitor>& monitors)
{
    std::vector<MonitorWork> next;
    next.reserve(monitors.size());
    for (const SaverMonitor& m : monitors) {
        MonitorWork w;
        auto old = std::find_if(works.begin(), works.end(), [&](const MonitorWork& o) { return o.monitor.id == m.id; });
        if (old != works.end()) {
            w.scene = std::move(old->scene);
            w.sceneSize = old->sceneSize;
        }
        w.monitor = m;
        next.push_back(std::move(w));
    }
    works = std::move(next);
}

} // namespace

// A copy of the scene's painting, which the next picture paints over while this one is on
// show: into `reuse` (the painting going, when nothing else holds it and it has the size).
std::shared_ptr<DibImage> copyPainting(const DibImage& image, std::shared_ptr<DibImage> reuse)
{
    std::shared_ptr<DibImage> copy = std::move(reuse);
    if (!copy || copy.use_count() != 1 || copy->width != image.width || copy->height != image.height ||
        copy->stride != image.stride || !copy->pixels()) {
        copy.reset(); // its memory first
        copy = std::shared_ptr<DibImage>(new (std::nothrow) DibImage);
        if (!copy || copy->create(image.width, image.height) != ImageError::none)
            return nullptr;
    }
    std::memcpy(copy->pixels(), image.pixels(), size_t(image.stride) * size_t(image.height));
    return copy;
}

bool SaverCore::State::paintRound(std::vector<MonitorWork>& works, const std::vector<uint32_t>& skipped,
                                  std::vector<int32_t> taken, bool drift, std::vector<ShownFrame>& made,
                                  bool& anyFailed)
{
    RenderOptions options;
    options.cancelFlags = &cancelFlags;
    if (settings.observer)
        options.observer = &settings.observer;
    const bool classic = settings.layout == SaverLayout::classic;
    // With every monitor repainted, the numbers on show now leave as this round's come.
    const size_t firstFirm = skipped.empty() ? taken.size() : 0;
    for (MonitorWork& work : works) {
        const int32_t width = areaWidth(work.monitor);
        const int32_t height = areaHeight(work.monitor);
        if (work.failed || width <= 0 || height <= 0 ||
            std::find(skipped.begin(), skipped.end(), work.monitor.id) != skipped.end())
            continue;
        const PaintSize wanted = drift ? driftPaintSize(width, height) : paintSizeFor(width, height, classic);
        if (!work.scene || !(work.sceneSize == wanted)) {
            work.scene.reset(); // the old one's memory first
            work.scene = newScene(wanted.width, wanted.height);
            work.sceneSize = wanted;
        }
        auto frame = std::shared_ptr<Frame>(new (std::nothrow) Frame);
        if (!work.scene || !frame) {
            work.failed = anyFailed = true;
            continue;
        }
        int32_t number = settings.number ? *settings.number : settings.playlist.next(now(), taken, firstFirm);
        generateScene(*work.scene, number, options);
        if (cancelFlags.load() & 1)
            return false;
        taken.push_back(number);
        if (drift) {
            ShownFrame shown;
            shown.monitorId = work.monitor.id;
            shown.inScene = &sceneImage(*work.scene);
            shown.path = driftPath(number, width, height, wanted);
            frame->width = width;
            frame->height = height;
            frame->imageNumber = number;
            shown.frame = std::move(frame);
            made.push_back(std::move(shown));
            continue;
        }
        std::unique_ptr<uint8_t[]> tile;
        if (classic && clientNeedsMargin(width, height))
            tile = makeBorderTile(*work.scene); // none: the margin stays black
        if (!composeFrame(sceneImage(*work.scene), tile.get(), classic, width, height, settings.format, *frame)) {
            work.failed = anyFailed = true;
            continue;
        }
        frame->imageNumber = number;
        ShownFrame still;
        still.monitorId = work.monitor.id;
        still.frame = std::move(frame);
        made.push_back(std::move(still));
    }
    return true;
}

void SaverCore::State::renderLoop()
{
    if (settings.renderThreadStarted)
        settings.renderThreadStarted();
    std::vector<MonitorWork> works;
    uint64_t worksGeneration = 0;
    for (;;) {
        std::vector<SaverMonitor> asked;
        std::vector<int32_t> taken;
        std::vector<uint32_t> showing;
        uint64_t gen = 0;
        bool drift = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The pictures ready wait to be shown before the next are painted, so that the
            // next never repeat the numbers on show.
            changed.wait(lock,
                         [&] { return ending || (!resting && !haveReady && finishedGeneration != generation); });
            if (ending)
                return;
            asked = monitors;
            gen = generation;
            // No drift on battery (as read when the pictures on show were put up).
            drift = settings.drift && settings.layout != SaverLayout::classic && !onBattery;
            for (const ShownFrame& s : shown) {
                taken.push_back(s.frame->imageNumber);
                showing.push_back(s.monitorId);
            }
            cancelFlags.store(0);
        }
        if (gen != worksGeneration) {
            syncWorks(works, asked);
            worksGeneration = gen;
        }
        // Monitors with nothing on show (new, resized, or all at the start) are painted alone
        // first, so that they are not kept black while the others are painted; those keep
        // their pictures until their own turn.
        const bool someBlank = std::any_of(works.begin(), works.end(), [&](const MonitorWork& w) {
            return !w.failed && areaWidth(w.monitor) > 0 && areaHeight(w.monitor) > 0 &&
                   std::find(showing.begin(), showing.end(), w.monitor.id) == showing.end();
        });
        const std::vector<uint32_t> skipped = someBlank ? showing : std::vector<uint32_t>{};

        std::vector<ShownFrame> made;
        bool anyFailed = false;
        if (!paintRound(works, skipped, std::move(taken), drift, made, anyFailed))
            continue; // new monitors or the end: the loop's top sees which
        const bool handOver = !made.empty();
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (ending || gen != generation || resting)
                continue;
            if (anyFailed)
                outOfMemory = true;
            // A fixed picture is painted once; with nothing painted (no memory, no monitor
            // with an area) only new monitors help.
            if (settings.number || !handOver)
                finishedGeneration = gen;
            if (handOver) {
                ready = std::move(made);
                haveReady = true;
                readyTime = now();
            }
        }
        if (anyFailed || handOver)
            wakeWindow();
    }
}

std::shared_ptr<const Frame> SaverCore::State::stillAtEnd(const ShownFrame& s) const
{
    auto still = std::shared_ptr<Frame>(new (std::nothrow) Frame);
    if (!still || !composeDriftFrame(*s.painting, driftWindow(s.path, 1.0), s.frame->width, s.frame->height,
                                     settings.format, *still, driftScratch))
        return nullptr;
    still->imageNumber = s.frame->imageNumber;
    return still;
}

SaverCore::SaverCore(SaverSettings settings, std::vector<SaverMonitor> monitors) : state(std::make_unique<State>())
{
    state->settings = std::move(settings);
    state->monitors = std::move(monitors);
    // Read before the first pictures are painted: on battery they neither drift nor fade.
    state->onBattery = state->settings.onBattery && state->settings.onBattery();
    state->thread = std::thread([s = state.get()] {
        s->renderLoop();
        {
            const std::lock_guard<std::mutex> lock(s->mutex);
            s->stopped = true;
        }
        s->changed.notify_all();
    });
}

SaverCore::~SaverCore()
{
    end();
    state->thread.join();
}

void SaverCore::monitorsChanged(std::vector<SaverMonitor> monitors)
{
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        if (monitors == state->monitors)
            return;
        // A frame stays only on a monitor that is still there at the same size.
        std::erase_if(state->shown, [&](const ShownFrame& s) {
            auto m = std::find_if(monitors.begin(), monitors.end(),
                                  [&](const SaverMonitor& n) { return n.id == s.monitorId; });
            return m == monitors.end() || areaWidth(*m) != s.frame->width || areaHeight(*m) != s.frame->height;
        });
        state->monitors = std::move(monitors);
        ++state->generation;
        state->ready.clear();
        state->haveReady = false;
        state->cancelFlags.fetch_or(1);
    }
    state->changed.notify_all();
}

bool SaverCore::tick()
{
    uint32_t shownAt = 0;
    bool fadeOver = false;
    bool battery = false;
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        if (state->ending || state->resting)
            return false;
        battery = state->onBattery;
    }
    // The overlay is the window thread's alone: brought up to date outside the lock.
    const bool overlayChanged = state->settings.overlay && state->settings.overlay->update(battery);
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        if (state->ending || state->resting)
            return false;
        const uint32_t now = state->now();
        const uint32_t fadeMs = state->settings.fadeMs;
        for (ShownFrame& s : state->shown) {
            if (s.from && uint32_t(now - s.fadeStart) >= fadeMs) {
                s.from = nullptr;
                fadeOver = true;
            }
            if (s.painting && !s.driftOver && driftProgress(s, now) >= 1.0)
                s.driftOver = fadeOver = true;
        }
        if (!state->haveReady ||
            (!state->readyFillsABlankMonitor() && int32_t(now - state->nextShowTime) < 0))
            return fadeOver || overlayChanged;
        // The fade starts at the mark, not at this call, which may come a little late; a
        // picture that was ready late starts from when it was.
        const uint32_t mark = int32_t(state->readyTime - state->nextShowTime) > 0 ? state->readyTime
                                                                                   : state->nextShowTime;
        const uint32_t fadeStart = int32_t(now - mark) >= 0 ? mark : now;
        for (ShownFrame& r : state->ready) {
            // A drift runs from the picture's mark to the next one, where it comes to rest.
            r.driftStart = fadeStart;
            r.driftMs = state->settings.intervalMs;
            auto s = std::find_if(state->shown.begin(), state->shown.end(),
                                  [&](const ShownFrame& o) { return o.monitorId == r.monitorId; });
            if (s == state->shown.end()) {
                r.driftStart = now;
                if (r.inScene && !(r.painting = copyPainting(*r.inScene, nullptr))) {
                    state->outOfMemory = true; // black until the monitors change
                    continue;
                }
                r.inScene = nullptr;
                state->shown.push_back(std::move(r));
                continue;
            }
            // On battery (as read at the last change) a new picture costs no frames between.
            // A drifting picture fades out as it stands at its path's end, where it has come
            // to rest.
            if (fadeMs > 0 && !state->onBattery && state->settings.layout != SaverLayout::classic) {
                s->from = s->painting ? state->stillAtEnd(*s) : std::move(s->frame);
                s->fadeStart = fadeStart;
            }
            if (r.inScene) {
                // Into the painting going, which the fade no longer needs.
                r.painting = copyPainting(*r.inScene, std::move(s->painting));
                r.inScene = nullptr;
                if (!r.painting) {
                    state->outOfMemory = true; // black until the monitors change
                    state->shown.erase(s);
                    continue;
                }
            }
            std::shared_ptr<const Frame> from = std::move(s->from);
            const uint32_t fromStart = s->fadeStart;
            *s = std::move(r);
            s->from = std::move(from);
            s->fadeStart = fromStart;
        }
        const std::vector<SaverMonitor>& order = state->monitors;
        auto rank = [&](const ShownFrame& s) {
            return std::find_if(order.begin(), order.end(), [&](const SaverMonitor& m) { return m.id == s.monitorId; }) -
                   order.begin();
        };
        std::stable_sort(state->shown.begin(), state->shown.end(),
                         [&](const ShownFrame& a, const ShownFrame& b) { return rank(a) < rank(b); });
        state->ready.clear();
        state->haveReady = false;
        state->nextShowTime = now + state->settings.intervalMs;
        shownAt = now;
    }
    state->changed.notify_all();
    // Read outside the lock (a battery's files can be slow); only this thread reads
    // nextShowTime, so the render thread sees no stale due time.
    battery = state->settings.onBattery && state->settings.onBattery();
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->onBattery = battery;
        if (battery)
            state->nextShowTime = shownAt + std::max(state->settings.intervalMs, state->settings.batteryIntervalMs);
    }
    return true;
}

std::optional<uint32_t> SaverCore::msUntilDue() const
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    if (state->ending || state->resting)
        return std::nullopt;
    const uint32_t now = state->now();
    std::optional<uint32_t> due;
    if (state->settings.overlay)
        due = state->settings.overlay->msUntilChange(state->onBattery);
    auto until = [&](uint32_t time) {
        const int32_t left = int32_t(time - now);
        const uint32_t ms = left > 0 ? uint32_t(left) : 0;
        due = due ? std::min(*due, ms) : ms;
    };
    for (const ShownFrame& s : state->shown) {
        if (s.from)
            until(s.fadeStart + state->settings.fadeMs);
        if (s.painting && !s.driftOver)
            until(s.driftStart + s.driftMs);
    }
    if (state->haveReady) {
        if (state->readyFillsABlankMonitor())
            return 0;
        until(state->nextShowTime);
    }
    return due;
}

uint32_t SaverCore::now() const
{
    return state->now();
}

bool SaverCore::fading() const
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    return !state->ending && std::any_of(state->shown.begin(), state->shown.end(),
                                         [](const ShownFrame& s) { return s.from != nullptr; });
}

namespace {

bool moves(const ShownFrame& s) { return s.from != nullptr || (s.painting && !s.driftOver); }

} // namespace

bool SaverCore::animating() const
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    return !state->ending && !state->resting && std::any_of(state->shown.begin(), state->shown.end(), moves);
}

bool SaverCore::animated(uint32_t monitorId) const
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    return !state->ending && !state->resting &&
           std::any_of(state->shown.begin(), state->shown.end(),
                       [&](const ShownFrame& s) { return s.monitorId == monitorId && moves(s); });
}

std::optional<uint32_t> SaverCore::fadeEnd(uint32_t monitorId) const
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    for (const ShownFrame& s : state->shown)
        if (s.monitorId == monitorId && s.from)
            return s.fadeStart + state->settings.fadeMs;
    return std::nullopt;
}

bool SaverCore::compose(uint32_t monitorId, uint32_t t, uint32_t* pixels, size_t stride, int32_t width,
                        int32_t height) const
{
    std::shared_ptr<const Frame> from, to;
    std::shared_ptr<const DibImage> painting;
    DriftWindow window;
    uint32_t weight = fullMixWeight;
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        auto s = std::find_if(state->shown.begin(), state->shown.end(),
                              [&](const ShownFrame& o) { return o.monitorId == monitorId; });
        if (s == state->shown.end() || s->frame->width != width || s->frame->height != height)
            return false;
        to = s->frame;
        from = s->from;
        painting = s->painting;
        if (painting)
            window = driftWindow(s->path, driftProgress(*s, t));
        if (from) {
            // A time before the fade's start is its start.
            const int32_t elapsed = int32_t(t - s->fadeStart);
            weight = mixWeight(elapsed > 0 ? uint32_t(elapsed) : 0, state->settings.fadeMs);
        }
    }
    // The frames never change once made: mixed outside the lock, which the render thread
    // takes too.
    const size_t columns = size_t(width);
    if (painting && !composeDriftPixels(*painting, window, width, height, state->settings.format, pixels, stride,
                                        state->driftScratch))
        return false;
    for (int32_t y = 0; y < height; ++y) {
        const size_t row = size_t(y) * columns;
        uint32_t* out = pixels + size_t(y) * stride;
        const uint32_t* toRow = painting ? out : to->pixels.data() + row;
        if (from && weight < fullMixWeight)
            mixPixels(from->pixels.data() + row, toRow, out, columns, weight);
        else if (!painting)
            std::copy_n(toRow, columns, out);
    }
    if (state->settings.overlay)
        state->settings.overlay->draw(pixels, stride, width, height, state->settings.format);
    return true;
}

std::shared_ptr<const Frame> SaverCore::frame(uint32_t monitorId) const
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    for (const ShownFrame& s : state->shown)
        if (s.monitorId == monitorId)
            return s.frame;
    return nullptr;
}

std::vector<int32_t> SaverCore::numbersOnShow() const
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    std::vector<int32_t> numbers;
    for (const ShownFrame& s : state->shown)
        numbers.push_back(s.frame->imageNumber);
    return numbers;
}

bool SaverCore::onBattery() const
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    return state->onBattery;
}

bool SaverCore::outOfMemory() const
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    return state->outOfMemory;
}

void SaverCore::rest(bool resting)
{
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        if (state->resting == resting)
            return;
        state->resting = resting;
        if (resting)
            state->cancelFlags.fetch_or(1); // the picture being painted is given up
    }
    state->changed.notify_all();
}

bool SaverCore::resting() const
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    return state->resting;
}

void SaverCore::end()
{
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->ending = true;
        state->cancelFlags.fetch_or(1);
    }
    state->changed.notify_all();
}

bool SaverCore::endWithin(std::chrono::milliseconds bound)
{
    end();
    std::unique_lock<std::mutex> lock(state->mutex);
    return state->changed.wait_for(lock, bound, [&] { return state->stopped; });
}

} // namespace skyvale
