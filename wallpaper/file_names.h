#pragma once
// The wallpaper folder's own files: each run writes its pictures under a new generation
// number, so that the file on show is never overwritten, and afterwards removes the
// files of earlier generations, never a file of any other name.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skyvale {

// "skyvale-<generation>-<N>-<W>x<H>.<ext>" for picture N; "skyvale-<generation>-desktop-<W>x<H>.<ext>"
// for the one image of a whole desktop; with a part (1, 2, ...) "...-<W>x<H>-<part>.<ext>"
// for one monitor's share of a picture spanning the desktop.
std::string wallpaperFileName(uint32_t generation, std::optional<int32_t> imageNumber, int32_t width,
                              int32_t height, const char* extension, uint32_t part = 0);

// The generation of a name wallpaperFileName makes (with extension png or bmp), or nullopt.
std::optional<uint32_t> wallpaperGeneration(const std::string& name);

// One more than the largest generation among names (1 when there is none).
uint32_t nextWallpaperGeneration(const std::vector<std::string>& names);

// The names among names that are wallpaper files of another generation than keep.
std::vector<std::string> earlierWallpaperFiles(const std::vector<std::string>& names, uint32_t keep);

} // namespace skyvale
