/*
 * Turns a list of monitors into numbered pictures with their desktop rectangles, and copies
 * painted pictures into canvases by those same desktop coordinates. A plan is checked for size as
 * it is built, so a refusal comes back as a message and no plan. Separate helpers pair a desktop's
 * own rectangles with planned ones, tell the session's desktop from its environment, and parse
 * dates.
 */
#include "frontend/wallpaper_plan.h"

#include <algorithm>
#include <cstring>

ScreenRect boundingBox(const std::vector<Monitor>& monitors)
{
    if (monitors.empty())
        return {};
    // Edges are kept in 64 bits because x + width can pass the 32-bit range. Monitors at x -1920
    // (1920 wide) and x 0 (2560 wide) give left -1920 and width 4480.
    int64_t left = monitors[0].rect.x, top = monitors[0].rect.y, right = left, bottom = top;
    for (const Monitor& m : monitors) {
        left = std::min<int64_t>(left, m.rect.x);
        top = std::min<int64_t>(top, m.rect.y);
        right = std::max<int64_t>(right, int64_t(m.rect.x) + m.rect.width);
        bottom = std::max<int64_t>(bottom, int64_t(m.rect.y) + m.rect.height);
    }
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
        // With span only the bounding box has to be a supported size; the single monitors may be
        // smaller than the minimum.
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
        // One monitor of an unsupported size refuses the whole plan, not just its own picture.
        if (!sizeSupported(m.rect.width, m.rect.height)) {
            message = "monitor " + m.name + " is " + sizeText(m.rect) + ", not a size a picture is painted at (" +
                      sizesText() + ")";
            return std::nullopt;
        }
        // With first 32766, three monitors get 32766, 32767 and 0. first must not be negative,
        // since % would keep the sign.
        plan.pictures.push_back({int32_t((first + int64_t(i)) % (largestImageNumber + 1)), m.rect});
    }
    return plan;
}

void placePicture(DibImage& canvas, const ScreenRect& canvasArea, const DibImage& picture, const ScreenRect& where)
{
    // The overlap of the two, in desktop coordinates, in 64 bits so that no position overflows.
    const int64_t left = std::max<int64_t>(canvasArea.x, where.x);
    const int64_t top = std::max<int64_t>(canvasArea.y, where.y);
    // The extents come from the images themselves and the rectangles give only positions, so the
    // copy stays inside both images even if a rectangle's size differs.
    const int64_t right = std::min<int64_t>({int64_t(canvasArea.x) + canvas.width, int64_t(where.x) + picture.width});
    const int64_t bottom =
        std::min<int64_t>({int64_t(canvasArea.y) + canvas.height, int64_t(where.y) + picture.height});
    if (right <= left || bottom <= top)
        return;
    // Copied row by row, 3 bytes a pixel, because the two images can differ in width and so in the
    // distance between rows.
    for (int64_t y = top; y < bottom; ++y)
        std::memcpy(canvas.at(int32_t(left - canvasArea.x), int32_t(y - canvasArea.y)),
                    picture.at(int32_t(left - where.x), int32_t(y - where.y)), size_t(3 * (right - left)));
}

std::vector<int> matchMonitors(const std::vector<ScreenRect>& desktopMonitors, const std::vector<ScreenRect>& planned)
{
    auto overlap = [](const ScreenRect& a, const ScreenRect& b) {
        // Both lengths must be positive before multiplying: rectangles apart in both directions
        // give two negatives, whose product would look like an area.
        const int64_t w = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width) - std::max(a.x, b.x);
        const int64_t h = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height) - std::max(a.y, b.y);
        return w > 0 && h > 0 ? w * h : 0;
    };
    std::vector<int> shown;
    for (const ScreenRect& d : desktopMonitors) {
        int best = -1;
        int64_t bestArea = 0;
        for (size_t i = 0; i < planned.size(); ++i) {
            // An exact match ends the search at once, because a larger planned rectangle
            // containing d overlaps it by just as much and could come first.
            if (planned[i] == d) {
                best = int(i);
                break;
            }
            // The strict comparison keeps the earlier of two equal overlaps and leaves -1 where
            // nothing overlaps. Two desktop monitors may get the same index.
            if (overlap(d, planned[i]) > bestArea) {
                bestArea = overlap(d, planned[i]);
                best = int(i);
            }
        }
        shown.push_back(best);
    }
    return shown;
}

const char* sessionDesktop(EnvironmentReader get)
{
    // A variable that is set but empty counts as unset.
    auto has = [get](const char* name) {
        const char* value = get(name);
        return value && *value;
    };
    // XDG_CURRENT_DESKTOP is a colon-separated list, such as "ubuntu:GNOME".
    if (const char* current = get("XDG_CURRENT_DESKTOP")) {
        // The added colons let whole entries match at either end: "ubuntu:GNOME" becomes
        // ":ubuntu:gnome:", which contains ":gnome:".
        std::string list = std::string(":") + current + ":";
        for (char& c : list)
            c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (list.find(":gnome:") != std::string::npos || list.find(":gnome-classic:") != std::string::npos)
            return "gnome";
        if (list.find(":sway:") != std::string::npos)
            return "sway";
        // Plasma paints a background of its own over the root window's.
        if (list.find(":kde:") != std::string::npos)
            return nullptr;
    }
    // Asked before WAYLAND_DISPLAY, which would otherwise turn away a sway session that its
    // desktop list did not identify.
    if (has("SWAYSOCK"))
        return "sway";
    // Another Wayland compositor has no background this command knows how to set, even
    // though its X server for older programs (DISPLAY) is there.
    if (has("WAYLAND_DISPLAY"))
        return nullptr;
    if (has("DISPLAY"))
        return "x11";
    return nullptr;
}

std::optional<int64_t> parseDate(const std::string& text)
{
    // The length is tested first so that the fixed positions exist; the digit test below then
    // keeps signs, spaces and letters from std::stoi.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    const int32_t year = std::stoi(text.substr(0, 4));
    const int32_t month = std::stoi(text.substr(5, 2));
    const int32_t day = std::stoi(text.substr(8, 2));
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int32_t lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes lengths, and the order of the || terms ensures that.
    if (month < 1 || month > 12 || day < 1 || day > lengths[month - 1])
        return std::nullopt;
    return daysSince1970(year, month, day);
}
