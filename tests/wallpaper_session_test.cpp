/*
 * Checks how the desktop is recognised from environment variables and how a calendar date becomes
 * a day number. The variables are looked up through a function passed in, so each case brings its
 * own small environment and the real one plays no part.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "wallpaper/day.h"
#include "wallpaper/session.h"

using namespace skyvale;

TEST(WallpaperSession, DesktopFromTheSessionsVariables)
{
    struct Case {
        std::map<std::string, std::string> env;
        const char* desktop;
    };
    // Wayland with an unnamed desktop gives null even with DISPLAY set, and an empty DISPLAY
    // counts as none.
    const Case cases[] = {
        {{{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, "gnome"},
        {{{"XDG_CURRENT_DESKTOP", "GNOME-Classic:GNOME"}}, "gnome"},
        {{{"XDG_CURRENT_DESKTOP", "sway"}, {"WAYLAND_DISPLAY", "wayland-1"}}, "sway"},
        {{{"SWAYSOCK", "/run/user/1000/sway-ipc.sock"}, {"WAYLAND_DISPLAY", "wayland-1"}}, "sway"},
        {{{"XDG_CURRENT_DESKTOP", "KDE"}, {"DISPLAY", ":0"}}, "kde"},
        {{{"XDG_CURRENT_DESKTOP", "KDE"}, {"WAYLAND_DISPLAY", "wayland-0"}}, "kde"},
        {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}, nullptr},
        {{{"XDG_CURRENT_DESKTOP", "i3"}, {"DISPLAY", ":0"}}, "x11"},
        {{{"DISPLAY", ""}}, nullptr},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        // The lookup below captures nothing, so it can serve as a plain function pointer; it
        // reaches the case's map through this static pointer instead.
        static const std::map<std::string, std::string>* current;
        current = &c.env;
        const char* got = sessionDesktop([](const char* name) -> const char* {
            const auto it = current->find(name);
            return it == current->end() ? nullptr : it->second.c_str();
        });
        EXPECT_STREQ(got, c.desktop) << (c.env.empty() ? "(nothing)" : c.env.begin()->second);
    }
}

TEST(WallpaperDate, CalendarDatesOnly)
{
    // Days are counted from 1970-01-01, so -1 is a valid result and cannot mean failure.
    EXPECT_EQ(parseDate("2026-12-25"), 20812);
    EXPECT_EQ(parseDate("2000-02-29"), 11016);
    EXPECT_EQ(parseDate("1969-12-31"), -1);
    for (const char* wrong : {"2026-02-29", "1900-02-29", "2026-13-01", "2026-00-10", "2026-04-31", "2026-4-01",
                              "2026-12-25 ", "+026-12-25", "20261225", ""})
        EXPECT_FALSE(parseDate(wrong)) << wrong;
}
