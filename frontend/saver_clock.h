#pragma once
// The clock the Linux savers draw over their pictures: the time in the user's locale, its
// text rendered once each time it changes (not on every frame), for each monitor size.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/clock_face.h"
#include "frontend/saver_core.h"

namespace skyvale {

class SaverClock final : public SaverOverlay {
public:
    // A clock in `format` (strftime; "" the locale's hours and minutes) and font `font` (a
    // fontconfig name; "" the default sans). `message` gets a warning to show once (a font
    // not installed, so another is used) or, with null, why there can be no clock. `now`
    // gives the wall clock in milliseconds since the epoch (empty: the system's).
    static std::unique_ptr<SaverClock> open(const std::string& format, const std::string& font, std::string& message,
                                            std::function<int64_t()> now = {});

    bool update(bool onBattery) override;
    uint32_t msUntilChange(bool onBattery) const override;
    void draw(uint32_t* pixels, size_t stride, int32_t width, int32_t height, const PixelFormat& format) override;

    // The text drawn now (after update()).
    const std::string& text() const { return text_; }

private:
    SaverClock(std::unique_ptr<ClockFace> face, std::string font, std::string format, std::function<int64_t()> now);
    // The face that renders for frames of this size: each size keeps its own rendering.
    ClockFace* faceFor(int32_t width, int32_t height);

    struct Sized {
        int32_t width = 0;
        int32_t height = 0;
        std::unique_ptr<ClockFace> face;
    };
    std::vector<Sized> faces_;
    std::unique_ptr<ClockFace> spare_; // the first face opened, until a size takes it
    std::string font_;
    std::string format_;
    std::string batteryFormat_; // without the seconds
    bool seconds_;
    std::function<int64_t()> now_;
    std::string text_;
    int64_t minute_ = INT64_MIN;
};

} // namespace skyvale
