/*
 * Checks the dialog that edits when a calculation sheet runs and which password guards it, and the
 * prompt that later asks for that password. Most tests fill a block, build the dialog over it,
 * drive its controls with made-up events and read the block once the dialog has written back.
 * Choices that change the rows go through Choose, because a selection set from code sends no event
 * and the rows would not follow. The modal paths are answered by a zemDialogAnswer that must be
 * alive before the dialog runs, and a recorder collects the message boxes.
 */
#include <cstring>
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "common/files/zemMD5.h"
#include "customcalc/sheet/zemCustomCalcSetupDlg.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemFCIdManager.h"
#include "ui/controls/zemIntervalControl.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "zemCalcTestUnit.h"
#include "zemDialogAnswer.h"
#include "zemTestSupport.h"

namespace
{
// Holds the unit whose dictionary names the ids, the block being edited and the parent frame. The
// block belongs to the fixture and is in no setup, so a test may change its fields freely before
// it builds a dialog.
class SetupDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a display the frame stays null, which is why TearDown tests both the frame and
        // the application before it uses them.
        if (!zemTestGuiAvailable())
            return;
        frame = new wxFrame(nullptr, wxID_ANY, "page", wxPoint(0, 0), wxSize(600, 400));
        frame->Show();
        block.name = "Sheet 1";
        // A real id from the dictionary, so that the event chooser has something to show and to
        // give back.
        block.eventId = zemIdReference(Alarm());
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        if (wxTheApp)
            wxTheApp->ProcessIdle();
    }
    zemFCIdManager* ids() const { return unit.Get()->GetIdManager(); }
    zemIdType* Alarm() const { return ids()->FindByName("id_calc_alarm", false); }
    zemIdType* Quiet() const { return ids()->FindByName("id_calc_quiet", false); }
    // Does what a click in a choice does: selects, then sends the event the dialog listens for,
    // with the selection and the control in it.
    static void Choose(zemCustomCalcSetupDlg& dlg, wxChoice* choice, int selection)
    {
        choice->SetSelection(selection);
        wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
        e.SetInt(selection);
        e.SetEventObject(choice);
        dlg.GetEventHandler()->ProcessEvent(e);
    }
    // A control taken out of its row has no containing sizer, which tells a field replaced by
    // another apart from one that is just hidden.
    static bool InRow(wxWindow* w) { return w->GetContainingSizer() != nullptr; }
    // The static texts of a window, a line each (a message is one or more).
    static wxString Labels(wxWindow* w)
    {
        wxString all;
        for (wxWindow* child : w->GetChildren())
        {
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                all += (all.empty() ? "" : "\n") + text->GetLabel();
            // Children are searched in depth and joined by line breaks, so a message the toolkit
            // splits into one static text per line can still be found as a whole.
            const wxString inner = Labels(child);
            if (!inner.empty())
                all += (all.empty() ? "" : "\n") + inner;
        }
        return all;
    }

    zemCalcTestUnit unit;
    zemCustomCalcBlock block{nullptr};
    wxFrame* frame = nullptr;
};
} // namespace

TEST_F(SetupDlgTest, EventOnChanges_RunModeDisabledAtRunOnceAndStoredAsZero)
{
    ZEM_REQUIRE_GUI();
    // A contradictory start on purpose: condition 0 is "Changes", which goes with run mode 0, yet
    // the block says 1.
    block.runType = 1;
    block.logicSelection = 0;
    block.runMode = 1;
    zemCustomCalcSetupDlg dlg(frame, ids(), block);
    EXPECT_EQ("Custom Calculation Page Settings", dlg.GetTitle());
    EXPECT_EQ(1, dlg.GetRunTypeChoice()->GetSelection());
    // The interval control belongs to the frequency row, the id chooser to the event row; just the
    // row of the selected type exists.
    EXPECT_EQ(nullptr, dlg.GetIntervalControl());
    ASSERT_NE(nullptr, dlg.GetEventIdChooser());
    EXPECT_EQ(Alarm(), dlg.GetEventIdChooser()->GetSelectedId());
    EXPECT_EQ("Changes", dlg.GetConditionChoice()->GetStringSelection());
    EXPECT_EQ("Run Once", dlg.GetRunModeChoice()->GetStringSelection());
    EXPECT_FALSE(dlg.GetRunModeChoice()->IsEnabled());
    EXPECT_FALSE(dlg.GetValueOrIdChoice()->IsShown());
    EXPECT_FALSE(dlg.GetValueField()->IsShown());
    EXPECT_FALSE(dlg.GetComparisonIdChooser()->IsShown());
    EXPECT_FALSE(dlg.GetPasswordField()->IsEnabled());
    EXPECT_TRUE(dlg.GetCheckInvalids()->GetValue() == (block.checkInvalids == 1));

    // Writing back also stores the forced run mode, so the 1 the block came with turns into 0.
    ASSERT_TRUE(dlg.TransferDataFromWindow());
    EXPECT_EQ(0, block.runMode);
    EXPECT_EQ(1, block.runType);
    EXPECT_EQ(zemIdReference(Alarm()), block.eventId);
}

