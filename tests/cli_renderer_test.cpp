/*
 * Runs the renderer as a separate process, through a shell in the test's own folder, and checks
 * its exit status, both output streams and the files it leaves. Most tests go through `run`, which
 * hands back an Outcome with the status and the captured text; two call std::system themselves
 * because they need their own redirections. Expected results come from two sources: fixed text for
 * known pictures, and agreement between runs that must match, such as one worker against several
 * or find against info. Failures are provoked from outside, by environment assignments or shell
 * limits put before the command, so the same executable serves both kinds of test. Exit status 2
 * stands for a usage error and 1 for a run that failed.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>

#include "tests/folder_fixture.h"

namespace fs = std::filesystem;

namespace {

struct Renderer : FolderTest {

    // `environment`: assignments put before the command, such as FOO=1.
    Outcome run(const std::string& arguments, const std::string& environment = "")
    {
        // The arguments go in unquoted, so a test can pass quotes or a redirection such as `<
        // numbers.txt`. The environment text stands directly before the executable, so it may also
        // be a shell command ending in `&&`. The cd makes relative output paths land in the test's
        // folder, where `files` counts them.
        return shell("cd '" + dir.string() + "' && " + environment + " '" + SKYVALE_EXE + "' " + arguments);
    }
    // Counts direct entries only, hidden ones included; a subfolder counts as one whatever it
    // holds.
    size_t files() const { return size_t(std::distance(fs::directory_iterator(dir), {})); }
};

} // namespace

TEST_F(Renderer, RendersTheSameFileEveryTime)
{
    Outcome r = run("render 12345");
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path first = dir / "Skyvale12345.bmp";
    // 54 bytes of BMP headers and 640 x 480 pixels of 3 bytes: 54 + 921,600 = 921,654.
    ASSERT_EQ(fs::file_size(first), 921654u);
    ASSERT_EQ(run("render 12345 -o again.bmp").status, 0);
    EXPECT_EQ(slurp(first), slurp(dir / "again.bmp"));
    // Two files exactly: the default name and the one given with -o, with no temporary left beside
    // them.
    EXPECT_EQ(files(), 2u);
}

TEST_F(Renderer, BadNumbersWriteNothing)
{
    // The -1 case shows that a leading minus before digits is read as a number out of range, not
    // as an unknown option.
    const struct {
        const char* arguments;
        const char* message; // the first line; a pointer to the command's help follows
    } cases[] = {
        {"render 32768", "skyvale: Image number must be in the range of [0,32767].\n"},
        {"render -1", "skyvale: Image number must be in the range of [0,32767].\n"},
        {"info 40000", "skyvale: Image number must be in the range of [0,32767].\n"},
        {"render abc", "skyvale: 'abc' is not an image number\n"},
        {"render 12a", "skyvale: '12a' is not an image number\n"},
        {"render 1.5", "skyvale: '1.5' is not an image number\n"},
        {"trace x1", "skyvale: 'x1' is not an image number\n"},
        {"info 1-3", "skyvale: info takes one image number, not a range: '1-3'\n"},
    };
    for (const auto& c : cases) {
        Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments;
        // The first word of the arguments is the command, so "render 32768" expects the pointer to
        // 'skyvale render --help'.
        const std::string command = std::string(c.arguments).substr(0, std::string(c.arguments).find(' '));
        // The whole of standard error is compared, so an extra line would fail the test as much as
        // a wrong one.
        EXPECT_EQ(r.err, c.message + ("Run 'skyvale " + command + " --help' for more.\n")) << c.arguments;
        EXPECT_EQ(files(), 0u) << c.arguments;
    }
}

TEST_F(Renderer, UnwritablePathNamesPathAndReason)
{
    Outcome r = run("render 7 -o missing/dir/p.bmp");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing/dir/p.bmp"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
    // Nothing at all in the folder: -o does not create the missing parent folders on its way to
    // failing.
    EXPECT_EQ(files(), 0u);
}

TEST_F(Renderer, RandomPrintsTheNumberItUsed)
{
    Outcome r = run("render --random");
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch m;
    // regex_match takes the whole output, so the number and its newline must be all that is
    // printed; a script can then use it as it stands. No sign can match either, which is why only
    // the upper bound is checked below.
    ASSERT_TRUE(std::regex_match(r.out, m, std::regex("([0-9]+)\n"))) << r.out;
    const int n = std::stoi(m[1]);
    EXPECT_LE(n, 32767);
    EXPECT_TRUE(fs::exists(dir / ("Skyvale" + std::to_string(n) + ".bmp")));
}

TEST_F(Renderer, TraceLinesHaveTheFixedFormat)
{
    Outcome r = run("trace 12345");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::vector<std::string> steps;
    // Fixed widths for the hexadecimal fields: 8 digits for rng and 16 for fnv, zeros included.
    // The cursor is decimal and may be negative.
    const std::regex format("([a-z0-9]+) rng=0x[0-9a-f]{8} cursor=-?[0-9]+ fnv=[0-9a-f]{16}");
    while (std::getline(lines, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, format)) << line;
        steps.push_back(m[1]);
    }
    // An assertion that ends the test, since the next lines index the first two steps.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0], "setup");
    EXPECT_EQ(steps[1], "compose");
    EXPECT_EQ(steps.back(), "landscape");
    EXPECT_NE(r.out.find("setup rng=0x"), std::string::npos);
    // The spaces on both sides keep 126 or 260 from passing for 26.
    EXPECT_NE(r.out.find(" cursor=26 "), std::string::npos); // the pool cursor after set-up of 12345
}

TEST_F(Renderer, InfoShowsTheSceneParameters)
{
    // In words by default; positions in the picture's pixels.
    Outcome text = run("info 12345");
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "picture 12345\n"
                        "land: lake, its horizon 354 px from the top\n"
                        "sky: day, no galaxy\n"
                        "suns: 2, the main one at x 601 y 209, in front of the planets\n"
                        "planets: a giant cratered moon, no big planet\n");
    // Each line is looked for anywhere in the output, so one picture can have several rows that
    // check different parts. For 1920 x 1080 the scale is the smaller of 1920/640 = 3 and 1080/480
    // = 2.25; the composition is 1440 wide and starts at (1920 - 1440) / 2 = 240. The sun at x 601
    // moves to 601 x 2.25 + 240 = 1592.25, shown as 1592, and the horizon at 354 to 796.5, shown
    // as 797.
    const struct {
        const char* arguments;
        const char* line;
    } readable[] = {
        {"info 0", "suns: none\nplanets: none\n"},
        {"info 3", "sky: day, with a galaxy\nsuns: 2, the main one at x 588 y 158, behind the planets\n"
                   "planets: a big planet and its moons\n"},
        {"info 1", "land: lake, its horizon 320 px from the top\nsky: night, no galaxy\n"},
        {"info 32767", "sky: night, with a galaxy\nsuns: 2, the main one at x 613 y 162\nplanets: none\n"},
        // At another size: where the catalogue's composition lies, and its positions there.
        {"info 12345 --size 1920x1080",
         "land: lake, its horizon 797 px from the top\n"},
        {"info 12345 --size 1920x1080",
         "suns: 2, the main one at x 1592 y 470, in front of the planets\n"},
        {"info 12345 --size 1920x1080",
         "size: 1920 x 1080, the 640 x 480 picture scaled by 2.25 in the middle; the scene goes on to the left and "
         "right\ncomposition x 240 y 0 width 1440 height 1080 scale 2.25\n"},
        {"info 12345 --size 1080x1920", "composition x 0 y 555 width 1080 height 810 scale 1.6875\n"},
        {"info 12345 --size 1280x960", "size: 1280 x 960, the 640 x 480 picture scaled by 2\n"},
        {"info 12345 --size 1080x1920 --rendering recipe",
         "size: 1080 x 1920, painted the way version 1.1 painted other sizes (--rendering recipe): not the same "
         "picture as at 640 x 480\n"},
    };
    for (const auto& c : readable) {
        const Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, 0) << c.arguments;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << c.arguments << ":\n" << r.out;
    }
    // The recipe rendering has no scaled catalogue picture inside it, so no composition rectangle
    // may be reported.
    EXPECT_EQ(run("info 12345 --size 1080x1920 --rendering recipe").out.find("composition"), std::string::npos);

    // The parameters themselves, for scripts, under --raw and --json.
    Outcome raw = run("info 12345 --raw");
    ASSERT_EQ(raw.status, 0);
    for (const char* want : {"imageNumber 12345\n", "landKind 3 (lake)\n", "horizonY 354\n", "sunX 601\n",
                             "planetOriginY 241\n", "bands[2] firstIndex 64 lastIndex 63 firstRow 0 lastRow 354\n",
                             "poolCursor 26\n", "d 0\n", "e 0\n"})
        EXPECT_NE(raw.out.find(want), std::string::npos) << want;
    // The worded form and the raw form must not mix: a script reading name and value pairs would
    // trip over the sentences.
    EXPECT_EQ(raw.out.find("land:"), std::string::npos);
    Outcome json = run("info 32767 --json");
    ASSERT_EQ(json.status, 0);
    for (const char* want : {"\"landKind\": 0,", "\"lightAngle\": -13,", "\"poolCursor\": 31,", "\"d\": 2,", "\"e\": 1"})
        EXPECT_NE(json.out.find(want), std::string::npos) << want;
    // At another size: the catalogue picture's parameters, and where its composition lies.
    Outcome wide = run("info 12345 --size 5120x1440 --json --rendering composition");
    ASSERT_EQ(wide.status, 0);
    // The scale is min(5120/640, 1440/480) = 3, so the composition is 1920 wide at x (5120 - 1920)
    // / 2 = 1600. horizonY and sunX keep their 640 x 480 values here, unlike in the worded output,
    // which gives positions in the requested size; a reader of the JSON has to apply the scale and
    // offset.
    for (const char* want : {"\"horizonY\": 354,", "\"sunX\": 601,", "\"rendering\": \"composition\"",
                             "\"composition\": {\"x\": 1600, \"y\": 0, \"width\": 1920, \"height\": 1440, \"scale\": 3}"})
        EXPECT_NE(wide.out.find(want), std::string::npos) << want << " in " << wide.out;
    Outcome tall = run("info 12345 --size 1080x1920 --rendering composition --raw");
    EXPECT_NE(tall.out.find("composition x 0 y 555 width 1080 height 810 scale 1.6875\n"), std::string::npos) << tall.out;
    Outcome recipe = run("info 12345 --size 1080x1920 --json --rendering recipe");
    EXPECT_NE(recipe.out.find("\"rendering\": \"recipe\""), std::string::npos);
    // The word must be missing altogether, as a key as well as a value.
    EXPECT_EQ(recipe.out.find("composition"), std::string::npos);
}

TEST_F(Renderer, HelpAndUsageErrors)
{
    for (const char* help : {"--help", "render --help", "info --help", "trace --help"}) {
        Outcome r = run(help);
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_NE(r.out.find("Usage: skyvale"), std::string::npos) << help;
    }
    // In order: no command, an unknown command, a missing number, one argument too many and an
    // unknown option.
    for (const char* bad : {"", "paint 3", "render", "render 3 4", "info 3 --yaml"}) {
        Outcome r = run(bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_FALSE(r.err.empty()) << bad;
    }
    EXPECT_EQ(files(), 0u);
}

TEST_F(Renderer, HashIsInOrderAndAgreesForEveryJobCount)
{
    Outcome one = run("hash 0-23 --jobs 1");
    ASSERT_EQ(one.status, 0) << one.err;
    std::istringstream lines(one.out);
    std::string line;
    int expected = 0;
    while (std::getline(lines, line)) {
        // The number in the pattern rises by one a line, so this checks the order and the absence
        // of gaps along with the format.
        ASSERT_TRUE(std::regex_match(line, std::regex(std::to_string(expected) + " [0-9a-f]{16}"))) << line;
        ++expected;
    }
    EXPECT_EQ(expected, 24);
    // The job counts cover fewer workers than pictures, one for each of the 24, and more workers
    // than there is work for; the output must not depend on which worker finishes first.
    for (const char* jobs : {"2", "5", "24", "64"})
        EXPECT_EQ(run(std::string("hash 0-23 --jobs ") + jobs).out, one.out) << jobs;
    // A list comes out in its own order, with the range's lines.
    std::vector<std::string> byNumber;
    // The run above began at picture 0 and was checked to be in order, so byNumber[n] is the line
    // of picture n.
    for (std::istringstream again(one.out); std::getline(again, line);)
        byNumber.push_back(line + "\n");
    // Picture 17 is listed twice and must be printed twice: a list is neither sorted nor rid of
    // its duplicates.
    const std::string listed = byNumber[17] + byNumber[2] + byNumber[3] + byNumber[4] + byNumber[17];
    for (const char* jobs : {"1", "3"})
        EXPECT_EQ(run(std::string("hash 17,2-4,17 --jobs ") + jobs).out, listed) << jobs;
    // The digest of a single picture agrees with its trace.
    Outcome trace = run("trace 7");
    Outcome single = run("hash 7");
    // Skips "7 ", two characters, to reach the 16 digits. This works only for a one-digit picture
    // number.
    const std::string digest = single.out.substr(2, 16);
    EXPECT_NE(trace.out.find("landscape rng=0x"), std::string::npos);
    // rfind picks the digest of the last step traced, which is the finished picture; the 4 skips
    // "fnv=".
    EXPECT_EQ(trace.out.substr(trace.out.rfind("fnv=") + 4, 16), digest);
}

TEST_F(Renderer, RangeRenderMatchesSingleRenders)
{
    Outcome r = run("render 3-5 -d pictures --jobs 2");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int n = 3; n <= 5; ++n) {
        // single.bmp is written anew on each turn, so this also relies on -o replacing an existing
        // file.
        ASSERT_EQ(run("render " + std::to_string(n) + " -o single.bmp").status, 0);
        EXPECT_EQ(slurp(dir / "pictures" / ("Skyvale" + std::to_string(n) + ".bmp")), slurp(dir / "single.bmp")) << n;
    }
}

// Usage errors are exit 2 with one line that says what is wrong and one that says where
// the help is, and write nothing.
TEST_F(Renderer, UsageErrorsSayWhatIsWrong)
{
    // Only the first line is given here; the loop checks the shape of the second. The '' in some
    // rows reaches the program as an empty argument, since the shell removes the quotes. The
    // wallpaper command puts its own name into the message prefix.
    const struct { const char* arguments; const char* message; } cases[] = {
        {"hash 0-40000", "skyvale: Image number must be in the range of [0,32767].\n"},
        {"render 32768", "skyvale: Image number must be in the range of [0,32767].\n"},
        {"info 5 --json --raw", "skyvale: --json excludes --raw\n"},
        {"wallpaper abc", "skyvale wallpaper: 'abc' is not an image number\n"},
        {"wallpaper 40000", "skyvale wallpaper: Image number must be in the range of [0,32767].\n"},
        {"wallpaper 7 --desktop cde",
         "skyvale wallpaper: unknown desktop 'cde': the desktops are auto, gnome, kde, sway or x11\n"},
        {"hash 9-3", "skyvale: a range A-B needs A <= B: '9-3'\n"},
        {"render 2-1 -d x", "skyvale: a range A-B needs A <= B: '2-1'\n"},
        {"render 5 -o ''", "skyvale: -o needs a path\n"},
        {"render 0-3 -d ''", "skyvale: -d needs a folder\n"},
        {"render 5 ''", "skyvale: empty argument\n"},
        {"hash 0-3 --jobs 0", "skyvale: --jobs needs a positive number\n"},
        {"", "skyvale: missing command\n"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments;
        // Without any newline, find gives npos and adding 1 wraps to 0, so the text compared is
        // empty and the check fails as it should.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.message) << c.arguments;
        // One line, then where the help is.
        const size_t second = r.err.find('\n') + 1;
        EXPECT_EQ(r.err.substr(second, 12), "Run 'skyvale") << c.arguments << ": " << r.err;
        // The second newline must be the very last character: two lines, both ended, and nothing
        // after them.
        EXPECT_EQ(r.err.find('\n', second), r.err.size() - 1) << c.arguments << ": " << r.err;
    }
    EXPECT_EQ(files(), 0u);
    // Leading zeros at any length, and more jobs than the machine has.
    ASSERT_EQ(run("render 0000000012 -o twelve.bmp").status, 0);
    ASSERT_EQ(run("render 12").status, 0);
    EXPECT_EQ(slurp(dir / "twelve.bmp"), slurp(dir / "Skyvale12.bmp"));
    // A job count far above what the work can use is accepted and changes nothing in the output;
    // it is no usage error.
    const Outcome many = run("hash 0-2 --jobs 100000");
    EXPECT_EQ(many.status, 0) << many.err;
    EXPECT_EQ(many.out, run("hash 0-2 --jobs 1").out);
}

// Output that cannot be written is a failure with a message, never a quiet success.
TEST_F(Renderer, UnwritableOutputFails)
{
    // A device that is always full: every Linux system has one.
    ASSERT_TRUE(fs::exists("/dev/full")) << "this test needs /dev/full";
    // `render --random` belongs here although its picture goes to a file: it prints the number it
    // used, and losing that number is a failure too.
    for (const char* command : {"info 5", "info 5 --json", "trace 5", "hash 0-3", "hash 7", "render --random"}) {
        const std::string full = std::string("'") + SKYVALE_EXE + "' " + command + " >/dev/full 2>'" +
                                 (dir / ".err").string() + "'";
        const int raw = std::system(("cd '" + dir.string() + "' && " + full).c_str());
        // A process ended by a signal gives -1, so a crash can't be taken for the expected status
        // 1.
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << command;
        EXPECT_NE(slurp(dir / ".err").find("cannot write to standard output: No space left on device"),
                  std::string::npos)
            << command;
    }
}

// With SIGPIPE ignored, a closed pipe stops the batch at the first failed write.
TEST_F(Renderer, ClosedPipeStopsTheBatch)
{
    // An ignored signal stays ignored across exec, so the renderer sees its write fail instead of
    // being ended by SIGPIPE. PIPESTATUS is a bash array, hence `bash -c`; its element 0 is the
    // renderer's status, not head's. std::system first hands the double-quoted text to sh, and the
    // backslash before the dollar sign keeps sh from expanding it, leaving that to bash after the
    // pipeline has run.
    const std::string command = "trap '' PIPE; '" + std::string(SKYVALE_EXE) + "' hash 0-32767 --jobs 2 --progress 2>'" +
                                (dir / ".err").string() + "' | head -n 2 >/dev/null; echo \\${PIPESTATUS[0]} >'" +
                                (dir / ".status").string() + "'";
    // This is the status of the final echo, so it only shows that the script ran; the renderer's
    // own status is read from .status.
    ASSERT_EQ(std::system(("bash -c \"" + command + "\"").c_str()), 0);
    EXPECT_EQ(slurp(dir / ".status"), "1\n");
    const std::string err = slurp(dir / ".err");
    EXPECT_NE(err.find("cannot write to standard output: Broken pipe"), std::string::npos) << err;
    // Stopped early: the progress never reached the half-way line.
    EXPECT_EQ(err.find("16384/32768"), std::string::npos) << err;
}

namespace {

// The renderer with nothrow array allocations of low..high bytes failing. A 640 x 480
// image is 921,601 bytes; every scratch buffer of a step is smaller.
// The first `spared` such allocations still succeed.
std::string failingAllocations(size_t low, size_t high, size_t spared = 0)
{
    // The result goes in as the `environment` of `run`. For example failingAllocations(1, 900000)
    // ends in "=1-900000/0": sizes low to high, then the number spared. AddressSanitizer normally
    // refuses to start when another library is loaded ahead of its runtime, as a preloaded one is,
    // so that check is switched off.
    return std::string("ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='") + SKYVALE_FAILING_ALLOCATOR +
           "' SKYVALE_TEST_FAIL_ALLOCATIONS=" + std::to_string(low) + "-" + std::to_string(high) + "/" +
           std::to_string(spared);
}

// The two ranges part the failures by size: up to 900,000 bytes hits the scratch buffers but
// leaves the image of 921,601 bytes alone, while 900,000 to 1,000,000 hits the image. If the
// image's size changes, both bounds have to be looked at again.
const std::string noScratch = failingAllocations(1, 900000);
const std::string noImage = failingAllocations(900000, 1000000);

} // namespace

// A picture that lost a step for want of memory is not picture N: it is neither
// written nor digested, and the command says why.
TEST_F(Renderer, PictureMissingAStepIsAnErrorNotAFile)
{
    const std::string old = "an older file\n";
    std::ofstream(dir / "x.bmp") << old;
    Outcome r = run("render 5 -o x.bmp", noScratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("picture 5: out of memory"), std::string::npos) << r.err;
    // The old content must survive, so the failure has to be known before the existing file is
    // replaced.
    EXPECT_EQ(slurp(dir / "x.bmp"), old);
    r = run("render 5 -o y.bmp", noScratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(dir / "y.bmp"));
    EXPECT_EQ(files(), 1u); // no temporaries either

    r = run("trace 5", noScratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("picture 5: out of memory"), std::string::npos) << r.err;
    // The same command without the failing allocations succeeds, which pins the error above on the
    // memory and not on the picture.
    EXPECT_EQ(run("trace 5").status, 0);

    // A batch goes on, reports every such picture, and exits 1; the others are right.
    const Outcome plain = run("hash 0-15 --jobs 1");
    ASSERT_EQ(plain.status, 0);
    for (const char* jobs : {"1", "3"}) {
        const Outcome hashed = run(std::string("hash 0-15 --jobs ") + jobs, noScratch);
        EXPECT_EQ(hashed.status, 1) << jobs;
        std::istringstream want(plain.out);
        std::string line;
        int reported = 0;
        while (std::getline(want, line)) {
            const std::string n = line.substr(0, line.find(' '));
            const bool listed = hashed.out.find(line + "\n") != std::string::npos;
            const bool blamed = hashed.err.find("picture " + n + ": out of memory") != std::string::npos;
            // Exactly one of the two must hold: a picture is either listed with the digest of the
            // undisturbed run or named in an error. Both true would mean a bad picture was printed
            // after all, both false that one was lost without a word. The colon after the number
            // keeps picture 1 from matching the message for picture 11.
            EXPECT_NE(listed, blamed) << "picture " << n << " with " << jobs << " jobs";
            reported += blamed;
        }
        // Guards against a test that passes because no allocation failed.
        EXPECT_GT(reported, 0) << jobs;
    }
    r = run("render 0-15 -d pictures", noScratch);
    EXPECT_EQ(r.status, 1);
    const size_t written = size_t(std::distance(fs::directory_iterator(dir / "pictures"), {}));
    EXPECT_LT(written, 16u);
    for (const auto& entry : fs::directory_iterator(dir / "pictures")) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find("part"), std::string::npos) << name;
        // Takes the number out of "Skyvale12.bmp": 7 characters before it, and 11 = 7 + 4 for the
        // prefix and ".bmp" together, so 13 - 11 = 2 characters remain. A file that was written
        // must not be among the pictures reported as failed.
        const std::string n = name.substr(7, name.size() - 11);
        EXPECT_EQ(r.err.find("picture " + n + ": out of memory"), std::string::npos) << name;
    }
}

TEST_F(Renderer, NoMemoryForTheImageSaysSo)
{
    for (const char* command : {"render 5", "trace 5", "hash 0-3", "render 0-3 -d d"}) {
        const Outcome r = run(command, noImage);
        EXPECT_EQ(r.status, 1) << command;
        // Either message will do: one speaks of a single picture, the other of the batch as a
        // whole.
        EXPECT_TRUE(r.err.find("not enough memory for a 640 x 480 picture") != std::string::npos ||
                    r.err.find("the pictures could not be made: Cannot allocate memory") != std::string::npos)
            << command << ": " << r.err;
    }
    EXPECT_FALSE(fs::exists(dir / "Skyvale5.bmp"));
}

// With memory for only some workers' pictures, a batch goes on with those that got it
// (here one worker, with one picture a turn) and gives every picture as one worker does.
TEST_F(Renderer, BatchMakesDoWithTheWorkersThatGetMemory)
{
    const Outcome alone = run("hash 0-11 --jobs 1");
    ASSERT_EQ(alone.status, 0) << alone.err;
    // The number of image allocations that succeed before the rest fail, set against four workers
    // and twelve pictures. With 1, the batch has to get through on a single image buffer, used
    // again from picture to picture. The status stays 0 because no picture is lost.
    for (size_t images : {1, 2, 5}) {
        const Outcome r = run("hash 0-11 --jobs 4", failingAllocations(900000, 1000000, images));
        EXPECT_EQ(r.status, 0) << images << " images: " << r.err;
        EXPECT_EQ(r.out, alone.out) << images << " images";
    }
}

// A file-size limit ends in a message with the cause, never a silent death, a partial
// file or a lost old one.
TEST_F(Renderer, FileSizeLimitIsReportedWithItsCause)
{
    std::ofstream(dir / "old.bmp") << "kept";
    // SIGXFSZ would kill the renderer silently: the write fails instead.
    Outcome r = run("render 5 -o old.bmp", "ulimit -f 100 &&");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write 'old.bmp': File too large"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(dir / "old.bmp"), "kept");
    // Only old.bmp may remain, so the partly written temporary has to be removed after the failed
    // write.
    EXPECT_EQ(files(), 1u);
}

// find agrees with what info reports of each picture, filter by filter, and info's words
// agree with its raw parameters.
TEST_F(Renderer, FindAgreesWithInfo)
{
    // The raw parameters that the filters depend on. As the expectations below read them, d other
    // than 0 means a galaxy and d equal to 2 means no planets, so a picture without planets has a
    // galaxy. suns counts only when hasSun is set.
    struct Facts {
        int land, day, giant, hasSun, suns, d;
    };
    std::vector<Facts> facts;
    const char* const lands[] = {"hills", "terrain", "craters", "lake"};
    for (int n = 0; n < 48; ++n) {
        std::istringstream info(run("info " + std::to_string(n) + " --raw").out);
        std::map<std::string, int> field;
        for (std::string line; std::getline(info, line);) {
            std::istringstream words(line);
            std::string name;
            int value;
            // Reads the first two words and ignores the rest, so "landKind 3 (lake)" gives 3.
            // Lines whose second word is no number, such as those of the bands, are passed over.
            if (words >> name >> value)
                field[name] = value;
        }
        // at() throws when a name is missing, so a renamed parameter fails the test instead of
        // being read as 0. The values must stand in the order of the members of Facts.
        const Facts f{field.at("landKind"), field.at("isDay"), field.at("giantPlanet"), field.at("hasSun"),
                      field.at("sunCount"), field.at("d")};
        facts.push_back(f);

        const std::string words = run("info " + std::to_string(n)).out;
        // Whether the sun is in front of or behind the planets is said only when there are
        // planets, so d is tested before e.
        const std::string suns =
            !f.hasSun ? "suns: none\n"
                      : "suns: " + std::to_string(f.suns) + ", the main one at x " + std::to_string(field.at("sunX")) +
                            " y " + std::to_string(field.at("sunY")) +
                            (f.d == 2                  ? "\n"
                             : field.at("e") == 1 ? ", behind the planets\n"
                                                  : ", in front of the planets\n");
        const std::string planets = f.d == 2  ? "planets: none\n"
                                    : f.giant ? "planets: a giant cratered moon, no big planet\n"
                                              : "planets: a big planet and its moons\n";
        EXPECT_EQ(words, "picture " + std::to_string(n) + "\nland: " + lands[f.land] + ", its horizon " +
                             std::to_string(field.at("horizonY")) + " px from the top\nsky: " +
                             (f.day ? "day" : "night") + (f.d != 0 ? ", with a galaxy\n" : ", no galaxy\n") + suns +
                             planets)
            << n;
    }
    // Each predicate restates its filter in terms of the raw values. `--no-galaxy --planets` needs
    // only d == 0, because a picture without planets has d == 2 and so a galaxy. `--giant` has to
    // leave out d == 2, where the giantPlanet value may be set although no planet is shown.
    const struct {
        const char* filters;
        std::function<bool(const Facts&)> wanted;
    } cases[] = {
        {"--land lake --night", [](const Facts& f) { return f.land == 3 && !f.day; }},
        {"--land hills --day --galaxy", [](const Facts& f) { return f.land == 0 && f.day && f.d != 0; }},
        {"--no-galaxy --planets", [](const Facts& f) { return f.d == 0; }},
        {"--no-planets", [](const Facts& f) { return f.d == 2; }},
        {"--giant", [](const Facts& f) { return f.giant && f.d != 2; }},
        {"--suns 0", [](const Facts& f) { return !f.hasSun; }},
        {"--suns 2 --land craters", [](const Facts& f) { return f.hasSun && f.suns == 2 && f.land == 2; }},
        {"--land terrain", [](const Facts& f) { return f.land == 1; }},
    };
    for (const auto& c : cases) {
        const Outcome found = run(std::string("find ") + c.filters);
        ASSERT_EQ(found.status, 0) << c.filters << ": " << found.err;
        std::istringstream lines(found.out);
        std::string listed;
        // find searches the whole catalogue while facts are known for the first 48 pictures only.
        // Stopping at the first number from 48 up relies on find listing in ascending order.
        for (int n; lines >> n && n < 48;)
            listed += std::to_string(n) + " ";
        std::string expected;
        for (int n = 0; n < 48; ++n)
            if (c.wanted(facts[size_t(n)]))
                expected += std::to_string(n) + " ";
        EXPECT_EQ(listed, expected) << c.filters;
        const Outcome counted = run(std::string("find --count ") + c.filters);
        // The count covers the full catalogue, so it is compared with all the lines found, not
        // just the 48 checked above.
        EXPECT_EQ(std::stoi(counted.out), std::count(found.out.begin(), found.out.end(), '\n')) << c.filters;
    }
    for (const char* bad : {"find --day --night", "find --land sea", "find --suns 3", "find --galaxy --no-galaxy"})
        EXPECT_EQ(run(bad).status, 2) << bad;
}

// Another size paints picture N at that resolution, under its own default name.
TEST_F(Renderer, OtherSizesHaveTheirOwnNamesAndBounds)
{
    Outcome r = run("render 12345 --size 1920x1080");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bmp = slurp(dir / "Skyvale12345-1920x1080.bmp");
    // A row of 1920 x 3 = 5760 bytes is a multiple of 4, so BMP adds no padding and the plain
    // product holds.
    ASSERT_EQ(bmp.size(), 54u + 1920u * 3u * 1080u);
    // Width and height are little-endian at offsets 18 and 22 of the header; the low two bytes are
    // enough for these sizes. 1920 is stored as 0x80 0x07: 128 + 7 x 256. The cast to uint8_t
    // keeps a byte of 0x80 or more from turning negative where char is signed.
    EXPECT_EQ(int(uint8_t(bmp[18])) | int(uint8_t(bmp[19])) << 8, 1920);
    EXPECT_EQ(int(uint8_t(bmp[22])) | int(uint8_t(bmp[23])) << 8, 1080);
    ASSERT_EQ(run("render 12345 --size 640x480").status, 0);
    // Asking for the catalogue size by name is the same as not asking: the file name gets no size
    // suffix.
    EXPECT_TRUE(fs::exists(dir / "Skyvale12345.bmp"));
    // The range paints the same pictures as single renders.
    ASSERT_EQ(run("render 7-8 -d r --size 321x241").status, 0);
    ASSERT_EQ(run("render 8 --size 321x241 -o single.bmp").status, 0);
    EXPECT_EQ(slurp(dir / "r" / "Skyvale8-321x241.bmp"), slurp(dir / "single.bmp"));
    const Outcome hashed = run("hash 8 --size 321x241");
    const std::string trace = run("trace 8 --size 321x241").out;
    EXPECT_EQ(hashed.out.substr(2, 16), trace.substr(trace.rfind("fnv=") + 4, 16));
    EXPECT_NE(hashed.out, run("hash 8").out);
    // The first four are one step outside each bound, with the other side still allowed; the rest
    // are malformed, negative, too large or empty. All must get the message that states the
    // bounds.
    for (const char* bad : {"319x240", "320x239", "7681x4320", "7680x4321", "640", "640x", "x480", "640x480x2",
                            "99999999999x480", "-640x480", ""}) {
        const Outcome b = run(std::string("hash 8 --size '") + bad + "'");
        EXPECT_EQ(b.status, 2) << bad;
        EXPECT_NE(b.err.find("W in 320..7680 and H in 240..4320"), std::string::npos) << bad << ": " << b.err;
    }
}

// A contact sheet: the same bytes from a list, from standard input and on any number of
// threads; bad lists are usage errors.
TEST_F(Renderer, SheetsFromListsAndStandardInput)
{
    ASSERT_EQ(run("sheet 5,17,300-302 -o list.bmp --jobs 1").status, 0);
    const std::string sheet = slurp(dir / "list.bmp");
    ASSERT_GT(sheet.size(), 54u);
    // Five cells of 160 x 120 in one row, an 8-pixel margin and gaps, a 12-row label band.
    EXPECT_EQ(int(uint8_t(sheet[18])) | int(uint8_t(sheet[19])) << 8, 8 + 5 * (160 + 8));
    EXPECT_EQ(int(uint8_t(sheet[22])) | int(uint8_t(sheet[23])) << 8, 8 + 120 + 12 + 8);
    ASSERT_EQ(run("sheet 5,17,300-302 -o threads.bmp --jobs 4").status, 0);
    EXPECT_EQ(slurp(dir / "threads.bmp"), sheet);
    // Spaces, newlines and commas are mixed on purpose, and the range is written out, yet the
    // sheet must be the same as from the argument.
    std::ofstream(dir / "numbers.txt") << "5 17\n300,301\n302\n";
    const Outcome piped = run("sheet - -o piped.bmp < numbers.txt");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(slurp(dir / "piped.bmp"), sheet);
    ASSERT_EQ(run("sheet 5,17,300-302 -o other.bmp --columns 2 --thumb 64x48").status, 0);
    EXPECT_NE(slurp(dir / "other.bmp"), sheet);

    // The `-o bad.bmp` appended in the loop still reaches the program after `< /dev/null`, since
    // the shell takes a redirection anywhere in a command. Only a nonzero status is asked for,
    // because an empty list ends with 1 and not with the 2 of a usage error.
    for (const char* bad : {"sheet 1,,2", "sheet 5-3", "sheet 40000", "sheet 1 --columns 0",
                            "sheet 1 --columns 65", "sheet 1 --thumb 8x8", "sheet", "sheet - < /dev/null"}) {
        const Outcome b = run(std::string(bad) + " -o bad.bmp");
        EXPECT_NE(b.status, 0) << bad;
        EXPECT_FALSE(b.err.empty()) << bad;
        EXPECT_FALSE(fs::exists(dir / "bad.bmp")) << bad;
    }
}
