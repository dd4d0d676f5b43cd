#pragma once
// A desktop the wallpaper is shown on (GNOME, KDE Plasma, sway, the X11 root window, Windows): one
// implementation of this interface each, in a file of its own that is built where its
// libraries are. The command asks it, in this order, where its monitors are, which files
// a plan becomes, whether it can show them, what showing them sets; and once the files
// are written, shows them, or on failure puts back what it had replaced.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wallpaper/plan.h"

namespace skyvale {

// Where a run's files go: the wallpaper folder, the run's generation, the file type.
struct WallpaperFolder {
    std::string path;
    uint32_t generation = 0;
    const char* extension = "png";

    // The path of picture imageNumber at size's size (nullopt: the whole desktop), or
    // with a part (1, 2, ...) of one monitor's share of a spanning picture.
    std::string file(std::optional<int32_t> imageNumber, const ScreenRect& size, uint32_t part = 0) const;
};

// One file the run writes: a picture of the plan, or the desktop's area rect with every
// picture in its place (the whole desktop for desktops that take one file; an output's
// share of a spanning picture on sway).
struct WallpaperFile {
    std::string path;
    std::optional<size_t> picture; // index into plan.pictures; nullopt: the area rect
    ScreenRect rect;
};

class Desktop {
public:
    virtual ~Desktop() = default;

    // The monitors, in the order their pictures are numbered (the primary first).
    // False with a message when the desktop cannot be asked.
    virtual bool findMonitors(std::vector<Monitor>& monitors, std::string& error) = 0;

    // The monitors findMonitors found as a picture spanning them is laid out over, where
    // that is not where their own pictures go (sway's scaled outputs).
    virtual std::vector<Monitor> spanMonitors(const std::vector<Monitor>& monitors) const { return monitors; }

    // The files that show plan on this desktop.
    virtual std::vector<WallpaperFile> files(const WallpaperPlan& plan, const WallpaperFolder& folder) = 0;

    // What showing files sets, a line each ("set ..."): said before anything is painted,
    // and all that --dry-run does.
    virtual std::vector<std::string> settings(const WallpaperPlan& plan,
                                              const std::vector<WallpaperFile>& files) const = 0;

    // Whether files can be shown here at all; false with a message when not. Asked
    // before anything is said, painted or written.
    virtual bool canShow(const WallpaperPlan&, const std::vector<WallpaperFile>&, std::string&) const { return true; }

    // Shows the written files; pictures are the plan's, painted, in its order. False with
    // a message when the desktop refuses.
    virtual bool show(const WallpaperPlan& plan, const std::vector<WallpaperFile>& files,
                      const std::vector<const DibImage*>& pictures, std::string& error) = 0;

    // After show failed: puts back whatever it had already replaced, where the desktop lets it.
    virtual void putBack() = 0;
};

// The file layouts desktops share: a file per picture, or one file of the whole desktop
// (the picture itself when there is only one).
std::vector<WallpaperFile> filePerPicture(const WallpaperPlan& plan, const WallpaperFolder& folder);
std::vector<WallpaperFile> oneDesktopFile(const WallpaperPlan& plan, const WallpaperFolder& folder);
// For desktops that show no picture across monitors: a file per picture, and with span a
// file per monitor of its share of the spanning picture.
std::vector<WallpaperFile> filePerMonitor(const WallpaperPlan& plan, const WallpaperFolder& folder);

// A monitor's file, as a desktop that takes one file per monitor is given it: the plan's
// monitors and files paired in order.
struct MonitorFile {
    Monitor monitor;
    std::string path;
};
std::vector<MonitorFile> monitorFiles(const WallpaperPlan& plan, const std::vector<WallpaperFile>& files);

// The desktops, each defined in its own file.
std::unique_ptr<Desktop> makeGnomeDesktop();
std::unique_ptr<Desktop> makeKdeDesktop();
std::unique_ptr<Desktop> makeSwayDesktop();
std::unique_ptr<Desktop> makeX11Desktop();
std::unique_ptr<Desktop> makeWindowsDesktop();

} // namespace skyvale
