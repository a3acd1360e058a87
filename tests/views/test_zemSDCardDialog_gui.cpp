/*
 * Drives the SD card options dialog through its controls, without showing it modally, over fake
 * card readers and backup files in a temporary folder. Clicks and source changes are sent as
 * events, file choosers are answered from a prepared list, and message boxes are recorded. Each
 * test then reads the labels, the return code and the resulting options. The chooser hook is
 * shared by the whole dialog class, so a test installs it before its first file button is clicked
 * and it is removed when the test ends.
 */
#include <memory>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "views/zemSDCardDialog.h"
#include "zemCardFixture.h"
#include "zemTestSupport.h"
#include "zemZipFixture.h"

namespace
{
// Answers the dialog's file choosers with the next path; records what was asked.
struct Chooser
{
    // One call of the file chooser; start is the path the dialog passed in, before an answer
    // replaced it.
    struct Asked
    {
        wxString caption, filter, start;
        long style;
    };
    // Used up from the front, one for each call. An empty string stands for Cancel, and so does a
    // list that has run out.
    std::vector<wxString> answers;
    std::vector<Asked> asked;

    Chooser()
    {
        // The hook is static and the lambda captures this, so the Chooser must not be copied or
        // moved while it is installed.
        zemSDCardDialog::SetFileChooser(
            [this](wxWindow*, const wxString& caption, const wxString& filter, long style, wxString& path) {
                // Recorded before path is overwritten below, because the same argument carries the
                // starting path in and the chosen path out.
                asked.push_back({caption, filter, path, style});
                // An empty answer is removed as well, so that the next call gets the answer after
                // it. The path is left untouched on Cancel.
                if (answers.empty() || answers.front().empty())
                {
                    if (!answers.empty())
                        answers.erase(answers.begin());
                    return false;
                }
                path = answers.front();
                answers.erase(answers.begin());
                return true;
            });
    }
    // Setting an empty function removes the lambda before the object it points to is gone.
    ~Chooser() { zemSDCardDialog::SetFileChooser({}); }
};

class zemSDCardDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        readers.reset(new zemCardReaders(dir));
        parent = new wxFrame(nullptr, wxID_ANY, "main");
    }
    void TearDown() override
    {
        // Still null when SetUp stopped at the GUI check, since TearDown runs in that case too.
        if (parent)
            parent->Destroy();
        readers.reset();
    }
    // Hands the event straight to the control's handler, without user input. The enabled state is
    // not consulted, so even a disabled button passes its click on to the dialog. A failed
    // assertion in here leaves only this helper, not the test that called it.
    void Click(zemSDCardDialog& dialog, int id)
    {
        wxWindow* control = dialog.FindWindow(id);
        ASSERT_NE(nullptr, control) << id;
        // A check box reports wxEVT_CHECKBOX, other controls wxEVT_BUTTON. The box is not toggled
        // here: the event carries its present value, so a test must call SetValue before Click.
        wxCommandEvent click(dynamic_cast<wxCheckBox*>(control) ? wxEVT_CHECKBOX : wxEVT_BUTTON, id);
        if (auto* box = dynamic_cast<wxCheckBox*>(control))
            click.SetInt(box->GetValue());
        click.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(click);
    }
    // SetSelection changes the choice without sending an event, so the event that makes the dialog
    // switch its panels is sent by hand.
    void ChooseSource(zemSDCardDialog& dialog, int index)
    {
        dialog.GetSourceChoice()->SetSelection(index);
        wxCommandEvent changed(wxEVT_CHOICE, zemSDCardDialog::ID_SOURCE);
        changed.SetInt(index);
        changed.SetEventObject(dialog.GetSourceChoice());
        dialog.GetSourceChoice()->GetEventHandler()->ProcessEvent(changed);
    }
    static std::vector<wxString> Rows(zemSDCardDialog& dialog)
    {
        const wxArrayString rows = dialog.GetCardList()->GetStrings();
        return std::vector<wxString>(rows.begin(), rows.end());
    }

    // Declared before readers, which are built on this folder, so it is also destroyed after them.
    zemTempDir dir;
    std::unique_ptr<zemCardReaders> readers;
    wxFrame* parent = nullptr;
    zemMessageRecorder boxes;
};
} // namespace

