/*
 * Checks parseDelayMs against a table of texts and expected milliseconds; an empty optional means
 * the text must be refused.
 */
#include <gtest/gtest.h>

#include <optional>

#include "frontend/saver_delay.h"

using namespace skyvale;

TEST(SaverDelay, SecondsToTheMillisecond)
{
    struct Case {
        const char* text;
        std::optional<int32_t> ms;
    };
    // The ceiling is inclusive: 86400.000 passes and 86400.001 does not. A fourth decimal is
    // refused, not rounded.
    const Case cases[] = {
        {"0", 0},         {"3", 3000},          {"1.5", 1500},          {"0.25", 250},  {"2.001", 2001},
        {"0.001", 1},     {".5", 500},          {"3.", 3000},           {"007", 7000},  {"86400", 86400000},
        {"86400.000", 86400000},                {"86400.001", {}},      {"86401", {}},  {"1.2345", {}},
        {"", {}},         {".", {}},            {"1,5", {}},            {"-1", {}},     {" 1", {}},
        {"1e3", {}},      {"99999999999999999999", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDelayMs(c.text), c.ms) << c.text;
}
