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

// The picture number in a name wallpaperFileName makes, or nullopt (also for a desktop file).
std::optional<int32_t> wallpaperFileNumber(const std::string& name);

// One more than the largest generation among names (1 when there is none).
uint32_t nextWallpaperGeneration(const std::vector<std::string>& names);

// The names among names that are wallpaper files of another generation than keep.
std::vector<std::string> earlierWallpaperFiles(const std::vector<std::string>& names, uint32_t keep);

// The number after the pictures of the newest generation among names, the wallpaper on
// show: after N, N+1, ... N+k-1 (wrapping past the largest) it is N+k. nullopt when there
// is none, or its files name no picture (one file of the whole desktop).
std::optional<int32_t> numberAfterWallpaper(const std::vector<std::string>& names);

// The lock screen's files, apart from the wallpaper's so that neither command removes
// the other's: "skyvale-lock-<process>-<N>-<W>x<H>.<ext>", the process the lock's.
std::string lockFileName(uint32_t process, int32_t imageNumber, int32_t width, int32_t height, const char* extension);

// The process of a name lockFileName makes, or nullopt.
std::optional<uint32_t> lockFileProcess(const std::string& name);

} // namespace skyvale
