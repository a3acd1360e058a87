// The real program with the real plug-in against the simulated unit: the web
// server page given a user, a page and a package, uploaded, read again, its
// package version shown and the setup saved as PDF.
#include <functional>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "common/plugin/zemPageClassInfo.h"
#include "setup/zemSetupTag.h"
#include "setup/zemSilverlightBlock.h"
#include "zemHardwareEndToEnd.h"
#include "zemPackageTestSupport.h"

namespace
{
using namespace zemSetupWindowDriver;
using namespace zemProgramSearch;

// Compares the whole label, so a changed caption makes PressLabelled return false.
wxButton* ButtonLabelled(wxWindow* root, const wxString& label)
{
    return FindChild<wxButton>(root, [&](wxButton* b) { return b->GetLabel() == label; });
}

// Sends the click through the button's own handler, from where a command event climbs to the
// parent windows. Dialogs opened by the click run inside ProcessEvent and are answered there by
// the hook. The result tells only that the button was found, not that anything handled the click.
bool PressLabelled(wxWindow* root, const wxString& label)
{
    wxButton* button = ButtonLabelled(root, label);
    if (!button)
        return false;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    Settle();
    return true;
}

// The user's answers to the page's dialogs: the user dialog by its title
// (the plug-in's class is not ours to cast to), the file and web-path dialogs.
class WebAnswers : public wxModalDialogHook
{
public:
    // Read when a dialog opens, so AddFile sets both before it presses the button.
    wxString filePath, webPath;

protected:
    // A result other than wxID_NONE becomes the result of ShowModal, and the dialog is not shown.
    int Enter(wxDialog* dialog) override
    {
        if (dialog->GetTitle() == "Add new user")
        {
            // The fields are told apart only by their order among the children: name, password,
            // access level. With a count other than three the dialog is cancelled and no guess is
            // made.
            std::vector<wxTextCtrl*> fields;
            for (wxWindow* child : dialog->GetChildren())
                if (auto* text = dynamic_cast<wxTextCtrl*>(child))
                    fields.push_back(text);
            if (fields.size() != 3)
                return wxID_CANCEL;
            fields[0]->SetValue("bob");
            fields[1]->SetValue("hunter2");
            fields[2]->SetValue("7");
            return wxID_OK;
        }
        if (auto* entry = dynamic_cast<wxTextEntryDialog*>(dialog))
        {
            entry->SetValue(webPath);
            return wxID_OK;
        }
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
        {
            files->SetPath(filePath);
            // The file dialog may take up the path late, so events are pumped until GetPath
            // returns it, for at most 50 rounds with 10 ms of sleep each, about half a second.
            for (int i = 0; i < 50 && files->GetPath() != filePath; ++i)
            {
                wxYield();
                wxMilliSleep(10);
            }
            return wxID_OK;
        }
        if (dialog->GetTitle() == "Select parts to save...")
            return wxID_OK;
        // Leaves an unknown dialog to the next hook or to its normal display.
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

class zemWebServerEndToEnd : public zemHardwareEndToEnd
{
protected:
    // Returns null both when the setup could not be read and when the page could not be shown.
    zemSetupTabWnd* ShowWebServer()
    {
        zemSetupTabWnd* setupWnd = ReadSetup();
        return setupWnd && ShowHardwarePage(setupWnd, "Web Server") ? setupWnd : nullptr;
    }
    // The file has to be on disk before the press, because the page is given its path during the
    // click. For "tlx.xap" the web path becomes "/tlx.xap".
    void AddFile(zemSetupTabWnd* setupWnd, const wxString& name, const std::vector<uint8_t>& bytes)
    {
        web.filePath = dir.Path() + "/" + name;
        web.webPath = "/" + name;
        zemWriteBytes(web.filePath, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        EXPECT_TRUE(PressLabelled(setupWnd, "Add a new file"));
    }

    WebAnswers web;
};

// Null if the setup has no such block. The plain pointer comes from the setup held by stored, so
// keep stored alive while using it.
zemSilverlightBlock* Web(StoredSetup& stored)
{
    return dynamic_cast<zemSilverlightBlock*>(stored.Setup().FindBlock(zemMakeTag("SILV")));
}
} // namespace

TEST_F(zemWebServerEndToEnd, UserFilesAndDefaultPage_UploadedReadAgainAndPrinted)
{
    using namespace zemPackageTest;
    // Stored before the window opens, since ShowWebServer reads the unit's setup.
    setup->StoreImage(DefaultSetupImage());
    web.Register();
    zemSetupTabWnd* setupWnd = ShowWebServer();
    ASSERT_NE(nullptr, setupWnd) << (Texts().empty() ? "" : Texts().back().utf8_string());

    ASSERT_TRUE(PressLabelled(setupWnd, "Add a new web user"));
    AddFile(setupWnd, "index.html", {'<', 'p', '>'});
    // A zip made in memory with one DLL, whose version resource carries the name and version
    // expected in the message further down.
    const Bytes package =
        Zip({{"TLX.Diagnostics.dll",
              PeFile(VersionInfo({{"ProductName", "TLX Diagnostics"}, {"ProductVersion", "4.2.1"}}))}});
    AddFile(setupWnd, "tlx.xap", package);
    // The combo box is found by its content: it is the one that lists index.html, so the file must
    // have been added first.
    auto* choice =
        FindChild<wxComboBox>(setupWnd, [](wxComboBox* c) { return c->FindString("index.html", true) != wxNOT_FOUND; });
    ASSERT_NE(nullptr, choice);
    choice->SetStringSelection("index.html");
    // SetStringSelection raises no event by itself, so the page learns of the choice only through
    // this one.
    wxCommandEvent chosen(wxEVT_COMBOBOX, choice->GetId());
    chosen.SetEventObject(choice);
    choice->GetEventHandler()->ProcessEvent(chosen);

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0].utf8_string();
    {
        // Parses the image the unit received, so these checks do not depend on what the window
        // still holds.
        StoredSetup stored(setup->StoredImage());
        zemSilverlightBlock* block = Web(stored);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->GetUserCount(), 1);
        EXPECT_EQ(block->GetUserName(0), "bob");
        EXPECT_EQ(block->GetUserPassword(0), "hunter2");
        EXPECT_EQ(block->GetUserAccessLevel(0), 7);
        // Files keep the order in which they were added: index.html is 0 and tlx.xap is 1.
        ASSERT_EQ(block->GetFileCount(), 2);
        EXPECT_EQ(block->GetFileName(0), "index.html");
        EXPECT_TRUE(block->IsDefaultHtmlFile(0));
        EXPECT_EQ(block->GetFileWebPath(1), "/tlx.xap");
        EXPECT_EQ(block->GetFileSize(1), package.size());
    }

