/*
 * Builds a galaxy out of many faint layers added to the picture with saturation. drawGalaxy draws
 * the place, tint and radii into a GalaxyShape, then runs the layers in a fixed order: glow cloud,
 * arms in three cases out of four, stars, haze, night bursts and core. The order matters because
 * sprites add light while glowBurst multiplies what is already there. All layers take their
 * numbers from the scene's random stream, so an added or moved draw changes what follows. While
 * recording, each sprite and star pixel is also noted in the vector behind shape.recorded, which
 * drawGalaxy hands over in two batches.
 */
#include "sky/galaxy.h"

#include <algorithm>
#include <memory>

#include "engine/scaled_canvas.h"
#include "engine/scene.h"
#include "sky/comet.h"
#include "sky/glow.h"

namespace skyvale::engine {

namespace {

constexpr float cloudShare = 0.0375f;
constexpr float armShare = 0.04f;
constexpr float hazeShare = 0.1f;
constexpr float coreShare = 1.0f / 3.0f;

// Adding a half and truncating rounds to nearest only from zero upwards, which is enough for
// colour channels.
int32_t rounded(double v) { return int32_t(v + 0.5); }

// Adds a (2 * radius - 1) square sprite centred on (x, y), made with the given centre colour.
void addCentred(Scene& scene, const GalaxyShape& shape, const uint8_t* sprite, int32_t radius, int32_t x, int32_t y,
                int32_t red, int32_t green, int32_t blue)
{
    const int32_t side = 2 * radius - 1;
    // The sprite must have been made with this same radius: radius 3 means 5 x 5 pixels from x - 2
    // to x + 2. The record keeps radius - 1, the distance from the centre pixel to the rim.
    scene.image.addSpriteSaturated(x - radius + 1, y - radius + 1, side, side, sprite);
    if (shape.recorded)
        shape.recorded->push_back({float(x + 0.5), float(y + 0.5), float(radius - 1), float(red), float(green),
                                   float(blue)});
}

// At the frame's resolution a star of one pixel is a round dot of its area, and each pixel
// of a cross the pixel's square, antialiased, so that the crosses keep their arms.
void addStarPixel(Scene& scene, const GalaxyShape& shape, int32_t x, int32_t y, int32_t red, int32_t green,
                  int32_t blue, bool ofACross = true)
{
    scene.image.addPixelSaturated(x, y, red, green, blue);
    if (shape.recorded)
        shape.recorded->push_back(
            {float(x + 0.5), float(y + 0.5), 0.0f, float(red), float(green), float(blue), ofACross});
}

// Angles count 2048 to a turn and the cosine is scaled by 32768. The shift rounds down, so an
// offset of -0.5 becomes -1, whereas glowBurst's division would make it 0.
int32_t offsetX(int32_t angle, int32_t dist) { return (cosine(angle) * dist) >> 15; }
int32_t offsetY(int32_t angle, int32_t dist) { return (sine(angle) * dist) >> 15; }

// Hundreds of faint sprites, uniform along the radius and so crowding towards
// the centre; every 8 share one slightly varied colour.
void drawGlowCloud(Scene& scene, const GalaxyShape& shape)
{
    const int32_t inner = (2 * shape.coreRadius) / 3;
    // The count follows the galaxy's area: a picture 480 high has outer radii of 96 to 187 and so
    // 460 to 1748 sprites.
    const int32_t count = (shape.outerRadius * shape.outerRadius) / 20;
    std::unique_ptr<uint8_t[]> sprite;
    int32_t radius = 0;
    int32_t red = 0, green = 0, blue = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (i % 8 == 0) {
            // Frees the old sprite before the next is allocated, so two are not held at once. If
            // the new one comes back empty, its eight turns draw nothing but still use up their
            // random numbers.
            sprite.reset();
            red = int32_t(shape.red);
            green = int32_t(shape.green);
            blue = int32_t(shape.blue);
            jitterColour(scene, red, green, blue);
            // Scaled only after the jitter, since the shares leave very small numbers: a channel
            // of 100 becomes 4, and varying it from 70 to 129 beforehand gives 3 to 5.
            red = scaledChannel(red, cloudShare);
            green = scaledChannel(green, cloudShare);
            blue = scaledChannel(blue, cloudShare);
            radius = ((scene.nextRandom() % 40 + 80) * shape.coreRadius) / 100;
            sprite = makeGlowSprite(scene, radius, 0, red, 0, green, 0, blue);
        }
        const int32_t dist = inner + scene.nextRandom() % (shape.outerRadius - inner);
        const int32_t angle = scene.nextRandom();
        if (sprite)
            addCentred(scene, shape, sprite.get(), radius, shape.centreX + offsetX(angle, dist),
                       shape.centreY + offsetY(angle, dist), red, green, blue);
    }
}

// A soft haze of 15 core sprites scattered within a core radius of the centre.
void drawCoreHaze(Scene& scene, const GalaxyShape& shape)
{
    const int32_t red = scaledChannel(shape.red, hazeShare), green = scaledChannel(shape.green, hazeShare),
                  blue = scaledChannel(shape.blue, hazeShare);
    const std::unique_ptr<uint8_t[]> sprite = makeGlowSprite(scene, shape.coreRadius, 0, red, 0, green, 0, blue);
    if (!sprite)
        return;
    for (int32_t n = 0; n < 15; ++n) {
        // Offsets run from -100 to 99 percent on each axis separately, so the haze fills a square,
        // not a circle.
        const int32_t dx = ((scene.nextRandom() % 200 - 100) * shape.coreRadius) / 100;
        const int32_t dy = ((scene.nextRandom() % 200 - 100) * shape.coreRadius) / 100;
        addCentred(scene, shape, sprite.get(), shape.coreRadius, shape.centreX + dx, shape.centreY + dy, red, green,
                   blue);
    }
}

// At night the light is pushed further in a few round patches and at the core.
void drawNightBursts(Scene& scene, const GalaxyShape& shape)
{
    const int32_t n = (scene.nextRandom() & 3) + 2;
    for (int32_t k = 0; k < n; ++k) {
        // The patches stay clear of the core by starting at twice its radius. outerRadius has to
        // be larger than that, or the modulus is zero; at height 480 it is at least 96 against 34.
        const int32_t dist = 2 * shape.coreRadius + scene.nextRandom() % (shape.outerRadius - 2 * shape.coreRadius);
        const int32_t angle = scene.nextRandom();
        glowBurst(scene, shape.centreX + offsetX(angle, dist), shape.centreY + offsetY(angle, dist), 0,
                  shape.coreRadius, 265);
    }
    glowBurst(scene, shape.centreX, shape.centreY, 0, shape.coreRadius, 267);
}

// The core is one sprite at a third of the tint, so a channel of 120 peaks at 40. Being added
// after the night bursts, it is not multiplied by them.
void drawCore(Scene& scene, const GalaxyShape& shape)
{
    const int32_t red = scaledChannel(shape.red, coreShare), green = scaledChannel(shape.green, coreShare),
                  blue = scaledChannel(shape.blue, coreShare);
    const std::unique_ptr<uint8_t[]> sprite = makeGlowSprite(scene, shape.coreRadius, 0, red, 0, green, 0, blue);
    if (sprite)
        addCentred(scene, shape, sprite.get(), shape.coreRadius, shape.centreX, shape.centreY, red, green, blue);
}

} // namespace

