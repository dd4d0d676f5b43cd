// The renderer as a user meets it: where its files and messages go, what it says when
// something is wrong, and what it leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/child_signals.h"
#include "tests/folder_fixture.h"

namespace fs = std::filesystem;

namespace {

struct RendererOutput : FolderTest {
    // Runs `shell` (bash, in the test's folder, with $S the renderer); its standard
    // output and error are kept unless the command sends them elsewhere.
    Outcome sh(const std::string& shell)
    {
        const std::string script = "cd '" + dir.string() + "' && S='" + SKYVALE_EXE + "' && " + shell;
        std::ofstream(dir.parent_path() / (dir.filename().string() + ".sh")) << script;
        const std::string command = "bash '" + (dir.parent_path() / (dir.filename().string() + ".sh")).string() +
                                    "' >'" + out().string() + "' 2>'" + err().string() + "'";
        const int raw = std::system(command.c_str());
        Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out()), slurp(err())};
        fs::remove(out());
        fs::remove(err());
        fs::remove(dir.parent_path() / (dir.filename().string() + ".sh"));
        return r;
    }
    fs::path out() const { return dir.parent_path() / (dir.filename().string() + ".out"); }
    fs::path err() const { return dir.parent_path() / (dir.filename().string() + ".err"); }
    std::vector<std::string> names() const
    {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir))
            v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
    std::string reference(int n)
    {
        const fs::path p = dir.parent_path() / (dir.filename().string() + "-ref.bmp");
        sh("\"$S\" render " + std::to_string(n) + " -o '" + p.string() + "'");
        const std::string bytes = slurp(p);
        fs::remove(p);
        return bytes;
    }
};

int bmpHeight(const std::string& b) { return int(uint8_t(b[22])) | int(uint8_t(b[23])) << 8 | int(uint8_t(b[24])) << 16; }

} // namespace

// Where a picture goes: standard output, a device, a pipe; formats the renderer cannot
// write are refused before anything is painted.
TEST_F(RendererOutput, OutputPathsTable)
{
    const std::string picture = reference(7);
    ASSERT_EQ(picture.size(), 921654u);
    const struct {
        const char* shell;
        int status;
        const char* out;     // "P": the picture's bytes; else the text itself
        const char* err;     // a part of standard error ("" for none at all)
        std::vector<std::string> files;
    } cases[] = {
        {"\"$S\" render 7 -o -", 0, "P", "", {}},
        {"\"$S\" render 7 -o /dev/stdout", 0, "P", "", {}},
        {"\"$S\" render 7 -o /dev/stdout | cat", 0, "P", "", {}},
        {"\"$S\" render 7 -o - --format bmp | cat", 0, "P", "", {}},
        {"mkfifo f && { cat f & } && \"$S\" render 7 -o f && wait", 0, "P", "", {"f"}},
        {"\"$S\" render 7 -o x.jpg", 2, "",
         "skyvale: cannot write '.jpg' files: the formats are bmp and png (a .bmp or .png path, or --format)\n"
         "Run 'skyvale render --help' for more.\n",
         {}},
        {"\"$S\" sheet 1-3 -o s.gif", 2, "", "cannot write '.gif' files", {}},
        {"\"$S\" render 7 -o x.jpg --format bmp && cmp -s x.jpg /dev/stdin < x.jpg", 0, "", "", {"x.jpg"}},
        {"\"$S\" render 7 -o noext", 0, "", "", {"noext"}},
        {"\"$S\" render 7 -o /dev/full", 1, "", "skyvale: cannot write '/dev/full': No space left on device\n", {}},
        {"\"$S\" render 7 -o - >/dev/full", 1, "", "skyvale: cannot write to standard output: No space left on device\n",
         {}},
        {"\"$S\" render 7 -o .", 1, "", "skyvale: cannot write '.': Is a directory\n", {}},
    };
    for (const auto& c : cases) {
        const Outcome r = sh(c.shell);
        EXPECT_EQ(r.status, c.status) << c.shell << ": " << r.err;
        if (std::string(c.out) == "P")
            EXPECT_TRUE(r.out == picture) << c.shell << ": " << r.out.size() << " bytes";
        else
            EXPECT_EQ(r.out, c.out) << c.shell;
        if (c.err[0] == '\0' || std::string(c.err).back() == '\n')
            EXPECT_EQ(r.err, c.err) << c.shell;
        else
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.shell << ": " << r.err;
        EXPECT_EQ(names(), c.files) << c.shell;
        if (c.files.size() == 1 && c.files[0] != "f") {
            EXPECT_EQ(slurp(dir / c.files[0]), picture) << c.shell;
        }
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
}

// -o - on a terminal is refused: a picture is no text to show.
TEST_F(RendererOutput, StandardOutputOnATerminalIsRefused)
{
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(dir.c_str()) != 0 || !freopen((dir.parent_path() / (dir.filename().string() + ".err")).c_str(), "w",
                                                stderr))
            _exit(127);
        execl(SKYVALE_EXE, "skyvale", "render", "7", "-o", "-", nullptr);
        _exit(127);
    }
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
        shown.append(buffer, size_t(n));
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_EQ(shown, "");
    EXPECT_EQ(slurp(err()), "skyvale: standard output is a terminal: -o - writes the picture to a file or a pipe\n");
    fs::remove(err());
    EXPECT_TRUE(names().empty());
}

