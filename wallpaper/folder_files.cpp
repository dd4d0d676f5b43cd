#include "wallpaper/folder_files.h"

#include <filesystem>
#include <system_error>

#include "frontend/path_text.h"

namespace skyvale {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(fileSystemPath(folder), ec), end; !ec && it != end; it.increment(ec))
        names.push_back(pathText(it->path().filename()));
    return names;
}

void removeFiles(const std::string& folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        std::error_code ec;
        const fs::path path = fileSystemPath(folder) / fileSystemPath(name);
        // Only regular files of our naming: never a link or a folder that happens to match.
        if (fs::symlink_status(path, ec).type() == fs::file_type::regular)
            fs::remove(path, ec);
    }
}

} // namespace skyvale
