#include "frontend/saver_clock.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>

namespace skyvale {

namespace {

int64_t systemMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Floor division: the minute or second a time before the epoch falls in, too.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

// Monitors of more sizes than this share the last one's rendering, redrawn as they alternate.
constexpr size_t mostSizes = 8;

} // namespace

std::unique_ptr<SaverClock> SaverClock::open(const std::string& format, const std::string& font,
                                             std::string& message, std::function<int64_t()> now)
{
    std::unique_ptr<ClockFace> face = ClockFace::open(font, message);
    if (!face)
        return nullptr;
    return std::unique_ptr<SaverClock>(new SaverClock(std::move(face), font, format.empty() ? defaultClockFormat("") : format,
                                                      now ? std::move(now) : std::function<int64_t()>(systemMs)));
}

SaverClock::SaverClock(std::unique_ptr<ClockFace> face, std::string font, std::string format,
                       std::function<int64_t()> now)
    : spare_(std::move(face)), font_(std::move(font)), format_(std::move(format)),
      batteryFormat_(clockFormatWithoutSeconds(format_, "")), seconds_(clockShowsSeconds(format_, "")),
      now_(std::move(now))
{
}

bool SaverClock::update(bool onBattery)
{
    const int64_t ms = now_();
    const std::time_t seconds = std::time_t(floorDiv(ms, 1000));
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return false;
    std::string text = clockText(onBattery ? batteryFormat_ : format_, local, "");
    // The minute moves the clock now and then against burn-in.
    const int64_t minute = floorDiv(ms, 60000);
    if (text == text_ && minute == minute_)
        return false;
    text_ = std::move(text);
    minute_ = minute;
    return true;
}

uint32_t SaverClock::msUntilChange(bool onBattery) const
{
    const int64_t period = seconds_ && !onBattery ? 1000 : 60000;
    const int64_t ms = now_();
    // Just past the boundary, so that the time read there is the new one.
    return uint32_t(period - (ms - floorDiv(ms, period) * period)) + 1;
}

ClockFace* SaverClock::faceFor(int32_t width, int32_t height)
{
    for (Sized& s : faces_)
        if (s.width == width && s.height == height)
            return s.face.get();
    if (faces_.size() == mostSizes) {
        faces_.back().width = width;
        faces_.back().height = height;
        return faces_.back().face.get();
    }
    std::unique_ptr<ClockFace> face = std::move(spare_);
    if (!face) {
        std::string ignored; // said when the first face was opened
        face = ClockFace::open(font_, ignored);
        if (!face)
            return nullptr;
    }
    faces_.push_back({width, height, std::move(face)});
    return faces_.back().face.get();
}

void SaverClock::draw(uint32_t* pixels, size_t stride, int32_t width, int32_t height, const PixelFormat& format)
{
    ClockFace* face = faceFor(width, height);
    if (!face)
        return;
    face->update(text_, width, height);
    const ClockImage& image = face->image();
    if (image.width == 0)
        return;
    drawClock(image, clockPlace(width, height, image.width, image.height, minute_), format, pixels, stride, width,
              height);
}

} // namespace skyvale
