#pragma once
// Painting a picture at another size: while the catalogue's 640 x 480 picture is painted,
// each layer adds to a PaintRecord what it painted, in the catalogue's coordinates and
// terms (a gradient, a sphere with its light, a ridge line, a crater), as operations that
// paint themselves onto a ScaledCanvas at the frame's resolution. The driver then runs the
// record in order. The catalogue's own painting is unchanged: a scene without a record
// paints exactly as before.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/cancel_token.h"
#include "engine/dib_image.h"
#include "engine/frame.h"
#include "engine/grain.h"
#include "engine/palette.h"
#include "engine/scene_state.h"

namespace skyvale::engine {

struct ScaledCanvas {
    DibImage& image;            // the frame's picture, width x height of `frame`
    const Frame& frame;         // where the catalogue composition lies in it
    const GrainSource& grain;   // the picture's own noise
    const SceneState& state;    // the catalogue picture's parameters (640 x 480 units)
    const Palette& palette;     // the catalogue picture's palette
    CancelToken cancel;         // whether to stop painting

    // Long operations check it every few rows and return early.
    bool cancelled() const { return cancel.cancelled(); }
};

using ScaledPaint = std::function<void(ScaledCanvas&)>;

struct PaintRecord {
    struct Operation {
        ScaledPaint paint; // empty for a step's end
        std::string step;  // the step this operation ends ("" for a paint)
        uint32_t randomState = 0; // the catalogue scene's generator and cursor at a step's end
        int32_t poolCursor = 0;
    };
    std::vector<Operation> operations;

    void add(ScaledPaint paint) { operations.push_back({std::move(paint), {}, 0, 0}); }
    void endStep(const char* step, uint32_t randomState, int32_t poolCursor)
    {
        operations.push_back({{}, step, randomState, poolCursor});
    }
    void clear() { operations.clear(); }
};

} // namespace skyvale::engine
