#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/prntbase.h>
#include <wx/sstream.h>

#include "common/plugin/zemUserRights.h"
#include "comms/zemSelectConnectionDlg.h"
#include "host/zemCallbackImplementation.h"
#include "host/zemConfigResources.h"
#include "host/zemUserManager.h"
#include "report/zemReport.h"
#include "views/zemLogDataView.h"
#include "views/zemRWBufferView.h"
#include "zemFakeMainCallback.h"
#include "zemTestProgram.h"
#include "zemTestSupport.h"
#include "zemUserWindows.h"
#include "zemZipFixture.h"

TEST(zemCallbackImplementation, BeforeLogOnAndUnknownViews)
{
    ZEM_REQUIRE_GUI();
    zemUserManager::DeleteInstance();
    zemCallbackImplementation services{wxString()};
    EXPECT_EQ("Mr. Nobody", services.GetUserName());
    EXPECT_EQ(0u, services.GetUserRights());
    EXPECT_EQ(nullptr, services.CreateView("zemlogdataview", nullptr, 3));
    services.SetProgramDir("/opt/zem");
    EXPECT_EQ("/opt/zem/users.lst", services.GetProgramFilePath("users.lst"));
    EXPECT_FALSE(services.HelpDisplayContents()); // no help controller
    zemUserManager::DeleteInstance();
}

TEST(zemCallbackImplementation, PluginIsBoundToTheArchiveBesideIt)
{
    ZEM_REQUIRE_GUI();
    wxInitAllImageHandlers();
    FreeResourceCaches();
    zemTempDir dir;
    wxFileName::Mkdir(dir.Path() + "/Release", 0700);
    zemWriteZip(dir.File("zemConfig-varQ-X.zip"), {{"x.txt", "mine"}});
    // A plug-in in a "Release" folder takes the archive of its parent folder.
    zemCallbackImplementation bound(dir.Path() + "/Release/zemConfig-varQ-X.so");
    EXPECT_EQ(dir.File("zemConfig-varQ-X.zip"), bound.GetArchivePath());
    EXPECT_EQ("mine", bound.GetResourceText("x.txt"));
    zemCallbackImplementation unbound(dir.Path() + "/zemConfig-varQ-Y.so");
    EXPECT_EQ("", unbound.GetArchivePath());
    EXPECT_EQ("mine", unbound.GetResourceText("x.txt")); // served from the registered archives
    EXPECT_EQ(1, unbound.GetResourceBitmap("none.png")->GetWidth());
    FreeResourceCaches();
}

TEST(zemCallbackImplementation, CreateView_MakesLogDataAndRWBufferViewsUnderTheTopWindow)
{
    ZEM_REQUIRE_GUI();
    zemCallbackImplementation services{wxString()};
    int unitToken = 0;
    zemUnit* unit = reinterpret_cast<zemUnit*>(&unitToken); // kept, never called here
    EXPECT_EQ(nullptr, services.CreateView("zemLogDataView", unit, 1)) << "no top window to hold it";

    auto* top = new wxFrame(nullptr, wxID_ANY, "top");
    wxTheApp->SetTopWindow(top);
    wxWindow* made = services.CreateView("zemLogDataView", unit, 3);
    auto* view = dynamic_cast<zemLogDataView*>(made);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(top, view->GetParent());
    EXPECT_EQ(nullptr, view->GetDataSource());
    EXPECT_EQ(3u, view->GetViewFlags());
    EXPECT_EQ(wxString(wxPanelNameStr), view->GetName());
    EXPECT_FALSE(view->IsShown());
    // The R/W buffer view keeps the unit it is given; the flags take its tools.
    auto* buffers = dynamic_cast<zemRWBufferView*>(services.CreateView("zemRWBufferView", unit, 3));
    ASSERT_NE(nullptr, buffers);
    EXPECT_EQ(top, buffers->GetParent());
    EXPECT_EQ(unit, buffers->GetDataSource());
    EXPECT_NE(nullptr, dynamic_cast<zemRWBufferViewInterface*>(static_cast<wxWindow*>(buffers)));
    for (const char* other : {"zemrwbufferview", "zemlogdataview", ""})
        EXPECT_EQ(nullptr, services.CreateView(other, unit, 3)) << other;
    wxTheApp->SetTopWindow(nullptr);
    top->DestroyChildren();
    top->Destroy();
    zemUserManager::DeleteInstance();
}

