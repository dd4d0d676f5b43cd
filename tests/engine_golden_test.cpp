// Every build must paint the catalogue's sample pictures byte for byte as recorded.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "skyvale/skyvale.h"
#include "tests/scene_fixture.h"

namespace {

struct GoldenEntry {
    int32_t imageNumber;
    uint64_t digest;
    int32_t width = catalogueWidth; // a third column WxH records another size
    int32_t height = catalogueHeight;
};

// Each line that is neither blank nor a # comment holds a picture number, a digest in hex and,
// optionally, a size. A manifest that cannot be opened gives an empty list rather than an error,
// so both tests check the number of entries before anything else.
std::vector<GoldenEntry> readManifest()
{
    std::vector<GoldenEntry> entries;
    std::ifstream in(SKYVALE_GOLDEN_MANIFEST);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        // The empty braces keep the default width and height, so a line without a third column
        // stands for the catalogue size.
        GoldenEntry e{};
        std::string hex, size;
        fields >> e.imageNumber >> hex;
        e.digest = std::stoull(hex, nullptr, 16);
        if (fields >> size) {
            // In 1920x1440 the x is at index 4: the characters before it give the width, those
            // after it the height.
            const size_t x = size.find('x');
            e.width = std::stoi(size.substr(0, x));
            e.height = std::stoi(size.substr(x + 1));
        }
        entries.push_back(e);
    }
    return entries;
}

} // namespace

TEST(Golden, ManifestCoversTheCatalogue)
{
    const auto entries = readManifest();
    ASSERT_GE(entries.size(), 512u);
    std::set<int32_t> numbers, kinds, compositions, days;
    std::set<std::pair<int32_t, int32_t>> sizes;
    for (const auto& e : entries) {
        sizes.insert({e.width, e.height});
        // Entries of other sizes count towards the set of sizes alone; numbers, land kinds,
        // compositions and day or night must be covered at the catalogue size.
        if (e.width != catalogueWidth || e.height != catalogueHeight)
            continue;
        numbers.insert(e.imageNumber);
        PictureDescription picture;
        ASSERT_TRUE(describePicture(e.imageNumber, picture));
        kinds.insert(picture.state.landKind);
        days.insert(picture.state.isDay);
        compositions.insert(picture.d);
    }
    for (int32_t n : {0, 1, 12345, 32767})
        EXPECT_TRUE(numbers.count(n)) << n;
    EXPECT_EQ(kinds.size(), 4u);
    EXPECT_EQ(compositions.size(), 3u);
    EXPECT_EQ(days.size(), 2u);
    // Portrait, ultrawide and both extremes of the supported sizes too.
    EXPECT_GE(sizes.size(), 6u);
    EXPECT_TRUE(sizes.count({smallestWidth, smallestHeight}));
}

TEST(Golden, PicturesMatchTheManifest)
{
    const auto entries = readManifest();
    ASSERT_FALSE(entries.empty());
    std::unique_ptr<Scene> owned = newTestScene();
    ASSERT_TRUE(owned);
    int mismatches = 0;
    for (const auto& e : entries) {
        // One scene is reused while the size stays the same, so a digest must owe nothing to the
        // picture painted before it.
        if (owned->width != e.width || owned->height != e.height) {
            owned = std::make_unique<Scene>();
            ASSERT_EQ(createScene(*owned, e.width, e.height), 0) << e.width << "x" << e.height;
        }
        Scene& scene = *owned;
        int32_t n = e.imageNumber;
        generateScene(scene, n);
        const uint64_t digest = pictureDigest(scene.image);
        // The counter rises only when the digests differ. After ten messages the counting goes on
        // silently, and the final check reports the total.
        if (digest != e.digest && ++mismatches <= 10)
            ADD_FAILURE() << "picture " << e.imageNumber << " at " << e.width << "x" << e.height << ": digest " << std::hex << digest << ", recorded "
                          << e.digest << " (skyvale trace " << std::dec << e.imageNumber
                          << " shows the steps)";
    }
    EXPECT_EQ(mismatches, 0);
}
