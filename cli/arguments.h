#pragma once
#include <optional>
#include <string>

// A decimal image number in 0..32767, or nothing.
std::optional<int> parseImageNumber(const std::string& text);
