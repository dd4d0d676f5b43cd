#pragma once
// What a saver does with its command line before it runs, the same for every saver: the
// choices every saver's command line offers, and a usage error in one line and a pointer to
// the help, or the help or the version written out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skyvale {

inline constexpr int32_t saverDelayMs = 3000; // the Windows saver's pace
inline constexpr int32_t saverBatteryDelayMs = 60000; // on battery: a new picture costs power
inline constexpr size_t largestPlaylist = 32768;      // numbers in a -numbers list
inline constexpr int32_t saverFadeMs = 1000;  // the cross-fade when none is given

// What every saver's command line chooses, however it spells it; each saver's own options
// add what only it has.
struct SaverChoices {
    int32_t delayMs = saverDelayMs; // at most one new picture in this time
    std::optional<int32_t> number;  // always this picture (the playlist's choices then do nothing)
    // The playlist: these numbers in turn (empty: from the clock), or shuffled, or after the
    // picture of the day.
    std::vector<int32_t> numbers;
    bool shuffle = false;
    bool daily = false;
    int32_t batteryDelayMs = saverBatteryDelayMs; // on battery, at least this long a picture
    bool classic = false;           // the 640 x 480 picture centred with grey tiles, as the classic saver shows it
    std::optional<int32_t> fadeMs;  // the cross-fade from a picture to the next as given; nothing: saverFadeMs
    bool drift = false;             // a slow pan and zoom over each picture, painted larger
    bool clock = false;             // the time in a corner
    std::string clockFormat;        // strftime's; empty: the locale's hours and minutes
    std::string clockFont;          // a fontconfig name; empty: the default sans
    bool help = false;
    bool version = false; // print the name and version
};

struct SaverUsage {
    const char* program; // the name it is started as, for messages and --version
    const char* help;    // the whole help text
    const char* version; // the version number
};

// The values of the options every saver shares, read alike whatever the spelling (`name`,
// as the command line has it: "-delay", "--numbers"): "" when the text is one, with the
// value set, else the usage error, naming the option.
std::string readDelayOption(const std::string& name, const std::string& text, int32_t& ms);
std::string readNumbersOption(const std::string& name, const std::string& text, std::vector<int32_t>& numbers);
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