// A star-like colour, each channel 50..140, redrawn until the three sum below
// 350 so that no colour gets too close to white; half strength by day.
void drawStarColour(Scene& scene, int32_t& red, int32_t& green, int32_t& blue)
{
    do {
        // A rejected triple is redrawn whole, so the number of draws varies; 140, 120 and 90 make
        // exactly 350 and are refused. The day halving comes after this test and does not affect
        // it.
        red = scene.nextRandom() % 91 + 50;
        green = scene.nextRandom() % 91 + 50;
        blue = scene.nextRandom() % 91 + 50;
    } while (red + green + blue >= 350);
    if (scene.state.isDay) {
        red >>= 1;
        green >>= 1;
        blue >>= 1;
    }
}

int32_t scaledChannel(double value, float share) { return rounded(value * double(share)); }

void jitterColour(Scene& scene, int32_t& red, int32_t& green, int32_t& blue)
{
    // Separate percentages shift the hue as well as the brightness. The division truncates, so a
    // small channel has few outcomes: 4 can become only 2, 3, 4 or 5.
    const int32_t r = scene.nextRandom() % 60 + 70;
    const int32_t g = scene.nextRandom() % 60 + 70;
    const int32_t b = scene.nextRandom() % 60 + 70;
    red = std::min<int32_t>(255, (r * red) / 100);
    green = std::min<int32_t>(255, (g * green) / 100);
    blue = std::min<int32_t>(255, (b * blue) / 100);
}

