#pragma once
// An image number as people type it, read the same way by every front end: decimal
// digits only, leading zeros allowed at any length ("000001" is picture 1), 0..32767.
#include <cstdint>
#include <string>
#include <string_view>

namespace skyvale {

enum class ImageNumberStatus {
    number,     // an image number, in `number`
    notANumber, // anything but digits: "abc", "12a", "+5", " 7", "1.5", ""
    outOfRange, // digits (or a minus sign and digits) outside 0..32767: "32768", "-1"
};

struct ImageNumberReading {
    ImageNumberStatus status = ImageNumberStatus::notANumber;
    int32_t number = 0; // when status is number
};

// Reads the whole of text; a number of any length is read without overflow.
ImageNumberReading readImageNumber(std::string_view text);

// What to say of a reading that is no image number: imageRangeMessage for a number
// outside the range, else "'<shown>' is not an image number". `shown` is the text as the
// caller shows it (a terminal's front end escapes control characters first).
std::string imageNumberError(const ImageNumberReading& reading, std::string_view shown);

} // namespace skyvale
