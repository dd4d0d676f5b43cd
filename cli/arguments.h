#pragma once
#include <optional>
#include <string>

inline constexpr const char* rangeMessage = "Image number must be in the range of [0,32767].";

// A decimal image number in 0..32767, or nothing.
std::optional<int> parseImageNumber(const std::string& text);
