/*
 * Checks the clock that is drawn over a picture, from the locale's time format through the
 * rendered text to the pixels in a frame. A format becomes text, a face renders that text into an
 * ink mask and a shadow mask, a place is chosen for the box they fill, and both are blended into
 * the frame. The later tests follow that same order by hand, while the saver clock test runs the
 * chain through one object with a time source the test moves itself. Helpers supply a fixed time,
 * plain frames and bounding boxes, so results are mostly judged by extents and thresholds instead
 * of stored pictures.
 */
#include <gtest/gtest.h>

#include <locale.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>
#include <set>
#include <string>

#include "frontend/clock_face.h"
#include "frontend/saver_clock.h"

using namespace skyvale;

namespace {

// These tests draw with Debian's DejaVu fonts, which the savers' package depends on.
const char* const fontsMissing = "no font: apt-get install fonts-dejavu-core";

// Uses EXPECT because a fatal assertion cannot be used in a function that returns a value. The
// pointer may therefore be null, and callers must check it before they dereference it. A fallback
// warning left in `message` does not fail this helper.
std::unique_ptr<ClockFace> openFace(const std::string& name, std::string& message)
{
    auto face = ClockFace::open(name, message);
    EXPECT_TRUE(face) << message << " (" << fontsMissing << ")";
    return face;
}

// strftime prints the fields as they stand and does not derive one from another, so weekday and
// day of the year must agree with the date. Years count from 1900 (125 is 2025), months and days
// of the year from 0 (11 is December, 335 is 2 December). Seconds are always 56.
std::tm timeOfDay(int hour, int minute)
{
    std::tm t{};
    t.tm_year = 125; // Tuesday 2 December 2025
    t.tm_mon = 11;
    t.tm_mday = 2;
    t.tm_wday = 2;
    t.tm_yday = 335;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = 56;
    return t;
}

// Rows lie back to back with no padding, so pixel (x, y) is at y * width + x. The tests' own index
// arithmetic relies on this.
Frame filledFrame(int32_t width, int32_t height, uint32_t pixel)
{
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(size_t(width) * size_t(height), pixel);
    return frame;
}

// The cast after the shift cuts off the channels above: 0x336699 shifted by 8 is 0x3366, of which
// 0x66 remains.
int channel(uint32_t pixel, int32_t shift) { return int(uint8_t(pixel >> shift)); }

// Half-open: x1 and y1 are the first column and row outside, so x1 - x0 is the width and two boxes
// side by side share no pixel.
struct Box {
    int32_t x0, y0, x1, y1;
    bool contains(int32_t x, int32_t y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The smallest box around the non-zero values of a width x height mask.
Box extent(const std::vector<uint8_t>& mask, int32_t width, int32_t height)
{
    // Starts inside out so that the first set pixel fixes all four sides. A mask with nothing set
    // returns it unchanged, with x0 = width and x1 = 0, hence a negative width that callers can
    // test for.
    Box box{width, height, 0, 0};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (mask[size_t(y) * size_t(width) + size_t(x)]) {
                box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1), std::max(box.y1, y + 1)};
            }
    return box;
}

TEST(ClockFormat, TheLocalesHoursAndMinutes)
{
    struct Case {
        const char* locale;
        const char* format;
    };
    // T_FMT: %H:%M:%S, %r (%I:%M:%S %p), %T, %H.%M.%S, %k:%M:%S, %H時%M分%S秒.
    const Case cases[] = {
        {"C", "%H:%M"},           {"POSIX", "%H:%M"},         {"en_US.UTF-8", "%I:%M %p"}, {"de_DE.UTF-8", "%H:%M"},
        {"fi_FI.UTF-8", "%H.%M"}, {"bg_BG.UTF-8", "%k:%M"},   {"ja_JP.UTF-8", "%H時%M分"},
        {"xx_NOWHERE.UTF-8", "%H:%M"},
    };
    for (const Case& c : cases) {
        // The made-up locale stands for one that is not installed and must fall back to hours and
        // minutes as in C, so it is left out of the installation check.
        if (std::string(c.locale) != "xx_NOWHERE.UTF-8") {
            // Without this check a missing locale would show up as a wrong format, since an
            // unknown one falls back to C's. The handle serves no other purpose and is freed at
            // once.
            const locale_t installed = newlocale(LC_TIME_MASK, c.locale, locale_t(0));
            ASSERT_TRUE(installed) << c.locale << " is not installed: apt-get install locales-all";
            freelocale(installed);
        }
        EXPECT_EQ(defaultClockFormat(c.locale), c.format) << c.locale;
    }
    const std::tm t = timeOfDay(13, 5);
    EXPECT_EQ(clockText(defaultClockFormat("C"), t, "C"), "13:05");
    EXPECT_EQ(clockText(defaultClockFormat("en_US.UTF-8"), t, "en_US.UTF-8"), "01:05 PM");
    EXPECT_EQ(clockText(defaultClockFormat("ja_JP.UTF-8"), t, "ja_JP.UTF-8"), "13時05分");
}

TEST(ClockFormat, WithoutSecondsForTheBattery)
{
    struct Case {
        const char* format;
        const char* locale;
        bool seconds;
        const char* without;
    };
    // Seconds may hide inside composite conversions (%T, %X, %c), which have to be expanded before
    // the seconds can be taken out. The separator before them goes too, as does the Japanese unit
    // after them, while other text such as "Uhr" stays. %s is nothing but seconds, so its whole
    // format vanishes.
    const Case cases[] = {
        {"%H:%M", "C", false, "%H:%M"},
        {"%H:%M:%S", "C", true, "%H:%M"},
        {"%T", "C", true, "%H:%M"},
        {"%a %H.%M.%S Uhr", "de_DE.UTF-8", true, "%a %H.%M Uhr"},
        {"%X", "ja_JP.UTF-8", true, "%H時%M分"},
        {"%c", "C", true, "%a %b %e %H:%M %Y"},
        {"%s", "C", true, ""},
        {"%%S", "C", false, "%%S"}, // a literal S
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clockShowsSeconds(c.format, c.locale), c.seconds) << c.format;
        EXPECT_EQ(clockFormatWithoutSeconds(c.format, c.locale), c.without) << c.format;
    }
}