TEST_F(SetupDlgTest, EventFrequencyEvent_KeepsTheTypedValues)
{
    ZEM_REQUIRE_GUI();
    block.runType = 1;
    block.logicSelection = 4;
    block.comparisonValue = 1.0;
    zemCustomCalcSetupDlg dlg(frame, ids(), block);
    // The block's number is shown with five decimals; the same format returns after each rebuild
    // of the row.
    EXPECT_EQ("1.00000", dlg.GetValueField()->GetValue());
    // Condition, value, run mode and id are all changed away from the block's, so that a row
    // rebuilt from the block instead of from the typed values would show.
    Choose(dlg, dlg.GetConditionChoice(), 2);
    dlg.GetValueField()->ChangeValue("3.5");
    dlg.GetRunModeChoice()->SetSelection(1);
    dlg.GetEventIdChooser()->SetSelectedId(Quiet());

    // Switching the type takes the event row's controls away, so what they held has to be kept by
    // the dialog until the row is built again.
    Choose(dlg, dlg.GetRunTypeChoice(), 0);
    ASSERT_NE(nullptr, dlg.GetIntervalControl());
    EXPECT_EQ(nullptr, dlg.GetEventIdChooser());
    // These two numbers must reach the block at the end although the interval control is gone
    // again by then.
    dlg.GetIntervalControl()->SetValue(17, 22);

    Choose(dlg, dlg.GetRunTypeChoice(), 1);
    ASSERT_NE(nullptr, dlg.GetEventIdChooser());
    EXPECT_EQ(Quiet(), dlg.GetEventIdChooser()->GetSelectedId());
    EXPECT_EQ("is not equal to", dlg.GetConditionChoice()->GetStringSelection());
    // "3.5" was typed and "3.50000" comes back: the row is filled from the kept number, not from
    // the typed text.
    EXPECT_EQ("3.50000", dlg.GetValueField()->GetValue());
    EXPECT_EQ(1, dlg.GetRunModeChoice()->GetSelection());
    EXPECT_TRUE(dlg.GetRunModeChoice()->IsEnabled());

    // "ID" puts the second chooser into the value field's place.
    Choose(dlg, dlg.GetValueOrIdChoice(), 1);
    EXPECT_TRUE(InRow(dlg.GetComparisonIdChooser()));
    EXPECT_FALSE(InRow(dlg.GetValueField()));
    EXPECT_TRUE(dlg.GetComparisonIdChooser()->IsShown());
    dlg.GetComparisonIdChooser()->SetSelectedId(Alarm());

    // The write-back collects from both rows and from the hidden value field too: the number 3.5
    // is stored beside the comparison id although "ID" is chosen.
    ASSERT_TRUE(dlg.TransferDataFromWindow());
    EXPECT_EQ(1, block.runType);
    EXPECT_EQ(zemIdReference(Quiet()), block.eventId);
    EXPECT_EQ(2, block.logicSelection);
    EXPECT_EQ(1, block.valueOrIdSelection);
    EXPECT_EQ(zemIdReference(Alarm()), block.comparisonId);
    EXPECT_DOUBLE_EQ(3.5, block.comparisonValue);
    EXPECT_EQ(1, block.runMode);
    EXPECT_EQ(17, block.intervalType);
    EXPECT_EQ(22, block.intervalOption);
}

