#pragma once
// What a saver does with its command line before it runs, the same for every saver: a usage
// error in one line and a pointer to the help, or the help or the version written out.
#include <optional>
#include <string>

struct SaverUsage {
    const char* program; // the name it is started as, for messages and --version
    const char* help;    // the whole help text
    const char* version; // the version number
};

// The exit status when the command line is answered without running the saver: 2 for a
// usage error (status 2 and its message from the parser), 0 for the help or version shown,
// 1 when that text could not be written (a full disk, a closed pipe); nothing when it runs.
std::optional<int> answerUsage(const SaverUsage& usage, int status, const std::string& message, bool help,
                               bool version);