TEST_F(zemSDCardDialogTest, StartsOnTheCardSourceWithEveryKindOfDataChosen)
{
    // This reader cannot be opened. It still takes entry 0 in the card list of the options but
    // gets no row on screen, which makes row numbers and entry numbers differ.
    readers->AddMissing("sdb");
    // The first four bytes are the version, highest first: 00 09 00 00 gives 0x00090000, shown as
    // 0.9.x.x.
    const wxString card = readers->Add("sdc", zemCardReaders::Image({0x00, 0x09, 0x00, 0x00}));
    zemSDCardDialog dialog(parent);
    EXPECT_EQ("Read SD Card Data Options", dialog.GetTitle());
    const wxArrayString sources = dialog.GetSourceChoice()->GetStrings();
    EXPECT_EQ((std::vector<wxString>{"Read data from SD Card", "Read data from backup file"}),
              std::vector<wxString>(sources.begin(), sources.end()));
    EXPECT_EQ(0, dialog.GetSourceChoice()->GetSelection());
    EXPECT_EQ((std::vector<wxString>{card + " ..T36 SD Card.. FW:0.9.x.x  Size:(0MB)"}), Rows(dialog));
    EXPECT_TRUE(dialog.GetCardPanel()->IsShown());
    EXPECT_FALSE(dialog.GetBackupPanel()->IsShown());
    EXPECT_FALSE(dialog.GetInfoLabel(0)->IsShown());
    EXPECT_FALSE(dialog.GetRefusedLabel()->IsShown());
    for (wxTextCtrl* field : {dialog.GetBackupField(), dialog.GetReferenceField(), dialog.GetOutputField()})
        EXPECT_FALSE(field->IsEnabled()) << "paths are chosen through their buttons";
    EXPECT_FALSE(dialog.GetOutputButton()->IsEnabled());
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(dialog.GetKindBox(i)->GetValue()) << i;
    // The whole dialog fits: its buttons lie inside.
    const wxRect client(wxPoint(0, 0), dialog.GetClientSize());
    wxWindow* ok = dialog.FindWindow(wxID_OK);
    ASSERT_NE(nullptr, ok);
    // Position and size are both measured in the dialog's client area, so an OK button pushed past
    // an edge by the layout fails here.
    EXPECT_TRUE(client.Contains(wxRect(ok->GetPosition(), ok->GetSize())));

    // OK needs a card.
    Click(dialog, wxID_OK);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Error: No SD card drive selected.", boxes.Boxes()[0].message);
    // The dialog is not run modally, so the return code is what tells an accepted OK from a
    // refused one.
    EXPECT_NE(wxID_OK, dialog.GetReturnCode());

    // The second reader holds the card: its entry names the drive.
    dialog.GetCardList()->SetSelection(0);
    // Clears boxes 0, 2 and 4. The options at the end show that these are the audit log, log data
    // and alarm details, while 1 and 3 stay set for the power log and the R/W buffers.
    for (int i : {0, 2, 4})
        dialog.GetKindBox(i)->SetValue(false);
    Click(dialog, wxID_OK);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    const zemSDCardOptions options = dialog.GetOptions();
    EXPECT_TRUE(options.fromCard);
    EXPECT_EQ(0, options.selectedRow);
    ASSERT_EQ(2u, options.cards.size());
    // Row 0 on screen belongs to entry 1: the card is found by comparing an entry's row with
    // selectedRow, not by using selectedRow as an index.
    EXPECT_EQ(card, options.cards[1].rootPath);
    EXPECT_EQ(0, options.cards[1].row);
    EXPECT_EQ(0x00090000u, options.cards[1].firmware);
    EXPECT_EQ(-1, options.cards[0].row);
    EXPECT_FALSE(options.auditLog || options.logData || options.alarmDetails);
    EXPECT_TRUE(options.powerLog && options.rwBuffers);
}

