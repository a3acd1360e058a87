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
