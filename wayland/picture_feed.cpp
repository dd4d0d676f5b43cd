/*
 * Paints pictures for a changing set of outputs, one worker thread for each, and hands finished
 * frames to the caller's loop. setOutputs starts, resizes or retires workers; State::run picks a
 * number, paints without the lock, waits for its time, leaves the frame in ready and calls wake.
 * tick then moves ready to shown, which frame gives out. One mutex guards sizes, flags and frames,
 * and one condition variable announces new sizes and stops. The cancel flags are atomic because a
 * worker reads them outside the lock.
 */
#include "wayland/picture_feed.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <thread>

#include "frontend/contact_sheet.h"
#include "frontend/picture_number.h"
#include "frontend/scene_layout.h"
#include "skyvale/skyvale.h"

namespace {

using Clock = std::chrono::steady_clock;

// Bytes 0x10, 0x20, 0x30 (blue, green, red) become 0x302010; the top byte stays 0.
uint32_t xrgb(const uint8_t* bgr)
{
    return (uint32_t(bgr[2]) << 16) | (uint32_t(bgr[1]) << 8) | uint32_t(bgr[0]);
}

// Copies picture into the frame at (left, top), scaled by area to w x h where it differs.
bool place(const DibImage& picture, int32_t left, int32_t top, int32_t w, int32_t h, FeedFrame& frame)
{
    // Nothing is clipped here: the rectangle must lie inside the frame, and frame.pixels must
    // already have its full size.
    const DibImage* source = &picture;
    // Declared outside the if because source may point to it until the copy is done.
    DibImage scaled;
    if (w != picture.width || h != picture.height) {
        if (scaled.create(w, h) != 0)
            return false;
        reduceByArea(picture, scaled, 0, 0, w, h);
        source = &scaled;
    }
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* in = source->at(0, y);
        uint32_t* out = frame.pixels.data() + size_t(top + y) * size_t(frame.width) + size_t(left);
        for (int32_t x = 0; x < w; ++x, in += 3)
            out[x] = xrgb(in);
    }
    return true;
}

// Fills a frame of the output's size, either with the picture alone or, in classic mode, with the
// picture inside a tiled margin. False means that the pixels or the scaled copy could not be made.
bool compose(const DibImage& picture, const uint8_t* tile, bool classic, int32_t width, int32_t height,
             FeedFrame& frame)
{
    frame.width = width;
    frame.height = height;
    try {
        // Zero is black, which remains in the margin when there is no tile.
        frame.pixels.assign(size_t(width) * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!classic)
        return place(picture, 0, 0, width, height, frame);
    const PixelRect rect = sceneRectFor(width, height);
    if (tile)
        for (const TileOrigin& origin : borderTileOrigins(width, height))
            for (int32_t y = origin.y; y < std::min(height, origin.y + borderTilePixels); ++y)
                for (int32_t x = origin.x; x < std::min(width, origin.x + borderTilePixels); ++x)
                    if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom) {
                        // The tile has one byte a pixel; the multiplication copies it into all
                        // three colours, 0x80 giving 0x808080. The loops' limits cut tiles off at
                        // the right and bottom edges.
                        const uint32_t grey = tile[(y - origin.y) * borderTilePixels + (x - origin.x)];
                        frame.pixels[size_t(y) * size_t(width) + size_t(x)] = grey * 0x010101u;
                    }
    return place(picture, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, frame);
}

} // namespace

// One output's state, shared by its worker and the caller's thread. It is held by unique_ptr so
// that its address stays the same while the worker refers to it, even when it moves from outputs
// to leaving.
struct OutputWork {
    int32_t width = 0;
    int32_t height = 0;
    // Starts at 1 while run's shownSize starts at 0, so the first picture counts as a new size and
    // is shown without delay.
    uint64_t sizeChanges = 1;
    bool gone = false;
    std::atomic<int32_t> cancelFlags{0};
    int32_t painting = -1; // the number being painted or on show, kept distinct from the others'
    FeedFrame ready;
    // True while ready holds a frame that tick has not taken yet.
    bool fresh = false;
    std::shared_ptr<const FeedFrame> shown;
    std::thread thread;
};

