#pragma once
// Paths are UTF-8 text throughout the program; the file system's own strings are UTF-16 on
// Windows, where a std::filesystem::path made from narrow text, or narrowed by string(),
// goes through the code page and loses every character it cannot say.
#include <filesystem>
#include <string>

namespace skyvale {

std::filesystem::path fileSystemPath(const std::string& text);
std::string pathText(const std::filesystem::path& path);

} // namespace skyvale
