#pragma once
// Everything one picture needs: the generator, the noise pool and its cursor, the
// scene parameters and palette that set-up draws, and the image the layers paint.
// Every layer takes the scene it paints; nothing about a picture lives elsewhere, so
// scenes on different threads never meet.
#include <cstdint>
#include <memory>

#include "engine/dib_image.h"
#include "engine/random.h"
#include "engine/palette.h"
#include "engine/scene_state.h"

namespace skyvale::engine {

struct PaintRecord;

struct Scene {
    RandomGenerator random;
    NoisePool noise;
    SceneState state;
    Palette palette;
    DibImage image;
    int32_t width = 0;
    int32_t height = 0;
    // Steps that were left out because their scratch memory could not be had. The
    // picture then differs from the catalogue's, so whoever shows it goes on and
    // whoever writes or reports it must not. Cleared when a picture starts.
    int32_t skippedSteps = 0;
    // While set, the layers add what they paint to it (see engine/scaled_canvas.h); the
    // catalogue picture's bytes and draws are the same either way.
    PaintRecord* record = nullptr;
    // The catalogue picture a picture of another size is painted from, made when first needed.
    std::unique_ptr<Scene> catalogue;

    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Creates the image at width x height and sets the bounds to all of it: 0, or -1
    // when the image cannot be created (also when it already has pixels).
    int create(int32_t width, int32_t height);
    void skipStep() { ++skippedSteps; }

    void seedRandom(uint32_t seed) { random.seed(seed); }
    int32_t nextRandom() { return random.next(); }
    void nextRandomBlock(int32_t* out, int32_t n) { random.nextBlock(out, n); }

    void fillNoisePool() { noise.fill(random); }
    int32_t poolNext() { return noise.next(); }
    void poolSkip(int32_t n) { noise.skip(n); }
    void poolReseek() { noise.reseek(random); }
};

// Draws the scene's parameters, palette bands and palette from its generator and
// pool, in one fixed order of draws and reads.
void setupScene(Scene& scene);
// Palette entries first..last ramping from one 0x00RRGGBB colour to another.
void buildRamp(Palette& palette, int32_t first, int32_t last, uint32_t fromColour, uint32_t toColour);
// A ramp between two colours drawn from the given channel ranges (two draws, six reads).
void buildRandomRamp(Scene& scene, int32_t fromLow, int32_t fromHigh, int32_t toLow, int32_t toHigh, int32_t first,
                     int32_t last);

} // namespace skyvale::engine
