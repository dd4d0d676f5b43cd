/*
 * Turns the text that wlr-randr prints into a list of monitors. The text is read line by line: an
 * unindented line starts an output, and the indented lines below it fill in its state, position,
 * size and transform. An output is judged only once all its lines are read, when the next one
 * starts or the text ends. Failures come back as false with a message.
 */
#include "wallpaper/wlr_outputs.h"

#include <cstdio>
#include <optional>
#include <sstream>
#include <utility>

#include "wallpaper/run_program.h"

namespace skyvale {

namespace {

// The output being read: kept when it turns out enabled and with a current mode.
struct Reading {
    Monitor monitor;
    bool enabled = false, mode = false, turned = false;
};

void keep(const Reading& r, std::vector<Monitor>& monitors)
{
    if (!r.enabled || !r.mode)
        return;
    Monitor m = r.monitor;
    // The mode is the size before turning: a 1920x1080 mode turned by 90 covers 1080x1920.
    // Swapping here, not while reading, lets the mode and transform lines come in either order.
    if (r.turned)
        std::swap(m.rect.width, m.rect.height);
    monitors.push_back(m);
}

} // namespace

bool readWlrRandr(const std::string& text, std::vector<Monitor>& monitors, std::string& error)
{
    monitors.clear();
    std::istringstream lines(text);
    std::string line;
    std::optional<Reading> output;
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        if (line[0] != ' ' && line[0] != '\t') {
            // A new output: its name, then its description in quotes.
            if (output)
                keep(*output, monitors);
            output = Reading{};
            output->monitor.name = line.substr(0, line.find(' '));
            continue;
        }
        // Indented lines before the first output name belong to nothing.
        if (!output)
            continue;
        const std::string item = trimmed(line);
        int a = 0, b = 0;
        if (item == "Enabled: yes") {
            output->enabled = true;
        } else if (item.rfind("Transform: ", 0) == 0) {
            // Searched for rather than compared, so that "flipped-90" and "flipped-270" count too;
            // "normal" and "180" keep width and height as they are.
            output->turned = item.find("90") != std::string::npos || item.find("270") != std::string::npos;
        } else if (std::sscanf(item.c_str(), "Position: %d,%d", &a, &b) == 2) {
            output->monitor.rect.x = a;
            output->monitor.rect.y = b;
        } else if (item.find(" px") != std::string::npos && item.find("current") != std::string::npos &&
                   std::sscanf(item.c_str(), "%dx%d px", &a, &b) == 2) {
            output->monitor.rect.width = a;
            output->monitor.rect.height = b;
            output->mode = true;
        }
    }
    // No further name line follows the last output, so it is kept here.
    if (output)
        keep(*output, monitors);
    if (monitors.empty()) {
        error = "wlr-randr lists no enabled output with a current mode";
        return false;
    }
    return true;
}

bool findWlrOutputs(std::vector<Monitor>& monitors, std::string& error)
{
    const ProgramResult r = runProgram({"wlr-randr"});
    if (!r.started) {
        error = "wlr-randr " + r.error + " (Debian: wlr-randr); it lists the outputs of compositors other than sway";
        return false;
    }
    if (r.status != 0) {
        error = "this compositor is not a wlroots one (wlr-randr: " + toolMessage(r) +
                "): the lock runs on sway and other wlroots compositors";
        return false;
    }
    return readWlrRandr(r.output, monitors, error);
}

} // namespace skyvale
