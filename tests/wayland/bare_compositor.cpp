// A compositor of the tests' own, for what sway does not do. It offers wl_compositor,
// wl_shm and one wl_output, prints its socket's name and serves until killed.
//   bare_compositor             no shell at all, standing in for one without the
//                               layer-shell (as GNOME's is)
//   bare_compositor --closing   a layer-shell that configures each layer surface at the
//                               output's size and closes it once it shows a buffer
#include <wayland-server.h>

#include <cstdio>
#include <cstring>

// The description names a request's argument "namespace", which C++ reserves.
#define namespace layerNamespace
#include <wlr-layer-shell-unstable-v1-server-protocol.h>
#undef namespace

namespace {

// Decides only whether main offers the layer-shell. Without it no surface can gain a layer, and
// commit does nothing.
bool closing = false;

// Shared by a surface and its layer surface, freed when both are gone (a client that
// disconnects leaves them in either order).
struct SurfaceState {
    bool surfaceAlive = true;
    // Null until getLayerSurface and again after layerGone. It does not own the resource.
    wl_resource* layer = nullptr;
    bool configured = false;
    bool buffer = false;
    bool closed = false;
};

// Serves as the destroy request of surfaces, regions, layer surfaces and the shell. Destroying a
// resource runs its destructor callback, which also runs when a client disconnects, so the state
// is freed in surfaceGone and layerGone and not here.
void destroyResource(wl_client*, wl_resource* resource)
{
    wl_resource_destroy(resource);
}

void attach(wl_client*, wl_resource* resource, wl_resource* buffer, int32_t, int32_t)
{
    // Attaching a null buffer clears the flag, so an unmapped surface does not count as showing
    // something.
    static_cast<SurfaceState*>(wl_resource_get_user_data(resource))->buffer = buffer != nullptr;
}
void damage(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
void frame(wl_client* client, wl_resource*, uint32_t id)
{
    wl_resource_create(client, &wl_callback_interface, 1, id); // never done: nothing is painted here
}
void setRegion(wl_client*, wl_resource*, wl_resource*) {}
// Steps a layer surface through its life, one event at most for each commit. The first commit is
// answered with a configure, even if a buffer is already attached; the next one with a buffer gets
// closed; later ones get nothing. A surface without a layer is ignored.
void commit(wl_client*, wl_resource* resource)
{
    auto* state = static_cast<SurfaceState*>(wl_resource_get_user_data(resource));
    if (!state->layer)
        return;
    if (!state->configured) {
        state->configured = true;
        // The size must stay equal to the mode sent in bindOutput. A fixed serial is enough
        // because the configure is sent once and ackConfigure ignores it.
        zwlr_layer_surface_v1_send_configure(state->layer, 1, 1024, 768);
    } else if (state->buffer && !state->closed) {
        state->closed = true;
        zwlr_layer_surface_v1_send_closed(state->layer);
    }
}
void setTransform(wl_client*, wl_resource*, int32_t) {}
void setScale(wl_client*, wl_resource*, int32_t) {}
void offset(wl_client*, wl_resource*, int32_t, int32_t) {}
// Filled by position, in the order of the protocol's requests. setRegion stands for both the
// opaque and the input region, and damage also for damage_buffer. The last slot belongs to version
// 5, which clients cannot use as the compositor global is offered at 4.
const struct wl_surface_interface surfaceImplementation = {destroyResource, attach,  damage,       frame,
                                                           setRegion,       setRegion, commit,     setTransform,
                                                           setScale,        damage,  offset};

void regionChange(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
const struct wl_region_interface regionImplementation = {destroyResource, regionChange, regionChange};

// Runs on a destroy request and on disconnect alike. While the layer surface lives it still points
// at the state, so the deletion is left to layerGone.
void surfaceGone(wl_resource* resource)
{
    auto* state = static_cast<SurfaceState*>(wl_resource_get_user_data(resource));
    state->surfaceAlive = false;
    if (!state->layer)
        delete state;
}

void createSurface(wl_client* client, wl_resource* compositor, uint32_t id)
{
    wl_resource* surface = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(compositor), id);
    // The state begins with the surface as its one holder; getLayerSurface adds the second.
    wl_resource_set_implementation(surface, &surfaceImplementation, new SurfaceState, surfaceGone);
}
void createRegion(wl_client* client, wl_resource*, uint32_t id)
{
    wl_resource* region = wl_resource_create(client, &wl_region_interface, 1, id);
    wl_resource_set_implementation(region, &regionImplementation, nullptr, nullptr);
}
const struct wl_compositor_interface compositorImplementation = {createSurface, createRegion};

void bindCompositor(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* compositor = wl_resource_create(client, &wl_compositor_interface, int(version), id);
    wl_resource_set_implementation(compositor, &compositorImplementation, nullptr, nullptr);
}

void bindOutput(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* output = wl_resource_create(client, &wl_output_interface, int(version), id);
    // Geometry and mode go first and done last, since done tells the client that the set is
    // complete.
    wl_output_send_geometry(output, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "bare", "bare",
                            WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT, 1024, 768, 60000);
    // The name event exists from version 4 and done from version 2; an older client must not be
    // sent events its version lacks.
    if (version >= 4)
        wl_output_send_name(output, "BARE-1");
    if (version >= 2)
        wl_output_send_done(output);
}

// The layer surface's wishes are all dropped: whatever size or anchor is asked for, commit
// configures it at the output's size.
void setSize(wl_client*, wl_resource*, uint32_t, uint32_t) {}
void setAnchor(wl_client*, wl_resource*, uint32_t) {}
void setZone(wl_client*, wl_resource*, int32_t) {}
void setMargin(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
void setInteractivity(wl_client*, wl_resource*, uint32_t) {}
void getPopup(wl_client*, wl_resource*, wl_resource*) {}
void ackConfigure(wl_client*, wl_resource*, uint32_t) {}
void setLayer(wl_client*, wl_resource*, uint32_t) {}
const struct zwlr_layer_surface_v1_interface layerImplementation = {
    setSize, setAnchor, setZone, setMargin, setInteractivity, getPopup, ackConfigure, destroyResource, setLayer};

// Clearing the pointer keeps a later commit on the surface from sending events to a destroyed
// resource. If the surface went first, this is the last holder and frees the state.
void layerGone(wl_resource* resource)
{
    auto* state = static_cast<SurfaceState*>(wl_resource_get_user_data(resource));
    state->layer = nullptr;
    if (!state->surfaceAlive)
        delete state;
}

void getLayerSurface(wl_client* client, wl_resource* shell, uint32_t id, wl_resource* surface, wl_resource*, uint32_t,
                     const char*)
{
    wl_resource* layer =
        wl_resource_create(client, &zwlr_layer_surface_v1_interface, wl_resource_get_version(shell), id);
    // The layer surface shares the state of its wl_surface, so commit, which is handed only the
    // surface, can find the layer to answer.
    auto* state = static_cast<SurfaceState*>(wl_resource_get_user_data(surface));
    wl_resource_set_implementation(layer, &layerImplementation, state, layerGone);
    state->layer = layer;
}
const struct zwlr_layer_shell_v1_interface shellImplementation = {getLayerSurface, destroyResource};

void bindShell(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* shell = wl_resource_create(client, &zwlr_layer_shell_v1_interface, int(version), id);
    wl_resource_set_implementation(shell, &shellImplementation, nullptr, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    closing = argc > 1 && std::strcmp(argv[1], "--closing") == 0;
    wl_display* display = wl_display_create();
    // Picks a free socket name, which the test must read from the output to connect a client.
    const char* socket = display ? wl_display_add_socket_auto(display) : nullptr;
    if (!socket) {
        std::fprintf(stderr, "bare_compositor: no socket (is XDG_RUNTIME_DIR set?)\n");
        return 1;
    }
    // Adds the wl_shm global, with libwayland handling the pools and buffers itself.
    wl_display_init_shm(display);
    wl_global_create(display, &wl_compositor_interface, 4, nullptr, bindCompositor);
    wl_global_create(display, &wl_output_interface, 4, nullptr, bindOutput);
    if (closing)
        wl_global_create(display, &zwlr_layer_shell_v1_interface, 1, nullptr, bindShell);
    std::printf("%s\n", socket);
    // Needed because output to a pipe is held back, and wl_display_run below does not return while
    // the compositor serves.
    std::fflush(stdout);
    wl_display_run(display);
    wl_display_destroy(display);
    return 0;
}
