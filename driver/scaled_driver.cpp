// A picture at another size than the catalogue's: the catalogue picture is painted at
// 640 x 480 while its layers record what they paint, and the record is then painted
// at the frame's resolution, step by step, with the picture's own grain.
#include "driver/scaled_driver.h"

#include <cstring>
#include <new>

#include "engine/cancel_token.h"
#include "engine/scaled_canvas.h"
#include "engine/scene.h"

namespace skyvale {

// The driver is where the face meets the engine: its calls are the engine's.
using namespace engine;

CompositionPlace compositionPlace(int32_t width, int32_t height)
{
    const Frame f = frameFor(width, height);
    return {f.originX, f.originY, catalogueWidth * f.scale, catalogueHeight * f.scale, f.scale};
}

void engine::generateScaledScene(Scene& scene, int32_t& imageNumber, const RenderOptions& options)
{
    scene.skippedSteps = 0;
    std::memset(scene.image.pixels(), 0, size_t(scene.image.stride) * size_t(scene.image.height));
    const CancelToken cancel{options.cancelFlags};
    if (!scene.catalogue) {
        scene.catalogue.reset(new (std::nothrow) Scene);
        if (!scene.catalogue || scene.catalogue->create(catalogueWidth, catalogueHeight) != 0) {
            scene.catalogue.reset();
            scene.skipStep();
            return;
        }
    }
    Scene& core = *scene.catalogue;
    try {
        PaintRecord record;
        record.operations.reserve(256);
        core.record = &record;
        RenderOptions coreOptions;
        coreOptions.cancelFlags = options.cancelFlags;
        coreOptions.ticks = options.ticks;
        generateScene(core, imageNumber, coreOptions);
        core.record = nullptr;
        scene.skippedSteps = core.skippedSteps;
        scene.state = core.state;
        scene.palette = core.palette;
        if (cancel.cancelled())
            return;

        const Frame frame = frameFor(scene.width, scene.height);
        const GrainSource grain = GrainSource::forPicture(imageNumber, scene.width, scene.height);
        ScaledCanvas canvas{scene.image, frame, grain, core.state, core.palette, cancel};
        for (const PaintRecord::Operation& op : record.operations) {
            if (op.paint) {
                op.paint(canvas);
                continue;
            }
            // A step's end: the scene shows the catalogue's generator and cursor there.
            scene.random.state = op.randomState;
            scene.noise.poolCursor = op.poolCursor;
            if (options.observer)
                (*options.observer)(op.step.c_str());
            if (cancel.cancelled())
                return;
        }
    } catch (const std::bad_alloc&) {
        core.record = nullptr;
        scene.skipStep();
    }
}

} // namespace skyvale
