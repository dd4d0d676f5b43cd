#include "frontend/image_number.h"

#include "skyvale/skyvale.h"

namespace skyvale {

ImageNumberReading readImageNumber(std::string_view text)
{
    // A minus sign before digits makes a number all the same, below the range: "-1" is
    // out of range, not "not a number".
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.empty())
        return {};
    int32_t value = 0;
    bool tooLarge = false;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return {};
        // Past the range the value stops growing, so that no length overflows it.
        if (!tooLarge) {
            value = value * 10 + (c - '0');
            tooLarge = value > largestImageNumber;
        }
    }
    if (negative || tooLarge)
        return {ImageNumberStatus::outOfRange, 0};
    return {ImageNumberStatus::number, value};
}

std::string imageNumberError(const ImageNumberReading& reading, std::string_view shown)
{
    if (reading.status == ImageNumberStatus::outOfRange)
        return imageRangeMessage;
    return "'" + std::string(shown) + "' is not an image number";
}

} // namespace skyvale
