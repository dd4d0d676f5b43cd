// The scene driver: set-up, the composition draws and the layers in their fixed
// order, with the cancel checks between them.
#include "driver/scene_driver.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <new>

#include "driver/scaled_driver.h"
#include "engine/cancel_token.h"
#include "engine/scaled_canvas.h"
#include "landscape/landscape.h"
#include "planets/big_planet.h"
#include "planets/moons.h"
#include "sky/clouds.h"
#include "sky/comet.h"
#include "sky/galaxy.h"
#include "sky/sky.h"
#include "sky/suns.h"

namespace skyvale {

// The driver is where the face meets the engine: its calls are the engine's.
using namespace engine;

uint32_t steadyTickCount()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Rotates the low 15 bits right by five, so the fastest-changing bits end up on top and
// neighbouring ticks give numbers far apart: 32 gives 1, 33 gives 1025. The result stays within
// 0..32767 and so cannot be the -1 that asks for a clock number.
int32_t imageNumberFromTicks(uint32_t ticks)
{
    const int32_t t = int32_t(ticks & 0x7FFF);
    return ((t & 0x1F) << 10) | (t >> 5);
}

int32_t clockImageNumber(TickSource ticks)
{
    return imageNumberFromTicks(ticks ? ticks() : steadyTickCount());
}

// The order of the two draws is fixed: swapping them would give the same image number another
// composition.
Composition engine::drawComposition(Scene& scene)
{
    const int32_t d = scene.nextRandom() % 3;
    const int32_t e = scene.nextRandom() & 1;
    return {d, e};
}

void generateScene(Scene& scene, int32_t& imageNumber, const RenderOptions& options)
{
    if (!scene.image.pixels())
        return;
    if ((scene.width != catalogueWidth || scene.height != catalogueHeight) &&
        options.rendering == SizedRendering::composition) {
        generateScaledScene(scene, imageNumber, options);
        return;
    }
    const CancelToken cancel{options.cancelFlags};
    const StepObserver* const observer = options.observer;
    // The record takes the generator state and pool cursor before the observer is called, so it
    // holds them exactly as the layer left them.
    auto step = [observer, &scene](const char* name) {
        if (scene.record)
            scene.record->endStep(name, scene.random.state, scene.noise.poolCursor);
        if (observer)
            (*observer)(name);
    };

    // Clearing comes before the first cancel check, so even a picture cancelled at once is black
    // and does not show the previous one.
    std::memset(scene.image.pixels(), 0, size_t(scene.image.stride) * size_t(scene.image.height));
    scene.skippedSteps = 0;
    if (cancel.cancelled())
        return;
    // The chosen number goes back through the reference, so the caller can ask for the same
    // picture again.
    if (imageNumber == -1)
        imageNumber = clockImageNumber(options.ticks);
    // describePicture repeats this sequence of seed, set-up and composition draws. A draw added
    // between them here must be added there too, or its descriptions stop matching the pictures.
    scene.seedRandom(uint32_t(imageNumber));
    setupScene(scene);
    step("setup");

    const auto [d, e] = drawComposition(scene);
    step("compose");

    drawSky(scene);
    step("sky");
    // A d of 0 gives planets without a galaxy, 1 gives both, and 2 a galaxy without planets.
    if (d != 0) {
        drawGalaxy(scene);
        step("galaxy");
    }
    if (cancel.cancelled())
        return;
    drawComet(scene);
    step("comet1");
    // The suns are drawn once per picture: here, where planets and clouds can still cover them, or
    // after the clouds when e is 0.
    if (e == 1) {
        drawSuns(scene);
        step("suns");
    }
    if (cancel.cancelled())
        return;
    if (d != 2) {
        drawBigPlanet(scene);
        step("bigplanet");
        drawMoons(scene);
        step("moons");
    }
    if (cancel.cancelled())
        return;
    drawClouds(scene);
    step("clouds");
    if (cancel.cancelled())
        return;
    if (e == 0) {
        drawSuns(scene);
        step("suns");
    }
    drawComet(scene);
    step("comet2");
    if (cancel.cancelled())
        return;
    drawLandscape(scene);
    step("landscape");
}

bool describePicture(int32_t imageNumber, PictureDescription& description, int32_t width, int32_t height)
{
    // Set-up reads only the bounds: a scene without an image does.
    const std::unique_ptr<Scene> scene(new (std::nothrow) Scene);
    // On a memory shortage the description is left untouched.
    if (!scene)
        return false;
    scene->state.xMin = 0;
    scene->state.yMin = 0;
    scene->state.xMax = width - 1;
    scene->state.yMax = height - 1;
    scene->seedRandom(uint32_t(imageNumber));
    setupScene(*scene);
    description.imageNumber = imageNumber;
    // State and pool cursor are copied before the composition draws, so they show the scene as
    // set-up left it.
    description.state = scene->state;
    description.poolCursor = scene->noise.poolCursor;
    const Composition c = drawComposition(*scene);
    description.galaxyAndPlanets = c.d;
    description.sunsBehindPlanets = c.e;
    return true;
}

} // namespace skyvale
