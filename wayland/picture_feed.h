#pragma once
// What the Wayland client asks of the saver's pictures, and nothing else: the outputs and
// their sizes in pixels go in, composed frames (one per output, at its size) come out.
// The pictures are painted on threads of their own, so the event loop never waits for
// a render; wake() is called (on a render thread) when tick() has something to do.
//
//     feed.setOutputs(outputs);          // outputs added, removed or resized
//     // wake() was called, or msUntilDue() has passed:
//     if (feed.tick()) { for each output: show feed.frame(id) if it is not the one shown }
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct FeedOutput {
    uint32_t id = 0; // the client's own name for the output
    int32_t width = 0;
    int32_t height = 0;
};

// A frame in the compositor's XRGB8888 layout, top row first, rows packed.
struct FeedFrame {
    int32_t width = 0;
    int32_t height = 0;
    int32_t imageNumber = -1;
    std::vector<uint32_t> pixels;
};

struct FeedSettings {
    int32_t delayMs = 3000;        // between two pictures on one output
    std::optional<int32_t> number; // always this picture (painted once per size)
    bool classic = false;          // the catalogue picture centred with tiles
};

class PictureFeed {
public:
    PictureFeed(const FeedSettings& settings, std::function<void()> wake);
    ~PictureFeed(); // stops and joins; a render in progress gives up at its next check
    PictureFeed(const PictureFeed&) = delete;
    PictureFeed& operator=(const PictureFeed&) = delete;

    // The outputs now: a new one starts at once, a changed size starts again (the picture
    // being painted is given up), one left out stops.
    void setOutputs(const std::vector<FeedOutput>& outputs);
    // Puts the frames that are ready on show when their time has come; true when some
    // output's frame changed.
    bool tick();
    // How long tick() has nothing to do; empty: until the next wake().
    std::optional<uint32_t> msUntilDue() const;
    // The frame on show for the output, or nullptr while it has none (it stays black).
    std::shared_ptr<const FeedFrame> frame(uint32_t id) const;
    // Set when a picture could not get its memory (for the caller to report once).
    bool outOfMemory() const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// A pointer that moves further than this from where it first was, in either direction,
// ends the saver: the Windows saver's tolerance.
inline constexpr int32_t pointerMoveTolerance = 4;
inline bool pointerMovedFar(double x0, double y0, double x, double y)
{
    const double dx = x > x0 ? x - x0 : x0 - x;
    const double dy = y > y0 ? y - y0 : y0 - y;
    return dx > pointerMoveTolerance || dy > pointerMoveTolerance;
}
