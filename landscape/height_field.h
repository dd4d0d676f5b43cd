#pragma once
// Rolling terrain seen in perspective: a small wrap-around height map rendered by
// casting one ray per picture column.
#include <cstdint>

void drawHeightField();

// The viewpoint fixed for one picture size and horizon.
struct HeightFieldView {
    int32_t eyeRow;       // Y0, the vanishing row above the horizon
    int32_t eyeHeight;    // in 1/1024 of a map value
    int32_t viewDistance; // in pixels
    int32_t startSlope;   // the line of sight's fall per step at the start of each ray
};
HeightFieldView heightFieldView(int32_t width, int32_t height, int32_t horizonY);

// The ray's sideways step for column x.
inline int32_t rayStepX(int32_t x, int32_t width, int32_t viewDistance)
{
    return ((2 * x - width) * 4096) / viewDistance;
}

// How far a ray has gone into the map: z in 1/16 map rows, the depth counter, and
// the two map rows the samples blend between.
struct RayDepth {
    int32_t z = 0;
    int32_t dist = 0;
    int32_t row0 = 0;
    int32_t row1 = 1;
};

inline constexpr int32_t farRayDistance = 1200;

// One step along the ray: one sub-row, and from the far distance on two. Returns
// true when the ray entered a new map row.
inline bool advanceRay(RayDepth& d)
{
    bool moved = false;
    d.dist += 2;
    d.z += 1;
    if ((d.z & 15) == 0) {
        d.row0 = d.row1;
        d.row1 = (d.row1 + 1) & 63;
        moved = true;
    }
    if (d.dist >= farRayDistance) {
        d.z += 1;
        d.dist += 2;
        if ((d.z & 15) == 0) {
            d.row0 = d.row1;
            d.row1 = (d.row1 + 1) & 63;
            moved = true;
        }
    }
    return moved;
}

// A colour shaded by map value s: 128 keeps it, lower darkens toward half, higher
// lightens toward white.
uint32_t shadeByHeight(uint32_t rgb, int32_t s);
