#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frontend/local_date.h"
#include "frontend/saver_host.h"
#include "frontend/saver_usage.h"

using namespace skyvale;

namespace {

using Wait = SaverWindowSystem::Wait;

// A window system whose connection is a pipe: what it does at each of the loop's calls is
// the test's, and it notes what the loop told it.
struct PipeWindows final : SaverWindowSystem {
    int ends[2] = {-1, -1};
    std::function<bool()> onEvents = [] { return true; };
    std::function<Wait()> onBeforeWait = [] { return Wait::wait; };
    std::function<bool()> onDisplayOff = [] { return false; };
    std::optional<uint32_t> displayCheckMs;
    int rounds = 0;          // handleEvents() calls
    int changes = 0;         // show(true) calls
    std::vector<size_t> changesAt; // the fade frames shown before each of them
    std::vector<uint32_t> fadeTimes; // showFade()'s times
    int memoryReports = 0;
    int waits = 0;           // afterWait() calls
    short lastRevents = 0;

    PipeWindows() { EXPECT_EQ(pipe(ends), 0); }
    ~PipeWindows() override
    {
        close(ends[0]);
        close(ends[1]);
    }
    int connection() const override { return ends[0]; }
    bool handleEvents() override
    {
        ++rounds;
        return onEvents();
    }
    void show(bool changed) override
    {
        changes += changed;
        if (changed)
            changesAt.push_back(fadeTimes.size());
    }
    // Fade frames: always taken at once, as a server that keeps up would.
    bool showFade(uint32_t t) override
    {
        fadeTimes.push_back(t);
        return true;
    }
    void reportOutOfMemory() override { ++memoryReports; }
    bool displayOff() override { return onDisplayOff(); }
    std::optional<uint32_t> msUntilDisplayCheck() const override { return displayCheckMs; }
    Wait beforeWait() override { return onBeforeWait(); }
    // Data on the connection ends the run: the tests' way out of a loop that would wait on.
    bool afterWait(short revents) override
    {
        ++waits;
        lastRevents = revents;
        return !(revents & POLLIN);
    }
    void send() const { ASSERT_EQ(write(ends[1], "x", 1), 1); }
};

// Ends a loop that nothing else ends within 20 s, through its connection, so that a fault
// fails the test instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(const PipeWindows& windows)
        : thread_([this, &windows] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::seconds(20), [this] { return over_; })) {
                  fired = true;
                  windows.send();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            over_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
    std::atomic<bool> fired{false};

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool over_ = false;
    std::thread thread_;
};

bool pending(int signal)
{
    sigset_t set;
    sigpending(&set);
    return sigismember(&set, signal) == 1;
}

} // namespace

TEST(SaverHost, EachEndSignalEndsTheWaitAndIsTaken)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        SaverHost host;
        ASSERT_EQ(host.error(), 0);
        // No monitors: the core never wakes the loop, which waits without a timeout.
        SaverCore core(host.settings({}, {}, "saver"), {});
        PipeWindows windows;
        Watchdog watchdog(windows);
        // The whole process is signalled, as a daemon does, while the loop is about to wait:
        // only its descriptor may take it (the render thread blocks it too).
        windows.onBeforeWait = [&] {
            std::thread([signal] { kill(getpid(), signal); }).join();
            return Wait::wait;
        };
        EXPECT_EQ(host.run(core, windows), signal);
        EXPECT_FALSE(watchdog.fired);
        EXPECT_EQ(windows.rounds, 1);
        EXPECT_FALSE(pending(signal));
    }
}

TEST(SaverHost, TheCoresWakeWakesTheWait)
{
    SaverHost host;
    ASSERT_EQ(host.error(), 0);
    const SaverSettings settings = host.settings({}, {}, "saver");
    SaverCore core(settings, {});
    PipeWindows windows;
    Watchdog watchdog(windows);
    std::thread sender;
    // Woken from another thread before the first two waits, as the render thread does; the
    // third has no wake and lasts until the connection has something.
    windows.onBeforeWait = [&] {
        if (windows.rounds < 3)
            std::thread(settings.wake).join();
        else if (!sender.joinable())
            sender = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                windows.send();
            });
        return Wait::wait;
    };
    EXPECT_EQ(host.run(core, windows), 0);
    sender.join();
    EXPECT_FALSE(watchdog.fired);
    // Each wake was taken by its own wait: the third did not return for an old one.
    EXPECT_EQ(windows.rounds, 3);
    EXPECT_EQ(windows.waits, 3);
    EXPECT_TRUE(windows.lastRevents & POLLIN);
}

TEST(SaverHost, PicturesGoOnShowWhenTheyAreDueWithoutAWake)
{
    SaverHost host;
    ASSERT_EQ(host.error(), 0);
    SaverChoices choices;
    choices.delayMs = 300;
    choices.batteryDelayMs = 0; // the same on a machine that runs on its battery
    SaverCore core(host.settings(choices, {}, "saver"), {{1, {0, 0, 320, 240}}});
    PipeWindows windows;
    Watchdog watchdog(windows);
    // The second picture wakes the loop when it is ready, before its time: only the wait's
    // timeout brings it on show.
    windows.onEvents = [&] { return windows.changes < 2; };
    EXPECT_EQ(host.run(core, windows), 0);
    EXPECT_FALSE(watchdog.fired);
    EXPECT_EQ(windows.changes, 2);
    EXPECT_EQ(windows.memoryReports, 0);
}

