// PNG output through libpng. libpng reports every error by a longjmp back into
// encode(), so that function holds nothing with a destructor, and the C++ objects
// (the text table, a sink's exception) live in the caller's frame, which no jump leaves.
#include "frontend/png_file.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

#include "frontend/png_keyword.h"
#include "frontend/png_tuning.h"

namespace skyvale {

namespace {

struct Output {
    const ByteSink* sink;
    std::exception_ptr thrown; // what the sink threw, raised again once libpng is gone
};

[[noreturn]] void onError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// The caller learns of trouble from the result; a library prints nothing.
void onWarning(png_structp, png_const_charp) {}

void onWrite(png_structp png, png_bytep data, size_t n)
{
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    bool taken = false;
    try {
        taken = (*out->sink)(data, n);
    } catch (...) {
        out->thrown = std::current_exception();
    }
    // Outside the handler: jumping out of one would leave the exception half handled.
    if (!taken)
        png_error(png, "the sink took no more bytes");
}

void onFlush(png_structp) {}

// One strip of rows compressed on its own: a raw deflate stream ending on a byte boundary
// (the last strip's ends the whole stream), and the Adler-32 of its filtered bytes.
struct Strip {
    std::vector<uint8_t> bytes;
    uLong adler = 0;
    uLong length = 0; // filtered bytes in
};

// The rows of one strip with the Sub filter, red-green-blue, deflated.
// `room` is the thread's buffer for the worst case; the strip keeps only what it took.
bool compressStrip(const DibImage& image, int32_t firstRow, int32_t rows, int level, bool last, Strip& strip,
                   std::vector<uint8_t>& room)
{
    const size_t rowBytes = 1 + 3 * size_t(image.width);
    std::vector<uint8_t> filtered(rowBytes);
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    room.resize(std::max(room.size(), size_t(deflateBound(&z, uLong(rowBytes) * uLong(rows))) + 16));
    z.next_out = room.data();
    z.avail_out = uInt(room.size());
    strip.adler = adler32(0, nullptr, 0);
    bool ok = true;
    for (int32_t y = firstRow; y < firstRow + rows && ok; ++y) {
        const uint8_t* p = image.at(0, y);
        uint8_t* q = filtered.data();
        *q++ = 1; // Sub: each byte less the one a pixel to its left
        uint8_t left[3] = {0, 0, 0};
        for (int32_t x = 0; x < image.width; ++x, p += 3, q += 3) {
            q[0] = uint8_t(p[2] - left[0]);
            q[1] = uint8_t(p[1] - left[1]);
            q[2] = uint8_t(p[0] - left[2]);
            left[0] = p[2], left[1] = p[1], left[2] = p[0];
        }
        strip.adler = adler32(strip.adler, filtered.data(), uInt(rowBytes));
        strip.length += uLong(rowBytes);
        z.next_in = filtered.data();
        z.avail_in = uInt(rowBytes);
        const bool end = y + 1 == firstRow + rows;
        const int flush = !end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        const int result = deflate(&z, flush);
        ok = z.avail_in == 0 && (flush == Z_FINISH ? result == Z_STREAM_END : result == Z_OK);
    }
    strip.bytes.assign(room.data(), room.data() + z.total_out);
    deflateEnd(&z);
    return ok;
}

// The strips, compressed by as many threads as are worth starting while the file is
// written: take(k) hands over strip k once it is done, and the calling thread compresses
// strips itself while it waits, so a thread that cannot start costs only time.
class StripCompressor {
public:
    StripCompressor(const DibImage& image, int level, int32_t rowsPerStrip, int threads)
        : image(image), level(level), rowsPerStrip(rowsPerStrip), count((image.height + rowsPerStrip - 1) / rowsPerStrip),
          strips(size_t(count)), done(size_t(count), 0)
    {
        for (int i = 1; i < std::min(threads, int(count)); ++i) {
            try {
                helpers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
    }
    StripCompressor(const StripCompressor&) = delete;
    StripCompressor& operator=(const StripCompressor&) = delete;
    ~StripCompressor()
    {
        stopped = true; // what is left is not wanted once the caller goes
        for (std::thread& t : helpers)
            t.join();
    }

    size_t size() const { return size_t(count); }
    // Strip k compressed, or nullptr when compressing failed.
    const Strip* take(size_t k)
    {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(guard);
                if (failed)
                    return nullptr;
                if (done[k])
                    return &strips[k];
                if (next >= count) {
                    arrived.wait(lock, [&] { return failed || done[k] != 0; });
                    continue;
                }
            }
            compressNext(callerRoom);
        }
    }
    // Frees a strip once it is written.
    void release(size_t k) { std::vector<uint8_t>().swap(strips[k].bytes); }

private:
    void work()
    {
        std::vector<uint8_t> room;
        while (!stopped && compressNext(room)) {
        }
    }
    // Compresses the next strip nobody has taken into `room` (the thread's buffer for a
    // strip's worst case); false when there is none left or it failed.
    bool compressNext(std::vector<uint8_t>& room)
    {
        const int32_t k = next++;
        if (k >= count)
            return false;
        const int32_t first = k * rowsPerStrip;
        bool ok = false;
        try {
            ok = compressStrip(image, first, std::min(rowsPerStrip, image.height - first), level, k + 1 == count,
                               strips[size_t(k)], room);
        } catch (const std::bad_alloc&) {
        }
        {
            std::lock_guard<std::mutex> lock(guard);
            done[size_t(k)] = 1;
            failed = failed || !ok;
        }
        arrived.notify_all();
        return ok;
    }

