// sway: the active outputs as swaymsg lists them, and a file per output set in one message.
#include <nlohmann/json.hpp>

#include <optional>

#include "wallpaper/desktop.h"
#include "wallpaper/run_program.h"

namespace skyvale {

namespace {

bool swayOutputs(std::vector<Monitor>& monitors, std::string& error)
{
    const ProgramResult r = runProgram({"swaymsg", "-r", "-t", "get_outputs"});
    if (!r.started) {
        error = "swaymsg " + r.error + " (Debian: sway)";
        return false;
    }
    if (r.status != 0) {
        error = "swaymsg cannot list the outputs: " + toolMessage(r);
        return false;
    }
    monitors.clear();
    try {
        const nlohmann::json outputs = nlohmann::json::parse(r.output);
        for (const nlohmann::json& o : outputs) {
            if (!o.value("active", false))
                continue;
            const nlohmann::json& rect = o.at("rect");
            const nlohmann::json& mode = o.at("current_mode");
            // The picture is painted at the output's pixels, turned as the output is.
            const std::string transform = o.value("transform", "normal");
            const bool turned = transform.find("90") != std::string::npos || transform.find("270") != std::string::npos;
            const int32_t w = mode.at("width").get<int32_t>(), h = mode.at("height").get<int32_t>();
            monitors.push_back({o.at("name").get<std::string>(),
                                {rect.at("x").get<int32_t>(), rect.at("y").get<int32_t>(), turned ? h : w,
                                 turned ? w : h}});
        }
    } catch (const nlohmann::json::exception& e) {
        error = std::string("swaymsg's list of outputs is not what sway gives: ") + e.what();
        return false;
    }
    return true;
}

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
        return swayOutputs(monitors, error);
    }

    std::vector<WallpaperFile> files(const WallpaperPlan& plan, const WallpaperFolder& folder) override
    {
        // sway has no background across outputs.
        return filePerMonitor(plan, folder);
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
