/*
 * Turns one to five decimal digits into an image number, refusing signs, spaces, other characters
 * and values above largestImageNumber.
 */
#include "cli/arguments.h"

#include "skyvale/skyvale.h"

std::optional<int> parseImageNumber(const std::string& text)
{
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > largestImageNumber)
        return std::nullopt;
    return value;
}
