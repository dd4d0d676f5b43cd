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
};

std::vector<GoldenEntry> readManifest()
{
    std::vector<GoldenEntry> entries;
    std::ifstream in(SKYVALE_GOLDEN_MANIFEST);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        GoldenEntry e{};
        std::string hex;
        fields >> e.imageNumber >> hex;
        e.digest = std::stoull(hex, nullptr, 16);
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
    for (const auto& e : entries) {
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
}

TEST(Golden, PicturesMatchTheManifest)
{
    const auto entries = readManifest();
    ASSERT_FALSE(entries.empty());
    const std::unique_ptr<Scene> owned = newTestScene();
    ASSERT_TRUE(owned);
    Scene& scene = *owned;
    int mismatches = 0;
    for (const auto& e : entries) {
        int32_t n = e.imageNumber;
        generateScene(scene, n);
        const uint64_t digest = pictureDigest(scene.image);
        if (digest != e.digest && ++mismatches <= 10)
            ADD_FAILURE() << "picture " << e.imageNumber << ": digest " << std::hex << digest << ", recorded "
                          << e.digest << " (skyvale trace " << std::dec << e.imageNumber
                          << " shows the steps)";
    }
    EXPECT_EQ(mismatches, 0);
}
