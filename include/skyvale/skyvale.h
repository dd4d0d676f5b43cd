#pragma once
// Skyvale's public face: everything a front end needs to paint, describe, digest and
// save pictures. Picture N (0..32767) at 640 x 480 is the same picture, byte for
// byte, on every compiler and platform.
//
// A Scene holds all the state of one picture (generator, noise pool, parameters,
// palette, image); nothing is shared between scenes, so each thread that renders
// owns one and needs no locks. A scene is reused from picture to picture: make it
// once, then render into it as often as wanted. Its insides are the engine's own:
// a front end reaches the picture through the calls below.
//
//     SceneHandle scene = newScene();
//     if (!scene) { /* out of memory */ }
//     int32_t n = 12345;
//     generateScene(*scene, n);                 // sceneImage(*scene) holds picture 12345
//     writeBmp(sceneImage(*scene), sink);       // the BMP file's bytes, into a sink
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// The engine's value types a front end works with: the image and its BMP file, the border
// tile, and the parameters a picture's description holds. The rest of the engine is not
// reachable from here.
#include "engine/bmp_file.h" // writeBmp, bmpFileSize, ByteSink
#include "engine/border_tile.h"
#include "engine/dib_image.h"
#include "engine/scene_state.h"

namespace skyvale {

// The engine's value types, under the face's names.
using engine::BitmapInfoHeader;
using engine::bmpFileSize;
using engine::borderTileSize;
using engine::ByteSink;
using engine::DibImage;
using engine::ImageError;
using engine::LandKind;
using engine::makeBorderTile;
using engine::PaletteBand;
using engine::SceneState;
using engine::writeBmp;

// The catalogue: pictures 0..largestImageNumber at catalogueWidth x catalogueHeight.
inline constexpr int32_t catalogueWidth = 640;
inline constexpr int32_t catalogueHeight = 480;
inline constexpr int32_t largestImageNumber = 32767;
// What to say of an image number outside 0..largestImageNumber.
inline constexpr const char* imageRangeMessage = "Image number must be in the range of [0,32767].";

// The sizes a picture can be painted at: the same recipe as the catalogue's picture,
// at that resolution (portrait and ultrawide included).
inline constexpr int32_t smallestWidth = 320;
inline constexpr int32_t largestWidth = 7680;
inline constexpr int32_t smallestHeight = 240;
inline constexpr int32_t largestHeight = 4320;
inline constexpr bool sizeSupported(int32_t width, int32_t height)
{
    return width >= smallestWidth && width <= largestWidth && height >= smallestHeight && height <= largestHeight;
}

// One picture's whole state; the engine's own, opaque here.
using engine::Scene;
// Frees a scene that newScene made.
struct SceneDeleter {
    void operator()(Scene* scene) const noexcept;
};
using SceneHandle = std::unique_ptr<Scene, SceneDeleter>;
// A scene with its image at width x height (24-bit, top-down, rows padded to 4 bytes);
// empty when memory is short.
SceneHandle newScene(int32_t width = catalogueWidth, int32_t height = catalogueHeight);
// The picture the last generateScene painted.
const DibImage& sceneImage(const Scene& scene);
// The steps the last picture left out for want of memory (see generateScene).
int32_t skippedSteps(const Scene& scene);
// Where the scene's generator and noise pool stand: what a trace prints after each step.
struct SceneProgress {
    uint32_t generatorState = 0;
    int32_t poolCursor = 0;
};
SceneProgress sceneProgress(const Scene& scene);

// Called with a step name after set-up ("setup"), after the composition draws
// ("compose") and after each layer that ran ("sky", "galaxy", "comet1", "suns",
// "bigplanet", "moons", "clouds", "comet2", "landscape").
using StepObserver = std::function<void(const char* step)>;
// A millisecond tick count.
using TickSource = uint32_t (*)();

enum class SizedRendering : int32_t { composition = 0, recipe = 1 };

struct RenderOptions {
    // Bit 0 of *cancelFlags, set by another thread, stops the picture at the next of
    // its six checks (at most one layer away); the picture is then incomplete.
    const std::atomic<int32_t>* cancelFlags = nullptr;
    // Sees the scene after every step; for tracing and tests.
    const StepObserver* observer = nullptr;
    // The clock behind image number -1; nullptr is a steady millisecond clock.
    TickSource ticks = nullptr;
    // How a picture at another size than the catalogue's is painted: `composition`, the
    // catalogue picture's composition painted at the frame's resolution (the same picture
    // at every size); `recipe`, the recipe run at that size, as 1.1 painted it (another
    // picture; kept so that files made by 1.1 can be made again).
    SizedRendering rendering = SizedRendering::composition;
};

// The number image number -1 stands for, read from ticks now (nullptr: the steady
// clock). A saver that must not repeat a number on show picks it before painting.
int32_t clockImageNumber(TickSource ticks = nullptr);
// The same from a tick count: its low 15 bits rotated right by 5 within 15 bits.
int32_t imageNumberFromTicks(uint32_t ticks);
// A steady millisecond clock: the tick source when none is given.
uint32_t steadyTickCount();

// Paints picture imageNumber into the scene's image. The number -1 asks for a number made
// from the tick count (its low 15 bits rotated right by 5); it is written back.
// Does nothing when the scene has no image. A step whose scratch memory cannot be
// allocated is left out and counted in skippedSteps: such a picture is fine to look
// at, but it is not picture imageNumber, so do not save or digest it.
void generateScene(Scene& scene, int32_t& imageNumber, const RenderOptions& options = {});

// What set-up draws for a picture and the two composition draws after it, without
// painting.
struct PictureDescription {
    int32_t imageNumber = 0;
    SceneState state;
    int32_t poolCursor = 0; // after set-up
    // The first composition draw, 0..2: a galaxy unless 0, the planets unless 2.
    int32_t galaxyAndPlanets = 0;
    // The second: 1 when the suns are painted before the planets, so behind them.
    int32_t sunsBehindPlanets = 0;
};
// Where the catalogue's 640 x 480 composition lies in a width x height picture painted
// with SizedRendering::composition: its rectangle in the picture's pixels (fractional at
// most sizes) and its scale. It fills the picture's short direction and is centred; the
// scene continues beyond it on the other.
struct CompositionPlace {
    double x = 0;
    double y = 0;
    double width = catalogueWidth;
    double height = catalogueHeight;
    double scale = 1;
};
CompositionPlace compositionPlace(int32_t width, int32_t height);

// false when the scene's working memory (no image) cannot be allocated.
bool describePicture(int32_t imageNumber, PictureDescription& description, int32_t width = catalogueWidth,
                     int32_t height = catalogueHeight);

// What a picture shows, in the terms people search by; from set-up and the
// composition draws alone.
struct PictureSummary {
    int32_t landKind = 0; // a LandKind
    bool day = false;
    bool galaxy = false;  // d != 0
    bool planets = false; // d != 2: the big planet (or giant body) and the moons
    bool giant = false;   // a giant body is painted: giantPlanet set and d != 2
    int32_t suns = 0;     // suns painted: 0 without a sun, else sunCount
};
PictureSummary summarizePicture(const PictureDescription& description);
// The name of a land kind ("hills", "terrain", "craters", "lake"), or nullptr.
const char* landKindName(int32_t landKind);

// FNV-1a 64 over the image's pixel rows as they are in memory (top row first, each
// padded to a multiple of 4 bytes): how pictures are compared.
uint64_t fnv1a64(const uint8_t* data, size_t n);
uint64_t pictureDigest(const DibImage& image);
// The digests of count images, the same as pictureDigest of each, made faster a few at a
// time.
void pictureDigests(const DibImage* const* images, size_t count, uint64_t* digests);

// The picture of the day: with d the days from 1970-01-01 to the local date (negative
// before it), the number is (d x 9301 + 12345) mod 32768, always in 0..32767. 9301 is
// odd, so any 32768 consecutive days give every number once.
int32_t dailyPictureNumber(int64_t daysSince1970);
// The days from 1970-01-01 to a date of the proleptic Gregorian calendar (month 1..12,
// day 1..31; the date is not checked).
int64_t daysSince1970(int32_t year, int32_t month, int32_t day);

} // namespace skyvale