struct PictureFeed::State {
    // settings and wake are set before a worker starts and not changed afterwards, so workers read
    // them without the lock.
    FeedSettings settings;
    std::function<void()> wake;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<uint32_t, std::unique_ptr<OutputWork>> outputs;
    std::vector<std::unique_ptr<OutputWork>> leaving; // stopped, joined at the end
    bool outOfMemory = false;

    void run(OutputWork& work);
};

// The body of a worker thread. Each round takes a snapshot of the size under the lock, paints
// without it, then locks again and checks that the snapshot still holds before handing the frame
// over.
void PictureFeed::State::run(OutputWork& work)
{
    std::unique_ptr<Scene> scene;
    int32_t sceneWidth = 0;
    int32_t sceneHeight = 0;
    uint64_t shownSize = 0;
    Clock::time_point shownAt;
    RenderOptions renderOptions;
    renderOptions.cancelFlags = &work.cancelFlags;
    for (;;) {
        int32_t width = 0;
        int32_t height = 0;
        uint64_t size = 0;
        int32_t number = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // A fixed picture is painted once for each size.
            changed.wait(lock, [&] { return work.gone || !(settings.number && work.sizeChanges == shownSize); });
            if (work.gone)
                return;
            width = work.width;
            height = work.height;
            size = work.sizeChanges;
            // Cleared under the same lock that reads the size: an earlier cancel is answered by
            // the size just read, and a later one stays set. Clearing it after the unlock could
            // lose a resize.
            work.cancelFlags.store(0);
            if (settings.number) {
                number = *settings.number;
            } else {
                // The list includes this output's own last number as well as those of the others.
                std::vector<int32_t> taken;
                for (const auto& [id, other] : outputs)
                    taken.push_back(other->painting);
                number = distinctImageNumber(clockImageNumber(), taken);
            }
            // Recorded before the lock is released, so another worker choosing next sees this
            // number as taken.
            work.painting = number;
        }
        // Only the painted scene is clamped; the frame keeps the output's size, and compose scales
        // the picture to fit.
        const int32_t paintWidth = settings.classic ? catalogueWidth : std::clamp(width, smallestWidth, largestWidth);
        const int32_t paintHeight =
            settings.classic ? catalogueHeight : std::clamp(height, smallestHeight, largestHeight);
        // The scene is kept from one picture to the next and made anew only when the painted size
        // changes.
        if (!scene || sceneWidth != paintWidth || sceneHeight != paintHeight) {
            scene.reset(new (std::nothrow) Scene);
            sceneWidth = paintWidth;
            sceneHeight = paintHeight;
            if (scene && createScene(*scene, paintWidth, paintHeight) != 0)
                scene.reset();
        }
        FeedFrame frame;
        bool made = false;
        if (scene) {
            generateScene(*scene, number, renderOptions);
            // The output was resized or is going, so this picture is dropped; the top of the loop
            // returns or reads the new size.
            if (work.cancelFlags.load() & 1)
                continue;
            std::unique_ptr<uint8_t[]> tile;
            if (settings.classic && clientNeedsMargin(width, height))
                tile = makeBorderTile(*scene);
            frame.imageNumber = number;
            made = compose(scene->image, tile.get(), settings.classic, width, height, frame);
        }
        std::unique_lock<std::mutex> lock(mutex);
        if (!made) {
            outOfMemory = true;
            // Waits for another size: the same one would fail again.
            shownSize = size;
            changed.wait(lock, [&] { return work.gone || work.sizeChanges != size; });
            continue;
        }
        // The next picture is painted ahead and held back: with a delay of 3000 ms and 800 ms of
        // painting, about 2200 ms remain. A new size skips this wait, since the output has no
        // frame to show meanwhile.
        if (shownSize == size)
            changed.wait_until(lock, shownAt + std::chrono::milliseconds(settings.delayMs),
                               [&] { return work.gone || work.sizeChanges != size; });
        if (work.gone)
            return;
        // The frame was composed for the old size and would no longer fit the output.
        if (work.sizeChanges != size)
            continue;
        shownSize = size;
        shownAt = Clock::now();
        work.ready = std::move(frame);
        work.fresh = true;
        // Unlocked first so that wake may lead to tick or frame, which take the same mutex.
        lock.unlock();
        wake();
    }
}

