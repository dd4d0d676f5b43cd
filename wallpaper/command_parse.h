#pragma once
// What the wallpaper's commands (wallpaper, lock) share in reading their arguments: the
// parse, the help, and a usage error in one line with the pointer to the command's help.
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace skyvale {

// Says a usage error of `command` ("lock"): "skyvale lock: message" and the pointer to its
// help, on standard error. Returns 2, the status.
int commandUsageError(const std::string& command, const std::string& message);

// Reads `args` (in order) with `app`: 0 when read, -1 after printing the help, or 2 after
// saying what is wrong.
int parseCommandArguments(CLI::App& app, const std::string& command, const std::vector<std::string>& args);

} // namespace skyvale
