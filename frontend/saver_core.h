#pragma once
// The screen saver itself, without a window system: one object per saver, made with the
// monitors it covers. It owns the render thread and its scenes, chooses the numbers
// (different on every monitor, never one already on show), lays each monitor out, keeps
// the cadence on an injected clock and hands each monitor's composed frame over.
//
// Threads: the window system's thread owns the windows and makes every call below; the
// core's render thread paints. They meet only under a short lock: no call waits for a
// picture, and ending waits at most for the layer being painted.
//
//     SaverCore core(settings, monitors);   // the render thread starts
//     // settings.wake() was called: the window thread calls
//     if (core.tick()) { for each monitor: paint core.frame(id) at its area }
//     while (core.animating()) { core.compose(id, core.now(), buffer, stride, width, height) at the display's pace }
//     // sleep no longer than core.msUntilDue() (or until the next wake)
//     core.monitorsChanged(newMonitors);    // outputs added, removed or resized
//     core.rest(true);                      // the display is off: nothing painted until rest(false)
//     core.end();                           // input seen: no more pictures
//     core.endWithin(bound);                // or: and wait a while for the render thread
//     // ~SaverCore: the render thread is stopped and joined
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "frontend/playlist.h"
#include "frontend/saver_frame.h"
#include "frontend/scene_layout.h"
#include "skyvale/skyvale.h"

namespace skyvale {

// How a monitor shows its picture.
enum class SaverLayout : int32_t {
    classic, // the catalogue picture centred unscaled, grey tiles around it (stretched on a small monitor)
    fitted,  // the picture painted at the monitor's own size (the nearest size painted, scaled)
};

// A monitor, or a Wayland output: an id the window system chooses (stable while it exists)
// and its area in pixels, in the coordinates of the window that shows it (an output's own
// surface: left and top 0). Its frame has the area's size.
struct SaverMonitor {
    uint32_t id = 0;
    PixelRect area;
    bool operator==(const SaverMonitor&) const = default;
};

// Something drawn over every frame a monitor shows (the clock), on the window thread only.
class SaverOverlay {
public:
    virtual ~SaverOverlay() = default;
    // Brings it up to date for the time now; true when what it draws changed. On battery it
    // changes less often (the clock without its seconds).
    virtual bool update(bool onBattery) = 0;
    // The most milliseconds until update() may find a change.
    virtual uint32_t msUntilChange(bool onBattery) const = 0;
    // Draws it over a monitor's composed frame (width x height, `stride` pixels a row).
    virtual void draw(uint32_t* pixels, size_t stride, int32_t width, int32_t height, const PixelFormat& format) = 0;
};

struct SaverSettings {
    SaverLayout layout = SaverLayout::classic;
    std::optional<int32_t> number;   // one picture (0..largest) on every monitor, painted once per size
    Playlist playlist;               // where the numbers come from without `number`
    uint32_t intervalMs = 3000;      // the least time between two pictures on show
    // On battery a picture stays at least batteryIntervalMs. onBattery is asked when the core
    // is made and once a change of pictures, on the window thread (it reads files); empty:
    // never on battery.
    uint32_t batteryIntervalMs = 60000;
    std::function<bool()> onBattery;
    // A new picture on a monitor that had one fades in over this time (0: a hard cut). Kept
    // within half the interval by whoever sets it.
    uint32_t fadeMs = 0;
    // Each picture painted larger than its monitor (frontend/drift_path.h) and its window moving
    // over it from the picture's mark to the next; not on battery, nor in the classic layout.
    bool drift = false;
    std::shared_ptr<SaverOverlay> overlay; // drawn over every monitor's frame
    PixelFormat format;              // where the channels go in a frame's 32-bit pixels
    // A millisecond clock, read on both threads; empty: a steady clock. Pictures drawn from it
    // take the number of its tick count (the same rule as image number -1).
    std::function<uint32_t()> ticks;
    // Called on the render thread when tick() has something to do (new pictures are ready, or
    // memory ran out); the window system wakes its thread with it. It must not call the core.
    std::function<void()> wake;
    // Called first on the render thread (a platform lowers its priority here).
    std::function<void()> renderThreadStarted;
    // Sees every step of every picture, on the render thread (tracing).
    StepObserver observer;
};

class SaverCore {
public:
    // Starts the render thread; the first pictures are shown as soon as they are ready.
    SaverCore(SaverSettings settings, std::vector<SaverMonitor> monitors);
    // end(), then waits for the render thread, which stops within the layer it paints.
    ~SaverCore();
    SaverCore(const SaverCore&) = delete;
    SaverCore& operator=(const SaverCore&) = delete;

