/*
 * Checks that a number found in the given list moves up by one until it is free, in whatever order
 * the list is, with 0 after 32767.
 */
#include <gtest/gtest.h>

#include "frontend/picture_number.h"

using namespace skyvale;

namespace {

TEST(PictureNumber, StepsPastTheNumbersOnShow)
{
    EXPECT_EQ(distinctImageNumber(4711, {}), 4711);
    EXPECT_EQ(distinctImageNumber(4711, {12, 4712}), 4711);
    EXPECT_EQ(distinctImageNumber(4711, {4711}), 4712);
    EXPECT_EQ(distinctImageNumber(4711, {4712, 4711, 4713}), 4714);
    EXPECT_EQ(distinctImageNumber(32767, {32767}), 0); // wraps within the catalogue
    EXPECT_EQ(distinctImageNumber(32766, {32766, 32767, 0}), 1);
}

} // namespace
