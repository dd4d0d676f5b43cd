#pragma once
// The sky's lights at a frame's resolution: parabolic glows, antialiased discs and the
// multiplicative speckle hits of bursts, comets and speckled suns (engine/scaled_canvas.h).
#include <cstdint>
#include <vector>

namespace skyvale::engine {

struct Scene;
struct ScaledCanvas;

// A glow sprite of the catalogue: rgb * max(0, 1 - d^2 / c^2) around (x, y), added with
// saturation; c = radius - 1 (0: one pixel). Coordinates in catalogue units.
struct GlowSpot {
    float x = 0;
    float y = 0;
    float c = 0;
    float red = 0;
    float green = 0;
    float blue = 0;
    bool square = false; // c = 0 only: the catalogue pixel's square itself, not a disc
};
// One hit of a brightening scatter, at its exact place in catalogue units.
struct Hit {
    float x = 0;
    float y = 0;
};

void recordGlow(Scene& scene, int32_t x, int32_t y, int32_t radius, int32_t red, int32_t green, int32_t blue);
void recordDisc(Scene& scene, int32_t x, int32_t y, int32_t n, uint32_t colour);
// Glows added together in one pass (the sum is added once, with saturation).
void recordGlowField(Scene& scene, std::vector<GlowSpot> spots);
// Hits that multiply a pixel by factor / 256 each; those at or below the catalogue row
// `bottom` are dropped, as the catalogue drops them.
void recordHits(Scene& scene, std::vector<Hit> hits, int32_t factor, int32_t bottom);

// Many glows added together, painted through a grid of their sum (for the galaxy's
// thousands of sprites). Saturating adds of non-negative values commute, so the sum is
// added once.
void paintGlowField(ScaledCanvas& c, const std::vector<GlowSpot>& spots);
void paintGlow(ScaledCanvas& c, const GlowSpot& spot);

} // namespace skyvale::engine