// Every road that leaves the event row with what its value field holds:
// the switch to "Run on Frequency" (by mouse or key, one list event) and OK
// (its button or Enter). Where the field is shown, a text that is no number
// is refused with OK's message and stays in the field; where it is hidden
// the value held before stays.
TEST_F(SetupDlgTest, LeavingTheEventRow_EveryRoadRefusesWhatOkRefuses)
{
    ZEM_REQUIRE_GUI();
    enum Road
    {
        SWITCH,
        OK
    };
    // Each case is a road, the state of the event row and the outcome. For example SWITCH with
    // condition 0 and "abc": "Changes" hides the field, so no message comes, the frequency row
    // appears, and back in the event row the field shows the earlier 1.25 as "1.25000".
    const struct
    {
        Road road;
        int condition; // 2 "is not equal to", 0 "Changes"
        int valueOrId; // 0 "Value", 1 "ID"
        const char* text;
        const char* message; // "" for none
        int runType;         // selected after the road
        // After a switch that went through this is the number formatted anew, after OK or a
        // refusal the text exactly as typed.
        const char* field;   // the field when the event row shows again
        double stored;       // after OK; the block's 1.25 is untouched by a switch
    } cases[] = {
        {SWITCH, 2, 0, "2,5", "Please enter a valid number!", 1, "2,5", 1.25},
        {SWITCH, 2, 0, "abc", "Please enter a valid number!", 1, "abc", 1.25},
        {SWITCH, 2, 0, "", "Please enter a valid number!", 1, "", 1.25},
        {SWITCH, 2, 0, "inf", "Please enter a valid number!", 1, "inf", 1.25},
        {SWITCH, 2, 0, " 2.5 ", "", 0, "2.50000", 1.25},
        {SWITCH, 0, 0, "abc", "", 0, "1.25000", 1.25},
        {SWITCH, 2, 1, "abc", "", 0, "1.25000", 1.25},
        {OK, 2, 0, "2,5", "Please enter a valid number!", 1, "2,5", 1.25},
        {OK, 2, 0, "abc", "Please enter a valid number!", 1, "abc", 1.25},
        {OK, 2, 0, "", "Please enter a valid number!", 1, "", 1.25},
        {OK, 2, 0, "inf", "Please enter a valid number!", 1, "inf", 1.25},
        {OK, 2, 0, " 2.5 ", "", 1, " 2.5 ", 2.5},
        {OK, 0, 0, "abc", "", 1, "abc", 1.25},
        {OK, 2, 1, "abc", "", 1, "abc", 1.25},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.road == SWITCH ? "switch" : "OK") + ", condition " + std::to_string(c.condition) +
                     (c.valueOrId ? ", ID, " : ", Value, ") + "\"" + c.text + "\"");
        // OK writes into the block, so every case starts by putting the same values back;
        // otherwise the 2.5 of one case would leak into the next.
        block.runType = 1;
        block.logicSelection = 2;
        block.valueOrIdSelection = 0;
        block.comparisonValue = 1.25;
        zemMessageRecorder boxes;
        // Without a dictionary: the id choosers stay empty, which costs nothing.
        zemCustomCalcSetupDlg dlg(frame, nullptr, block);
        // Condition and kind are set before the text, since they decide whether the field is shown
        // and so whether its text counts.
        Choose(dlg, dlg.GetConditionChoice(), c.condition);
        Choose(dlg, dlg.GetValueOrIdChoice(), c.valueOrId);
        dlg.GetValueField()->ChangeValue(c.text);
        if (c.road == SWITCH)
            Choose(dlg, dlg.GetRunTypeChoice(), 0);
        else
        {
            // The dialog is not run modally: OK's event goes straight to it, and it stays alive
            // for the checks below.
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            dlg.GetEventHandler()->ProcessEvent(ok);
        }
        std::vector<wxString> messages;
        for (const auto& box : boxes.Boxes())
            messages.push_back(box.message);
        // Compared as a whole list, so a refusal that told its message twice would fail as well.
        EXPECT_EQ(*c.message ? std::vector<wxString>{c.message} : std::vector<wxString>{}, messages);
        EXPECT_EQ(c.runType, dlg.GetRunTypeChoice()->GetSelection());
        EXPECT_EQ(c.runType == 0, dlg.GetIntervalControl() != nullptr) << "the row of the type selected";
        // A switch that went through removed the field; going back to the event row builds it
        // again so that its text can be read.
        if (c.road == SWITCH && c.runType == 0)
            Choose(dlg, dlg.GetRunTypeChoice(), 1);
        ASSERT_NE(nullptr, dlg.GetValueField());
        EXPECT_EQ(c.field, dlg.GetValueField()->GetValue());
        // A switch leaves the block alone in each case; of the OK cases just " 2.5 " changes the
        // number, blanks around it being accepted.
        EXPECT_DOUBLE_EQ(c.stored, block.comparisonValue);
    }
}

