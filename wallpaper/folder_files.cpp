#include "wallpaper/folder_files.h"

#include <filesystem>
#include <system_error>

namespace skyvale {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

void removeFiles(const std::string& folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        std::error_code ec;
        const fs::path path = fs::path(folder) / name;
        if (fs::symlink_status(path, ec).type() == fs::file_type::regular)
            fs::remove(path, ec);
    }
}

} // namespace skyvale
