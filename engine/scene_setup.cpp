// Draws a scene's parameters, palette bands and palette, in one fixed order of
// generator draws and pool reads.
#include "engine/scene.h"

namespace skyvale::engine {

// Channels come in as six-bit values, 0..63, and run with 8 fraction bits. The shift by 6 drops
// the fraction and multiplies by 4, so 63 becomes 252. last must lie above first, since their
// distance is the divisor.
void buildRamp(Palette& palette, int32_t first, int32_t last, uint32_t fromColour, uint32_t toColour)
{
    const int32_t n = last - first;
    // Channel c of a 0x00RRGGBB colour goes to byte c of the entry (blue first).
    for (int c = 0; c < 3; ++c) {
        const int32_t a = int32_t((fromColour >> (8 * c)) & 0xFF);
        const int32_t b = int32_t((toColour >> (8 * c)) & 0xFF);
        // Division truncates toward zero, so a ramp stops at or just short of its end colour: from
        // 1 to 24 over 31 steps the step is 189 and the last entry 95, not 96.
        const int32_t step = ((b - a) * 256) / n;
        int32_t acc = a * 256;
        for (int32_t i = 0; i <= n; ++i) {
            palette.entries[first + i][c] = uint8_t((acc >> 6) & 0xFF);
            acc += step;
        }
    }
}

void buildRandomRamp(Scene& scene, int32_t fromLow, int32_t fromHigh, int32_t toLow, int32_t toHigh, int32_t first,
                     int32_t last)
{
    const int32_t f = scene.nextRandom() % 3;
    const int32_t g = scene.nextRandom() % 3;
    int32_t lowFrom[3], highFrom[3], lowTo[3], highTo[3]; // channels: 0 red, 1 green, 2 blue
    for (int ch = 0; ch < 3; ++ch) {
        lowFrom[ch] = fromLow;
        highFrom[ch] = fromHigh;
        lowTo[ch] = toLow;
        highTo[ch] = toHigh;
    }
    // Channel f draws from the upper half of its range and a different channel g from the lower
    // half, which tints the ramp. With 1..24 the middle is 12: f gets 12..24, g 1..12 and the
    // third channel 1..24. When g equals f, no channel is held down.
    lowFrom[f] = (fromLow + fromHigh) / 2;
    lowTo[f] = (toLow + toHigh) / 2;
    if (g != f) {
        highFrom[g] = (fromLow + fromHigh) / 2;
        highTo[g] = (toLow + toHigh) / 2;
    }
    int32_t start[3], end[3];
    for (int ch = 0; ch < 3; ++ch)
        start[ch] = lowFrom[ch] + scene.poolNext() % (highFrom[ch] - lowFrom[ch] + 1);
    for (int ch = 0; ch < 3; ++ch)
        end[ch] = lowTo[ch] + scene.poolNext() % (highTo[ch] - lowTo[ch] + 1);
    const uint32_t from = (uint32_t(start[0]) << 16) | (uint32_t(start[1]) << 8) | uint32_t(start[2]);
    const uint32_t to = (uint32_t(end[0]) << 16) | (uint32_t(end[1]) << 8) | uint32_t(end[2]);
    buildRamp(scene.palette, first, last, from, to);
}

// Needs the bounds that Scene::create sets. A draw or pool read added, dropped or moved here
// shifts the values that come after it.
void setupScene(Scene& scene)
{
    SceneState& s = scene.state;
    for (auto& e : scene.palette.entries)
        e = {0, 0, 0, 0};
    scene.fillNoisePool();
    s.planetRadiusLimit = (s.xMax * 25) / 100;

    const int32_t r = scene.nextRandom() % 100;
    s.landKind = r < 20 ? LandKind::hills : r < 40 ? LandKind::terrain : r < 60 ? LandKind::craters : LandKind::lake;
    s.horizonY = s.yMin + ((scene.poolNext() % 25 + 60) * (s.yMax - s.yMin)) / 100;
    // A lake takes a second pool read and puts the horizon 50..79 percent down instead of 60..84,
    // so the cursor ends one further on than for other ground.
    if (s.landKind == LandKind::lake)
        s.horizonY = s.yMin + ((scene.poolNext() % 30 + 50) * (s.yMax - s.yMin)) / 100;

    s.giantPlanet = scene.nextRandom() & 1;
    s.isDay = scene.nextRandom() & 1;
    s.noiseLevel = (scene.nextRandom() & 3) + 1;
    s.hasSun = (scene.nextRandom() & 3) != 0 ? 1 : 0;
    if (s.isDay && s.hasSun)
        s.sunRadius = (scene.nextRandom() & 7) + 20;
    else
        s.sunRadius = scene.nextRandom() % 24 + 4;
    const int32_t c = scene.nextRandom();
    s.sunCount = ((c & 1) == 1 && s.sunRadius > 16) ? 2 : 1;

    const int32_t a = scene.nextRandom();
    const int32_t span = 2048 / (6 * (s.hasSun + 1));
    const int32_t half = 2048 / (12 * (s.hasSun + 1));
    // In 1/2048 of a turn: with a sun, span is 170 and half is 85, giving -85..84; without one
    // they are 341 and 170, giving -170..170.
    s.lightAngle = a % span - half;

    s.sunX = s.xMax;
    s.sunY = (s.horizonY + s.yMin) / 2;
    const int32_t h = scene.nextRandom() % (s.xMax - s.xMin);
    s.planetOriginX = s.sunX - h / 10;
    const int32_t m = ((s.yMin + s.horizonY) * s.lightAngle) / 409;
    // Reads sunY before the sun itself is moved by m below, so the origin's shift from the middle
    // of the sky is twice the sun's.
    s.planetOriginY = s.sunY + 2 * m;
    if (s.hasSun == 1) {
        s.sunY = s.sunY + m;
        s.sunX = s.planetOriginX;
    }

    for (int i = 0; i < 7; ++i) {
        PaletteBand& b = s.bands[i];
        b.firstIndex = 32 * i;
        b.lastIndex = 32 * i + 31;
        b.firstRow = i < 4 ? s.yMin : s.horizonY;
        b.lastRow = i < 4 ? s.horizonY : s.yMax;
    }
    s.bands[6].lastIndex = s.bands[6].firstIndex - 1;
    s.bands[5].lastIndex = s.bands[5].firstIndex - 1;
    s.bands[0].firstIndex = 16;

    if (s.isDay)
        buildRandomRamp(scene, 1, 24, 28, 63, 32, 63);
    else
        buildRandomRamp(scene, 1, 5, 30, 58, 32, 63);
    buildRandomRamp(scene, 35, 57, 58, 63, 16, 31);
    buildRandomRamp(scene, 3, 26, 28, 63, 128, 159);
    if (s.giantPlanet == 0)
        buildRandomRamp(scene, 1, 18, 26, 63, 64, 95);
    else
        s.bands[2].lastIndex = s.bands[2].firstIndex - 1;

    int32_t p[6];
    // The reads are made one by one in a loop because the operands of | have no fixed order of
    // evaluation, and the channels could otherwise swap values.
    for (int i = 0; i < 6; ++i)
        p[i] = scene.poolNext();
    const uint32_t from = (uint32_t(p[0] % 4 + 4) << 16) | (uint32_t(p[1] % 4 + 4) << 8) | uint32_t(p[2] % 4 + 4);
    const uint32_t to = (uint32_t(p[3] % 24 + 40) << 16) | (uint32_t(p[4] % 24 + 40) << 8) | uint32_t(p[5] % 24 + 40);
    buildRamp(scene.palette, 96, 127, from, to);

    scene.nextRandom(); // unused: moves the generator on before the driver's own draws
}

int Scene::create(int32_t newWidth, int32_t newHeight)
{
    width = newWidth;
    height = newHeight;
    if (image.create(width, height) != ImageError::none)
        return -1;
    state.xMin = 0;
    state.yMin = 0;
    state.xMax = width - 1;
    state.yMax = height - 1;
    return 0;
}

} // namespace skyvale::engine
