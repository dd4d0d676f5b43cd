/*
 * Keeps a pair of shared-memory pixel buffers for a surface and follows which of them the
 * compositor is holding. resize replaces the pair, free hands out one that is not busy, and the
 * release event makes a buffer available again. A busy buffer of an old size leaves the list and
 * is then owned by its release listener, which deletes it.
 */
#include "wayland/shm_surface.h"

#include <sys/mman.h>
#include <unistd.h>

namespace skyvale {

namespace {

void destroyBuffer(ShmBuffer* buffer)
{
    if (buffer->buffer)
        wl_buffer_destroy(buffer->buffer);
    if (buffer->pixels)
        munmap(buffer->pixels, buffer->bytes);
    delete buffer;
}

// A retired buffer is no longer in any list, so this event is the last chance to free it.
void onRelease(void* data, wl_buffer*)
{
    auto* buffer = static_cast<ShmBuffer*>(data);
    buffer->busy = false;
    if (buffer->retired)
        destroyBuffer(buffer);
}

const wl_buffer_listener bufferListener = {onRelease};

ShmBuffer* makeBuffer(wl_shm* shm, int32_t width, int32_t height)
{
    // Widened before multiplying, so the product is not computed in 32 bits: 1920 x 1080 x 4 is
    // 8294400 bytes.
    const size_t bytes = size_t(width) * size_t(height) * 4;
    const int fd = memfd_create("skyvale-wayland", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // Growing the empty file fills it with zeros, which makes the new picture black.
    if (ftruncate(fd, off_t(bytes)) != 0) {
        close(fd);
        return nullptr;
    }
    void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto* buffer = new ShmBuffer;
    buffer->pixels = static_cast<uint32_t*>(map);
    buffer->bytes = bytes;
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(bytes));
    buffer->buffer = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    // The wl_buffer keeps the pool's memory alive and the mapping outlasts the descriptor, so both
    // can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    wl_buffer_add_listener(buffer->buffer, &bufferListener, buffer);
    return buffer;
}

} // namespace

ShmBuffers::~ShmBuffers()
{
    clear();
}

// Unlike retireAll, this does not wait for busy buffers. Those retired earlier are not in the list
// and still go on their release.
void ShmBuffers::clear()
{
    for (ShmBuffer* buffer : buffers_)
        destroyBuffer(buffer);
    buffers_.clear();
    width_ = height_ = 0;
}

void ShmBuffers::retireAll()
{
    for (ShmBuffer* buffer : buffers_) {
        if (buffer->busy)
            buffer->retired = true;
        else
            destroyBuffer(buffer);
    }
    buffers_.clear();
}

bool ShmBuffers::resize(wl_shm* shm, int32_t width, int32_t height)
{
    retireAll();
    width_ = width;
    height_ = height;
    // Two: one on screen, one to paint the next picture into.
    for (int i = 0; i < 2; ++i) {
        ShmBuffer* buffer = makeBuffer(shm, width, height);
        if (!buffer) {
            // If the second buffer fails, the first is dropped too: the list holds a full pair or
            // nothing.
            retireAll();
            width_ = height_ = 0;
            return false;
        }
        buffers_.push_back(buffer);
    }
    return true;
}

// Does not mark the buffer busy; until the caller does, a second call returns the same one.
ShmBuffer* ShmBuffers::free()
{
    for (ShmBuffer* buffer : buffers_)
        if (!buffer->busy)
            return buffer;
    return nullptr;
}

} // namespace skyvale
