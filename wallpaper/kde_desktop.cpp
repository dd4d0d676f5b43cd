// KDE Plasma: plasmashell's scripting interface, reached with qdbus, gives the screens and
// sets each screen's desktop to the image plugin with its file.
#include <filesystem>
#include <sstream>

#include "wallpaper/desktop.h"
#include "wallpaper/file_uri.h"
#include "wallpaper/run_program.h"

namespace skyvale {

namespace {

const char* const imagePlugin = "org.kde.image";

// What plasmashell said when a script failed: qdbus writes the D-Bus error's name, then
// the message ("Error: Error: MESSAGE at line 1"), then the script's backtrace; the
// message alone.
std::string scriptError(const ProgramResult& r)
{
    // qdbus says it on its standard output (and exits 2).
    std::istringstream lines(r.errors.empty() ? r.output : r.errors);
    std::string line;
    while (std::getline(lines, line) && line.rfind("Error: org.freedesktop.DBus.Error", 0) != 0) {
    }
    if (!std::getline(lines, line) || trimmed(line).empty())
        return toolMessage(r);
    line = trimmed(line);
    while (line.rfind("Error: ", 0) == 0)
        line.erase(0, 7);
    const size_t at = line.rfind(" at line ");
    if (at != std::string::npos && at + 9 < line.size() &&
        line.find_first_not_of("0123456789", at + 9) == std::string::npos)
        line.erase(at);
    return line;
}

// Runs script in plasmashell (org.kde.PlasmaShell.evaluateScript): what it printed, or
// false with a message.
bool plasmaScript(const std::string& script, std::string& output, std::string& error)
{
    ProgramResult r;
    // Debian names Qt 5's tool qdbus, other systems qdbus-qt5.
    for (const char* tool : {"qdbus", "qdbus-qt5"}) {
        r = runProgram({tool, "org.kde.plasmashell", "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript", script});
        if (r.started)
            break;
    }
    if (!r.started) {
        error = "qdbus " + r.error + " (Debian: qdbus-qt5)";
        return false;
    }
    if (r.status != 0) {
        // qdbus looks the method up first: a name nobody holds fails there, before any call.
        const bool absent = r.errors.find("Cannot find '") != std::string::npos ||
                            r.errors.find("does not exist") != std::string::npos ||
                            r.errors.find("ServiceUnknown") != std::string::npos;
        if (absent)
            error = "plasmashell is not running (nothing answers as org.kde.plasmashell on the session bus)";
        else if (r.errors.find("Could not connect to D-Bus server") != std::string::npos)
            error = "cannot reach the session bus that plasmashell runs on: " + toolMessage(r);
        else
            error = "plasmashell refused the script: " + scriptError(r);
        return false;
    }
    output = r.output;
    return true;
}

// The screens, one line each: "x y width height", in Plasma's own numbering (the primary
// screen is 0).
const char* const screensScript = "for (var i = 0; i < screenCount; ++i) {"
                                  " var g = screenGeometry(i);"
                                  " print(g.x + ' ' + g.y + ' ' + g.width + ' ' + g.height + '\\n'); }";

bool plasmaScreens(std::vector<Monitor>& monitors, std::string& error)
{
    std::string output;
    if (!plasmaScript(screensScript, output, error))
        return false;
    monitors.clear();
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue; // qdbus ends the answer with a line break of its own
        std::istringstream words(line);
        ScreenRect r;
        std::string rest;
        // Logical pixels under Wayland's scaling can be fractions: such a screen is not one
        // a picture can be painted for pixel for pixel, and is said to be.
        if (!(words >> r.x >> r.y >> r.width >> r.height) || (words >> rest)) {
            error = "plasmashell gave a screen as '" + line + "', not as whole pixels";
            return false;
        }
        monitors.push_back({"screen" + std::to_string(monitors.size()), r});
    }
    if (monitors.empty()) {
        error = "plasmashell has no screen";
        return false;
    }
    return true;
}

// The script that shows uris, one a screen in Plasma's numbering, on each screen's desktop
// of the current activity; the desktops of the other activities that show a file of the
// wallpaper folder (folderUri, ending in '/'), which is about to be removed, get the new
// file of their screen. A desktop's earlier plugin and image are put back when any fails,
// so that nothing is half set. A file is never reused: the plugin keeps showing the image
// it read for a name it has seen.
std::string showScript(const std::vector<std::string>& uris, const std::string& folderUri)
{
    std::string list;
    for (const std::string& uri : uris)
        list += (list.empty() ? "'" : ", '") + uri + "'"; // percent-encoded: no quote in it
    return "var uris = [" + list + "], folder = '" + folderUri + "';"
           "var group = ['Wallpaper', '" + imagePlugin + "', 'General'], before = [];"
           "function show(d, uri) {"
           " d.currentConfigGroup = group;"
           " before.push({desktop: d, plugin: d.wallpaperPlugin, image: d.readConfig('Image')});"
           " d.wallpaperPlugin = '" + imagePlugin + "';"
           " d.currentConfigGroup = group;"
           " d.writeConfig('Image', uri);"
           "}"
           "if (screenCount != uris.length) throw new Error('the screens changed while the pictures were painted');"
           "try {"
           " for (var i = 0; i < uris.length; ++i) {"
           "  var d = desktopForScreen(i);"
           "  if (!d) throw new Error('screen ' + i + ' has no desktop');"
           "  show(d, uris[i]);"
           " }"
           // Another activity's desktops are on no screen now; their own key says which was theirs.
           " desktops().forEach(function(d) {"
           "  if (d.screen >= 0 || d.wallpaperPlugin != '" + imagePlugin + "') return;"
           "  d.currentConfigGroup = [];"
           "  var screen = Number(d.readConfig('lastScreen'));"
           "  d.currentConfigGroup = group;"
           "  if (String(d.readConfig('Image')).indexOf(folder) == 0 && screen >= 0 && screen < uris.length)"
           "   show(d, uris[screen]);"
           " });"
           "} catch (e) {"
           " before.forEach(function(b) {"
           "  b.desktop.currentConfigGroup = group; b.desktop.writeConfig('Image', b.image);"
           "  b.desktop.wallpaperPlugin = b.plugin; });"
           " throw e;"
           "}";
}

class KdeDesktop : public Desktop {
public:
    bool findMonitors(std::vector<Monitor>& monitors, std::string& error) override
    {
        return plasmaScreens(monitors, error);
    }

