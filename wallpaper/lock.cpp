// skyvale lock: finds the outputs of sway (or another wlroots compositor), paints each
// its picture, writes them where the wallpapers go and has swaylock lock the screen
// with them; once it has, they are removed.
#include "frontend/lock_command.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "frontend/command_text.h"
#include "skyvale/skyvale.h"
#include "wallpaper/day.h"
#include "wallpaper/file_names.h"
#include "wallpaper/folder_files.h"
#include "wallpaper/lock_command_line.h"
#include "wallpaper/pictures.h"
#include "wallpaper/platform.h"
#include "wallpaper/run_program.h"
#include "wallpaper/wlr_outputs.h"
#ifdef SKYVALE_HAVE_JSON
#include "wallpaper/sway_outputs.h"
#endif

namespace skyvale {

namespace {

namespace fs = std::filesystem;

// Gives back 1, so a caller can write return failed(...) for trouble met while running; a wrong
// command line ends with 2 instead.
int failed(const std::string& message)
{
    std::fprintf(stderr, "skyvale lock: %s\n", message.c_str());
    return 1;
}

// A variable set to an empty string counts as not set.
bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

// SWAYSOCK decides before anything is asked: once sway is chosen, its failure is the answer and
// wlr-randr is not tried after it. In a build without JSON, sway's outputs come by the second way
// too.
bool findOutputs(std::vector<Monitor>& monitors, std::string& error)
{
#ifdef SKYVALE_HAVE_JSON
    if (isSet("SWAYSOCK"))
        return findSwayOutputs(monitors, error);
#endif
    return findWlrOutputs(monitors, error);
}

// The files of locks whose process has gone (killed before it could remove them).
std::vector<std::string> abandonedLockFiles(const std::vector<std::string>& names)
{
    std::vector<std::string> abandoned;
    // Signal 0 delivers nothing and just tests whether the process exists. ESRCH alone means it is
    // gone; EPERM means it runs under another user, so its file is kept. Names that carry no
    // process are passed over.
    for (const std::string& name : names)
        if (const auto process = lockFileProcess(name))
            if (kill(pid_t(*process), 0) != 0 && errno == ESRCH)
                abandoned.push_back(name);
    return abandoned;
}

} // namespace

int runLock(const std::vector<std::string>& args)
{
    LockOptions options;
    // Help gives -1, which is a success for the shell; a usage error keeps its 2.
    if (const int status = parseLockOptions(args, options))
        return status < 0 ? 0 : status;
    // The date is checked before the session, swaylock and the outputs, so a mistyped one is
    // reported as a usage error wherever the command runs.
    std::optional<int64_t> day;
    if (options.dateGiven) {
        day = parseDate(options.date);
        if (!day) {
            std::fprintf(stderr, "skyvale lock: --date needs a date YYYY-MM-DD: '%s'\n%s\n",
                         printable(options.date).c_str(), helpPointer("lock").c_str());
            return 2;
        }
    }
    if (!isSet("WAYLAND_DISPLAY"))
        return failed("no Wayland session (WAYLAND_DISPLAY is not set): the lock runs swaylock on sway and other "
                      "wlroots compositors");
    if (!programInPath("swaylock"))
        return failed("swaylock not found (Debian: swaylock)");
    std::vector<Monitor> monitors;
    std::string error;
    if (!findOutputs(monitors, error))
        return failed(error);
    // swaylock's -i takes OUTPUT:PATH and splits it at a colon, so a name holding one would be cut
    // in the wrong place.
    for (const Monitor& m : monitors)
        if (m.name.find(':') != std::string::npos)
            return failed("swaylock cannot be given a picture for the output '" + m.name + "' (a colon in its name)");
    const std::string folder = wallpaperFolder(error);
    if (folder.empty())
        return failed(error);

    // Listed once, before this run writes anything: the same names give the number to go on from
    // and, further down, the abandoned files.
    const std::vector<std::string> names = namesIn(folder);
    int32_t first = 0;
    const std::optional<int32_t> after = numberAfterWallpaper(names);
    // A given N wins; then, without --daily, the number after the wallpaper's; the picture of the
    // day is left for --daily and for a folder that yields no number.
    if (options.number) {
        first = *options.number;
    } else if (!options.daily && after) {
        first = *after;
        std::printf("after the wallpaper's pictures: %d\n", first);
    } else {
        std::string date = options.date;
        first = dailyPictureNumber(day ? *day : today(date));
        std::printf("picture of the day %s: %d\n", date.c_str(), first);
    }
    // Without span there is one picture per monitor in the same order, which is what lets index i
    // below stand for both plan.pictures[i] and plan.monitors[i].
    const std::optional<WallpaperPlan> planned = planWallpaper(monitors, first, false, error);
    if (!planned)
        return failed(error);
    const WallpaperPlan& plan = *planned;

    std::vector<WallpaperFile> files;
    std::vector<std::string> command = {"swaylock", "-f"};
    for (size_t i = 0; i < plan.pictures.size(); ++i) {
        const WallpaperPicture& p = plan.pictures[i];
        // The process id in the name keeps two locks running at once apart, and lets a later run
        // tell whether the file's owner still lives.
        const std::string path = (fs::path(folder) / lockFileName(uint32_t(getpid()), p.number, p.rect.width,
                                                                  p.rect.height, wallpaperExtension))
                                     .string();
        files.push_back({path, i, p.rect});
        command.insert(command.end(), {"-i", plan.monitors[i].name + ":" + path});
    }
    command.insert(command.end(), options.swaylock.begin(), options.swaylock.end());
    for (size_t i = 0; i < plan.monitors.size(); ++i) {
        const Monitor& m = plan.monitors[i];
        std::printf("output %s %s: picture %d at %dx%d\n", m.name.c_str(), rectText(m.rect).c_str(),
                    plan.pictures[i].number, m.rect.width, m.rect.height);
    }
    for (const WallpaperFile& f : files)
        std::printf("file %s\n", f.path.c_str());
    std::string shown;
    for (const std::string& word : command)
        shown += (shown.empty() ? "" : " ") + printable(word);
    std::printf("run %s\n", shown.c_str());
    // Flushed so that these lines come out ahead of what swaylock writes itself. A dry run ends
    // just after, before a file is removed, painted or written.
    std::fflush(stdout);
    if (options.dryRun)
        return 0;

    removeFiles(folder, abandonedLockFiles(names));
    // The scenes own the images that pictures points to, so they are declared here to outlive the
    // writing.
    std::vector<SceneHandle> scenes;
    std::vector<const DibImage*> pictures;
    if (!paintAndWriteFiles(plan, files, folder, scenes, pictures, error))
        return failed(error);
    // swaylock reads the pictures as it starts and, with -f, returns once the screen is locked.
    const ProgramResult r = runProgramShowingErrors(command);
    // Done before the result is looked at, so the files go whether swaylock locked, failed or
    // could not be started.
    removeFiles(folder, fileNames(files));
    if (!r.started)
        return failed("swaylock " + r.error + " (Debian: swaylock)");
    // A negative status stands for an end by signal, a positive one for swaylock's own exit code.
    if (r.status != 0)
        return failed(r.status < 0 ? "swaylock was ended by a signal before it locked the screen"
                                   : "swaylock could not lock the screen (exit status " + std::to_string(r.status) +
                                         ")");
    return 0;
}

} // namespace skyvale
