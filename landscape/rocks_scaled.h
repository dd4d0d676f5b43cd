#pragma once
// Rocks and pebbles at a frame's resolution (see engine/scaled_canvas.h): the outline the
// catalogue walked, antialiased, with its shading ramp and grain; rocks the catalogue's
// frame cut off or left out walked on from the picture's own grain.
#include <cstdint>
#include <vector>

struct GrainStream;
struct ScaledCanvas;
struct Scene;

// One row of a rock: its span (continuous catalogue columns) and the colour ramp across it.
struct RockRow {
    int32_t y = 0;
    float left = 0, right = 0;
    int16_t leftIndex = 0, rightIndex = 0;
};

// Row y as drawRock paints it: the left edge within pixel curLeft by the position's
// sixteenths, the right one half a pixel and as many sixteenths past curRight.
inline RockRow rockRow(int32_t y, int32_t curLeft, int32_t curRight, int32_t leftPos, int32_t rightPos,
                       int32_t leftIndex, int32_t rightIndex)
{
    return {y, float(curLeft + (leftPos & 15) / 16.0), float(curRight + 0.5 + (rightPos & 15) / 16.0),
            int16_t(leftIndex), int16_t(rightIndex)};
}

// drawRock's outline walk between two rows: enough to walk on, and the last row's
// edges for the base row.
struct RockWalk {
    int32_t y = 0, baseY = 0;
    int32_t darkIndex = 0, lightIndex = 0, leftIndex = 0, rightIndex = 0;
    int32_t leftStep = 0, rightStep = 0, leftPos = 0, rightPos = 0, leftTurn = 0, rightTurn = 0;
    int32_t prevLeft = 0, prevRight = 0, curLeft = 0, curRight = 0;
    bool anyRow = false;
    int32_t lastLeft = 0, lastRight = 0, lastLo = 0, lastHi = 0;

    // One row of the walk with draws from `random` (drawRock's pool reads); false once
    // the outline has closed or reached the base.
    bool next(GrainStream& random, RockRow& out);
    // The base row drawRock adds below the last row, inset by an eighth of its width.
    bool baseRow(RockRow& out) const;
};

struct RockRecord {
    std::vector<RockRow> rows;
    int32_t grain = 0;
    RockWalk walk; // where the catalogue's walk ended: at the base, or cut by the frame
};
void recordRock(Scene& scene, RockRecord rock);

struct PebbleRecord {
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t lighter = 0; // l, 0..7: the weights are this much weaker
    int32_t leftIndex = 0, rightIndex = 0;
};
void recordPebble(Scene& scene, const PebbleRecord& pebble);

// A rock the catalogue's frame left out (its draws never made): painted from the
// picture's own grain where a larger frame shows it.
struct AbsentRock {
    int32_t centerX = 0, baseY = 0, width = 0, height = 0, darkIndex = 0, lightIndex = 0;
};
void recordAbsentRock(Scene& scene, const AbsentRock& rock);

// Paints a rock as drawRock would, its draws from `random` (shadow, outline, base row, or
// a pebble for a small one). For rocks beyond the catalogue's frame.
void paintRockFrom(ScaledCanvas& c, GrainStream& random, const AbsentRock& rock);
