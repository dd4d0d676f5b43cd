#include <gtest/gtest.h>

#include "windows/logic/dialog_placement.h"

using namespace skyvale;

namespace {

TEST(ConfigDialogPlacement, GrowsToASceneSizedClientAndCentres)
{
    // A 440 x 130 window with a 434 x 101 client on a 1024 x 738 work area.
    const PixelRect work{0, 0, 1024, 738};
    EXPECT_EQ(placeConfigDialog(work, 440, 130, 434, 101), (WindowPlacement{189, 114, 646, 509}));

    // Work area not at the origin; odd differences truncate toward zero.
    const PixelRect shifted{100, 50, 1125, 800};
    EXPECT_EQ(placeConfigDialog(shifted, 440, 130, 434, 101), (WindowPlacement{289, 170, 646, 509}));

    // A client already larger than the scene keeps the window's size.
    EXPECT_EQ(placeConfigDialog(work, 900, 700, 890, 670), (WindowPlacement{62, 19, 900, 700}));

    // On a small work area y is held at its top while x may go negative;
    // -101 / 2 truncates to -50.
    const PixelRect small{0, 20, 545, 420};
    EXPECT_EQ(placeConfigDialog(small, 440, 130, 434, 101), (WindowPlacement{-50, 20, 646, 509}));
}

} // namespace
