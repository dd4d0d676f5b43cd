#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "engine/scene.h"
#include "sky/glow.h"
#include "tests/scene_fixture.h"

using namespace skyvale;
using namespace skyvale::engine;

namespace {

class GlowTest : public SceneTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ensureTestImage(scene));
        fillTestImage(scene, 0);
    }
    int32_t litPixels() { return countPixelsOtherThan(scene, 0); }
    // Byte c (0 blue, 1 green, 2 red) of sprite pixel (k, i).
    static int32_t spriteByte(const uint8_t* sprite, int32_t side, int32_t k, int32_t i, int32_t c)
    {
        // Rows are packed without padding: with side 5, pixel (1, 2) starts at byte 3 * (2 * 5 +
        // 1) = 33.
        return sprite[3 * (i * side + k) + c];
    }
};

TEST_F(GlowTest, SpriteOfRadiusThreeFallsOffParabolically)
{
    // The colour arguments come as edge and centre pairs for red, green and blue. With c^2 = 4 the
    // weight is 2 * (4 - d^2) out of 8, so a side neighbour gets (6 * 255 + 4) / 8 = 191 and a
    // diagonal one (4 * 255 + 4) / 8 = 128.
    const auto sprite = makeGlowSprite(scene, 3, 0, 255, 0, 255, 0, 255);
    ASSERT_TRUE(sprite);
    const int32_t expected[5][5] = {
        {0, 0, 0, 0, 0},
        {0, 128, 191, 128, 0},
        {0, 191, 255, 191, 0},
        {0, 128, 191, 128, 0},
        {0, 0, 0, 0, 0},
    };
    for (int32_t i = 0; i < 5; ++i)
        for (int32_t k = 0; k < 5; ++k)
            for (int32_t c = 0; c < 3; ++c)
                EXPECT_EQ(spriteByte(sprite.get(), 5, k, i, c), expected[i][k]) << k << "," << i;
}

TEST_F(GlowTest, SpritesOfRadiusTwoAndOneLightOnlyTheCentre)
{
    // For radius 2 both c and c^2 are 1, so the side neighbours have weight 0 and the corners, at
    // d^2 = 2, lie on the rim. They all take the edge colour, which is black here.
    const auto two = makeGlowSprite(scene, 2, 0, 255, 0, 255, 0, 255);
    ASSERT_TRUE(two);
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(spriteByte(two.get(), 3, k, i, 0), (i == 1 && k == 1) ? 255 : 0);

    // Bytes run blue, green, red.
    const auto one = makeGlowSprite(scene, 1, 9, 30, 9, 20, 9, 10);
    ASSERT_TRUE(one);
    // With radius 1, c^2 is 0 and the fall-off would divide by zero, so the single pixel takes the
    // centre colour directly.
    EXPECT_EQ(one[0], 10);
    EXPECT_EQ(one[1], 20);
    EXPECT_EQ(one[2], 30);

    // A radius of zero or less yields an empty pointer, which callers have to check before
    // reading.
    EXPECT_FALSE(makeGlowSprite(scene, 0, 0, 255, 0, 255, 0, 255));
    EXPECT_FALSE(makeGlowSprite(scene, -3, 0, 255, 0, 255, 0, 255));
}

TEST_F(GlowTest, SpriteRimTakesTheEdgeColourAndTheCornersStayBlack)
{
    // Radius 4: c = 3, the rim is 9 < d^2 <= 12.
    const auto sprite = makeGlowSprite(scene, 4, 10, 200, 20, 100, 30, 40);
    ASSERT_TRUE(sprite);
    const int32_t side = 7;
    EXPECT_EQ(spriteByte(sprite.get(), side, 3, 3, 0), 40);
    EXPECT_EQ(spriteByte(sprite.get(), side, 3, 3, 1), 100);
    EXPECT_EQ(spriteByte(sprite.get(), side, 3, 3, 2), 200);
    // The first three points have d^2 = 10 and lie in the rim. The last has d^2 = 9, where the
    // fall-off itself has just reached weight 0, so both cases meet in the same colour.
    for (const auto& [k, i] : {std::pair{6, 4}, std::pair{0, 2}, std::pair{4, 0}, std::pair{3, 0}}) {
        EXPECT_EQ(spriteByte(sprite.get(), side, k, i, 0), 30) << k << "," << i;
        EXPECT_EQ(spriteByte(sprite.get(), side, k, i, 1), 20) << k << "," << i;
        EXPECT_EQ(spriteByte(sprite.get(), side, k, i, 2), 10) << k << "," << i;
    }
    // The points (5, 0) and (0, 1) have d^2 = 13, the nearest distance past the limit of 12.
    for (const auto& [k, i] : {std::pair{0, 0}, std::pair{6, 6}, std::pair{5, 0}, std::pair{0, 1}})
        for (int32_t c = 0; c < 3; ++c)
            EXPECT_EQ(spriteByte(sprite.get(), side, k, i, c), 0) << k << "," << i;
}

