// skyvale: render, inspect and trace Skyvale pictures from the command line.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <filesystem>
#include <memory>
#include <new>

#include "cli/arguments.h"
#include "cli/batch.h"
#include "frontend/safe_file.h"
#include "skyvale/skyvale.h"

namespace {

const char* const toolHelp =
    "Usage: skyvale <command> [options]\n"
    "\n"
    "Paints Skyvale space landscapes: picture N (0..32767) is always the same picture.\n"
    "\n"
    "Commands:\n"
    "  render N [-o PATH]   write picture N as a 640 x 480 BMP (default Skyvale<N>.bmp)\n"
    "  render --random      pick a number from the clock, print it and render it\n"
    "  render A-B [-d DIR] [--jobs N]\n"
    "                       write pictures A to B as DIR/Skyvale<N>.bmp\n"
    "  hash A-B [--jobs N]  one line 'N digest' per picture: FNV-1a 64 of its pixels\n"
    "  info N [--json]      the scene parameters that picture N draws\n"
    "  trace N              the generator, pool cursor and image digest after each step\n"
    "\n"
    "Run 'skyvale <command> --help' for more on a command.\n";

const char* const renderHelp =
    "Usage: skyvale render N [-o PATH]\n"
    "       skyvale render --random [-o PATH]\n"
    "       skyvale render A-B [-d DIR] [--jobs N]\n"
    "\n"
    "Renders picture N (0..32767) at 640 x 480 and writes it as a 24-bit BMP file,\n"
    "by default Skyvale<N>.bmp in the current folder. With --random the number is\n"
    "made from a millisecond clock and printed. A range A-B writes Skyvale<N>.bmp\n"
    "for every N from A to B into DIR (created if missing; default the current\n"
    "folder), with N worker threads (default: one per processor).\n";

const char* const hashHelp =
    "Usage: skyvale hash A-B [--jobs N]\n"
    "       skyvale hash N\n"
    "\n"
    "Renders pictures A to B and prints one line per picture, in increasing order:\n"
    "  N <FNV-1a 64 digest of the picture's pixel bytes, 16 hex digits>\n"
    "with N worker threads (default: one per processor).\n";

const char* const infoHelp =
    "Usage: skyvale info N [--json]\n"
    "\n"
    "Prints every scene parameter that picture N draws during set-up, the noise\n"
    "pool's cursor afterwards, and the two composition draws d and e.\n";

const char* const traceHelp =
    "Usage: skyvale trace N\n"
    "\n"
    "Renders picture N and prints one line per step:\n"
    "  <step> rng=0x<generator state> cursor=<pool cursor> fnv=<FNV-1a 64 of the pixels>\n";

// "-x" is an option; "-1" is a (bad) number, reported as such.
bool looksLikeOption(const std::string& a)
{
    return a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1]));
}

bool wantsHelp(const std::vector<std::string>& args)
{
    for (const auto& a : args)
        if (a == "--help" || a == "-h")
            return true;
    return false;
}

int usageError(const char* message, const char* help)
{
    std::fprintf(stderr, "skyvale: %s\n\n%s", message, help);
    return 2;
}

int rangeError()
{
    std::fprintf(stderr, "%s\n", imageRangeMessage);
    return 2;
}

// The reason the first write to standard output failed, when one did.
int stdoutError = 0;

// A scene with its image, on the heap (its noise pool is 64 KiB); empty when memory is short.
std::unique_ptr<Scene> newScene()
{
    std::unique_ptr<Scene> scene(new (std::nothrow) Scene);
    if (scene && createScene(*scene) != 0)
        scene.reset();
    if (!scene)
        std::fprintf(stderr, "skyvale: not enough memory for a %d x %d picture\n", catalogueWidth,
                     catalogueHeight);
    return scene;
}

// 0, or an errno value.
int saveBmpFile(const Scene& scene, const std::string& path)
{
    return saveFile(path, [&scene](const ByteSink& sink) { return writeBmp(scene.image, sink); });
}

// "--jobs N" / "-j N"; false when the value is not a positive count.
bool takeJobs(const std::vector<std::string>& args, size_t& i, int& jobs)
{
    if (i + 1 >= args.size())
        return false;
    const std::string& v = args[++i];
    if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != std::string::npos)
        return false;
    jobs = std::stoi(v);
    return jobs > 0;
}

int renderRange(int32_t first, int32_t last, const std::string& folder, int jobs)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "skyvale: cannot create folder '%s': %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    auto pathOf = [&](int32_t n) {
        return (std::filesystem::path(folder) / ("Skyvale" + std::to_string(n) + ".bmp")).string();
    };
    int failures = 0;
    const BatchOutcome outcome = runBatch(
        first, last, jobs, "render",
        [&](const Scene& scene, int32_t n) { return saveBmpFile(scene, pathOf(n)); },
        [&](const BatchResult& r) {
            if (r.status != 0) {
                ++failures;
                std::fprintf(stderr, "skyvale: cannot write '%s': %s\n", pathOf(r.imageNumber).c_str(),
                             std::strerror(r.status));
            }
            return true;
        });
    if (!outcome.finished) {
        std::fprintf(stderr, "skyvale: the pictures could not be made: %s\n", std::strerror(outcome.error));
        return 1;
    }
    return failures ? 1 : 0;
}

