#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include "common/zemFileOut.h"
#include "common/zemMD5.h"
#include "common/zemUserRights.h"
#include "host/zemConfigApp.h"
#include "host/zemConfigDialog.h"
#include "host/zemConfigResources.h"
#include "host/zemLogOnDialog.h"
#include "host/zemUserManager.h"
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
        zemSetProgramDirForTests(dir.Path());
        zemUserManager::DeleteInstance();
        WriteUsers();
        // The configuration store lives in the test's folder, not in $HOME.
        delete wxConfigBase::Set(
            new wxFileConfig(wxString(), wxString(), dir.File("config.ini"), wxString(), wxCONFIG_USE_LOCAL_FILE));
        // A second application object must not take over from the test's own.
        wxAppConsole* testApp = wxApp::GetInstance();
        app.reset(new zemConfigApp);
        wxApp::SetInstance(testApp);
        messages.reset(new zemMessageRecorder);
        hook.shown = 0;
        hook.Register();
    }
    void TearDown() override
    {
        if (!app)
            return;
        hook.Unregister();
        if (zemConfigDialog* main = app->GetMainWindow())
            main->Destroy();
        app->OnExit();
        wxHandleFatalExceptions(false);
        wxAppConsole* testApp = wxApp::GetInstance();
        app.reset();
        wxApp::SetInstance(testApp);
        messages.reset();
        wxTheApp->ProcessIdle();
        zemSetProgramDirForTests(wxString());
    }

    void WriteUsers()
    {
        zemFileOut* out = CFileOut::Create();
        ASSERT_TRUE(out->Open(dir.File("users.lst"), 1));
        unsigned char digest[16];
        zemMD5OfString("secret", digest);
        out->WriteKey("U");
        out->WriteString("admin");
        out->WriteBuffer(digest, 16);
        out->WriteUInt32(ZEM_ROLE_SUPER_USER);
        out->WriteKey("EL");
        ASSERT_TRUE(out->Close(false));
        out->Release();
    }

    zemTempDir dir;
    std::unique_ptr<zemConfigApp> app;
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
