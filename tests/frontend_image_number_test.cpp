#include <gtest/gtest.h>

#include <string>

#include "frontend/image_number.h"
#include "skyvale/skyvale.h"

using namespace skyvale;

namespace {

// Every front end reads numbers through this one reader: what it takes, and what kind
// of mistake the rest is.
TEST(ImageNumber, DigitsOnlyWithAnyLeadingZeros)
{
    constexpr auto number = ImageNumberStatus::number;
    constexpr auto notANumber = ImageNumberStatus::notANumber;
    constexpr auto outOfRange = ImageNumberStatus::outOfRange;
    const struct {
        std::string text;
        ImageNumberStatus status;
        int32_t number;
    } cases[] = {
        {"0", number, 0},
        {"12345", number, 12345},
        {"32767", number, 32767},
        {"000001", number, 1},
        {"00042", number, 42},
        {"000000000000000000032767", number, 32767},
        {"32768", outOfRange, 0},
        {"0032768", outOfRange, 0},
        {"99999999999999999999999999", outOfRange, 0}, // no overflow at any length
        {"-1", outOfRange, 0},
        {"-0", outOfRange, 0},
        {"-99999999999", outOfRange, 0},
        {"", notANumber, 0},
        {"-", notANumber, 0},
        {"abc", notANumber, 0},
        {"12a", notANumber, 0},
        {"99999999999x", notANumber, 0}, // too large, but not a number at all
        {"+5", notANumber, 0},
        {"--5", notANumber, 0},
        {"-5a", notANumber, 0},
        {" 7", notANumber, 0},
        {"7 ", notANumber, 0},
        {"1.5", notANumber, 0},
        {"1e3", notANumber, 0},
        {"0x10", notANumber, 0},
        {"1-3", notANumber, 0},
        {"1,2", notANumber, 0},
        {std::string("1\0", 2), notANumber, 0},
        {"\xd9\xa3", notANumber, 0}, // a digit of another script
    };
    for (const auto& c : cases) {
        const ImageNumberReading reading = readImageNumber(c.text);
        EXPECT_EQ(reading.status, c.status) << '"' << c.text << '"';
        EXPECT_EQ(reading.number, c.number) << '"' << c.text << '"';
    }
}

TEST(ImageNumber, ErrorsSayWhichMistakeItIs)
{
    EXPECT_EQ(imageNumberError(readImageNumber("40000"), "40000"), imageRangeMessage);
    EXPECT_EQ(imageNumberError(readImageNumber("-3"), "-3"), imageRangeMessage);
    EXPECT_EQ(imageNumberError(readImageNumber("12a"), "12a"), "'12a' is not an image number");
    // The text as the caller shows it, escaped or not.
    EXPECT_EQ(imageNumberError(readImageNumber("\x1b"), "\\x1b"), "'\\x1b' is not an image number");
}

} // namespace
