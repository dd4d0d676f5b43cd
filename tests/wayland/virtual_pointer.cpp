// A pointer device for tests under a compositor that has none: commands on standard input,
// one a line, "move DX DY" (relative, in pixels), "press" (the left button down and up).
// Prints "ready" once the compositor has the device, and "done" after each command.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

zwlr_virtual_pointer_manager_v1* manager = nullptr;
wl_seat* seat = nullptr;

// Keeps the first seat announced and ignores later ones. Only the manager is required: the
// protocol allows a null seat when the pointer is created.
void onGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat)
        seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

// Milliseconds cut to 32 bits, as the protocol carries them: 5 s and 250000000 ns give 5250. The
// value wraps after about 49.7 days, so it serves only for differences.
uint32_t nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual_pointer: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    wl_display_roundtrip(display);
    if (!manager) {
        std::fprintf(stderr, "virtual_pointer: the compositor has no zwlr_virtual_pointer_manager_v1\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
    // Returns after the server has handled the creation, so "ready" is not printed too early.
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        double dx = 0;
        double dy = 0;
        // Both numbers must parse. A line that matches neither command sends nothing but is still
        // answered with "done", so the caller's count of replies holds.
        if (std::sscanf(line, "move %lf %lf", &dx, &dy) == 2) {
            // Wayland's fixed type has 8 fractional bits, so 1.5 is sent as 384.
            zwlr_virtual_pointer_v1_motion(pointer, nowMs(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (std::strncmp(line, "press", 5) == 0) {
            const uint32_t left = 0x110; // BTN_LEFT
            zwlr_virtual_pointer_v1_button(pointer, nowMs(), left, WL_POINTER_BUTTON_STATE_PRESSED);
            // Press and release each get a frame of their own, so they arrive as two separate
            // events.
            zwlr_virtual_pointer_v1_frame(pointer);
            zwlr_virtual_pointer_v1_button(pointer, nowMs(), left, WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer);
        }
        // Makes "done" mean that the server has processed the events, not merely that they were
        // written.
        wl_display_roundtrip(display);
        std::printf("done\n");
        std::fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(manager);
    if (seat)
        wl_seat_destroy(seat);
    wl_registry_destroy(registry);
    // Gets the destroy requests to the server before the connection closes.
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
