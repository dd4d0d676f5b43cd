#pragma once
// The wallpaper's pictures: painted at their monitors' sizes, and written as its files.
#include <string>
#include <vector>

#include "skyvale/skyvale.h"
#include "wallpaper/desktop.h"

namespace skyvale {

// Paints every picture of the plan into scenes, in its order, each on a thread of its own
// (a few monitors at most), or on the calling thread when no other can be started.
// False with a message when one cannot be painted whole.
bool paintPictures(const WallpaperPlan& plan, std::vector<SceneHandle>& scenes, std::string& error);

// Writes file from the painted pictures (the plan's, in its order): a PNG (a BMP where
// there is no PNG writer) titled and carrying how to paint it again.
bool writeWallpaperFile(const WallpaperPlan& plan, const std::vector<const DibImage*>& pictures,
                        const WallpaperFile& file, std::string& error);

// Paints the plan's pictures into scenes (pictures: their images, in the plan's order) and
// writes files from them in folder, made when missing. False with a message, and none of
// the files left, when one cannot be painted or written.
bool paintAndWriteFiles(const WallpaperPlan& plan, const std::vector<WallpaperFile>& files, const std::string& folder,
                        std::vector<SceneHandle>& scenes, std::vector<const DibImage*>& pictures, std::string& error);

// The file names of files, as removeFiles takes them.
std::vector<std::string> fileNames(const std::vector<WallpaperFile>& files);

} // namespace skyvale
