#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include "common/files/zemFileOut.h"
#include "common/files/zemMD5.h"
#include "common/plugin/zemUserRights.h"
#include "host/zemConfigApp.h"
#include "host/zemConfigDialog.h"
#include "host/zemConfigResources.h"
#include "host/zemLogOnDialog.h"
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
    std::vector<wxString> passwords;
    size_t shown = 0;

protected:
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
        if (!program)
            return;
        hook.Unregister();
        program.reset();
        app = nullptr;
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
    unsigned char digest[16];
    zemMD5OfString("secret", digest);
    wxString hex;
    for (unsigned char b : digest)
        hex += wxString::Format("%02X", b);
    wxCmdLineParser parser;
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
    EXPECT_EQ(wxPoint(area.x + area.width / 2 - size.x / 2, area.y + area.height / 2 - size.y / 2),
              main->GetScreenPosition());
    EXPECT_TRUE(messages->Boxes().empty());
}