    const DibImage& image;
    const int level;
    const int32_t rowsPerStrip;
    const int32_t count;
    std::vector<Strip> strips;
    std::vector<char> done;
    std::atomic<int32_t> next{0};
    std::atomic<bool> stopped{false};
    bool failed = false;
    std::mutex guard;
    std::condition_variable arrived;
    std::vector<uint8_t> callerRoom;
    std::vector<std::thread> helpers;
};

void setHeader(png_structp png, png_infop info, const DibImage& image, png_text* text, int textCount)
{
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (textCount > 0)
        png_set_text(png, info, text, textCount);
}

bool encode(png_structp png, png_infop info, Output* out, const DibImage& image, png_text* text, int textCount,
            int level, int filters)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, onWrite, onFlush);
    setHeader(png, info, image, text, textCount);
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_write_info(png, info);
    png_set_bgr(png); // the image's rows are blue-green-red and go in as they are
    for (int32_t y = 0; y < image.height; ++y)
        png_write_row(png, image.at(0, y));
    png_write_end(png, nullptr);
    return true;
}

// The file around strips compressed beforehand: libpng writes the signature, the header,
// the text and each strip as an IDAT chunk; the zlib stream's two-byte head goes first
// and the Adler-32 of all the strips last.
bool encodeStrips(png_structp png, png_infop info, Output* out, const DibImage& image, png_text* text,
                  int textCount, StripCompressor* strips)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, onWrite, onFlush);
    setHeader(png, info, image, text, textCount);
    png_write_info(png, info);
    const png_byte head[2] = {0x78, 0x01}; // deflate, 32 KiB window, the fastest level
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), head, sizeof head);
    uLong adler = adler32(0, nullptr, 0);
    for (size_t k = 0; k < strips->size(); ++k) {
        const Strip* strip = strips->take(k);
        if (!strip)
            return false;
        png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), strip->bytes.data(), strip->bytes.size());
        adler = adler32_combine(adler, strip->adler, z_off_t(strip->length));
        strips->release(k);
    }
    const png_byte tail[4] = {png_byte(adler >> 24), png_byte(adler >> 16), png_byte(adler >> 8), png_byte(adler)};
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), tail, sizeof tail);
    png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
    return true;
}

// The text as libpng's table, or nothing when a key or value cannot be written.
bool textChunks(const std::vector<PngText>& text, std::vector<png_text>& chunks)
{
    if (text.size() > INT_MAX)
        return false;
    chunks.assign(text.size(), png_text{});
    for (size_t i = 0; i < text.size(); ++i) {
        // libpng measures the value with strlen: a NUL would cut it short.
        if (!validPngKeyword(text[i].key) || text[i].value.find('\0') != std::string::npos)
            return false;
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = const_cast<char*>(text[i].key.c_str()); // libpng copies both
        chunks[i].text = const_cast<char*>(text[i].value.c_str());
        chunks[i].text_length = text[i].value.size();
    }
    return true;
}

// libpng's write structures about encode(png, info, out), then what the sink threw, raised
// again once they are gone.
template <typename Encode>
bool withWriter(const ByteSink& sink, Encode&& encode)
{
    Output out{&sink, nullptr};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    const bool done = info && encode(png, info, &out);
    png_destroy_write_struct(&png, &info);
    if (out.thrown)
        std::rethrow_exception(out.thrown);
    return done;
}

} // namespace

bool writePngFiltered(const DibImage& image, const std::vector<PngText>& text, const ByteSink& sink, int level,
                      int filters)
{
    std::vector<png_text> chunks;
    if (!image.pixels() || image.width <= 0 || image.height <= 0 || level < 0 || level > 9 ||
        !textChunks(text, chunks))
        return false;
    return withWriter(sink, [&](png_structp png, png_infop info, Output* out) {
        return encode(png, info, out, image, chunks.data(), int(chunks.size()), level, filters);
    });
}

bool writePngStrips(const DibImage& image, const std::vector<PngText>& text, const ByteSink& sink, int level,
                    int32_t rowsPerStrip, int threads)
{
    std::vector<png_text> chunks;
    if (!image.pixels() || image.width <= 0 || image.height <= 0 || level < 0 || level > 9 || rowsPerStrip < 1 ||
        !textChunks(text, chunks))
        return false;
    // libpng's own limits, checked before the work of compressing.
    if (image.width > PNG_USER_WIDTH_MAX || image.height > PNG_USER_HEIGHT_MAX)
        return false;
    return withWriter(sink, [&](png_structp png, png_infop info, Output* out) {
        // Out here, not in encodeStrips: libpng's jump leaves that frame.
        StripCompressor strips(image, level, rowsPerStrip, threads);
        return encodeStrips(png, info, out, image, chunks.data(), int(chunks.size()), &strips);
    });
}

bool writePng(const DibImage& image, const std::vector<PngText>& text, const ByteSink& sink, int level)
{
    // Pictures up to the catalogue's size go through libpng's rows as they always have;
    // larger ones in strips compressed side by side (the measurements in
    // bench/png_bench.cpp).
    if (int64_t(image.width) * image.height <= pngOneStreamPixels)
        return writePngFiltered(image, text, sink, level, defaultPngFilters);
    const unsigned cores = std::thread::hardware_concurrency();
    return writePngStrips(image, text, sink, level, pngRowsPerStrip(image.width),
                          int(std::clamp(cores, 1u, pngMaxThreads)));
}

} // namespace skyvale
