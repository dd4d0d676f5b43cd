#pragma once
// Shared-memory buffers for one layer surface: two of the surface's size, reused from
// picture to picture; new ones only when the size changes. A buffer the compositor still
// holds when the size changes is destroyed when it lets it go.
#include <wayland-client.h>

#include <cstdint>
#include <vector>

namespace skyvale {

struct ShmBuffer {
    wl_buffer* buffer = nullptr;
    uint32_t* pixels = nullptr; // XRGB8888, rows packed, zero (black) when made
    size_t bytes = 0;
    bool busy = false;    // attached and not yet released by the compositor
    bool retired = false; // of an older size: destroyed on release
};

class ShmBuffers {
public:
    ShmBuffers() = default;
    ~ShmBuffers();
    ShmBuffers(const ShmBuffers&) = delete;
    ShmBuffers& operator=(const ShmBuffers&) = delete;

    // Two black buffers of this size; false when the memory cannot be had.
    bool resize(wl_shm* shm, int32_t width, int32_t height);
    // Destroys them all (the surface is going).
    void clear();
    // A buffer the compositor does not hold, or nullptr.
    ShmBuffer* free();
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    void retireAll();
    std::vector<ShmBuffer*> buffers_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

} // namespace skyvale