// What a user reads: the version, the land kind by name, one line for a usage error,
// progress only when asked for or on a terminal, and the cause of each write failure.
TEST_F(RendererOutput, MessagesTable)
{
    const struct {
        const char* shell;
        int status;
        const char* out; // a part of standard output
        const char* err; // standard error exactly
    } cases[] = {
        {"\"$S\" --version", 0, "skyvale " SKYVALE_VERSION "\n", ""},
        {"\"$S\" info 12345", 0, "\nland: lake, its horizon 354 px from the top\n", ""},
        {"\"$S\" info 12345 --raw", 0, "\nlandKind 3 (lake)\n", ""},
        {"\"$S\" info 32767 --json", 0, "\"landKind\": 0,\n  \"landKindName\": \"hills\",\n", ""},
        {"\"$S\" info 2 --raw | grep landKind", 0, "landKind 2 (craters)\n", ""},
        {"\"$S\" info 2 | grep land", 0, "land: craters, its horizon 383 px from the top\n", ""},
        {"\"$S\" info 2 --raw --json", 2, "", "skyvale: --json excludes --raw\nRun 'skyvale info --help' for more.\n"},
        {"\"$S\" info 1-3", 2, "",
         "skyvale: info takes one image number, not a range: '1-3'\nRun 'skyvale info --help' for more.\n"},
        {"\"$S\" render abc", 2, "", "skyvale: 'abc' is not an image number\nRun 'skyvale render --help' for more.\n"},
        {"\"$S\" render 12a", 2, "", "skyvale: '12a' is not an image number\nRun 'skyvale render --help' for more.\n"},
        {"\"$S\" hash 0-32768", 2, "",
         "skyvale: Image number must be in the range of [0,32767].\nRun 'skyvale hash --help' for more.\n"},
        {"\"$S\" sheet --help", 0,
         "A sheet shows at most 4096 pictures and at most\n256 MiB of pixels: 3776 thumbnails at the default 8 "
         "columns of 160x120",
         ""},
        {"\"$S\" wallpaper --desktop cde 7", 2, "",
         "skyvale wallpaper: unknown desktop 'cde': the desktops are auto, gnome, kde, sway or x11\n"
         "Run 'skyvale wallpaper --help' for more.\n"},
        {"\"$S\" wallpaper --help", 0, "auto, gnome, kde, sway or x11 (default auto", ""},
        {"\"$S\" render 1 2", 2, "", "skyvale: The following argument was not expected: 2\n"
                                      "Run 'skyvale render --help' for more.\n"},
        {"\"$S\" find --suns 3", 2, "", "skyvale: --suns: 3 not in {0,1,2}\nRun 'skyvale find --help' for more.\n"},
        {"\"$S\" paint", 2, "", "skyvale: unknown command 'paint'\nRun 'skyvale --help' for more.\n"},
        {"\"$S\" help nonsense", 2, "", "skyvale: unknown command 'nonsense'\nRun 'skyvale --help' for more.\n"},
        {"\"$S\" help render", 0, "Usage: skyvale render", ""},
        {"\"$S\" render 1 -o \"$(printf 'no/\\033[2Jx.bmp')\"", 1, "",
         "skyvale: cannot write 'no/\\x1b[2Jx.bmp': No such file or directory\n"},
        {"\"$S\" hash 0-19", 0, "19 ", ""},
        {"\"$S\" render 0-9 -d d && ls d | wc -l", 0, "10\n", ""},
        {"\"$S\" sheet 1-20 -o s.png", 0, "", ""},
        {"\"$S\" hash 0-19 --progress | tail -1", 0, "19 ", "hash: 20/20 pictures\n"},
        {"\"$S\" find --night >/dev/full", 1, "", "skyvale: cannot write to standard output: No space left on device\n"},
        {"\"$S\" find --count --day=false", 2, "",
         "skyvale: --day takes no value: '--day=false'\nRun 'skyvale find --help' for more.\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = sh(c.shell);
        EXPECT_EQ(r.status, c.status) << c.shell << ": " << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << c.shell << ": " << r.out.substr(0, 300);
        if (std::string(c.shell).find("--progress") != std::string::npos)
            EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1), c.err) << c.shell;
        else
            EXPECT_EQ(r.err, c.err) << c.shell;
    }
}

