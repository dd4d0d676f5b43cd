// The GNOME desktop: its background keys set through gsettings, one picture over its
// monitors (which it places as the X screen's RandR monitors).
#include "wallpaper/desktop.h"
#include "wallpaper/file_uri.h"
#include "wallpaper/run_program.h"
#include "wallpaper/x11_monitors.h"

namespace skyvale {

namespace {

const char* const backgroundSchema = "org.gnome.desktop.background";

ProgramResult gsettings(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"gsettings"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

// A background key and its value as gsettings reads it ('file:///...').
struct GnomeSetting {
    std::string key, value;
};

// The background keys that show path; options "zoom" or "spanned".
std::vector<GnomeSetting> gnomeSettings(const std::string& path, bool spanned)
{
    // A percent-encoded URI holds no quote or backslash, so it stands quoted as it is.
    const std::string uri = "'" + fileUri(path) + "'";
    return {{"picture-uri", uri}, {"picture-uri-dark", uri}, {"picture-options", spanned ? "'spanned'" : "'zoom'"}};
}

class GnomeDesktop : public Desktop {
public:
    bool findMonitors(std::vector<Monitor>& monitors, std::string& error) override
    {
        ScreenRect screen;
        return x11Monitors(monitors, screen, error);
    }

    // GNOME shows one file over every monitor.
    std::vector<WallpaperFile> files(const WallpaperPlan& plan, const WallpaperFolder& folder) override
    {
        return oneDesktopFile(plan, folder);
    }

    std::vector<std::string> settings(const WallpaperPlan& plan, const std::vector<WallpaperFile>& files) const override
    {
        std::vector<std::string> lines;
        for (const GnomeSetting& s : gnomeSettings(files[0].path, plan.monitors.size() > 1))
            lines.push_back("set " + std::string(backgroundSchema) + " " + s.key + " " + s.value);
        return lines;
    }

    bool show(const WallpaperPlan& plan, const std::vector<WallpaperFile>& files, const std::vector<const DibImage*>&,
              std::string& error) override;

    // Each key that show changed, as it was before.
    void putBack() override
    {
        for (const GnomeSetting& s : before_)
            gsettings({"set", backgroundSchema, s.key, s.value});
        before_.clear();
    }

private:
    std::vector<GnomeSetting> before_;
};

bool GnomeDesktop::show(const WallpaperPlan& plan, const std::vector<WallpaperFile>& files,
                        const std::vector<const DibImage*>&, std::string& error)
{
    const std::vector<GnomeSetting> settings = gnomeSettings(files[0].path, plan.monitors.size() > 1);
    const ProgramResult keys = gsettings({"list-keys", backgroundSchema});
    if (!keys.started) {
        error = "gsettings " + keys.error + " (Debian: libglib2.0-bin)";
        return false;
    }
    if (keys.status != 0) {
        error = "gsettings cannot read " + std::string(backgroundSchema) + ": " + toolMessage(keys);
        return false;
    }
    // Each key as it was, for putBack when a later one fails.
    before_.clear();
    for (const GnomeSetting& s : settings) {
        // Releases before the dark style have no picture-uri-dark.
        if (s.key == "picture-uri-dark" && ("\n" + keys.output).find("\npicture-uri-dark\n") == std::string::npos)
            continue;
        const ProgramResult old = gsettings({"get", backgroundSchema, s.key});
        if (old.status != 0) {
            error = "gsettings cannot read " + s.key + ": " + toolMessage(old);
            return false;
        }
        const ProgramResult set = gsettings({"set", backgroundSchema, s.key, s.value});
        before_.push_back({s.key, trimmed(old.output)});
        // Read back: a setting the settings service refused is not always an error of gsettings's.
        const ProgramResult now = set.status == 0 ? gsettings({"get", backgroundSchema, s.key}) : set;
        if (set.status != 0 || now.status != 0 || trimmed(now.output) != s.value) {
            error = "gsettings could not set " + std::string(backgroundSchema) + " " + s.key + ": " +
                    (set.status != 0 ? toolMessage(set) : "it reads " + trimmed(now.output));
            return false;
        }
    }
    return true;
}

} // namespace

std::unique_ptr<Desktop> makeGnomeDesktop()
{
    return std::make_unique<GnomeDesktop>();
}

} // namespace skyvale
