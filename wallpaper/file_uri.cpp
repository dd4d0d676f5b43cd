/*
 * Percent-encodes a path byte by byte into a file URI.
 */
#include "wallpaper/file_uri.h"

namespace skyvale {

std::string fileUri(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Unsigned, so that bytes from 128 up index hex correctly: a space becomes %20, the byte 0xC3
    // %C3.
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

} // namespace skyvale
