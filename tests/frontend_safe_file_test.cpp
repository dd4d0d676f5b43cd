// Saving files safely: exclusive temporaries, links, permissions, failures that
// keep what was there, and clean-up when interrupted.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "frontend/safe_file.h"

#include "tests/child_signals.h"
#include "tests/folder_fixture.h"

using namespace skyvale;

namespace fs = std::filesystem;

namespace {

// A producer that hands over `text` in one piece.
FileProducer bytes(const std::string& text)
{
    return [text](const ByteSink& sink) { return sink(reinterpret_cast<const uint8_t*>(text.data()), text.size()); };
}

struct SafeFile : FolderTest {
    std::vector<std::string> names() const
    {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(dir))
            v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};

mode_t modeOf(const fs::path& p)
{
    struct stat st{};
    stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST_F(SafeFile, WritesAndReplacesLeavingNothingElse)
{
    const fs::path target = dir / "a.bmp";
    ASSERT_EQ(saveFile(target.string(), bytes("first")), 0);
    ASSERT_EQ(saveFile(target.string(), bytes("second")), 0);
    EXPECT_EQ(slurp(target), "second");
    EXPECT_EQ(names(), std::vector<std::string>{"a.bmp"});
}

TEST_F(SafeFile, FailuresKeepTheOldFileAndLeaveNoTemporary)
{
    const fs::path target = dir / "keep.bmp";
    std::ofstream(target) << "precious";
    // The producer gives up part-way.
    const FileProducer halfway = [](const ByteSink& sink) {
        const uint8_t chunk[64] = {};
        return sink(chunk, sizeof chunk) && false;
    };
    EXPECT_NE(saveFile(target.string(), halfway), 0);
    // A file-size limit makes the writes themselves fail, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int tooLarge = saveFile(target.string(), bytes(std::string(100000, 'x')));
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(tooLarge, EFBIG);
    // No descriptor left for the temporary: the cause comes back as it is.
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit none = old;
    none.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const int noDescriptor = saveFile(target.string(), bytes("x"));
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(noDescriptor, EMFILE);

    EXPECT_EQ(saveFile((dir / "no-such-folder" / "x.bmp").string(), bytes("x")), ENOENT);
    EXPECT_EQ(saveFile("", bytes("x")), ENOENT);
    EXPECT_EQ(slurp(target), "precious");
    EXPECT_EQ(names(), std::vector<std::string>{"keep.bmp"});
}

TEST_F(SafeFile, FullDeviceIsWrittenInPlaceAndFails)
{
    // A device that is always full: every Linux system has one.
    ASSERT_TRUE(fs::exists("/dev/full")) << "this test needs /dev/full";
    EXPECT_EQ(saveFile("/dev/full", bytes(std::string(70000, 'x'))), ENOSPC);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// A link planted where an old writer put its temporary must never be followed.
TEST_F(SafeFile, PlantedLinksAtTemporaryNamesAreNotFollowed)
{
    const fs::path outside = dir / "outside.txt";
    std::ofstream(outside) << "untouched";
    for (int i = 0; i < 100; ++i)
        fs::create_symlink(outside, dir / ("out.bmp.part" + std::to_string(i)));
    ASSERT_EQ(saveFile((dir / "out.bmp").string(), bytes("picture")), 0);
    EXPECT_EQ(slurp(outside), "untouched");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "out.bmp")));
    EXPECT_EQ(slurp(dir / "out.bmp"), "picture");
    EXPECT_EQ(names().size(), 102u);
}

TEST_F(SafeFile, LinkedTargetIsWrittenThroughAndKeepsItsMode)
{
    fs::create_directories(dir / "real");
    const fs::path real = dir / "real" / "picture.bmp";
    std::ofstream(real) << "old";
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    fs::create_symlink("real/picture.bmp", dir / "link.bmp");
    ASSERT_EQ(saveFile((dir / "link.bmp").string(), bytes("new")), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "link.bmp"));
    EXPECT_EQ(slurp(real), "new");
    EXPECT_EQ(modeOf(real), 0600u);
    // A dangling link makes the file it names.
    fs::create_symlink("real/fresh.bmp", dir / "dangling.bmp");
    ASSERT_EQ(saveFile((dir / "dangling.bmp").string(), bytes("fresh")), 0);
    EXPECT_EQ(slurp(dir / "real" / "fresh.bmp"), "fresh");
}

// The kernel's protected-symlinks rule, kept by our own following of links: in a sticky
// world-writable folder a link is followed only when the caller or the folder's owner
// owns it. Planting a link of another user's takes root (lchown).
TEST_F(SafeFile, LinksPlantedInStickyWorldWritableFoldersAreNotFollowed)
{
    // Not skipped: a run that cannot plant them says so and fails.
    ASSERT_EQ(geteuid(), 0u) << "needs root, to plant links owned by other users: run the tests as root, as "
                                "scripts/test is run";
    const uid_t other = 54321, caller = 54322; // users of no one's, for the test
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner, linkOwner, writer; // writer: the saving process's user
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in root's /tmp-like folder", 01777, 0, other, 0, false},
        {"another user's link, written by a third", 01777, 0, other, caller, false},
        {"the writer's own link", 01777, 0, caller, caller, true},
        {"the folder owner's link", 01777, other, other, 0, true},
        {"a sticky folder only its owner writes", 01755, 0, other, 0, true},
        {"a world-writable folder that is not sticky", 0777, 0, other, 0, true},
    };
    // What the links name, in a folder anyone may write (the save's temporary goes there).
    const fs::path targets = dir / "targets";
    fs::create_directories(targets);
    ASSERT_EQ(chmod(targets.c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    int k = 0;
    for (const Case& c : cases) {
        const fs::path folder = dir / ("shared" + std::to_string(k));
        const fs::path target = targets / ("file" + std::to_string(k++));
        fs::create_directories(folder);
        std::ofstream(target) << "kept";
        ASSERT_EQ(chmod(target.c_str(), 0666), 0);
        ASSERT_EQ(chown(folder.c_str(), c.folderOwner, 0), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        const fs::path link = folder / "picture.bmp";
        fs::create_symlink(target, link);
        ASSERT_EQ(lchown(link.c_str(), c.linkOwner, 0), 0);
        int status;
        if (c.writer == 0) {
            status = saveFile(link.string(), bytes("written"));
        } else {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0)
                _exit(setresgid(c.writer, c.writer, c.writer) == 0 && setresuid(c.writer, c.writer, c.writer) == 0
                          ? saveFile(link.string(), bytes("written"))
                          : 255);
            int wait = 0;
            ASSERT_EQ(waitpid(child, &wait, 0), child);
            ASSERT_TRUE(WIFEXITED(wait)) << c.what;
            status = WEXITSTATUS(wait);
        }
        EXPECT_EQ(status, c.followed ? 0 : EACCES) << c.what;
        EXPECT_EQ(slurp(target), c.followed ? "written" : "kept") << c.what;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link))) << c.what;
    }
}

