#pragma once
// A test fixture with a fresh, empty folder of the test's own, removed afterwards, and
// the reading of whole files that the file-writing tests compare.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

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
};
