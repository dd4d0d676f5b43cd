#pragma once
// skyvale lock: the screen locked with swaylock, a picture on each output at its size.
// The skyvale program (cli/) hands the command its arguments; the wallpaper front end
// (wallpaper/), which finds the outputs and paints them, runs it.
#include <string>
#include <vector>

namespace skyvale {

// Runs the command with the arguments after "lock": its exit status (0 locked, 1 not
// locked, 2 bad usage).
int runLock(const std::vector<std::string>& args);

} // namespace skyvale
