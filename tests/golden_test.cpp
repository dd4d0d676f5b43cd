// Every build must paint the catalogue's sample pictures byte for byte as recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/scene.h"
#include "skyvale/skyvale.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

// One manifest line. The default size stands unless the line names its own, so the reader must
// fill in only what it finds.
struct GoldenEntry {
    int32_t imageNumber;
    uint64_t digest;
    int32_t width = catalogueWidth; // a third column WxH records another size
    int32_t height = catalogueHeight;
};

// Parses lines of a decimal picture number, a hexadecimal digest and an optional size. A file that
// cannot be opened yields an empty list, which both tests reject; a malformed digest or size makes
// the conversion throw, which fails the test.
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
        std::string hex, size;
        fields >> e.imageNumber >> hex;
        e.digest = std::stoull(hex, nullptr, 16);
        // Without a third field this extraction fails and the catalogue size stays. A field of
        // 800x600 has its x at index 3 and splits into 800 and 600.
        if (fields >> size) {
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
        // Other sizes count only towards the size checks below; the variety of pictures must come
        // from entries at the catalogue's own size.
        if (e.width != catalogueWidth || e.height != catalogueHeight)
            continue;
        numbers.insert(e.imageNumber);
        PictureDescription picture;
        ASSERT_TRUE(describePicture(e.imageNumber, picture));
        kinds.insert(static_cast<int32_t>(picture.state.landKind));
        days.insert(picture.state.isDay);
        compositions.insert(picture.galaxyAndPlanets);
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
    // Workers with a scene each share the pictures out (the -O0 builds are slow); the
    // digests are compared here, on the test's own thread.
    std::vector<uint64_t> digests(entries.size(), 0);
    // Chars rather than bools, because vector<bool> packs its elements into shared words and
    // workers setting neighbouring entries would race.
    std::vector<char> painted(entries.size(), 0);
    std::atomic<size_t> nextEntry{0};
    const auto work = [&] {
        std::unique_ptr<Scene> scene;
        // fetch_add hands each index to exactly one worker, so the result slots need no lock. A
        // worker stops at the first index past the end.
        for (size_t i; (i = nextEntry.fetch_add(1)) < entries.size();) {
            const GoldenEntry& e = entries[i];
            // A scene is kept while the size stays the same, so runs of equal sizes in the
            // manifest save allocations.
            if (!scene || scene->width != e.width || scene->height != e.height) {
                scene = std::make_unique<Scene>();
                if (scene->create(e.width, e.height) != 0) {
                    // Dropping the failed scene makes the next entry start afresh. This entry's
                    // painted flag stays 0, which the comparison below reports.
                    scene.reset();
                    continue;
                }
            }
            int32_t n = e.imageNumber;
            generateScene(*scene, n);
            digests[i] = pictureDigest(scene->image);
            painted[i] = 1;
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; the clamp then leaves one
    // worker. The test's own thread is one of them, so a count of 4 starts three threads.
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> threads;
    for (unsigned w = 1; w < workers; ++w)
        threads.emplace_back(work);
    work();
    // Joining makes the workers' writes visible here, so the results must not be read earlier.
    for (std::thread& t : threads)
        t.join();

    int mismatches = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const GoldenEntry& e = entries[i];
        ASSERT_TRUE(painted[i]) << "no scene for " << e.width << "x" << e.height;
        // Only a mismatch raises the count, and only the first ten are described: with 12 wrong
        // pictures, ten are listed and the final check still shows 12.
        if (digests[i] != e.digest && ++mismatches <= 10)
            ADD_FAILURE() << "picture " << e.imageNumber << " at " << e.width << "x" << e.height << ": digest "
                          << std::hex << digests[i] << ", recorded " << e.digest << " (skyvale trace " << std::dec
                          << e.imageNumber << " shows the steps)";
    }
    EXPECT_EQ(mismatches, 0);
}