TEST(zemCallbackImplementation, PrintAndPreviewOpenOverTheWindowWhoseReportItIs)
{
    ZEM_REQUIRE_GUI();
    // Regression: the print dialog and the preview hung under the top window,
    // which came to the front of the unit window the report was printed from.
    zemDialogOwners dialogs;
    zemCallbackImplementation services{wxString()};
    zemMainAndUnitWindow windows;
    wxFrame* unitWindow = windows.unit;
    zemReport* report = zemReport::Create();
    report->SetTitle("Alarms");
    report->AddText("42");

    services.PrintReport(report);
    ASSERT_EQ(1u, dialogs.shown.size()) << "the print dialog";
    EXPECT_EQ(unitWindow, dialogs.shown[0].over);
    // The test main fails on GTK's warning about a control bar squeezed
    // below its buttons' size, as the preview's first width of 600 did.
    services.PreviewReport(report);
    std::vector<wxWindow*> previewParents;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* preview = dynamic_cast<wxPreviewFrame*>(window))
        {
            previewParents.push_back(preview->GetParent());
            preview->Destroy();
        }
    // Without a usable preview the failure box stands over the unit window.
    if (previewParents.empty())
        EXPECT_EQ(unitWindow, dialogs.shown.back().over);
    else
        EXPECT_EQ((std::vector<wxWindow*>{unitWindow}), previewParents);

    zemReport::Delete(report);
    zemUserManager::DeleteInstance();
}

namespace
{
// Counts the connection lists shown and cancels them.
class ConnectionLists : public wxModalDialogHook
{
public:
    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (!dynamic_cast<zemSelectConnectionDlg*>(dialog))
            return wxID_NONE;
        ++shown;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};
} // namespace

// Choosing a connection asked for no right: a setup edited offline reached a
// unit for a user without Connect.
TEST(zemCallbackImplementation, SelectConnection_OffersTheListOnlyToAUserWhoMayConnect)
{
    ZEM_REQUIRE_GUI();
    zemTempDir dir;
    ConnectionLists lists;
    lists.Register();
    const struct
    {
        unsigned int rights;
        int shown;
        size_t boxes;
    } cases[] = {{ZEM_ROLE_SUPER_USER & ~ZEM_RIGHT_CONNECT, 0, 1}, {ZEM_RIGHT_CONNECT, 1, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rights);
        zemUserManager::DeleteInstance();
        zemWriteTestUsers(dir.File("users.lst"), "admin", c.rights);
        zemUserManager* users = zemUserManager::GetInstance();
        users->SetListPathForTests(dir.File("users.lst"));
        ASSERT_TRUE(users->Load());
        ASSERT_TRUE(users->LogOn("admin", "secret"));
        zemCallbackImplementation services{wxString()};
        zemScopedMainCallback scope(&services);
        zemMessageRecorder boxes;
        lists.shown = 0;
        EXPECT_FALSE(services.SelectConnection(nullptr, nullptr)); // refused, or cancelled
        EXPECT_EQ(c.shown, lists.shown);
        ASSERT_EQ(c.boxes, boxes.Boxes().size());
        if (c.boxes)
            EXPECT_EQ("You are not allowed to connect to a unit: the right \"Connect\" is missing.",
                      boxes.Boxes()[0].message);
    }
    lists.Unregister();
    zemUserManager::DeleteInstance();
}

// Regression: a setup read on a worker (an upload's) took the web block's
// built-in defaults from the settings while the window's thread read
// settings too; wxFileConfig changes its current path even to read, and the
// two freed each other's. Reads on both threads at once, in many groups.
TEST(zemCallbackImplementation, SettingsReadOnAWorkerAndTheWindowsThreadAtOnce)
{
    wxStringInputStream empty{wxString()};
    auto* settings = new wxFileConfig(empty);
    settings->Write("web/user", "service");
    wxConfigBase* kept = wxConfigBase::Set(settings);
    zemCallbackImplementation services{wxString()};
    std::atomic<bool> go{false};
    int workerFound = 0;
    std::thread worker([&] {
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < 20000; ++i)
            workerFound += i % 2 ? services.ReadConfigString("web/user", "x") == "service"
                                 : services.ReadConfigString(wxString::Format("g%d/k", i % 9), "x") == "x";
    });
    go = true;
    int mainFound = 0;
    for (int i = 0; i < 20000; ++i)
        mainFound += services.ReadConfigLong(wxString::Format("group%d/key", i % 11), 3) == 3;
    worker.join();
    EXPECT_EQ(20000, workerFound);
    EXPECT_EQ(20000, mainFound);
    delete wxConfigBase::Set(kept);
}
