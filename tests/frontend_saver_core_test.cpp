#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "frontend/drift_path.h"
#include "frontend/drift_resample.h"
#include "frontend/frame_mix.h"
#include "frontend/saver_core.h"
#include "skyvale/skyvale.h"

using namespace skyvale;

namespace {

SaverMonitor monitor(uint32_t id, int32_t left, int32_t top, int32_t width, int32_t height)
{
    return {id, {left, top, left + width, top + height}};
}

// A core on a clock that moves only when told, with a stand-in for the window thread that
// counts the render thread's wakes.
struct FakeWindow {
    std::atomic<uint32_t> clock{1000};
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    std::unique_ptr<SaverCore> core;

    void start(SaverSettings settings, std::vector<SaverMonitor> monitors)
    {
        settings.ticks = [this] { return clock.load(); };
        settings.wake = [this] {
            const std::lock_guard<std::mutex> lock(mutex);
            ++wakes;
            woken.notify_all();
        };
        core = std::make_unique<SaverCore>(std::move(settings), std::move(monitors));
    }
    // The next wake within `seconds` (pictures ready, or memory ran out), or false.
    bool waitForWake(double seconds = 20)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!woken.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return wakes > 0; }))
            return false;
        --wakes;
        return true;
    }
    // Waits for the next pictures and puts them on show (at once: the first ones, or the first
    // after a change of monitors).
    void showNext()
    {
        ASSERT_TRUE(waitForWake());
        ASSERT_EQ(core->msUntilDue(), 0u);
        ASSERT_TRUE(core->tick());
    }
};

// The picture the engine paints for number at width x height, as frame pixels.
std::vector<uint32_t> framePixelsOf(int32_t number, int32_t width, int32_t height)
{
    const SceneHandle scene = newScene(width, height);
    if (!scene) {
        ADD_FAILURE() << "no memory for a " << width << " x " << height << " scene";
        return {};
    }
    generateScene(*scene, number);
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels.push_back(sceneImage(*scene).getPixel(x, y));
    return pixels;
}

TEST(SaverCore, TheFirstPicturesAtOnceTheNextNoSoonerThanTheInterval)
{
    FakeWindow w;
    SaverSettings settings;
    settings.intervalMs = 3000;
    w.start(settings, {monitor(7, 0, 0, 320, 240)});
    EXPECT_EQ(w.core->frame(7), nullptr); // black until the first picture is ready
    w.showNext();
    const auto first = w.core->frame(7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 320);
    EXPECT_EQ(first->height, 240);

    ASSERT_TRUE(w.waitForWake()); // the second picture is ready, but not due
    EXPECT_EQ(w.core->msUntilDue(), 3000u);
    EXPECT_FALSE(w.core->tick());
    w.clock += 2999;
    EXPECT_EQ(w.core->msUntilDue(), 1u);
    EXPECT_FALSE(w.core->tick());
    EXPECT_EQ(w.core->frame(7), first);
    w.clock += 1;
    EXPECT_EQ(w.core->msUntilDue(), 0u);
    EXPECT_TRUE(w.core->tick());
    EXPECT_NE(w.core->frame(7), first);
    EXPECT_FALSE(w.core->tick()); // nothing new until the render thread has the next one
    // The interval counts from the tick that showed a picture: a late tick delays the next.
    ASSERT_TRUE(w.waitForWake());
    w.clock += 10000;
    EXPECT_TRUE(w.core->tick());
    ASSERT_TRUE(w.waitForWake());
    w.clock += 2999;
    EXPECT_FALSE(w.core->tick());
    w.clock += 1;
    EXPECT_TRUE(w.core->tick());

    // The tick count wraps around every 2^32 ms; the interval holds across the wrap.
    FakeWindow wrapping;
    wrapping.clock = 0xFFFFFFFFu - 999;
    wrapping.start(settings, {monitor(7, 0, 0, 320, 240)});
    wrapping.showNext();
    ASSERT_TRUE(wrapping.waitForWake());
    wrapping.clock += 2999; // 1999 after the wrap
    EXPECT_EQ(wrapping.core->msUntilDue(), 1u);
    EXPECT_FALSE(wrapping.core->tick());
    wrapping.clock += 1;
    EXPECT_TRUE(wrapping.core->tick());
}