TEST_F(GlowTest, SpriteDarkeningTowardsTheCentreRoundsTowardZero)
{
    // Radius 3: the centre is 255 + (8 * -255 + 4) / 8 = 255 - 254, a side
    // neighbour 255 + (6 * -255 + 4) / 8 = 255 - 190.
    const auto sprite = makeGlowSprite(scene, 3, 255, 0, 255, 0, 255, 0);
    ASSERT_TRUE(sprite);
    // Rounding down instead of toward zero would make the quotient -255 and the centre 0.
    EXPECT_EQ(spriteByte(sprite.get(), 5, 2, 2, 0), 1);
    EXPECT_EQ(spriteByte(sprite.get(), 5, 1, 2, 0), 65);
    // The diagonal neighbour has weight 4: 255 + (-1020 + 4) / 8 = 255 - 127 = 128.
    EXPECT_EQ(spriteByte(sprite.get(), 5, 1, 1, 0), 128);
    EXPECT_EQ(spriteByte(sprite.get(), 5, 0, 2, 0), 255);
    // The corner has d^2 = 8, above c^2 + c = 6, so it is black although the edge colour is 255.
    EXPECT_EQ(spriteByte(sprite.get(), 5, 0, 0, 0), 0);
}

TEST_F(GlowTest, GlowRoundsItsColourAndAddsTheSpriteCentredWithSaturation)
{
    // This pixel is set before the glow so that the addition can be told from overwriting; its red
    // is 200, so 200 + 75 must stop at 255.
    scene.image.putPixel(101, 100, 0xC83C28);
    drawGlow(scene, 100, 100, 3, 100.4, 100.5, 254.6);
    const uint8_t* centre = scene.image.at(100, 100);
    EXPECT_EQ(centre[2], 100);
    EXPECT_EQ(centre[1], 101);
    EXPECT_EQ(centre[0], 255);
    // Side neighbours get three quarters of the centre, added to what was there.
    EXPECT_EQ(scene.image.at(99, 100)[2], 75);
    EXPECT_EQ(scene.image.at(101, 100)[2], 255);
    EXPECT_EQ(scene.image.at(101, 100)[1], 60 + 76);
    EXPECT_EQ(scene.image.at(101, 100)[0], 40 + 191);
    EXPECT_EQ(scene.image.at(100, 99)[2], 75);
    EXPECT_EQ(scene.image.at(100, 101)[2], 75);
    EXPECT_EQ(scene.image.getPixel(102, 100), 0u);
    // The sprite is 5 x 5, but its outer ring is black and adds nothing, which leaves the inner 3
    // x 3.
    EXPECT_EQ(litPixels(), 9);
}

