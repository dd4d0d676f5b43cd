// What a picture shows, read off its set-up and composition draws.
#include "skyvale/skyvale.h"

namespace skyvale {

// The driver is where the face meets the engine: its calls are the engine's.
using namespace engine;

PictureSummary summarizePicture(const PictureDescription& description)
{
    const SceneState& s = description.state;
    PictureSummary summary;
    summary.landKind = static_cast<int32_t>(s.landKind);
    summary.day = s.isDay != 0;
    summary.galaxy = description.galaxyAndPlanets != 0;
    summary.planets = description.galaxyAndPlanets != 2;
    summary.giant = s.giantPlanet != 0 && description.galaxyAndPlanets != 2;
    summary.suns = s.hasSun ? s.sunCount : 0;
    return summary;
}

const char* landKindName(int32_t landKind)
{
    // A switch, not a table of pointers: the engine keeps no data that needs relocating.
    switch (landKind) {
    case 0:
        return "hills";
    case 1:
        return "terrain";
    case 2:
        return "craters";
    case 3:
        return "lake";
    default:
        return nullptr;
    }
}

} // namespace skyvale
