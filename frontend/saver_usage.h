#pragma once
// What a saver does with its command line before it runs, the same for every saver: the
// choices every saver's command line offers, and a usage error in one line and a pointer to
// the help, or the help or the version written out.
#include <cstdint>
#include <optional>
#include <string>

namespace skyvale {

inline constexpr int32_t saverDelayMs = 3000; // the Windows saver's pace
inline constexpr int32_t saverFadeMs = 1000;  // the cross-fade when none is given

// What every saver's command line chooses, however it spells it; each saver's own options
// add what only it has.
struct SaverChoices {
    int32_t delayMs = saverDelayMs; // at most one new picture in this time
    std::optional<int32_t> number;  // always this picture
    bool classic = false;           // the 640 x 480 picture centred with grey tiles, as the classic saver shows it
    std::optional<int32_t> fadeMs;  // the cross-fade from a picture to the next as given; nothing: saverFadeMs
    bool help = false;
    bool version = false; // print the name and version
};

struct SaverUsage {
    const char* program; // the name it is started as, for messages and --version
    const char* help;    // the whole help text
    const char* version; // the version number
};

// The cross-fade the saver runs with: the one given (or the default) held to half the delay,
// so that a picture is still for at least as long as it fades; none for the classic layout,
// which cuts.
int32_t fadeMsFor(const SaverChoices& choices);

// The exit status when the command line is answered without running the saver: 2 for a
// usage error (status 2 and its message from the parser), 0 for the help or version shown,
// 1 when that text could not be written (a full disk, a closed pipe); nothing when it runs
// (then a fade given longer than half the delay is said to be shortened, once).
std::optional<int> answerUsage(const SaverUsage& usage, int status, const std::string& message,
                               const SaverChoices& choices);

} // namespace skyvale