TEST(SaverCore, NumbersDifferOnEveryMonitorAndFromThoseOnShow)
{
    // The clock stands still: every number drawn from it is the same one, so the core must
    // step past the numbers taken.
    FakeWindow w;
    SaverSettings settings;
    settings.layout = SaverLayout::fitted;
    w.start(settings, {monitor(1, 0, 0, 320, 240), monitor(2, 320, 0, 320, 240), monitor(3, 0, 240, 320, 240)});
    w.showNext();
    const std::vector<int32_t> first = w.core->numbersOnShow();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], imageNumberFromTicks(1000));
    EXPECT_EQ(std::set<int32_t>(first.begin(), first.end()).size(), 3u);
    ASSERT_TRUE(w.waitForWake());
    w.clock += 3000;
    ASSERT_TRUE(w.core->tick());
    const std::vector<int32_t> second = w.core->numbersOnShow();
    ASSERT_EQ(second.size(), 3u);
    std::set<int32_t> all(first.begin(), first.end());
    all.insert(second.begin(), second.end());
    EXPECT_EQ(all.size(), 6u);
    // Each monitor's frame is the picture of its number.
    EXPECT_EQ(w.core->frame(2)->imageNumber, second[1]);
    EXPECT_EQ(w.core->frame(2)->pixels, framePixelsOf(second[1], 320, 240));
}

TEST(SaverCore, APlaylistGivesEachMonitorTheNextNumber)
{
    FakeWindow w;
    SaverSettings settings;
    settings.layout = SaverLayout::fitted;
    settings.playlist = Playlist({10, 20, 30}, false, std::nullopt, 1);
    w.start(settings, {monitor(1, 0, 0, 320, 240), monitor(2, 320, 0, 320, 240)});
    w.showNext();
    EXPECT_EQ(w.core->numbersOnShow(), (std::vector<int32_t>{10, 20}));
    ASSERT_TRUE(w.waitForWake());
    w.clock += 3000;
    ASSERT_TRUE(w.core->tick());
    EXPECT_EQ(w.core->numbersOnShow(), (std::vector<int32_t>{30, 10}));
    EXPECT_EQ(w.core->frame(1)->pixels, framePixelsOf(30, 320, 240));
}

// The battery is read once a change of pictures; on battery a picture stays the longer of
// the two intervals.
TEST(SaverCore, OnBatteryAPictureStaysAtLeastTheBatteryInterval)
{
    std::atomic<bool> battery{true};
    std::atomic<int> reads{0};
    SaverSettings settings;
    settings.intervalMs = 3000;
    settings.batteryIntervalMs = 10000;
    settings.onBattery = [&] {
        ++reads;
        return battery.load();
    };
    FakeWindow w;
    w.start(settings, {monitor(1, 0, 0, 320, 240)});
    EXPECT_TRUE(w.core->onBattery()); // read before the first pictures are painted
    EXPECT_EQ(reads, 1);
    w.showNext();
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(w.core->onBattery());
    ASSERT_TRUE(w.waitForWake());
    EXPECT_EQ(w.core->msUntilDue(), 10000u);
    w.clock += 9999;
    EXPECT_FALSE(w.core->tick());
    EXPECT_EQ(reads, 2);
    battery = false; // plugged in: the next picture keeps the usual interval
    w.clock += 1;
    ASSERT_TRUE(w.core->tick());
    EXPECT_EQ(reads, 3);
    EXPECT_FALSE(w.core->onBattery());
    ASSERT_TRUE(w.waitForWake());
    EXPECT_EQ(w.core->msUntilDue(), 3000u);

    // A battery interval shorter than the interval changes nothing.
    battery = true;
    settings.batteryIntervalMs = 1000;
    FakeWindow shorter;
    shorter.start(settings, {monitor(1, 0, 0, 320, 240)});
    shorter.showNext();
    EXPECT_TRUE(shorter.core->onBattery());
    ASSERT_TRUE(shorter.waitForWake());
    EXPECT_EQ(shorter.core->msUntilDue(), 3000u);
}

