/*
 * Paints pictures on a worker thread and passes them to the event loop through one RenderShared
 * record guarded by its mutex. Requests raise a counter or the stop flag, set the cancel bit and
 * wake the thread; the thread paints unlocked, then checks under the lock that its size is still
 * current before it publishes. Comparing counter values instead of sizes lets it notice a change
 * that happened while it painted.
 */
#include "x11/render_loop.h"

#include <chrono>
#include <memory>
#include <new>
#include <optional>

#include "frontend/picture_number.h"
#include "frontend/scene_layout.h"

void requestSize(RenderShared& shared, int32_t width, int32_t height)
{
    {
        const std::lock_guard<std::mutex> lock(shared.mutex);
        // A repeated size must not cancel a good picture. The counter test lets the very first
        // request through even when it equals the initial 0 x 0.
        if (width == shared.width && height == shared.height && shared.sizeChanges != 0)
            return;
        shared.width = width;
        shared.height = height;
        ++shared.sizeChanges;
        // Set under the same lock as the counter, so the loop cannot clear the bit without also
        // having read the new size.
        shared.cancelFlags.fetch_or(1);
    }
    shared.wake.notify_all();
}

void requestStop(RenderShared& shared)
{
    {
        const std::lock_guard<std::mutex> lock(shared.mutex);
        shared.stopping = true;
        shared.cancelFlags.fetch_or(1);
    }
    shared.wake.notify_all();
}

bool takeFrame(RenderShared& shared, Frame& frame)
{
    const std::lock_guard<std::mutex> lock(shared.mutex);
    if (!shared.fresh)
        return false;
    // The swap moves the pixels without copying them; the caller's old frame stays in ready until
    // the next one replaces it.
    std::swap(frame, shared.ready);
    shared.fresh = false;
    return true;
}

void renderLoop(RenderShared& shared, const SaverOptions& options, const PixelFormat& format,
                const std::function<void()>& frameReady)
{
    using Clock = std::chrono::steady_clock;
    std::unique_ptr<Scene> scene;
    PaintSize sceneSize;
    uint64_t shownSize = 0; // the size change the last frame shown was made for
    Clock::time_point shownAt;
    bool failedAtThisSize = false;
    int32_t lastNumber = -1; // the picture last handed over
    RenderOptions renderOptions;
    renderOptions.cancelFlags = &shared.cancelFlags;

    for (;;) {
        int32_t width = 0;
        int32_t height = 0;
        uint64_t size = 0;
        {
            std::unique_lock<std::mutex> lock(shared.mutex);
            // A fixed picture, or one that memory could not be found for, waits for a new size.
            shared.wake.wait(lock, [&] {
                return shared.stopping ||
                       (shared.sizeChanges != 0 &&
                        !((options.number || failedAtThisSize) && shared.sizeChanges == shownSize));
            });
            if (shared.stopping)
                return;
            width = shared.width;
            height = shared.height;
            size = shared.sizeChanges;
            // Cleared in the same locked section that reads the size: a request made after this
            // point sets the bit again and stops the painting below.
            shared.cancelFlags.store(0);
        }
        failedAtThisSize = false;

        const PaintSize wanted = paintSizeFor(width, height, options.classic);
        // Windows of different sizes can share one paint size, and then the scene is kept. After a
        // failed creation scene is null, so the next new size tries again.
        if (!scene || !(sceneSize == wanted)) {
            scene.reset(new (std::nothrow) Scene);
            sceneSize = wanted;
            if (scene && createScene(*scene, wanted.width, wanted.height) != 0)
                scene.reset();
        }
        Frame frame;
        bool made = false;
        if (scene) {
            // Small pictures come faster than the clock ticks: the same number again would
            // be the same picture again.
            int32_t number = options.number ? *options.number : distinctImageNumber(clockImageNumber(), {lastNumber});
            generateScene(*scene, number, renderOptions);
            if (shared.cancelFlags.load() & 1)
                continue; // a new size or the end: the loop's top sees which
            std::unique_ptr<uint8_t[]> tile;
            if (options.classic && clientNeedsMargin(width, height))
                tile = makeBorderTile(*scene);
            frame.imageNumber = number;
            made = composeFrame(scene->image, tile.get(), options.classic, width, height, format, frame);
        }

        std::unique_lock<std::mutex> lock(shared.mutex);
        // No frame is published here, yet frameReady() still runs so that the event loop can
        // notice outOfMemory. Recording the size makes the wait at the top hold until another size
        // comes, instead of retrying at once.
        if (!made) {
            shared.outOfMemory = true;
            failedAtThisSize = true;
            shownSize = size;
            lock.unlock();
            frameReady();
            continue;
        }
        // The first picture at a size is shown at once; later ones keep the delay.
        if (shownSize == size) {
            // Painting time counts towards the delay. With 3000 ms, a picture shown at 10.0 s and
            // a next one finished at 10.4 s, the wait ends at 13.0 s.
            const Clock::time_point due = shownAt + std::chrono::milliseconds(options.delayMs);
            shared.wake.wait_until(lock, due, [&] { return shared.stopping || shared.sizeChanges != size; });
        }
        if (shared.stopping)
            return;
        // The finished frame has the wrong size by now, so it is dropped, and lastNumber keeps the
        // picture really handed over.
        if (shared.sizeChanges != size)
            continue;
        lastNumber = frame.imageNumber;
        shared.ready = std::move(frame);
        shared.fresh = true;
        shownSize = size;
        shownAt = Clock::now();
        // The mutex is not recursive, so it must be free before the callback, which may then call
        // takeFrame directly.
        lock.unlock();
        frameReady();
    }
}