TEST_F(zemSDCardDialogTest, RefreshListsTheCardsAsTheyAreNow)
{
    // No reader exists yet, so the list holds only its placeholder row.
    zemSDCardDialog dialog(parent);
    EXPECT_EQ((std::vector<wxString>{"No compatible cards found."}), Rows(dialog));
    // The row that stands for no card can be chosen; it matches no entry.
    dialog.GetCardList()->SetSelection(0);
    Click(dialog, wxID_OK);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    EXPECT_EQ(0, dialog.GetOptions().selectedRow);
    EXPECT_TRUE(dialog.GetOptions().cards.empty());

    const wxString card = readers->Add("sdb", zemCardReaders::Image({0x01, 0x02, 0x03, 0x04}));
    Click(dialog, zemSDCardDialog::ID_REFRESH);
    EXPECT_EQ((std::vector<wxString>{card + " ..T36 SD Card.. FW:1.2.x.x  Size:(0MB)"}), Rows(dialog));

    // A user such as root may read every file, so a refused card cannot be staged there and the
    // rest is skipped.
    if (!readers->AddRefused("sdc"))
        GTEST_SKIP() << "no file here that this user may not read";
    Click(dialog, zemSDCardDialog::ID_REFRESH);
    EXPECT_EQ((std::vector<wxString>{card + " ..T36 SD Card.. FW:1.2.x.x  Size:(0MB)",
                                     readers->Device("sdc") + ": access denied"}),
              Rows(dialog));
    ASSERT_TRUE(dialog.GetRefusedLabel()->IsShown());
    wxString label = dialog.GetRefusedLabel()->GetLabel();
    // The label is wrapped to the dialog's width, and where the lines break depends on the font,
    // so the breaks are turned back into spaces before comparing.
    label.Replace("\n", " ");
    EXPECT_EQ("This user may not read " + readers->Device("sdc") +
                  ". To read SD cards, join the group \"disk\" (and log in again) or run the program as administrator.",
              label);
}

TEST_F(zemSDCardDialogTest, BackupSourceShowsWhatTheChosenFileHolds)
{
    // The length is given because the literal contains zero bytes and would otherwise end after
    // the first. The version is stored lowest byte first: 03 00 09 00 reads as 0.9.0.3. The fifth
    // byte is the flag for reference data, here 0 for none.
    zemWriteZip(dir.File("plain.T36_SDBK"), {{"FW_VERSION", std::string("\x03\x00\x09\x00\x00", 5)}});
    // The same version without its flag byte, which the dialog must report as damaged.
    zemWriteZip(dir.File("short.T36_SDBK"), {{"FW_VERSION", std::string("\x03\x00\x09\x00", 4)}});
    Chooser chooser;
    // Three clicks in order: a usable file, Cancel, then the damaged file.
    chooser.answers = {dir.File("plain.T36_SDBK"), "", dir.File("short.T36_SDBK")};
    zemSDCardDialog dialog(parent);

    ChooseSource(dialog, 1);
    EXPECT_FALSE(dialog.GetCardPanel()->IsShown());
    EXPECT_TRUE(dialog.GetBackupPanel()->IsShown());
    EXPECT_TRUE(dialog.GetInfoLabel(0)->IsShown());
    EXPECT_TRUE(dialog.GetInfoLabel(1)->IsShown());

    Click(dialog, zemSDCardDialog::ID_BACKUP_FILE);
    ASSERT_EQ(1u, chooser.asked.size());
    EXPECT_EQ("Load SD backup file...", chooser.asked[0].caption);
    EXPECT_EQ("SD Backup File (*.T36_SDBK)|*.T36_SDBK|All Files (*.*)|*.*", chooser.asked[0].filter);
    EXPECT_TRUE(chooser.asked[0].style & wxFD_FILE_MUST_EXIST);
    EXPECT_EQ("V0.9.0.3 - Reference data NOT found.", dialog.GetInfoLabel(0)->GetLabel());
    EXPECT_EQ("Select a reference config file to access all the data in the file.", dialog.GetInfoLabel(1)->GetLabel());
    // Only checked for some text, because the field may show a shortened path.
    EXPECT_FALSE(dialog.GetBackupField()->GetValue().empty());

    // Cancel in the file dialog changes nothing.
    Click(dialog, zemSDCardDialog::ID_BACKUP_FILE);
    // The second chooser starts from the whole path chosen before, not from the text in the field.
    EXPECT_EQ(dir.File("plain.T36_SDBK"), chooser.asked[1].start);
    EXPECT_EQ("V0.9.0.3 - Reference data NOT found.", dialog.GetInfoLabel(0)->GetLabel());

    wxWindow* ok = dialog.FindWindow(wxID_OK);
    EXPECT_TRUE(ok->IsEnabled());
    Click(dialog, zemSDCardDialog::ID_BACKUP_FILE);
    EXPECT_EQ("Error, failed to read file info: the file is damaged.", dialog.GetInfoLabel(0)->GetLabel());
    EXPECT_EQ("", dialog.GetInfoLabel(1)->GetLabel());
    // Regression: OK stayed enabled under the error and then closed the dialog.
    EXPECT_FALSE(ok->IsEnabled());
    // Click reaches the dialog although the button is disabled, so this proves that the handler
    // itself also refuses the damaged file.
    Click(dialog, wxID_OK);
    EXPECT_NE(wxID_OK, dialog.GetReturnCode());
    EXPECT_TRUE(boxes.Boxes().empty()) << "the label says it";

    // Back on the card source the information goes with the backup panel.
    ChooseSource(dialog, 0);
    EXPECT_TRUE(dialog.GetCardPanel()->IsShown());
    EXPECT_FALSE(dialog.GetBackupPanel()->IsShown());
    EXPECT_FALSE(dialog.GetInfoLabel(0)->IsShown());
    EXPECT_FALSE(dialog.GetInfoLabel(1)->IsShown());
    EXPECT_TRUE(ok->IsEnabled()) << "the card source has no file to refuse";

    // The backup source needs no card once its file is a backup.
    ChooseSource(dialog, 1);
    // The damaged file is still the chosen one. Switching sources does not forget it, so OK is
    // disabled again until another file is picked.
    EXPECT_FALSE(ok->IsEnabled());
    chooser.answers = {dir.File("plain.T36_SDBK")};
    Click(dialog, zemSDCardDialog::ID_BACKUP_FILE);
    EXPECT_TRUE(ok->IsEnabled());
    Click(dialog, wxID_OK);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    EXPECT_TRUE(boxes.Boxes().empty());
    const zemSDCardOptions options = dialog.GetOptions();
    EXPECT_FALSE(options.fromCard);
    // No card row was ever selected, and -1 says so.
    EXPECT_EQ(-1, options.selectedRow);
    EXPECT_EQ(dir.File("plain.T36_SDBK"), options.backupToRead);
}

