// Test main: runs GoogleTest inside an initialised wxWidgets application, so
// GUI tests create real windows (under Xvfb in CI).
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "zemTestSupport.h"

namespace
{
// A failed wx assertion fails the running test instead of opening a dialog
// that nobody answers.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "wxWidgets assertion " << cond << " failed in " << func << " (" << file << ":" << line
                  << "): " << msg;
}

class zemTestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};
} // namespace

wxIMPLEMENT_APP_NO_MAIN(zemTestApp);

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxSetAssertHandler(FailOnAssert);
    const bool listing = GTEST_FLAG_GET(list_tests);
    bool guiReady = false;
    if (!listing && std::getenv("DISPLAY"))
    {
        guiReady = wxEntryStart(argc, argv) && wxTheApp && wxTheApp->CallOnInit();
    }
    if (!guiReady && !listing)
        wxInitialize();
    zemTestSetGuiAvailable(guiReady);
    // Tests read texts, not log pop-ups.
    wxLog::SetActiveTarget(new wxLogStderr);

    const int rc = RUN_ALL_TESTS();

    if (guiReady)
    {
        wxTheApp->OnExit();
        wxEntryCleanup();
    }
    else if (!listing)
        wxUninitialize();
    return rc;
}
