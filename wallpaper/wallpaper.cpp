// skyvale wallpaper: finds the monitors, paints a picture for each at its size (or one
// over them all), saves them in the wallpaper folder and has the desktop show them.
#include "frontend/wallpaper_command.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "frontend/command_text.h"
#include "frontend/path_text.h"
#include "skyvale/skyvale.h"
#include "wallpaper/command_line.h"
#include "wallpaper/day.h"
#include "wallpaper/desktop.h"
#include "wallpaper/file_names.h"
#include "wallpaper/folder_files.h"
#include "wallpaper/folder_lock.h"
#include "wallpaper/pictures.h"
#include "wallpaper/platform.h"

namespace skyvale {

namespace fs = std::filesystem;

namespace {

const DesktopKind* findDesktop(const std::string& name)
{
    for (const DesktopKind& d : platformDesktops())
        if (name == d.name)
            return &d;
    return nullptr;
}

int usageError(const std::string& message)
{
    std::fprintf(stderr, "skyvale wallpaper: %s\n%s\n", printable(message).c_str(), helpPointer("wallpaper").c_str());
    return 2;
}

int failed(const std::string& message)
{
    std::fprintf(stderr, "skyvale wallpaper: %s\n", message.c_str());
    return 1;
}

} // namespace

int runWallpaper(const std::vector<std::string>& args, int& outputError)
{
    // What is said goes out at once; the first failure's cause is kept for the report.
    const auto flushOutput = [&outputError] {
        errno = 0;
        if (std::fflush(stdout) != 0 && outputError == 0)
            outputError = errno ? errno : EIO;
    };
    WallpaperOptions options;
    if (const int status = parseWallpaperOptions(args, options))
        return status < 0 ? 0 : status;
    std::optional<int64_t> day;
    if (options.dateGiven) {
        day = parseDate(options.date);
        if (!day)
            return usageError("--date needs a date YYYY-MM-DD: '" + options.date + "'");
    }
    const DesktopKind* kind = findDesktop(options.desktop);
    // Another platform's desktop is named, but gets a message of its own below.
    const std::string elsewhere = otherPlatformDesktop(options.desktop);
    if (!kind && options.desktop != "auto" && elsewhere.empty())
        return usageError("unknown desktop '" + options.desktop + "': the desktops are " + desktopChoices());
    if (options.desktop == "auto") {
        std::string error;
        const char* found = autoDesktop(error);
        if (!found)
            return failed(error);
        kind = findDesktop(found);
    } else if (!kind) {
        std::fprintf(stderr, "skyvale wallpaper: %s\n", elsewhere.c_str());
        return 2;
    }

    int32_t first = 0;
    if (options.number) {
        first = *options.number;
    } else if (options.random) {
        first = clockImageNumber();
    } else {
        std::string date = options.date;
        first = dailyPictureNumber(day ? *day : today(date));
        std::printf("picture of the day %s: %d\n", date.c_str(), first);
        flushOutput();
    }
    if (!kind->make)
        return failed(kind->missing);
    const std::unique_ptr<Desktop> desktop = kind->make();

    std::vector<Monitor> monitors;
    std::string error;
    if (!desktop->findMonitors(monitors, error))
        return failed(error);
    const std::optional<WallpaperPlan> planned =
        planWallpaper(options.span ? desktop->spanMonitors(monitors) : monitors, first, options.span, error);
    if (!planned)
        return failed(error);
    const WallpaperPlan& plan = *planned;

    const std::string folder = wallpaperFolder(error);
    if (folder.empty())
        return failed(error);
    // Asked before anything is made: the run's files differ from these only in the
    // generation's digits, which are chosen under the folder's lock below.
    if (!desktop->canShow(plan, desktop->files(plan, {folder, nextWallpaperGeneration(namesIn(folder)),
                                                      wallpaperExtension}),
                          error))
        return failed(error);
    FolderLock lock;
    if (!options.dryRun) {
        std::error_code ec;
        fs::create_directories(fileSystemPath(folder), ec);
        if (ec)
            return failed("cannot create folder '" + folder + "': " + ec.message());
        const auto waiting = [&] {
            std::fprintf(stderr, "skyvale wallpaper: waiting for another run in '%s' to finish\n", folder.c_str());
        };
        if (!lock.take(folder, waiting, error))
            return failed(error);
    }
    const uint32_t generation = nextWallpaperGeneration(namesIn(folder));
    const std::vector<WallpaperFile> files = desktop->files(plan, {folder, generation, wallpaperExtension});

    // Said before anything is painted, and all that a dry run does.
    for (size_t i = 0; i < plan.monitors.size(); ++i) {
        const Monitor& m = plan.monitors[i];
        std::printf("monitor %s %s: picture %d at %dx%d%s\n", m.name.c_str(), rectText(m.rect).c_str(),
                    plan.span ? first : plan.pictures[i].number,
                    plan.span ? plan.desktop.width : m.rect.width, plan.span ? plan.desktop.height : m.rect.height,
                    plan.span ? (" over " + rectText(plan.desktop)).c_str() : "");
    }
    for (const WallpaperFile& f : files)
        std::printf("file %s\n", f.path.c_str());
    for (const std::string& line : desktop->settings(plan, files))
        std::printf("%s\n", line.c_str());
    flushOutput();
    if (options.dryRun)
        return 0;

    std::vector<SceneHandle> scenes;
    std::vector<const DibImage*> pictures;
    if (!paintAndWriteFiles(plan, files, folder, scenes, pictures, error))
        return failed(error);
    // Whatever fails from here on leaves the wallpaper on show as it was.
    if (!desktop->show(plan, files, pictures, error)) {
        desktop->putBack();
        removeFiles(folder, fileNames(files));
        return failed(error);
    }
    // The new wallpaper is on show: the earlier files can go.
    removeFiles(folder, earlierWallpaperFiles(namesIn(folder), generation));
    return 0;
}

} // namespace skyvale
