#include "frontend/drift_path.h"

#include <algorithm>
#include <cmath>

namespace skyvale {

namespace {

// A well-mixed 32-bit value for (picture, draw): the path's choices must not follow the
// number's low bits in step, as the catalogue's own choices do.
uint32_t mixed(int32_t imageNumber, uint32_t draw)
{
    uint32_t h = uint32_t(imageNumber) * 0x9E3779B9u + draw * 0x632BE5ABu;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// A draw in [0, 1).
double unit(int32_t imageNumber, uint32_t draw) { return double(mixed(imageNumber, draw) >> 8) / double(1u << 24); }

// Zero speed and zero acceleration at both ends: the drift neither starts nor stops with a jolt.
double ease(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// The scale at which the window fills the painting in one direction.
double widestScale(int32_t frameWidth, int32_t frameHeight, PaintSize painting)
{
    return std::min(double(painting.width) / frameWidth, double(painting.height) / frameHeight);
}

} // namespace

PaintSize driftPaintSize(int32_t monitorWidth, int32_t monitorHeight)
{
    const double w = std::max(monitorWidth, 1), h = std::max(monitorHeight, 1);
    double factor = std::min({driftMargin, largestWidth / w, largestHeight / h});
    factor = std::max({factor, smallestWidth / w, smallestHeight / h});
    return {std::clamp(int32_t(std::lround(w * factor)), smallestWidth, largestWidth),
            std::clamp(int32_t(std::lround(h * factor)), smallestHeight, largestHeight)};
}

DriftKind driftKind(int32_t imageNumber) { return DriftKind(mixed(imageNumber, 0) % 4); }

DriftPath driftPath(int32_t imageNumber, int32_t frameWidth, int32_t frameHeight, PaintSize painting)
{
    DriftPath path;
    path.frameWidth = std::max(frameWidth, 1);
    path.frameHeight = std::max(frameHeight, 1);
    path.painting = painting;
    const double widest = widestScale(path.frameWidth, path.frameHeight, painting);
    // Never closer than pixel for pixel: a zoom in beyond it would only blur.
    const double sharpest = std::min(1.0, widest);

    // A pan crosses the room along a direction of its own, most of the way from side to side.
    const double angle = 2 * 3.14159265358979323846 * unit(imageNumber, 1);
    const double reach = 0.5 * (0.7 + 0.3 * unit(imageNumber, 2));
    const double dx = reach * std::cos(angle), dy = reach * std::sin(angle);
    // A zoom comes to rest anywhere but hard against an edge.
    const double restX = 0.15 + 0.7 * unit(imageNumber, 3), restY = 0.15 + 0.7 * unit(imageNumber, 4);

    switch (driftKind(imageNumber)) {
    case DriftKind::pan:
        path.startScale = path.endScale = sharpest;
        path.startX = 0.5 - dx, path.startY = 0.5 - dy;
        path.endX = 0.5 + dx, path.endY = 0.5 + dy;
        break;
    case DriftKind::zoomIn:
        path.startScale = widest, path.endScale = sharpest;
        path.endX = restX, path.endY = restY;
        break;
    case DriftKind::zoomOut:
        path.startScale = sharpest, path.endScale = widest;
        path.startX = restX, path.startY = restY;
        break;
    case DriftKind::panAndZoom:
        // Half the zoom, so that the pan keeps room to move in.
        path.startScale = sharpest + 0.5 * (widest - sharpest), path.endScale = sharpest;
        if (unit(imageNumber, 5) < 0.5)
            std::swap(path.startScale, path.endScale);
        path.startX = 0.5 - dx, path.startY = 0.5 - dy;
        path.endX = 0.5 + dx, path.endY = 0.5 + dy;
        break;
    }
    return path;
}

DriftWindow driftWindow(const DriftPath& path, double t)
{
    const double e = ease(std::clamp(t, 0.0, 1.0));
    DriftWindow window;
    window.scale = path.startScale + (path.endScale - path.startScale) * e;
    const double roomX = std::max(0.0, path.painting.width - path.frameWidth * window.scale);
    const double roomY = std::max(0.0, path.painting.height - path.frameHeight * window.scale);
    window.x = roomX * std::clamp(path.startX + (path.endX - path.startX) * e, 0.0, 1.0);
    window.y = roomY * std::clamp(path.startY + (path.endY - path.startY) * e, 0.0, 1.0);
    return window;
}

} // namespace skyvale