    // Each screen's desktop has a wallpaper of its own, none across them.
    std::vector<WallpaperFile> files(const WallpaperPlan& plan, const WallpaperFolder& folder) override
    {
        return filePerMonitor(plan, folder);
    }

    std::vector<std::string> settings(const WallpaperPlan& plan, const std::vector<WallpaperFile>& files) const override
    {
        std::vector<std::string> lines;
        for (const MonitorFile& f : monitorFiles(plan, files))
            lines.push_back("set plasma desktop of " + f.monitor.name + " wallpaper " + imagePlugin + " Image " +
                            fileUri(f.path));
        return lines;
    }

    bool show(const WallpaperPlan& plan, const std::vector<WallpaperFile>& files, const std::vector<const DibImage*>&,
              std::string& error) override
    {
        std::vector<std::string> uris;
        for (const MonitorFile& f : monitorFiles(plan, files))
            uris.push_back(fileUri(f.path));
        const std::string folder = std::filesystem::path(files[0].path).parent_path().string() + "/";
        std::string output;
        return plasmaScript(showScript(uris, fileUri(folder)), output, error);
    }

    // The script puts back what it had set when it fails part of the way.
    void putBack() override {}
};

} // namespace

std::unique_ptr<Desktop> makeKdeDesktop()
{
    return std::make_unique<KdeDesktop>();
}

} // namespace skyvale
