/*
 * Runs the real render loop on a thread of its own while the test acts as the event loop: it
 * requests sizes, waits for the ready callback, takes frames and asks for the stop. Frames are
 * checked by digest against the same picture drawn directly by the engine, so a wrong number, size
 * or pixel conversion shows. The other tests time the loop, so they depend on the delay set in the
 * options.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "skyvale/skyvale.h"
#include "x11/render_loop.h"

namespace {

using Clock = std::chrono::steady_clock;

// The render thread with a stand-in for the event loop: counts the frames it hands over.
struct RenderThread {
    // The thread holds references to shared and options, and its callback uses this object, so all
    // of it must stay in place until the destructor has joined the thread.
    RenderShared shared;
    SaverOptions options;
    std::mutex mutex;
    std::condition_variable arrived;
    // Callbacks not yet consumed by next(), guarded by mutex.
    int ready = 0;
    std::thread thread;

    explicit RenderThread(SaverOptions o, int32_t width, int32_t height) : options(o)
    {
        // Requested before the thread starts, so the loop finds a size at its first look.
        requestSize(shared, width, height);
        thread = std::thread(renderLoop, std::ref(shared), std::cref(options), PixelFormat{}, [this] {
            const std::lock_guard<std::mutex> lock(mutex);
            ++ready;
            arrived.notify_all();
        });
    }
    ~RenderThread()
    {
        // The stop has to come before the join, which would otherwise wait for a loop that goes on
        // rendering.
        requestStop(shared);
        thread.join();
    }
    // The next frame handed over within `seconds`, or false.
    bool next(Frame& frame, double seconds = 10)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The count is tested before waiting, so a frame that arrived before this call is not
        // missed.
        if (!arrived.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return ready > 0; }))
            return false;
        --ready;
        // Unlocked before taking the frame, so that the callback is not held up meanwhile.
        lock.unlock();
        return takeFrame(shared, frame);
    }
};

uint64_t digestOfFrame(const Frame& frame)
{
    // Back to the engine's rows (blue, green, red, padded to 4 bytes) to compare with its digest.
    const int32_t stride = (3 * frame.width + 3) & ~3;
    // Rows are rounded up to 4 bytes: width 5 gives 15 bytes, and (15 + 3) & ~3 = 16. The padding
    // is zeroed because the digest covers it too.
    std::vector<uint8_t> rows(size_t(stride) * size_t(frame.height), 0);
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x) {
            // Blue is in the low byte: 0x00112233 is written as 33, 22, 11.
            const uint32_t p = frame.pixels[size_t(y) * size_t(frame.width) + x];
            uint8_t* out = rows.data() + size_t(y) * stride + 3 * size_t(x);
            out[0] = uint8_t(p);
            out[1] = uint8_t(p >> 8);
            out[2] = uint8_t(p >> 16);
        }
    return fnv1a64(rows.data(), rows.size());
}

uint64_t digestOfPicture(int32_t number, int32_t width, int32_t height)
{
    Scene scene;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(createScene(scene, width, height), 0);
    generateScene(scene, number);
    return pictureDigest(scene.image);
}

TEST(RenderLoop, AFixedPictureOnceForEachSize)
{
    SaverOptions options;
    options.number = 4242;
    RenderThread render(options, 400, 300);
    Frame frame;
    ASSERT_TRUE(render.next(frame));
    EXPECT_EQ(frame.width, 400);
    EXPECT_EQ(frame.imageNumber, 4242);
    EXPECT_EQ(digestOfFrame(frame), digestOfPicture(4242, 400, 300));
    // Nothing new while the size stays.
    EXPECT_FALSE(render.next(frame, 0.3));

    requestSize(render.shared, 400, 300);
    EXPECT_FALSE(render.next(frame, 0.2)) << "the same size again is no change";
    requestSize(render.shared, 500, 320);
    ASSERT_TRUE(render.next(frame));
    EXPECT_EQ(frame.height, 320);
    EXPECT_EQ(digestOfFrame(frame), digestOfPicture(4242, 500, 320));
}

TEST(RenderLoop, NewNumbersNoSoonerThanTheDelay)
{
    SaverOptions options;
    options.delayMs = 400;
    const Clock::time_point start = Clock::now();
    RenderThread render(options, 320, 240);
    Frame first;
    Frame second;
    ASSERT_TRUE(render.next(first));
    const Clock::time_point firstAt = Clock::now();
    EXPECT_LT(firstAt - start, std::chrono::seconds(5)) << "the first picture waits for no delay";
    ASSERT_TRUE(render.next(second));
    // firstAt is read after this thread woke, a little later than the loop handed the picture
    // over, so the gap may measure slightly under 400 ms. The 10 ms of slack allow for that.
    EXPECT_GE(Clock::now() - firstAt, std::chrono::milliseconds(390));
    EXPECT_NE(first.imageNumber, second.imageNumber);
    EXPECT_EQ(digestOfFrame(second), digestOfPicture(second.imageNumber, 320, 240));
}

TEST(RenderLoop, NoPictureFollowsItself)
{
    // Small pictures with no delay take under a millisecond each, so several are drawn in
    // one clock tick: every picture handed over must still differ from the one before.
    SaverOptions options;
    options.delayMs = 0;
    RenderShared shared;
    requestSize(shared, smallestWidth, smallestHeight);
    std::vector<int32_t> shown;
    std::thread thread(renderLoop, std::ref(shared), std::cref(options), PixelFormat{}, [&] {
        Frame frame;
        if (takeFrame(shared, frame))
            shown.push_back(frame.imageNumber);
        // The loop is asked to stop from its own callback, and the count of exactly 40 below
        // checks that no further picture follows. The test reads shown after the join, so it needs
        // no lock.
        if (shown.size() == 40)
            requestStop(shared);
    });
    thread.join();
    ASSERT_EQ(shown.size(), 40u);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_NE(shown[i], shown[i - 1]) << "pictures " << i - 1 << " and " << i;
}

TEST(RenderLoop, ANewSizeIsShownWithoutWaitingForTheDelay)
{
    SaverOptions options;
    options.delayMs = 60000;
    RenderThread render(options, 320, 240);
    Frame frame;
    ASSERT_TRUE(render.next(frame));
    requestSize(render.shared, 640, 480);
    // With a delay of 60 seconds, a frame within 5 can come only from the new size.
    ASSERT_TRUE(render.next(frame, 5));
    EXPECT_EQ(frame.width, 640);
    EXPECT_EQ(digestOfFrame(frame), digestOfPicture(frame.imageNumber, 640, 480));
}

TEST(RenderLoop, StopsInTheMiddleOfAPicture)
{
    SaverOptions options;
    options.delayMs = 0;
    const Clock::time_point start = Clock::now();
    {
        RenderThread render(options, largestWidth, largestHeight);
        // Gives the loop time to get into the largest picture. The one-second limit below includes
        // this sleep and the join in the destructor.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } // asks it to stop and joins
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

} // namespace
