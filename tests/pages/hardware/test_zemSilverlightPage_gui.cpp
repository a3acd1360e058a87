/*
 * Drives the web server page by sending it button and choice events, then compares its controls
 * with the web block in the setup. The Answers hook, registered from SetUp to TearDown, replies to
 * modal dialogs with whatever the test has set beforehand, while a zemMessageRecorder in the test
 * collects the message boxes. Block() adds a web block when the setup has none, so the tests about
 * a missing block call DropWebBlock first and look with FindBlock.
 */
#include <functional>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/textdlg.h>

#include "pages/hardware/zemSilverlightPage.h"
#include "setup/zemSilverlightBlock.h"
#include "setup/zemWebServerRules.h"
#include "zemHardwarePagesFixture.h"
#include "zemPackageTestSupport.h"

namespace
{
// Answers the page's dialogs as a user would; counts what it saw.
class Answers : public wxModalDialogHook
{
public:
    // An unset function counts as the user pressing Cancel, so a test sets just the replies it
    // needs.
    std::function<int(zemNewSilvUserDlg&)> user;
    std::function<int(wxTextEntryDialog&)> webPath;
    wxString filePath;
    int fileAnswer = wxID_OK;
    int dialogs = 0;
    wxString defaultFileName;

protected:
    // wxWidgets calls this before a modal dialog is shown. Any result but wxID_NONE becomes the
    // result of ShowModal and the dialog does not appear.
    int Enter(wxDialog* dialog) override
    {
        ++dialogs;
        if (auto* d = dynamic_cast<zemNewSilvUserDlg*>(dialog))
            return user ? user(*d) : wxID_CANCEL;
        if (auto* d = dynamic_cast<wxTextEntryDialog*>(dialog))
            return webPath ? webPath(*d) : wxID_CANCEL;
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
        {
            // The proposed name has to be read before SetPath below replaces it.
            defaultFileName = files->GetFilename();
            if (fileAnswer != wxID_OK)
                return fileAnswer;
            files->SetPath(filePath);
            // GTK's chooser takes the path in a few turns of its loop.
            for (int i = 0; i < 50 && files->GetPath() != filePath; ++i)
            {
                // Waits at most 50 turns of 10 ms, about half a second, and then answers OK
                // whatever path the dialog reports.
                wxYield();
                wxMilliSleep(10);
            }
            return wxID_OK;
        }
        // Other dialogs are counted but run as usual.
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// Returns what ShowModal shall return, so a refused entry reaches the page as a cancelled dialog.
int Fill(zemNewSilvUserDlg& d, const wxString& name, const wxString& password, const wxString& level)
{
    d.GetNameField()->SetValue(name);
    d.GetPasswordField()->SetValue(password);
    d.GetLevelField()->SetValue(level);
    // As the OK button does: a refused entry keeps the dialog open, here it is left.
    return d.Validate() ? wxID_OK : wxID_CANCEL;
}

class zemSilverlightPageTest : public zemHardwarePagesFixture
{
protected:
    void SetUp() override
    {
        zemHardwarePagesFixture::SetUp();
        answers.Register();
    }
    void TearDown() override
    {
        // Unhooked first, so that a dialog from the fixture's own teardown is neither answered nor
        // counted here.
        answers.Unregister();
        zemHardwarePagesFixture::TearDown();
    }
    zemSilverlightPage* Open(bool readOnly = false)
    {
        return Host<zemSilverlightPage>(48, "zemSilverlightPage", "Web Server", readOnly);
    }
    // Looks the block up on each call and adds one if it is missing. A check that no block exists
    // can't use this, as the call would create it.
    zemSilverlightBlock& Block()
    {
        auto* block = Find<zemSilverlightBlock>("SILV");
        if (!block)
        {
            block = static_cast<zemSilverlightBlock*>(Current().CreateBlock(zemMakeTag("SILV")));
            EXPECT_TRUE(Current().AddBlock(block));
        }
        return *block;
    }
    // Writes a real file in the temporary directory and adds it with "/" and its name as web path.
    // One byte is enough where the content does not matter.
    void AddFile(const wxString& name, const std::vector<unsigned char>& bytes = {'x'})
    {
        const wxString path = dir.File(name);
        zemWriteBytes(path, bytes);
        ASSERT_TRUE(Block().AddFile(path, name, "/" + name));
    }
    void DropWebBlock()
    {
        if (zemSetupBlock* block = Current().FindBlock(zemMakeTag("SILV")))
        {
            // Removing only takes the block out of the setup; the caller then owns it and has to
            // delete it.
            Current().RemoveBlock(block);
            delete block;
        }
    }
    static void Press(zemSilverlightPage* page, int id)
    {
        // The event goes straight to the page's handler, past the button itself. It arrives even
        // when the button is disabled, which lets a test check that the handler refuses too.
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(page->FindWindow(id));
        page->GetEventHandler()->ProcessEvent(click);
    }
    static std::vector<wxString> Entries(wxControlWithItems* list)
    {
        std::vector<wxString> entries;
        for (unsigned i = 0; i < list->GetCount(); ++i)
            entries.push_back(list->GetString(i));
        return entries;
    }
    static void Choose(zemSilverlightPage* page, const wxString& entry)
    {
        ASSERT_TRUE(page->GetDefaultChoice()->SetStringSelection(entry));
        // Selecting in code sends no event, so the handler is called by hand.
        wxCommandEvent event(wxEVT_COMBOBOX, zemSilverlightPage::ID_DEFAULT_PAGE);
        page->OnDefaultFileSelected(event);
    }

    Answers answers;
    zemTempDir dir;
};

TEST_F(zemSilverlightPageTest, Users_AddedThroughTheDialogWithMaskedRows)
{
    zemMessageRecorder boxes;
    // The name has 14 characters, enough to tell the whole name shown on opening from the
    // "administra" shown after a change.
    Block().AddUser("administrator1", "secret", 9);
    auto* page = Open();
    EXPECT_EQ(Entries(page->GetUsers()), std::vector<wxString>({"name:administrator1 password: ******** access:  9"}))
        << "whole names when the page opens";

    // Regression: an empty name was stored, and the level "abc" as 0.
    const struct
    {
        const char *name, *level, *message;
    } refused[] = {{"", "7", "Please enter a user name."},
                   {"  ", "7", "Please enter a user name."},
                   {"bob", "abc", "Please enter an access level from 0 to 65535."},
                   {"bob", "", "Please enter an access level from 0 to 65535."}};
    for (const auto& c : refused)
    {
        // The function refers to the loop's case, so it is valid for this turn only. It is
        // replaced in the next turn and once more after the loop.
        answers.user = [&c](zemNewSilvUserDlg& d) { return Fill(d, c.name, "hunter2", c.level); };
        Press(page, zemSilverlightPage::ID_ADD_USER);
        EXPECT_EQ(Block().GetUserCount(), 1) << c.name << "/" << c.level;
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Boxes().back().message, c.message);
    }
    // Noted to compare at the end: the valid add, edit and delete that follow must not bring up
    // another message.
    const size_t refusals = boxes.Boxes().size();

    // Level 0 is a valid entry, which is why "abc" has to be refused and not read as 0.
    answers.user = [](zemNewSilvUserDlg& d) { return Fill(d, "bob", "hunter2", "0"); };
    Press(page, zemSilverlightPage::ID_ADD_USER);
    ASSERT_EQ(Block().GetUserCount(), 2);
    EXPECT_EQ(Block().GetUserAccessLevel(1), 0);
    EXPECT_EQ(Block().GetUserPassword(1), "hunter2");
    EXPECT_EQ(page->GetUsers()->GetString(1), "name:bob password: ******** access:  0");

    // Editing opens the dialog with the stored password filled in, but masked.
    answers.user = [](zemNewSilvUserDlg& d) {
        EXPECT_EQ(d.GetPasswordField()->GetValue(), "hunter2");
        EXPECT_TRUE(d.GetPasswordField()->HasFlag(wxTE_PASSWORD));
        return Fill(d, "bob", "hunter3", "7");
    };
    page->GetUsers()->SetSelection(1);
    Press(page, zemSilverlightPage::ID_EDIT_USER);
    EXPECT_EQ(Entries(page->GetUsers()), std::vector<wxString>({"name:administra password: ******** access:  9",
                                                                "name:bob password: ******** access:  7"}))
        << "names cut to 10 characters after a change";

    // Selected again, because the list's rows were rewritten after the edit.
    page->GetUsers()->SetSelection(1);
    Press(page, zemSilverlightPage::ID_DELETE_USER);
    EXPECT_EQ(Block().GetUserCount(), 1);
    EXPECT_EQ(Entries(page->GetUsers()), std::vector<wxString>({"name:administra password: ******** access:  9"}));
    EXPECT_EQ(refusals, boxes.Boxes().size());
}

TEST_F(zemSilverlightPageTest, Users_SixthRefusedWithoutADialog)
{
    zemMessageRecorder boxes;
    for (int i = 0; i < 5; ++i)
        Block().AddUser(wxString::Format("u%d", i), "p", 1);
    auto* page = Open();
    // The limit is checked before the user dialog opens: the hook counts no dialog, and the
    // message comes through the recorder.
    Press(page, zemSilverlightPage::ID_ADD_USER);
    EXPECT_EQ(answers.dialogs, 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "Maximum of 5 Web users allowed.");
    EXPECT_EQ(Block().GetUserCount(), 5);
}

TEST_F(zemSilverlightPageTest, UserDialog_LevelOutside16BitsRefused)
{
    zemMessageRecorder boxes;
    Open();
    // The dialog is never shown; Validate is called directly, as the OK button would do.
    zemNewSilvUserDlg dialog(t->frame, "ann", wxString(), 0);
    // The level must fit in 16 bits: 65536 is the first value too large and 65535 the last one
    // accepted.
    dialog.GetLevelField()->SetValue("65536");
    EXPECT_FALSE(dialog.Validate());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    dialog.GetLevelField()->SetValue("65535");
    EXPECT_TRUE(dialog.Validate());
    EXPECT_EQ(dialog.GetAccessLevel(), 65535);
    dialog.GetNameField()->Clear();
    // Written one character at a time, as typing would do. The 41st is dropped by the field.
    for (int i = 0; i < 41; ++i)
        dialog.GetNameField()->WriteText("n");
    EXPECT_EQ(dialog.GetUserName().length(), 40u) << "the block keeps 40 characters, the field takes no more";
}

TEST_F(zemSilverlightPageTest, DefaultPage_OfferedAndKeptAcrossDeletes)
{
    // The files get the indexes 0, 1 and 2 in this order. The choice offers just index.HTML: the
    // ending is compared without regard to case, and .htm does not count.
    AddFile("logo.png");
    AddFile("index.HTML");
    AddFile("index.htm");
    auto* page = Open();
    EXPECT_EQ(Entries(page->GetDefaultChoice()), std::vector<wxString>({"None", "index.HTML"}));
    Choose(page, "index.HTML");
    EXPECT_TRUE(Block().IsDefaultHtmlFile(1));

    // Deleting index 0 moves index.HTML from 1 to 0, and the default mark has to move with it.
    page->GetFiles()->SetSelection(0); // logo.png, before the default page
    Press(page, zemSilverlightPage::ID_DELETE_FILE);
    ASSERT_EQ(Block().GetFileCount(), 2);
    EXPECT_TRUE(Block().IsDefaultHtmlFile(0));
    EXPECT_EQ(page->GetDefaultChoice()->GetStringSelection(), "index.HTML");

    // Now the default page itself goes. The remaining index.htm moves to index 0 and must not
    // inherit the mark that belonged to that index.
    page->GetFiles()->SetSelection(0);
    Press(page, zemSilverlightPage::ID_DELETE_FILE);
    EXPECT_EQ(page->GetDefaultChoice()->GetStringSelection(), "None");
    EXPECT_FALSE(Block().IsDefaultHtmlFile(0));
}

TEST_F(zemSilverlightPageTest, AddFile_CancelledWebPathAddsNothingAndTooLargeIsRefused)
{
    zemMessageRecorder boxes;
    auto* page = Open();
    const wxString path = dir.File("page.html");
    zemWriteBytes(path, {'<', 'p', '>'});
    answers.filePath = path;
    // The page proposes "/" and the file's name. Cancelling at this second dialog must leave both
    // the block and the list untouched.
    answers.webPath = [](wxTextEntryDialog& d) {
        EXPECT_EQ(d.GetValue(), "/page.html");
        return wxID_CANCEL;
    };
    Press(page, zemSilverlightPage::ID_ADD_FILE);
    EXPECT_EQ(Block().GetFileCount(), 0);
    EXPECT_EQ(page->GetFiles()->GetCount(), 0u);

    answers.webPath = [](wxTextEntryDialog& d) {
        d.SetValue("/www/page.html");
        return wxID_OK;
    };
    Press(page, zemSilverlightPage::ID_ADD_FILE);
    ASSERT_EQ(Block().GetFileCount(), 1);
    EXPECT_EQ(Block().GetFileWebPath(0), "/www/page.html");
    // The row shows the path on disk and the web path, while the default page choice shows the
    // bare file name.
    EXPECT_EQ(page->GetFiles()->GetString(0), path + " , web path: /www/page.html");
    EXPECT_EQ(Entries(page->GetDefaultChoice()), std::vector<wxString>({"None", "page.html"}));

    const wxString big = dir.File("big.bin");
    {
        // The inner scope closes the file before the page looks at it. Seeking to the limit and
        // writing one byte makes the size the limit plus one, the smallest that is too large,
        // without writing all the bytes before it.
        wxFile file(big, wxFile::write);
        file.Seek(wxFileOffset(zemMAX_WEB_FILE_SIZE));
        file.Write("x", 1);
    }
    answers.filePath = big;
    const int before = answers.dialogs;
    Press(page, zemSilverlightPage::ID_ADD_FILE);
    // The one further dialog is the file chooser, so the size is checked before the web path is
    // asked for.
    EXPECT_EQ(answers.dialogs, before + 1) << "no web path asked";
    EXPECT_EQ(Block().GetFileCount(), 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].message.Contains("too large")) << boxes.Boxes()[0].message;
}

TEST_F(zemSilverlightPageTest, SaveFile_NameWithoutDirectories)
{
    zemMessageRecorder boxes;
    const wxString source = dir.File("data.bin");
    zemWriteBytes(source, {1, 2, 3});
    ASSERT_TRUE(Block().AddFile(source, "../data.bin", "/data.bin")); // as a setup file may carry it
    auto* page = Open();
    page->GetFiles()->SetSelection(0);
    answers.filePath = dir.File("copy.bin");
    Press(page, zemSilverlightPage::ID_SAVE_FILE);
    // The stored name "../data.bin" must not steer the save dialog to another directory; only its
    // last part is proposed.
    EXPECT_EQ(answers.defaultFileName, "data.bin");
    EXPECT_EQ(zemReadBytes(dir.File("copy.bin")), std::vector<unsigned char>({1, 2, 3}));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(zemSilverlightPageTest, ReadOnly_OnlySavingAndTheVersionStay)
{
    AddFile("index.html");
    auto* page = Open(true);
    // The ids are written as numbers, so a change in the numbering of the page's controls has to
    // be carried over here.
    for (int id : {6000, 6001, 6002, 6003, 6004, 6005})
        EXPECT_FALSE(page->FindWindow(id)->IsEnabled()) << id;
    for (int id : {6006, 6007})
        EXPECT_TRUE(page->FindWindow(id)->IsEnabled()) << id;
    EXPECT_FALSE(page->GetDefaultChoice()->IsEnabled());
    // Press gets past the disabled button, so this shows that the handler itself does nothing on a
    // read-only page.
    Press(page, zemSilverlightPage::ID_ADD_USER);
    EXPECT_EQ(answers.dialogs, 0);
}

TEST_F(zemSilverlightPageTest, Version_PrintAndHelp)
{
    using namespace zemPackageTest;
    zemMessageRecorder boxes;
    // Builds the package in memory: a program file with a version resource, packed into a zip,
    // which is what a .xap file is.
    const Bytes assembly = PeFile(VersionInfo({{"ProductName", "TLX Diagnostics"}, {"ProductVersion", "2.3"}}));
    const Bytes zip = Zip({{"TLX.Diagnostics.dll", assembly}});
    AddFile("tlx.xap", std::vector<unsigned char>(zip.begin(), zip.end()));
    Block().AddUser("bob", "hunter2", 7);
    auto* page = Open();
    Press(page, zemSilverlightPage::ID_VERSION);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Version Info:");
    // The message names the file by its web path, followed by the two values from the version
    // resource.
    EXPECT_EQ(boxes.Boxes()[0].message, "\n/tlx.xap:\nProduct name: TLX Diagnostics\nVersion: 2.3\n");

    // Names print as plain text: collect both kinds of text per row.
    std::unique_ptr<zemReport, void (*)(zemReport*)> report(zemReport::Create(), &zemReport::Delete);
    // The report is made and freed by zemReport's own functions, hence the custom deleter above.
    page->Print(report.get(), nullptr);
    std::vector<std::vector<wxString>> rows;
    for (int i = 0; i < report->GetElementCount(); ++i)
    {
        const zemReportElement& e = report->GetElement(i);
        // Text before the first row start is left out, since there is no row yet to hold it.
        if (e.kind == zemRK_RowBegin)
            rows.emplace_back();
        else if ((e.kind == zemRK_Text || e.kind == zemRK_PlainText) && !rows.empty())
            rows.back().push_back(e.text);
    }
    // Stops the test here if rows are missing, because the checks below index into them.
    ASSERT_GE(rows.size(), 6u);
    ASSERT_FALSE(rows[0].empty());
    EXPECT_EQ(rows[0][0], "Web Users:");
    EXPECT_EQ(rows[1], std::vector<wxString>({"User name", "Password", "Access Level"}));
    EXPECT_EQ(rows[2], std::vector<wxString>({"bob", "********", "7"}));
    // The masked cell alone proves little, so the whole printout is searched for the password.
    for (const auto& row : rows)
        for (const wxString& cell : row)
            EXPECT_FALSE(cell.Contains("hunter2"));
    page->ShowHelp();
    EXPECT_EQ(t->host.help, std::vector<wxString>({"zemWebServer.htm"}));
}
} // namespace

namespace
{
// Regression: a page built only for printing added a web server block to the setup.
TEST_F(zemSilverlightPageTest, Printing_AddsNoBlock)
{
    // Without this a block already in the setup would hide whether the page adds one.
    DropWebBlock();
    auto* page = HostForPrinting<zemSilverlightPage>(48, "zemSilverlightPage", "Web Server", 1);
    EXPECT_EQ(Current().FindBlock(zemMakeTag("SILV")), nullptr);
    // A missing block prints like one without users.
    EXPECT_TRUE(PrintsText(page, "No web users configured."));
}
} // namespace

namespace
{
TEST_F(zemSilverlightPageTest, FullSetup_SaysSoAndShowsThePageReadOnly)
{
    // A web block already present would be found by the page, and the full setup would then not
    // matter.
    DropWebBlock();
    while (true)
    {
        // Adds fillers until the setup refuses one. The refused block still belongs to the caller
        // and is deleted here.
        zemSetupBlock* filler = Current().CreateBlock(zemMakeTag("NET1"));
        if (!Current().AddBlock(filler))
        {
            delete filler;
            break;
        }
    }
    zemMessageRecorder boxes;
    auto* page = Open();
    // Opening the page brings up the message by itself, before a button is pressed.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].message.Contains("full")) << boxes.Boxes()[0].message;
    EXPECT_TRUE(page->IsReadOnly());
    EXPECT_FALSE(page->FindWindow(zemSilverlightPage::ID_ADD_FILE)->IsEnabled());
    // Checked with FindBlock, as Block() would try to add one to the full setup.
    EXPECT_EQ(Current().FindBlock(zemMakeTag("SILV")), nullptr);
    Press(page, zemSilverlightPage::ID_VERSION); // nothing to read, still answered
    EXPECT_EQ(boxes.Boxes().back().message, "No .xap files found.");
}
} // namespace