    // The monitors now (any may be new, gone or resized). The pictures being painted are given
    // up. A gone or resized monitor's frame is dropped; the new and resized ones get their
    // pictures first, shown when ready, and the others keep theirs until their next turn.
    void monitorsChanged(std::vector<SaverMonitor> monitors);
    // Puts the pictures that are ready on show when their time has come (at once when they go
    // to a monitor with nothing on show), a monitor that had one fading from it from the
    // picture's mark (its due time, or when it was ready if that was later), and ends the
    // fades whose time is over. true when some frame changed: repaint (a monitor that fades
    // now is composed instead).
    bool tick();
    // How long tick() has nothing to do: 0 when it has, empty while the render thread works
    // and nothing fades (wait for the wake, then).
    std::optional<uint32_t> msUntilDue() const;
    // The frame on show for a monitor (the area's size, top row first), or nullptr while it
    // has none (paint it black). A frame handed out never changes. While the monitor fades
    // it is the picture faded to, which compose() reaches at the fade's end. A drifting
    // picture's frame has no pixels (it names the picture): compose() draws it.
    std::shared_ptr<const Frame> frame(uint32_t monitorId) const;
    // The core's clock (SaverSettings::ticks), in milliseconds: the time compose() takes.
    uint32_t now() const;
    // Whether some monitor fades from one picture to the next: its displayed frame changes
    // with time, and is composed at the display's pace until the fade's end (then tick()
    // returns true, and frame() is what the monitor shows).
    bool fading() const;
    // Whether some monitor's frame changes with time (it fades or drifts): composed at the
    // display's pace while it does. false while resting.
    bool animating() const;
    // The same for one monitor.
    bool animated(uint32_t monitorId) const;
    // When the monitor's fade ends (the core's clock), or nothing when it shows a still frame.
    std::optional<uint32_t> fadeEnd(uint32_t monitorId) const;
    // What the monitor shows at time t, written into `pixels` (width x height, `stride`
    // pixels from a row to the next): the one place a displayed frame is composed, with the
    // overlay over it. At a fade's end or without a fade it is frame(), byte for byte, when
    // it does not drift and has no overlay. false while it has no frame of that size (the
    // pixels are left alone). On the window thread.
    bool compose(uint32_t monitorId, uint32_t t, uint32_t* pixels, size_t stride, int32_t width,
                 int32_t height) const;
    // The numbers on show, one for each monitor that has a frame, in the monitors' order.
    std::vector<int32_t> numbersOnShow() const;
    // Whether the machine was on battery when the pictures on show were put up (before the
    // first: when the core was made): what the frame path saves power by.
    bool onBattery() const;
    // True once a picture could not get its memory (its monitor stays black until the
    // monitors change); for the window system to report.
    bool outOfMemory() const;
    // The display is off (resting) or on again. While resting nothing is painted, prepared or
    // composed: tick() does nothing, animating() is false, the render thread gives up the
    // picture it paints and waits; the pictures on show stay, and the next come when it ends.
    void rest(bool resting);
    bool resting() const;
    // Input seen, or the window closes: the picture being painted stops at its next check and
    // no picture is shown any more. Does not wait.
    void end();
    // end(), then waits at most `bound` for the render thread to stop: true when it has (the
    // destructor then returns at once), false while it still paints a layer (the destructor
    // would wait for that layer, which at the largest sizes can take seconds).
    bool endWithin(std::chrono::milliseconds bound);

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace skyvale
