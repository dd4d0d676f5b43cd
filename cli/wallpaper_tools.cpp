// The desktops set through their own tools: GNOME's gsettings and sway's swaymsg.
#include "cli/wallpaper_desktops.h"

#ifndef _WIN32
#ifdef SKYVALE_HAVE_JSON
#include <nlohmann/json.hpp>
#endif

#include <optional>

#include "cli/run_program.h"

namespace {

const char* const backgroundSchema = "org.gnome.desktop.background";

// Text of nothing but blanks has no first character to keep and gives "", which spares substr a
// start of npos. The inside is left alone: " a b\n" gives "a b".
std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// What a tool said when it failed, on one line.
std::string said(const ProgramResult& r)
{
    // The error stream goes first, the normal output stands in when it is empty, and a silent tool
    // is reported by its exit status. The ends are trimmed before the loop, so the newlines it
    // turns into blanks are those between lines.
    std::string text = trimmed(r.errors.empty() ? r.output : r.errors);
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text.empty() ? "exit status " + std::to_string(r.status) : text;
}

ProgramResult gsettings(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {"gsettings"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

} // namespace

// The path has to start with '/', or its first part would be read as a host name. Bytes are taken
// as unsigned, which keeps c >> 4 a valid index for those above 127: a blank (0x20) becomes %20,
// and the UTF-8 bytes C3 A9 become %C3%A9.
std::string fileUri(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~' || c == '/') {
            uri += char(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// The single quotes belong to the values: gsettings prints strings in that form, and
// setGnomeBackground compares what it reads back with these texts character by character.
std::vector<GnomeSetting> gnomeSettings(const std::string& path, bool spanned)
{
    // A percent-encoded URI holds no quote or backslash, so it stands quoted as it is.
    const std::string uri = "'" + fileUri(path) + "'";
    return {{"picture-uri", uri}, {"picture-uri-dark", uri}, {"picture-options", spanned ? "'spanned'" : "'zoom'"}};
}

bool setGnomeBackground(const std::vector<GnomeSetting>& settings, std::string& error)
{
    // Listing the keys comes before any write, so a missing gsettings or schema is found while the
    // desktop is still as it was. The list also tells the loop below whether the dark key exists.
    const ProgramResult keys = gsettings({"list-keys", backgroundSchema});
    if (!keys.started) {
        error = "gsettings " + keys.error + " (Debian: libglib2.0-bin)";
        return false;
    }
    if (keys.status != 0) {
        error = "gsettings cannot read " + std::string(backgroundSchema) + ": " + said(keys);
        return false;
    }
    // Each key as it was, to be put back when a later one fails.
    std::vector<GnomeSetting> before;
    auto restore = [&] {
        for (const GnomeSetting& s : before)
            gsettings({"set", backgroundSchema, s.key, s.value});
    };
    for (const GnomeSetting& s : settings) {
        // Releases before the dark style have no picture-uri-dark.
        if (s.key == "picture-uri-dark" && ("\n" + keys.output).find("\npicture-uri-dark\n") == std::string::npos)
            continue;
        // The old value has to be read before the set below replaces it; restore has no other
        // source for it.
        const ProgramResult old = gsettings({"get", backgroundSchema, s.key});
        if (old.status != 0) {
            restore();
            error = "gsettings cannot read " + s.key + ": " + said(old);
            return false;
        }
        const ProgramResult set = gsettings({"set", backgroundSchema, s.key, s.value});
        // Recorded before the outcome of the set is looked at, so a key whose value reads back
        // differently is put back along with the earlier ones.
        before.push_back({s.key, trimmed(old.output)});
        // Read back: a setting the settings service refused is not always an error of gsettings's.
        const ProgramResult now = set.status == 0 ? gsettings({"get", backgroundSchema, s.key}) : set;
        // When the set itself failed, now is a copy of its result, so the read-back counts only
        // after a set that reported success.
        if (set.status != 0 || now.status != 0 || trimmed(now.output) != s.value) {
            restore();
            error = "gsettings could not set " + std::string(backgroundSchema) + " " + s.key + ": " +
                    (set.status != 0 ? said(set) : "it reads " + trimmed(now.output));
            return false;
        }
    }
    return true;
}

bool swayOutputs(std::vector<Monitor>& monitors, std::string& error)
{
#ifndef SKYVALE_HAVE_JSON
    (void)monitors;
    error = "this build of skyvale has no sway support (it needs nlohmann-json3-dev)";
    return false;
#else
    // The -r asks for raw JSON, which the parser below needs even if swaymsg would print a
    // readable list.
    const ProgramResult r = runProgram({"swaymsg", "-r", "-t", "get_outputs"});
    if (!r.started) {
        error = "swaymsg " + r.error + " (Debian: sway)";
        return false;
    }
    if (r.status != 0) {
        error = "swaymsg cannot list the outputs: " + said(r);
        return false;
    }
    monitors.clear();
    try {
        const nlohmann::json outputs = nlohmann::json::parse(r.output);
        for (const nlohmann::json& o : outputs) {
            // Inactive outputs are passed over before the at() calls, which throw on a missing
            // key; an output that is off need not have a current mode.
            if (!o.value("active", false))
                continue;
            const nlohmann::json& rect = o.at("rect");
            const nlohmann::json& mode = o.at("current_mode");
            // The picture is painted at the output's pixels, turned as the output is.
            const std::string transform = o.value("transform", "normal");
            // A substring search also catches the flipped forms, such as "flipped-90"; "180" and
            // "normal" keep width and height as they are.
            const bool turned = transform.find("90") != std::string::npos || transform.find("270") != std::string::npos;
            // The size comes from the mode, not from rect, because rect is in layout units after
            // scaling. An output of 3840x2160 at scale 2 has a rect of 1920x1080 but gets a
            // picture of 3840x2160, or 2160x3840 when turned by 90 degrees.
            const int32_t w = mode.at("width").get<int32_t>(), h = mode.at("height").get<int32_t>();
            monitors.push_back({o.at("name").get<std::string>(),
                                {rect.at("x").get<int32_t>(), rect.at("y").get<int32_t>(), turned ? h : w,
                                 turned ? w : h}});
        }
    } catch (const nlohmann::json::exception& e) {
        // Text that is not JSON, a missing key and a value of the wrong type all arrive here,
        // since parse, at and get throw exceptions of this one base class.
        error = std::string("swaymsg's list of outputs is not what sway gives: ") + e.what();
        return false;
    }
    return true;
#endif
}

namespace {

// A word of a sway command, quoted; nullopt for one that no quoting carries.
std::optional<std::string> swayWord(const std::string& text)
{
    // A double quote would end the quoted word early and a newline would end the command, so such
    // text is refused rather than altered.
    if (text.find_first_of("\"\\\n") != std::string::npos)
        return std::nullopt;
    return "\"" + text + "\"";
}

} // namespace

bool setSwayBackgrounds(const std::vector<MonitorFile>& files, std::string& error)
{
    // The whole command is built before swaymsg is started, so a name that cannot be quoted in the
    // last file still leaves every output untouched. Two files give: output "DP-1" bg "/p/a.png"
    // fill; output "DP-2" bg "/p/b.png" fill.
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
        error = "sway could not set the background: " + said(r);
        return false;
    }
    return true;
}
#else

// skyvale.exe sets the Windows desktop only.
bool swayOutputs(std::vector<Monitor>&, std::string& error)
{
    error = "skyvale.exe sets the Windows desktop only";
    return false;
}
bool setSwayBackgrounds(const std::vector<MonitorFile>&, std::string& error)
{
    error = "skyvale.exe sets the Windows desktop only";
    return false;
}
std::vector<GnomeSetting> gnomeSettings(const std::string&, bool)
{
    return {};
}
bool setGnomeBackground(const std::vector<GnomeSetting>&, std::string& error)
{
    error = "skyvale.exe sets the Windows desktop only";
    return false;
}
#endif