TEST_F(SetupDlgTest, ModalRun_RefusalsKeepItOpenCancelWritesNothingAndTheSheetFollows)
{
    ZEM_REQUIRE_GUI();
    zemMessageRecorder boxes;
    block.checkInvalids = 1;
    zemCustomCalcSheet sheet;
    // Sheet and block start with the same flag, so a change that reaches one of them too early can
    // be seen.
    sheet.SetCheckInvalidValues(true);
    {
        // A value that is not a number, then two passwords that differ.
        int round = 0;
        // The first run leaves "2,5" in the value field. In the second run round is 1, so the
        // value is corrected and the passwords differ in their last letter, which brings up the
        // second message.
        zemDialogAnswer<zemCustomCalcSetupDlg> answer([&](zemCustomCalcSetupDlg& d) {
            Choose(d, d.GetRunTypeChoice(), 1);
            Choose(d, d.GetConditionChoice(), 4);
            d.GetValueField()->ChangeValue("2,5");
            d.GetCheckInvalids()->SetValue(false);
            if (round++ == 1)
            {
                d.GetValueField()->ChangeValue("2.5");
                d.GetSetPassword()->SetValue(true);
                d.GetPasswordField()->ChangeValue("abcde");
                d.GetPasswordAgainField()->ChangeValue("abcdf");
            }
            return wxID_OK;
        });
        // A refused OK leaves the dialog open; the answer then counts the refusal and the run ends
        // as cancelled.
        EXPECT_EQ(wxID_CANCEL, zemCustomCalcSetupDlg::Run(frame, ids(), block, &sheet));
        EXPECT_EQ(wxID_CANCEL, zemCustomCalcSetupDlg::Run(frame, ids(), block, &sheet));
        EXPECT_EQ(2, answer.refused);
    }
    ASSERT_EQ(2u, boxes.Boxes().size());
    EXPECT_EQ("Please enter a valid number!", boxes.Boxes()[0].message);
    EXPECT_EQ("Error, passwords do not match!", boxes.Boxes()[1].message);
    // Both runs had chosen type 1 and cleared the check for invalid values, yet neither the block
    // nor the sheet took anything over.
    EXPECT_EQ(0, block.runType);
    EXPECT_EQ(1, block.checkInvalids);
    EXPECT_TRUE(sheet.GetCheckInvalidValues());

    {
        zemDialogAnswer<zemCustomCalcSetupDlg> answer([&](zemCustomCalcSetupDlg& d) {
            d.GetCheckInvalids()->SetValue(false);
            d.GetEnablePassword()->SetValue(true);
            d.GetSetPassword()->SetValue(true);
            d.GetPasswordField()->ChangeValue("abcde");
            d.GetPasswordAgainField()->ChangeValue("abcde");
            return wxID_OK;
        });
        EXPECT_EQ(wxID_OK, zemCustomCalcSetupDlg::Run(frame, ids(), block, &sheet));
    }
    EXPECT_EQ(0, block.checkInvalids);
    // Run passes the flag on to the open sheet as well, so the sheet does not wait for the block
    // to be loaded again.
    EXPECT_FALSE(sheet.GetCheckInvalidValues());
    EXPECT_TRUE(block.passwordEnabled);
    EXPECT_TRUE(zemCustomCalcPasswordPrompt::Matches(block, "abcde"));
}

