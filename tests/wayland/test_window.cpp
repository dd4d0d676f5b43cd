// A plain window for tests under a compositor: an xdg toplevel (app id
// "skyvale-test-window") filled with one colour, 0xRRGGBB from the command line, at
// whatever size the compositor gives it. Prints "shown" once its first buffer is committed
// and runs until it is closed or its standard input ends.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xdg-shell-client-protocol.h"

namespace {

// These three stay null until onGlobal binds them; main gives up if one is missing after the first
// roundtrip.
wl_compositor* compositor = nullptr;
wl_shm* shm = nullptr;
xdg_wm_base* wmBase = nullptr;
wl_surface* surface = nullptr;
uint32_t colour = 0;
// The size last proposed by the compositor. Zero means the client may choose, and paint then takes
// 200.
int32_t width = 0;
int32_t height = 0;
bool running = true;
bool shown = false;
wl_buffer* buffer = nullptr;

void onGlobal(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

// A client that leaves pings unanswered may be treated as hung.
void onPing(void*, xdg_wm_base* base, uint32_t serial)
{
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener wmBaseListener = {onPing};

// Builds a fresh shared-memory buffer of the current size, fills it and attaches it. It does not
// commit; onSurfaceConfigure does. At 200 by 200 the pool is 160000 bytes.
void paint()
{
    const int32_t w = width > 0 ? width : 200;
    const int32_t h = height > 0 ? height : 200;
    const size_t bytes = size_t(w) * size_t(h) * 4;
    const int fd = memfd_create("test-window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(bytes)) != 0)
        std::exit(1);
    auto* pixels = static_cast<uint32_t*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
        pixels[i] = colour;
    // The pixels stay in the memory file after unmapping. The pool and the descriptor can go below
    // too, because the buffer keeps the server's side of the memory alive.
    munmap(pixels, bytes);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(bytes));
    if (buffer)
        wl_buffer_destroy(buffer);
    // XRGB ignores the top byte, so a plain 0xRRGGBB value needs no alpha.
    buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, w, h);
}

void onSurfaceConfigure(void*, xdg_surface* xdgSurface, uint32_t serial)
{
    // The acknowledgement must come before the commit that answers this configure, as it applies
    // to the next commit.
    xdg_surface_ack_configure(xdgSurface, serial);
    paint();
    wl_surface_commit(surface);
    if (!shown) {
        std::printf("shown\n");
        std::fflush(stdout);
        shown = true;
    }
}
const xdg_surface_listener surfaceListener = {onSurfaceConfigure};

// Only stores the size. The xdg_surface configure that follows ends the sequence and does the
// painting.
void onToplevelConfigure(void*, xdg_toplevel*, int32_t w, int32_t h, wl_array*)
{
    width = w;
    height = h;
}
void onClose(void*, xdg_toplevel*)
{
    running = false;
}
// This event and the next came with later versions than the 1 bound in onGlobal, so they are not
// sent; they fill the listener's slots.
void onBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void onCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener toplevelListener = {onToplevelConfigure, onClose, onBounds, onCapabilities};

} // namespace

int main(int argc, char** argv)
{
    colour = argc > 1 ? uint32_t(std::strtoul(argv[1], nullptr, 16)) : 0xff00ff;
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return 1;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, nullptr);
    // Waits until the server has announced its globals, so the pointers can be tested.
    wl_display_roundtrip(display);
    if (!compositor || !shm || !wmBase)
        return 1;
    xdg_wm_base_add_listener(wmBase, &wmBaseListener, nullptr);
    surface = wl_compositor_create_surface(compositor);
    xdg_surface* xdgSurface = xdg_wm_base_get_xdg_surface(wmBase, surface);
    xdg_surface_add_listener(xdgSurface, &surfaceListener, nullptr);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdgSurface);
    xdg_toplevel_add_listener(toplevel, &toplevelListener, nullptr);
    xdg_toplevel_set_app_id(toplevel, "skyvale-test-window");
    xdg_toplevel_set_title(toplevel, "skyvale test window");
    // The first commit must carry no buffer: it asks for the configure, and only after that may
    // one be attached.
    wl_surface_commit(surface);
    while (running) {
        // Sends queued requests before sleeping; otherwise the server might never see them and
        // poll would wait for nothing.
        wl_display_flush(display);
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {0, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            break;
        // Readable data is handled before a hang-up, so last events such as a close are still
        // dispatched.
        if (fds[0].revents & POLLIN) {
            if (wl_display_dispatch(display) < 0)
                break;
        } else if (fds[0].revents & (POLLERR | POLLHUP)) {
            break;
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char scratch[64];
            // Input is read and thrown away; zero bytes means the other end has closed, which ends
            // the window.
            if (read(0, scratch, sizeof scratch) <= 0)
                break;
        }
    }
    // The role objects go before the surface they belong to, and the surface before the globals,
    // as xdg-shell requires.
    xdg_toplevel_destroy(toplevel);
    xdg_surface_destroy(xdgSurface);
    wl_surface_destroy(surface);
    if (buffer)
        wl_buffer_destroy(buffer);
    xdg_wm_base_destroy(wmBase);
    wl_shm_destroy(shm);
    wl_compositor_destroy(compositor);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
