#pragma once
// The renderer's command line, read into what to do without doing any of it: no
// picture is painted and nothing is written while the arguments are read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/command_text.h"
#include "skyvale/skyvale.h"

namespace skyvale {

enum class Command {
    Help,        // print `help` on standard output
    Render,      // picture `first` (or a random one) into `path`
    RenderRange, // pictures first..last into `folder`
    Hash,        // digests of pictures first..last, or of `numbers` when there are any
    Info,        // the scene parameters of picture `first`
    Trace,       // picture `first`, step by step
    Find,        // the numbers whose scenes match `find`
    Sheet,       // a contact sheet of `numbers` (or of the numbers on standard input)
};

// What `find` looks for; an unset field matches everything.
struct FindFilter {
    std::optional<int32_t> land; // a LandKind
    std::optional<bool> day;
    std::optional<bool> galaxy;
    std::optional<bool> planets;
    bool giant = false;
    std::optional<int32_t> suns;
    bool countOnly = false;

    bool matches(const PictureSummary& s) const
    {
        return (!land || s.landKind == *land) && (!day || s.day == *day) && (!galaxy || s.galaxy == *galaxy) &&
               (!planets || s.planets == *planets) && (!giant || s.giant) && (!suns || s.suns == *suns);
    }
};

struct CommandLine {
    Command command = Command::Help;
    std::string help; // the help text of the command (also for usage errors)
    int32_t first = 0;
    int32_t last = 0;
    bool random = false; // render --random
    std::string path;    // render -o; empty: Skyvale<N>.bmp
    std::string folder = ".";
    bool png = false; // --format png, or a .png path
    bool progress = false; // --progress: progress lines even when standard error is no terminal
    int jobs = 0; // --jobs; 0: one per processor
    bool json = false; // info --json
    bool raw = false;  // info --raw: the parameters, not what they mean
    int32_t width = 640; // --size WxH
    int32_t height = 480;
    SizedRendering rendering = SizedRendering::composition; // --rendering
    FindFilter find;
    std::vector<int32_t> numbers; // sheet LIST, hash LIST
    bool numbersFromInput = false; // sheet -
    size_t numbersListed = 0;      // sheet LIST: how many the list names (only the first largestSheet are kept)
    int32_t columns = 8;
    int32_t thumbWidth = 160;
    int32_t thumbHeight = 120;
};

struct ParsedCommandLine {
    // 0: run `line`; 2: a usage error, to be reported with `message` and a pointer to
    // the command's help.
    int status = 0;
    CommandLine line;
    std::string message;
    std::string commandName; // the command the error is about; empty for the program as a whole
};

// The file formats the renderer writes, as named by --format and by a path's extension.
// A path with another extension is refused unless --format says which to write.
enum class FileFormat { Bmp, Png, Unknown, None };
FileFormat formatOfPath(const std::string& path);

// Reads the arguments after the program's name.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

// "WxH" inside the supported sizes; false otherwise.
bool parseSize(const std::string& text, int32_t& width, int32_t& height);

// The file name a picture gets by default: Skyvale<N>.<ext> at the catalogue's size,
// Skyvale<N>-<W>x<H>.<ext> at any other.
std::string defaultFileName(int32_t imageNumber, int32_t width, int32_t height, const char* extension);

// The most pictures a sheet takes, and a hash list (parseNumberList, frontend/number_list.h).
inline constexpr size_t largestSheet = 4096;
inline constexpr size_t largestHashList = 32768;

} // namespace skyvale
