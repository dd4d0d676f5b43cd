#pragma once
// Running a desktop's own tool (gsettings, swaymsg, swaylock) and reading what it prints.
#include <string>
#include <vector>

namespace skyvale {

struct ProgramResult {
    bool started = false; // false: not found or not runnable (error says why)
    int status = -1;      // the exit status; -1 when it died of a signal
    std::string output;   // its standard output
    std::string errors;   // its standard error
    std::string error;    // why it did not start
};

// Runs argv (argv[0] looked up in PATH) with no input and waits for it.
ProgramResult runProgram(const std::vector<std::string>& argv);

// Runs argv likewise, its output discarded and its error output where ours goes, and waits
// for it alone: a program that leaves a process of its own running (swaylock -f) ends
// without that process holding a pipe of ours. Only started, status and error are set.
ProgramResult runProgramShowingErrors(const std::vector<std::string>& argv);

// Whether name is a program in PATH (or, with a slash, at that path) that may be run.
bool programInPath(const std::string& name);

// Text without the white space around it, as a tool's one-line answer is compared.
std::string trimmed(const std::string& text);

// What a tool said when it failed, on one line: its error output (or, when it wrote none,
// its output), else its exit status.
std::string toolMessage(const ProgramResult& result);

} // namespace skyvale
