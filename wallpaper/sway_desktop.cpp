// sway: a file per output (wallpaper/sway_outputs.h lists them), set in one message.
#include <wordexp.h>

#include <optional>

#include "frontend/command_text.h"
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

// sway reads a background's path as a shell would: its own $variables replaced, then
// wordexp() (which would expand $HOME, run `commands` and reject ;&|<>(){}), after it
// has put a backslash into every double space. The path single-quoted for wordexp, with
// ', $ and " outside the quotes and backslashed, and no two spaces side by side, comes
// through all three as it is; nullopt for a path with a control character, which ends
// a command in sway's parser.
std::optional<std::string> swayPathText(const std::string& path)
{
    std::string text = "'";
    char previous = 0;
    for (const char c : path) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return std::nullopt;
        if (c == '\'' || c == '$' || c == '"')
            text += std::string("'\\") + c + "'";
        else if (c == ' ' && previous == ' ')
            text += "'' ";
        else
            text += c;
        previous = c;
    }
    text += "'";
    // The same expansion sway makes, without commands: the path itself, one word, or refused.
    wordexp_t words{};
    const bool same = wordexp(text.c_str(), &words, WRDE_NOCMD) == 0 && words.we_wordc == 1 && words.we_wordv[0] == path;
    if (words.we_wordv)
        wordfree(&words);
    if (!same)
        return std::nullopt;
    return "\"" + text + "\"";
}

// Why sway cannot be given file, or "".
std::string swayRefusal(const MonitorFile& f)
{
    if (!swayWord(f.monitor.name))
        return "sway cannot be given a file for the output '" + printable(f.monitor.name) +
               "' (a quote or backslash in its name)";
    if (!swayPathText(f.path))
        return "sway cannot be given the file '" + printable(f.path) +
               "': a control character in the path would end its command";
    return "";
}

bool setSwayBackgrounds(const std::vector<MonitorFile>& files, std::string& error)
{
    std::string command;
    for (const MonitorFile& f : files) {
        error = swayRefusal(f);
        if (!error.empty())
            return false;
        // One message with every output's command: sway runs them together.
        command += (command.empty() ? "" : "; ") +
                   ("output " + *swayWord(f.monitor.name) + " bg " + *swayPathText(f.path) + " fill");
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
        return findSwayOutputs(monitors, laidOut_, error);
    }

    // A scaled output's pixels are not the layout's: the spanning picture is laid out,
    // and shared out, in the layout's coordinates, and sway fills each output with its share.
    std::vector<Monitor> spanMonitors(const std::vector<Monitor>&) const override
    {
        return laidOut_;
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

    bool canShow(const WallpaperPlan& plan, const std::vector<WallpaperFile>& files, std::string& error) const override
    {
        for (const MonitorFile& f : monitorFiles(plan, files)) {
            error = swayRefusal(f);
            if (!error.empty())
                return false;
        }
        return true;
    }

    bool show(const WallpaperPlan& plan, const std::vector<WallpaperFile>& files, const std::vector<const DibImage*>&,
              std::string& error) override
    {
        return setSwayBackgrounds(monitorFiles(plan, files), error);
    }

    // sway runs every output's command of the one message together: nothing is half set.
    void putBack() override {}

private:
    std::vector<Monitor> laidOut_; // the monitors findMonitors found, in the layout's coordinates
};

} // namespace

std::unique_ptr<Desktop> makeSwayDesktop()
{
    return std::make_unique<SwayDesktop>();
}

} // namespace skyvale