TEST(SaverCore, ClassicCentresTheCataloguePictureAmongTilesFittedPaintsAtTheMonitorsSize)
{
    FakeWindow classic;
    SaverSettings settings;
    settings.number = 12345;
    classic.start(settings, {monitor(1, 0, 0, 1024, 768), monitor(2, 1024, 0, 200, 150)});
    classic.showNext();
    const auto big = classic.core->frame(1);
    ASSERT_NE(big, nullptr);
    ASSERT_EQ(big->width, 1024);
    ASSERT_EQ(big->height, 768);
    const std::vector<uint32_t> picture = framePixelsOf(12345, 640, 480);
    for (int32_t y = 0; y < 480; y += 7)
        for (int32_t x = 0; x < 640; x += 5)
            ASSERT_EQ(big->pixels[size_t(144 + y) * 1024 + size_t(192 + x)], picture[size_t(y) * 640 + x]) << x << "," << y;
    // The margin is grey tiles, not all black.
    bool lit = false;
    for (int32_t y = 0; y < 144; ++y)
        for (int32_t x = 0; x < 1024; ++x) {
            const uint32_t p = big->pixels[size_t(y) * 1024 + x];
            ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF);
            ASSERT_EQ(p & 0xFF, (p >> 16) & 0xFF);
            lit = lit || p != 0;
        }
    EXPECT_TRUE(lit);
    // A small monitor has the picture shrunk to its whole area.
    const auto small = classic.core->frame(2);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->width, 200);
    EXPECT_EQ(small->height, 150);

    FakeWindow fitted;
    settings.layout = SaverLayout::fitted;
    fitted.start(settings, {monitor(1, 0, 0, 800, 600)});
    fitted.showNext();
    const auto frame = fitted.core->frame(1);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->pixels, framePixelsOf(12345, 800, 600));
}

TEST(SaverCore, AFixedPictureIsPaintedOnceForEachLayout)
{
    FakeWindow w;
    SaverSettings settings;
    settings.number = 4242;
    w.start(settings, {monitor(1, 0, 0, 320, 240)});
    w.showNext();
    EXPECT_EQ(w.core->numbersOnShow(), std::vector<int32_t>{4242});
    EXPECT_FALSE(w.waitForWake(0.2)); // nothing more to paint
    w.core->monitorsChanged({monitor(1, 0, 0, 400, 300)});
    w.showNext();
    EXPECT_EQ(w.core->frame(1)->width, 400);
    EXPECT_EQ(w.core->numbersOnShow(), std::vector<int32_t>{4242});
}

TEST(SaverCore, NewMonitorsGiveUpThePicturesInHandAndShowAtOnce)
{
    FakeWindow w;
    SaverSettings settings;
    settings.layout = SaverLayout::fitted;
    settings.intervalMs = 3000;
    // The big monitor's picture takes long enough that the change comes in the middle of it.
    w.start(settings, {monitor(1, 0, 0, 320, 240), monitor(2, 320, 0, 7680, 4320)});
    w.core->monitorsChanged({monitor(1, 0, 0, 320, 240), monitor(3, 320, 0, 640, 480)});
    w.showNext(); // at once, on the fresh clock
    EXPECT_EQ(w.core->frame(2), nullptr);
    ASSERT_NE(w.core->frame(3), nullptr);
    EXPECT_EQ(w.core->frame(3)->width, 640);
    const auto kept = w.core->frame(1);
    ASSERT_NE(kept, nullptr);

    // A monitor gone while pictures are on show loses its frame; the one that stays keeps
    // its own until its turn comes, as if nothing had changed.
    ASSERT_TRUE(w.waitForWake());
    w.core->monitorsChanged({monitor(1, 0, 0, 320, 240)});
    EXPECT_EQ(w.core->frame(1), kept);
    EXPECT_EQ(w.core->frame(3), nullptr);
    ASSERT_TRUE(w.waitForWake());
    EXPECT_EQ(w.core->msUntilDue(), 3000u);
    EXPECT_FALSE(w.core->tick());
    w.clock += 3000;
    EXPECT_TRUE(w.core->tick());
    EXPECT_NE(w.core->frame(1), kept);
    // A resized monitor is black until its picture at the new size is ready, then shows it
    // at once.
    ASSERT_TRUE(w.waitForWake());
    w.core->monitorsChanged({monitor(1, 0, 0, 330, 250)});
    EXPECT_EQ(w.core->frame(1), nullptr);
    w.showNext();
    const auto resized = w.core->frame(1);
    ASSERT_NE(resized, nullptr);
    EXPECT_EQ(resized->width, 330);
    // A monitor added beside one on show gets its picture at once, painted alone; the one on
    // show keeps its picture until the next turn, when both get new ones, all different.
    ASSERT_TRUE(w.waitForWake());
    w.core->monitorsChanged({monitor(1, 0, 0, 330, 250), monitor(4, 330, 0, 320, 240)});
    w.showNext();
    EXPECT_EQ(w.core->frame(1), resized);
    ASSERT_NE(w.core->frame(4), nullptr);
    EXPECT_NE(w.core->frame(4)->imageNumber, resized->imageNumber);
    const auto added = w.core->frame(4);
    ASSERT_TRUE(w.waitForWake());
    EXPECT_EQ(w.core->msUntilDue(), 3000u);
    w.clock += 3000;
    EXPECT_TRUE(w.core->tick());
    EXPECT_NE(w.core->frame(1), resized);
    EXPECT_NE(w.core->frame(4), added);
    const std::vector<int32_t> numbers = w.core->numbersOnShow();
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_NE(numbers[0], numbers[1]);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), resized->imageNumber), 0);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), added->imageNumber), 0);
}