TEST(SaverClock, ChangesWithItsTextOnWholeSecondsOrMinutesAndDrawsInItsBox)
{
    // 2025-12-02 12:34:56.500 UTC, shown in the local time zone.
    std::atomic<int64_t> now{1764678896500};
    // Works out the expected text in whatever time zone the test runs in. The integer division
    // drops the milliseconds, so 12:34:56.500 still reads as second 56.
    auto local = [&](const char* format) {
        const std::time_t t = std::time_t(now / 1000);
        std::tm tm{};
        localtime_r(&t, &tm);
        return clockText(format, tm, "");
    };
    std::string message;
    // The clock asks this lambda for the time, so adding to `now` moves it on without any
    // sleeping.
    auto clock = SaverClock::open("%H:%M:%S", "", message, [&] { return now.load(); });
    ASSERT_TRUE(clock) << message << " (" << fontsMissing << ")";
    EXPECT_TRUE(clock->update(false));
    EXPECT_EQ(clock->text(), local("%H:%M:%S"));
    EXPECT_EQ(clock->text().substr(5), ":56");
    EXPECT_FALSE(clock->update(false)); // the same second
    // At 56.500 the next second is 500 ms away, and the expected wait is one more, which puts the
    // wake-up just past the change and not on its edge.
    EXPECT_EQ(clock->msUntilChange(false), 501u);
    now += 500;
    EXPECT_TRUE(clock->update(false));
    EXPECT_EQ(clock->text(), local("%H:%M:%S"));
    // On battery the seconds go, and it changes once a minute.
    EXPECT_TRUE(clock->update(true));
    // The time has not moved since the last update; the change reported comes from the switch to
    // battery alone.
    EXPECT_EQ(clock->text(), local("%H:%M"));
    // The time is now 12:34:57.000, so the next minute is 3000 ms away, plus the same one
    // millisecond.
    EXPECT_EQ(clock->msUntilChange(true), 3001u);
    now += 1000;
    EXPECT_FALSE(clock->update(true));

    // Drawn over a frame, within a box near the bottom-right corner, on two sizes of monitor.
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 200}}) {
        Frame frame = filledFrame(width, height, 0x336699);
        clock->draw(frame.pixels.data(), size_t(width), width, height, PixelFormat{});
        std::vector<uint8_t> changed(frame.pixels.size());
        for (size_t i = 0; i < changed.size(); ++i)
            changed[i] = frame.pixels[i] != 0x336699;
        const Box box = extent(changed, width, height);
        // Needed before the two checks below: an untouched frame would give x0 = width and y0 =
        // height, and those would pass.
        EXPECT_GT(box.x1 - box.x0, 0) << width;
        EXPECT_GT(box.x0, width / 2) << width;
        EXPECT_GT(box.y0, height / 2) << width;
    }
    // A format that yields nothing draws nothing.
    auto empty = SaverClock::open(std::string(maxClockText + 1, 'x'), "", message, [&] { return now.load(); });
    ASSERT_TRUE(empty);
    empty->update(false);
    EXPECT_EQ(empty->text(), "");
    Frame frame = filledFrame(640, 480, 0x336699);
    empty->draw(frame.pixels.data(), 640, 640, 480, PixelFormat{});
    EXPECT_EQ(frame.pixels, filledFrame(640, 480, 0x336699).pixels);
}

