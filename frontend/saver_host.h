#pragma once
// The host the Linux savers run on, around the saver core: what a saver does besides its
// window system, written once. It takes the end signals (SIGTERM, how idle daemons end a
// saver; SIGINT; SIGHUP) as data on a descriptor, so that the loop itself ends the render
// and cleans up; it wakes the loop from the render thread through an event descriptor; it
// builds the core's settings from the choices every saver's command line offers; it runs
// the loop; and it ends the core the one way every saver ends.
//
//     SaverHost host;                         // before the core: its thread inherits the mask
//     if (!host.ready(programName)) ...       // no descriptors (said): exit 1
//     SaverCore core(host.settings(choices, format, programName), monitors);
//     MyWindowSystem windows(...);            // implements SaverWindowSystem
//     host.run(core, windows);                // until an end signal or the window system ends it
//     endSaver(core, status, flushConnection); // returns only once the render thread has stopped
//
// Linux only (signalfd, eventfd): not built for Windows or the browser.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "frontend/saver_core.h"
#include "frontend/saver_usage.h"

namespace skyvale {

// What the loop asks of a saver's window system, always on the thread that runs the loop.
// The window system tells the core of changed monitors itself, from its event handlers.
class SaverWindowSystem {
public:
    enum class Wait {
        wait,  // sleep until the connection, a wake, a signal or the next picture's time
        again, // events are queued already that the connection's descriptor would not show
        end,   // the run is over (the connection is lost)
    };
    virtual ~SaverWindowSystem() = default;
    // The descriptor of the connection to the display server, waited on for reading.
    virtual int connection() const = 0;
    // Handles the events already read from the connection; false ends the run (input that
    // ends the saver, its window gone).
    virtual bool handleEvents() = 0;
    // Puts the core's still frames on the screen; changed: the core put new ones on show, a
    // fade or a drift ended, or the clock changed. A monitor that fades or drifts is left to
    // showFade().
    virtual void show(bool changed) = 0;
    // While the core animates (SaverCore::animating: a fade or a drift), at most 60 times a
    // second: composes each animated monitor's frame for time t (the core's clock,
    // SaverCore::compose) and puts it on the screen where the monitor can take one now (the
    // one before it taken: its put done, its frame callback come), never queueing more. true
    // when one was put; false when all wait for the server, whose answer on the connection
    // brings the loop back.
    virtual bool showFade(uint32_t t) = 0;
    // Whether the display is off (X11: DPMS off, standby or suspend; Wayland: no output takes
    // frames), asked once a loop: the core rests while it is.
    virtual bool displayOff() { return false; }
    // The longest the loop may wait before displayOff() is asked again where no event tells of
    // a change; nothing: an event does.
    virtual std::optional<uint32_t> msUntilDisplayCheck() const { return std::nullopt; }
    // The core could not get the memory for a picture; told once a run.
    virtual void reportOutOfMemory() = 0;
    // Sends what is queued for the server, just before the wait.
    virtual Wait beforeWait() = 0;
    // After the wait, with what it found on the connection (poll's revents; 0 for nothing):
    // reads what came. false ends the run (the connection is lost).
    virtual bool afterWait(short revents) = 0;
};

class SaverHost {
public:
    // Blocks the end signals in the calling thread, so that threads started after this
    // (the core's render thread) block them too, and opens the descriptors.
    SaverHost();
    // Closes the descriptors. The signals stay blocked: one more that comes during the
    // teardown must not end the process halfway through it.
    ~SaverHost();
    SaverHost(const SaverHost&) = delete;
    SaverHost& operator=(const SaverHost&) = delete;

    // errno's value when a descriptor could not be had (the host cannot run), else 0.
    int error() const { return error_; }
    // false, said on standard error as "program: reason", when it cannot run.
    bool ready(const char* program) const;
    // The core's settings for these choices and the window system's pixel format; the
    // core's wake wakes run(). A playlist shuffles from the clock and starts -daily on the
    // local date; the battery is read where $SKYVALE_POWER_SUPPLY says (tests), else in
    // the kernel's power-supply class. The clock's font is looked up here: a warning about
    // it is said once on standard error, as "program: warning".
    SaverSettings settings(const SaverChoices& choices, PixelFormat format, const char* program) const;
    // The loop: the window system's events, the display's state (the core rests while it is
    // off), the core's tick and the repaint, the fades' and drifts' frames at the display's
    // pace, then a wait no longer than the core's next due time or the next animated frame
    // (while nothing moves, nothing is composed: the loop just waits). Returns the end signal
    // that ended it, or 0 when the window system did.
    int run(SaverCore& core, SaverWindowSystem& windows);

private:
    int signalFd_ = -1;
    int wakeFd_ = -1;
    int error_ = 0;
};

// How long a saver waits for its render thread at the end: a layer at the usual sizes
// stops well within it, and the daemon that sent SIGTERM is answered within a second.
inline constexpr std::chrono::milliseconds saverEndBound{400};

// The one way a saver ends. The core ends and has `bound` for its render thread to stop;
// once it has, this returns and the saver tears down as usual (the core's destructor no
// longer waits). A thread still in a layer then (it can take seconds at the largest sizes)
// is not waited for: standard output and error are flushed, beforeLeaving() sends what the
// window system has queued, and the process ends at once with `status`, without running
// any destructor that would wait for it.
void endSaver(SaverCore& core, int status, const std::function<void()>& beforeLeaving,
              std::chrono::milliseconds bound = saverEndBound);

} // namespace skyvale
