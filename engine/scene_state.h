#pragma once
// The per-picture parameters and the seven palette bands. setupScene rebuilds them for
// every picture; the public face hands them out as a picture's description.
#include <array>
#include <cstdint>

namespace skyvale::engine {

struct PaletteBand {
    int32_t firstIndex = 0;
    int32_t lastIndex = -1; // below firstIndex: no ramp
    int32_t firstRow = 0;
    int32_t lastRow = 0;    // inclusive
};

// What ground a picture stands on; set-up draws it, the landscape paints it.
enum class LandKind : int32_t { hills = 0, terrain = 1, craters = 2, lake = 3 };

struct SceneState {
    int32_t xMin = 0;
    int32_t yMin = 0;
    int32_t xMax = 0;
    int32_t yMax = 0;
    int32_t planetRadiusLimit = 0;
    LandKind landKind = LandKind::hills;
    int32_t horizonY = 0;
    int32_t giantPlanet = 0;
    int32_t isDay = 0;
    int32_t noiseLevel = 0;
    int32_t hasSun = 0;
    int32_t sunRadius = 0;
    int32_t sunCount = 0;
    int32_t lightAngle = 0;
    int32_t sunX = 0;
    int32_t sunY = 0;
    int32_t planetOriginX = 0;
    int32_t planetOriginY = 0;
    std::array<PaletteBand, 7> bands{};
};

} // namespace skyvale::engine
