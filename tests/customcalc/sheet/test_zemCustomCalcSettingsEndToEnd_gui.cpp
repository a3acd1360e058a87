// The real program with the real plug-in against the simulated unit over
// TCP: a sheet's settings set through its Setup button reach the unit, its
// password guards it on the next read, and the saved setup report shows the
// settings and, after the password, the cells.
#include <cstring>

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "common/files/zemMD5.h"
#include "common/plugin/zemUserRights.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "zemCalcSheetCells.h"
#include "zemDialogAnswer.h"
#include "zemProgramFixture.h"
#include "zemSetupWindowDriver.h"
#include "zemSheetEndToEndFixture.h"
#include "zemSheetPageDriver.h"
#include "zemTestProgram.h"

namespace
{
using namespace zemSetupWindowDriver;
// Written to the users file for "admin", the user of this run: connecting, editing setups and
// custom calculations are each needed on the way.
constexpr unsigned int kRights = ZEM_RIGHT_CUSTOM_CALCULATIONS | ZEM_RIGHT_EDIT_SETUPS | ZEM_RIGHT_CONNECT;

// "Select parts to save..." keeps its preselection.
class SaveSelectionAnswer : public wxModalDialogHook
{
public:
    // Registered for as long as the object lives, so the answer holds just for the save it is made
    // around.
    SaveSelectionAnswer() { Register(); }
    ~SaveSelectionAnswer() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        // A result other than wxID_NONE ends the dialog before it shows, so the parts ticked
        // beforehand are the ones saved. Other dialogs get wxID_NONE and run on, which leaves the
        // password prompt to its own answer.
        return dialog->GetTitle() == "Select parts to save..." ? wxID_OK : wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// The MD5 of the password's UTF-16LE bytes, laid out here by hand.
void DigestOfAscii(const char* text, uint8_t digest[16])
{
    // Each ASCII character becomes its own byte and a zero byte: "abcde" gives the ten bytes 61 00
    // 62 00 63 00 64 00 65 00. Characters beyond ASCII would need a real conversion.
    std::vector<unsigned char> bytes;
    for (const char* p = text; *p; ++p)
    {
        bytes.push_back(static_cast<unsigned char>(*p));
        bytes.push_back(0);
    }
    zemMD5Digest(bytes.data(), bytes.size(), digest);
}

class zemCustomCalcSettingsEndToEnd : public zemSheetEndToEnd
{
protected:
    // The setup saved as PDF, read back as text.
    std::string SavedReport(const char* name)
    {
        SaveSelectionAnswer selection;
        const wxString file = dir.File(name);
        EXPECT_TRUE(setupWnd->SaveTo(file));
        // The converter's error output is joined to the text, so a conversion that failed shows in
        // the message of the expectation that then fails.
        return zemRunOutput("pdftotext -layout '" + file + "' - 2>&1");
    }
};
} // namespace

TEST_F(zemCustomCalcSettingsEndToEnd, SetupUploadPasswordAndReport)
{
    // The unit starts with one sheet without a password: 5 in A1 and a formula in column 28, which
    // is AC (Z is 25, AA 26), hence "AC1" in the report below.
    const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
        zemAddSheet(unit, "Flow sheet",
                    {zemNumberCell(0, 0, "5"), zemSheetCell(0, 28, "=A1+1", zemCustomCalcCell::KIND_FORMULA)},
                    wxString());
    });
    ASSERT_FALSE(image.empty());
    // The users and the image have to be in place before the program starts and connects.
    zemWriteTestUsers(dir.File("users.lst"), "admin", kRights);
    setup->StoreImage(image);
    window = StartAndConnect();
    ASSERT_NE(nullptr, window);
    zemCustomCalcSetupPage* page = ReadAndOpen();
    ASSERT_NE(nullptr, page) << (Texts().empty() ? "" : Texts().back().utf8_string());
    ASSERT_TRUE(page->IsSheetShown());

    zemFCIdManager* ids = setupWnd->GetUnit()->GetIdManager();
    zemIdType* watched = ids->FindByName("id_tpv_cycle_time", false);
    // The stored event id is compared with this one after the upload, which says something only if
    // the name found an id with a number.
    ASSERT_NE(0, watched->GetIdNumber());
    {
        // Runs when the settings dialog opens modally. Setting a selection from code sends no
        // event, so the handlers are called by hand, and the run type comes first because the
        // event row's controls exist only after it.
        zemDialogAnswer<zemCustomCalcSetupDlg> settings([&](zemCustomCalcSetupDlg& d) {
            d.GetRunTypeChoice()->SetSelection(1);
            wxCommandEvent type(wxEVT_CHOICE, zemCustomCalcSetupDlg::ID_RUN_TYPE);
            d.OnRunTypeSelected(type);
            d.GetEventIdChooser()->SetSelectedId(watched);
            // Selection 4 is "is greater than", the wording the report is searched for later.
            d.GetConditionChoice()->SetSelection(4);
            wxCommandEvent condition(wxEVT_CHOICE, zemCustomCalcSetupDlg::ID_CONDITION);
            d.OnConditionSelected(condition);
            d.GetValueField()->ChangeValue("2.5");
            d.GetRunModeChoice()->SetSelection(1);
            d.GetCheckInvalids()->SetValue(true);
            d.GetEnablePassword()->SetValue(true);
            d.GetSetPassword()->SetValue(true);
            d.GetPasswordField()->ChangeValue("abcde");
            d.GetPasswordAgainField()->ChangeValue("abcde");
            return wxID_OK;
        });
        wxWindow* setupButton = page->FindWindow(zemCustomCalcSetupPage::ID_SETUP);
        ASSERT_NE(nullptr, setupButton);
        wxCommandEvent click(wxEVT_BUTTON, zemCustomCalcSetupPage::ID_SETUP);
        click.SetEventObject(setupButton);
        // The dialog opens, is answered and closes within this call, so its outcome can be checked
        // right after.
        setupButton->GetEventHandler()->ProcessEvent(click);
        Settle();
        ASSERT_EQ(1u, settings.titles.size());
        EXPECT_EQ("Custom Calculation Page Settings", settings.titles[0]);
        EXPECT_EQ(0, settings.refused);
    }

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    {
        // The image the simulated unit now holds is parsed into a setup of its own, so the checks
        // see what was sent and not what the window still has in memory.
        const std::vector<uint8_t> stored = setup->StoredImage();
        zemSetupData held(setupWnd->GetUnit());
        held.ReadTheSetup(stored.data(), stored.size(), false);
        const std::vector<zemCustomCalcBlock*> sheets = zemSheetPageDriver::SheetsOf(held);
        ASSERT_EQ(1u, sheets.size());
        const zemCustomCalcBlock& s = *sheets[0];
        EXPECT_EQ(1, s.runType);
        EXPECT_EQ(zemIdReference(watched), s.eventId);
        EXPECT_EQ(4, s.logicSelection);
        EXPECT_EQ(0, s.valueOrIdSelection);
        EXPECT_DOUBLE_EQ(2.5, s.comparisonValue);
        EXPECT_EQ(1, s.runMode);
        EXPECT_EQ(1, s.checkInvalids);
        EXPECT_TRUE(s.passwordEnabled);
        uint8_t expected[16];
        DigestOfAscii("abcde", expected);
        // The digest is compared with bytes hashed from the hand-made layout, which fixes the text
        // encoding the password is hashed in.
        EXPECT_EQ(0, std::memcmp(expected, s.digest, 16));
    }

    // A new read of the unit: the sheet asks its password before it shows.
    Tool(window, zemID_TOOL_CLOSE_TAB);
    // With the tab still open the next read might show the sheet already unlocked, so the window
    // has to be gone first.
    ASSERT_EQ(nullptr, SetupWindow(window));
    int asked = 0;
    bool refuse = false;
    // The counter and the refusal flag are captured by reference: one answer serves the read and
    // both saves, and the counts below add up from 1 to 3.
    zemDialogAnswer<wxPasswordEntryDialog> passwords([&](wxPasswordEntryDialog& d) {
        ++asked;
        if (refuse)
            return int(wxID_CANCEL);
        d.SetValue("abcde");
        return int(wxID_OK);
    });
    page = ReadAndOpen();
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(1, asked);
    EXPECT_TRUE(page->IsSheetShown());

    // Saved as PDF: the print run asks again; its progress window lives on.
    const std::string withCells = SavedReport("setup.pdf");
    EXPECT_EQ(2, asked);
    for (const char* text : {"Calculation Page:", "Flow sheet", "Run on Event:", "is greater than",
                             "2.50000 then Run while true.", "AC1 :", "=A1+1"})
        EXPECT_NE(std::string::npos, withCells.find(text)) << text << "\n" << withCells;

    // With the password refused the report is still made: the settings line stays in it, while the
    // cell's name and its formula must be missing.
    refuse = true;
    const std::string settingsOnly = SavedReport("settings.pdf");
    EXPECT_EQ(3, asked);
    EXPECT_NE(std::string::npos, settingsOnly.find("2.50000 then Run while true.")) << settingsOnly;
    EXPECT_EQ(std::string::npos, settingsOnly.find("AC1 :")) << settingsOnly;
    EXPECT_EQ(std::string::npos, settingsOnly.find("=A1+1")) << settingsOnly;
}
