// PNG output, read back with libpng's own reader: exact pixels (padded rows, real
// pictures), the text chunks, a sink that stops or throws, and what is refused.
#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontend/png_file.h"
#include "frontend/png_tuning.h"

using namespace skyvale;

namespace {

// Gathers what the sink is handed, piece by piece, into one file in memory. A failed write is only
// an EXPECT, so the bytes so far still come back and the caller's decoding reports them too.
std::vector<uint8_t> encoded(const DibImage& image, const std::vector<PngText>& text = {},
                             int level = defaultPngLevel)
{
    std::vector<uint8_t> file;
    const ByteSink sink = [&file](const uint8_t* data, size_t n) {
        file.insert(file.end(), data, data + n);
        return true;
    };
    EXPECT_TRUE(writePng(image, text, sink, level));
    return file;
}

// Copies of what libpng read, so it outlives libpng's structures. `text` and `textCompression` run
// in step: entry i of both is the same chunk.
struct Decoded {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    int interlace = 0;
    std::vector<uint8_t> rgb; // the rows, 3 * width bytes each
    std::vector<PngText> text;
    std::vector<int> textCompression;
};

// `at` is the next byte to read and never passes `size`, so `size - at` cannot wrap. After a full
// read it also tells whether bytes were left over.
struct Source {
    const uint8_t* data;
    size_t size;
    size_t at;
};

// libpng's read callback has no way to report a short read: it either delivers all n bytes or
// calls png_error, which does not return but jumps back to the setjmp in readAll.
void readSource(png_structp png, png_bytep out, size_t n)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (n > source->size - source->at)
        png_error(png, "read past the end of the file");
    std::memcpy(out, source->data + source->at, n);
    source->at += n;
}

// The whole file into libpng's own buffers; only plain data here, for the jump.
bool readAll(png_structp png, png_infop info, Source* source)
{
    // setjmp gives 0 on the first pass; an error inside the calls below lands here again with
    // another value. The jump runs no destructors, which is why the vectors and strings stay in
    // the caller.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, readSource);
    // Reads from the signature through the end chunk in one call. The identity transform leaves
    // the pixels as the file has them, so the header checks and the pixel comparison see what was
    // written.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

// Nothing when the file does not decode or has bytes after its end.
std::optional<Decoded> decoded(const std::vector<uint8_t>& file)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Source source{file.data(), file.size(), 0};
    std::optional<Decoded> result;
    // The order matters: `source.at` says something only once readAll has succeeded. Stopping
    // short of the file's size means bytes follow the end chunk.
    if (png && info && readAll(png, info, &source) && source.at == file.size()) {
        Decoded d;
        png_get_IHDR(png, info, &d.width, &d.height, &d.bitDepth, &d.colourType, &d.interlace, nullptr, nullptr);
        // The rows still belong to `info`, hence the copy into `d.rgb` before the structures go.
        png_bytepp rows = png_get_rows(png, info);
        for (png_uint_32 y = 0; y < d.height; ++y)
            d.rgb.insert(d.rgb.end(), rows[y], rows[y] + 3 * size_t(d.width));
        png_textp text = nullptr;
        const int count = png_get_text(png, info, &text, nullptr);
        for (int i = 0; i < count; ++i) {
            // Built with the length libpng gives, so that an empty value or one of 3000 characters
            // is taken whole.
            d.text.push_back({text[i].key, std::string(text[i].text, text[i].text_length)});
            d.textCompression.push_back(text[i].compression);
        }
        result = std::move(d);
    }
    // Reached after a failed read as well. It frees the rows and texts along with the structures,
    // so nothing in `result` may point into them.
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

// The image's pixels as red-green-blue rows without padding.
std::vector<uint8_t> rgbOf(const DibImage& image)
{
    std::vector<uint8_t> rgb;
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t* p = image.at(x, y);
            // A DIB pixel lies in memory as blue, green, red; a PNG wants red first, hence the
            // reversed indices.
            rgb.insert(rgb.end(), {p[2], p[1], p[0]});
        }
    return rgb;
}

// An ASSERT leaves only this function, so a file that does not decode ends the comparison but not
// the calling test. The pixels are compared inside EXPECT_TRUE to get one line on a mismatch
// instead of a dump of both vectors.
void expectSamePicture(const DibImage& image, const std::vector<uint8_t>& file)
{
    const auto d = decoded(file);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->width, png_uint_32(image.width));
    EXPECT_EQ(d->height, png_uint_32(image.height));
    EXPECT_EQ(d->bitDepth, 8);
    EXPECT_EQ(d->colourType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(d->interlace, PNG_INTERLACE_NONE);
    EXPECT_TRUE(d->rgb == rgbOf(image)) << "the decoded pixels differ";
}

