/*
 * Chooses the size, scale and viewport use of a surface's buffer. planBuffer takes a plan from
 * atPixels and replaces it when either side exceeds the largest picture. The logical size goes by
 * reference because atPixels fills it in when unset, and the last fallback reads it.
 */
#include "wayland/output_size.h"

#include "frontend/saver_frame.h"
#include "skyvale/skyvale.h"

namespace skyvale {

namespace {

BufferPlan atPixels(const OutputGeometry& output, int32_t& logicalWidth, int32_t& logicalHeight, bool haveViewporter)
{
    const bool swapped = (output.transform & 1) != 0;
    const int32_t pixelsWide = swapped ? output.modeHeight : output.modeWidth;
    const int32_t pixelsHigh = swapped ? output.modeWidth : output.modeHeight;
    const int32_t scale = output.scale > 0 ? output.scale : 1;
    if (logicalWidth <= 0 || logicalHeight <= 0) {
        // With neither size known the plan is 0 x 0, which planBuffer passes on unchanged.
        if (pixelsWide <= 0 || pixelsHigh <= 0)
            return {};
        logicalWidth = pixelsWide / scale;
        logicalHeight = pixelsHigh / scale;
    }
    // True for a 3840 x 2160 mode at scale 2 with a 1920 x 1080 surface; a 2560 x 1440 surface
    // would need 5120 x 2880.
    if (pixelsWide == logicalWidth * scale && pixelsHigh == logicalHeight * scale)
        return {pixelsWide, pixelsHigh, scale, false};
    if (haveViewporter && pixelsWide > 0 && pixelsHigh > 0)
        return {pixelsWide, pixelsHigh, 1, true};
    return {logicalWidth * scale, logicalHeight * scale, scale, false};
}

} // namespace

BufferPlan planBuffer(const OutputGeometry& output, int32_t logicalWidth, int32_t logicalHeight, bool haveViewporter)
{
    const BufferPlan plan = atPixels(output, logicalWidth, logicalHeight, haveViewporter);
    if (plan.width <= largestWidth && plan.height <= largestHeight)
        return plan;
    if (haveViewporter) {
        const PaintSize size = largestPaintingIn(plan.width, plan.height);
        return {size.width, size.height, 1, true, true};
    }
    // A 7680 x 4320 surface at scale 2 drops from 15360 x 8640 to 7680 x 4320 here.
    if (logicalWidth <= largestWidth && logicalHeight <= largestHeight)
        return {logicalWidth, logicalHeight, 1, false, true};
    return {0, 0, 1, false, true};
}

} // namespace skyvale
