/*
 * Runs the program's start-up against a temporary folder, from log-on to the main window, with
 * nobody at the screen. The fixture owns the test program, a modal hook that answers the log-on
 * dialog and a recorder that collects message boxes. A test sets the hook's passwords, calls
 * StartUp and then looks at the boxes, the windows and the current user. Tests that go through
 * several cases call TearDown and SetUp themselves, so that each case starts with a new program.
 */
#include <functional>
#include <iostream>
#include <memory>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/wfstream.h>

#include "common/files/zemFileOut.h"
#include "common/files/zemMD5.h"
#include "common/plugin/zemUserRights.h"
#include "comms/zemSelectConnectionDlg.h"
#include "host/zemConfigApp.h"
#include "host/zemConfigDialog.h"
#include "host/zemConfigResources.h"
#include "host/zemLogOnDialog.h"
#include "host/zemSettingsDlg.h"
#include "host/zemUserManager.h"
#include "zemTestProgram.h"
#include "zemTestSupport.h"

namespace
{
// Plays the user at the log-on dialog: one password per showing; an empty
// entry cancels the dialog.
class LogOnAnswers : public wxModalDialogHook
{
public:
    // The entry at index shown answers the next log-on dialog; once the list is used up, the
    // dialog is cancelled, so a start-up that keeps asking still ends.
    std::vector<wxString> passwords;
    size_t shown = 0;

protected:
    // wxID_NONE lets a dialog open as usual. Any other value becomes the result of ShowModal
    // without the dialog being shown, which is why the fields are filled in here first.
    int Enter(wxDialog* dialog) override
    {
        auto* logOn = dynamic_cast<zemLogOnDialog*>(dialog);
        if (!logOn)
            return wxID_NONE;
        const wxString password = shown < passwords.size() ? passwords[shown] : wxString();
        ++shown;
        if (password.empty())
            return wxID_CANCEL;
        logOn->NameField()->ChangeValue("ADMIN"); // names match without regard to case
        logOn->PasswordField()->ChangeValue(password);
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// The folder is declared before the program and is therefore destroyed after it.
class zemConfigAppStartUp : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        program.reset(new zemTestProgram(dir));
        app = program->Get();
        messages.reset(new zemMessageRecorder);
        hook.shown = 0;
        hook.Register();
    }
    void TearDown() override
    {
        // Makes a second call harmless: tests call TearDown by hand, and gtest calls it once more
        // at the end, possibly with no program made in between.
        if (!program)
            return;
        hook.Unregister();
        program.reset();
        app = nullptr;
        // The recorder goes last, so it is still in place while the program is taken down.
        messages.reset();
    }

    zemTempDir dir;
    std::unique_ptr<zemTestProgram> program;
    zemConfigApp* app = nullptr;
    LogOnAnswers hook;
    std::unique_ptr<zemMessageRecorder> messages;
};
} // namespace

TEST_F(zemConfigAppStartUp, LogOnGetsThreeAttempts)
{
    const wxString failed = "Logon failed. Incorrect username or password.";
    const wxString exiting = "Failed to log on 3 times. Exiting!";
    struct Case
    {
        std::vector<wxString> passwords;
        bool started;
        size_t shown;
        std::vector<wxString> boxes;
    } const cases[] = {
        {{"wrong", "Secret", "secre"}, false, 3, {failed, failed, failed, exiting}},
        {{"wrong", "secret"}, true, 2, {failed}},
        {{"secret"}, true, 1, {}},
        {{""}, false, 1, {}}, // cancelled: ends silently
    };
    for (const Case& c : cases)
    {
        // gtest has already run SetUp for the first case, so that program is removed before a new
        // one is made. This also starts the count of dialogs and the boxes from zero.
        TearDown();
        SetUp();
        hook.passwords = c.passwords;
        const bool started = app->StartUp();
        SCOPED_TRACE(c.passwords.front().ToStdString());
        EXPECT_EQ(c.started, started);
        EXPECT_EQ(c.shown, hook.shown);
        std::vector<wxString> texts;
        for (const auto& box : messages->Boxes())
            texts.push_back(box.message);
        EXPECT_EQ(c.boxes, texts);
        // A failed start-up has already run the whole shutdown.
        EXPECT_EQ(!c.started, app->IsShutDown());
        if (started)
        {
            ASSERT_NE(nullptr, zemUserManager::GetInstance()->GetCurrentUser());
            // The hook typed "ADMIN"; the current user carries the name as it is stored.
            EXPECT_EQ("admin", zemUserManager::GetInstance()->GetCurrentUser()->name);
        }
        else
            EXPECT_EQ(nullptr, app->GetMainWindow());
    }
}

TEST_F(zemConfigAppStartUp, WithoutPluginsTheMainWindowIsShown)
{
    hook.passwords = {"secret"};
    ASSERT_TRUE(app->StartUp());
    EXPECT_TRUE(app->GetPlugins().Plugins().empty());
    zemConfigDialog* main = app->GetMainWindow();
    ASSERT_NE(nullptr, main);
    EXPECT_TRUE(main->IsShown());
    EXPECT_EQ(main, app->GetTopWindow());
    EXPECT_EQ("VELTRANOX T36 Diagnostics", main->GetTitle());
    EXPECT_EQ("DialogBox", main->GetName());
    // The super user's rights reach the buttons through the host services.
    EXPECT_TRUE(main->FindWindow(zemConfigDialog::ID_CONNECT)->IsEnabled());
    EXPECT_TRUE(main->FindWindow(zemConfigDialog::ID_SETTINGS)->IsEnabled());
    EXPECT_TRUE(messages->Boxes().empty());
}