// A sheet of a longer list than it takes shows its first pictures, with a warning, and
// succeeds, so that the list of `find` goes straight in. (The count's own bound is
// read in the list readers' tests.)
TEST_F(RendererOutput, SheetOverItsCapShowsTheFirstPictures)
{
    // 4 columns of 640 x 480 (labels three times the size): 2600 x (8 + 524 per row)
    // pixels, 7800 bytes a line; 65 rows are the most within 256 MiB.
    const Outcome r = sh("\"$S\" sheet 0-299 --thumb 640x480 --columns 4 -o /dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "skyvale: warning: 300 pictures listed; the sheet shows the first 260 (at most 4096 pictures, "
                     "and at most 256 MiB of pixels at 4 columns of 640 x 480)\n");
    // The default layout takes the number the help gives. The warning comes before any
    // picture is painted: the run is ended once it is read.
    const Outcome help = sh("\"$S\" sheet --help");
    ASSERT_NE(help.out.find("3776 thumbnails at the default"), std::string::npos) << help.out;
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        defaultInterruptSignals();
        if (chdir(dir.c_str()) != 0 || dup2(errors[1], STDERR_FILENO) < 0)
            _exit(127);
        close(errors[0]);
        close(errors[1]);
        execl(SKYVALE_EXE, "skyvale", "sheet", "0-4999", "-o", "x.png", "--jobs", "1", nullptr);
        _exit(127);
    }
    close(errors[1]);
    std::string warning;
    char c = 0;
    while (warning.find('\n') == std::string::npos && read(errors[0], &c, 1) == 1)
        warning += c;
    kill(child, SIGTERM);
    close(errors[0]);
    const int status = waitStatusWithin(child, 30);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(warning, "skyvale: warning: 5000 pictures listed; the sheet shows the first 3776 (at most 4096 "
                       "pictures, and at most 256 MiB of pixels at 8 columns of 160 x 120)\n");
    EXPECT_TRUE(names().empty());
}