PictureFeed::PictureFeed(const FeedSettings& settings, std::function<void()> wake) : state_(new State)
{
    state_->settings = settings;
    state_->wake = std::move(wake);
}

// All workers are told to stop before the first join, so they wind down side by side. The lock is
// released before joining because a worker needs it to see gone and return.
PictureFeed::~PictureFeed()
{
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        for (auto& [id, work] : state_->outputs) {
            work->gone = true;
            work->cancelFlags.fetch_or(1);
        }
    }
    state_->changed.notify_all();
    for (auto& [id, work] : state_->outputs)
        work->thread.join();
    for (auto& work : state_->leaving)
        work->thread.join();
}

void PictureFeed::setOutputs(const std::vector<FeedOutput>& outputs)
{
    std::vector<OutputWork*> start;
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        for (auto it = state_->outputs.begin(); it != state_->outputs.end();) {
            const bool kept = std::any_of(outputs.begin(), outputs.end(),
                                          [&](const FeedOutput& o) { return o.id == it->first; });
            if (kept) {
                ++it;
                continue;
            }
            // The worker is stopped but not joined here, so the caller does not wait for a
            // painting to end. Its state must live on in leaving until the destructor joins it.
            it->second->gone = true;
            it->second->cancelFlags.fetch_or(1);
            state_->leaving.push_back(std::move(it->second));
            it = state_->outputs.erase(it);
        }
        for (const FeedOutput& output : outputs) {
            auto& work = state_->outputs[output.id];
            if (!work) {
                work = std::make_unique<OutputWork>();
                work->width = output.width;
                work->height = output.height;
                start.push_back(work.get());
            } else if (work->width != output.width || work->height != output.height) {
                work->width = output.width;
                work->height = output.height;
                // A resize drops both the waiting and the shown frame, so frame gives null until a
                // picture of the new size has passed through tick.
                ++work->sizeChanges;
                work->fresh = false;
                work->shown = nullptr;
                work->cancelFlags.fetch_or(1);
            }
        }
    }
    state_->changed.notify_all();
    for (OutputWork* work : start)
        work->thread = std::thread([this, work] { state_->run(*work); });
}

// Takes over the frames that workers have finished and tells whether there was at least one. Until
// it is called, a newer frame simply replaces the one waiting in ready.
bool PictureFeed::tick()
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    bool changed = false;
    for (auto& [id, work] : state_->outputs)
        if (work->fresh) {
            // Each frame gets a shared object of its own, so a caller still holding the previous
            // one can go on reading it.
            work->shown = std::make_shared<const FeedFrame>(std::move(work->ready));
            work->fresh = false;
            changed = true;
        }
    return changed;
}

std::optional<uint32_t> PictureFeed::msUntilDue() const
{
    return std::nullopt; // each output's thread keeps its own time and wakes the loop
}

// Null for an unknown id and for an output whose first frame at its current size has not been
// taken by tick.
std::shared_ptr<const FeedFrame> PictureFeed::frame(uint32_t id) const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    const auto it = state_->outputs.find(id);
    return it == state_->outputs.end() ? nullptr : it->second->shown;
}

// Once set it stays set, even if a later size can be painted.
bool PictureFeed::outOfMemory() const
{
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->outOfMemory;
}
