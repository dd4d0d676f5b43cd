/*
 * Lays a plan out as the files a run writes, each with its path, its area and the picture it
 * holds. A file with no picture index stands for an area of the desktop. The layouts take their
 * paths from WallpaperFolder::file, and monitorFiles then pairs the result with the monitors by
 * position.
 */
#include "wallpaper/desktop.h"

#include "frontend/path_text.h"
#include "wallpaper/file_names.h"

namespace skyvale {

std::string WallpaperFolder::file(std::optional<int32_t> imageNumber, const ScreenRect& size, uint32_t part) const
{
    return pathText(fileSystemPath(path) /
                    fileSystemPath(wallpaperFileName(generation, imageNumber, size.width, size.height, extension, part)));
}

std::vector<WallpaperFile> filePerPicture(const WallpaperPlan& plan, const WallpaperFolder& folder)
{
    std::vector<WallpaperFile> files;
    for (size_t i = 0; i < plan.pictures.size(); ++i)
        files.push_back({folder.file(plan.pictures[i].number, plan.pictures[i].rect), i, plan.pictures[i].rect});
    return files;
}

std::vector<WallpaperFile> oneDesktopFile(const WallpaperPlan& plan, const WallpaperFolder& folder)
{
    // A lone picture keeps its number in the name, though the file has the desktop's size.
    if (plan.pictures.size() == 1)
        return {{folder.file(plan.pictures[0].number, plan.desktop), size_t(0), plan.desktop}};
    return {{folder.file(std::nullopt, plan.desktop), std::nullopt, plan.desktop}};
}

std::vector<WallpaperFile> filePerMonitor(const WallpaperPlan& plan, const WallpaperFolder& folder)
{
    // On a single monitor a spanning picture needs no cutting into shares.
    if (!plan.span || plan.monitors.size() == 1)
        return filePerPicture(plan, folder);
    std::vector<WallpaperFile> files;
    // The shares have number and size in common, so only the part keeps their names apart; it
    // starts at 1 because 0 means no part.
    for (size_t i = 0; i < plan.monitors.size(); ++i)
        files.push_back({folder.file(plan.pictures[0].number, plan.desktop, uint32_t(i + 1)), std::nullopt,
                         plan.monitors[i].rect});
    return files;
}

std::vector<MonitorFile> monitorFiles(const WallpaperPlan& plan, const std::vector<WallpaperFile>& files)
{
    std::vector<MonitorFile> outputs;
    // Needs at least as many monitors as files, in the same order.
    for (size_t i = 0; i < files.size(); ++i)
        outputs.push_back({plan.monitors[i], files[i].path});
    return outputs;
}

} // namespace skyvale
