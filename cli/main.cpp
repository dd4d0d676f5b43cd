// skyvale: render, inspect and trace Skyvale pictures from the command line.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

#include "cli/batch.h"
#include "cli/command_line.h"
#include "cli/number_input.h"
#include "frontend/contact_sheet.h"
#ifndef _WIN32
#include "frontend/lock_command.h"
#endif
#include "frontend/path_text.h"
#include "frontend/picture_recipe.h"
#include "frontend/safe_file.h"
#include "frontend/wallpaper_command.h"
#include "skyvale/skyvale.h"
#ifdef SKYVALE_HAVE_PNG
#include "frontend/png_file.h"
#endif

namespace skyvale {

namespace {

// The reason the first write to standard output failed, when one did.
int stdoutError = 0;

// "-" as a path: the file goes to standard output.
bool isStandardOutput(const std::string& path) { return path == "-"; }

// Writes bytes to standard output, remembering why it failed.
bool writeToStandardOutput(const uint8_t* data, size_t n)
{
    errno = 0;
    if (std::fwrite(data, 1, n, stdout) == n)
        return true;
    if (stdoutError == 0)
        stdoutError = errno ? errno : EIO;
    return false;
}

// A file that could not be saved, with the cause the system gives.
void reportUnwritable(const std::string& path, int error)
{
    if (isStandardOutput(path)) {
        if (stdoutError == 0)
            stdoutError = error; // finishOutput says it, once
    } else
        std::fprintf(stderr, "skyvale: cannot write '%s': %s\n", printable(path).c_str(), std::strerror(error));
}

// The progress display is for people: on a terminal, or when asked for.
std::string progressLabel(const CommandLine& line, const char* label)
{
    return line.progress || isatty(STDERR_FILENO) == 1 ? label : "";
}

// The command line's scene; empty, and said, when memory is short.
SceneHandle sceneFor(const CommandLine& line)
{
    SceneHandle scene = newScene(line.width, line.height);
    if (!scene)
        std::fprintf(stderr, "skyvale: not enough memory for a %d x %d picture\n", line.width, line.height);
    return scene;
}

BatchWork workOf(const CommandLine& line)
{
    return {line.numbers.empty() ? numberRange(line.first, line.last) : line.numbers, line.width, line.height,
            line.rendering};
}

// A picture with a step left out for want of memory is not the catalogue's picture:
// it is neither written nor reported.
void reportIncomplete(int32_t imageNumber)
{
    std::fprintf(stderr, "skyvale: picture %d: out of memory, a step of the picture could not be painted\n",
                 imageNumber);
}

// Saves an image as BMP or PNG (whose text chunks carry the title and, when given, how
// to make the picture again): 0, or an errno value.
int saveImage(const DibImage& image, const std::string& path, bool png, const std::string& title,
              const std::string& recipe)
{
    // Standard output has no temporary to go through: its bytes go straight out.
    auto save = [&path](const FileProducer& produce) {
        if (!isStandardOutput(path))
            return saveFile(path, produce);
        if (produce(writeToStandardOutput) && std::fflush(stdout) == 0)
            return 0;
        return stdoutError ? stdoutError : errno ? errno : EIO;
    };
    if (!png)
        return save([&image](const ByteSink& sink) { return writeBmp(image, sink); });
#ifdef SKYVALE_HAVE_PNG
    std::vector<PngText> text = {{"Title", title}, {"Software", std::string("Skyvale ") + SKYVALE_VERSION}};
    if (!recipe.empty())
        text.push_back({"Skyvale", recipe});
    return save([&](const ByteSink& sink) { return writePng(image, text, sink); });
#else
    (void)title;
    (void)recipe;
    return ENOTSUP;
#endif
}

int savePicture(const Scene& scene, int32_t imageNumber, const std::string& path, bool png, SizedRendering rendering)
{
    const DibImage& image = sceneImage(scene);
    return saveImage(image, path, png, "Skyvale " + std::to_string(imageNumber),
                     pictureRecipe(imageNumber, image.width, image.height, rendering));
}

// Asked-for jobs, clamped to the machine (0: all of it); runBatch clamps to the work.
int jobsFor(const CommandLine& line)
{
    const int processors = processorCount();
    return line.jobs == 0 ? processors : std::min(line.jobs, processors);
}

// A batch that could not run to its end for want of threads or memory.
int batchFailed(const BatchOutcome& outcome)
{
    std::fprintf(stderr, "skyvale: the pictures could not be made: %s\n", std::strerror(outcome.error));
    return 1;
}

int renderRange(const CommandLine& line)
{
    std::error_code ec;
    std::filesystem::create_directories(fileSystemPath(line.folder), ec);
    if (ec) {
        std::fprintf(stderr, "skyvale: cannot create folder '%s': %s\n", printable(line.folder).c_str(),
                     ec.message().c_str());
        return 1;
    }
    auto pathOf = [&](int32_t n) {
        return pathText(fileSystemPath(line.folder) /
                        defaultFileName(n, line.width, line.height, line.png ? "png" : "bmp"));
    };
    int failures = 0;
    const BatchOutcome outcome = runBatch(
        workOf(line), jobsFor(line), progressLabel(line, "render"),
        [&](const Scene& scene, int32_t n, size_t) { return savePicture(scene, n, pathOf(n), line.png, line.rendering); },
        [&](const BatchResult& r) {
            if (r.incomplete) {
                ++failures;
                reportIncomplete(r.imageNumber);
            } else if (r.status != 0) {
                ++failures;
                reportUnwritable(pathOf(r.imageNumber), r.status);
            }
            return true;
        });
    if (!outcome.finished)
        return batchFailed(outcome);
    return failures ? 1 : 0;
}

int renderOne(const CommandLine& line)
{
    const SceneHandle scene = sceneFor(line);
    if (!scene)
        return 1;
    int32_t imageNumber = line.random ? -1 : line.first;
    RenderOptions options;
    options.rendering = line.rendering;
    generateScene(*scene, imageNumber, options);
    // With the picture on standard output, the number it was made from goes beside it.
    if (line.random)
        std::fprintf(isStandardOutput(line.path) ? stderr : stdout, "%d\n", imageNumber);
    if (skippedSteps(*scene)) {
        reportIncomplete(imageNumber);
        return 1;
    }
    const std::string path =
        line.path.empty() ? defaultFileName(imageNumber, line.width, line.height, line.png ? "png" : "bmp") : line.path;
    if (const int error = savePicture(*scene, imageNumber, path, line.png, line.rendering)) {
        reportUnwritable(path, error);
        return 1;
    }
    return 0;
}

// Where the catalogue's composition lies in a picture of another size, and how it is painted.
struct Placement {
    int32_t width = catalogueWidth;
    int32_t height = catalogueHeight;
    SizedRendering rendering = SizedRendering::composition;
};

// The parameters as set-up drew them, one per line or as JSON: what scripts read.
void printRawInfo(const PictureDescription& picture, bool json, const Placement& placement)
{
    const bool sized = placement.width != catalogueWidth || placement.height != catalogueHeight;
    const bool composed = sized && placement.rendering == SizedRendering::composition;
    const CompositionPlace place = compositionPlace(placement.width, placement.height);
    const SceneState& s = picture.state;
    const int32_t imageNumber = picture.imageNumber;
    const int32_t cursor = picture.poolCursor;

    const std::pair<const char*, int32_t> fields[] = {
        {"xMin", s.xMin},
        {"yMin", s.yMin},
        {"xMax", s.xMax},
        {"yMax", s.yMax},
        {"planetRadiusLimit", s.planetRadiusLimit},
        {"landKind", static_cast<int32_t>(s.landKind)},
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
    const char* const land = landKindName(static_cast<int32_t>(s.landKind));
    if (json) {
        std::printf("{\n  \"imageNumber\": %d,\n", imageNumber);
        for (const auto& [name, value] : fields) {
            std::printf("  \"%s\": %d,\n", name, value);
            if (std::strcmp(name, "landKind") == 0)
                std::printf("  \"landKindName\": \"%s\",\n", land);
        }
        std::printf("  \"bands\": [\n");
        for (size_t i = 0; i < s.bands.size(); ++i) {
            const PaletteBand& b = s.bands[i];
            std::printf("    {\"firstIndex\": %d, \"lastIndex\": %d, \"firstRow\": %d, \"lastRow\": %d}%s\n",
                        b.firstIndex, b.lastIndex, b.firstRow, b.lastRow, i + 1 < s.bands.size() ? "," : "");
        }
        std::printf("  ],\n  \"poolCursor\": %d,\n  \"d\": %d,\n  \"e\": %d", cursor, picture.galaxyAndPlanets,
                    picture.sunsBehindPlanets);
        if (sized)
            std::printf(",\n  \"width\": %d,\n  \"height\": %d,\n  \"rendering\": \"%s\"", placement.width,
                        placement.height, composed ? "composition" : "recipe");
        if (composed)
            std::printf(",\n  \"composition\": {\"x\": %.17g, \"y\": %.17g, \"width\": %.17g, \"height\": %.17g, "
                        "\"scale\": %.17g}",
                        place.x, place.y, place.width, place.height, place.scale);
        std::printf("\n}\n");
        return;
    }
    std::printf("imageNumber %d\n", imageNumber);
    for (const auto& [name, value] : fields) {
        if (std::strcmp(name, "landKind") == 0)
            std::printf("%s %d (%s)\n", name, value, land);
        else
            std::printf("%s %d\n", name, value);
    }
    for (size_t i = 0; i < s.bands.size(); ++i) {
        const PaletteBand& b = s.bands[i];
        std::printf("bands[%zu] firstIndex %d lastIndex %d firstRow %d lastRow %d\n", i, b.firstIndex, b.lastIndex,
                    b.firstRow, b.lastRow);
    }
    std::printf("poolCursor %d\nd %d\ne %d\n", cursor, picture.galaxyAndPlanets, picture.sunsBehindPlanets);
    if (sized)
        std::printf("width %d\nheight %d\nrendering %s\n", placement.width, placement.height,
                    composed ? "composition" : "recipe");
    if (composed)
        std::printf("composition x %.17g y %.17g width %.17g height %.17g scale %.17g\n", place.x, place.y,
                    place.width, place.height, place.scale);
}

// What the picture shows, in words; positions in the picture's own pixels.
void printReadableInfo(const PictureDescription& picture, const Placement& placement)
{
    const bool sized = placement.width != catalogueWidth || placement.height != catalogueHeight;
    const bool composed = sized && placement.rendering == SizedRendering::composition;
    // A composed picture's parameters are the catalogue picture's: placed as its composition is.
    const CompositionPlace place = composed ? compositionPlace(placement.width, placement.height) : CompositionPlace{};
    auto column = [&](int32_t x) { return std::lround(place.x + x * place.scale); };
    auto row = [&](int32_t y) { return std::lround(place.y + y * place.scale); };
    const SceneState& s = picture.state;
    const PictureSummary shows = summarizePicture(picture);

    std::printf("picture %d\n", picture.imageNumber);
    std::printf("land: %s, its horizon %ld px from the top\n", landKindName(shows.landKind), row(s.horizonY));
    std::printf("sky: %s, %s\n", shows.day ? "day" : "night", shows.galaxy ? "with a galaxy" : "no galaxy");
    if (shows.suns == 0) {
        std::printf("suns: none\n");
    } else {
        const char* const depth = !shows.planets                   ? ""
                                  : picture.sunsBehindPlanets == 1 ? ", behind the planets"
                                                                   : ", in front of the planets";
        std::printf("suns: %d, the main one at x %ld y %ld%s\n", shows.suns, column(s.sunX), row(s.sunY), depth);
    }
    if (!shows.planets)
        std::printf("planets: none\n");
    else if (shows.giant)
        std::printf("planets: a giant cratered moon, no big planet\n");
    else
        std::printf("planets: a big planet and its moons\n");
    if (!sized)
        return;
    if (!composed) {
        std::printf("size: %d x %d, painted the way version 1.1 painted other sizes (--rendering recipe): not the "
                    "same picture as at 640 x 480\n",
                    placement.width, placement.height);
        return;
    }
    const char* const beyond = place.x > 0   ? " in the middle; the scene goes on to the left and right"
                               : place.y > 0 ? " in the middle; the sky goes on above it, the land or water below"
                                             : "";
    std::printf("size: %d x %d, the 640 x 480 picture scaled by %.17g%s\n", placement.width, placement.height,
                place.scale, beyond);
    std::printf("composition x %.17g y %.17g width %.17g height %.17g scale %.17g\n", place.x, place.y, place.width,
                place.height, place.scale);
}

int info(const CommandLine& line)
{
    PictureDescription picture;
    // A composed picture is the catalogue picture's set-up, painted at the size.
    const bool recipe = line.rendering == SizedRendering::recipe;
    if (!describePicture(line.first, picture, recipe ? line.width : catalogueWidth,
                         recipe ? line.height : catalogueHeight)) {
        std::fprintf(stderr, "skyvale: not enough memory to describe picture %d\n", line.first);
        return 1;
    }
    const Placement placement{line.width, line.height, line.rendering};
    if (line.json || line.raw)
        printRawInfo(picture, line.json, placement);
    else
        printReadableInfo(picture, placement);
    return 0;
}

int trace(const CommandLine& line)
{
    const SceneHandle scene = sceneFor(line);
    if (!scene)
        return 1;
    const StepObserver observer = [&scene](const char* step) {
        const SceneProgress progress = sceneProgress(*scene);
        std::printf("%s rng=0x%08x cursor=%d fnv=%016llx\n", step, unsigned(progress.generatorState),
                    progress.poolCursor, static_cast<unsigned long long>(pictureDigest(sceneImage(*scene))));
    };
    int32_t imageNumber = line.first;
    RenderOptions options;
    options.observer = &observer;
    options.rendering = line.rendering;
    generateScene(*scene, imageNumber, options);
    if (skippedSteps(*scene)) {
        reportIncomplete(imageNumber);
        return 1;
    }
    return 0;
}

// Set-up and the composition draws only: the whole catalogue takes well under a second.
int find(const CommandLine& line)
{
    int32_t matches = 0;
    for (int32_t n = line.first; n <= line.last; ++n) {
        PictureDescription picture;
        if (!describePicture(n, picture, line.width, line.height)) {
            std::fprintf(stderr, "skyvale: not enough memory to describe picture %d\n", n);
            return 1;
        }
        if (!line.find.matches(summarizePicture(picture)))
            continue;
        ++matches;
        errno = 0;
        if (!line.find.countOnly && std::printf("%d\n", n) < 0) {
            stdoutError = errno ? errno : EIO;
            return 1; // finishOutput says why
        }
    }
    if (line.find.countOnly)
        std::printf("%d\n", matches);
    return 0;
}

// Each thumbnail's picture at the thumbnail's proportions.
BatchWork sheetWork(const std::vector<int32_t>& numbers, const CommandLine& line)
{
    BatchWork work{numbers, catalogueWidth, catalogueHeight, SizedRendering::composition};
    thumbnailPaintSize(line.thumbWidth, line.thumbHeight, work.width, work.height);
    return work;
}

int sheet(const CommandLine& line)
{
    std::vector<int32_t> numbers = line.numbers;
    size_t listed = std::max(line.numbersListed, numbers.size());
    if (line.numbersFromInput) {
        NumberInput in = readNumberInput([](char* buffer, size_t n) { return long(read(STDIN_FILENO, buffer, n)); },
                                         numbers, largestSheet);
        if (in.status != 0) {
            std::fprintf(stderr, "skyvale: %s\n", in.message.c_str());
            return in.status;
        }
        numbers = std::move(in.numbers);
        listed = in.listed;
    }
    if (numbers.empty()) {
        std::fprintf(stderr, "skyvale: no pictures for the sheet\n");
        return 1;
    }
    // A longer list than a sheet takes (in number, or in pixels at this layout) is
    // painted as far as it goes: the first pictures, with a warning.
    const SheetLayout layout{line.columns, line.thumbWidth, line.thumbHeight};
    size_t fitting = numbers.size();
    if (sheetGeometry(int32_t(fitting), layout).width == 0) {
        size_t low = 0; // the most that fit lies in low..fitting-1
        while (low + 1 < fitting) {
            const size_t middle = low + (fitting - low) / 2;
            (sheetGeometry(int32_t(middle), layout).width == 0 ? fitting : low) = middle;
        }
        fitting = low;
        numbers.resize(fitting);
    }
    if (listed > numbers.size())
        std::fprintf(stderr,
                     "skyvale: warning: %zu pictures listed; the sheet shows the first %zu (at most %zu pictures, "
                     "and at most %lld MiB of pixels at %d columns of %d x %d)\n",
                     listed, numbers.size(), largestSheet, (long long)(SheetGeometry::largestSheetBytes >> 20),
                     line.columns, line.thumbWidth, line.thumbHeight);
    if (numbers.empty()) {
        std::fprintf(stderr, "skyvale: not even one %d x %d thumbnail fits a sheet\n", line.thumbWidth,
                     line.thumbHeight);
        return 2;
    }
    const SheetGeometry geometry = sheetGeometry(int32_t(numbers.size()), layout);
    DibImage image;
    if (image.create(geometry.width, geometry.height) != ImageError::none) {
        std::fprintf(stderr, "skyvale: not enough memory for a %d x %d sheet\n", geometry.width, geometry.height);
        return 1;
    }
    clearSheet(image);
    int incomplete = 0;
    // Cells never overlap, so the workers place their pictures side by side.
    const BatchOutcome outcome = runBatch(
        sheetWork(numbers, line), jobsFor(line), progressLabel(line, "sheet"),
        [&](const Scene& scene, int32_t n, size_t index) {
            placeOnSheet(image, geometry, int32_t(index), sceneImage(scene), n);
            return 0;
        },
        [&](const BatchResult& r) {
            if (r.incomplete) {
                ++incomplete;
                reportIncomplete(r.imageNumber);
            }
            return true;
        });
    if (!outcome.finished)
        return batchFailed(outcome);
    if (incomplete)
        return 1;
    if (const int error = saveImage(image, line.path, line.png, "Skyvale contact sheet", "")) {
        reportUnwritable(line.path, error);
        return 1;
    }
    return 0;
}

int hash(const CommandLine& line)
{
    int incomplete = 0;
    const BatchOutcome outcome = runBatch(
        workOf(line), jobsFor(line), progressLabel(line, "hash"), [](const Scene&, int32_t, size_t) { return 0; },
        [&](const BatchResult& r) {
            if (r.incomplete) {
                ++incomplete;
                reportIncomplete(r.imageNumber);
                return true;
            }
            // A line that cannot be written stops the batch: nobody reads the rest.
            errno = 0;
            if (std::printf("%d %016llx\n", r.imageNumber, static_cast<unsigned long long>(r.digest)) > 0 &&
                !std::ferror(stdout))
                return true;
            stdoutError = errno;
            return false;
        });
    if (!outcome.finished && outcome.error != 0)
        return batchFailed(outcome);
    return incomplete ? 1 : 0;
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
        if (error == EPIPE)
            endAsBrokenPipe(); // the reader has gone, as in `skyvale hash 0-32767 | head`

        std::fprintf(stderr, "skyvale: cannot write to standard output: %s\n", std::strerror(error));
        return status == 0 ? 1 : status;
    }
    return status;
}

int runCommand(const std::vector<std::string>& args)
{
    if (!args.empty() && args.front() == "wallpaper")
        return runWallpaper(std::vector<std::string>(args.begin() + 1, args.end()), stdoutError);
#ifndef _WIN32
    if (!args.empty() && args.front() == "lock")
        return runLock(std::vector<std::string>(args.begin() + 1, args.end()));
#endif
    const ParsedCommandLine parsed = parseCommandLine(args);
    if (parsed.status != 0) {
        std::fprintf(stderr, "skyvale: %s\n%s\n", parsed.message.c_str(), helpPointer(parsed.commandName).c_str());
        return parsed.status;
    }
    const CommandLine& line = parsed.line;
    // A picture is no text for a terminal.
    if ((line.command == Command::Render || line.command == Command::Sheet) && isStandardOutput(line.path) &&
        isatty(STDOUT_FILENO) == 1) {
        std::fprintf(stderr, "skyvale: standard output is a terminal: -o - writes the picture to a file or a pipe\n");
        return 2;
    }
#ifndef SKYVALE_HAVE_PNG
    if (line.png) {
        std::fprintf(stderr, "skyvale: this build writes BMP files only\n");
        return 2;
    }
#endif
    switch (line.command) {
    case Command::Help:
        std::fputs(line.help.c_str(), stdout);
        return 0;
    case Command::Render:
        return renderOne(line);
    case Command::RenderRange:
        return renderRange(line);
    case Command::Hash:
        return hash(line);
    case Command::Info:
        return info(line);
    case Command::Trace:
        return trace(line);
    case Command::Find:
        return find(line);
    case Command::Sheet:
        return sheet(line);
    }
    return 2;
}

// The arguments as UTF-8: on Windows from the wide command line, which holds any name
// (the narrow one has only what the code page can say).
std::vector<std::string> argumentsOf(int argc, char** argv)
{
#ifdef _WIN32
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide) {
        std::vector<std::string> args;
        for (int i = 1; i < count; ++i)
            args.push_back(utf8Text(wide[i]));
        LocalFree(wide);
        return args;
    }
#endif
    return std::vector<std::string>(argv + 1, argv + argc);
}

} // namespace

} // namespace skyvale

int main(int argc, char** argv)
{
    using namespace skyvale;
    protectSavesFromSignals();
    int status;
    try {
        status = runCommand(argumentsOf(argc, argv));
    } catch (const std::bad_alloc&) {
        // Memory for the arguments, a path or a thread's bookkeeping: say so, not abort.
        std::fprintf(stderr, "skyvale: out of memory\n");
        status = 1;
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "skyvale: %s\n", e.what());
        status = 1;
    }
    return finishOutput(status);
}

