/*
 * Turns typed text into a number, builds the address of a resource page and hands out a document
 * piece by piece. The functions share no state; the streaming position lives in the caller's
 * cursor.
 */
#include "shell/logic/dialog_text.h"

#include <cstdio>
#include <cstring>

int32_t parseTypedNumber(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        // Capping at 2147483648 on each digit prevents overflow and still lets a minus sign reach
        // INT32_MIN. "9999999999" ends as 2147483647.
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
        ++p;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return int32_t(value);
}

std::u16string resourceAddress(const char* modulePath, int32_t resourceId)
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "/#%d", int(resourceId));
    std::string narrow = "res://";
    narrow += modulePath ? modulePath : "";
    narrow += suffix;
    std::u16string wide;
    wide.reserve(narrow.size());
    // Without the uint8_t step a signed char 0xE9 would widen to 0xFFE9 instead of 0x00E9.
    for (char c : narrow)
        wide.push_back(char16_t(uint8_t(c)));
    return wide;
}

int32_t streamAboutPiece(AboutTextCursor& cursor, uint8_t* buffer, int32_t room, int32_t& transferred)
{
    if (cursor.position >= cursor.size) {
        transferred = 0;
        return 1;
    }
    uint32_t count = cursor.size - cursor.position;
    if (room < 0)
        room = 0;
    if (count > uint32_t(room))
        count = uint32_t(room);
    // Ten bytes with room for 4 go out as 4, 4 and 2; the next call returns 1.
    if (count > 0)
        std::memcpy(buffer, cursor.data + cursor.position, count);
    cursor.position += count;
    transferred = int32_t(count);
    return 0;
}
