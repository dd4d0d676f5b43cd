#pragma once
// A tinted galaxy of glow sprites with spiral arms and a bright core.
#include <cstdint>
#include <vector>

#include "sky/glow_scaled.h"

namespace skyvale::engine {

struct Scene;

void drawGalaxy(Scene& scene);

// Where the galaxy lies and its tint; lives only during one drawGalaxy call.
struct GalaxyShape {
    int32_t centreX = 0;
    int32_t centreY = 0;
    int32_t coreRadius = 0;
    int32_t outerRadius = 0;
    float red = 0;
    float green = 0;
    float blue = 0;
    // While the picture is recorded: the sprites and star pixels added so far.
    std::vector<GlowSpot>* recorded = nullptr;
};

// A star-like colour: channels 50..140 drawn red first, redrawn until they sum
// below 350; halved in a day sky.
void drawStarColour(Scene& scene, int32_t& red, int32_t& green, int32_t& blue);
// value times a single-precision share, multiplied in double and rounded.
int32_t scaledChannel(double value, float share);
// Varies each channel to 70..129 percent (capped at 255); three draws, red first.
void jitterColour(Scene& scene, int32_t& red, int32_t& green, int32_t& blue);
// Three arms of glow sprites winding out from the core.
void drawSpiralArms(Scene& scene, const GalaxyShape& shape);
// Dots, crosses and double crosses over and a little beyond the galaxy.
void scatterGalaxyStars(Scene& scene, const GalaxyShape& shape);

} // namespace skyvale::engine
