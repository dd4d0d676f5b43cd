#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/number_list.h"

using namespace skyvale;

// Lists as the renderer's sheet and hash and the savers' -numbers take them: every number
// kept in order, ranges spelled out, repeats kept; a bad item names the whole list or itself.
TEST(NumberList, ReadsNumbersAndRangesAndSaysWhatIsWrong)
{
    const struct {
        std::string text;
        std::vector<int32_t> numbers; // empty: refused with `message`
        const char* message;
    } cases[] = {
        {"7", {7}, ""},
        {"7,12345,100-103", {7, 12345, 100, 101, 102, 103}, ""},
        {"0032767,0-1,5,5", {32767, 0, 1, 5, 5}, ""},
        {"4-4", {4}, ""},
        {"1,,2", {}, "a list is numbers and ranges A-B separated by commas: '1,,2'"},
        {",1", {}, "a list is numbers and ranges A-B separated by commas: ',1'"},
        {"1,", {}, "a list is numbers and ranges A-B separated by commas: '1,'"},
        {"", {}, "a list is numbers and ranges A-B separated by commas: ''"},
        {"5-3", {}, "a range A-B needs A <= B: '5-3'"},
        {"1-2-3", {}, "a range is two numbers with one dash, A-B: '1-2-3'"},
        {"2,9-", {}, "a range A-B needs a number after the dash: '9-'"},
        {"1,12a", {}, "'12a' is not an image number"},
        {"1,x-4", {}, "'x' is not an image number"},
        {"32768", {}, "Image number must be in the range of [0,32767]."},
        {"-1", {}, "Image number must be in the range of [0,32767]."},
        {"0-32768", {}, "Image number must be in the range of [0,32767]."},
        {"1\x1b[2J", {}, "'1\\x1b[2J' is not an image number"},
        {"1-6,9", {}, "a playlist takes at most 7 pictures"}, // 99 counts too
    };
    for (const auto& c : cases) {
        std::vector<int32_t> numbers{99}; // appended to
        std::string message;
        const bool ok = parseNumberList(c.text, numbers, message, "playlist", 7);
        EXPECT_EQ(ok, !c.numbers.empty()) << c.text;
        if (ok) {
            std::vector<int32_t> expected{99};
            expected.insert(expected.end(), c.numbers.begin(), c.numbers.end());
            EXPECT_EQ(numbers, expected) << c.text;
        } else {
            EXPECT_EQ(message, c.message) << c.text;
        }
    }
    // With a count, a longer list keeps its first numbers and counts them all.
    std::vector<int32_t> kept;
    std::string message;
    size_t listed = 0;
    EXPECT_TRUE(parseNumberList("1-10,20", kept, message, "sheet", 3, &listed));
    EXPECT_EQ(kept, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(listed, 11u);
}

// One number or range, as the renderer's render, hash, info and trace read theirs.
TEST(NumberList, ASpanIsOneNumberOrWhereAllowedARange)
{
    int32_t first = -1, last = -1;
    EXPECT_EQ(parseNumberSpan("100-120", "render", true, first, last), "");
    EXPECT_EQ(first, 100);
    EXPECT_EQ(last, 120);
    EXPECT_EQ(parseNumberSpan("42", "info", false, first, last), "");
    EXPECT_EQ(first, 42);
    EXPECT_EQ(last, 42);
    EXPECT_EQ(parseNumberSpan("1-2", "info", false, first, last), "info takes one image number, not a range: '1-2'");
    EXPECT_EQ(parseNumberSpan("1,2", "info", false, first, last), "info takes one image number, not a list: '1,2'");
    EXPECT_EQ(parseNumberSpan("1,2", "render", true, first, last),
              "render takes one image number or a range A-B, not a list: '1,2'");
}