TEST(ClockText, StrftimeInTheLocaleWithinBounds)
{
    const std::tm t = timeOfDay(9, 7);
    struct Case {
        std::string format;
        const char* locale;
        std::string text;
    };
    // The limit is inclusive: exactly maxClockText characters come through whole, and one more
    // gives an empty text, not a shortened one. The last case goes over it by the two digits that
    // %H yields.
    const Case cases[] = {
        {"%H:%M", "C", "09:07"},
        {"%a %H:%M:%S", "de_DE.UTF-8", "Di 09:07:56"},
        {"%A", "xx_NOWHERE.UTF-8", "Tuesday"}, // as in C
        {"%p", "de_DE.UTF-8", ""},             // the locale has no AM and PM: nothing to show
        {"", "C", ""},
        {std::string(maxClockText, 'x'), "C", std::string(maxClockText, 'x')},
        {std::string(maxClockText + 1, 'x'), "C", ""},
        {"%H" + std::string(maxClockText, ':'), "C", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clockText(c.format, t, c.locale), c.text) << c.format << " in " << c.locale;
}

TEST(ClockFace, RendersTheTextInsideItsBox)
{
    std::string message;
    const auto face = openFace("", message);
    ASSERT_TRUE(face);
    EXPECT_EQ(message, "");
    ASSERT_TRUE(face->update("12:34", 1920, 1080));
    const ClockImage& image = face->image();
    ASSERT_GT(image.width, 0);
    ASSERT_GT(image.height, 0);
    ASSERT_EQ(image.ink.size(), size_t(image.width) * size_t(image.height));
    ASSERT_EQ(image.shadow.size(), image.ink.size());
    // Solid strokes, and the ink and the whole soft shadow clear of the box's edge: nothing
    // was cut off.
    EXPECT_EQ(*std::max_element(image.ink.begin(), image.ink.end()), 255);
    const Box ink = extent(image.ink, image.width, image.height);
    const Box shadow = extent(image.shadow, image.width, image.height);
    for (const Box& b : {ink, shadow}) {
        EXPECT_GT(b.x0, 0);
        EXPECT_GT(b.y0, 0);
        EXPECT_LT(b.x1, image.width);
        EXPECT_LT(b.y1, image.height);
    }
    // Digits about a fourteenth of the frame's short side tall, five characters across.
    const int32_t inkHeight = ink.y1 - ink.y0;
    // For a short side of 1080 the bounds are 60 and 108 pixels, around the 77 of a fourteenth.
    // The slack leaves room for the shape of the digits.
    EXPECT_GT(inkHeight, 1080 / 18);
    EXPECT_LT(inkHeight, 1080 / 10);
    EXPECT_GT(ink.x1 - ink.x0, 2 * inkHeight);
    // The shadow lies under the text and around it, a little down and right.
    EXPECT_GT(shadow.x0, ink.x0 - inkHeight / 4);
    EXPECT_GE(shadow.x1, ink.x1);
    EXPECT_GE(shadow.y1, ink.y1);
}

TEST(ClockFace, SizeFollowsTheFrameAndFitsAcross)
{
    std::string message;
    const auto face = openFace("", message);
    ASSERT_TRUE(face);
    int32_t previousHeight = 0;
    for (const auto& [width, height] : {std::pair{320, 240}, {1920, 1080}, {3840, 2160}, {7680, 4320}}) {
        // The sizes go up in order, so each image must be taller than the one before.
        face->update("12:34", width, height);
        const ClockImage& image = face->image();
        EXPECT_GT(image.height, previousHeight) << width << "x" << height;
        EXPECT_LT(image.height, height / 5) << width << "x" << height;
        previousHeight = image.height;
    }
    // A long text in a narrow frame comes out smaller, but still across nine tenths of it at most.
    const std::string longText = "Tuesday 2 December 2025, 12:34:56";
    for (const auto& [width, height] : {std::pair{320, 240}, {1080, 1920}, {320, 4320}}) {
        face->update(longText, width, height);
        // The lower bound keeps the shrinking from going too far: in a frame 1080 wide the long
        // text must take more than 540 and at most 972 pixels.
        EXPECT_GT(face->image().width, width / 2) << width << "x" << height;
        EXPECT_LE(face->image().width, width * 9 / 10) << width << "x" << height;
    }
    // No text, or a frame too small for legible text: nothing to draw.
    face->update("", 1920, 1080);
    EXPECT_EQ(face->image().width, 0);
    face->update("12:34", 40, 30);
    EXPECT_EQ(face->image().ink.size(), 0u);
}

TEST(ClockFace, RendersAgainOnlyWhenTheTextOrSizeChanges)
{
    std::string message;
    const auto face = openFace("", message);
    ASSERT_TRUE(face);
    EXPECT_TRUE(face->update("12:34", 1920, 1080));
    // A copy, since the face renders again below and the first picture is compared with the later
    // ones.
    const ClockImage first = face->image();
    EXPECT_FALSE(face->update("12:34", 1920, 1080));
    EXPECT_TRUE(face->update("12:35", 1920, 1080));
    EXPECT_NE(face->image().ink, first.ink);
    EXPECT_FALSE(face->update("12:35", 1920, 1080));
    EXPECT_TRUE(face->update("12:35", 3840, 2160));
    EXPECT_GT(face->image().width, first.width);
    // A text shown earlier still counts as a change, because it differs from the latest one.
    // Rendering it again must give the very same bytes.
    EXPECT_TRUE(face->update("12:34", 1920, 1080));
    EXPECT_EQ(face->image().ink, first.ink);
    EXPECT_EQ(face->image().shadow, first.shadow);
    // Going to no text is a change as well, reported once, so that the caller knows to take the
    // old clock away.
    EXPECT_TRUE(face->update("", 1920, 1080));
    EXPECT_FALSE(face->update("", 1920, 1080));
}

TEST(ClockFace, FindsFontsByNameAndFallsBackWithAWarning)
{
    std::string message;
    const auto standard = openFace("", message);
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->family(), "DejaVu Sans") << fontsMissing;
    struct Case {
        const char* name;
        const char* family;
        bool warned;
    };
    // Names match whatever their case, may carry a style after a colon, and may be generic like
    // "monospace", all without a warning. When the family is unknown the warning quotes the name
    // as asked for, style included.
    const Case cases[] = {
        {"DejaVu Serif", "DejaVu Serif", false},
        {"dejavu sans mono", "DejaVu Sans Mono", false},
        {"DejaVu Sans:bold", "DejaVu Sans", false},
        {"monospace", "DejaVu Sans Mono", false},
        {"No Such Family At All", "DejaVu Sans", true},
        {"No Such Family:bold", "DejaVu Sans", true},
    };
    for (const Case& c : cases) {
        const auto face = openFace(c.name, message);
        ASSERT_TRUE(face) << c.name;
        EXPECT_EQ(face->family(), c.family) << c.name;
        if (c.warned)
            EXPECT_EQ(message, std::string("clock font \"") + c.name + "\" not found; using DejaVu Sans");
        else
            EXPECT_EQ(message, "") << c.name;
        // A fallback draws all the same.
        ASSERT_TRUE(face->update("12:34", 640, 480));
        const std::vector<uint8_t>& ink = face->image().ink;
        EXPECT_GT(std::count(ink.begin(), ink.end(), uint8_t(255)), 200) << c.name;
    }
    const auto bold = openFace("DejaVu Sans:bold", message);
    ASSERT_TRUE(bold);
    // Both faces report the family "DejaVu Sans", so the font file is what tells bold from
    // regular.
    EXPECT_NE(bold->file(), standard->file());
    EXPECT_NE(bold->file().find("Bold"), std::string::npos) << bold->file();
}

