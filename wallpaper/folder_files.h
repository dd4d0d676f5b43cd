#pragma once
// The names in the wallpaper folder, and removing the command's own files there.
#include <string>
#include <vector>

namespace skyvale {

// The names of what is in folder (none when it cannot be read).
std::vector<std::string> namesIn(const std::string& folder);

// Removes the regular files of these names in folder: never a link or a folder that
// happens to bear one.
void removeFiles(const std::string& folder, const std::vector<std::string>& names);

} // namespace skyvale
