/*
 * Drives the hosted stream meter pages the way a user would and compares rows, fields and stored
 * ids with what is expected. A test first puts values into the unit's ids, then hosts the page,
 * picks list entries or types into fields, and reads back which rows are shown or enabled. Where
 * storing matters, Validate comes before Store and the id is read last. The correction dialog is
 * answered by a hook, so its tests run without a user.
 */
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "pages/stream/zemStreamMeterPages.h"
#include "ui/controls/zemLinearCorrDlg.h"
#include "zemDialogAnswer.h"
#include "zemStreamPagesFixture.h"

namespace
{
using Page = zemGenericPage;
constexpr double kNoValue = 1e38;

class zemStreamMeterPagesTest : public zemStreamPagesFixture
{
protected:
    zemIdType* Named(const wxString& name) { return t->unit->GetIdManager()->FindByName(name, true); }
    zemIdType* PointX(int k) { return Named(wxString::Format("id_spv_flow_lin_Xn%d", k)); }
    zemIdType* PointY(int k) { return Named(wxString::Format("id_spv_flow_lin_Yn%d", k)); }
    // Finds a row by its button's label, as such a row is not looked up by an id here. The button
    // may sit in either window of the row; an empty slot is harmless because a dynamic_cast of
    // null gives null. The first match wins, and null means no such button.
    static GenericPageRow* ButtonRow(zemGenericPage* page, const wxString& label)
    {
        for (GenericPageRow* row : page->GetRows())
            for (wxWindow* w : {row->firstWindow, row->valueControl})
                if (auto* button = dynamic_cast<wxButton*>(w))
                    if (button->GetLabel() == label)
                        return row;
        return nullptr;
    }
    static bool Shown(GenericPageRow* row) { return !GenericPageRow::IsHidden(row); }
    // A missing row or one without a value control counts as not enabled, so true also proves that
    // the control is there.
    static bool Enabled(GenericPageRow* row) { return row && row->valueControl && row->valueControl->IsEnabled(); }
    zemFlowRateSettings* FlowPage(bool readOnly = false)
    {
        return Host<zemFlowRateSettings>(0x01000017, "zemFlowRateSettings", "Flow Rate and Totals", readOnly);
    }
};

TEST_F(zemStreamMeterPagesTest, FlowRate_TheCorrectionListShowsItsPoints)
{
    Id(81)->GetValue()->SetUShort(0);
    zemFlowRateSettings* page = FlowPage();
    GenericPageRow* calculate = ButtonRow(page, "Calculate");
    ASSERT_NE(calculate, nullptr);
    // Past "None", list entry n stands for n + 1 points: entry 3 is "4 Point". The last case goes
    // back to 0 on the same page, so rows that were shown must hide again.
    const struct
    {
        int item; // "None", "2 Point" ... "20 Point"
        int points;
    } cases[] = {{0, 0}, {1, 2}, {3, 4}, {19, 20}, {0, 0}};
    for (const auto& c : cases)
    {
        Choose(RowOf(page, Id(81)), c.item);
        EXPECT_EQ(Shown(calculate), c.points > 0) << c.item;
        EXPECT_EQ(Shown(RowOf(page, Id(82))), c.points > 0) << c.item;
        // Goes past the chosen count on purpose: with 4 points, rows 0 to 3 must be shown and
        // those from 4 on hidden.
        for (int k = 0; k < zemCORRECTION_POINTS; ++k)
        {
            EXPECT_EQ(Shown(RowOf(page, PointX(k))), k < c.points) << c.item << " point " << k;
            EXPECT_EQ(Shown(RowOf(page, PointY(k))), k < c.points) << c.item << " point " << k;
        }
        // The list itself must stay in view even at "None", or the choice could not be changed
        // back.
        EXPECT_TRUE(Shown(RowOf(page, Id(81))));
    }
}

TEST_F(zemStreamMeterPagesTest, FlowRate_LimitsAcceptAnyNumberTypedOrHeld)
{
    // Regression: Hi Q and Lo Q were bound to 0..100 and QMax, QMin to 0 and
    // above, so a setup holding Hi Q 110 showed it and the page could not be left.
    const struct
    {
        uint16_t id;
        const char* text;
        double stored;
        bool typed; // typed into the field, else held by the setup when the page opens
    } cases[] = {
        {125, "150", 150, true},   {126, "-5", -5, true},       {123, "-1", -1, true},
        {124, "-0.1", -0.1, true}, {124, "30000", 30000, true}, // QMin above QMax
        {125, "110", 110, false},  {126, "-20", -20, false},    {123, "-3", -3, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(wxString::Format("%u %s", unsigned(c.id), c.text));
        // Set anew in each round because the rounds share one unit and some store another value in
        // 123. It must come before the held value below, which may be for 123 itself, and it is
        // the 25000 that the typed 30000 exceeds.
        Id(123)->GetValue()->SetDouble(25000);
        if (!c.typed)
            Id(c.id)->GetValue()->SetDouble(c.stored);
        zemFlowRateSettings* page = FlowPage();
        GenericPageRow* row = RowOf(page, Id(c.id));
        ASSERT_NE(row, nullptr);
        auto* field = dynamic_cast<wxTextCtrl*>(row->valueControl);
        ASSERT_NE(field, nullptr);
        // ChangeValue sends no text event, so the page meets the new text when it validates and
        // stores.
        if (c.typed)
            field->ChangeValue(c.text);
        else
            EXPECT_EQ(field->GetValue(), c.text);
        // Must exist before Validate so that a message box would be recorded; an empty list shows
        // that the number was accepted silently.
        zemMessageRecorder boxes;
        EXPECT_TRUE(page->Validate());
        EXPECT_TRUE(boxes.Boxes().empty());
        page->Store();
        EXPECT_DOUBLE_EQ(Id(c.id)->GetValue()->GetDouble(), c.stored);
        // The next round hosts a page of its own, which has to open with that round's values.
        page->DestroyPage();
    }
}

TEST_F(zemStreamMeterPagesTest, FlowRate_CalculateWritesTheDialogsPointsBack)
{
    Id(123)->GetValue()->SetDouble(1000);
    Id(81)->GetValue()->SetUShort(3); // 4 Point
    // Fills the points past the fourth too, so that clearing them later is a visible change: point
    // 5 starts at 60 and point 3 at 40 with 0.75.
    for (int k = 0; k < zemCORRECTION_POINTS; ++k)
    {
        PointX(k)->GetValue()->SetDouble(10.0 * (k + 1));
        PointY(k)->GetValue()->SetDouble(0.25 * k);
    }
    PointX(1)->GetValue()->SetDouble(0); // a point of zeros is cleared
    PointY(1)->GetValue()->SetDouble(0);
    zemFlowRateSettings* page = FlowPage();

    // Texts copied while the dialog is alive, for checks after it has closed. Inside this test the
    // name hides the fixture's Shown function.
    struct Shown
    {
        wxString firstResult, lastResult, firstReference;
    } shown;
    // Captured by reference, so one answer object can cancel the first dialog and accept the
    // second.
    bool accept = true;
    zemDialogAnswer<zemLinearCorrDlg> answer{[&](zemLinearCorrDlg& dialog) {
        shown = {dialog.GetResultField(0)->GetValue(), dialog.GetResultField(3)->GetValue(),
                 dialog.GetReferenceField(0)->GetValue()};
        // Row index 2 of a four-point dialog is point 3 - 2 = 1, the one set to zeros above.
        dialog.GetResultField(2)->ChangeValue("12.5"); // point 1
        dialog.GetErrorField(2)->ChangeValue("-0.5");
        // The fields are already edited here, so the cancelled round shows that typed values are
        // dropped too.
        if (!accept)
            return wxID_CANCEL;
        // The OK click is sent by hand so that the dialog's own handling of it runs before the
        // answer is returned.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(dialog.FindWindow(wxID_OK));
        dialog.GetEventHandler()->ProcessEvent(ok);
        return wxID_OK;
    }};

    accept = false;
    wxCommandEvent click;
    page->OnCalculate(click);
    ASSERT_EQ(answer.titles.size(), 1u);
    EXPECT_EQ(PointX(1)->GetValue()->GetDouble(), 0.0) << "Cancel writes nothing";
    // Point 5 lies past the four points in use and still holds 10 * (5 + 1), so cancelling does
    // not clear the rest either.
    EXPECT_EQ(PointX(5)->GetValue()->GetDouble(), 60.0);

    accept = true;
    Id(81)->GetValue()->SetUShort(3);
    page->OnCalculate(click);
    ASSERT_EQ(answer.titles.size(), 2u);
    EXPECT_EQ(shown.firstResult, "40") << "row 1 holds point 3";
    EXPECT_EQ(shown.lastResult, "10") << "row 4 holds point 0";
    // 40 percent of the 1000 in id 123 is 400; divided by 1.0075 for the error of 0.75 percent
    // this gives about 397.02. The same Format makes both texts comparable.
    EXPECT_EQ(shown.firstReference, zemLinearCorrection::Format(40.0 / 100 * 1000 / (0.75 / 100 + 1)));
    EXPECT_EQ(PointX(0)->GetValue()->GetDouble(), 10.0);
    EXPECT_EQ(PointX(1)->GetValue()->GetDouble(), 12.5);
    EXPECT_EQ(PointY(1)->GetValue()->GetDouble(), -0.5);
    EXPECT_EQ(PointX(3)->GetValue()->GetDouble(), 40.0);
    EXPECT_EQ(PointY(3)->GetValue()->GetDouble(), 0.75);
    // These held 50 and more before; OK replaces the points past the count with the "no value"
    // number.
    for (int k = 4; k < zemCORRECTION_POINTS; ++k)
    {
        EXPECT_EQ(PointX(k)->GetValue()->GetDouble(), kNoValue) << k;
        EXPECT_EQ(PointY(k)->GetValue()->GetDouble(), kNoValue) << k;
    }
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(RowOf(page, PointX(1))->valueControl)->GetValue(), "12.5")
        << "the field shows what was written";
}

TEST_F(zemStreamMeterPagesTest, FlowRate_CalculateOnAReadOnlyPageWritesNothing)
{
    Id(81)->GetValue()->SetUShort(3);
    PointX(0)->GetValue()->SetDouble(10);
    zemFlowRateSettings* page = FlowPage(true);
    // Cancels if a dialog should open after all, so a failing run ends instead of waiting for
    // input.
    zemDialogAnswer<zemLinearCorrDlg> answer{[](zemLinearCorrDlg&) { return wxID_CANCEL; }};
    wxCommandEvent click;
    page->OnCalculate(click);
    // Regression: the points were written although the banner says changes are ignored.
    EXPECT_TRUE(answer.titles.empty());
    EXPECT_EQ(PointX(0)->GetValue()->GetDouble(), 10.0);
    // Point 5 was given no value by this test, so the check is that the clearing of unused points
    // did not run.
    EXPECT_EQ(PointX(5)->GetValue()->GetDouble() == kNoValue, false);
}

TEST_F(zemStreamMeterPagesTest, Ultrasonic_OneMeterTypeAndTheIsoPanelFollowsTheMethod)
{
    Id(68)->GetValue()->SetUShort(0);
    Id(73)->GetValue()->SetUShort(0);
    auto* page = Host<zemUltrasonicPage>(0x0100001D, "zemUltrasonicPage", "Ultrasonic");
    auto* type = dynamic_cast<Page::zemGenericComboBox*>(RowOf(page, Id(68))->valueControl);
    ASSERT_NE(type, nullptr);
    // The one type and the stored 0, which it does not carry.
    ASSERT_EQ(type->GetCount(), 2u);
    EXPECT_EQ(type->GetString(0), "VELTRANOX T36");
    EXPECT_EQ(type->GetText(), "0");
    GenericPageRow* iso = nullptr;
    // The panel is looked up by the type of its control, taken from the value control or, where
    // that is null, from the row's first window. If several rows matched, the last would be kept.
    for (GenericPageRow* row : page->GetRows())
        if (dynamic_cast<Page::zemGenericRolldownPanel*>(row->valueControl ? row->valueControl : row->firstWindow))
            iso = row;
    ASSERT_NE(iso, nullptr);
    EXPECT_FALSE(Shown(iso));
    Choose(RowOf(page, Id(73)), 1); // ISO:17089
    EXPECT_TRUE(Shown(iso));
    Choose(RowOf(page, Id(73)), 0);
    EXPECT_FALSE(Shown(iso));
    // The stored 0 must pass validation although the list has no meter type for it; otherwise the
    // page could not be left before a type is picked.
    ASSERT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(Id(68)->GetValue()->GetUShort(), 0) << "a stored 0 is kept until a type is picked";
}

// The two pages share a layout over their own ids.
TEST_F(zemStreamMeterPagesTest, PressureAndTemperature_SensorsShowTheCalibrationAndSelect4StaysDisabled)
{
    // The first id of the pressure page and of the temperature page. The other ids are reached by
    // offset: first + 12 is 139 on one and 157 on the other.
    for (uint16_t first : {127, 145})
    {
        SCOPED_TRACE(first);
        Id(first)->GetValue()->SetUShort(0);
        zemGenericPage* page = first == 127
                                   ? static_cast<zemGenericPage*>(Host<zemPressurePage>(0x01000013, "zemPressurePage"))
                                   : Host<zemTemperaturePage>(0x01000014, "zemTemperaturePage");
        GenericPageRow* range = RowOf(page, Id(uint16_t(first + 12)));
        GenericPageRow* offset = RowOf(page, Id(uint16_t(first + 13)));
        ASSERT_NE(range, nullptr);
        ASSERT_NE(offset, nullptr);
        EXPECT_FALSE(Shown(range));
        EXPECT_FALSE(Shown(offset));
        int shownBound = 0;
        // Counts rows that have both an id and a value control and are not hidden, so captions and
        // the two hidden calibration rows do not add to the 16.
        for (GenericPageRow* row : page->GetRows())
            shownBound += row->id && row->valueControl && Shown(row) ? 1 : 0;
        EXPECT_EQ(shownBound, 16) << "rows 0 to 7 and the Advanced panel's";
        GenericPageRow* select4 = RowOf(page, Id(uint16_t(first + 11)));
        EXPECT_FALSE(Enabled(select4));
        EXPECT_TRUE(Enabled(RowOf(page, Id(uint16_t(first + 10)))));
        Choose(RowOf(page, Id(first)), 1); // 1 Sensor
        EXPECT_TRUE(Shown(range));
        EXPECT_TRUE(Shown(offset));
        // Checked again after the sensor is chosen, because that choice shows other rows and must
        // not enable this one.
        EXPECT_FALSE(Enabled(select4));
        EXPECT_EQ(RowOf(page, Id(uint16_t(first + 5)))->id->GetUniqueName().EndsWith("_keypad"), true);
    }
}

TEST_F(zemStreamMeterPagesTest, GeneralCalculations_SourcesEnableTheirFieldsAndAllElevenPrint)
{
    Id(1137)->GetValue()->SetUShort(0);
    // Starts at 1 so that the deviation field opens enabled and the later choice of 0 is seen to
    // disable it.
    Id(1141)->GetValue()->SetUShort(1);
    // The "no value" number, which the field shows as dashes.
    Id(1138)->GetValue()->SetDouble(1e38);
    Id(1142)->GetValue()->SetDouble(3.5);
    auto* page = Host<zemGeneralCalculations>(0x0100000F, "zemGeneralCalculations", "General Calculations");
    EXPECT_TRUE(Enabled(RowOf(page, Id(1138))));
    Choose(RowOf(page, Id(1137)), 1); // AGA 8
    EXPECT_FALSE(Enabled(RowOf(page, Id(1138))));
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(RowOf(page, Id(1138))->valueControl)->GetValue(), "--------");
    EXPECT_TRUE(Enabled(RowOf(page, Id(1142))));
    Choose(RowOf(page, Id(1141)), 0); // No
    EXPECT_FALSE(Enabled(RowOf(page, Id(1142))));
    // One choice governs two fields, 1142 and 1143, so both are checked.
    EXPECT_FALSE(Enabled(RowOf(page, Id(1143))));
    Choose(RowOf(page, Id(1139)), 2); // GPA 2172:1996
    EXPECT_FALSE(Enabled(RowOf(page, Id(1140))));

    // A disabled field still validates and stores.
    auto* deviation = dynamic_cast<wxTextCtrl*>(RowOf(page, Id(1142))->valueControl);
    deviation->ChangeValue("x");
    {
        // The block ends the recorder before the valid text is tried, and exactly one box means
        // that validation does not report the same field twice.
        zemMessageRecorder boxes;
        EXPECT_FALSE(page->Validate());
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].message, "Please enter a valid number!");
    }
    deviation->ChangeValue("0.25");
    ASSERT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(Id(1142)->GetValue()->GetDouble(), 0.25);
    // Counted while several fields are disabled, so being disabled does not keep a row out of the
    // print.
    EXPECT_EQ(PrintedRows(page).size(), 11u);
}
} // namespace
