#pragma once
// Text handling of the settings dialog and the About box that does not need the
// platform.
#include <cstdint>
#include <string>

inline constexpr int32_t maxImageNumber = 32767;

// The edit control's text as a signed decimal: leading white space and one sign
// accepted, conversion stops at the first non-digit, no digits give 0. Values past
// the 32-bit range saturate.
int32_t parseTypedNumber(const char* text);

inline bool imageNumberInRange(int32_t n) { return n >= 0 && n <= maxImageNumber; }

// "res://" + module path + "/#" + resource id, each byte widened to 16 bits.
std::u16string resourceAddress(const char* modulePath, int32_t resourceId);

// The rich-text stream-in source: copies the next piece of the document.
struct AboutTextCursor {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
};
// Copies min(room, remaining) bytes into buffer and reports the count; returns 1 with
// 0 bytes when the document is used up (which ends the transfer), else 0.
int32_t streamAboutPiece(AboutTextCursor& cursor, uint8_t* buffer, int32_t room, int32_t& transferred);
