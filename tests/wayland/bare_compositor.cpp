// A compositor with no shell at all, standing in for one without the layer-shell (as
// GNOME's is): it offers wl_compositor, wl_shm and a wl_output, prints its socket's
// name and serves until killed.
#include <wayland-server.h>

#include <cstdio>

namespace {

void bindCompositor(wl_client* client, void*, uint32_t version, uint32_t id)
{
    // Requests on it are never made by the clients this serves: they leave first.
    wl_resource_create(client, &wl_compositor_interface, int(version), id);
}

void bindOutput(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* output = wl_resource_create(client, &wl_output_interface, int(version), id);
    wl_output_send_geometry(output, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "bare", "bare",
                            WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT, 1024, 768, 60000);
    if (version >= 4)
        wl_output_send_name(output, "BARE-1");
    if (version >= 2)
        wl_output_send_done(output);
}

} // namespace

int main()
{
    wl_display* display = wl_display_create();
    const char* socket = display ? wl_display_add_socket_auto(display) : nullptr;
    if (!socket) {
        std::fprintf(stderr, "bare_compositor: no socket (is XDG_RUNTIME_DIR set?)\n");
        return 1;
    }
    wl_display_init_shm(display);
    wl_global_create(display, &wl_compositor_interface, 4, nullptr, bindCompositor);
    wl_global_create(display, &wl_output_interface, 4, nullptr, bindOutput);
    std::printf("%s\n", socket);
    std::fflush(stdout);
    wl_display_run(display);
    wl_display_destroy(display);
    return 0;
}
