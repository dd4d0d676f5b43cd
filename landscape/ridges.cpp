/*
 * Paints ridges in layers from the horizon toward the viewer, each over the foot of the one
 * before, so the far-to-near order matters. Two draws fix the layout; then a random walk moves
 * each layer's crest from column to column, and a column is painted downward as soft edge, crest
 * band and dithered body. All draws come from the scene's shared pool, so the number and order of
 * reads shape the picture.
 */
#include "landscape/ridges.h"

#include <utility>
#include <vector>

#include "engine/scene.h"
#include "landscape/ridges_scaled.h"

namespace skyvale::engine {

RidgeSetup ridgeSetup(Scene& scene, int32_t firstRead, int32_t secondRead, int32_t grain)
{
    RidgeSetup s{};
    s.layersWanted = (firstRead % 3) + 2;
    // Layers double in depth, so L of them span depth x (2^L - 1) rows: 3, 7 or 15 parts of the 4,
    // 9 or 16 counted here. With the horizon at 200, yMax 479 and 3 layers, depth is 279 / 9 = 31.
    s.depth = (scene.state.yMax - scene.state.horizonY) / (s.layersWanted * s.layersWanted);
    // Drops by 2 a layer, so the last wanted layer still has grain + 131 and taking off v % grain
    // cannot lead below 132.
    s.crestIndex = grain + 2 * s.layersWanted + 129;
    s.subRowBits = secondRead % 3;
    s.baseLine = scene.state.horizonY - s.subRowBits - s.depth + 4;
    return s;
}

void drawRidges(Scene& scene, int32_t farIndex, int32_t nearIndex, int32_t grain, int32_t maxLayers)
{
    // Separate statements fix the order of the two reads, which function arguments would leave
    // open.
    const int32_t firstRead = scene.poolNext();
    const int32_t secondRead = scene.poolNext();
    const RidgeSetup setup = ridgeSetup(scene, firstRead, secondRead, grain);

    const int32_t subRowBits = setup.subRowBits;
    const int32_t subRows = 1 << subRowBits;
    int32_t depth = setup.depth;
    int32_t crestIndex = setup.crestIndex;
    int32_t baseLine = setup.baseLine;
    const int32_t layers = setup.layersWanted < maxLayers ? setup.layersWanted : maxLayers;
    if (layers < 1)
        return;
    // A ground too shallow for the layer count would divide by zero below.
    if (depth < 1)
        depth = 1;
    const int32_t groundDepth =
        scene.state.yMax - scene.state.horizonY > 0 ? scene.state.yMax - scene.state.horizonY : 1;
    // The ragged feet reach a few rows below a layer's last row; never paint below the scene's.
    const int32_t sceneLastRow = scene.state.yMax;

    int32_t walkSpread = 3;
    int32_t stopRow = baseLine;

    for (int32_t i = 1; i <= layers; ++i) {
        const int32_t footLine = baseLine + depth;
        const int32_t layerLastRow = footLine > scene.state.yMax ? scene.state.yMax : footLine;
        const int32_t shadeSpan =
            farIndex - ((footLine - scene.state.horizonY) * (farIndex - nearIndex)) / groundDepth - crestIndex;
        int32_t acc = (baseLine << subRowBits) + 5;
        int32_t crest = baseLine;
        int32_t nextCrest = baseLine;
        RidgeLayerRecord layer;
        if (scene.record) {
            layer = {i, layers, baseLine, depth, crestIndex, shadeSpan,
                     layerLastRow, subRowBits, grain, acc, 0, {}};
            layer.tops.reserve(size_t(scene.state.xMax - scene.state.xMin + 1));
            // Stays false whenever maxLayers sets the count, as with the lake's limit of 2.
            layer.nearest = i == layers && maxLayers > layers;
            layer.walkSpread = walkSpread;
        }

        for (int32_t x = scene.state.xMin; x <= scene.state.xMax; ++x) {
            scene.poolReseek();
            const int32_t previousCrest = crest;
            crest = nextCrest;
            // Must precede the step of acc, which still holds this column's position. With 2
            // sub-row bits, acc 803 means crest 200 and frac 4 - 3 = 1, a quarter row.
            const int32_t frac = subRows - (acc & (subRows - 1));
            // walkSpread is 2 i + 1, so a step lies in -i .. +i: nearer ridges are rougher,
            // without a drift.
            acc = acc + (scene.poolNext() % walkSpread) - i;
            if (stopRow < scene.state.horizonY)
                acc += 1;
            nextCrest = acc >> subRowBits;
            // Pushed before the early exits below, so that tops keeps one entry per column.
            if (scene.record)
                layer.tops.push_back(ridgeTop(crest, frac, subRows));

            int32_t y = crest;
            if (y > layerLastRow) {
                stopRow = y;
                continue;
            }

            // Soft upper edge, mixed more strongly row by row.
            int32_t e = nextCrest;
            if (e <= previousCrest)
                e = previousCrest;
            if (e < crest)
                e = crest;
            // The edge runs down to the lowest crest among this column and its neighbours. With
            // crest 200, a neighbour at 202 and a full frac, h is 32 and the weights run 64, 128,
            // 192, then 256 on the extra row of layers before the last.
            const int32_t h = 128 / (e - crest + 2);
            if (i != layers)
                e = e + 1;
            if (e > layerLastRow)
                e = layerLastRow;
            int32_t weight = 2 * ((h * frac) / subRows);
            for (y = crest; y <= e; ++y) {
                if (y >= scene.state.yMin) {
                    int32_t index = crestIndex + (shadeSpan * y - shadeSpan * baseLine) / depth;
                    // Rows above the base line would otherwise extrapolate past the crest colour.
                    if (index < crestIndex)
                        index = crestIndex;
                    scene.image.mixPixel(x, y, weight, scene.palette.colour(index));
                }
                weight += 2 * h;
            }
            y = e + 1;
            if (y > layerLastRow) {
                stopRow = y;
                continue;
            }

            // Solid crest band where the crest rose above the base line.
            int32_t limit = baseLine + (scene.poolNext() % 3);
            while (y < limit && y >= scene.state.yMin) {
                const int32_t v = scene.poolNext();
                if (y <= sceneLastRow)
                    scene.image.putPixel(x, y, scene.palette.colour(crestIndex - (v % grain)));
                ++y;
                limit = baseLine + (scene.poolNext() % 3);
            }

            // Body, lightening toward the layer's foot.
            const int32_t shadeStep = (shadeSpan * 256) / depth;
            int32_t n = (y - baseLine) * shadeStep;
            const int32_t dither = grain * 256;
            // Redrawn at every row, which frays the foot: layer 1 ends 0 to 2 rows short of its
            // last row, layer 3 up to 2 beyond it, hence the sceneLastRow test.
            limit = layerLastRow + i - 1 - (scene.poolNext() % 3);
            // Locals through the column: the pixel stores could otherwise alias the pool,
            // its cursor and the image and force them to be reloaded at every row.
            const GrainDivisor divisor(dither);
            const int32_t* const pool = scene.noise.pool.data();
            int32_t cursor = scene.noise.poolCursor;
            uint8_t* const pixels = scene.image.pixels();
            const int32_t stride = scene.image.stride;
            const int32_t yMin = scene.state.yMin;
            while (y <= limit) {
                if (y >= yMin) {
                    const int32_t v = pool[static_cast<uint32_t>(cursor) & poolMask];
                    cursor += 1;
                    if (y <= sceneLastRow) {
                        const uint32_t rgb = scene.palette.colour(crestIndex + ((n - divisor.remainder(v)) >> 8));
                        uint8_t* p = pixels + y * stride + 3 * x;
                        p[0] = uint8_t(rgb);
                        p[1] = uint8_t(rgb >> 8);
                        p[2] = uint8_t(rgb >> 16);
                    }
                }
                n += shadeStep;
                ++y;
                limit = layerLastRow + i - 1 - (pool[static_cast<uint32_t>(cursor) & poolMask] % 3);
                cursor += 1;
            }
            // The loop advanced only the local cursor; without this the next reads would repeat
            // its values.
            scene.noise.poolCursor = cursor;
            stopRow = y;
        }
        if (scene.record) {
            layer.lastAcc = acc;
            recordRidgeLayer(scene, std::move(layer));
        }

        baseLine = footLine;
        depth = 2 * depth;
        crestIndex = crestIndex - 2;
        walkSpread = walkSpread + 2;
    }
}

} // namespace skyvale::engine
