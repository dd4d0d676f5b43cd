#pragma once
// Ridge layers at a frame's resolution (see engine/scaled_canvas.h).
#include <cstdint>
#include <vector>

namespace skyvale::engine {

struct Scene;

// One layer as the catalogue painted it: its rows and colours, and its crest per column.
struct RidgeLayerRecord {
    int32_t layer = 0;      // i, 1 .. count
    int32_t count = 0;      // N
    int32_t baseLine = 0;   // L
    int32_t depth = 0;      // H
    int32_t crestIndex = 0; // J
    int32_t indexRise = 0;  // Q
    int32_t footRow = 0;    // R
    int32_t subRowBits = 0; // G
    int32_t grain = 0;
    int32_t firstAcc = 0;   // the walk before the first column, in 1/2^G rows
    int32_t lastAcc = 0;    // and after the last
    std::vector<float> tops; // per column xMin..xMax: where the crest's cover begins, in rows
    // Hills' nearest layer, which a tall frame follows with nearer ones; its walk's spread.
    bool nearest = false;
    int32_t walkSpread = 0;
};
void recordRidgeLayer(Scene& scene, RidgeLayerRecord layer);

// The row where a crest's cover begins: the crest row is covered by frac / E at the
// soft edge's first weight, about half of that on average.
inline float ridgeTop(int32_t crest, int32_t frac, int32_t E)
{
    return float(crest + 1 - double(frac) / (2 * E));
}

} // namespace skyvale::engine
