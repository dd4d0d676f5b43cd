// skyvale wallpaper: finds the monitors, paints a picture for each at its size (or one
// over them all), saves them in the wallpaper folder and has the desktop show them.
#include "cli/wallpaper.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "cli/command_line.h"
#include "cli/wallpaper_command_line.h"
#include "cli/wallpaper_desktops.h"
#include "frontend/picture_recipe.h"
#include "frontend/safe_file.h"
#include "frontend/wallpaper_files.h"
#include "frontend/wallpaper_plan.h"
#include "skyvale/skyvale.h"
#ifdef SKYVALE_HAVE_PNG
#include "frontend/png_file.h"
#endif

namespace {

namespace fs = std::filesystem;

// Today's local date as days since 1970-01-01, and as YYYY-MM-DD.
int64_t today(std::string& text)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char date[32];
    // tm_year counts from 1900 and tm_mon from 0: 5 March 2024 is held as 124, 2, 5 and printed as
    // 2024-03-05. The same corrections go into the day count below.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    text = date;
    return daysSince1970(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

#ifndef _WIN32
// Handed to sessionDesktop as its way to look up variables.
const char* environment(const char* name)
{
    return std::getenv(name);
}
#endif

// The folder of the wallpaper files, or "" after saying why there is none.
std::string wallpaperFolder()
{
#ifdef _WIN32
    const char* local = std::getenv("LOCALAPPDATA");
    // An empty value counts as unset: joined to the names below, it would give a folder relative
    // to wherever the program was started.
    if (local && *local)
        return (fs::path(local) / "Skyvale" / "Wallpapers").string();
    std::fprintf(stderr, "skyvale wallpaper: LOCALAPPDATA is not set\n");
    return "";
#else
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is not a data folder: fall back to ~/.local/share, as desktops do.
    if (data && data[0] == '/')
        return (fs::path(data) / "skyvale" / "wallpapers").string();
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return (fs::path(home) / ".local" / "share" / "skyvale" / "wallpapers").string();
    std::fprintf(stderr, "skyvale wallpaper: neither XDG_DATA_HOME nor HOME is set to a folder\n");
    return "";
#endif
}

// The file names in a folder, without their paths. A folder that does not exist yet, as before the
// first run, gives an empty list and no error; a listing that breaks off gives the names read so
// far.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

// Size and position in the form 1920x1080+0+0. A negative coordinate brings its own minus, so a
// monitor to the left of the origin reads 1920x1080-1920+0.
std::string rectText(const ScreenRect& r)
{
    return std::to_string(r.width) + "x" + std::to_string(r.height) + (r.x < 0 ? "" : "+") + std::to_string(r.x) +
           (r.y < 0 ? "" : "+") + std::to_string(r.y);
}

// One file the run writes: a picture of the plan, or the desktop's area rect with every
// picture in its place (the whole desktop for desktops that take one file; an output's
// share of a spanning picture on sway).
struct OutputFile {
    std::string path;
    std::optional<size_t> picture; // index into plan.pictures; nullopt: the area rect
    // Read only when `picture` is empty: the area composeDesktop fills, in desktop coordinates.
    ScreenRect rect;
};

// Saves through saveFile, which answers 0 or an errno value; the value becomes the cause in
// `error`. A build without PNG has no place for title and recipe and drops them.
bool savePictureFile(const DibImage& image, const std::string& path, const std::string& title,
                     const std::string& recipe, std::string& error)
{
    int status;
#ifdef SKYVALE_HAVE_PNG
    const std::vector<PngText> text = {
        {"Title", title}, {"Software", std::string("Skyvale ") + SKYVALE_VERSION}, {"Skyvale", recipe}};
    status = saveFile(path, [&](const ByteSink& sink) { return writePng(image, text, sink); });
#else
    (void)title;
    (void)recipe;
    status = saveFile(path, [&](const ByteSink& sink) { return writeBmp(image, sink); });
#endif
    if (status != 0)
        error = "cannot write '" + path + "': " + std::strerror(status);
    return status == 0;
}

// Paints every picture of the plan, each on a thread of its own (a few monitors at most).
bool paintPictures(const WallpaperPlan& plan, std::vector<SceneHandle>& scenes, std::string& error)
{
    // Every scene is made before the first thread starts, so running out of memory here returns
    // with no thread left to join. scenes[i] belongs to plan.pictures[i]; composing and saving
    // rely on that pairing.
    scenes.clear();
    for (const WallpaperPicture& p : plan.pictures) {
        SceneHandle scene = newScene(p.rect.width, p.rect.height);
        if (!scene) {
            error = "not enough memory for a " + std::to_string(p.rect.width) + " x " + std::to_string(p.rect.height) +
                    " picture";
            return false;
        }
        scenes.push_back(std::move(scene));
    }
    std::vector<std::thread> painters;
    // Each thread paints a scene of its own, so no lock is needed. The index is captured by value
    // because the loop moves on while the threads run, and `scenes` must not change size until
    // they are joined.
    for (size_t i = 0; i < scenes.size(); ++i)
        painters.emplace_back([&, i] {
            // A local copy, because generateScene takes a number it may change (a negative one
            // asks for a random picture) and the plan is const.
            int32_t n = plan.pictures[i].number;
            generateScene(*scenes[i], n);
        });
    for (std::thread& t : painters)
        t.join();
    // Looked at only after the joins, when no thread is still painting. One picture with a step
    // left out fails the whole run, and nothing has been saved yet.
    for (size_t i = 0; i < scenes.size(); ++i)
        if (skippedSteps(*scenes[i])) {
            error = "picture " + std::to_string(plan.pictures[i].number) +
                    ": out of memory, a step of the picture could not be painted";
            return false;
        }
    return true;
}

// The desktop's image: every picture in its place on black, over area.
bool composeDesktop(const WallpaperPlan& plan, const std::vector<SceneHandle>& scenes,
                    const ScreenRect& area, DibImage& image, std::string& error)
{
    if (image.create(area.width, area.height) != ImageError::none) {
        error = "not enough memory for a " + std::to_string(area.width) + " x " + std::to_string(area.height) +
                " desktop";
        return false;
    }
    // Clears whole rows, padding included. Monitors of unequal height leave parts of the area that
    // no picture covers, and those keep this black.
    std::memset(image.pixels(), 0, size_t(image.stride) * size_t(image.height));
    for (size_t i = 0; i < scenes.size(); ++i)
        placePicture(image, area, sceneImage(*scenes[i]), plan.pictures[i].rect);
    return true;
}

// Takes bare names, which it joins to `folder`. Errors are passed over: a file that is already
// gone or cannot be removed stops neither the loop nor the run.
void removeFiles(const std::string& folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        std::error_code ec;
        const fs::path path = fs::path(folder) / name;
        // Only regular files of our naming: never a link or a folder that happens to match.
        if (fs::symlink_status(path, ec).type() == fs::file_type::regular)
            fs::remove(path, ec);
    }
}

// For a command line that cannot be carried out: exit status 2 and a pointer to the help. The
// message may quote an argument, hence printable.
int usageError(const std::string& message)
{
    std::fprintf(stderr, "skyvale wallpaper: %s\n%s\n", printable(message).c_str(), helpPointer("wallpaper").c_str());
    return 2;
}

// For a run that went wrong although the command line was good: exit status 1, without the pointer
// to the help.
int failed(const std::string& message)
{
    std::fprintf(stderr, "skyvale wallpaper: %s\n", message.c_str());
    return 1;
}

} // namespace