TEST_F(SafeFile, NewFilesTakeTheUsualModeLessTheUmask)
{
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        const mode_t old = umask(mask);
        const fs::path target = dir / ("m" + std::to_string(mask) + ".bmp");
        const int result = saveFile(target.string(), bytes("x"));
        umask(old);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(modeOf(target), 0666u & ~mask) << std::oct << mask;
    }
}

TEST_F(SafeFile, SavesOfOneNameAtOnceAllSucceed)
{
    const fs::path target = dir / "same.bmp";
    std::vector<std::thread> threads;
    std::vector<int> results(8, -1);
    for (int k = 0; k < 8; ++k)
        threads.emplace_back([&, k] {
            for (int i = 0; i < 20 && results[size_t(k)] <= 0; ++i)
                results[size_t(k)] = saveFile(target.string(), bytes(std::string(50000, char('a' + k))));
        });
    for (auto& t : threads)
        t.join();
    for (int r : results)
        EXPECT_EQ(r, 0);
    const std::string content = slurp(target);
    ASSERT_EQ(content.size(), 50000u);
    EXPECT_EQ(content, std::string(50000, content[0]));
    EXPECT_EQ(names(), std::vector<std::string>{"same.bmp"});
}

namespace {

// Runs work in a child process that protects its saves from signals; work writes a byte
// to the descriptor it is given once it is under way. Then whileRunning runs, the child
// gets the signal, and how it ended is returned (a wait status).
int statusAfterSignal(int signal, const std::function<void(int ready)>& work, const std::function<void()>& whileRunning)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        close(ready[0]);
        defaultInterruptSignals();
        protectSavesFromSignals();
        work(ready[1]);
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    const bool started = read(ready[0], &c, 1) == 1;
    close(ready[0]);
    if (started)
        whileRunning();
    kill(child, signal);
    const int status = waitStatusWithin(child, 30);
    return started ? status : -1;
}

} // namespace

// Interrupted while saving: the temporary goes, the process dies of the signal.
TEST_F(SafeFile, SignalsRemoveLiveTemporariesAndStillKill)
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const auto slowSave = [&](int ready) {
            saveFile((dir / "slow.bmp").string(), [&](const ByteSink& sink) {
                const uint8_t byte = 1;
                sink(&byte, 1);
                (void)!write(ready, "r", 1);
                for (;;)
                    pause();
                return true;
            });
        };
        const int status = statusAfterSignal(signal, slowSave, [&] {
            EXPECT_EQ(names().size(), 1u); // the temporary, while the save runs
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        EXPECT_TRUE(names().empty()) << signal;
    }
}

// Interrupted while several threads create, write and rename temporaries as fast as
// they can: whatever moment the signal lands on, none is left behind.
TEST_F(SafeFile, SignalsBetweenCreateAndRenameLeaveNothing)
{
    for (int round = 0; round < 12; ++round) {
        const int signal = std::vector<int>{SIGINT, SIGTERM, SIGHUP}[size_t(round % 3)];
        const auto busySavers = [&](int ready) {
            std::vector<std::thread> savers;
            for (int t = 0; t < 4; ++t)
                savers.emplace_back([&, t] {
                    for (int i = 0;; ++i) {
                        saveFile((dir / ("f" + std::to_string(t) + "-" + std::to_string(i % 8))).string(),
                                 bytes("x"));
                        if (t == 0 && i == 64)
                            (void)!write(ready, "r", 1);
                    }
                });
            for (auto& s : savers)
                s.join();
        };
        const int status =
            statusAfterSignal(signal, busySavers, [&] { usleep(useconds_t(1000 * (round % 4))); });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
        for (const std::string& name : names())
            EXPECT_EQ(name.find(".part"), std::string::npos) << name << " in round " << round;
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
}

// A signal ignored by whoever started the process (nohup, a background job) stays
// ignored: it neither ends the run nor loses the save.
TEST_F(SafeFile, SignalsIgnoredAtStartStayIgnored)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        defaultInterruptSignals();
        std::signal(SIGHUP, SIG_IGN);
        protectSavesFromSignals();
        const int error = saveFile((dir / "kept.bmp").string(), [&](const ByteSink& sink) {
            raise(SIGHUP);
            const uint8_t byte = 1;
            return sink(&byte, 1);
        });
        _exit(error == 0 ? 0 : 1);
    }
    const int status = waitStatusWithin(child, 30);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(names(), std::vector<std::string>{"kept.bmp"});
}
