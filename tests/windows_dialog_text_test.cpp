#include <gtest/gtest.h>

#include <string>

#include "windows/logic/dialog_text.h"

using namespace skyvale;

namespace {

// The dialog draws the number the edit control's conversion gives, or refuses it with
// the range message; -1 stands for a refusal.
TEST(TypedNumber, ConvertsLikeTheEditControlAndReadsLikeEveryFrontEnd)
{
    struct Case {
        const char* text;
        int32_t drawn;
    };
    const Case cases[] = {
        {"12345", 12345}, {"", 0},      {"0", 0},          {"32767", 32767},    {"32768", -1},
        {"  42", 42},     {"-1", -1},   {"+7", 7},         {"12a3", 12},        {"abc", 0},
        {"007", 7},       {"- 5", 0},   {"-0", 0},         {"000001", 1},       {"0000032768", -1},
        {"99999999999", -1},            {"-99999999999", -1},                   {nullptr, 0},
    };
    for (const Case& c : cases) {
        const ImageNumberReading reading = readTypedImageNumber(c.text);
        const char* const shown = c.text ? c.text : "(null)";
        if (c.drawn < 0) {
            EXPECT_EQ(reading.status, ImageNumberStatus::outOfRange) << '"' << shown << '"';
        } else {
            EXPECT_EQ(reading.status, ImageNumberStatus::number) << '"' << shown << '"';
            EXPECT_EQ(reading.number, c.drawn) << '"' << shown << '"';
        }
    }
}

// The module's path as the system gives it, every UTF-16 unit kept: a Latin-1 letter, one
// that no code page with it has, and a pair of surrogates.
TEST(ResourceAddress, KeepsTheWidePathAsItIs)
{
    const std::u16string address = resourceAddress(u"C:\\\u65E5\u672C\\Sky\u00E9 \U0001F30C.scr", 110);
    const std::u16string expected = u"res://C:\\\u65E5\u672C\\Sky\u00E9 \U0001F30C.scr/#110";
    EXPECT_EQ(address, expected);
}

TEST(AboutStream, HandsOutThePiecesThenEnds)
{
    const uint8_t document[10] = {'{', '\\', 'r', 't', 'f', '1', ' ', 'x', '}', 0};
    AboutTextCursor cursor{document, 9, 0};
    uint8_t buffer[8] = {};
    int32_t got = -1;
    EXPECT_EQ(streamAboutPiece(cursor, buffer, 4, got), 0);
    EXPECT_EQ(got, 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), "{\\rt");
    EXPECT_EQ(streamAboutPiece(cursor, buffer, 8, got), 0);
    EXPECT_EQ(got, 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "f1 x}");
    EXPECT_EQ(cursor.position, 9u);
    got = -1;
    EXPECT_EQ(streamAboutPiece(cursor, buffer, 8, got), 1);
    EXPECT_EQ(got, 0);

    AboutTextCursor empty{document, 0, 0};
    EXPECT_EQ(streamAboutPiece(empty, buffer, 8, got), 1);
    EXPECT_EQ(got, 0);
}

} // namespace
