#pragma once
// skyvale wallpaper: pictures as the desktop background, one per monitor at its size. The
// skyvale program (cli/) hands the command its arguments; the wallpaper front end
// (wallpaper/), linked into the program, runs it. Declared here, below both, so that
// neither front end reaches into the other.
#include <string>
#include <vector>

namespace skyvale {

// Runs the command with the arguments after "wallpaper": its exit status (0 done,
// 1 the desktop could not be set, 2 bad usage). A write to standard output that fails
// sets outputError to its errno value (when it is 0), for the caller to report as it
// reports its own.
int runWallpaper(const std::vector<std::string>& args, int& outputError);

} // namespace skyvale
