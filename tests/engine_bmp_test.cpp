#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/dib_image.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

struct BmpFile : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("skyvale-bmp-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    size_t filesInDir() const { return size_t(std::distance(fs::directory_iterator(dir), {})); }
};

void paintRows(DibImage& image)
{
    std::memset(image.pixels, 0xEE, size_t(image.stride) * image.height + 1);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.putPixel(x, y, uint32_t((y << 16) | (x << 8) | 0x5A));
}

} // namespace

TEST_F(BmpFile, HeadersAndBottomUpRows)
{
    DibImage image;
    ASSERT_EQ(image.create(5, 3), 0);
    paintRows(image);
    const fs::path path = dir / "small.bmp";
    ASSERT_EQ(image.saveBmp(path.string().c_str()), 0);
    const auto b = readFile(path);
    ASSERT_EQ(b.size(), 54u + 3 * 16);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), 54u + 3 * 16);
    EXPECT_EQ(le32(b, 6), 0u);
    EXPECT_EQ(le32(b, 10), 54u);
    EXPECT_EQ(le32(b, 14), 40u);
    EXPECT_EQ(le32(b, 18), 5u);
    EXPECT_EQ(le32(b, 22), 3u); // positive: bottom-up
    EXPECT_EQ(b[26] | (b[27] << 8), 1);
    EXPECT_EQ(b[28] | (b[29] << 8), 24);
    for (size_t at = 30; at < 54; at += 4)
        EXPECT_EQ(le32(b, at), 0u) << at;
    for (int fileRow = 0; fileRow < 3; ++fileRow) {
        const int y = 2 - fileRow;
        const uint8_t* row = image.pixels + y * image.stride;
        EXPECT_TRUE(std::equal(row, row + 16, b.begin() + 54 + fileRow * 16)) << "row " << y;
    }
    EXPECT_EQ(b[54 + 15], 0xEE); // the row's end byte comes from memory
    EXPECT_EQ(image.header.biHeight, -3); // the image keeps its own header
}

TEST_F(BmpFile, FullScenePlacesTopLeftInLastRow)
{
    DibImage image;
    ASSERT_EQ(image.create(640, 480), 0);
    std::memset(image.pixels, 0, size_t(image.stride) * 480 + 1);
    image.putPixel(0, 0, 0x010203);
    image.putPixel(0, 479, 0x040506);
    const fs::path path = dir / "scene.bmp";
    ASSERT_EQ(image.saveBmp(path.string().c_str()), 0);
    const auto b = readFile(path);
    ASSERT_EQ(b.size(), 54u + 480 * 1920);
    EXPECT_EQ(le32(b, 2), 54u + 480 * 1920);
    EXPECT_EQ(b[54 + 479 * 1920], 0x03);
    EXPECT_EQ(b[54], 0x06);
    // Saving again over the same path gives the same file and leaves nothing else.
    ASSERT_EQ(image.saveBmp(path.string().c_str()), 0);
    EXPECT_EQ(readFile(path), b);
    EXPECT_EQ(filesInDir(), 1u);
}

TEST_F(BmpFile, MissingFolderFails)
{
    DibImage image;
    ASSERT_EQ(image.create(4, 4), 0);
    EXPECT_EQ(image.saveBmp((dir / "no-such-folder" / "x.bmp").string().c_str()), -1);
    EXPECT_EQ(filesInDir(), 0u);
}

TEST_F(BmpFile, FailedWriteKeepsTheExistingFileAndLeavesNoPart)
{
    const fs::path path = dir / "keep.bmp";
    {
        std::ofstream(path, std::ios::binary) << "precious";
    }
    DibImage image;
    ASSERT_EQ(image.create(640, 480), 0);
    std::memset(image.pixels, 1, size_t(image.stride) * 480 + 1);

    // A file-size limit makes the writes fail part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int result = image.saveBmp(path.string().c_str());
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(result, -1);
    const auto kept = readFile(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "precious");
    EXPECT_EQ(filesInDir(), 1u);
}

TEST(BmpDevice, FullDeviceFails)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    DibImage image;
    ASSERT_EQ(image.create(64, 64), 0);
    std::memset(image.pixels, 0, size_t(image.stride) * 64 + 1);
    EXPECT_EQ(image.saveBmp("/dev/full"), -1);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}