TEST(SaverCore, AFrameHandedOutNeverChanges)
{
    FakeWindow w;
    w.start({}, {monitor(1, 0, 0, 320, 240)});
    w.showNext();
    const std::shared_ptr<const Frame> held = w.core->frame(1);
    const std::vector<uint32_t> copy = held->pixels;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(w.waitForWake());
        w.clock += 3000;
        ASSERT_TRUE(w.core->tick());
    }
    EXPECT_NE(w.core->frame(1), held);
    EXPECT_NE(w.core->frame(1)->pixels, copy);
    EXPECT_EQ(held->pixels, copy);
}

TEST(SaverCore, EndingStopsThePictureInHandAtTheNextLayerAndShowsNoMore)
{
    FakeWindow w;
    std::atomic<int> pictures{0};
    std::atomic<int> stepsAfterEnd{-1};
    SaverSettings settings;
    // The second picture is ended as soon as its sky is painted.
    settings.observer = [&](const char* step) {
        if (std::strcmp(step, "setup") == 0)
            ++pictures;
        if (stepsAfterEnd >= 0)
            ++stepsAfterEnd;
        if (pictures == 2 && std::strcmp(step, "sky") == 0) {
            w.core->end();
            stepsAfterEnd = 0;
        }
    };
    w.start(settings, {monitor(1, 0, 0, 640, 480)});
    w.showNext();
    for (int i = 0; i < 2000 && stepsAfterEnd < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    w.core.reset(); // waits for the render thread
    EXPECT_EQ(pictures, 2);
    // At most the galaxy, painted before the next check.
    EXPECT_GE(stepsAfterEnd, 0);
    EXPECT_LE(stepsAfterEnd, 1);
    EXPECT_FALSE(w.waitForWake(0.1));
}

TEST(SaverCore, AfterTheEndNothingIsShown)
{
    FakeWindow w;
    w.start({}, {monitor(1, 0, 0, 320, 240)});
    w.showNext();
    ASSERT_TRUE(w.waitForWake()); // the next is ready
    w.core->end();
    w.clock += 3000;
    EXPECT_FALSE(w.core->tick());
    EXPECT_EQ(w.core->msUntilDue(), std::nullopt);
    EXPECT_NE(w.core->frame(1), nullptr); // the last picture stays until the window goes
}

TEST(SaverCore, EndWithinWaitsForTheRenderThreadNoLongerThanItsBound)
{
    FakeWindow w;
    std::mutex mutex;
    std::condition_variable changed;
    bool inLayer = false;
    bool released = false;
    SaverSettings settings;
    // The render thread is held in its first picture's sky, where no check can stop it.
    settings.observer = [&](const char* step) {
        if (std::strcmp(step, "sky") != 0)
            return;
        std::unique_lock<std::mutex> lock(mutex);
        inLayer = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
    };
    w.start(settings, {monitor(1, 0, 0, 320, 240)});
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return inLayer; });
    }
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(w.core->endWithin(std::chrono::milliseconds(50)));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    {
        const std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    changed.notify_all();
    // Let go, it stops at the layer's end: the bound is only a bound.
    EXPECT_TRUE(w.core->endWithin(std::chrono::seconds(20)));
    EXPECT_FALSE(w.core->tick());
}

TEST(SaverCore, AMonitorWithoutAnAreaStaysBlack)
{
    FakeWindow w;
    // An empty area paints nothing and is no shortage of memory; the others go on.
    w.start({}, {monitor(1, 0, 0, 0, 0), monitor(2, 0, 0, 320, 240)});
    w.showNext();
    EXPECT_EQ(w.core->frame(1), nullptr);
    EXPECT_NE(w.core->frame(2), nullptr);
    EXPECT_FALSE(w.core->outOfMemory());
}

} // namespace

