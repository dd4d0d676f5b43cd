/*
 * Turns the number field's text into an image number, builds the address of an embedded resource,
 * and hands out a document piece by piece. The three jobs share no state; only the caller's cursor
 * carries anything from one call to the next.
 */
#include "windows/logic/dialog_text.h"

#include <cstring>
#include <string_view>

namespace skyvale {

ImageNumberReading readTypedImageNumber(const char* text)
{
    const std::string_view typed = text ? text : "";
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    size_t start = 0;
    while (start < typed.size() && blank(typed[start]))
        ++start;
    bool negative = false;
    if (start < typed.size() && (typed[start] == '+' || typed[start] == '-')) {
        negative = typed[start] == '-';
        ++start;
    }
    size_t end = start;
    while (end < typed.size() && typed[end] >= '0' && typed[end] <= '9')
        ++end;
    if (end == start)
        return {ImageNumberStatus::number, 0};
    const ImageNumberReading reading = readImageNumber(typed.substr(start, end - start));
    // The digits were read without their sign, so "-0" still gives 0, while "-5" or a minus before
    // digits that gave no number ends out of range.
    if (negative && !(reading.status == ImageNumberStatus::number && reading.number == 0))
        return {ImageNumberStatus::outOfRange, 0};
    return reading;
}

std::u16string resourceAddress(const std::u16string& modulePath, int32_t resourceId)
{
    // The suffix is plain ASCII, so widening it char by char gives valid UTF-16: id 110 becomes
    // "/#110".
    const std::string suffix = "/#" + std::to_string(resourceId);
    return u"res://" + modulePath + std::u16string(suffix.begin(), suffix.end());
}

int32_t streamAboutPiece(AboutTextCursor& cursor, uint8_t* buffer, int32_t room, int32_t& transferred)
{
    if (cursor.position >= cursor.size) {
        transferred = 0;
        return 1;
    }
    uint32_t count = cursor.size - cursor.position;
    // Must come before the cast below, where a negative room would become a huge count.
    if (room < 0)
        room = 0;
    if (count > uint32_t(room))
        count = uint32_t(room);
    if (count > 0)
        std::memcpy(buffer, cursor.data + cursor.position, count);
    cursor.position += count;
    transferred = int32_t(count);
    return 0;
}

} // namespace skyvale
