// The equation helper and Format Cells over a sheet model, as the grid
// opens them.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/zemCustomCalcEquationDlg.h"
#include "customcalc/sheet/zemCustomCalcFormatDlg.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcEngine.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemCalcTestUnit.h"
#include "zemDialogAnswer.h"
#include "zemTestSupport.h"

namespace
{
// Both tests work on one engine whose sheet is reached by reference, so what a dialog writes can
// be read straight from the model. The frame exists only where a display is available, which is
// why each test starts with ZEM_REQUIRE_GUI before using it as a parent.
class EditDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (zemTestGuiAvailable())
        {
            frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(0, 0), wxSize(600, 400));
            frame->Show();
        }
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        // Destroy only queues a top-level window for deletion; the idle pass carries it out. Doing
        // it here deletes windows while the engine, a member of the fixture, still exists.
        if (wxTheApp)
            wxTheApp->ProcessIdle();
    }
    // Hands the button event straight to the dialog, so its handler has run by the time Press
    // returns. No mouse is involved, and whether the button is enabled plays no part.
    static void Press(wxDialog* dialog, int id)
    {
        wxCommandEvent e(wxEVT_BUTTON, id);
        e.SetEventObject(dialog->FindWindow(id));
        dialog->GetEventHandler()->ProcessEvent(e);
    }
    // Rows and columns count from 0 and both ends belong to the block: Block(2, 2, 4, 4) is 3 x 3
    // cells.
    static zemCustomCalcRange Block(int r0, int c0, int r1, int c1) { return {r0, c0, r1, c1}; }

    zemCalcTestUnit unit;
    // Members are initialised in the order they are declared: the engine needs the unit, and the
    // two references below need the engine. Keep this order.
    zemCustomCalcEngine engine{unit.Get()};
    zemCustomCalcSheet& sheet = engine.Sheet();
    zemCustomCalcTestMode& testMode = engine.TestMode();
    wxFrame* frame = nullptr;
};
} // namespace

TEST_F(EditDialogs, Equation_TitleLogicalListAndOneUndoEntryOrNone)
{
    ZEM_REQUIRE_GUI();
    int closed = 0;
    auto* dlg = new zemCustomCalcEquationDlg(frame, engine, "Sheet 1", 6, 2);
    // The weak reference turns null when the window is deleted, so the test can ask about the
    // dialog after its pointer has become useless.
    wxWeakRef<wxWindow> alive(dlg);
    dlg->SetOnClosed([&closed] { ++closed; });
    dlg->Show();
    EXPECT_EQ("Equation Helper: Sheet 1", dlg->GetTitle());
    // Row 6 and column 2 count from 0, which gives column C and row 7.
    EXPECT_EQ("C7", dlg->GetCurrentCell()->GetLabel());
    EXPECT_EQ("", dlg->GetEquationBox()->GetValue());
    EXPECT_TRUE(dlg->IsLocked());
    EXPECT_EQ("Logical", dlg->GetCategoryChoice()->GetStringSelection());
    std::vector<wxString> listed;
    for (long i = 0; i < dlg->GetFunctionList()->GetItemCount(); ++i)
        listed.push_back(dlg->GetFunctionList()->GetItemText(i));
    EXPECT_EQ((std::vector<wxString>{"IF", "ELSE", "THEN", "AND", "OR", "NOT"}), listed);

    // Typing shows the check at once; OK unchanged adds nothing.
    dlg->GetEquationBox()->SetValue("=");
    EXPECT_EQ("Error: Unexpected end of equation.", dlg->GetStatus()->GetLabel());
    dlg->GetEquationBox()->SetValue("");
    // The box holds the empty text the cell started with, so there is nothing to apply. Position
    // -1 means that no undo entry exists; the first entry makes it 0.
    EXPECT_FALSE(dlg->ApplyEquation());
    EXPECT_EQ(-1, sheet.GetUndoPosition());

    dlg->GetEquationBox()->SetValue("=A1+1");
    Press(dlg, wxID_OK);
    EXPECT_EQ(1, closed);
    EXPECT_EQ(0, sheet.GetUndoPosition());
    ASSERT_NE(nullptr, sheet.GetCell(6, 2));
    EXPECT_EQ("=A1+1", sheet.GetCell(6, 2)->text);
    EXPECT_EQ("", sheet.GetUndoEntries()[0].before.at(0).text);
    // The closed callback has already run during Press, but the dialog object lives until this
    // idle pass deletes it.
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(alive);

    // Cancel writes nothing.
    auto* again = new zemCustomCalcEquationDlg(frame, engine, "Sheet 1", 6, 2);
    again->SetOnClosed([&closed] { ++closed; });
    EXPECT_EQ("=A1+1", again->GetEquationBox()->GetValue());
    again->GetEquationBox()->SetValue("=A1+5");
    Press(again, wxID_CANCEL);
    EXPECT_EQ(2, closed);
    EXPECT_EQ("=A1+1", sheet.GetCell(6, 2)->text);
    // Still 0, the entry made by the OK above; Cancel added no second one.
    EXPECT_EQ(0, sheet.GetUndoPosition());
}

