// The renderer's PNG files: the picture's exact pixels, its recipe in the text chunks,
// the BMP's names with .png.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/folder_fixture.h"

namespace fs = std::filesystem;

namespace {

// A decoded picture with blue first in each pixel, the byte order of a BMP, so that bgr can be
// compared with the result of bmpPixels() directly.
struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr; // rows top down, unpadded
    std::map<std::string, std::string> text;
};

// Nothing when the file does not decode as an 8-bit RGB PNG.
bool readPng(const fs::path& path, Png& out)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    // No error callbacks are given, so libpng reports a damaged file by jumping back here. setjmp
    // then returns non-zero, ok stays false and control still reaches the clean-up below.
    if (png && info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        // The file stores red first. The swap has to be asked for before png_read_png, which
        // applies it while reading the rows.
        png_set_bgr(png);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        // One byte a channel and three channels are what make 3 * width the length of a row in the
        // copy below.
        if (png_get_bit_depth(png, info) == 8 && png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB) {
            out.width = int(png_get_image_width(png, info));
            out.height = int(png_get_image_height(png, info));
            // The rows belong to info and are freed with it by png_destroy_read_struct, so they
            // are copied out first.
            png_bytepp rows = png_get_rows(png, info);
            for (int y = 0; y < out.height; ++y)
                out.bgr.insert(out.bgr.end(), rows[y], rows[y] + 3 * out.width);
            png_textp text = nullptr;
            const int count = png_get_text(png, info, &text, nullptr);
            for (int i = 0; i < count; ++i)
                out.text[text[i].key] = text[i].text;
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

// The BMP's pixels as top-down unpadded rows.
std::vector<uint8_t> bmpPixels(const std::string& bmp, int width, int height)
{
    // BMP rows are padded to a multiple of four bytes: 641 pixels take 1923 bytes and a stride of
    // 1924, while 640 pixels take exactly 1920.
    const int stride = (3 * width + 3) & ~3;
    std::vector<uint8_t> rows;
    // The file's first row is the bottom of the picture, so going from the last row back gives
    // top-down order. The pixels start after 54 bytes of headers.
    for (int y = height - 1; y >= 0; --y) {
        const char* row = bmp.data() + 54 + size_t(y) * stride;
        rows.insert(rows.end(), row, row + 3 * width);
    }
    return rows;
}

struct RendererPng : FolderTest {
    int run(const std::string& arguments)
    {
        // -1 stands for a shell that did not exit normally; it can never equal an expected exit
        // status.
        const int raw = std::system(
            ("cd '" + dir.string() + "' && '" + SKYVALE_EXE + "' " + arguments + " 2>/dev/null >/dev/null").c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
};

} // namespace

TEST_F(RendererPng, HoldsThePicturesPixelsAndRecipe)
{
    // Each case draws one picture twice: render makes the PNG, bmpRender the BMP it is compared
    // with. The width of 641 gives BMP rows with a padding byte, which must not turn up among the
    // PNG's pixels.
    const struct {
        const char* render;
        const char* png;
        const char* bmpRender;
        const char* bmp;
        const char* number;
        int width, height;
        const char* recipe;
    } cases[] = {
        {"render 12345 -o a.png", "a.png", "render 12345", "Skyvale12345.bmp", "12345", 640, 480,
         "image=12345 size=640x480"},
        {"render 7 --format png --size 641x243 --rendering composition", "Skyvale7-641x243.png",
         "render 7 --size 641x243 --rendering composition", "Skyvale7-641x243.bmp", "7", 641, 243,
         "image=7 size=641x243 rendering=composition"},
        {"render 8 --format png --size 641x243 --rendering recipe", "Skyvale8-641x243.png",
         "render 8 --size 641x243 --rendering recipe", "Skyvale8-641x243.bmp", "8", 641, 243,
         "image=8 size=641x243 rendering=recipe"},
        {"render 3-4 -d out --format png", "out/Skyvale4.png", "render 4 -o four.bmp", "four.bmp", "4", 640, 480,
         "image=4 size=640x480"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(c.render), 0) << c.render;
        ASSERT_EQ(run(c.bmpRender), 0) << c.bmpRender;
        Png png;
        ASSERT_TRUE(readPng(dir / c.png, png)) << c.png;
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        EXPECT_TRUE(png.bgr == bmpPixels(slurp(dir / c.bmp), c.width, c.height)) << c.render;
        const std::string n = c.number;
        // Looking up a missing text chunk gives an empty string, so the comparison fails instead
        // of throwing.
        EXPECT_EQ(png.text["Title"], "Skyvale " + n);
        EXPECT_EQ(png.text["Skyvale"], c.recipe);
        EXPECT_EQ(png.text["Software"], "Skyvale " SKYVALE_VERSION);
    }
    // The range case above compares picture 4 alone; the range's other picture must at least
    // exist.
    EXPECT_TRUE(fs::exists(dir / "out" / "Skyvale3.png"));
    // A sheet is PNG by default.
    ASSERT_EQ(run("sheet 1-3"), 0);
    Png sheet;
    ASSERT_TRUE(readPng(dir / "sheet.png", sheet));
    EXPECT_EQ(sheet.text["Title"], "Skyvale contact sheet");
    EXPECT_EQ(run("render 5 --format gif"), 2);
}
