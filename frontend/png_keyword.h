#pragma once
// A PNG text chunk's keyword as the format defines it: 1..79 printable Latin-1 characters
// (32..126, 161..255), no leading, trailing or doubled space. Both PNG writers refuse any
// other (libpng would quietly mend a bad one into another key).
#include <cstdint>
#include <string>

namespace skyvale {

inline bool validPngKeyword(const std::string& key)
{
    if (key.empty() || key.size() > 79 || key.front() == ' ' || key.back() == ' ')
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        const auto c = uint8_t(key[i]);
        if (c < 32 || (c > 126 && c < 161) || (c == ' ' && key[i - 1] == ' '))
            return false;
    }
    return true;
}

} // namespace skyvale