// Everything up to the dry-run return only decides and reports; the folder and its files are
// touched after it. The order then matters: paint, save all files, switch the desktop, and only
// after that remove the earlier files, so that a failure on the way does not take away the
// wallpaper in use.
int runWallpaper(const std::vector<std::string>& args)
{
    WallpaperOptions options;
    // 0 goes on; a negative status means the run is over and went well, so it becomes exit status
    // 0; any other is the exit status itself.
    if (const int status = parseWallpaperOptions(args, options))
        return status < 0 ? 0 : status;
    std::optional<int64_t> day;
    if (options.dateGiven) {
        day = parseDate(options.date);
        if (!day)
            return usageError("--date needs a date YYYY-MM-DD: '" + options.date + "'");
    }
    // The name is checked as it was given, so "auto" has to pass here like any other; it is
    // replaced by a real desktop only below.
    bool known = false;
    for (const std::string& d : platformDesktops())
        known = known || options.desktop == d;
    // Another platform's desktop is named, but gets a message of its own below.
    for (const char* d : knownDesktops)
        known = known || options.desktop == d;
    if (!known)
        return usageError("unknown desktop '" + options.desktop + "': the desktops are " + platformDesktopChoices());

    // The desktop acted on from here to the end. The block below replaces "auto" and turns away
    // desktops this platform cannot set, so later branches need not consider either.
    std::string desktop = options.desktop;
#ifdef _WIN32
    if (desktop == "auto")
        desktop = "windows";
    if (desktop != "windows") {
        std::fprintf(stderr, "skyvale wallpaper: skyvale.exe sets the Windows desktop only, not %s\n",
                     desktop.c_str());
        return 2;
    }
#else
    if (desktop == "auto") {
        const char* found = sessionDesktop(environment);
        if (!found)
            return failed("cannot tell which desktop this session runs (from XDG_CURRENT_DESKTOP, WAYLAND_DISPLAY, "
                          "SWAYSOCK and DISPLAY): name it with --desktop gnome, sway or x11");
        desktop = found;
    }
    if (desktop == "windows") {
        std::fprintf(stderr, "skyvale wallpaper: the Windows desktop is set by skyvale.exe\n");
        return 2;
    }
#endif

    int32_t first = 0;
    // An explicit number wins over --random, and both win over the picture of the day.
    if (options.number) {
        first = *options.number;
    } else if (options.random) {
        first = clockImageNumber();
    } else {
        std::string date = options.date;
        // today is called only without --date, and then fills in `date` for the message; otherwise
        // `date` keeps the text given.
        first = dailyPictureNumber(day ? *day : today(date));
        std::printf("picture of the day %s: %d\n", date.c_str(), first);
        // Output to a pipe is buffered; without this the line could come after an error message
        // written later to standard error.
        std::fflush(stdout);
    }

    // Where the monitors are.
    std::vector<Monitor> monitors;
    // The whole X screen, filled in by x11Monitors alone. The X11 background is composed over this
    // rectangle and not over plan.desktop.
    ScreenRect screen;
    std::string error;
    bool found = false;
    if (desktop == "sway")
        found = swayOutputs(monitors, error);
    else if (desktop == "windows")
        found = windowsMonitors(monitors, error);
    else
        found = x11Monitors(monitors, screen, error);
    if (!found)
        return failed(error);

    // From here on the plan's own monitor list is used, not `monitors`: without a span,
    // pictures[i] is the picture of plan.monitors[i].
    const std::optional<WallpaperPlan> planned = planWallpaper(monitors, first, options.span, error);
    if (!planned)
        return failed(error);
    const WallpaperPlan& plan = *planned;

    // What is written: a file per picture where the desktop shows one per monitor (or
    // paints from them, as X11 does), else one file of the whole desktop.
    const std::string folder = wallpaperFolder();
    if (folder.empty())
        return 1;
#ifdef _WIN32
    const char* extension = "bmp";
#else
    const char* extension = "png";
#endif
    // Shared by all file names of this run, and used at the end to tell earlier files from these.
    // The folder may not exist yet; the list of names is then empty.
    const uint32_t generation = nextWallpaperGeneration(namesIn(folder));
    // Separate Windows files are worth it only for several pictures; a single one is set as one
    // spanned file.
    const bool perMonitorWindows = desktop == "windows" && plan.pictures.size() > 1 && windowsHasPerMonitorWallpaper();
    const bool oneFile = (desktop == "gnome" || desktop == "windows") && !perMonitorWindows;
    // Where there are several files, files[i] goes with plan.monitors[i], and the steps that set
    // the desktop index both lists together. Two monitors without a span give GNOME one composed
    // file, but sway and X11 two picture files; with a span, sway gets two composed shares.
    std::vector<OutputFile> files;
    // The shares of a spanning picture on sway all have the same number and the whole desktop's
    // size in their names. Only `part`, 1 and 2 for two monitors, keeps them from overwriting each
    // other.
    auto pathOf = [&](std::optional<int32_t> n, const ScreenRect& r, uint32_t part = 0) {
        return (fs::path(folder) / wallpaperFileName(generation, n, r.width, r.height, extension, part)).string();
    };
    // sway has no background across outputs: each gets its share of the spanning picture.
    if (desktop == "sway" && plan.span && plan.monitors.size() > 1)
        for (size_t i = 0; i < plan.monitors.size(); ++i)
            files.push_back({pathOf(first, plan.desktop, uint32_t(i + 1)), std::nullopt, plan.monitors[i].rect});
    else if (oneFile && plan.pictures.size() == 1)
        files.push_back({pathOf(plan.pictures[0].number, plan.desktop), size_t(0), plan.desktop});
    else if (oneFile)
        files.push_back({pathOf(std::nullopt, plan.desktop), std::nullopt, plan.desktop});
    else
        for (size_t i = 0; i < plan.pictures.size(); ++i)
            files.push_back({pathOf(plan.pictures[i].number, plan.pictures[i].rect), i, plan.pictures[i].rect});

    // Said before anything is painted, and all that a dry run does.
    for (size_t i = 0; i < plan.monitors.size(); ++i) {
        const Monitor& m = plan.monitors[i];
        // With a span, each monitor is reported with the one picture and the size of the whole
        // desktop. The temporary strings behind c_str() live until the printf has returned.
        std::printf("monitor %s %s: picture %d at %dx%d%s\n", m.name.c_str(), rectText(m.rect).c_str(),
                    plan.span ? first : plan.pictures[i].number,
                    plan.span ? plan.desktop.width : m.rect.width, plan.span ? plan.desktop.height : m.rect.height,
                    plan.span ? (" over " + rectText(plan.desktop)).c_str() : "");
    }
    for (const OutputFile& f : files)
        std::printf("file %s\n", f.path.c_str());
    std::vector<GnomeSetting> gnome;
    if (desktop == "gnome") {
        // Worked out before the dry-run return, so that the settings printed are the very ones
        // applied later.
        gnome = gnomeSettings(files[0].path, plan.monitors.size() > 1);
        for (const GnomeSetting& s : gnome)
            std::printf("set org.gnome.desktop.background %s %s\n", s.key.c_str(), s.value.c_str());
    } else if (desktop == "sway") {
        for (size_t i = 0; i < files.size(); ++i)
            std::printf("set sway output %s bg %s fill\n", plan.monitors[i].name.c_str(), files[i].path.c_str());
    } else if (desktop == "x11") {
        std::printf("set X11 root window background %dx%d (_XROOTPMAP_ID, ESETROOT_PMAP_ID)\n", screen.width,
                    screen.height);
    } else if (perMonitorWindows) {
        for (size_t i = 0; i < files.size(); ++i)
            std::printf("set Windows wallpaper of %s %s\n", plan.monitors[i].name.c_str(), files[i].path.c_str());
    } else {
        // Only Windows with a single file is left here, so files[0] is all there is.
        std::printf("set Windows wallpaper %s spanned\n", files[0].path.c_str());
    }
    std::fflush(stdout);
    if (options.dryRun)
        return 0;

    // Painted before the folder is created: running out of memory leaves the disk untouched, and a
    // plain failure is enough, with nothing to remove.
    std::vector<SceneHandle> scenes;
    if (!paintPictures(plan, scenes, error))
        return failed(error);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return failed("cannot create folder '" + folder + "': " + ec.message());
    // Names without the folder, as removeFiles expects them, added only once a file has been
    // saved.
    std::vector<std::string> written;
    // Whatever fails from here on leaves the wallpaper on show as it was.
    auto abandon = [&](const std::string& message) {
        // Removes this run's files only; those of earlier runs stay, since the desktop may still
        // be showing one.
        removeFiles(folder, written);
        return failed(message);
    };
    for (const OutputFile& f : files) {
        // Lives for one round, so at most one composed desktop is in memory at a time. `image`
        // points either here or into a scene, and `scenes` outlives the loop.
        DibImage whole;
        const DibImage* image = nullptr;
        std::string title, recipe;
        if (f.picture) {
            const WallpaperPicture& p = plan.pictures[*f.picture];
            image = &sceneImage(*scenes[*f.picture]);
            title = "Skyvale " + std::to_string(p.number);
            // The default rendering, because paintPictures calls generateScene without options;
            // the recipe has to name what was really painted.
            recipe = pictureRecipe(p.number, p.rect.width, p.rect.height, RenderOptions{}.rendering);
        } else {
            if (!composeDesktop(plan, scenes, f.rect, whole, error))
                return abandon(error);
            image = &whole;
            // A composed file lists the recipe of every picture with its place, joined by "; ".
            // Two monitors side by side give one ending in at=1920x1080+0+0 and one in
            // at=1280x1024+1920+0; a share of the desktop adds its own rectangle as part=.
            title = f.rect == plan.desktop ? "Skyvale desktop" : "Skyvale desktop, part " + rectText(f.rect);
            for (const WallpaperPicture& p : plan.pictures)
                recipe += (recipe.empty() ? "" : "; ") +
                          pictureRecipe(p.number, p.rect.width, p.rect.height, RenderOptions{}.rendering) +
                          " at=" + rectText(p.rect);
            if (!(f.rect == plan.desktop))
                recipe += "; part=" + rectText(f.rect);
        }
        if (!savePictureFile(*image, f.path, title, recipe, error))
            return abandon(error);
        written.push_back(fs::path(f.path).filename().string());
    }

    // Reached only when all files are saved, so the desktop is never pointed at one that is
    // missing.
    bool set = false;
    if (desktop == "gnome") {
        set = setGnomeBackground(gnome, error);
    } else if (desktop == "sway") {
        std::vector<MonitorFile> outputs;
        for (size_t i = 0; i < files.size(); ++i)
            outputs.push_back({plan.monitors[i], files[i].path});
        set = setSwayBackgrounds(outputs, error);
    } else if (desktop == "x11") {
        // Composed afresh from the scenes in memory, as the saved files hold single pictures. When
        // composing fails, the && keeps the unfinished image from reaching the X server.
        DibImage whole;
        set = composeDesktop(plan, scenes, screen, whole, error) && setX11Background(whole, error);
    } else if (perMonitorWindows) {
        std::vector<MonitorFile> outputs;
        for (size_t i = 0; i < files.size(); ++i)
            outputs.push_back({plan.monitors[i], files[i].path});
        set = setWindowsPerMonitor(outputs, error);
    } else {
        set = setWindowsSpanning(files[0].path, error);
    }
    if (!set)
        return abandon(error);
    // The new wallpaper is on show: the earlier files can go.
    removeFiles(folder, earlierWallpaperFiles(namesIn(folder), generation));
    // Earlier files that could not be removed do not change the status: the wallpaper has been
    // set.
    return 0;
}
