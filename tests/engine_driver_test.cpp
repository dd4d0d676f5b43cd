#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/random.h"
#include "driver/scene_driver.h"
#include "engine/scene.h"

namespace {

struct Driver : SceneTest {
    static void SetUpTestSuite() { ASSERT_EQ(initSceneBuffers(640, 480), 0); }
    static void TearDownTestSuite() { freeSceneBuffers(); }
    void TearDown() override { setTickSource(nullptr); }

    std::vector<std::string> steps;
    StepObserver recorder = [this](const char* s) { steps.emplace_back(s); };
};

uint32_t fakeTicks = 0;
uint32_t fakeTickSource() { return fakeTicks; }

} // namespace

TEST(TickRule, RotatesLow15BitsRightByFive)
{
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
    n = 1234;
    generateScene(scene, n);
    n = 4711;
    generateScene(scene, n);
    EXPECT_EQ(pictureDigest(scene.image), first);
    EXPECT_EQ(n, 4711);
}

TEST_F(Driver, MinusOneTakesTheTickCount)
{
    fakeTicks = 0xABC00021; // low 15 bits 33
    setTickSource(fakeTickSource);
    int32_t n = -1;
    generateScene(scene, n, nullptr, &recorder);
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
    generateScene(scene, n, nullptr, &recorder);
    EXPECT_EQ(steps, (std::vector<std::string>{"setup", "compose", "sky", "comet1", "bigplanet", "moons", "clouds",
                                               "suns", "comet2", "landscape"}));
    steps.clear();
    n = 32767;
    generateScene(scene, n, nullptr, &recorder);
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
    generateScene(scene, n, nullptr, &probe);
    scene.random.state = atSetup;
    scene.nextRandom();
    scene.nextRandom();
    EXPECT_EQ(scene.random.state, atCompose);
}

TEST_F(Driver, CancelBeforeStartLeavesBlackAndNumber)
{
    std::memset(scene.image.pixels, 0x55, size_t(scene.image.stride) * scene.image.height);
    std::atomic<int32_t> flags{1};
    scene.seedRandom(777);
    int32_t n = -1;
    generateScene(scene, n, &flags, &recorder);
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(scene.random.state, 777u);
    for (size_t i = 0; i < size_t(scene.image.stride) * scene.image.height; ++i)
        ASSERT_EQ(scene.image.pixels[i], 0) << i;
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
    generateScene(scene, n, &flags, &cancelAfterSky);
    EXPECT_EQ(steps, (std::vector<std::string>{"setup", "compose", "sky", "galaxy"}));
    steps.clear();
    flags.store(2); // only bit 0 cancels
    generateScene(scene, n, &flags, &recorder);
    EXPECT_EQ(steps.back(), "landscape");
}

TEST(DriverWithoutBuffers, ReturnsAtOnce)
{
    freeSceneBuffers();
    int32_t n = 5;
    generateScene(scene, n);
    EXPECT_EQ(scene.image.pixels, nullptr);
    EXPECT_EQ(initSceneBuffers(640, 480), 0);
    EXPECT_EQ(initSceneBuffers(640, 480), -1); // already has pixels
    EXPECT_EQ(scene.state.xMax, 639);
    EXPECT_EQ(scene.state.yMax, 479);
    EXPECT_EQ(freeSceneBuffers(), 0);
    EXPECT_EQ(freeSceneBuffers(), 0);
}