TEST_F(zemSDCardDialogTest, OKEndsTheDialogOnlyWhenTheReadIsAccepted)
{
    zemWriteZip(dir.File("plain.T36_SDBK"), {{"FW_VERSION", std::string("\x03\x00\x09\x00\x00", 5)}});
    Chooser chooser;
    // Consumed in the order of the clicks below: the backup file first, then the reference setup.
    chooser.answers = {dir.File("plain.T36_SDBK"), dir.File("unit.t36")};
    zemSDCardDialog dialog(parent);
    std::vector<wxString> reads;
    bool accept = false;
    // Captures accept by reference, so changing it later changes the answer without setting the
    // callback again. The second argument is the window to show messages over, expected to be the
    // dialog itself.
    dialog.SetAccept([&](const zemSDCardOptions& options, wxWindow* over) {
        reads.push_back(options.backupToRead + (over == &dialog ? " over the dialog" : " elsewhere"));
        return accept;
    });
    ChooseSource(dialog, 1);
    Click(dialog, zemSDCardDialog::ID_BACKUP_FILE);
    Click(dialog, zemSDCardDialog::ID_REFERENCE_FILE);

    // Regression: a read that failed after OK closed the dialog with every choice.
    Click(dialog, wxID_OK);
    EXPECT_NE(wxID_OK, dialog.GetReturnCode());
    EXPECT_EQ(dir.File("unit.t36"), dialog.GetOptions().referenceSetup) << "the choices stay";
    accept = true;
    Click(dialog, wxID_OK);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    const wxString read = dir.File("plain.T36_SDBK") + " over the dialog";
    // Each OK asks the callback anew. The refused and the accepted try both carry the same backup
    // path, which shows that the choice survived the refusal.
    EXPECT_EQ((std::vector<wxString>{read, read}), reads);
}

