#pragma once
// Text handling of the settings dialog and the About box that does not need the
// platform.
#include <cstdint>
#include <string>

#include "frontend/image_number.h"

namespace skyvale {

// The number field's text, converted as the edit control converts it (leading white
// space and one sign accepted, conversion stops at the first non-digit, no digits give
// 0), its digits read as every front end reads an image number. A minus sign puts any
// number but 0 below the range. Never notANumber.
ImageNumberReading readTypedImageNumber(const char* text);

// "res://" + module path + "/#" + resource id. The path is the system's own, in UTF-16:
// the saver may run from a folder whose name no code page holds.
std::u16string resourceAddress(const std::u16string& modulePath, int32_t resourceId);

// The rich-text stream-in source: copies the next piece of the document.
struct AboutTextCursor {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
};
// Copies min(room, remaining) bytes into buffer and reports the count; returns 1 with
// 0 bytes when the document is used up (which ends the transfer), else 0.
int32_t streamAboutPiece(AboutTextCursor& cursor, uint8_t* buffer, int32_t room, int32_t& transferred);

} // namespace skyvale
