#pragma once
// A moon's crater at a frame's resolution. The catalogue makes it of three ellipse marks
// (a rim, a darkened floor and the floor brightened a pixel up and to the right), each a
// faint one-pixel outline or a filled form, which its grain turns into a soft spot with a
// lit and a shaded side. Painted with the frame's crisp edges they read as bubbles and
// rings, so here each fill's edge is soft over a catalogue pixel and a half, and each
// outline's light is spread across a catalogue pixel on either side of its curve.
#include <cstdint>

namespace skyvale::engine {

struct Scene;
struct ScaledCanvas;

struct CraterPart {
    double centerX = 0, centerY = 0;           // catalogue pixel centre
    double radiusX = 0, radiusYFirst = 0, radiusYSecond = 0;
    int32_t rotation = 0;                      // 1/2048 turn
    int32_t factor = 0;                        // the fill's factor in 1/256; 0: an outline
};

struct CraterSpot {
    CraterPart parts[3];
    int32_t count = 0;
    int32_t band = 0;                          // the rows the marks were held to
    double clipX = 0, clipY = 0, clipRadius = 0; // the moon's disc
};

// What brightenEllipse with these arguments will make, read from a copy of the scene's
// generator before the call (its first draw picks outline or fill, the fill's next its
// factor), so that the scene's own draws stay as they are.
CraterPart predictCraterPart(const Scene& scene, int32_t centerX, int32_t centerY, int32_t radiusX,
                             int32_t radiusYFirst, int32_t radiusYSecond, int32_t rotation, int32_t strength);

void recordCraterSpot(Scene& scene, const CraterSpot& spot);
void paintCraterSpot(ScaledCanvas& c, const CraterSpot& spot);

} // namespace skyvale::engine