TEST(ClockDraw, ChangesOnlyTheBoxAndReadsOverAnyBackground)
{
    std::string message;
    const auto face = openFace("", message);
    ASSERT_TRUE(face);
    ASSERT_TRUE(face->update("12:34", 640, 480));
    const ClockImage& image = face->image();
    const PixelFormat formats[] = {{16, 8, 0}, {0, 8, 16}, {24, 16, 8}};
    // White, a pale sun, black, and a pattern of every kind of pixel; the bits outside the
    // channels set, to see that they stay.
    for (const PixelFormat& format : formats) {
        // The bits that belong to no channel: the top byte for shifts 16, 8, 0 and the lowest for
        // 24, 16, 8.
        const uint32_t others = ~((0xFFu << format.redShift) | (0xFFu << format.greenShift) | (0xFFu << format.blueShift));
        for (uint32_t background : {0xFFFFFFu, 0xFFF2C8u, 0x000000u, 0u + 1u}) {
            Frame original = filledFrame(640, 480, 0);
            for (size_t i = 0; i < original.pixels.size(); ++i) {
                // A background of 1 is a marker for the pattern, not a colour. The multiplication
                // spreads the pixel index over all 32 bits, so neighbouring pixels differ widely
                // in every channel.
                const uint32_t rgb = background == 1 ? uint32_t(i * 2654435761u) : background;
                original.pixels[i] = (uint32_t(uint8_t(rgb >> 16)) << format.redShift) |
                                     (uint32_t(uint8_t(rgb >> 8)) << format.greenShift) |
                                     (uint32_t(uint8_t(rgb)) << format.blueShift) | (others & 0xA5A5A5A5u);
            }
            const ClockPlace at = clockPlace(640, 480, image.width, image.height, 123);
            Frame frame = original;
            drawClock(image, at, format, frame);
            const Box box{at.x, at.y, at.x + image.width, at.y + image.height};
            size_t changed = 0, halo = 0;
            for (int32_t y = 0; y < 480; ++y)
                for (int32_t x = 0; x < 640; ++x) {
                    const uint32_t before = original.pixels[size_t(y) * 640 + size_t(x)];
                    const uint32_t after = frame.pixels[size_t(y) * 640 + size_t(x)];
                    ASSERT_EQ(after & others, before & others);
                    if (!box.contains(x, y)) {
                        ASSERT_EQ(after, before) << x << "," << y;
                        continue;
                    }
                    changed += after != before;
                    // The same pixel's index in the masks, which have their origin at the box's
                    // corner and rows of image.width.
                    const size_t k = size_t(y - at.y) * size_t(image.width) + size_t(x - at.x);
                    for (int32_t shift : {format.redShift, format.greenShift, format.blueShift}) {
                        if (image.ink[k] == 255) {
                            EXPECT_GE(channel(after, shift), 250);
                        }
                        // Beside the strokes the shadow darkens whatever is there to below
                        // half of it, white included.
                        if (image.ink[k] == 0 && image.shadow[k] >= 150) {
                            // On white this allows 255 / 2 + 1 = 128; the extra 1 leaves room for
                            // rounding on dark pixels.
                            EXPECT_LE(channel(after, shift), channel(before, shift) / 2 + 1);
                        }
                    }
                    halo += image.ink[k] == 0 && image.shadow[k] >= 150;
                }
            EXPECT_GT(changed, size_t(image.width) * size_t(image.height) / 10);
            // Also makes sure that the shadow check above ran on a fair number of pixels and did
            // not pass for want of any.
            EXPECT_GT(halo, 300u) << "too little shadow to read white text over white";
        }
    }
    // A box partly outside the frame changes what of it is inside.
    Frame frame = filledFrame(100, 60, 0x808080);
    // The box begins 20 columns left of the frame, so drawing has to skip the start of each mask
    // row and not wrap into the row above.
    drawClock(image, {-20, 10}, PixelFormat{}, frame);
    EXPECT_NE(frame.pixels, filledFrame(100, 60, 0x808080).pixels);
    // An image without pixels, as left by an empty text, must be accepted; it is enough that the
    // call returns.
    drawClock(ClockImage(), {0, 0}, PixelFormat{}, frame);
}

