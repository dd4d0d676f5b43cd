#pragma once
// A test fixture with a fresh, empty folder of the test's own, removed afterwards, and
// the reading of whole files that the file-writing tests compare.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// How a command ended: its exit status (-1 when a signal ended it), standard output and error.
struct Outcome {
    int status;
    std::string out, err;
};

struct FolderTest : ::testing::Test {
    std::filesystem::path dir;
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("skyvale-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_suite()->name() + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs a shell command, its standard output and error caught in files in the folder
    // that are gone again when it returns.
    Outcome shell(const std::string& command) const
    {
        const std::filesystem::path out = dir / ".out", err = dir / ".err";
        const std::string full = command + " >'" + out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(full.c_str());
        Outcome r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
        std::filesystem::remove(out);
        std::filesystem::remove(err);
        return r;
    }
};