TEST_F(GlowTest, GlowIsClippedToTheImageAndSkippedWithoutARadius)
{
    drawGlow(scene, 100, 100, 0, 255, 255, 255);
    EXPECT_EQ(litPixels(), 0);
    drawGlow(scene, 0, 0, 40, 255, 255, 255);
    drawGlow(scene, 639, 479, 40, 255, 255, 255);
    EXPECT_EQ(scene.image.getPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(scene.image.getPixel(639, 479), 0xFFFFFFu);
    // Radius 40 reaches 39 pixels from its centre, so column 40 is outside the sprite.
    EXPECT_EQ(scene.image.getPixel(40, 0), 0u);
}

TEST_F(GlowTest, DiscEdgeIsWeightedByTheCoveredPart)
{
    drawDisc(scene, 100, 100, 4, 255, 255, 255);
    // A weight w blends white over black to (255 * w) >> 8.
    const int32_t weights[7] = {0, 109, 219, 256, 219, 109, 0};
    for (int32_t k = 0; k < 7; ++k) {
        const int32_t v = (255 * weights[k]) >> 8;
        EXPECT_EQ(scene.image.at(97 + k, 97)[0], v) << "top " << k;
        EXPECT_EQ(scene.image.at(97 + k, 103)[0], v) << "bottom " << k;
        EXPECT_EQ(scene.image.at(97, 97 + k)[0], v) << "left " << k;
        EXPECT_EQ(scene.image.at(103, 97 + k)[0], v) << "right " << k;
    }
    // The inside is filled opaquely, and the disc is symmetric.
    for (int32_t y = 98; y <= 102; ++y)
        for (int32_t x = 98; x <= 102; ++x) {
            EXPECT_EQ(scene.image.getPixel(x, y), 0xFFFFFFu) << x << "," << y;
            EXPECT_EQ(scene.image.getPixel(x, y), scene.image.getPixel(200 - x, y));
            // Swapping x and y is a valid mirror only because the centre lies at equal
            // coordinates, (100, 100).
            EXPECT_EQ(scene.image.getPixel(x, y), scene.image.getPixel(y, x));
        }
    int32_t lit = 0;
    for (int32_t y = 90; y <= 110; ++y)
        for (int32_t x = 90; x <= 110; ++x)
            if (scene.image.getPixel(x, y) != 0) {
                ++lit;
                EXPECT_LE(std::abs(x - 100), 3);
                EXPECT_LE(std::abs(y - 100), 3);
            }
    // The box count equals the count over the whole image, so nothing was painted outside the box
    // either.
    EXPECT_EQ(lit, litPixels());
}

TEST_F(GlowTest, DiscOfOneIsAPixelAndTakesTheLowBitsOfItsColour)
{
    drawDisc(scene, 50, 60, 1, 0x1AB, 0x2CD, 0x3EF);
    EXPECT_EQ(scene.image.getPixel(50, 60), 0xABCDEFu);
    EXPECT_EQ(litPixels(), 1);
    // Radii of zero and below draw nothing, and neither does a single pixel left of the image; the
    // count stays at 1.
    drawDisc(scene, 200, 60, 0, 255, 255, 255);
    drawDisc(scene, 200, 60, -4, 255, 255, 255);
    drawDisc(scene, -1, 60, 1, 255, 255, 255);
    EXPECT_EQ(litPixels(), 1);
}

TEST_F(GlowTest, LargeDiscsAreRoundAndClippedAtTheImageEdges)
{
    drawDisc(scene, 320, 240, 30, 0, 0, 200);
    for (int32_t y = 200; y <= 280; ++y)
        for (int32_t x = 280; x <= 360; ++x) {
            const int32_t d2 = (x - 320) * (x - 320) + (y - 240) * (y - 240);
            // Distances between 27 and 31 are left unchecked, because the edge pixels there are
            // blended.
            if (d2 <= 27 * 27) {
                ASSERT_EQ(scene.image.getPixel(x, y), 200u) << x << "," << y;
            }
            if (d2 > 31 * 31) {
                ASSERT_EQ(scene.image.getPixel(x, y), 0u) << x << "," << y;
            }
        }
    drawDisc(scene, 0, 0, 30, 0, 200, 0);
    drawDisc(scene, 639, 479, 30, 0, 200, 0);
    EXPECT_EQ(scene.image.getPixel(0, 0), 0x00C800u);
    EXPECT_EQ(scene.image.getPixel(639, 479), 0x00C800u);
}

} // namespace

using GlowSprite = SceneTest;

TEST_F(GlowSprite, EveryPixelFollowsTheFallOffForManyRadiiAndColours)
{
    // The pairs cover rising, falling and constant channels. The centre value 300 goes past a byte
    // and is expected to keep its low eight bits, 44.
    const struct { int edgeR, centreR, edgeG, centreG, edgeB, centreB; } colours[] = {
        {0, 255, 0, 128, 0, 7}, {40, 200, 250, 10, 3, 3}, {0, 1, 0, 2, 0, 3}, {0, 300, 0, 0, 0, 51}};
    for (int radius : {1, 2, 3, 4, 5, 8, 13, 20, 21, 33, 41, 65, 130, 200, 266})
        for (const auto& col : colours) {
            auto sprite =
                makeGlowSprite(scene, radius, col.edgeR, col.centreR, col.edgeG, col.centreG, col.edgeB, col.centreB);
            ASSERT_TRUE(sprite);
            const int side = 2 * radius - 1, c = radius - 1, c2 = c * c;
            for (int i = 0; i < side; ++i)
                for (int k = 0; k < side; ++k) {
                    const int d2 = (k - c) * (k - c) + (i - c) * (i - c);
                    const uint8_t* px = sprite.get() + 3 * (i * side + k);
                    int want[3] = {0, 0, 0};
                    if (radius == 1) {
                        want[0] = col.centreB, want[1] = col.centreG, want[2] = col.centreR;
                    } else if (d2 <= c2 + c) {
                        // In the rim c2 - d2 is negative, and the clamp to 0 gives the plain edge
                        // colour there. Adding c2 before dividing by 2 * c2 rounds rising channels
                        // to nearest: edge 0, centre 7, c2 = 4 and d2 = 1 give (42 + 4) / 8 = 5.
                        const int w = std::max(0, 2 * (c2 - d2));
                        want[0] = col.edgeB + (w * (col.centreB - col.edgeB) + c2) / (2 * c2);
                        want[1] = col.edgeG + (w * (col.centreG - col.edgeG) + c2) / (2 * c2);
                        want[2] = col.edgeR + (w * (col.centreR - col.edgeR) + c2) / (2 * c2);
                    }
                    for (int ch = 0; ch < 3; ++ch)
                        ASSERT_EQ(px[ch], uint8_t(want[ch])) << "radius " << radius << " at " << i << "," << k;
                }
        }
}