int commandRender(const std::vector<std::string>& args)
{
    if (wantsHelp(args)) {
        std::fputs(renderHelp, stdout);
        return 0;
    }
    std::string number, path, folder;
    bool random = false, haveFolder = false, haveJobs = false;
    int jobs = processorCount();
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" || args[i] == "--output") {
            if (i + 1 >= args.size())
                return usageError("-o needs a path", renderHelp);
            path = args[++i];
        } else if (args[i] == "-d" || args[i] == "--dir") {
            if (i + 1 >= args.size())
                return usageError("-d needs a folder", renderHelp);
            folder = args[++i];
            haveFolder = true;
        } else if (args[i] == "--jobs" || args[i] == "-j") {
            if (!takeJobs(args, i, jobs))
                return usageError("--jobs needs a positive number", renderHelp);
            haveJobs = true;
        } else if (args[i] == "--random") {
            random = true;
        } else if (number.empty() && !looksLikeOption(args[i])) {
            number = args[i];
        } else {
            return usageError(("unexpected argument '" + args[i] + "'").c_str(), renderHelp);
        }
    }
    if (random == !number.empty())
        return usageError("give either an image number or --random", renderHelp);

    if (number.find('-') != std::string::npos && number.find('-') > 0) {
        int32_t first = 0, last = 0;
        if (!parseImageRange(number, first, last))
            return rangeError();
        if (!path.empty())
            return usageError("a range is written with -d DIR, not -o", renderHelp);
        return renderRange(first, last, haveFolder ? folder : ".", jobs);
    }
    if (haveFolder || haveJobs)
        return usageError("-d and --jobs go with a range A-B", renderHelp);

    int32_t imageNumber = -1;
    if (!random) {
        auto n = parseImageNumber(number);
        if (!n)
            return rangeError();
        imageNumber = *n;
    }
    const std::unique_ptr<Scene> scene = newScene();
    if (!scene)
        return 1;
    generateScene(*scene, imageNumber);
    if (random)
        std::printf("%d\n", imageNumber);
    if (path.empty())
        path = "Skyvale" + std::to_string(imageNumber) + ".bmp";
    if (const int error = saveBmpFile(*scene, path)) {
        std::fprintf(stderr, "skyvale: cannot write '%s': %s\n", path.c_str(), std::strerror(error));
        return 1;
    }
    return 0;
}

// Accepts exactly one image number plus the given flags.
bool oneNumber(const std::vector<std::string>& args, const std::vector<std::string>& flags, std::string& number,
               std::vector<std::string>& seenFlags, std::string& bad)
{
    for (const auto& a : args) {
        bool isFlag = false;
        for (const auto& f : flags)
            if (a == f) {
                seenFlags.push_back(a);
                isFlag = true;
            }
        if (isFlag)
            continue;
        if (!number.empty() || looksLikeOption(a)) {
            bad = a;
            return false;
        }
        number = a;
    }
    return true;
}

void printInfo(const PictureDescription& picture, bool json)
{
    const SceneState& s = picture.state;
    const int32_t imageNumber = picture.imageNumber;
    const int32_t cursor = picture.poolCursor;

    const std::pair<const char*, int32_t> fields[] = {
        {"xMin", s.xMin},
        {"yMin", s.yMin},
        {"xMax", s.xMax},
        {"yMax", s.yMax},
        {"planetRadiusLimit", s.planetRadiusLimit},
        {"landKind", s.landKind},
        {"horizonY", s.horizonY},
        {"giantPlanet", s.giantPlanet},
        {"isDay", s.isDay},
        {"noiseLevel", s.noiseLevel},
        {"hasSun", s.hasSun},
        {"sunRadius", s.sunRadius},
        {"sunCount", s.sunCount},
        {"lightAngle", s.lightAngle},
        {"sunX", s.sunX},
        {"sunY", s.sunY},
        {"planetOriginX", s.planetOriginX},
        {"planetOriginY", s.planetOriginY},
    };
    if (json) {
        std::printf("{\n  \"imageNumber\": %d,\n", imageNumber);
        for (const auto& [name, value] : fields)
            std::printf("  \"%s\": %d,\n", name, value);
        std::printf("  \"bands\": [\n");
        for (size_t i = 0; i < s.bands.size(); ++i) {
            const PaletteBand& b = s.bands[i];
            std::printf("    {\"firstIndex\": %d, \"lastIndex\": %d, \"firstRow\": %d, \"lastRow\": %d}%s\n",
                        b.firstIndex, b.lastIndex, b.firstRow, b.lastRow, i + 1 < s.bands.size() ? "," : "");
        }
        std::printf("  ],\n  \"poolCursor\": %d,\n  \"d\": %d,\n  \"e\": %d\n}\n", cursor, picture.d, picture.e);
        return;
    }
    std::printf("imageNumber %d\n", imageNumber);
    for (const auto& [name, value] : fields)
        std::printf("%s %d\n", name, value);
    for (size_t i = 0; i < s.bands.size(); ++i) {
        const PaletteBand& b = s.bands[i];
        std::printf("bands[%zu] firstIndex %d lastIndex %d firstRow %d lastRow %d\n", i, b.firstIndex, b.lastIndex,
                    b.firstRow, b.lastRow);
    }
    std::printf("poolCursor %d\nd %d\ne %d\n", cursor, picture.d, picture.e);
}