void drawSpiralArms(Scene& scene, const GalaxyShape& shape)
{
    const int32_t tintRed = scaledChannel(shape.red, armShare);
    const int32_t tintGreen = scaledChannel(shape.green, armShare);
    const int32_t tintBlue = scaledChannel(shape.blue, armShare);
    const int32_t a0 = scene.nextRandom();
    const int32_t reach = shape.outerRadius - shape.coreRadius;
    // 1600 of 2048 units is a little over three quarters of a turn, covered in 107 steps while the
    // distance grows evenly from the core towards the outer radius.
    for (int32_t s = 0; s < 1600; s += 15) {
        const int32_t a = a0 + s;
        const int32_t dist = shape.coreRadius + (reach * s) / 1600;
        // Sprites grow with the distance: at 66 u is 5, giving radii of 15 and 5. The added 1
        // keeps the radius valid when dist is below 15.
        const int32_t u = dist / 15 + 1;

        int32_t red = tintRed, green = tintGreen, blue = tintBlue;
        jitterColour(scene, red, green, blue);
        const std::unique_ptr<uint8_t[]> large = makeGlowSprite(scene, 3 * u, 0, red, 0, green, 0, blue);
        const int32_t largeRed = red, largeGreen = green, largeBlue = blue;
        // Starts again from the plain tint, so the small sprite's variation does not build on the
        // large one's.
        red = tintRed, green = tintGreen, blue = tintBlue;
        jitterColour(scene, red, green, blue);
        const std::unique_ptr<uint8_t[]> small = makeGlowSprite(scene, u, 0, red, 0, green, 0, blue);

        for (int32_t k = 0; k < 3; ++k) {
            // Puts the three arms a third of a turn apart, at 0, 682 and 1365 units.
            const int32_t b = a + (2048 * k) / 3;
            const int32_t x = shape.centreX + offsetX(b, dist);
            const int32_t y = shape.centreY + offsetY(b, dist);
            // The large sprites keep close to the arm, the small ones blur it widely.
            if (large) {
                for (int32_t n = 0; n < 3; ++n) {
                    // dist must be at least 3 here, which a coreRadius of 3 or more ensures. At
                    // dist 66 the large sprites shift by -10 to 11 pixels and the small ones below
                    // by -65 to 66.
                    const int32_t jx = scene.nextRandom() % (dist / 3);
                    const int32_t jy = scene.nextRandom() % (dist / 3);
                    addCentred(scene, shape, large.get(), 3 * u, x + dist / 6 - jx, y + dist / 6 - jy, largeRed,
                               largeGreen, largeBlue);
                }
            }
            if (small) {
                for (int32_t n = 0; n < 8; ++n) {
                    const int32_t jx = scene.nextRandom() % (2 * dist);
                    const int32_t jy = scene.nextRandom() % (2 * dist);
                    addCentred(scene, shape, small.get(), u, x + dist - jx, y + dist - jy, red, green, blue);
                }
            }
        }
    }
}

