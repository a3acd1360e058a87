/*
 * Checks that a page record hands out its icon itself at the icon's own size and a scaled copy at
 * any other; it needs a GUI.
 */
#include <gtest/gtest.h>

#include <wx/image.h>

#include "common/plugin/zemPageClassInfo.h"
#include "zemTestSupport.h"

TEST(zemPageClassInfo, GetBitmap_SharesAtOwnSizeAndScalesOtherwise)
{
    ZEM_REQUIRE_GUI();
    wxImage image(16, 8);
    image.SetRGB(wxRect(0, 0, 16, 8), 10, 20, 30);
    // One odd pixel at the top left; the colour is read back at the far corner, out of its reach.
    image.SetRGB(0, 0, 200, 100, 50);
    const wxBitmap icon(image);
    zemPageClassInfo* r = CPageClassInfo::Create(1, nullptr, "zemPage", "Page", icon, "", 0, false);

    const wxBitmap same = r->GetBitmap(16, 8);
    EXPECT_TRUE(same.IsSameAs(icon));

    const wxBitmap scaled = r->GetBitmap(32, 16);
    ASSERT_TRUE(scaled.IsOk());
    EXPECT_EQ(scaled.GetWidth(), 32);
    EXPECT_EQ(scaled.GetHeight(), 16);
    EXPECT_FALSE(scaled.IsSameAs(icon));
    const wxImage back = scaled.ConvertToImage();
    EXPECT_EQ(back.GetRed(31, 15), 10);
    EXPECT_EQ(back.GetBlue(31, 15), 30);

    r->Release();
}