namespace {

// What compose() gives for a monitor at time t, the frame's size.
std::vector<uint32_t> composed(const SaverCore& core, uint32_t id, uint32_t t, int32_t width, int32_t height)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0xDEADBEEF);
    EXPECT_TRUE(core.compose(id, t, pixels.data(), size_t(width), width, height));
    return pixels;
}

std::vector<uint32_t> mixed(const Frame& from, const Frame& to, uint32_t weight)
{
    std::vector<uint32_t> pixels(from.pixels.size());
    mixPixelsPortable(from.pixels.data(), to.pixels.data(), pixels.data(), pixels.size(), weight);
    return pixels;
}

TEST(SaverCore, ANewPictureFadesInFromItsMarkForTheFadesLengthAndEndsOnItself)
{
    FakeWindow w;
    SaverSettings settings;
    settings.layout = SaverLayout::fitted;
    settings.intervalMs = 3000;
    settings.fadeMs = 1000;
    w.start(settings, {monitor(7, 0, 0, 64, 48), monitor(8, 64, 0, 32, 24)});
    w.showNext(); // the first pictures: no fade from black
    EXPECT_FALSE(w.core->fading());
    EXPECT_EQ(w.core->fadeEnd(7), std::nullopt);
    const auto first = w.core->frame(7);
    const auto firstOther = w.core->frame(8);
    EXPECT_EQ(composed(*w.core, 7, w.clock, 64, 48), first->pixels);

    ASSERT_TRUE(w.waitForWake()); // the next pictures are painted while the first are on show
    const uint32_t mark = w.clock + 3000;
    w.clock = mark + 20; // the tick comes a little late: the fade still starts at the mark
    ASSERT_TRUE(w.core->tick());
    const auto second = w.core->frame(7);
    ASSERT_NE(second, first);
    EXPECT_TRUE(w.core->fading());
    // Each monitor has its own fade, each from its own picture.
    EXPECT_EQ(w.core->fadeEnd(7), mark + 1000);
    EXPECT_EQ(w.core->fadeEnd(8), mark + 1000);
    EXPECT_EQ(w.core->msUntilDue(), 980u);
    EXPECT_EQ(composed(*w.core, 7, mark, 64, 48), first->pixels);
    EXPECT_EQ(composed(*w.core, 7, mark - 50, 64, 48), first->pixels); // before the start: the start
    EXPECT_EQ(composed(*w.core, 7, mark + 250, 64, 48), mixed(*first, *second, 64));
    EXPECT_EQ(composed(*w.core, 7, mark + 500, 64, 48), mixed(*first, *second, 128));
    EXPECT_EQ(composed(*w.core, 8, mark + 500, 32, 24), mixed(*firstOther, *w.core->frame(8), 128));
    EXPECT_NE(mixed(*first, *second, 128), second->pixels);
    // Another size is not this monitor's frame.
    std::vector<uint32_t> wrong(64 * 48);
    EXPECT_FALSE(w.core->compose(7, mark, wrong.data(), 64, 64, 47));
    EXPECT_FALSE(w.core->compose(9, mark, wrong.data(), 64, 64, 48));

    w.clock = mark + 999;
    EXPECT_FALSE(w.core->tick());
    EXPECT_TRUE(w.core->fading());
    w.clock = mark + 1000;
    EXPECT_TRUE(w.core->tick()); // the fade's end: repaint the still frame
    EXPECT_FALSE(w.core->fading());
    EXPECT_EQ(w.core->fadeEnd(7), std::nullopt);
    EXPECT_EQ(w.core->frame(7), second);
    EXPECT_EQ(composed(*w.core, 7, mark + 1000, 64, 48), second->pixels);
    EXPECT_EQ(composed(*w.core, 7, mark + 200, 64, 48), second->pixels);
    EXPECT_FALSE(w.core->tick());
    // The next mark counts from the tick that showed the picture, as without a fade.
    ASSERT_TRUE(w.waitForWake());
    EXPECT_EQ(w.core->msUntilDue(), 3000u - 1000u + 20u);
}

