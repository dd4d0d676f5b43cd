/*
 * Turns an image number into a picture: it clears the image, seeds the generator, runs set-up,
 * then paints the layers one after another. Two draws taken straight after set-up decide which
 * optional layers run and when. Cancellation is checked only between stages, so a stopped picture
 * keeps whatever was painted so far.
 */
#include "engine/scene_driver.h"

#include <cstring>

#include "engine/layers.h"
#include "engine/random.h"
#include "engine/scene_state.h"
#include "engine/tick_count.h"

int32_t imageNumberFromTicks(uint32_t ticks)
{
    // For ticks = 33 the low five bits are 1 and the rest is 1, giving 1024 + 1 = 1025.
    const int32_t t = int32_t(ticks & 0x7FFF);
    return ((t & 0x1F) << 10) | (t >> 5);
}

Composition drawComposition()
{
    const int32_t d = nextRandom() % 3;
    const int32_t e = nextRandom() & 1;
    return {d, e};
}

void generateScene(int32_t& imageNumber, const std::atomic<int32_t>* cancelFlags, const StepObserver* observer)
{
    if (!sceneImage.pixels)
        return;
    auto cancelled = [cancelFlags] {
        return cancelFlags && (cancelFlags->load(std::memory_order_relaxed) & 1);
    };
    auto step = [observer](const char* name) {
        if (observer)
            (*observer)(name);
    };

    std::memset(sceneImage.pixels, 0, size_t(sceneImage.stride) * size_t(sceneImage.height));
    if (cancelled())
        return;
    // The chosen number goes back through the reference, so the caller can ask for the same
    // picture again.
    if (imageNumber == -1)
        imageNumber = imageNumberFromTicks(tickCount());
    seedRandom(uint32_t(imageNumber));
    setupScene();
    step("setup");

    const auto [d, e] = drawComposition();
    step("compose");

    drawSky();
    step("sky");
    if (d != 0) {
        drawGalaxy();
        step("galaxy");
    }
    if (cancelled())
        return;
    drawComet();
    step("comet1");
    // The suns are painted once per finished picture, either here or after the clouds, depending
    // on e.
    if (e == 1) {
        drawSuns();
        step("suns");
    }
    if (cancelled())
        return;
    if (d != 2) {
        drawBigPlanet();
        step("bigplanet");
        drawMoons();
        step("moons");
    }
    if (cancelled())
        return;
    drawClouds();
    step("clouds");
    if (cancelled())
        return;
    if (e == 0) {
        drawSuns();
        step("suns");
    }
    drawComet();
    step("comet2");
    if (cancelled())
        return;
    drawLandscape();
    step("landscape");
}
