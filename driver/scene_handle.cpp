// The scene as the front ends hold it: made on the heap (its noise pool is 64 KiB) and
// reached only through these calls.
#include <new>

#include "engine/scene.h"
#include "skyvale/skyvale.h"

namespace skyvale {

// The driver is where the face meets the engine: its calls are the engine's.
using namespace engine;

void SceneDeleter::operator()(Scene* scene) const noexcept { delete scene; }

SceneHandle newScene(int32_t width, int32_t height)
{
    SceneHandle scene(new (std::nothrow) Scene);
    if (scene && scene->create(width, height) != 0)
        scene.reset();
    return scene;
}

const DibImage& sceneImage(const Scene& scene) { return scene.image; }

int32_t skippedSteps(const Scene& scene) { return scene.skippedSteps; }

SceneProgress sceneProgress(const Scene& scene) { return {scene.random.state, scene.noise.poolCursor}; }

} // namespace skyvale
