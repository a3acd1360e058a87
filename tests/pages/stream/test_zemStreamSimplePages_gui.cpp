/*
 * Tests the units, constants and options pages of a stream on hosted windows. The ids are given
 * their values before the page is hosted; the tests then choose units or type text and look at the
 * fields, the placement of windows, the printed rows and the stored values. Three tests concern
 * what happens when a pressure unit is changed: the number is converted, the windows are placed as
 * a full layout would place them, and the text is repainted. The others fix what a page refuses,
 * and what it keeps unchanged when stored.
 */
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "pages/stream/zemStreamSimplePages.h"
#include "zemStreamPagesFixture.h"

namespace
{
using Page = zemGenericPage;

class zemStreamSimplePagesTest : public zemStreamPagesFixture
{
protected:
    // The row must exist and hold a text control; the result of the cast is used unchecked.
    static wxString FieldText(GenericPageRow* row) { return dynamic_cast<wxTextCtrl*>(row->valueControl)->GetValue(); }
};

TEST_F(zemStreamSimplePagesTest, Units_GaugeEnablesTheAtmosphereAndAPressureUnitConvertsIt)
{
    Id(1162)->GetValue()->SetUShort(0); // bar
    Id(1163)->GetValue()->SetUShort(0); // .a
    Id(1164)->GetValue()->SetDouble(1.01325);
    auto* page = Host<zemUnitsPage>(0x0100000C, "zemUnitsPage", "Units");
    // The 51 unit selections and the atmosphere, nothing else bound.
    int bound = 0;
    for (GenericPageRow* row : page->GetRows())
        bound += row->id && row->valueControl ? 1 : 0;
    EXPECT_EQ(bound, 51);
    for (uint16_t number : {1166, 1167, 1168})
        EXPECT_EQ(RowOf(page, Id(number)), nullptr) << number;

    GenericPageRow* atmos = RowOf(page, Id(1164));
    ASSERT_NE(atmos, nullptr);
    EXPECT_FALSE(atmos->valueControl->IsEnabled());
    Choose(RowOf(page, Id(1163)), 1); // .g
    EXPECT_TRUE(atmos->valueControl->IsEnabled());
    Choose(RowOf(page, Id(1163)), 0);
    EXPECT_FALSE(atmos->valueControl->IsEnabled());

    // The same pressure in another unit: 1.01325 bar is 101.325 kPa and 101325 Pa. The field has
    // to follow the choice at once.
    Choose(RowOf(page, Id(1162)), 1); // kPa
    EXPECT_EQ(FieldText(atmos), "101.325");
    Choose(RowOf(page, Id(1162)), 5); // Pa
    EXPECT_EQ(FieldText(atmos), "101325");
    Choose(RowOf(page, Id(1162)), 0);
    // Back in bar after three conversions, so a tolerance is allowed for rounding.
    EXPECT_NEAR(Id(1164)->GetValue()->GetDouble(), 1.01325, 1e-12);
}

// Where every window of the page sits, in window-tree order.
void CollectPlacement(wxWindow* window, std::vector<wxRect>& out)
{
    for (wxWindow* child : window->GetChildren())
    {
        // A hidden window is entered as an empty rectangle: it keeps its slot, so two lists stay
        // comparable, while a move that cannot be seen does not count as a difference.
        out.push_back(child->IsShown() ? child->GetRect() : wxRect());
        CollectPlacement(child, out);
    }
}

// Rectangles are relative to each window's parent, and the page itself is not in the list.
std::vector<wxRect> Placement(wxWindow* page)
{
    std::vector<wxRect> out;
    CollectPlacement(page, out);
    return out;
}

TEST_F(zemStreamSimplePagesTest, Units_AChangeLeavesEveryWindowWhereAWholeLayoutPutsIt)
{
    Id(1162)->GetValue()->SetUShort(0);
    Id(1163)->GetValue()->SetUShort(1);
    auto* page = Host<zemUnitsPage>(0x0100000C, "zemUnitsPage", "Units");
    GenericPageRow* atmos = RowOf(page, Id(1164));
    ASSERT_NE(atmos, nullptr);
    ASSERT_NE(atmos->unitsWindow, nullptr);
    // Every pressure unit (texts wider and narrower), back, then absolute and gauge.
    const std::pair<uint16_t, int> steps[] = {{1162, 1}, {1162, 2}, {1162, 3}, {1162, 4}, {1162, 5},
                                              {1162, 0}, {1163, 0}, {1163, 1}, {1162, 2}};
    // The placement is taken right after the choice, before the full layout below can correct
    // anything. If the two lists are equal, the page's own update left no window out of place.
    for (const auto& step : steps)
    {
        Choose(RowOf(page, Id(step.first)), step.second);
        const std::vector<wxRect> placed = Placement(page);
        // The units window must be at least as wide as its new text needs, or the text would be
        // cut off. Comparing placements alone would not show that.
        EXPECT_GE(atmos->unitsWindow->GetSize().x, atmos->unitsWindow->GetBestSize().x)
            << step.first << " " << step.second;
        t->frame->Layout();
        page->Layout();
        EXPECT_EQ(Placement(page), placed) << step.first << " " << step.second;
    }
}

TEST_F(zemStreamSimplePagesTest, Units_AUnitTextNeedingNoOtherRoomIsDrawnAgainWhereItIs)
{
    Id(1162)->GetValue()->SetUShort(0); // bar
    Id(1163)->GetValue()->SetUShort(1);
    Id(1164)->GetValue()->SetDouble(1.01325);
    auto* page = Host<zemUnitsPage>(0x0100000C, "zemUnitsPage", "Units");
    GenericPageRow* atmos = RowOf(page, Id(1164));
    ASSERT_NE(atmos, nullptr);
    wxWindow* units = atmos->unitsWindow;
    ASSERT_NE(units, nullptr);
    t->frame->Show();
    // Lets the paint events of the first showing pass before the counter is bound, so that they
    // are not taken for the repaint under test.
    wxYield();
    const wxRect placed = units->GetRect();
    const wxSize room = units->GetEffectiveMinSize();
    int painted = 0;
    units->Bind(wxEVT_PAINT, [&painted](wxPaintEvent& e) {
        ++painted;
        // Passes the event on to the window's own paint handling; without it the text would not be
        // drawn.
        e.Skip();
    });
    Choose(RowOf(page, Id(1162)), 1);              // kPa
    ASSERT_EQ(units->GetEffectiveMinSize(), room); // the case: no other room needed
    EXPECT_EQ(page->GetUnitsText(Id(1164)), "kPa");
    EXPECT_EQ(FieldText(atmos), "101.325");
    EXPECT_EQ(units->GetRect(), placed);
    wxYield();
    // Paints what is still marked as outdated without waiting. The count is checked as at least
    // one because the platform decides how many paint events arrive.
    units->Update();
    EXPECT_GE(painted, 1);
}

TEST_F(zemStreamSimplePagesTest, Units_ALockedPageConvertsAndStoresNothing)
{
    Id(1162)->GetValue()->SetUShort(0);
    Id(1164)->GetValue()->SetDouble(1.01325);
    auto* page = Host<zemUnitsPage>(0x0100000C, "zemUnitsPage", "Units", true);
    EXPECT_NE(page->GetReadOnlyBanner(), nullptr);
    // The choice is made although the page is locked, and Store is called without Validate, so
    // both ways of changing the unit are tried.
    Choose(RowOf(page, Id(1162)), 1);
    page->Store();
    EXPECT_EQ(Id(1162)->GetValue()->GetUShort(), 0);
    EXPECT_NEAR(Id(1164)->GetValue()->GetDouble(), 1.01325, 1e-12);
}

TEST_F(zemStreamSimplePagesTest, Constants_SixFieldsStoreTheirValues)
{
    auto* page = Host<zemConstantsPage>(0x0100000D, "zemConstantsPage", "Constants");
    ASSERT_EQ(page->GetRows().size(), 6u);
    // Rows 0 to 5 are bound to ids 1154 to 1159 in order, which lets the tests below address a
    // field by its row: gravity in row 5 is 1159.
    for (uint16_t r = 0; r < 6; ++r)
        EXPECT_EQ(page->GetRows()[r]->id, Id(uint16_t(1154 + r))) << r;
    auto* gravity = dynamic_cast<Page::zemGenericNumEdit*>(page->GetRows()[5]->valueControl);
    ASSERT_NE(gravity, nullptr);
    // Empty text and trailing letters are refused, and so are "nan" and "inf", which strtod would
    // accept as numbers.
    for (const char* text : {"", "12abc", "nan", "inf"})
    {
        // A new recorder for each text, so the count of one box belongs to that text alone.
        zemMessageRecorder boxes;
        gravity->ChangeValue(text);
        EXPECT_FALSE(page->Validate()) << text;
        ASSERT_EQ(boxes.Boxes().size(), 1u) << text;
        EXPECT_EQ(boxes.Boxes()[0].message, "Please enter a valid number!") << text;
    }
    gravity->ChangeValue("9.80665");
    ASSERT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(Id(1159)->GetValue()->GetDouble(), 9.80665);
    const std::vector<std::vector<wxString>> printed = PrintedRows(page);
    ASSERT_EQ(printed.size(), 6u);
    // The units are the ids' own texts, shown and printed as they are.
    const wxString units[2] = {"Mpa m<sup>3</sup>/kmol.K", "m/s"};
    // Rows 4 and 5 take units[0] and units[1]. The first holds markup, which must reach both the
    // label and the last printed column unchanged.
    for (int r = 4; r < 6; ++r)
    {
        ASSERT_NE(page->GetRows()[size_t(r)]->unitsWindow, nullptr) << r;
        EXPECT_EQ(page->GetRows()[size_t(r)]->unitsWindow->GetLabel(), units[r - 4]) << r;
        EXPECT_EQ(printed[size_t(r)].back(), units[r - 4]) << r;
    }
    EXPECT_EQ(page->GetRows()[2]->unitsWindow->GetLabel(), "kg/kmol") << "the id's own unit elsewhere";
}

// "Not set" shows as dashes and is stored as not set again.
TEST_F(zemStreamSimplePagesTest, Constants_NotSetStaysNotSet)
{
    // The number that stands for "not set". It has to survive the round trip through the dashes
    // exactly, hence the comparison without tolerance below.
    Id(1157)->GetValue()->SetDouble(1e38);
    auto* page = Host<zemConstantsPage>(0x0100000D, "zemConstantsPage", "Constants");
    auto* zair = dynamic_cast<Page::zemGenericNumEdit*>(page->GetRows()[3]->valueControl);
    ASSERT_NE(zair, nullptr);
    EXPECT_EQ(zair->GetText(), "--------");
    ASSERT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(Id(1157)->GetValue()->GetDouble(), 1e38);
}

TEST_F(zemStreamSimplePagesTest, Options_AnythingButOneShowsUntickedAndIsKept)
{
    Id(1144)->GetValue()->SetUShort(2); // from an edited setup
    Id(1145)->GetValue()->SetUShort(1);
    auto* page = Host<zemModeSwitchPage>(0x0100000E, "zemModeSwitchPage", "Options");
    ASSERT_EQ(page->GetRows().size(), 8u);
    // The ids are listed one by one because they are not continuous: 1148 is followed by 1151.
    const uint16_t ids[] = {1144, 1145, 1146, 1147, 1148, 1151, 1152, 1153};
    for (size_t r = 0; r < 8; ++r)
        EXPECT_EQ(page->GetRows()[r]->id, Id(ids[r])) << r;
    auto* box = dynamic_cast<Page::zemGenericCheckbox*>(page->GetRows()[0]->valueControl);
    ASSERT_NE(box, nullptr);
    // The qualified call asks the base checkbox for its tick, whereas the plain GetValue below
    // returns the number the page will store. For a value of 2 they differ: no tick, yet 2 is
    // kept.
    EXPECT_FALSE(box->zemHtmlCheckbox::GetValue());
    EXPECT_EQ(box->GetValue(), 2) << "the page reads the value it keeps";
    const auto rows = PrintedRows(page);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0][1], "[ ]");
    EXPECT_EQ(rows[1][1], "[X]");
    // Stored without a click, so the odd 2 must come back as it was and not be turned into 0.
    page->Store();
    EXPECT_EQ(Id(1144)->GetValue()->GetUShort(), 2) << "neither ticked nor unticked: kept until clicked";
    EXPECT_EQ(Id(1145)->GetValue()->GetUShort(), 1);
}
} // namespace
