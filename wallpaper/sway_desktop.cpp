// sway: a file per output (wallpaper/sway_outputs.h lists them), set in one message.
#include <optional>

#include "wallpaper/desktop.h"
#include "wallpaper/run_program.h"
#include "wallpaper/sway_outputs.h"

namespace skyvale {

namespace {

// A word of a sway command, quoted; nullopt for one that no quoting carries.
std::optional<std::string> swayWord(const std::string& text)
{
    if (text.find_first_of("\"\\\n") != std::string::npos)
        return std::nullopt;
    return "\"" + text + "\"";
}

bool setSwayBackgrounds(const std::vector<MonitorFile>& files, std::string& error)
{
    std::string command;
    for (const MonitorFile& f : files) {
        const auto name = swayWord(f.monitor.name);
        const auto path = swayWord(f.path);
        if (!name || !path) {
            error = "sway cannot be given the file '" + f.path + "' for " + f.monitor.name +
                    " (a quote or backslash in the name)";
            return false;
        }
        // One message with every output's command: sway runs them together.
        command += (command.empty() ? "" : "; ") + ("output " + *name + " bg " + *path + " fill");
    }
    const ProgramResult r = runProgram({"swaymsg", command});
    if (!r.started) {
        error = "swaymsg " + r.error + " (Debian: sway)";
        return false;
    }
    if (r.status != 0) {
        error = "sway could not set the background: " + toolMessage(r);
        return false;
    }
    return true;
}

class SwayDesktop : public Desktop {
public:
    bool findMonitors(std::vector<Monitor>& monitors, std::string& error) override
    {
        return findSwayOutputs(monitors, error);
    }

    std::vector<WallpaperFile> files(const WallpaperPlan& plan, const WallpaperFolder& folder) override
    {
        // sway has no background across outputs: each gets its share of the spanning picture.
        if (!plan.span || plan.monitors.size() == 1)
            return filePerPicture(plan, folder);
        std::vector<WallpaperFile> files;
        for (size_t i = 0; i < plan.monitors.size(); ++i)
            files.push_back({folder.file(plan.pictures[0].number, plan.desktop, uint32_t(i + 1)), std::nullopt,
                             plan.monitors[i].rect});
        return files;
    }

    std::vector<std::string> settings(const WallpaperPlan& plan, const std::vector<WallpaperFile>& files) const override
    {
        std::vector<std::string> lines;
        for (size_t i = 0; i < files.size(); ++i)
            lines.push_back("set sway output " + plan.monitors[i].name + " bg " + files[i].path + " fill");
        return lines;
    }

    bool show(const WallpaperPlan& plan, const std::vector<WallpaperFile>& files, const std::vector<const DibImage*>&,
              std::string& error) override
    {
        return setSwayBackgrounds(monitorFiles(plan, files), error);
    }

    // sway runs every output's command of the one message together: nothing is half set.
    void putBack() override {}
};

} // namespace

std::unique_ptr<Desktop> makeSwayDesktop()
{
    return std::make_unique<SwayDesktop>();
}

} // namespace skyvale