int commandInfo(const std::vector<std::string>& args)
{
    if (wantsHelp(args)) {
        std::fputs(infoHelp, stdout);
        return 0;
    }
    std::string number, bad;
    std::vector<std::string> flags;
    if (!oneNumber(args, {"--json"}, number, flags, bad))
        return usageError(("unexpected argument '" + bad + "'").c_str(), infoHelp);
    if (number.empty())
        return usageError("missing image number", infoHelp);
    auto n = parseImageNumber(number);
    if (!n)
        return rangeError();
    PictureDescription picture;
    if (!describePicture(*n, picture)) {
        std::fprintf(stderr, "skyvale: not enough memory to describe picture %d\n", *n);
        return 1;
    }
    printInfo(picture, !flags.empty());
    return 0;
}

int commandTrace(const std::vector<std::string>& args)
{
    if (wantsHelp(args)) {
        std::fputs(traceHelp, stdout);
        return 0;
    }
    std::string number, bad;
    std::vector<std::string> flags;
    if (!oneNumber(args, {}, number, flags, bad))
        return usageError(("unexpected argument '" + bad + "'").c_str(), traceHelp);
    if (number.empty())
        return usageError("missing image number", traceHelp);
    auto n = parseImageNumber(number);
    if (!n)
        return rangeError();
    const std::unique_ptr<Scene> scene = newScene();
    if (!scene)
        return 1;
    const StepObserver observer = [&scene](const char* step) {
        std::printf("%s rng=0x%08x cursor=%d fnv=%016llx\n", step, unsigned(scene->random.state),
                    scene->noise.poolCursor, static_cast<unsigned long long>(pictureDigest(scene->image)));
    };
    int32_t imageNumber = *n;
    RenderOptions options;
    options.observer = &observer;
    generateScene(*scene, imageNumber, options);
    return 0;
}

int commandHash(const std::vector<std::string>& args)
{
    if (wantsHelp(args)) {
        std::fputs(hashHelp, stdout);
        return 0;
    }
    std::string range;
    int jobs = processorCount();
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--jobs" || args[i] == "-j") {
            if (!takeJobs(args, i, jobs))
                return usageError("--jobs needs a positive number", hashHelp);
        } else if (range.empty() && !looksLikeOption(args[i])) {
            range = args[i];
        } else {
            return usageError(("unexpected argument '" + args[i] + "'").c_str(), hashHelp);
        }
    }
    if (range.empty())
        return usageError("missing range A-B", hashHelp);
    int32_t first = 0, last = 0;
    if (auto single = parseImageNumber(range)) {
        first = last = *single;
    } else if (!parseImageRange(range, first, last)) {
        return rangeError();
    }
    const BatchOutcome outcome = runBatch(
        first, last, jobs, "hash", [](const Scene&, int32_t) { return 0; },
        [](const BatchResult& r) {
            // A line that cannot be written stops the batch: nobody reads the rest.
            errno = 0;
            if (std::printf("%d %016llx\n", r.imageNumber, static_cast<unsigned long long>(r.digest)) > 0 &&
                !std::ferror(stdout))
                return true;
            stdoutError = errno;
            return false;
        });
    if (!outcome.finished && outcome.error != 0) {
        std::fprintf(stderr, "skyvale: the pictures could not be made: %s\n", std::strerror(outcome.error));
        return 1;
    }
    return 0;
}

// Standard output that could not be written (a full disk, a closed pipe) is a
// failure, not a silent success: everything printed must have arrived.
int finishOutput(int status)
{
    const int earlier = stdoutError;
    errno = 0;
    const bool failed = std::ferror(stdout) != 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(stdout) == 0;
    const int error = earlier ? earlier : flushError ? flushError : errno ? errno : EIO;
    if (failed || !flushed || !closed) {
        std::fprintf(stderr, "skyvale: cannot write to standard output: %s\n", std::strerror(error));
        return status == 0 ? 1 : status;
    }
    return status;
}

int runCommand(std::vector<std::string> args)
{
    if (args.empty()) {
        std::fputs(toolHelp, stderr);
        return 2;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(toolHelp, stdout);
        return 0;
    }
    if (command == "render")
        return commandRender(args);
    if (command == "info")
        return commandInfo(args);
    if (command == "trace")
        return commandTrace(args);
    if (command == "hash")
        return commandHash(args);
    std::fprintf(stderr, "skyvale: unknown command '%s'\n\n%s", command.c_str(), toolHelp);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    protectSavesFromSignals();
    return finishOutput(runCommand(std::vector<std::string>(argv + 1, argv + argc)));
}
