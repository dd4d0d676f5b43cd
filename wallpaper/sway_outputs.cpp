/*
 * Asks swaymsg for its outputs as JSON and makes a Monitor of each active one. Two lists are
 * filled side by side, in the same order and with the same names and positions. Only the sizes
 * differ: one has the mode's pixels, the other the layout's rectangle.
 */
#include "wallpaper/sway_outputs.h"

#include <nlohmann/json.hpp>

#include "wallpaper/run_program.h"

namespace skyvale {

bool findSwayOutputs(std::vector<Monitor>& monitors, std::string& error)
{
    std::vector<Monitor> laidOut;
    return findSwayOutputs(monitors, laidOut, error);
}

bool findSwayOutputs(std::vector<Monitor>& monitors, std::vector<Monitor>& laidOut, std::string& error)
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
    laidOut.clear();
    try {
        const nlohmann::json outputs = nlohmann::json::parse(r.output);
        for (const nlohmann::json& o : outputs) {
            // Skipped before the at() calls, which throw on a missing key; an output without
            // "active" counts as inactive.
            if (!o.value("active", false))
                continue;
            const nlohmann::json& rect = o.at("rect");
            const nlohmann::json& mode = o.at("current_mode");
            // The picture is painted at the output's pixels, turned as the output is.
            const std::string transform = o.value("transform", "normal");
            // A quarter turn swaps the sides, flipped or not: a 1920x1080 mode under "flipped-90"
            // becomes 1080x1920, while "180" leaves it alone.
            const bool turned = transform.find("90") != std::string::npos || transform.find("270") != std::string::npos;
            const int32_t w = mode.at("width").get<int32_t>(), h = mode.at("height").get<int32_t>();
            const std::string name = o.at("name").get<std::string>();
            const int32_t x = rect.at("x").get<int32_t>(), y = rect.at("y").get<int32_t>();
            monitors.push_back({name, {x, y, turned ? h : w, turned ? w : h}});
            laidOut.push_back({name, {x, y, rect.at("width").get<int32_t>(), rect.at("height").get<int32_t>()}});
        }
    } catch (const nlohmann::json::exception& e) {
        // The lists may already hold the outputs read before the bad one, so they count only when
        // true is returned.
        error = std::string("swaymsg's list of outputs is not what sway gives: ") + e.what();
        return false;
    }
    return true;
}

} // namespace skyvale