    // A new setup window reads the unit again and shows the package's version.
    Tool(window, zemID_TOOL_CLOSE_TAB);
    // The old window must be gone, or the checks below could pass on its data without a new read.
    ASSERT_EQ(nullptr, SetupWindow(window));
    setupWnd = ShowWebServer();
    ASSERT_NE(nullptr, setupWnd);
    ASSERT_TRUE(PressLabelled(setupWnd, "Retrieve TLX Version from .xap"));
    ASSERT_EQ(answers.messagesShown.size(), 1u);
    // Only the package appears in the message; index.html adds no lines to it.
    EXPECT_EQ(answers.messagesShown[0], "\n/tlx.xap:\nProduct name: TLX Diagnostics\nVersion: 4.2.1\n");
    answers.messagesShown.clear();

    const wxString path = dir.Path() + "/setup.pdf";
    EXPECT_TRUE(setupWnd->SaveTo(path));
    // Stays registered until after SaveTo, so that the dialog for choosing parts can still be
    // answered.
    web.Unregister();
    ASSERT_TRUE(wxFileExists(path));
    // The "-" sends the text to standard output, and 2>&1 adds error output, which then shows up
    // in a failure message.
    const std::string text = zemRunOutput("pdftotext '" + path + "' - 2>&1");
    EXPECT_NE(std::string::npos, text.find("bob")) << text.substr(0, 3000);
    // Eight asterisks are expected for a password of seven characters, so the mask does not give
    // its length.
    EXPECT_NE(std::string::npos, text.find("********"));
    EXPECT_EQ(std::string::npos, text.find("hunter2")) << "the password is never printed";
    EXPECT_NE(std::string::npos, text.find("(Default HTML file)"));
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
}