// A pattern whose channels all differ, with the row padding set to something that
// would show if it leaked into the file.
void fillPattern(DibImage& image, int32_t width, int32_t height)
{
    ASSERT_EQ(image.create(width, height), ImageError::none);
    // Must come before the pixels are drawn: they then overwrite their own bytes, and just the
    // padding keeps 0xA5.
    std::memset(image.pixels(), 0xA5, size_t(image.stride) * size_t(image.height));
    // Pixel (1, 0) is 7 ^ 0 ^ (1 << 17) = 0x020007. The shifts are done unsigned, so bits pushed
    // off the top are simply dropped.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            image.putPixel(x, y, uint32_t(x * 7 + y * 131) ^ (uint32_t(x * y) << 8) ^ (uint32_t(x + 3 * y) << 17));
}

} // namespace

TEST(PngFile, PatternImagesComeBackExactlyAtEveryLevel)
{
    // DIB rows are padded to four bytes, so at three bytes a pixel these widths meet every amount
    // of padding: 641 and 1 need one byte, 2 needs two, 3 needs three and 4 none.
    const struct {
        int32_t width, height;
    } sizes[] = {{641, 3}, {1, 1}, {2, 5}, {3, 641}, {4, 4}};
    for (const auto& size : sizes) {
        DibImage image;
        fillPattern(image, size.width, size.height);
        for (int level : {0, 1, defaultPngLevel, 9}) {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) + " at level " +
                         std::to_string(level));
            expectSamePicture(image, encoded(image, {}, level));
        }
    }
}

// Strips deflated apart and joined into one stream: the last one short, one row each, one
// strip for the whole picture, more threads than strips; at the fastest, default and
// stored levels.
TEST(PngFile, PicturesInStripsComeBackExactly)
{
    // 50 rows make 50 strips of one row, or eight of 7 with a single row in the last (7 * 7 + 1),
    // or one strip at 50. At 64 the strip is taller than the picture, and 64 threads outnumber the
    // strips in every case.
    DibImage image;
    fillPattern(image, 37, 50);
    const std::vector<PngText> text = {{"Title", "strips"}};
    for (int32_t rows : {1, 7, 50, 64})
        for (int threads : {1, 3, 64})
            for (int level : {0, defaultPngLevel, 9}) {
                SCOPED_TRACE(std::to_string(rows) + " rows a strip on " + std::to_string(threads) +
                             " threads at level " + std::to_string(level));
                std::vector<uint8_t> file;
                const ByteSink sink = [&file](const uint8_t* data, size_t n) {
                    file.insert(file.end(), data, data + n);
                    return true;
                };
                ASSERT_TRUE(writePngStrips(image, text, sink, level, rows, threads));
                expectSamePicture(image, file);
                const auto d = decoded(file);
                // The fatal checks here guard the accesses below: `d` must hold a value and `text`
                // an entry before they are read.
                ASSERT_TRUE(d.has_value());
                ASSERT_EQ(d->text.size(), 1u);
                EXPECT_EQ(d->text[0].value, "strips");
            }
}