// Standard input is read whole, in words of any length; a NUL byte or a failed read
// is an error with its cause, never a sheet of other pictures.
TEST_F(RendererOutput, SheetInputOfAnyLength)
{
    const Outcome listed = sh("\"$S\" sheet \"7,$(seq -s, 1000 1099)\" -o arg.bmp --thumb 16x12");
    ASSERT_EQ(listed.status, 0) << listed.err;
    const Outcome piped = sh("echo \"7,$(seq -s, 1000 1099)\" | \"$S\" sheet - -o in.bmp --thumb 16x12");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(slurp(dir / "in.bmp"), slurp(dir / "arg.bmp"));
    // 101 pictures in 8 columns: 13 rows.
    EXPECT_EQ(bmpHeight(slurp(dir / "in.bmp")), 8 + 13 * 32);
    const Outcome spread = sh("{ printf '7\\n\\t'; seq -s, 1000 1049 | tr -d '\\n'; printf ','; seq -s, 1050 1099; } | "
                              "\"$S\" sheet - -o spread.bmp --thumb 16x12");
    ASSERT_EQ(spread.status, 0) << spread.err;
    EXPECT_EQ(slurp(dir / "spread.bmp"), slurp(dir / "arg.bmp"));
    ASSERT_EQ(sh("seq -s, 1000 1100 | \"$S\" sheet - -o long.bmp --thumb 16x12").status, 0);
    const struct {
        const char* shell;
        int status;
        const char* err;
    } bad[] = {
        {"printf '1\\0002' | \"$S\" sheet - -o x.bmp", 2,
         "skyvale: standard input: a NUL byte is no part of a list of numbers\n"},
        {"\"$S\" sheet - -o x.bmp < .", 1, "skyvale: cannot read standard input: Is a directory\n"},
        {"echo '1,,2' | \"$S\" sheet - -o x.bmp", 2,
         "skyvale: standard input: a list is numbers and ranges A-B separated by commas: '1,,2'\n"},
        {"echo '5 40000' | \"$S\" sheet - -o x.bmp", 2,
         "skyvale: standard input: Image number must be in the range of [0,32767].\n"},
        {"echo '5 4O' | \"$S\" sheet - -o x.bmp", 2, "skyvale: standard input: '4O' is not an image number\n"},
        {"\"$S\" sheet - -o x.bmp < /dev/null", 1, "skyvale: no pictures for the sheet\n"},
    };
    for (const auto& b : bad) {
        const Outcome r = sh(b.shell);
        EXPECT_EQ(r.status, b.status) << b.shell;
        EXPECT_EQ(r.err, b.err) << b.shell;
        EXPECT_FALSE(fs::exists(dir / "x.bmp")) << b.shell;
    }
}

// A file the user may not write, or marked read-only, is never replaced.
TEST_F(RendererOutput, ProtectedFilesAreKept)
{
    std::ofstream(dir / "ro.bmp") << "read-only";
    fs::permissions(dir / "ro.bmp", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Outcome r = sh("\"$S\" render 3 -o ro.bmp");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "skyvale: cannot write 'ro.bmp': Permission denied\n");
    r = sh("\"$S\" render 3-4 -d . && ln -s ro.bmp link.bmp && \"$S\" render 3 -o link.bmp");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "skyvale: cannot write 'link.bmp': Permission denied\n");
    EXPECT_EQ(slurp(dir / "ro.bmp"), "read-only");
    EXPECT_EQ(names(), (std::vector<std::string>{"Skyvale3.bmp", "Skyvale4.bmp", "link.bmp", "ro.bmp"}));
}

// Every signal from outside whose default ends the process (Ctrl-C, SIGTERM and SIGHUP
// first) removes the temporaries being written and ends the run with that signal's
// status, so that the shell sees it.
TEST_F(RendererOutput, EverySignalThatEndsTheRunLeavesNoTemporary)
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGRTMIN + 3}) {
        const fs::path folder = dir / ("out" + std::to_string(signal));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            defaultInterruptSignals();
            std::signal(signal, SIG_DFL);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            if (chdir(dir.c_str()) != 0 || !freopen("/dev/null", "w", stderr))
                _exit(127);
            execl(SKYVALE_EXE, "skyvale", "render", "0-32767", "-d", folder.c_str(), "--jobs", "2", nullptr);
            _exit(127);
        }
        for (int wait = 0; wait < 2000; ++wait) {
            std::error_code ec;
            if (fs::exists(folder, ec) && std::distance(fs::directory_iterator(folder, ec), {}) >= 20)
                break;
            usleep(5000);
        }
        kill(child, signal);
        const int status = waitStatusWithin(child, 30);
        ASSERT_NE(status, -1) << "still running 30 s after signal " << signal;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << " status " << status;
        size_t pictures = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
            ++pictures;
        }
        EXPECT_GE(pictures, 10u) << signal;
        EXPECT_LT(pictures, 32768u) << signal;
    }
    EXPECT_FALSE(fs::exists(dir / "core"));
}