// The playlist and the battery rule as the command line chose them; the battery read where
// $SKYVALE_POWER_SUPPLY says.
TEST(SaverHost, SettingsCarryThePlaylistAndTheBatteryRule)
{
    SaverHost host;
    SaverChoices choices;
    EXPECT_TRUE(host.settings(choices, {}, "saver").playlist.fromClock());
    // Numbers the day's picture is not among, so that the list plays from its start.
    const int32_t today = dailyPictureNumber(localDaysSince1970(std::time(nullptr)));
    choices.numbers = {(today + 1) % 32768, (today + 2) % 32768};
    choices.daily = true;
    choices.batteryDelayMs = 90000;
    const std::filesystem::path root =
        std::filesystem::path(testing::TempDir()) / ("skyvale-host-power-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "BAT0");
    std::ofstream(root / "BAT0" / "type") << "Battery\n";
    ASSERT_EQ(setenv("SKYVALE_POWER_SUPPLY", root.c_str(), 1), 0);
    SaverSettings settings = host.settings(choices, {}, "saver");
    unsetenv("SKYVALE_POWER_SUPPLY");
    EXPECT_EQ(settings.batteryIntervalMs, 90000u);
    ASSERT_TRUE(settings.onBattery);
    EXPECT_TRUE(settings.onBattery());
    std::filesystem::remove_all(root);
    EXPECT_FALSE(settings.onBattery()); // read again at each call
    EXPECT_EQ(settings.playlist.next(0, {}, 0), today);
    EXPECT_EQ(settings.playlist.next(0, {}, 0), choices.numbers[0]);
    EXPECT_EQ(settings.playlist.next(0, {}, 0), choices.numbers[1]);
}

TEST(SaverHost, AFadeIsComposedAtMostSixtyTimesASecondAndOnlyWhileItLasts)
{
    SaverHost host;
    ASSERT_EQ(host.error(), 0);
    SaverChoices choices;
    choices.delayMs = 600;
    choices.fadeMs = 250;
    SaverSettings settings = host.settings(choices, {}, "saver");
    settings.layout = SaverLayout::fitted;
    EXPECT_EQ(settings.fadeMs, 250u);
    SaverCore core(std::move(settings), {{1, {0, 0, 160, 120}}});
    PipeWindows windows;
    Watchdog watchdog(windows);
    // The first picture (a cut from black), the second (its fade begins), the fade's end,
    // the third.
    windows.onEvents = [&] { return windows.changes < 4; };
    EXPECT_EQ(host.run(core, windows), 0);
    EXPECT_FALSE(watchdog.fired);
    ASSERT_EQ(windows.changesAt.size(), 4u);
    // None before the first fade began, none between its end and the next picture's.
    EXPECT_EQ(windows.changesAt[0], 0u);
    EXPECT_EQ(windows.changesAt[1], 0u);
    const size_t firstFade = windows.changesAt[2];
    EXPECT_EQ(windows.changesAt[3], firstFade);
    // 250 ms at 60 a second: 15 frames and the one at its start, at most.
    EXPECT_GE(firstFade, 1u);
    EXPECT_LE(firstFade, 16u);
    for (size_t i = 1; i < firstFade; ++i)
        EXPECT_GE(windows.fadeTimes[i] - windows.fadeTimes[i - 1], 16u);
    EXPECT_LT(windows.fadeTimes[firstFade - 1] - windows.fadeTimes[0], 250u);
}

TEST(SaverHost, ADriftIsComposedUntilTheDisplayGoesOffAndAgainWhenItComesOn)
{
    SaverHost host;
    ASSERT_EQ(host.error(), 0);
    SaverChoices choices;
    choices.drift = true;
    choices.delayMs = 60000;
    SaverSettings settings = host.settings(choices, {}, "saver");
    EXPECT_TRUE(settings.drift);
    SaverCore core(std::move(settings), {{1, {0, 0, 320, 240}}});
    PipeWindows windows;
    Watchdog watchdog(windows);
    windows.displayCheckMs = 20; // asked again this often, as a server without events is
    bool off = false;
    windows.onDisplayOff = [&] { return off; };
    using Clock = std::chrono::steady_clock;
    int phase = 0;
    size_t framesAtOff = 0, framesWhileOff = 0, framesAtOn = 0;
    bool restedWhileOff = true;
    Clock::time_point offAt;
    windows.onEvents = [&] {
        const size_t frames = windows.fadeTimes.size();
        if (phase == 0 && frames >= 3) {
            off = true;
            offAt = Clock::now();
            framesAtOff = frames;
            phase = 1;
        } else if (phase == 1) {
            // The loop's call to displayOff() comes after this one: from the second round on
            // the core rests.
            if (Clock::now() - offAt > std::chrono::milliseconds(50))
                restedWhileOff = restedWhileOff && core.resting();
            if (Clock::now() - offAt >= std::chrono::milliseconds(300)) {
                framesWhileOff = frames - framesAtOff;
                framesAtOn = frames;
                off = false;
                phase = 2;
            }
        } else if (phase == 2 && frames >= framesAtOn + 3) {
            return false;
        }
        return true;
    };
    EXPECT_EQ(host.run(core, windows), 0);
    EXPECT_FALSE(watchdog.fired);
    EXPECT_EQ(phase, 2);
    EXPECT_LE(framesWhileOff, 1u); // at most the one composed in the round that saw it go off
    EXPECT_TRUE(restedWhileOff);
    EXPECT_FALSE(core.resting());
}

TEST(SaverHost, TheWindowSystemEndsTheRunOrSkipsTheWait)
{
    SaverHost host;
    ASSERT_EQ(host.error(), 0);
    SaverCore core(host.settings({}, {}, "saver"), {});
    {
        PipeWindows windows;
        windows.onEvents = [] { return false; };
        EXPECT_EQ(host.run(core, windows), 0);
        EXPECT_EQ(windows.waits, 0);
    }
    {
        // Events queued already: no wait until they are handled, then the end.
        PipeWindows windows;
        windows.onBeforeWait = [&] { return windows.rounds < 3 ? Wait::again : Wait::end; };
        EXPECT_EQ(host.run(core, windows), 0);
        EXPECT_EQ(windows.rounds, 3);
        EXPECT_EQ(windows.waits, 0);
    }
    {
        // What comes on the connection is the window system's to read.
        PipeWindows windows;
        windows.send();
        EXPECT_EQ(host.run(core, windows), 0);
        EXPECT_EQ(windows.waits, 1);
        EXPECT_TRUE(windows.lastRevents & POLLIN);
    }
}

TEST(EndSaver, ReturnsOnceTheRenderThreadHasStopped)
{
    SaverHost host;
    SaverCore core(host.settings({}, {}, "saver"), {{1, {0, 0, 1920, 1080}}});
    bool left = false;
    endSaver(core, 3, [&] { left = true; }, std::chrono::seconds(20));
    EXPECT_FALSE(left);
    EXPECT_FALSE(core.tick());
}

TEST(EndSaverDeathTest, LeavesAtOnceWithTheStatusWhileALayerIsInHand)
{
    EXPECT_EXIT(
        {
            SaverHost host;
            std::mutex mutex;
            std::condition_variable changed;
            bool inLayer = false;
            SaverSettings settings = host.settings({}, {}, "saver");
            // The render thread stays in its first layer: it never reaches a check.
            settings.observer = [&](const char*) {
                std::unique_lock<std::mutex> lock(mutex);
                inLayer = true;
                changed.notify_all();
                changed.wait(lock, [] { return false; });
            };
            SaverCore core(settings, {{1, {0, 0, 320, 240}}});
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return inLayer; });
            }
            // Standard output, fully buffered into what the test reads: flushed on the way out.
            std::fflush(stdout);
            dup2(2, 1);
            std::setvbuf(stdout, nullptr, _IOFBF, 4096);
            std::fputs("on standard output\n", stdout);
            endSaver(core, 3, [] { std::fputs("queued requests sent\n", stderr); }, std::chrono::milliseconds(50));
            std::_Exit(99);
        },
        testing::ExitedWithCode(3), "^queued requests sent\non standard output\n$");
}