TEST_F(EditDialogs, Format_UndeterminedBoldAndMixedKeptOutlineOnOK)
{
    ZEM_REQUIRE_GUI();
    zemCustomCalcCell* a1 = sheet.CreateCell(0, 0);
    // The two cells share the 0x04 flag and differ in 0x40, 0x01 and 0x02, and only one has a
    // border width set. Properties that differ must show as undetermined or "Mixed", while the
    // vertical alignment, which agrees, shows its value.
    a1->formatFlags = 0x40 | 0x01 | 0x04;
    zemCustomCalcCell* b2 = sheet.CreateCell(1, 1);
    b2->formatFlags = 0x02 | 0x04;
    b2->borderWidth = 3;
    {
        zemCustomCalcFormatDlg dlg(frame, sheet, {Block(0, 0, 1, 1)});
        EXPECT_EQ("Format Cells", dlg.GetTitle());
        EXPECT_EQ(wxCHK_UNDETERMINED, dlg.GetBold()->Get3StateValue());
        EXPECT_EQ(wxCHK_UNCHECKED, dlg.GetItalic()->Get3StateValue());
        EXPECT_EQ(4u, dlg.GetHorizontal()->GetCount());
        EXPECT_EQ("Mixed", dlg.GetHorizontal()->GetStringSelection());
        EXPECT_EQ("Top", dlg.GetVertical()->GetStringSelection());
        EXPECT_EQ("Mixed", dlg.GetWidth()->GetStringSelection());
        EXPECT_EQ("None", dlg.GetPresets()->GetStringSelection());
        EXPECT_TRUE(dlg.GetTextColourOption()->GetValue());
        // Nothing was chosen, so applying must report no change. Writing a "Mixed" state back
        // would level the two cells, and visiting the two empty cells of the block could create
        // records; the checks below cover both.
        EXPECT_FALSE(dlg.ApplyFormat());
    }
    EXPECT_EQ(0x40 | 0x01 | 0x04, a1->formatFlags);
    EXPECT_EQ(0x02 | 0x04, b2->formatFlags);
    EXPECT_EQ(3, b2->borderWidth);
    EXPECT_EQ(2u, sheet.GetUsedCount());
    EXPECT_EQ(-1, sheet.GetUndoPosition());

    // "Outline" on 3 x 3 through the modal run: one entry, corners and no inner lines.
    zemDialogAnswer<zemCustomCalcFormatDlg> answer([](zemCustomCalcFormatDlg& d) {
        d.GetPresets()->SetSelection(2);
        wxCommandEvent e(wxEVT_COMBOBOX, zemCustomCalcFormatDlg::ID_PRESETS);
        // SetSelection changes the control without sending an event, so the dialog learns of the
        // preset only through this one.
        d.GetEventHandler()->ProcessEvent(e);
        EXPECT_EQ(wxCHK_CHECKED, d.GetEdgeBox(zemCustomCalcFormatDlg::BOX_LEFT)->Get3StateValue());
        EXPECT_EQ(wxCHK_UNCHECKED, d.GetEdgeBox(zemCustomCalcFormatDlg::BOX_VERTICAL)->Get3StateValue());
        return wxID_OK;
    });
    zemCustomCalcFormatDlg outline(frame, sheet, {Block(2, 2, 4, 4)});
    EXPECT_EQ(wxID_OK, outline.ShowModal());
    EXPECT_EQ(0, sheet.GetUndoPosition());
    ASSERT_NE(nullptr, sheet.GetCell(2, 2));
    EXPECT_EQ(0x01 | 0x04, sheet.GetCell(2, 2)->borderEdges);
    EXPECT_EQ(nullptr, sheet.GetCell(3, 3)); // the centre keeps no record
    // A 3 x 3 block has 9 cells; the outline touches all but the centre, which leaves 8.
    EXPECT_EQ(8u, outline.GetChangedCells().size());
}
