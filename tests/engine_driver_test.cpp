/*
 * Checks the scene driver as a whole: picture numbers, the order of its steps, cancelling, memory
 * failures and digests. A StepObserver hears the steps by name during a render, and at that point
 * it can record them, read the generator, set the cancel flag or wait for another thread. Finished
 * pictures are compared by pictureDigest, with an earlier render or with the list read from the
 * catalogue file. Tests that use the list first assert 32768 entries, so a missing or short file
 * fails there and not in a later lookup.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "driver/scene_driver.h"
#include "skyvale/skyvale.h"
#include "tests/failing_allocator.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

struct Driver : SceneTest {
    std::vector<std::string> steps;
    StepObserver recorder = [this](const char* s) { steps.emplace_back(s); };
};

// The options hold only the observer's address, so the observer must outlive them. One converted
// from a lambda inside the generateScene call lasts to the end of that statement; options kept in
// a variable need an observer that lives as long.
RenderOptions withObserver(const StepObserver& observer, const std::atomic<int32_t>* flags = nullptr)
{
    RenderOptions options;
    options.observer = &observer;
    options.cancelFlags = flags;
    return options;
}

uint32_t fakeTickSource() { return 0xABC00021; } // low 15 bits 33

// The stored digest of every catalogue picture.
std::map<int32_t, uint64_t> catalogueDigests()
{
    std::map<int32_t, uint64_t> digests;
    std::ifstream in(SKYVALE_CATALOGUE);
    int32_t n = 0;
    std::string digest;
    // Each entry is a decimal number followed by a hexadecimal digest. If the file cannot be
    // opened, the first read fails and the map stays empty.
    while (in >> n >> digest)
        digests[n] = std::stoull(digest, nullptr, 16);
    return digests;
}

} // namespace

TEST(TickRule, RotatesLow15BitsRightByFive)
{
    // The low five bits move up to bits 10 to 14 and the ten above them move down by five: 1
    // becomes 1 << 10 = 1024 and 32 becomes 1. Higher bits are dropped, so the last case gives the
    // same as 1.
    const struct { uint32_t ticks; int32_t number; } cases[] = {
        {1, 1024}, {32, 1}, {33, 1025}, {0x7FFF, 32767}, {0, 0}, {0x12340000u | 1, 1024}};
    for (auto c : cases)
        EXPECT_EQ(imageNumberFromTicks(c.ticks), c.number) << c.ticks;
}

TEST_F(Driver, SameNumberSamePicture)
{
    int32_t n = 4711;
    generateScene(scene, n);
    const uint64_t first = pictureDigest(scene.image);
    // Another picture in between, so that anything the scene carries over from 1234 would show in
    // the second 4711.
    n = 1234;
    generateScene(scene, n);
    n = 4711;
    generateScene(scene, n);
    EXPECT_EQ(pictureDigest(scene.image), first);
    EXPECT_EQ(n, 4711);
}

// The tick source's low 15 bits are 33, which gives 33 >> 5 = 1 plus 1 << 10 = 1024, hence 1025.
// That number is written back into n, and passing it directly must repeat the picture.
TEST_F(Driver, MinusOneTakesTheTickCount)
{
    RenderOptions options = withObserver(recorder);
    options.ticks = fakeTickSource;
    int32_t n = -1;
    generateScene(scene, n, options);
    EXPECT_EQ(n, 1025);
    const uint64_t viaTicks = pictureDigest(scene.image);
    int32_t direct = 1025;
    generateScene(scene, direct);
    EXPECT_EQ(pictureDigest(scene.image), viaTicks);
}

TEST_F(Driver, StepsFollowTheComposition)
{
    // 12345 draws d = 0, e = 0; 32767 draws d = 2, e = 1.
    int32_t n = 12345;
    generateScene(scene, n, withObserver(recorder));
    EXPECT_EQ(steps, (std::vector<std::string>{"setup", "compose", "sky", "comet1", "bigplanet", "moons", "clouds",
                                               "suns", "comet2", "landscape"}));
    steps.clear();
    n = 32767;
    generateScene(scene, n, withObserver(recorder));
    EXPECT_EQ(steps, (std::vector<std::string>{"setup", "compose", "sky", "galaxy", "comet1", "suns", "clouds",
                                               "comet2", "landscape"}));
}

TEST_F(Driver, ComposeStepFollowsTwoDraws)
{
    uint32_t atSetup = 0, atCompose = 0;
    StepObserver probe = [&](const char* s) {
        if (std::string(s) == "setup")
            atSetup = scene.random.state;
        if (std::string(s) == "compose")
            atCompose = scene.random.state;
    };
    int32_t n = 12345;
    generateScene(scene, n, withObserver(probe));
    // Goes back to the state seen at setup and draws twice by hand; arriving at the state seen at
    // compose shows that two draws separate the steps.
    scene.random.state = atSetup;
    scene.nextRandom();
    scene.nextRandom();
    EXPECT_EQ(scene.random.state, atCompose);
}

TEST_F(Driver, CancelBeforeStartLeavesBlackAndNumber)
{
    // Starts from a non-zero fill, row padding included, so that the zeros checked at the end must
    // have been written by the cancelled call.
    std::memset(scene.image.pixels(), 0x55, size_t(scene.image.stride) * scene.image.height);
    std::atomic<int32_t> flags{1};
    scene.seedRandom(777);
    int32_t n = -1;
    generateScene(scene, n, withObserver(recorder, &flags));
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(scene.random.state, 777u);
    for (size_t i = 0; i < size_t(scene.image.stride) * scene.image.height; ++i)
        ASSERT_EQ(scene.image.pixels()[i], 0) << i;
}

TEST_F(Driver, CancelDuringSkyStillDrawsGalaxyThenStops)
{
    std::atomic<int32_t> flags{0};
    StepObserver cancelAfterSky = [&](const char* s) {
        steps.emplace_back(s);
        if (std::string(s) == "sky")
            flags.store(1);
    };
    int32_t n = 32767; // d = 2: the galaxy is chosen
    generateScene(scene, n, withObserver(cancelAfterSky, &flags));
    // The flag is set while the sky is announced, yet the galaxy still follows; the stop comes
    // before comet1, the next step for this number.
    EXPECT_EQ(steps, (std::vector<std::string>{"setup", "compose", "sky", "galaxy"}));
    steps.clear();
    flags.store(2); // only bit 0 cancels
    generateScene(scene, n, withObserver(recorder, &flags));
    EXPECT_EQ(steps.back(), "landscape");
}

// At another size the flags reach the catalogue picture under it and the painting of
// its record: set before the start, nothing is painted; set during the sky, no later
// step is painted; bit 1 alone stops nothing.
TEST(DriverAtOtherSizes, CancelStopsThePictureAtTheNextStep)
{
    Scene scene;
    ASSERT_EQ(scene.create(800, 600), 0);
    std::vector<std::string> steps;
    std::atomic<int32_t> flags{1};
    StepObserver cancelAfterSky = [&](const char* s) {
        steps.emplace_back(s);
        if (std::string(s) == "sky")
            flags.store(1);
    };
    int32_t n = 32767;
    generateScene(scene, n, withObserver(cancelAfterSky, &flags));
    EXPECT_TRUE(steps.empty());
    const size_t bytes = size_t(scene.image.stride) * size_t(scene.image.height);
    EXPECT_EQ(std::count(scene.image.pixels(), scene.image.pixels() + bytes, 0), ptrdiff_t(bytes));

    flags.store(0);
    generateScene(scene, n, withObserver(cancelAfterSky, &flags));
    // Unlike at the catalogue's size, the galaxy does not follow here: the stop comes directly
    // after the sky.
    EXPECT_EQ(steps, (std::vector<std::string>{"setup", "compose", "sky"}));
    const uint64_t skyOnly = pictureDigest(scene.image);

    steps.clear();
    flags.store(2);
    StepObserver recorder = [&](const char* s) { steps.emplace_back(s); };
    generateScene(scene, n, withObserver(recorder, &flags));
    EXPECT_EQ(steps.back(), "landscape");
    EXPECT_NE(pictureDigest(scene.image), skyOnly);
}

TEST(DriverWithoutBuffers, ReturnsAtOnce)
{
    Scene scene;
    int32_t n = 5;
    generateScene(scene, n);
    EXPECT_EQ(scene.image.pixels(), nullptr);
    EXPECT_EQ(scene.create(catalogueWidth, catalogueHeight), 0);
    EXPECT_EQ(scene.create(catalogueWidth, catalogueHeight), -1); // already has pixels
    EXPECT_EQ(scene.state.xMax, 639);
    EXPECT_EQ(scene.state.yMax, 479);
    scene.image.release();
    EXPECT_EQ(scene.image.pixels(), nullptr);
}

// What a front end holds: a scene with an image of the size asked for, or nothing at all.
TEST(FaceScene, HasAnImageOfTheSizeOrIsEmpty)
{
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1080, 1920}}) {
        const SceneHandle scene = newScene(width, height);
        ASSERT_TRUE(scene);
        const DibImage& image = sceneImage(*scene);
        EXPECT_NE(image.pixels(), nullptr);
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
        int32_t n = 5;
        generateScene(*scene, n);
        EXPECT_EQ(skippedSteps(*scene), 0);
    }
    // The range from 1 to SIZE_MAX covers every request of at least one byte until the test ends.
    // newScene must then return an empty handle, not a scene without pixels.
    const FailAllocations fail(1, SIZE_MAX);
    EXPECT_FALSE(newScene(640, 480));
}

// Two scenes rendered at the same time on two threads: both have set up before
// either paints a layer, and each comes out as the catalogue has it.
TEST(DriverThreads, TwoScenesAtOnceGiveTheCatalogueDigests)
{
    const std::map<int32_t, uint64_t> catalogue = catalogueDigests();
    ASSERT_EQ(catalogue.size(), 32768u);
    const int32_t numbers[2] = {12345, 4711};
    uint64_t digests[2] = {};
    // The thread that reports setup first waits here for the other. If the scenes shared any
    // state, the second setup could overwrite it before the first picture is painted, and a digest
    // would differ.
    std::barrier bothSetUp(2);
    auto render = [&](int k) {
        const std::unique_ptr<Scene> scene = newTestScene();
        if (!scene)
            return;
        const StepObserver meet = [&](const char* step) {
            if (std::string(step) == "setup")
                bothSetUp.arrive_and_wait();
        };
        int32_t n = numbers[k];
        generateScene(*scene, n, withObserver(meet));
        digests[k] = pictureDigest(scene->image);
    };
    std::thread first(render, 0), second(render, 1);
    first.join();
    second.join();
    EXPECT_EQ(digests[0], catalogue.at(numbers[0]));
    EXPECT_EQ(digests[1], catalogue.at(numbers[1]));
}

// A step that cannot get its scratch memory is left out, and the scene says so: a
// picture that differs from the catalogue always carries the record, and the next
// picture starts with a clean one.
TEST_F(Driver, StepsWithoutMemoryAreCountedNotHidden)
{
    const std::map<int32_t, uint64_t> catalogue = catalogueDigests();
    ASSERT_EQ(catalogue.size(), 32768u);
    int pictures = 0, skipped = 0, differing = 0;
    for (int32_t number = 0; number < 48; ++number) {
        int32_t n = number;
        {
            // Everything below the size of the image fails.
            FailAllocations fail(1, size_t(scene.image.stride) * size_t(scene.image.height) - 1);
            // The limit is one byte below the image's own size, so larger scratch requests still
            // succeed. The failures end with this inner block, before the same picture is made
            // again with memory available.
            generateScene(scene, n);
        }
        ++pictures;
        skipped += scene.skippedSteps > 0;
        if (pictureDigest(scene.image) != catalogue.at(number)) {
            ++differing;
            EXPECT_GT(scene.skippedSteps, 0) << number;
        }
        generateScene(scene, n);
        EXPECT_EQ(scene.skippedSteps, 0) << number;
        EXPECT_EQ(pictureDigest(scene.image), catalogue.at(number)) << number;
    }
    // Of 48 pictures more than 24 must differ; with fewer, the forced failures would hardly be
    // testing the record above.
    EXPECT_GT(differing, pictures / 2) << "nearly every picture has a step with scratch memory";
    // A skipped step may happen to leave the picture unchanged, so this count can be the larger
    // one but never the smaller.
    EXPECT_GE(skipped, differing);
}

TEST(Describe, MatchesSetUpAndCompositionWithoutPainting)
{
    const std::unique_ptr<Scene> scene = newTestScene();
    ASSERT_TRUE(scene);
    for (int32_t n : {0, 12345, 32767}) {
        PictureDescription d;
        ASSERT_TRUE(describePicture(n, d));
        // Rebuilds by hand what the description must hold. The order matters: drawComposition
        // continues from the generator state that setupScene leaves.
        scene->seedRandom(uint32_t(n));
        setupScene(*scene);
        EXPECT_EQ(d.poolCursor, scene->noise.poolCursor) << n;
        const Composition c = drawComposition(*scene);
        EXPECT_EQ(d.imageNumber, n);
        EXPECT_EQ(std::memcmp(&d.state, &scene->state, sizeof d.state), 0) << n;
        EXPECT_EQ(d.galaxyAndPlanets, c.d) << n;
        EXPECT_EQ(d.sunsBehindPlanets, c.e) << n;
    }
}

// The digests made together are each picture's own: for groups of four of one size,
// a group with a picture of another size in it, and the ones left over.
TEST(Digest, TogetherEqualsOneAtATime)
{
    // Taken four at a time, the eleven sizes give one uniform group, one mixed group (5 x 3, 33 x
    // 7, 7 x 33, 1 x 1) and three pictures left over.
    const struct { int32_t width, height; } sizes[] = {{33, 7}, {33, 7}, {33, 7}, {33, 7}, {5, 3},  {33, 7},
                                                       {7, 33}, {1, 1}, {33, 7}, {33, 7}, {33, 7}};
    const size_t count = std::size(sizes);
    std::vector<std::unique_ptr<DibImage>> images;
    uint32_t seed = 99;
    for (auto size : sizes) {
        auto image = std::make_unique<DibImage>();
        ASSERT_EQ(image->create(size.width, size.height), ImageError::none);
        for (int32_t i = 0; i < image->stride * image->height; ++i) {
            seed = seed * 1103515245u + 12345u;
            image->pixels()[i] = uint8_t(seed >> 23);
        }
        images.push_back(std::move(image));
    }
    std::vector<const DibImage*> pointers;
    for (const auto& image : images)
        pointers.push_back(image.get());
    for (size_t n = 0; n <= count; ++n) {
        // One element more than needed, holding a marker that a write past n would destroy.
        std::vector<uint64_t> together(n + 1, 0x5555);
        pictureDigests(pointers.data(), n, together.data());
        for (size_t k = 0; k < n; ++k)
            EXPECT_EQ(together[k], pictureDigest(*images[k])) << k << " of " << n;
        EXPECT_EQ(together[n], 0x5555u) << "wrote past " << n;
    }
    // Two pictures that differ in one byte, in every position of a group, differ.
    uint64_t digests[4];
    pictureDigests(pointers.data(), 4, digests);
    for (size_t k = 0; k < 4; ++k) {
        // A row of 33 pixels has 99 bytes of colour, so byte 17 belongs to the picture and not to
        // the row's padding.
        images[k]->pixels()[17] ^= 1;
        uint64_t changed[4];
        pictureDigests(pointers.data(), 4, changed);
        for (size_t j = 0; j < 4; ++j)
            EXPECT_EQ(changed[j] != digests[j], j == k) << k << " " << j;
        // The second flip restores the byte, so the next round again differs in one picture only.
        images[k]->pixels()[17] ^= 1;
    }
}