// A reader of the progress lines that goes away stops the progress, not the work; a
// reader of standard output that goes away ends the run as a closed pipe does; a pipe
// written as a file says what happened.
TEST_F(RendererOutput, ClosedPipes)
{
    Outcome r = sh("\"$S\" render 0-199 -d out --format png --progress 2>&1 | head -c 1 >/dev/null; "
                   "echo \"${PIPESTATUS[0]}\"; ls out | grep -c png; ls out | grep -c part");
    EXPECT_EQ(r.out, "0\n200\n0\n") << r.err;
    r = sh("\"$S\" hash 0-32767 --jobs 2 | head -n 2 >/dev/null; echo \"${PIPESTATUS[0]}\"");
    EXPECT_EQ(r.out, "141\n");
    EXPECT_EQ(r.err, "");
    r = sh("mkfifo f && { head -c 100 f >/dev/null & } && \"$S\" render 7 -o f; echo $?; wait");
    EXPECT_EQ(r.out, "1\n");
    EXPECT_EQ(r.err, "skyvale: cannot write 'f': Broken pipe\n");
}

// Names as long as the file system takes get temporaries that fit beside them.
TEST_F(RendererOutput, LongNamesAreSaved)
{
    const std::string longest(255 - 4, 'n');
    Outcome r = sh("\"$S\" render 5 -o " + longest + ".bmp && \"$S\" render 6 -o " + longest + ".bmp");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(dir / (longest + ".bmp")), reference(6));
    // A path just short of PATH_MAX, in folders of 200-byte names.
    fs::path deep = dir;
    while (deep.string().size() + 201 < 4096 - 20)
        deep /= std::string(200, 'd');
    fs::create_directories(deep);
    const std::string name(4096 - 1 - deep.string().size() - 1 - 4, 'p');
    const fs::path target = deep / (name + ".bmp");
    ASSERT_EQ(target.string().size(), 4095u);
    r = sh("cd '" + deep.string() + "' && \"$S\" render 5 -o '" + target.string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(deep), {}), 1);
}

#if defined(__SANITIZE_ADDRESS__)
#define SKYVALE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKYVALE_ADDRESS_SANITIZER 1
#endif
#endif

// Under an address-space limit a batch falls back to fewer workers rather than fail,
// and makes every picture one worker makes: large pictures on two workers, and many
// workers (as many as there are processors, up to 16), whose stacks alone would take
// most of the limit. AddressSanitizer reserves terabytes of shadow memory, so its build
// can set no such limit; there Renderer.BatchMakesDoWithTheWorkersThatGetMemory checks
// the fall-back.
#ifndef SKYVALE_ADDRESS_SANITIZER
TEST_F(RendererOutput, BatchBacksOffWhenMemoryRunsShort)
{
    struct Case {
        const char* pictures;
        const char* limit; // kB
        const char* jobs;
    };
    for (const Case& c : {Case{"1,5,8 --size 7680x4320", "250000", "2"}, Case{"0-15 --size 1920x1080", "120000", "16"}}) {
        const Outcome alone = sh("\"$S\" hash " + std::string(c.pictures) + " --jobs 1");
        ASSERT_EQ(alone.status, 0) << alone.err;
        const Outcome limited = sh("ulimit -v " + std::string(c.limit) + " && \"$S\" hash " + c.pictures + " --jobs " +
                                   c.jobs);
        EXPECT_EQ(limited.status, 0) << c.pictures << ": " << limited.err;
        EXPECT_EQ(limited.out, alone.out) << c.pictures;
    }
}
#endif
