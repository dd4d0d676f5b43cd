#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "cli/arguments.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status;
    std::string out, err;
};

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Renderer : ::testing::Test {
    fs::path dir;
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("skyvale-cli-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    Outcome run(const std::string& arguments)
    {
        const std::string command = "cd '" + dir.string() + "' && '" + SKYVALE_EXE + "' " + arguments +
                                    " >'" + (dir / ".out").string() + "' 2>'" + (dir / ".err").string() + "'";
        const int raw = std::system(command.c_str());
        Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir / ".out"), slurp(dir / ".err")};
        fs::remove(dir / ".out");
        fs::remove(dir / ".err");
        return r;
    }
    size_t files() const { return size_t(std::distance(fs::directory_iterator(dir), {})); }
};

} // namespace

TEST(ParseImageNumber, AcceptsOnlyTheRange)
{
    EXPECT_EQ(parseImageNumber("0"), 0);
    EXPECT_EQ(parseImageNumber("32767"), 32767);
    EXPECT_EQ(parseImageNumber("00042"), 42);
    for (const char* bad : {"", "32768", "-1", "+5", "12a", "1e3", " 7", "999999999999"})
        EXPECT_FALSE(parseImageNumber(bad).has_value()) << bad;
}

TEST_F(Renderer, RendersTheSameFileEveryTime)
{
    Outcome r = run("render 12345");
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path first = dir / "Skyvale12345.bmp";
    ASSERT_EQ(fs::file_size(first), 921654u);
    ASSERT_EQ(run("render 12345 -o again.bmp").status, 0);
    EXPECT_EQ(slurp(first), slurp(dir / "again.bmp"));
    EXPECT_EQ(files(), 2u);
}

TEST_F(Renderer, BadNumbersWriteNothing)
{
    for (const char* bad : {"render 32768", "render -1", "render abc", "info 40000", "trace x1", "render 1.5"}) {
        Outcome r = run(bad);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.err, "Image number must be in the range of [0,32767].\n") << bad;
        EXPECT_EQ(files(), 0u) << bad;
    }
}

TEST_F(Renderer, UnwritablePathNamesPathAndReason)
{
    Outcome r = run("render 7 -o missing/dir/p.bmp");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing/dir/p.bmp"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No such file or directory"), std::string::npos) << r.err;
    EXPECT_EQ(files(), 0u);
}

TEST_F(Renderer, RandomPrintsTheNumberItUsed)
{
    Outcome r = run("render --random");
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch m;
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
    const std::regex format("([a-z0-9]+) rng=0x[0-9a-f]{8} cursor=-?[0-9]+ fnv=[0-9a-f]{16}");
    while (std::getline(lines, line)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, format)) << line;
        steps.push_back(m[1]);
    }
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[0], "setup");
    EXPECT_EQ(steps[1], "compose");
    EXPECT_EQ(steps.back(), "landscape");
    EXPECT_NE(r.out.find("setup rng=0x"), std::string::npos);
    EXPECT_NE(r.out.find(" cursor=26 "), std::string::npos); // the pool cursor after set-up of 12345
}

TEST_F(Renderer, InfoShowsTheSceneParameters)
{
    Outcome text = run("info 12345");
    ASSERT_EQ(text.status, 0);
    for (const char* want : {"landKind 3\n", "horizonY 354\n", "sunX 601\n", "planetOriginY 241\n",
                             "poolCursor 26\n", "d 0\n", "e 0\n"})
        EXPECT_NE(text.out.find(want), std::string::npos) << want;
    Outcome json = run("info 32767 --json");
    ASSERT_EQ(json.status, 0);
    for (const char* want : {"\"landKind\": 0,", "\"lightAngle\": -13,", "\"poolCursor\": 31,", "\"d\": 2,", "\"e\": 1"})
        EXPECT_NE(json.out.find(want), std::string::npos) << want;
}

TEST_F(Renderer, HelpAndUsageErrors)
{
    for (const char* help : {"--help", "render --help", "info --help", "trace --help"}) {
        Outcome r = run(help);
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_NE(r.out.find("Usage: skyvale"), std::string::npos) << help;
    }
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
        ASSERT_TRUE(std::regex_match(line, std::regex(std::to_string(expected) + " [0-9a-f]{16}"))) << line;
        ++expected;
    }
    EXPECT_EQ(expected, 24);
    for (const char* jobs : {"2", "5", "24", "64"})
        EXPECT_EQ(run(std::string("hash 0-23 --jobs ") + jobs).out, one.out) << jobs;
    // The digest of a single picture agrees with its trace.
    Outcome trace = run("trace 7");
    Outcome single = run("hash 7");
    const std::string digest = single.out.substr(2, 16);
    EXPECT_NE(trace.out.find("landscape rng=0x"), std::string::npos);
    EXPECT_EQ(trace.out.substr(trace.out.rfind("fnv=") + 4, 16), digest);
}

TEST_F(Renderer, RangeRenderMatchesSingleRenders)
{
    Outcome r = run("render 3-5 -d pictures --jobs 2");
    ASSERT_EQ(r.status, 0) << r.err;
    for (int n = 3; n <= 5; ++n) {
        ASSERT_EQ(run("render " + std::to_string(n) + " -o single.bmp").status, 0);
        EXPECT_EQ(slurp(dir / "pictures" / ("Skyvale" + std::to_string(n) + ".bmp")), slurp(dir / "single.bmp")) << n;
    }
    for (const char* bad : {"hash 9-3", "hash 0-40000", "render 2-1 -d x"}) {
        Outcome b = run(bad);
        EXPECT_EQ(b.status, 2) << bad;
        EXPECT_EQ(b.err, "Image number must be in the range of [0,32767].\n") << bad;
    }
    EXPECT_EQ(run("hash 0-3 --jobs 0").status, 2);
}

// Output that cannot be written is a failure with a message, never a quiet success.
TEST_F(Renderer, UnwritableOutputFails)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    for (const char* command : {"info 5", "info 5 --json", "trace 5", "hash 0-3", "hash 7", "render --random"}) {
        const std::string full = std::string("'") + SKYVALE_EXE + "' " + command + " >/dev/full 2>'" +
                                 (dir / ".err").string() + "'";
        const int raw = std::system(("cd '" + dir.string() + "' && " + full).c_str());
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1) << command;
        EXPECT_NE(slurp(dir / ".err").find("cannot write to standard output: No space left on device"),
                  std::string::npos)
            << command;
    }
}

// With SIGPIPE ignored, a closed pipe stops the batch at the first failed write.
TEST_F(Renderer, ClosedPipeStopsTheBatch)
{
    const std::string command = "trap '' PIPE; '" + std::string(SKYVALE_EXE) + "' hash 0-32767 --jobs 2 2>'" +
                                (dir / ".err").string() + "' | head -n 2 >/dev/null; echo \\${PIPESTATUS[0]} >'" +
                                (dir / ".status").string() + "'";
    ASSERT_EQ(std::system(("bash -c \"" + command + "\"").c_str()), 0);
    EXPECT_EQ(slurp(dir / ".status"), "1\n");
    const std::string err = slurp(dir / ".err");
    EXPECT_NE(err.find("cannot write to standard output: Broken pipe"), std::string::npos) << err;
    // Stopped early: the progress never reached the half-way line.
    EXPECT_EQ(err.find("16384/32768"), std::string::npos) << err;
}
