#pragma once
// The savers' clock: the time as text in the user's locale, drawn antialiased in white with a
// soft dark shadow, so that it reads over the brightest sun and the darkest sky alike, in a
// frame corner that drifts a little every few minutes against burn-in.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "frontend/saver_frame.h"

namespace skyvale {

// The longest clock text in bytes; a format that yields more shows no clock.
inline constexpr size_t maxClockText = 100;

// The locale's time of day without its seconds (nl_langinfo's T_FMT with its composites spelt
// out), "%H:%M" where the locale has none with hours and minutes. `locale` is a locale name,
// "" the user's (LC_ALL, LC_TIME, LANG); one that is not installed counts as "C".
std::string defaultClockFormat(const std::string& locale);

// Whether `format` shows seconds (%S, %s, or a composite that holds them in `locale`).
bool clockShowsSeconds(const std::string& format, const std::string& locale);
// `format` without its seconds, as the default drops them (unchanged when it shows none):
// on battery the clock changes once a minute.
std::string clockFormatWithoutSeconds(const std::string& format, const std::string& locale);

// `format` applied by strftime to `time` in `locale` (as above); "" when it yields nothing or
// more than maxClockText bytes.
std::string clockText(const std::string& format, const std::tm& time, const std::string& locale);

// A rendered clock: the text's coverage and its shadow's opacity, 8 bits a pixel, each
// width x height, rows packed, the same box for both.
struct ClockImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> ink;
    std::vector<uint8_t> shadow;
};

// A font found through fontconfig and the clock last rendered with it.
class ClockFace {
public:
    // The font for `name`, a fontconfig name ("DejaVu Serif", "DejaVu Sans:bold"), "" for the
    // default sans. A family that is not installed gives the default and, in `message`, a
    // warning to show once. Null when no font can be loaded at all, `message` saying why.
    static std::unique_ptr<ClockFace> open(const std::string& name, std::string& message);
    ~ClockFace();
    ClockFace(const ClockFace&) = delete;
    ClockFace& operator=(const ClockFace&) = delete;

    // The family and file of the font in use.
    const std::string& family() const;
    const std::string& file() const;

    // Renders `text` sized for a frameWidth x frameHeight frame (a tenth of its short side to
    // the em, 1024 pixels at most, less where the text would not fit across), unless that is
    // what is rendered already: true when it rendered anew. Empty text, or a frame too small
    // for legible text, gives an empty image.
    bool update(const std::string& text, int32_t frameWidth, int32_t frameHeight);
    const ClockImage& image() const;

private:
    struct Font;
    explicit ClockFace(std::unique_ptr<Font> font);
    std::unique_ptr<Font> font_;
    std::string text_;
    int32_t frameWidth_ = 0;
    int32_t frameHeight_ = 0;
    bool rendered_ = false;
    ClockImage image_;
};

struct ClockPlace {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const ClockPlace&) const = default;
};

// Where a boxWidth x boxHeight clock goes in a frameWidth x frameHeight frame at `minute` (any
// count of minutes, such as since the epoch): near the bottom-right corner, off it by an amount
// that changes every few minutes. Inside the frame wherever the box fits in it; at its
// top-left corner where it does not.
ClockPlace clockPlace(int32_t frameWidth, int32_t frameHeight, int32_t boxWidth, int32_t boxHeight, int64_t minute);

// Blends the shadow, then the white text, onto the frame at `place`; pixels outside the box,
// and bits outside the three channels, stay as they are.
void drawClock(const ClockImage& image, ClockPlace place, const PixelFormat& format, Frame& frame);
// The same onto width x height pixels, `stride` pixels from a row to the next.
void drawClock(const ClockImage& image, ClockPlace place, const PixelFormat& format, uint32_t* pixels, size_t stride,
               int32_t width, int32_t height);

} // namespace skyvale
