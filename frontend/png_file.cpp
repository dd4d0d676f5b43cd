// PNG output through libpng. libpng reports every error by a longjmp back into
// encode(), so that function holds nothing with a destructor, and the C++ objects
// (the text table, a sink's exception) live in the caller's frame, which no jump leaves.
#include "frontend/png_file.h"

#include <climits>
#include <exception>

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

bool encode(png_structp png, png_infop info, Output* out, const DibImage& image, png_text* text, int textCount,
            int level, int filters)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, onWrite, onFlush);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (textCount > 0)
        png_set_text(png, info, text, textCount);
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_write_info(png, info);
    png_set_bgr(png); // the image's rows are blue-green-red and go in as they are
    for (int32_t y = 0; y < image.height; ++y)
        png_write_row(png, image.at(0, y));
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool writePngFiltered(const DibImage& image, const std::vector<PngText>& text, const ByteSink& sink, int level,
                      int filters)
{
    if (!image.pixels() || image.width <= 0 || image.height <= 0 || level < 0 || level > 9 || text.size() > INT_MAX)
        return false;
    std::vector<png_text> chunks(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // libpng measures the value with strlen: a NUL would cut it short.
        if (!validPngKeyword(text[i].key) || text[i].value.find('\0') != std::string::npos)
            return false;
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[i].key = const_cast<char*>(text[i].key.c_str()); // libpng copies both
        chunks[i].text = const_cast<char*>(text[i].value.c_str());
        chunks[i].text_length = text[i].value.size();
    }

    Output out{&sink, nullptr};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    const bool done = info && encode(png, info, &out, image, chunks.data(), int(chunks.size()), level, filters);
    png_destroy_write_struct(&png, &info);
    if (out.thrown)
        std::rethrow_exception(out.thrown);
    return done;
}

bool writePng(const DibImage& image, const std::vector<PngText>& text, const ByteSink& sink, int level)
{
    return writePngFiltered(image, text, sink, level, defaultPngFilters);
}

} // namespace skyvale