TEST(SaverUsageDeathTest, AHelpOrVersionThatCannotBeWrittenFails)
{
    const SaverUsage usage{"skyvale-test", "Usage: skyvale-test\n", "1.2.3"};
    SaverChoices help;
    help.help = true;
    SaverChoices version;
    version.version = true;
    for (const SaverChoices& choices : {help, version}) {
        EXPECT_EXIT(
            {
                if (!std::freopen("/dev/full", "w", stdout))
                    std::_Exit(98);
                std::_Exit(answerUsage(usage, 0, "", choices).value_or(99));
            },
            testing::ExitedWithCode(1), "^skyvale-test: cannot write to standard output: No space left on device\n$");
    }
    // Nothing to answer: the saver runs.
    EXPECT_EQ(answerUsage(usage, 0, "", {}), std::nullopt);
}

namespace {

TEST(SaverUsage, TheFadeIsHeldToHalfTheDelayAndTheClassicLayoutCuts)
{
    const struct {
        int32_t delayMs;
        std::optional<int32_t> fadeMs;
        bool classic;
        int32_t runs;
    } cases[] = {
        {3000, std::nullopt, false, 1000}, {3000, 250, false, 250}, {3000, 0, false, 0},
        {1500, std::nullopt, false, 750},  {1001, 5000, false, 500}, {0, std::nullopt, false, 0},
        {3000, std::nullopt, true, 0},     {3000, 500, true, 0},
    };
    for (const auto& c : cases) {
        SaverChoices choices;
        choices.delayMs = c.delayMs;
        choices.fadeMs = c.fadeMs;
        choices.classic = c.classic;
        EXPECT_EQ(fadeMsFor(choices), c.runs) << c.delayMs << " " << c.fadeMs.value_or(-1) << " " << c.classic;
    }
}

} // namespace