void scatterGalaxyStars(Scene& scene, const GalaxyShape& shape)
{
    const int32_t baseRed = rounded(shape.red);
    const int32_t baseGreen = rounded(shape.green);
    const int32_t baseBlue = rounded(shape.blue);
    const int32_t count = (shape.outerRadius * shape.outerRadius) / 100;
    const int32_t reach = (11 * shape.outerRadius) / 10;
    for (int32_t n = 0; n < count; ++n) {
        const int32_t dist = scene.nextRandom() % reach;
        const int32_t angle = scene.nextRandom();
        const int32_t x = shape.centreX + offsetX(angle, dist);
        const int32_t y = shape.centreY + offsetY(angle, dist);

        int32_t red, green, blue;
        drawStarColour(scene, red, green, blue);
        // Each star is the mean of the galaxy's tint and its own colour: 100 and 60 give a centre
        // of 80 and cross arms of 40.
        const int32_t fr = (baseRed + red) / 2, fg = (baseGreen + green) / 2, fb = (baseBlue + blue) / 2;
        const int32_t hr = fr / 2, hg = fg / 2, hb = fb / 2;
        const int32_t kind = scene.nextRandom() % 100;
        if (kind < 40) {
            addStarPixel(scene, shape, x, y, fr, fg, fb, false);
        } else if (kind < 80) {
            addStarPixel(scene, shape, x, y - 1, hr, hg, hb);
            addStarPixel(scene, shape, x - 1, y, hr, hg, hb);
            addStarPixel(scene, shape, x, y, fr, fg, fb);
            addStarPixel(scene, shape, x + 1, y, hr, hg, hb);
            addStarPixel(scene, shape, x, y + 1, hr, hg, hb);
        } else {
            // A star that falls between pixels: two columns lit, fading sideways.
            const int32_t qr = hr / 2, qg = hg / 2, qb = hb / 2;
            // Three quarters of full strength for the two middle pixels: with a full value of 80
            // the centre row reads 20, 60, 60, 20.
            const int32_t tr = (3 * hr) / 2, tg = (3 * hg) / 2, tb = (3 * hb) / 2;
            addStarPixel(scene, shape, x, y - 1, hr, hg, hb);
            addStarPixel(scene, shape, x + 1, y - 1, hr, hg, hb);
            addStarPixel(scene, shape, x - 1, y, qr, qg, qb);
            addStarPixel(scene, shape, x, y, tr, tg, tb);
            addStarPixel(scene, shape, x + 1, y, tr, tg, tb);
            addStarPixel(scene, shape, x + 2, y, qr, qg, qb);
            addStarPixel(scene, shape, x, y + 1, hr, hg, hb);
            addStarPixel(scene, shape, x + 1, y + 1, hr, hg, hb);
        }
    }
}

void drawGalaxy(Scene& scene)
{
    GalaxyShape shape;
    // The centre may lie slightly outside the sky: sunX 400 gives -20 to 379, and a horizonY of
    // 300 gives rows -30 to 329. Both state values must be large enough to keep the moduli above
    // zero.
    shape.centreX = scene.nextRandom() % scene.state.sunX - scene.state.sunX / 20;
    shape.centreY = scene.nextRandom() % ((6 * scene.state.horizonY) / 5) - scene.state.horizonY / 10;
    int32_t red, green, blue;
    drawStarColour(scene, red, green, blue);
    shape.red = float(red);
    shape.green = float(green);
    shape.blue = float(blue);
    shape.coreRadius = scene.height / 30 + 1;
    shape.outerRadius = ((scene.nextRandom() % 20 + 20) * scene.height) / 100;

    std::vector<GlowSpot> recorded;
    // Left null when nothing is recorded, which is what the sprite and star helpers test. The
    // vector is local, so the pointer must not outlive this call.
    if (scene.record)
        shape.recorded = &recorded;
    drawGlowCloud(scene, shape);
    if (scene.nextRandom() & 3)
        drawSpiralArms(scene, shape);
    scatterGalaxyStars(scene, shape);
    drawCoreHaze(scene, shape);
    // Handed over before the bursts, which record their own steps, so that a replay also brightens
    // the cloud, arms, stars and haze but not the core.
    if (scene.record) {
        recordGlowField(scene, std::move(recorded));
        // A moved-from vector has unspecified contents; clearing makes it empty for the core,
        // which still reaches it through shape.recorded.
        recorded.clear();
    }
    if (!scene.state.isDay)
        drawNightBursts(scene, shape);
    drawCore(scene, shape);
    if (scene.record)
        recordGlowField(scene, std::move(recorded));
}

} // namespace skyvale::engine
