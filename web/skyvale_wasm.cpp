// The engine as the browser sees it: a handful of C functions over one picture scene and one thumbnail
// per module instance. Each Web Worker loads its own instance, so instances never share a scene.
// Pixels leave as RGBA rows (what a canvas takes); the page digests what the canvas holds.
#include <emscripten/emscripten.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "frontend/contact_sheet.h"
#include "frontend/picture_recipe.h"
#include "skyvale/skyvale.h"

namespace skyvale {

namespace {

struct Instance {
    SceneHandle scene;
    DibImage thumbnail;
    std::vector<uint8_t> rgba;
    char digest[17] = {}; // of the last picture or thumbnail handed out, as `skyvale hash` prints it
    std::string recipe;
};

Instance& instance()
{
    static Instance one;
    return one;
}

// The scene at width x height, made anew only when the size changes: nullptr when out of memory.
Scene* sceneOf(int32_t width, int32_t height)
{
    Instance& in = instance();
    if (in.scene && sceneImage(*in.scene).width == width && sceneImage(*in.scene).height == height)
        return in.scene.get();
    in.scene.reset(); // the old one's memory first
    in.scene = newScene(width, height);
    return in.scene.get();
}

// Blue-green-red rows, padded, into tightly packed opaque RGBA, and their digest noted: nullptr when out of
// memory.
uint8_t* toRgba(const DibImage& image)
{
    std::snprintf(instance().digest, sizeof instance().digest, "%016" PRIx64, pictureDigest(image));
    std::vector<uint8_t>& out = instance().rgba;
    const size_t size = size_t(image.width) * size_t(image.height) * 4;
    if (out.size() != size) {
        out = std::vector<uint8_t>();
        out.resize(size);
    }
    uint8_t* q = out.data();
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* p = image.at(0, y);
        for (int32_t x = 0; x < image.width; ++x, p += 3, q += 4) {
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = 255;
        }
    }
    return out.data();
}

// Paints picture n; false when the size is not supported, memory runs out or a step was left out
// (then the pixels are not picture n and must not be shown as it).
bool paint(int32_t n, int32_t width, int32_t height)
{
    if (n < 0 || n > largestImageNumber || !sizeSupported(width, height))
        return false;
    Scene* scene = sceneOf(width, height);
    if (!scene)
        return false;
    generateScene(*scene, n);
    return skippedSteps(*scene) == 0;
}

} // namespace

extern "C" {

// Picture n at width x height as RGBA rows, or nullptr (see paint).
EMSCRIPTEN_KEEPALIVE uint8_t* skyvale_render(int32_t n, int32_t width, int32_t height)
{
    return paint(n, width, height) ? toRgba(sceneImage(*instance().scene)) : nullptr;
}

// Picture n at the catalogue's size reduced to width x height the way the contact sheet reduces it,
// as RGBA rows, or nullptr.
EMSCRIPTEN_KEEPALIVE uint8_t* skyvale_thumbnail(int32_t n, int32_t width, int32_t height)
{
    if (width < 1 || height < 1 || width > catalogueWidth || height > catalogueHeight)
        return nullptr;
    if (!paint(n, catalogueWidth, catalogueHeight))
        return nullptr;
    DibImage& thumbnail = instance().thumbnail;
    if (thumbnail.width != width || thumbnail.height != height) {
        thumbnail.release();
        if (thumbnail.create(width, height) != ImageError::none)
            return nullptr;
    }
    reduceByArea(sceneImage(*instance().scene), thumbnail, 0, 0, width, height);
    return toRgba(thumbnail);
}

// What picture n at width x height shows, packed: land kind in bits 0-1, day bit 2, galaxy bit 3, planets
// bit 4, giant bit 5, suns from bit 8; -1 for a number or size out of range or when memory runs out.
EMSCRIPTEN_KEEPALIVE int32_t skyvale_summary(int32_t n, int32_t width, int32_t height)
{
    PictureDescription description;
    if (n < 0 || n > largestImageNumber || !sizeSupported(width, height) ||
        !describePicture(n, description, width, height))
        return -1;
    const PictureSummary s = summarizePicture(description);
    return (s.landKind & 3) | (s.day ? 4 : 0) | (s.galaxy ? 8 : 0) | (s.planets ? 16 : 0) | (s.giant ? 32 : 0) |
           (s.suns << 8);
}

// The engine's facts, so that the page keeps no copy of its own: the supported sizes (smallest and
// largest width, then smallest and largest height), the land kinds' names, the refusal of a number, and
// the version that saved pictures name.
EMSCRIPTEN_KEEPALIVE int32_t skyvale_size_limit(int32_t which)
{
    const int32_t limits[] = {smallestWidth, largestWidth, smallestHeight, largestHeight};
    return which >= 0 && which < 4 ? limits[which] : 0;
}

// The digest of the pixels the last render or thumbnail gave, 16 hexadecimal digits: the page shows it
// without reading the pixels back.
EMSCRIPTEN_KEEPALIVE const char* skyvale_digest()
{
    return instance().digest;
}

// How to make picture n at width x height again, as painted here: the `Skyvale` text of a saved PNG.
EMSCRIPTEN_KEEPALIVE const char* skyvale_recipe(int32_t n, int32_t width, int32_t height)
{
    instance().recipe = pictureRecipe(n, width, height, RenderOptions{}.rendering);
    return instance().recipe.c_str();
}

// The picture of the day for a local date (year, month 1..12, day 1..31), as the wallpaper command picks it.
EMSCRIPTEN_KEEPALIVE int32_t skyvale_picture_of_the_day(int32_t year, int32_t month, int32_t day)
{
    return dailyPictureNumber(daysSince1970(year, month, day));
}

EMSCRIPTEN_KEEPALIVE const char* skyvale_land_kind_name(int32_t kind)
{
    return landKindName(kind);
}

EMSCRIPTEN_KEEPALIVE const char* skyvale_range_message()
{
    return imageRangeMessage;
}

EMSCRIPTEN_KEEPALIVE const char* skyvale_version()
{
    return SKYVALE_VERSION;
}

} // extern "C"

} // namespace skyvale
