#pragma once

// The host program's application object inside a test (for tests that link
// the host): its configuration store and users list live in the test's
// folder, with one super user "admin" whose password is "secret". The test's
// own application object stays the running instance.

#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filesys.h>

#include "common/files/zemFileOut.h"
#include "common/files/zemMD5.h"
#include "common/plugin/zemUserRights.h"
#include "host/zemConfigApp.h"
#include "host/zemConfigDialog.h"
#include "host/zemConfigResources.h"
#include "host/zemSettingsFile.h"
#include "host/zemUserManager.h"
#include "zemTestSupport.h"

// One user whose password is "secret".
inline void zemWriteTestUsers(const wxString& path, const wxString& name = "admin",
                              uint32_t rights = ZEM_ROLE_SUPER_USER)
{
    zemFileOut* out = CFileOut::Create();
    ASSERT_TRUE(out->Open(path, 1));
    unsigned char digest[16];
    zemMD5OfString("secret", digest);
    out->WriteKey("U");
    out->WriteString(name);
    out->WriteBuffer(digest, 16);
    out->WriteUInt32(rights);
    out->WriteKey("EL");
    ASSERT_TRUE(out->Close(false));
    out->Release();
}

class zemTestProgram
{
public:
    explicit zemTestProgram(const zemTempDir& dir)
    {
        zemSetProgramDirForTests(dir.Path());
        zemUserManager::DeleteInstance();
        zemWriteTestUsers(dir.File("users.lst"));
        delete wxConfigBase::Set(zemCreateSettings(dir.File("config.ini")));
        // A second application object must not take over from the test's own.
        wxAppConsole* testApp = wxApp::GetInstance();
        m_app.reset(new zemConfigApp);
        wxApp::SetInstance(testApp);
    }
    ~zemTestProgram()
    {
        // The main window closes as the program's own close does (what the
        // program put on the clipboard is withdrawn: a sheet's copy holds an
        // object of the plug-in); it and the windows over it go before the
        // plug-ins do.
        if (zemConfigDialog* main = m_app->GetMainWindow(); main && !wxPendingDelete.Member(main))
            main->Close(true);
        wxTheApp->ProcessIdle();
        m_app->OnExit();
        wxHandleFatalExceptions(false);
        wxAppConsole* testApp = wxApp::GetInstance();
        m_app.reset();
        wxApp::SetInstance(testApp);
        wxTheApp->ProcessIdle();
        zemSetProgramDirForTests(wxString());
        // The program's shutdown removes every file-system handler; the test
        // process goes on, so local files open through wxFileSystem again.
        wxFileSystem::AddHandler(new wxLocalFSHandler);
    }
    zemTestProgram(const zemTestProgram&) = delete;
    zemTestProgram& operator=(const zemTestProgram&) = delete;

    zemConfigApp* Get() const { return m_app.get(); }

private:
    std::unique_ptr<zemConfigApp> m_app;
};