TEST_F(zemSDCardDialogTest, BackupSourceShowsAFileFieldWithItsButtonAndOKWantsAFile)
{
    // Regression: the backup panel kept its first place, so only its "..."
    // showed over the source label, the chosen name was nowhere and OK
    // without a file closed the dialog.
    const wxString folder = dir.Path() + "/a folder with a rather long name for a backup";
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    const wxString path = folder + "/plain.T36_SDBK";
    zemWriteZip(path, {{"FW_VERSION", std::string("\x03\x00\x09\x00\x00", 5)}});
    Chooser chooser;
    chooser.answers = {path};
    zemSDCardDialog dialog(parent);
    ChooseSource(dialog, 1);

    wxTextCtrl* field = dialog.GetBackupField();
    wxWindow* button = dialog.FindWindow(zemSDCardDialog::ID_BACKUP_FILE);
    ASSERT_NE(nullptr, button);
    const wxRect source = dialog.GetSourceChoice()->GetRect();
    const wxRect panel = dialog.GetBackupPanel()->GetRect();
    EXPECT_GE(panel.y, source.GetBottom()) << "the panel sits below the source choice";
    // Lower bounds instead of exact sizes, as the real ones vary with theme and font.
    EXPECT_GE(field->GetSize().x, 200);
    EXPECT_GT(field->GetSize().y, 0);
    EXPECT_GT(button->GetPosition().x, field->GetRect().GetRight()) << "the button beside the field";
    EXPECT_LE(panel.GetRight(), dialog.GetClientSize().x);

    // With no file chosen yet OK answers with a message box, unlike a damaged file, where the
    // label carries the error and no box appears.
    Click(dialog, wxID_OK);
    EXPECT_NE(wxID_OK, dialog.GetReturnCode());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Error, no SD backup file selected.", boxes.Boxes()[0].message);

    Click(dialog, zemSDCardDialog::ID_BACKUP_FILE);
    const wxString shown = field->GetValue();
    // Shortening drops the front of the path, so the file name at its end must stay readable.
    EXPECT_TRUE(shown.EndsWith("plain.T36_SDBK")) << shown;
    // Measured in pixels with the field's own font, since a count of characters would not tell
    // whether the text fits.
    EXPECT_LE(field->GetTextExtent(shown).x, field->GetClientSize().x) << shown;
    Click(dialog, wxID_OK);
    EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    // The options hold the whole path, not the shortened text that the field shows.
    EXPECT_EQ(path, dialog.GetOptions().backupToRead);
}

TEST_F(zemSDCardDialogTest, ReferenceAndBackupOutputAreChosenThroughTheirButtons)
{
    Chooser chooser;
    chooser.answers = {dir.File("unit.t36"), dir.File("out.T36_SDBK")};
    zemSDCardDialog dialog(parent);
    Click(dialog, zemSDCardDialog::ID_REFERENCE_FILE);
    ASSERT_EQ(1u, chooser.asked.size());
    EXPECT_EQ("Load Reference config file...", chooser.asked[0].caption);
    EXPECT_EQ("Setup File (*.t36)|*.t36|All Files (*.*)|*.*", chooser.asked[0].filter);

    auto* save = static_cast<wxCheckBox*>(dialog.FindWindow(zemSDCardDialog::ID_SAVE_BACKUP));
    // SetValue sends no event by itself; the Click after it is what tells the dialog that the box
    // has changed.
    save->SetValue(true);
    Click(dialog, zemSDCardDialog::ID_SAVE_BACKUP);
    EXPECT_TRUE(dialog.GetOutputButton()->IsEnabled());
    Click(dialog, zemSDCardDialog::ID_BACKUP_OUTPUT);
    ASSERT_EQ(2u, chooser.asked.size());
    EXPECT_TRUE(chooser.asked[1].style & wxFD_SAVE);
    // An output file may already exist, so its chooser has to ask before replacing it, while the
    // backup chooser above demands an existing file.
    EXPECT_TRUE(chooser.asked[1].style & wxFD_OVERWRITE_PROMPT);

    zemSDCardOptions options = dialog.GetOptions();
    EXPECT_EQ(dir.File("unit.t36"), options.referenceSetup);
    EXPECT_TRUE(options.saveBackup);
    EXPECT_EQ(dir.File("out.T36_SDBK"), options.backupToWrite);

    // Clearing the box must turn off both the button and the saveBackup option, although an output
    // path was already chosen.
    save->SetValue(false);
    Click(dialog, zemSDCardDialog::ID_SAVE_BACKUP);
    EXPECT_FALSE(dialog.GetOutputButton()->IsEnabled());
    EXPECT_FALSE(dialog.GetOptions().saveBackup);
}
