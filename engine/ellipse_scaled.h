#pragma once
// The ellipse marks of engine/ellipse.h painted at a frame's resolution: what one
// brightenEllipse call did to the catalogue picture (an outline brightened once per
// pixel, or a filled form scaled by a factor), redone with antialiased edges at the
// frame's size. brightenEllipse records its marks itself while a scene records.
#include <cstdint>

namespace skyvale::engine {

struct ScaledCanvas;
struct Scene;

struct EllipseMark {
    double centerX = 0, centerY = 0;                         // catalogue coordinates
    double radiusX = 0, radiusYFirst = 0, radiusYSecond = 0; // catalogue pixels
    int32_t rotation = 0;                                    // 1/2048 turn
    // Rows are held to the band's rows, open where the band reaches the catalogue
    // frame's top or bottom; columns are never held.
    int32_t band = 0;
    // 0: the outline (two half arcs, x260/256 once per pixel); otherwise the filled
    // form's factor in 1/256.
    int32_t factor = 0;
    double clipX = 0, clipY = 0, clipRadius = 32767; // the disc the mark is held to; 32767 or more: none
};

// Paints one mark onto the canvas, within its bounding box.
void paintEllipseMark(ScaledCanvas& c, const EllipseMark& mark);

// The filled form's factor for the draw j (0..31) and the caller's strength.
inline int32_t ellipseFillFactor(int32_t j, int32_t strength) { return 256 + ((j + 24) * strength) / 8; }

// Adds the mark to the scene's record (the scene must be recording).
void recordEllipseMark(Scene& scene, const EllipseMark& mark);

} // namespace skyvale::engine
