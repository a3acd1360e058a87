#include <gtest/gtest.h>

#include "common/widgets/zemWindowPlace.h"

// Regression: windows opened partly below the screen or past its edge.
TEST(zemWindowPlace, FitIntoArea_MovesThenCutsIntoTheWorkArea)
{
    const wxRect area(0, 0, 1280, 994); // a 1280 x 1024 display less a 30-pixel panel
    const struct
    {
        const char* what;
        wxRect wanted, area, fitted;
    } cases[] = {
        {"inside: unchanged", {100, 200, 480, 150}, area, {100, 200, 480, 150}},
        {"below the bottom: moved up", {100, 900, 480, 150}, area, {100, 844, 480, 150}},
        {"past the right edge: moved left", {1000, 100, 480, 150}, area, {800, 100, 480, 150}},
        {"above and left of it: moved in", {-50, -20, 480, 150}, area, {0, 0, 480, 150}},
        {"larger: cut to the area", {300, 300, 2000, 1200}, area, {0, 0, 1280, 994}},
        {"on a second display", {3000, 900, 480, 150}, {1280, 0, 1920, 1050}, {2720, 900, 480, 150}},
        {"a panel on the left", {0, 10, 480, 150}, {48, 0, 1232, 1024}, {48, 10, 480, 150}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fitted, zemFitIntoArea(c.wanted, c.area)) << c.what;
}

TEST(zemWindowPlace, CentredInArea_OverTheOwnerUnlessThatLeavesTheArea)
{
    const wxRect area(0, 0, 1280, 994);
    EXPECT_EQ(wxRect(340, 362, 600, 300), zemCentredInArea(wxRect(140, 212, 1000, 600), wxSize(600, 300), area));
    // An owner low on the screen: the window rises to the area's bottom.
    EXPECT_EQ(wxRect(340, 694, 600, 300), zemCentredInArea(wxRect(140, 800, 1000, 600), wxSize(600, 300), area));
}
