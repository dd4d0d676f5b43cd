/*
 * Runs a saver's main loop on one thread, with its outside events arriving on three descriptors:
 * the display connection, an eventfd for wakes from the core, and a signalfd for the end signals.
 * The constructor opens the last two, settings() gives the core a callback that writes to the
 * eventfd, and run() polls all three until a signal or the window system ends it. endSaver() then
 * stops the core. The host must outlive the core, because that callback holds a bare copy of the
 * descriptor.
 */
#include "frontend/saver_host.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "frontend/local_date.h"
#include "frontend/playlist.h"
#include "frontend/power_supply.h"
#ifdef SKYVALE_HAVE_CLOCK
#include "frontend/saver_clock.h"
#endif

namespace skyvale {

SaverHost::SaverHost()
{
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGHUP);
    // A signalfd delivers only blocked signals dependably: left unblocked, SIGTERM would take its
    // default action and kill the process before the loop could read it.
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    signalFd_ = signalfd(-1, &endSignals, SFD_CLOEXEC);
    if (signalFd_ < 0) {
        error_ = errno;
        return;
    }
    // Non-blocking, so that a full counter can never hold up the thread that wakes the loop.
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0)
        error_ = errno;
}

SaverHost::~SaverHost()
{
    if (wakeFd_ >= 0)
        close(wakeFd_);
    if (signalFd_ >= 0)
        close(signalFd_);
}

bool SaverHost::ready(const char* program) const
{
    if (error_ == 0)
        return true;
    std::fprintf(stderr, "%s: %s\n", program, std::strerror(error_));
    return false;
}

namespace {

std::shared_ptr<SaverOverlay> openClock(const SaverChoices& choices, const char* program)
{
#ifdef SKYVALE_HAVE_CLOCK
    std::string message;
    std::shared_ptr<SaverOverlay> clock = SaverClock::open(choices.clockFormat, choices.clockFont, message);
    // A message can come with a clock, as a warning, or without one, as the reason there is none.
    if (!message.empty())
        std::fprintf(stderr, "%s: %s%s\n", program, clock ? "" : "no clock: ", message.c_str());
    return clock;
#else
    (void)choices;
    std::fprintf(stderr, "%s: no clock: built without FreeType and fontconfig\n", program);
    return nullptr;
#endif
}

} // namespace

SaverSettings SaverHost::settings(const SaverChoices& choices, PixelFormat format, const char* program) const
{
    SaverSettings settings;
    settings.layout = choices.classic ? SaverLayout::classic : SaverLayout::fitted;
    settings.number = choices.number;
    if (!choices.numbers.empty() || choices.shuffle || choices.daily) {
        const std::optional<int32_t> day =
            choices.daily ? std::optional<int32_t>(dailyPictureNumber(localDaysSince1970(std::time(nullptr))))
                          : std::nullopt;
        const auto seed = uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
        settings.playlist = Playlist(choices.numbers, choices.shuffle, day, seed);
    }
    settings.intervalMs = uint32_t(choices.delayMs);
    settings.batteryIntervalMs = uint32_t(choices.batteryDelayMs);
    // The root is worked out once, here; the supply itself is asked about at each call.
    settings.onBattery = [root = powerSupplyRoot(std::getenv("SKYVALE_POWER_SUPPLY"))] { return onBattery(root); };
    settings.fadeMs = uint32_t(fadeMsFor(choices));
    settings.drift = choices.drift && !choices.classic;
    if (choices.clock)
        settings.overlay = openClock(choices, program);
    settings.format = format;
    // An eventfd takes 8-byte writes and adds them up, so several wakes before the loop reads
    // become one. The result can be ignored: a write fails on a full counter, which already makes
    // the descriptor readable.
    settings.wake = [fd = wakeFd_] {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
    };
    return settings;
}

namespace {

// The shortest time between two fade frames: 60 a second.
constexpr std::chrono::microseconds fadeFrameInterval{16667};

std::optional<uint32_t> sooner(std::optional<uint32_t> a, std::optional<uint32_t> b)
{
    // Nothing means no limit, so nothing and 40 give 40, and only two nothings leave the wait
    // unbounded.
    if (!a || !b)
        return a ? a : b;
    return std::min(*a, *b);
}

} // namespace

int SaverHost::run(SaverCore& core, SaverWindowSystem& windows)
{
    using Clock = std::chrono::steady_clock;
    bool reportedMemory = false;
    // Starts at the clock's epoch, so the first animated frame is due at once.
    Clock::time_point nextFadeFrame{};
    for (;;) {
        if (!windows.handleEvents())
            return 0;
        core.rest(windows.displayOff());
        windows.show(core.tick());
        // The next animated frame's wait: its slot, or nothing while the server has the last
        // one (its answer wakes the loop).
        std::optional<uint32_t> fadeDue;
        if (core.animating()) {
            Clock::time_point now = Clock::now();
            // The slot counts from before the composing, and the clock is read again after it: a
            // frame that took 10 ms leaves about 6.7 ms, rounded up to 7 so that the loop does not
            // wake just short of the slot. When showFade() puts nothing, the slot stays in the
            // past and sets no timeout.
            if (now >= nextFadeFrame && windows.showFade(core.now())) {
                nextFadeFrame = now + fadeFrameInterval;
                now = Clock::now();
            }
            if (now < nextFadeFrame)
                fadeDue = uint32_t(std::chrono::ceil<std::chrono::milliseconds>(nextFadeFrame - now).count());
        }
        if (!reportedMemory && core.outOfMemory()) {
            windows.reportOutOfMemory();
            reportedMemory = true;
        }
        const SaverWindowSystem::Wait wait = windows.beforeWait();
        if (wait == SaverWindowSystem::Wait::end)
            return 0;
        if (wait == SaverWindowSystem::Wait::again)
            continue;
        const std::optional<uint32_t> due =
            sooner(sooner(core.msUntilDue(), fadeDue), windows.msUntilDisplayCheck());
        pollfd fds[3] = {{windows.connection(), POLLIN, 0}, {wakeFd_, POLLIN, 0}, {signalFd_, POLLIN, 0}};
        // poll takes an int and waits for ever on a negative one, so a longer time is capped
        // rather than allowed to wrap.
        const int ready = poll(fds, 3, due ? int(std::min<uint32_t>(*due, INT32_MAX)) : -1);
        if (!windows.afterWait(ready > 0 ? fds[0].revents : 0))
            return 0;
        // After a timeout or an interrupted poll the next round's tick picks up whatever has come
        // due.
        if (ready <= 0)
            continue;
        if (fds[2].revents & POLLIN) {
            // Taken, so that a later run in this process does not see it again.
            signalfd_siginfo info{};
            [[maybe_unused]] const ssize_t got = read(signalFd_, &info, sizeof info);
            return int(info.ssi_signo);
        }
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            // Reading sets the counter back to zero; otherwise poll would return at once in every
            // later round.
            [[maybe_unused]] const ssize_t got = read(wakeFd_, &count, sizeof count);
        }
    }
}

void endSaver(SaverCore& core, int status, const std::function<void()>& beforeLeaving,
              std::chrono::milliseconds bound)
{
    if (core.endWithin(bound))
        return;
    // Nothing the thread paints now is wanted; what the window system holds on its server
    // goes with the connection.
    if (beforeLeaving)
        beforeLeaving();
    // _exit does not flush stdio's buffers, so they are written out first.
    std::fflush(nullptr);
    _exit(status);
}

} // namespace skyvale