TEST(ClockPlace, InTheBottomRightCornerAndInsideTheFrame)
{
    std::string message;
    const auto face = openFace("", message);
    ASSERT_TRUE(face);
    const std::pair<int32_t, int32_t> sizes[] = {{320, 240},   {321, 241},   {640, 480},  {1024, 768}, {1080, 1920},
                                                 {1920, 1080}, {2560, 1080}, {3840, 2160}, {320, 4320}, {7680, 4320}};
    for (const auto& [width, height] : sizes)
        for (const char* text : {"12:34", "00:00 AM", "Tuesday 2 December 2025, 12:34:56"}) {
            ASSERT_TRUE(face->update(text, width, height));
            const ClockImage& image = face->image();
            ASSERT_GT(image.width, 0) << width << "x" << height;
            std::set<std::pair<int32_t, int32_t>> places;
            int changes = 0;
            ClockPlace previous = clockPlace(width, height, image.width, image.height, -1);
            for (int64_t minute = 0; minute < 24 * 60; ++minute) {
                const ClockPlace at = clockPlace(width, height, image.width, image.height, minute);
                ASSERT_GE(at.x, 0);
                ASSERT_GE(at.y, 0);
                ASSERT_LE(at.x + image.width, width) << text << " at " << width << "x" << height;
                ASSERT_LE(at.y + image.height, height) << text << " at " << width << "x" << height;
                // Near the corner: within a tenth of the short side of its edges.
                const int32_t near = std::min(width, height) / 10;
                // For 1920x1080 the margin is 108, so the box's right edge lies between 1812 and
                // 1920.
                EXPECT_GE(at.x + image.width, width - near);
                EXPECT_GE(at.y + image.height, height - near);
                places.insert({at.x, at.y});
                changes += !(at == previous);
                previous = at;
            }
            // It moves, but not every minute.
            EXPECT_GE(places.size(), 20u) << width << "x" << height;
            // At most 480 moves in the day's 1440 minutes, so a place lasts three minutes or more
            // on average.
            EXPECT_LE(changes, 24 * 60 / 3) << width << "x" << height;
        }
    // Minute counts far from zero, as from the epoch, either way.
    for (int64_t minute : {INT64_MIN, int64_t(-7), int64_t(29000000), INT64_MAX}) {
        // A remainder of a negative number is negative in C++, which could push the box out of the
        // frame, and INT64_MIN has no positive counterpart to negate to.
        const ClockPlace at = clockPlace(1920, 1080, 400, 150, minute);
        EXPECT_TRUE(at.x >= 0 && at.x + 400 <= 1920 && at.y >= 0 && at.y + 150 <= 1080) << minute;
    }
    // A box larger than the frame starts at its corner.
    EXPECT_EQ(clockPlace(100, 50, 300, 80, 17), (ClockPlace{0, 0}));
}

} // namespace