TEST_F(SetupDlgTest, PasswordPrompt_HidesTheProgressWindowAndShowsItAgain)
{
    ZEM_REQUIRE_GUI();
    zemMessageRecorder boxes;
    // The digest is set directly, without the settings dialog, so the prompt is tested by itself.
    zemMD5OfString("abcde", block.digest);
    block.passwordEnabled = true;
    auto* progress = new wxFrame(frame, wxID_ANY, "progress");
    progress->Show();
    // Turns null if the window is destroyed, which tells a window that was hidden for a while from
    // one that was closed.
    wxWeakRef<wxWindow> alive(progress);

    {
        std::vector<bool> progressShown;
        std::vector<wxString> messages;
        int tries = 0;
        zemDialogAnswer<wxPasswordEntryDialog> answer([&](wxPasswordEntryDialog& d) {
            // Recorded while the prompt is up, once per try: the window has to be hidden during
            // both, the wrong password and the right one.
            progressShown.push_back(progress->IsShown());
            messages.push_back(Labels(&d));
            d.SetValue(tries++ == 0 ? "wrong" : "abcde");
            return wxID_OK;
        });
        // With true as the third argument the message speaks of printing page details, as the text
        // looked for below shows.
        EXPECT_TRUE(zemCustomCalcPasswordPrompt::Ask(frame, block, true, progress));
        wxTheApp->ProcessIdle();
        ASSERT_TRUE(alive);
        EXPECT_TRUE(progress->IsShown());
        EXPECT_EQ((std::vector<bool>{false, false}), progressShown);
        EXPECT_EQ("Custom Calculation Security", answer.titles.at(0));
        EXPECT_NE(wxNOT_FOUND, messages.at(0).Find("The Calculation sheet (Sheet 1) is password protected.\nEnter "
                                                   "password to enable printing page details."))
            << messages.at(0);
    }
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Incorrect Password", boxes.Boxes()[0].message);

    // Cancel: refused with its message; the window comes back all the same.
    zemDialogAnswer<wxPasswordEntryDialog> cancel([&](wxPasswordEntryDialog&) { return wxID_CANCEL; });
    zemCustomCalcPromptGate gate(frame);
    EXPECT_FALSE(gate.AllowPrinting(0, block, progress));
    ASSERT_TRUE(alive);
    EXPECT_TRUE(progress->IsShown());
    ASSERT_EQ(2u, boxes.Boxes().size());
    EXPECT_EQ("You do not have access to view/edit this custom calculation page.", boxes.Boxes()[1].message);

    // The cancelling answer is still in force, so a true result here means that no password was
    // asked at all.
    block.passwordEnabled = false;
    EXPECT_TRUE(zemCustomCalcPasswordPrompt::Ask(frame, block, false, nullptr));
    EXPECT_EQ(2u, boxes.Boxes().size());
}

// What used to go wrong: an event or comparison id the dictionary cannot
// name as it stands came back from OK as none or as element 0's id.
TEST_F(SetupDlgTest, EventIds_TheDictionaryCannotNameComeBackAsTheyWere)
{
    ZEM_REQUIRE_GUI();
    block.runType = 1;
    block.logicSelection = 4;
    block.valueOrIdSelection = 1;
    // Two kinds of trouble: a number the dictionary has no id for, and a known id with an element
    // other than the one it was found by.
    const zemIdReference unknown(9500, 0), element(zemIdReference(Alarm()).GetIdNumber(), 7);
    block.eventId = unknown;
    block.comparisonId = element;
    zemCustomCalcSetupDlg dlg(frame, ids(), block);
    EXPECT_EQ("ID 9500, element 0", dlg.GetEventIdChooser()->GetValue());
    // Nothing is chosen in the dialog, so the write-back must return both references with number
    // and element unchanged.
    ASSERT_TRUE(dlg.TransferDataFromWindow());
    EXPECT_EQ(unknown, block.eventId);
    EXPECT_EQ(element, block.comparisonId);
}
