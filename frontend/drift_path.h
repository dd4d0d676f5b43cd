#pragma once
// The savers' drift: each picture painted somewhat larger than the monitor, in its own
// composition, and the visible window moving slowly over it while the picture is on show,
// a pan, a slow zoom or both. Here: the size to paint at and the window's path over time;
// frontend/drift_resample.h draws the window onto a frame.
#include <cstdint>

#include "frontend/saver_frame.h"
#include "skyvale/skyvale.h"

namespace skyvale {

// How much larger than the monitor the picture is painted, in each direction: enough room for
// a pan or a zoom to be seen, little enough that the frame is still the picture.
inline constexpr double driftMargin = 1.15;

// The size to paint a picture at for a monitor of width x height: driftMargin times the monitor,
// with its aspect, within the sizes pictures are painted at. Near the largest size the margin
// shrinks, down to none at it (the picture then stands still); a monitor beyond the largest size
// gets the largest painting of its aspect, scaled up, and one below the smallest the smallest
// that holds it (a larger margin). Only a monitor whose aspect no painted size has (wider
// than 32:1 or taller than 1:13.5) gets each dimension held to its range.
PaintSize driftPaintSize(int32_t monitorWidth, int32_t monitorHeight);

// The visible window, in the painting's pixels: its top-left corner, and the painting's pixels
// per frame pixel (the window is frame width x scale wide). Scale 1 is the sharpest: the drift
// never zooms in further.
struct DriftWindow {
    double x = 0;
    double y = 0;
    double scale = 1;
};

// One picture's drift over a frameWidth x frameHeight frame: the window's scale at the start and
// the end of the picture's time, and where it stands in the room the painting leaves around it
// (0 against the left or top edge, 1 against the right or bottom), for any scale inside it.
struct DriftPath {
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    PaintSize painting;
    double startScale = 1;
    double endScale = 1;
    double startX = 0.5;
    double startY = 0.5;
    double endX = 0.5;
    double endY = 0.5;
};

// The kinds of drift, chosen per picture.
enum class DriftKind : int32_t { pan, zoomIn, zoomOut, panAndZoom };
DriftKind driftKind(int32_t imageNumber);

// Picture imageNumber's path: its kind, direction and extent from its number alone (the same
// every time it is shown), within a painting of `painting` (driftPaintSize's, or any size).
DriftPath driftPath(int32_t imageNumber, int32_t frameWidth, int32_t frameHeight, PaintSize painting);

// The window at time t of the picture's time (0 its start, 1 its end; held to that): eased in and
// out with no jump in speed or acceleration at either end, wholly inside the painting.
DriftWindow driftWindow(const DriftPath& path, double t);

} // namespace skyvale