TEST(SaverCore, NoFadeGivenOrTheClassicLayoutCutsHard)
{
    for (const SaverLayout layout : {SaverLayout::fitted, SaverLayout::classic}) {
        FakeWindow w;
        SaverSettings settings;
        settings.layout = layout;
        settings.intervalMs = 500;
        settings.fadeMs = layout == SaverLayout::classic ? 200 : 0;
        w.start(settings, {monitor(7, 0, 0, 64, 48)});
        w.showNext();
        ASSERT_TRUE(w.waitForWake());
        w.clock += 500;
        ASSERT_TRUE(w.core->tick());
        EXPECT_FALSE(w.core->fading());
        EXPECT_EQ(w.core->fadeEnd(7), std::nullopt);
        EXPECT_EQ(composed(*w.core, 7, w.clock, 64, 48), w.core->frame(7)->pixels);
    }
}

// Picture `number` as drift shows it on a width x height monitor `progress` along its path.
std::vector<uint32_t> drifted(int32_t number, int32_t width, int32_t height, double progress)
{
    const PaintSize size = driftPaintSize(width, height);
    const SceneHandle scene = newScene(size.width, size.height);
    if (!scene) {
        ADD_FAILURE() << "no memory for the painting";
        return {};
    }
    generateScene(*scene, number);
    Frame frame;
    DriftScratch scratch;
    const DriftWindow window = driftWindow(driftPath(number, width, height, size), progress);
    EXPECT_TRUE(composeDriftFrame(sceneImage(*scene), window, width, height, PixelFormat{}, frame, scratch));
    return frame.pixels;
}

TEST(SaverCore, ADriftingPictureMovesAlongItsPathUntilTheNextMarkAndFadesOutWhereItStopped)
{
    FakeWindow w;
    SaverSettings settings;
    settings.layout = SaverLayout::fitted;
    settings.intervalMs = 3000;
    settings.fadeMs = 1000;
    settings.drift = true;
    w.start(settings, {monitor(7, 0, 0, 64, 48)});
    w.showNext();
    const uint32_t start = w.clock;
    const auto first = w.core->frame(7);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 64);
    EXPECT_TRUE(first->pixels.empty()); // drawn by compose() alone
    EXPECT_TRUE(w.core->animating());
    EXPECT_TRUE(w.core->animated(7));
    EXPECT_FALSE(w.core->animated(8));
    EXPECT_FALSE(w.core->fading());
    const int32_t n = first->imageNumber;
    EXPECT_EQ(composed(*w.core, 7, start, 64, 48), drifted(n, 64, 48, 0));
    EXPECT_EQ(composed(*w.core, 7, start + 1500, 64, 48), drifted(n, 64, 48, 0.5));
    EXPECT_NE(drifted(n, 64, 48, 0.5), drifted(n, 64, 48, 0));

    ASSERT_TRUE(w.waitForWake());
    const uint32_t mark = start + 3000;
    w.clock = mark;
    ASSERT_TRUE(w.core->tick());
    const auto second = w.core->frame(7);
    ASSERT_NE(second, first);
    EXPECT_TRUE(w.core->fading());
    // The first stands where its path ended; the second sets out from its start.
    Frame stopped{64, 48, n, drifted(n, 64, 48, 1)};
    Frame setOut{64, 48, second->imageNumber, drifted(second->imageNumber, 64, 48, 500.0 / 3000)};
    EXPECT_EQ(composed(*w.core, 7, mark + 500, 64, 48), mixed(stopped, setOut, 128));
    w.clock = mark + 1000;
    EXPECT_TRUE(w.core->tick());
    EXPECT_FALSE(w.core->fading());
    EXPECT_TRUE(w.core->animating()); // still drifting

    // At the next mark with nothing ready (a fixed picture here, painted once), the drift
    // ends: one more repaint, then nothing moves.
    settings.number = 5;
    FakeWindow fixed;
    fixed.start(settings, {monitor(7, 0, 0, 64, 48)});
    fixed.showNext();
    fixed.clock += 2999;
    EXPECT_FALSE(fixed.core->tick());
    EXPECT_EQ(fixed.core->msUntilDue(), 1u);
    fixed.clock += 1;
    EXPECT_TRUE(fixed.core->tick());
    EXPECT_FALSE(fixed.core->animating());
    EXPECT_EQ(fixed.core->msUntilDue(), std::nullopt);
    EXPECT_EQ(composed(*fixed.core, 7, fixed.clock + 5000, 64, 48), drifted(5, 64, 48, 1));
}

