#pragma once
// What ends the saver, from one seat: a key, a button, a touch, or a pointer that moves
// further than the Windows saver's tolerance from where it first was. The pointer is
// hidden over the saver's surfaces. Devices may come and go while it runs.
#include <wayland-client.h>

#include <functional>

namespace skyvale {

inline constexpr double pointerMoveTolerance = 4;

// More than the tolerance in either direction.
inline bool pointerMovedFar(double x0, double y0, double x, double y)
{
    const double dx = x > x0 ? x - x0 : x0 - x;
    const double dy = y > y0 ? y - y0 : y0 - y;
    return dx > pointerMoveTolerance || dy > pointerMoveTolerance;
}

struct SaverInput {
    // Takes the seat (bound at version 5 or lower); inputSeen() is called on each input
    // that ends the saver.
    SaverInput(wl_seat* seat, std::function<void()> inputSeen);
    ~SaverInput(); // lets go of the devices' objects and the seat
    SaverInput(const SaverInput&) = delete;
    SaverInput& operator=(const SaverInput&) = delete;

    // The surface is going: a pointer on it starts afresh where it enters next.
    void forgetSurface(wl_surface* surface);
    // The device classes the seat has now: objects taken for new ones, let go for gone ones.
    void setCapabilities(uint32_t capabilities);

    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    wl_touch* touch = nullptr;
    std::function<void()> inputSeen;
    // Where the pointer first was, on which surface.
    wl_surface* pointerSurface = nullptr;
    double pointerX = 0;
    double pointerY = 0;
};

} // namespace skyvale
