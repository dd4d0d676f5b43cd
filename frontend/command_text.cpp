/*
 * Turns command-line input into values and messages, escaping a rejected argument before an error
 * quotes it.
 */
#include "frontend/command_text.h"

#include "frontend/image_number.h"

namespace skyvale {

std::optional<int32_t> readNumberArgument(const std::string& text, std::string& problem)
{
    const ImageNumberReading reading = readImageNumber(text);
    if (reading.status == ImageNumberStatus::number)
        return reading.number;
    problem = imageNumberError(reading, printable(text));
    return std::nullopt;
}

std::string helpPointer(const std::string& commandName)
{
    // The name brings its own trailing space, so an empty one leaves no double space.
    return "Run 'skyvale " + (commandName.empty() ? std::string() : commandName + " ") + "--help' for more.";
}

std::string printable(const std::string& text)
{
    static const char hex[] = "0123456789abcdef";
    std::string shown;
    for (char c : text) {
        // Where char is signed, UTF-8 bytes would be negative and be escaped as below 0x20.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            shown += "\\x";
            // High digit first: 0x1b gives "1", then "b".
            shown += hex[u >> 4];
            shown += hex[u & 15];
        } else {
            shown += c;
        }
    }
    return shown;
}

} // namespace skyvale
