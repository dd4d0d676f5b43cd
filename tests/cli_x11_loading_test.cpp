// The renderer links no X or Wayland library; the X11 and GNOME wallpaper loads Xlib and
// RandR when it runs, and says which is missing when it cannot.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/folder_fixture.h"

namespace fs = std::filesystem;

namespace {

struct X11Loading : FolderTest {
    Outcome run(const std::string& command) const { return shell(command); }
};

const std::string needs =
    "skyvale wallpaper: the X11 wallpaper needs libX11.so.6 and libXrandr.so.2 (Debian: libx11-6 libxrandr2): ";

} // namespace

TEST_F(X11Loading, TheRendererLinksNoXOrWaylandLibrary)
{
    const Outcome r = run(std::string("ldd '") + SKYVALE_EXE + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    // A listing that names the C library is a real one, not an empty or failed ldd.
    ASSERT_NE(r.out.find("libc.so.6"), std::string::npos) << r.out;
    const std::regex display("(^|[\\s/])(libX|libxcb|libwayland)[^\\s/]*\\.so");
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_FALSE(std::regex_search(line, display)) << line;
}

TEST_F(X11Loading, ALibraryThatCannotBeLoadedIsNamedAndNothingIsWritten)
{
    // Any real library without RandR's functions: the one the test itself reads PNG with.
    Dl_info png{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&png_access_version_number), &png), 0);
    ASSERT_NE(png.dli_fname, nullptr);
    const fs::path libs = dir / "libs";
    struct Case {
        const char* desktop;
        const char* library; // the file put in the library path
        bool broken;         // a file that is no library; else a link to libpng
        std::string reason;  // in the loader's words
    };
    const Case cases[] = {
        {"x11", "libX11.so.6", true, (libs / "libX11.so.6").string()},
        {"gnome", "libXrandr.so.2", true, (libs / "libXrandr.so.2").string()},
        {"x11", "libXrandr.so.2", false, "undefined symbol: XRRQueryExtension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desktop) + " with " + c.library + (c.broken ? " broken" : " lacking RandR"));
        fs::remove_all(libs);
        fs::create_directories(libs);
        if (c.broken)
            std::ofstream(libs / c.library) << "not a library\n";
        else
            fs::create_symlink(png.dli_fname, libs / c.library);
        const Outcome r = run("env -u DISPLAY -u WAYLAND_DISPLAY LD_LIBRARY_PATH='" + libs.string() +
                              "' XDG_DATA_HOME='" + (dir / "data").string() + "' '" + SKYVALE_EXE + "' wallpaper 7 " +
                              "--desktop " + c.desktop);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err.rfind(needs, 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(fs::exists(dir / "data"));
    }
    // With the installed libraries every function is found, and it is the display that is missing.
    const Outcome r = run("env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + (dir / "data").string() + "' '" +
                          SKYVALE_EXE + "' wallpaper 7 --desktop x11");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "skyvale wallpaper: no X display: DISPLAY is not set\n");
    EXPECT_FALSE(fs::exists(dir / "data"));
}
