/*
 * Converts between the program's UTF-8 text and file system paths; outside Windows the bytes pass
 * through unchanged.
 */
#include "frontend/path_text.h"

#include "frontend/safe_file.h"

namespace skyvale {

std::filesystem::path fileSystemPath(const std::string& text)
{
#ifdef _WIN32
    return std::filesystem::path(widePath(text));
#else
    return std::filesystem::path(text);
#endif
}

std::string pathText(const std::filesystem::path& path)
{
#ifdef _WIN32
    return utf8Text(path.c_str());
#else
    return path.string();
#endif
}

} // namespace skyvale