// A picture larger than the catalogue's goes in strips (the catalogue's size, either way
// up, in libpng's one stream), and both come back exactly.
TEST(PngFile, LargerPicturesGoInStripsAndComeBackExactly)
{
    // `strips` is the height divided by the rows per strip, rounded up. The last case is five full
    // strips and a sixth of just five rows.
    const struct {
        int32_t width, height;
        size_t strips; // 0: one stream
    } cases[] = {
        {640, 480, 0},
        {480, 640, 0},
        {641, 480, size_t((480 + pngRowsPerStrip(641) - 1) / pngRowsPerStrip(641))},
        {2000, 5 * pngRowsPerStrip(2000) + 5, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        DibImage image;
        fillPattern(image, c.width, c.height);
        const auto file = encoded(image);
        expectSamePicture(image, file);
        // Strips make an IDAT chunk each, after one of the stream's two-byte head and before
        // one of its checksum; libpng's stream fills chunks of its own size.
        std::vector<size_t> idat;
        // Starts past the 8-byte signature. A chunk is a 4-byte length, most significant byte
        // first, a 4-byte type, the data and a 4-byte CRC, so the next one is 12 + length further
        // on: a header chunk of 13 data bytes at 8 leads to 33. The condition keeps length and
        // type within the file.
        for (size_t at = 8; at + 8 <= file.size();) {
            const size_t length =
                size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
            if (std::memcmp(&file[at + 4], "IDAT", 4) == 0)
                idat.push_back(length);
            at += 12 + length;
        }
        // front() and back() below need at least one entry.
        ASSERT_FALSE(idat.empty());
        if (c.strips == 0) {
            EXPECT_NE(idat.front(), 2u) << "in strips";
        } else {
            // Two bytes are the zlib header and four its Adler-32 checksum, each in a chunk of its
            // own: six strips therefore make eight IDAT chunks.
            EXPECT_EQ(idat.front(), 2u);
            EXPECT_EQ(idat.back(), 4u);
            EXPECT_EQ(idat.size(), c.strips + 2);
        }
    }
    // A row is 3 * 640 bytes and one filter byte, 1921 in all, and 262144 / 1921 gives 136 rows. A
    // row of a million pixels is larger than the whole 262144, where the division gives 0, yet a
    // strip must have one row.
    EXPECT_EQ(pngRowsPerStrip(640), (1 << 18) / 1921);
    EXPECT_EQ(pngRowsPerStrip(1000000), 1);
}

TEST(PngFile, CataloguePicturesComeBackExactly)
{
    // One scene serves all three pictures, each drawn over the last, so each is encoded and
    // compared before the next is generated. 0 and 32767 are the ends of the catalogue.
    const SceneHandle scene = newScene();
    ASSERT_TRUE(scene);
    for (int32_t n : {0, 12345, 32767}) {
        SCOPED_TRACE("picture " + std::to_string(n));
        generateScene(*scene, n);
        expectSamePicture(sceneImage(*scene), encoded(sceneImage(*scene), {{"Title", "Picture " + std::to_string(n)}}));
    }
}

TEST(PngFile, TextChunksComeBackWithTheirKeysAndValues)
{
    DibImage image;
    fillPattern(image, 5, 2);
    // The edges of what is accepted: 79 characters is the longest key (80 is refused further
    // down), a value may be empty or hold a line break, and a key may come twice.
    const std::vector<PngText> text = {
        {"Software", "Skyvale"},
        {"Comment", "two\nlines"},
        {"a b", ""},
        {std::string(79, 'k'), std::string(3000, 'v')},
        {"\xE9t\xE9", "caf\xE9 \xFF"}, // Latin-1 throughout
        {"Comment", "a second one with the same key"},
    };
    const auto d = decoded(encoded(image, text));
    ASSERT_TRUE(d.has_value());
    // Chunks are matched by position, so this also shows that they keep their order and that the
    // two with the key "Comment" are not merged.
    ASSERT_EQ(d->text.size(), text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        EXPECT_EQ(d->text[i].key, text[i].key);
        EXPECT_EQ(d->text[i].value, text[i].value);
        EXPECT_EQ(d->textCompression[i], PNG_TEXT_COMPRESSION_NONE) << "not a tEXt chunk: " << text[i].key;
    }
    EXPECT_TRUE(d->rgb == rgbOf(image));
}

TEST(PngFile, ASinkThatRefusesStopsTheWritingAtOnce)
{
    DibImage image;
    fillPattern(image, 641, 40);
    const std::vector<PngText> text = {{"Comment", "refused"}};
    // Both ways of writing go through the same checks. 40 rows at 6 a strip make seven strips, the
    // last of four rows, shared by three threads.
    const struct {
        const char* what;
        std::function<bool(const ByteSink&)> write;
    } writers[] = {
        {"rows", [&](const ByteSink& sink) { return writePng(image, text, sink); }},
        {"strips", [&](const ByteSink& sink) { return writePngStrips(image, text, sink, defaultPngLevel, 6, 3); }},
    };
    for (const auto& writer : writers) {
        SCOPED_TRACE(writer.what);
        size_t calls = 0;
        // Counts and accepts: `++calls > 0` is true at every call. This first run finds out how
        // many calls a complete file takes, which the refusals below are placed by.
        const ByteSink counter = [&calls](const uint8_t*, size_t) { return ++calls > 0; };
        ASSERT_TRUE(writer.write(counter));
        const size_t total = calls;
        // With more than four calls the four refusal points are all different: a total of 5 gives
        // 0, 1, 2 and 4.
        ASSERT_GT(total, 4u);

        // The signature, the first chunk, somewhere among the image data, the last bytes.
        for (size_t refusal : {size_t(0), size_t(1), total / 2, total - 1}) {
            SCOPED_TRACE("refused at call " + std::to_string(refusal));
            size_t seen = 0;
            // Accepts the first `refusal` calls and refuses from then on, still counting. Refusing
            // at call 1 accepts call 0, so `seen` must end at 2; a further call would make it 3.
            const ByteSink refusing = [&seen, refusal](const uint8_t*, size_t) { return seen++ < refusal; };
            EXPECT_FALSE(writer.write(refusing));
            EXPECT_EQ(seen, refusal + 1) << "the sink was called after it refused";
        }
    }
}

TEST(PngFile, WhatTheSinkThrowsComesThroughAndNothingFollows)
{
    DibImage image;
    fillPattern(image, 64, 64);
    size_t seen = 0;
    const ByteSink throwing = [&seen](const uint8_t*, size_t) -> bool {
        // Throws at the third call alone. A call after that would return normally and raise `seen`
        // to 4, so the checks below would notice it.
        if (++seen == 3)
            throw std::runtime_error("disk on fire");
        return true;
    };
    EXPECT_THROW(writePng(image, {}, throwing), std::runtime_error);
    EXPECT_EQ(seen, 3u);
    seen = 0;
    // 64 rows at 5 a strip make 13 strips for four threads. The exception has to arrive on the
    // calling thread, since EXPECT_THROW catches nothing thrown on another.
    EXPECT_THROW(writePngStrips(image, {}, throwing, defaultPngLevel, 5, 4), std::runtime_error);
    EXPECT_EQ(seen, 3u);
}

TEST(PngFile, RefusesWhatItCannotWriteAndWritesNothingThen)
{
    // Three ways to have no pixels: never created, and created with one side 0. create() accepts a
    // zero side, so the refusal has to come from the writers.
    DibImage none;
    DibImage noWidth;
    ASSERT_EQ(noWidth.create(0, 5), ImageError::none);
    DibImage noHeight;
    ASSERT_EQ(noHeight.create(5, 0), ImageError::none);
    DibImage tiny;
    fillPattern(tiny, 2, 2);
    DibImage tooWide; // past libpng's limit of a million pixels a row: libpng itself fails
    ASSERT_EQ(tooWide.create(1000001, 1), ImageError::none);

    // The images are held by reference and must outlive the table. The key with a tab stands third
    // on purpose: with no sink call allowed, every key has to be checked before the signature goes
    // out.
    const struct {
        const char* what;
        const DibImage& image;
        std::vector<PngText> text;
        int level;
    } cases[] = {
        {"no pixels", none, {}, defaultPngLevel},
        {"no width", noWidth, {}, defaultPngLevel},
        {"no height", noHeight, {}, defaultPngLevel},
        {"too wide", tooWide, {}, defaultPngLevel},
        {"empty key", tiny, {{"", "x"}}, defaultPngLevel},
        {"80-character key", tiny, {{std::string(80, 'k'), "x"}}, defaultPngLevel},
        {"bad key after good ones", tiny, {{"Title", "x"}, {"Comment", "y"}, {"tab\tkey", "z"}}, defaultPngLevel},
        {"leading space", tiny, {{" key", "x"}}, defaultPngLevel},
        {"trailing space", tiny, {{"key ", "x"}}, defaultPngLevel},
        {"doubled space", tiny, {{"a  b", "x"}}, defaultPngLevel},
        {"delete character", tiny, {{"a\x7F", "x"}}, defaultPngLevel},
        {"no-break space", tiny, {{"a\xA0z", "x"}}, defaultPngLevel},
        {"NUL in the key", tiny, {{std::string("a\0b", 3), "x"}}, defaultPngLevel},
        {"NUL in the value", tiny, {{"key", std::string("a\0b", 3)}}, defaultPngLevel},
        {"level below 0", tiny, {}, -1},
        {"level above 9", tiny, {}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Not reset between the two writers: neither may call the sink, so it stays 0 through
        // both.
        size_t calls = 0;
        const ByteSink counter = [&calls](const uint8_t*, size_t) { return ++calls > 0; };
        EXPECT_FALSE(writePng(c.image, c.text, counter, c.level));
        EXPECT_EQ(calls, 0u);
        EXPECT_FALSE(writePngStrips(c.image, c.text, counter, c.level, 1, 2));
        EXPECT_EQ(calls, 0u);
    }
    size_t calls = 0;
    const ByteSink counter = [&calls](const uint8_t*, size_t) { return ++calls > 0; };
    // An otherwise valid picture, so the refusal comes from the 0 rows a strip alone.
    EXPECT_FALSE(writePngStrips(tiny, {}, counter, defaultPngLevel, 0, 2)) << "no rows a strip";
    EXPECT_EQ(calls, 0u);
}
