/*
 * Shows frames in an X window, through a shared memory segment if the server accepts one and
 * through plain image transfers otherwise. paint, paintScaled and canvas get their transfer image
 * from makeImage, which keeps a single image and replaces it when the size changes. The visual
 * decides whether pixels are copied, packed into another layout or given extra opaque bits. canvas
 * lends out the image's own memory, and paintCanvas then shows what was drawn there. After sending
 * an image the code waits for the server, because the same memory is written again for the next
 * one.
 */
#include "x11/window_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace skyvale {

namespace {

// Xlib's error handler takes no user pointer: this flag, set while the server is asked to
// attach a segment, is the one thing the probe's handler reaches (as a signal handler would).
bool attachRefused = false;

// Xlib's default handler ends the program on a protocol error; this one only notes it, so that
// makeImage can fall back to plain transfers.
int onAttachError(Display*, XErrorEvent*)
{
    attachRefused = true;
    return 0;
}

// The byte at the lowest address of the integer 1 is 1 only on a little-endian host.
bool hostIsLittleEndian()
{
    const uint32_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

} // namespace

// At depth 32, opaque_ holds the bits outside the colour masks: masks 0xFF0000, 0xFF00 and 0xFF
// leave 0xFF000000. With those bits at zero a compositor could show the window as transparent. At
// other depths it is 0 and changes nothing.
WindowImage::WindowImage(Display* display, Window window, Visual* visual, int depth, bool trySharedMemory)
    : display_(display), window_(window), visual_(visual), depth_(depth),
      gc_(XCreateGC(display, window, 0, nullptr)), trySharedMemory_(trySharedMemory && XShmQueryExtension(display)),
      opaque_(depth == 32 ? uint32_t(~(visual->red_mask | visual->green_mask | visual->blue_mask)) : 0)
{
    PixelFormat eightBits;
    // A packer exists only for masks that pixelFormatFromMasks refuses; the drawing code tests
    // packer_ to choose its route.
    if (!pixelFormatFromMasks(visual->red_mask, visual->green_mask, visual->blue_mask, eightBits))
        packer_ = std::make_unique<TrueColourPacker>(visual->red_mask, visual->green_mask, visual->blue_mask);
    // This colour fills the bars around a picture. opaque_ alone serves as black, as its colour
    // bits are all zero.
    XSetForeground(display_, gc_, opaque_ ? opaque_ : BlackPixel(display_, DefaultScreen(display_)));
    XSetGraphicsExposures(display_, gc_, False);
}

// Both steps talk to the server, so the display must still be open here.
WindowImage::~WindowImage()
{
    releaseImage();
    XFreeGC(display_, gc_);
}

// Does nothing without an image. For a shared one the order counts: the server lets go first, and
// only then is the memory unmapped.
void WindowImage::releaseImage()
{
    if (!image_)
        return;
    if (shared_) {
        XShmDetach(display_, &segment_);
        // XShmDetach only queues a request; this waits until the server has handled it.
        XSync(display_, False);
        XDestroyImage(image_);
        // Destroying a shared XImage frees the structure but not the pixels, so the segment is
        // unmapped separately.
        shmdt(segment_.shmaddr);
        segment_ = {};
    } else {
        XDestroyImage(image_); // frees the data too
    }
    image_ = nullptr;
    shared_ = false;
}

// On success image_ has exactly this size, with its old pixels if it was reused. On failure image_
// is null. A pointer from canvas dies when the size changes.
bool WindowImage::makeImage(int32_t width, int32_t height)
{
    if (image_ && image_->width == width && image_->height == height)
        return true;
    releaseImage();
    if (trySharedMemory_) {
        // No pixel memory is allocated yet: the segment's size depends on bytes_per_line, which is
        // known only once the image exists.
        image_ = XShmCreateImage(display_, visual_, unsigned(depth_), ZPixmap, nullptr, &segment_, unsigned(width),
                                 unsigned(height));
        if (image_) {
            segment_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
            // shmat reports failure as -1, not null. A failed shmget is given the same value, so
            // one test covers both.
            void* address = segment_.shmid >= 0 ? shmat(segment_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
            if (address != reinterpret_cast<void*>(-1)) {
                segment_.shmaddr = image_->data = static_cast<char*>(address);
                segment_.readOnly = False;
                attachRefused = false;
                // Errors from earlier requests are delivered to the previous handler first and
                // cannot be mistaken for a refused attach.
                XSync(display_, False);
                XErrorHandler previous = XSetErrorHandler(onAttachError);
                XShmAttach(display_, &segment_);
                // The attach is asynchronous: a refusal arrives during this round trip, so the
                // handler must stay in place until it ends.
                XSync(display_, False);
                XSetErrorHandler(previous);
                // Marked for removal now, the segment goes away with the last detach, also on a crash.
                shmctl(segment_.shmid, IPC_RMID, nullptr);
                if (!attachRefused) {
                    shared_ = true;
                    return true;
                }
                shmdt(address);
            } else if (segment_.shmid >= 0) {
                // A segment that was never mapped has no last detach to remove it, so it is
                // removed here.
                shmctl(segment_.shmid, IPC_RMID, nullptr);
            }
            // The image must not keep a pointer to memory that is no longer mapped.
            image_->data = nullptr;
            XDestroyImage(image_);
            image_ = nullptr;
            segment_ = {};
        }
        // A server that offers the extension but cannot share memory with us (a remote
        // one, say) is asked no more.
        trySharedMemory_ = false;
    }
    // The final 0 lets Xlib work out the line length, padded to 32 bits: three 16-bit pixels take
    // 6 bytes in a line of 8.
    image_ = XCreateImage(display_, visual_, unsigned(depth_), ZPixmap, 0, nullptr, unsigned(width), unsigned(height),
                          32, 0);
    if (!image_)
        return false;
    // Allocated with malloc because XDestroyImage releases the data with free.
    image_->data = static_cast<char*>(std::malloc(size_t(image_->bytes_per_line) * size_t(height)));
    if (!image_->data) {
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
    }
    // Xlib converts a client-order image to the server's order on the way.
    image_->byte_order = hostIsLittleEndian() ? LSBFirst : MSBFirst;
    return true;
}

// True when a uint32_t can be stored as a pixel directly. It reads image_, so makeImage must have
// succeeded first.
bool WindowImage::native() const
{
    return image_->bits_per_pixel == 32 && image_->byte_order == (hostIsLittleEndian() ? LSBFirst : MSBFirst);
}

// Needs an image of the frame's size. Native images are written as whole words; the others go
// through XPutPixel, which is slower but handles their pixel size and byte order.
void WindowImage::fill(const Frame& frame)
{
    const bool native = this->native();
    for (int32_t y = 0; y < frame.height; ++y) {
        const uint32_t* row = frame.pixels.data() + size_t(y) * size_t(frame.width);
        char* line = image_->data + size_t(y) * size_t(image_->bytes_per_line);
        if (packer_ && native) {
            uint32_t* out = reinterpret_cast<uint32_t*>(line);
            for (int32_t x = 0; x < frame.width; ++x)
                out[x] = uint32_t(packed(row[x]));
        } else if (packer_) {
            for (int32_t x = 0; x < frame.width; ++x)
                XPutPixel(image_, x, y, packed(row[x]));
        } else if (native && !opaque_) {
            // Copied line by line, since an image line may be longer than the frame's row.
            std::memcpy(line, row, size_t(frame.width) * 4);
        } else if (native) {
            uint32_t* out = reinterpret_cast<uint32_t*>(line);
            for (int32_t x = 0; x < frame.width; ++x)
                out[x] = row[x] | opaque_;
        } else {
            for (int32_t x = 0; x < frame.width; ++x)
                XPutPixel(image_, x, y, row[x] | opaque_);
        }
    }
}

// Always sends from the image's top left corner; x and y are the place in the window. No
// completion event is requested, so callers use XSync before touching the image again.
void WindowImage::putImage(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (shared_)
        XShmPutImage(display_, window_, gc_, image_, 0, 0, x, y, unsigned(width), unsigned(height), False);
    else
        XPutImage(display_, window_, gc_, image_, 0, 0, x, y, unsigned(width), unsigned(height));
}

// Stretches the frame over the whole window by nearest pixel but draws only the visible part,
// which must lie inside the window or the source index leaves the frame. False means that no image
// could be made.
bool WindowImage::paintScaled(const Frame& frame, int32_t windowWidth, int32_t windowHeight, const PixelRect& visible)
{
    const int32_t width = visible.right - visible.left;
    const int32_t height = visible.bottom - visible.top;
    if (width <= 0 || height <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return true;
    if (frame.pixels.empty() || frame.width <= 0 || frame.height <= 0) {
        XFillRectangle(display_, window_, gc_, visible.left, visible.top, unsigned(width), unsigned(height));
        XSync(display_, False);
        return true;
    }
    // About 16 MB of image a strip.
    const int32_t rows = std::clamp<int32_t>(int32_t((int64_t(16) << 20) / (int64_t(width) * 4)), 1, height);
    if (!makeImage(width, rows))
        return false;
    std::vector<int32_t> columns(static_cast<size_t>(width));
    // The source columns are the same for each row, so they are divided out once. With a 640 wide
    // frame in a 1920 wide window, column 1000 reads 1000 * 640 / 1920 = 333.
    for (int32_t x = 0; x < width; ++x)
        columns[size_t(x)] = int32_t(int64_t(visible.left + x) * frame.width / windowWidth);
    const bool native = this->native();
    for (int32_t top = visible.top; top < visible.bottom; top += rows) {
        // The last strip may be shorter; the image keeps its size and only n rows are sent.
        const int32_t n = std::min(rows, visible.bottom - top);
        for (int32_t r = 0; r < n; ++r) {
            // Computed from the row in the window, not in the strip, so that strips join without a
            // seam.
            const int64_t sourceRow = int64_t(top + r) * frame.height / windowHeight;
            const uint32_t* in = frame.pixels.data() + size_t(sourceRow) * size_t(frame.width);
            if (packer_) {
                for (int32_t x = 0; x < width; ++x)
                    XPutPixel(image_, x, r, packed(in[columns[size_t(x)]]));
            } else if (native) {
                uint32_t* out = reinterpret_cast<uint32_t*>(image_->data + size_t(r) * size_t(image_->bytes_per_line));
                for (int32_t x = 0; x < width; ++x)
                    out[x] = in[columns[size_t(x)]] | opaque_;
            } else {
                for (int32_t x = 0; x < width; ++x)
                    XPutPixel(image_, x, r, in[columns[size_t(x)]] | opaque_);
            }
        }
        putImage(visible.left, top, width, n);
        // The shared image must not change while the server still reads it.
        XSync(display_, False);
    }
    return true;
}

// Draws unscaled from the top left corner and blackens the rest. A frame without pixels gives a
// black window and true; if the image cannot be made the window is black too, but the result is
// false.
bool WindowImage::paint(const Frame& frame, int32_t windowWidth, int32_t windowHeight)
{
    const int32_t width = frame.pixels.empty() ? 0 : frame.width;
    const int32_t height = frame.pixels.empty() ? 0 : frame.height;
    if (width > 0 && height > 0 && makeImage(width, height)) {
        fill(frame);
        put(width, height, windowWidth, windowHeight);
        return true;
    }
    put(0, 0, windowWidth, windowHeight);
    return width == 0;
}

// Null means that plain 32-bit pixels cannot be written into the image, and stride is then left
// unset. makeImage must come before native() in the test, which reads the image.
uint32_t* WindowImage::canvas(int32_t width, int32_t height, size_t& stride)
{
    if (packer_ || width <= 0 || height <= 0 || !makeImage(width, height) || !native())
        return nullptr;
    // The stride counts pixels, not bytes.
    stride = size_t(image_->bytes_per_line) / 4;
    return reinterpret_cast<uint32_t*>(image_->data);
}

// Expects a successful canvas call of the same size just before, as the image is used without a
// check.
void WindowImage::paintCanvas(int32_t width, int32_t height, int32_t windowWidth, int32_t windowHeight)
{
    if (opaque_)
        for (int32_t y = 0; y < height; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(image_->data + size_t(y) * size_t(image_->bytes_per_line));
            for (int32_t x = 0; x < width; ++x)
                row[x] |= opaque_;
        }
    put(width, height, windowWidth, windowHeight);
}

// The two bars do not overlap: a 1600 x 900 image in a 1920 x 1080 window leaves 320 x 1080 on the
// right and 1600 x 180 below. With width 0 the right bar covers the whole window and the lower one
// is skipped.
void WindowImage::put(int32_t width, int32_t height, int32_t windowWidth, int32_t windowHeight)
{
    if (width > 0 && height > 0)
        putImage(0, 0, width, height);
    if (windowWidth > width)
        XFillRectangle(display_, window_, gc_, width, 0, unsigned(windowWidth - width), unsigned(windowHeight));
    if (windowHeight > height && width > 0)
        XFillRectangle(display_, window_, gc_, 0, height, unsigned(width), unsigned(windowHeight - height));
    // The shared image must not change while the server still reads it: the next frame is
    // composed only once this one is taken.
    XSync(display_, False);
}

} // namespace skyvale
