#pragma once
// The frame pixels of a catalogue disc, for the painters that fill one at a frame's
// resolution (its shading, its surface texture): the rows above the catalogue's horizon
// row it reaches, each row's columns, and how much of a pixel at its rim it covers.
// Templates over the painter's own row and pixel code, so that the pixel loop stays inline.
#include <cmath>
#include <cstdint>

#include "engine/scaled_canvas.h"
#include "engine/scaled_paint.h"

namespace skyvale::engine {

namespace planets {

// One frame row of a disc, columns x0..x1 (at least one).
struct DiscRow {
    int32_t y, x0, x1;
    double fdy;       // the row's centre below the disc's, in frame pixels
    double innerHalf; // pixels closer to the centre column than this are wholly inside (-1: none)
};

// The catalogue's disc of radius `radius` around pixel (centerX, centerY) in a frame: pixel
// centres within radius - 1 of the centre pixel's are covered, its rim fades out over the
// next pixel.
struct FrameDisc {
    double fx, fy; // the centre pixel's centre in the frame
    double fEdge;  // the rim's middle, radius - 0.5 catalogue pixels, in frame pixels

    FrameDisc(const Frame& f, int32_t centerX, int32_t centerY, int32_t radius)
        : fx(f.frameX(centerX + 0.5)), fy(f.frameY(centerY + 0.5)), fEdge(f.scale * (radius - 0.5))
    {
    }

    // row(const DiscRow&) for each frame row of the disc within the image and above the
    // catalogue's horizon row, top to bottom, until the canvas is cancelled.
    template <typename Row>
    void forEachRow(const ScaledCanvas& c, Row&& row) const
    {
        if (fx + fEdge + 1 < 0 || fx - fEdge - 1 > c.image.width)
            return;
        const int32_t y0 = scaled::clampInt(scaled::floorInt(fy - fEdge - 1), 0, c.image.height);
        int32_t y1 = scaled::clampInt(scaled::floorInt(fy + fEdge + 1), -1, c.image.height - 1);
        y1 = scaled::clampInt(y1, -1, scaled::floorInt(c.frame.frameY(c.state.horizonY) - 0.5));
        const double outer = fEdge + 0.5, inner = fEdge - 0.5;
        for (int32_t y = y0; y <= y1; ++y) {
            if ((y & 15) == 0 && c.cancelled())
                return;
            const double fdy = y + 0.5 - fy;
            if (fdy * fdy >= outer * outer)
                continue;
            const double half = std::sqrt(outer * outer - fdy * fdy);
            const int32_t x0 = scaled::clampInt(scaled::floorInt(fx - half), 0, c.image.width);
            const int32_t x1 = scaled::clampInt(scaled::floorInt(fx + half), -1, c.image.width - 1);
            if (x1 < x0)
                continue;
            const double innerHalf = inner * inner > fdy * fdy ? std::sqrt(inner * inner - fdy * fdy) : -1;
            row(DiscRow{y, x0, x1, fdy, innerHalf});
        }
    }

    // pixel(x, p, fdx, coverage) for each pixel of the row the disc covers at all: p its
    // bytes, fdx its centre's offset from the disc's, coverage in (0, 1].
    template <typename Pixel>
    void forEachPixel(DibImage& image, const DiscRow& r, Pixel&& pixel) const
    {
        uint8_t* p = image.at(r.x0, r.y);
        for (int32_t x = r.x0; x <= r.x1; ++x, p += 3) {
            const double fdx = x + 0.5 - fx;
            double coverage = 1;
            if (fdx <= -r.innerHalf || fdx >= r.innerHalf) {
                coverage = scaled::clampUnit(fEdge + 0.5 - std::sqrt(fdx * fdx + r.fdy * r.fdy));
                if (coverage <= 0)
                    continue;
            }
            pixel(x, p, fdx, coverage);
        }
    }
};

} // namespace planets

} // namespace skyvale::engine
