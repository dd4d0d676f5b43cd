/*
 * Works out which picture goes where and moves pixels between pictures and the desktop.
 * planWallpaper turns the monitors into a plan, one picture each or one over their bounding box,
 * and refuses sizes that cannot be painted. Once the pictures are painted, composeDesktop lays
 * them on black through placePicture, which clips each to the area asked for. Rectangles share one
 * coordinate system, the desktop's, where positions may be negative; sums are made in 64 bits for
 * that reason.
 */
#include "wallpaper/plan.h"

#include <algorithm>
#include <cstring>

namespace skyvale {

std::string rectText(const ScreenRect& r)
{
    // A negative number brings its own minus sign, so just the plus has to be added: x = -1280, y
    // = 56 at 1280 x 1024 gives "1280x1024-1280+56".
    return std::to_string(r.width) + "x" + std::to_string(r.height) + (r.x < 0 ? "" : "+") + std::to_string(r.x) +
           (r.y < 0 ? "" : "+") + std::to_string(r.y);
}

ScreenRect boundingBox(const std::vector<Monitor>& monitors)
{
    if (monitors.empty())
        return {};
    // Starts as an empty box at the first monitor's corner and grows. 1920 x 1080 at 0,0 with 1280
    // x 1024 at -1280,56 gives left -1280, top 0, right 1920, bottom 1080: 3200 x 1080 at -1280,0.
    int64_t left = monitors[0].rect.x, top = monitors[0].rect.y, right = left, bottom = top;
    for (const Monitor& m : monitors) {
        left = std::min<int64_t>(left, m.rect.x);
        top = std::min<int64_t>(top, m.rect.y);
        right = std::max<int64_t>(right, int64_t(m.rect.x) + m.rect.width);
        bottom = std::max<int64_t>(bottom, int64_t(m.rect.y) + m.rect.height);
    }
    // Monitors far apart can span more than an int32_t holds; the size is cut to the largest value
    // rather than wrapping to a negative one.
    return {int32_t(left), int32_t(top), int32_t(std::min<int64_t>(right - left, INT32_MAX)),
            int32_t(std::min<int64_t>(bottom - top, INT32_MAX))};
}

namespace {

std::string sizeText(const ScreenRect& r)
{
    return std::to_string(r.width) + " x " + std::to_string(r.height);
}

std::string sizesText()
{
    return std::to_string(smallestWidth) + " x " + std::to_string(smallestHeight) + " to " +
           std::to_string(largestWidth) + " x " + std::to_string(largestHeight);
}

} // namespace

std::optional<WallpaperPlan> planWallpaper(const std::vector<Monitor>& monitors, int32_t first, bool span,
                                           std::string& message)
{
    if (monitors.empty()) {
        message = "no monitor found";
        return std::nullopt;
    }
    WallpaperPlan plan;
    plan.monitors = monitors;
    plan.desktop = boundingBox(monitors);
    plan.span = span;
    if (span) {
        if (!sizeSupported(plan.desktop.width, plan.desktop.height)) {
            message = "the desktop's " + sizeText(plan.desktop) + " is not a size a picture is painted at (" +
                      sizesText() + ")" + (monitors.size() > 1 ? "; leave out --span" : "");
            return std::nullopt;
        }
        plan.pictures.push_back({first, plan.desktop});
        return plan;
    }
    for (size_t i = 0; i < monitors.size(); ++i) {
        const Monitor& m = monitors[i];
        if (!sizeSupported(m.rect.width, m.rect.height)) {
            message = "monitor " + m.name + " is " + sizeText(m.rect) + ", not a size a picture is painted at (" +
                      sizesText() + ")";
            return std::nullopt;
        }
        // Added in 64 bits, then wrapped to 0 after the largest number: with 32767 as the largest,
        // first = 32766 on three monitors gives 32766, 32767 and 0.
        plan.pictures.push_back({int32_t((first + int64_t(i)) % (largestImageNumber + 1)), m.rect});
    }
    return plan;
}

void placePicture(DibImage& canvas, const ScreenRect& canvasArea, const DibImage& picture, const ScreenRect& where)
{
    // The overlap of the two, in desktop coordinates, in 64 bits so that no position overflows.
    const int64_t left = std::max<int64_t>(canvasArea.x, where.x);
    const int64_t top = std::max<int64_t>(canvasArea.y, where.y);
    const int64_t right = std::min<int64_t>({int64_t(canvasArea.x) + canvas.width, int64_t(where.x) + picture.width});
    const int64_t bottom =
        std::min<int64_t>({int64_t(canvasArea.y) + canvas.height, int64_t(where.y) + picture.height});
    // Also guards the copy below: a negative width turned into size_t would become a huge length.
    if (right <= left || bottom <= top)
        return;
    // Copied row by row, 3 bytes a pixel, because the two images can differ in row length. For a
    // canvas showing 1920 x 1080 at 1920,0 and a 3840 x 1080 picture at 0,0, left is 1920: 5760
    // bytes go from the picture's column 1920 to the canvas's column 0.
    for (int64_t y = top; y < bottom; ++y)
        std::memcpy(canvas.at(int32_t(left - canvasArea.x), int32_t(y - canvasArea.y)),
                    picture.at(int32_t(left - where.x), int32_t(y - where.y)), size_t(3 * (right - left)));
}

bool composeDesktop(const WallpaperPlan& plan, const std::vector<const DibImage*>& pictures, const ScreenRect& area,
                    DibImage& image, std::string& error)
{
    if (image.create(area.width, area.height) != ImageError::none) {
        error = "not enough memory for a " + std::to_string(area.width) + " x " + std::to_string(area.height) +
                " desktop";
        return false;
    }
    // Gaps between monitors of different sizes are covered by no picture and keep this black.
    std::memset(image.pixels(), 0, size_t(image.stride) * size_t(image.height));
    // Where monitors overlap, the later picture covers the earlier one.
    for (size_t i = 0; i < pictures.size(); ++i)
        placePicture(image, area, *pictures[i], plan.pictures[i].rect);
    return true;
}

std::vector<int> matchMonitors(const std::vector<ScreenRect>& desktopMonitors, const std::vector<ScreenRect>& planned)
{
    // The shared area in pixels, 0 when the two are apart or merely touch.
    auto overlap = [](const ScreenRect& a, const ScreenRect& b) {
        const int64_t w = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width) - std::max(a.x, b.x);
        const int64_t h = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height) - std::max(a.y, b.y);
        return w > 0 && h > 0 ? w * h : 0;
    };
    std::vector<int> shown;
    for (const ScreenRect& d : desktopMonitors) {
        int best = -1;
        int64_t bestArea = 0;
        for (size_t i = 0; i < planned.size(); ++i) {
            // An equal rectangle ends the search, even when an earlier one had overlapped.
            // Otherwise the strict comparison below keeps the first of two equal overlaps.
            if (planned[i] == d) {
                best = int(i);
                break;
            }
            if (overlap(d, planned[i]) > bestArea) {
                bestArea = overlap(d, planned[i]);
                best = int(i);
            }
        }
        // One index into planned for each desktop monitor, in their order; two of them may get the
        // same index.
        shown.push_back(best);
    }
    return shown;
}

} // namespace skyvale
