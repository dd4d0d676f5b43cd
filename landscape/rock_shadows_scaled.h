#pragma once
// Rock shadows at a frame's resolution (see engine/scaled_canvas.h): each a darkening
// ellipse whose edge softens over a catalogue pixel, as the catalogue's one-pixel edge
// does when its picture is reduced. Where shadows overlap they merge into one: a pixel
// keeps the darkest shadow over it, not their product, so no darker lenses. A rock painted
// over a shadow clears it there, so that a later shadow darkens the rock afresh, as the
// catalogue's does.
#include <cstdint>
#include <memory>
#include <vector>

namespace skyvale::engine {

struct ScaledCanvas;
struct Scene;

struct RockShadow {
    double centerX = 0, centerY = 0, radiusX = 0, radiusY = 0; // catalogue units
    int32_t rotation = 0;                                      // 1/2048 turn
    int32_t factor = 256;                                      // the catalogue's, in 1/256
};

// One rock field's shadows, shared by the record's operations for it.
class RockShadows {
public:
    // A fresh layer for the frame, from the ground band's first row down; release() frees it.
    void begin(const ScaledCanvas& c);
    void release();
    void paint(ScaledCanvas& c, const RockShadow& shadow);
    // Frame pixel (x, y) painted over by a rock with cover alpha.
    void cover(int32_t x, int32_t y, double alpha)
    {
        const int32_t r = y - firstRow_;
        if (r < 0 || r >= rows_ || x < 0 || x >= width_)
            return;
        uint8_t& d = dark_[size_t(r) * size_t(width_) + size_t(x)];
        d = uint8_t(d * (1 - alpha) + 0.5);
    }

private:
    int32_t width_ = 0, firstRow_ = 0, rows_ = 0;
    std::vector<uint8_t> dark_; // the darkness applied to each pixel, in 1/255
};

using RockShadowsRef = std::shared_ptr<RockShadows>;

// A rock field's shadow layer for a recording scene (null when it does not record), and
// the operations that begin and release it around the field.
RockShadowsRef recordRockShadowsBegin(Scene& scene);
void recordRockShadowsEnd(Scene& scene, const RockShadowsRef& shadows);
void recordRockShadow(Scene& scene, const RockShadowsRef& shadows, const RockShadow& shadow);

} // namespace skyvale::engine
