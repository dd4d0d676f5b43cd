#pragma once
// What the skyvale program's commands (the renderer's, the wallpaper's) say alike: the
// help pointer a usage error ends with, text shown safely on a terminal, and an image
// number read from the command line.
#include <cstdint>
#include <optional>
#include <string>

namespace skyvale {

// The line a usage error ends with: where the help is.
std::string helpPointer(const std::string& commandName);

// Text from the command line or a file system, fit to be shown on a terminal: control
// characters (and DEL) become \xNN, so that a path cannot send escape sequences.
std::string printable(const std::string& text);

// An image number from the command line, read as every front end reads one (decimal
// digits, leading zeros allowed, 0..32767); nothing, with `problem` saying what is wrong
// ("'12a' is not an image number", or the image-range message), otherwise.
std::optional<int32_t> readNumberArgument(const std::string& text, std::string& problem);

} // namespace skyvale