TEST(SaverCore, OnBatteryNoPictureDriftsOrFades)
{
    FakeWindow w;
    SaverSettings settings;
    settings.layout = SaverLayout::fitted;
    settings.intervalMs = 3000;
    settings.batteryIntervalMs = 3000;
    settings.fadeMs = 1000;
    settings.drift = true;
    settings.onBattery = [] { return true; };
    w.start(settings, {monitor(7, 0, 0, 320, 240)});
    w.showNext();
    EXPECT_FALSE(w.core->animating());
    EXPECT_EQ(w.core->frame(7)->pixels, framePixelsOf(w.core->frame(7)->imageNumber, 320, 240));
    ASSERT_TRUE(w.waitForWake());
    w.clock += 3000;
    ASSERT_TRUE(w.core->tick());
    EXPECT_FALSE(w.core->animating());
    const auto still = w.core->frame(7);
    EXPECT_EQ(still->pixels, framePixelsOf(still->imageNumber, 320, 240));
    EXPECT_EQ(composed(*w.core, 7, w.clock + 100, 320, 240), still->pixels);
}

// Paints a box of one colour in the top-left corner, and changes when told.
struct BoxOverlay final : SaverOverlay {
    std::atomic<bool> change{true};
    std::atomic<int> updates{0};
    bool batterySeen = false;
    uint32_t colour = 0x123456;
    bool update(bool onBattery) override
    {
        ++updates;
        batterySeen = onBattery;
        return change.exchange(false);
    }
    uint32_t msUntilChange(bool onBattery) const override { return onBattery ? 60000 : 700; }
    void draw(uint32_t* pixels, size_t stride, int32_t width, int32_t height, const PixelFormat&) override
    {
        for (int32_t y = 0; y < std::min(height, 4); ++y)
            std::fill_n(pixels + size_t(y) * stride, std::min(width, 5), colour);
    }
};

TEST(SaverCore, TheOverlayIsDrawnOverEveryFrameAndItsChangesRepaint)
{
    auto box = std::make_shared<BoxOverlay>();
    FakeWindow w;
    SaverSettings settings;
    settings.layout = SaverLayout::fitted;
    settings.intervalMs = 3000;
    settings.overlay = box;
    w.start(settings, {monitor(7, 0, 0, 64, 48)});
    w.showNext();
    ASSERT_TRUE(w.waitForWake());
    EXPECT_EQ(w.core->msUntilDue(), 700u); // the overlay's change comes before the next picture
    EXPECT_FALSE(w.core->tick());          // no change: nothing to repaint
    box->change = true;
    EXPECT_TRUE(w.core->tick());
    std::vector<uint32_t> expected = w.core->frame(7)->pixels;
    for (int32_t y = 0; y < 4; ++y)
        std::fill_n(expected.begin() + y * 64, 5, 0x123456u);
    EXPECT_EQ(composed(*w.core, 7, w.clock, 64, 48), expected);
}

TEST(SaverCore, RestingPaintsPreparesAndComposesNothingUntilItEnds)
{
    std::mutex mutex;
    std::condition_variable go;
    bool released = false;
    SaverSettings settings;
    settings.layout = SaverLayout::fitted;
    settings.fadeMs = 500;
    settings.drift = true;
    // The render thread waits here until the core rests.
    settings.renderThreadStarted = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        go.wait(lock, [&] { return released; });
    };
    FakeWindow w;
    w.start(settings, {monitor(7, 0, 0, 64, 48)});
    w.core->rest(true);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    go.notify_all();
    EXPECT_TRUE(w.core->resting());
    EXPECT_FALSE(w.waitForWake(0.3)); // nothing painted
    EXPECT_FALSE(w.core->tick());
    EXPECT_FALSE(w.core->animating());
    EXPECT_EQ(w.core->msUntilDue(), std::nullopt);
    w.core->rest(false);
    w.showNext(); // awake: the first pictures come
    EXPECT_TRUE(w.core->animating());
    // Resting with a picture on show: it stays, and nothing moves.
    ASSERT_TRUE(w.waitForWake());
    w.core->rest(true);
    w.clock += 10000;
    EXPECT_FALSE(w.core->tick());
    EXPECT_FALSE(w.core->animating());
    EXPECT_NE(w.core->frame(7), nullptr);
    w.core->rest(false);
    EXPECT_TRUE(w.core->tick()); // the next picture, due long ago
}

} // namespace