TEST_F(zemConfigAppStartUp, MemoryRunningOutInAnEventIsToldAndTheProgramGoesOn)
{
    try
    {
        // wx calls the handler from inside a catch block, so the exception has to be in flight
        // here too for the handler to be able to rethrow and identify it. A result of true keeps
        // the main loop running.
        throw std::bad_alloc();
    }
    catch (...)
    {
        EXPECT_TRUE(app->OnExceptionInMainLoop());
    }
    ASSERT_EQ(1u, messages->Boxes().size());
    EXPECT_EQ("Not enough memory to complete the operation.", messages->Boxes()[0].message);
}

TEST_F(zemConfigAppStartUp, AutomaticLogOnCentresTheMainWindowOnTheStartDisplay)
{
    // The command line carries the MD5 of the password as 32 upper-case hex digits, two for each
    // byte.
    unsigned char digest[16];
    zemMD5OfString("secret", digest);
    wxString hex;
    for (unsigned char b : digest)
        hex += wxString::Format("%02X", b);
    wxCmdLineParser parser;
    // The options have to be declared before the parser can read them; the line set next starts
    // directly with the options, without a program name.
    app->OnInitCmdLine(parser);
    parser.SetCmdLine("-u admin -p " + hex);
    ASSERT_EQ(0, parser.Parse(false));
    ASSERT_TRUE(app->OnCmdLineParsed(parser));
    ASSERT_TRUE(app->IsUserGiven());
    EXPECT_EQ("admin", app->GetCmdUser());
    ASSERT_TRUE(app->StartUp());
    EXPECT_EQ(0u, hook.shown) << "no log-on dialog";
    zemConfigDialog* main = app->GetMainWindow();
    ASSERT_NE(nullptr, main);
    for (int i = 0; i < 5; ++i)
        wxTheApp->Yield(true); // the window is mapped where the display puts it
    const wxRect area = app->GetStartDisplay();
    const wxSize size = main->GetSize();
    // Each half is rounded down on its own: with a display at x 0 that is 1920 wide and a window
    // 401 wide, the left edge is expected at 960 - 200 = 760.
    EXPECT_EQ(wxPoint(area.x + area.width / 2 - size.x / 2, area.y + area.height / 2 - size.y / 2),
              main->GetScreenPosition());
    EXPECT_TRUE(messages->Boxes().empty());
}

// The settings file as the program finds it at its start, then a change in
// the settings dialog and a window place: what the user is told, and what
// becomes of the file.
TEST_F(zemConfigAppStartUp, SettingsFile_ThatCannotBeReadIsToldOnceAndNeverWrittenOver)
{
    const wxString path = dir.File("config.ini");
    struct Case
    {
        const char* what;
        // Runs while no program exists and puts the file into the state the next start will find.
        std::function<bool()> make; // false: not to be made here
        bool kept;                  // the file is as it was afterwards
        size_t boxes;               // at the start and from the dialog
    } const cases[] = {
        {"missing", [&] { return !wxFileExists(path); }, false, 0},
        {"empty",
         [&] {
             zemWriteBytes(path, {});
             return true;
         },
         false, 0},
        // Regression: taken as empty, and replaced by a file of the one key
        // written first: every other key of the user's file was lost.
        {"no read permission", [&] { return zemMakeUnreadableFile(path); }, true, 2},
        {"read short", [&] { return zemMakeShortReadFile(path); }, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The old program has to be gone and its file removed before the next file is made, since
        // SetUp and StartUp must meet the new one.
        TearDown();
        ::unlink(path.fn_str());
        if (!c.make())
        {
            std::cout << "not made here: " << c.what << "\n";
            // Leaves the program unmade for this round; the next TearDown then returns at once.
            continue;
        }
        // Taken before the program exists, so that anything it does to the file shows in the
        // comparison at the end.
        const std::string before = zemWhatIsAt(path);
        SetUp();
        hook.passwords = {"secret"};
        ASSERT_TRUE(app->StartUp());
        const size_t atStart = messages->Boxes().size();
        ASSERT_EQ(c.kept ? 1u : 0u, atStart);
        if (c.kept)
            EXPECT_EQ("The settings file " + path +
                          " cannot be read. The program runs on its default settings for this session and does not "
                          "write over the file. Discovery of units on the network therefore sends to the default "
                          "broadcast address 255.255.255.255.",
                      messages->Boxes()[0].message);
        {
            zemSettingsDlg settings(nullptr);
            ASSERT_FALSE(settings.GetPages().empty());
            auto* appearance = dynamic_cast<zemAppearancePage*>(settings.GetPages().front());
            ASSERT_NE(nullptr, appearance);
            appearance->FontField()->ChangeValue("Mono 9");
            // The OK button's event is handed straight to the dialog, which is never shown. The
            // block then destroys the dialog before the file is looked at.
            wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
            settings.GetEventHandler()->ProcessEvent(ok);
        }
        // Made and destroyed without being shown. It must add no box: with an unreadable file the
        // total stays at two, one from the start and one for the settings not saved.
        delete new zemSelectConnectionDlg(nullptr);
        ASSERT_EQ(c.boxes, messages->Boxes().size());
        if (c.kept)
            EXPECT_EQ("The settings were not saved: the settings file " + path +
                          " cannot be read, and it is not written over.",
                      messages->Boxes().back().message);
        // Works in both directions: an unreadable file must be unchanged, and a missing or empty
        // one must have been written.
        EXPECT_EQ(c.kept, before == zemWhatIsAt(path)) << zemWhatIsAt(path);
        if (!c.kept)
        {
            // Reads the file itself and not the program's settings in memory, so the font must
            // really have reached the disk.
            wxFileInputStream in(path);
            EXPECT_EQ("Mono 9", wxFileConfig(in).Read("Appearance/FontOverride", "(none)"));
        }
    }
}
