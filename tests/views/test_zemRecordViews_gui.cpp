// The record views over the real flow-computer unit connected to the
// simulated unit over TCP, with the host's own services: the alarm log and a
// data log read end to end and shown in the frame a unit-window provider
// gives them.
#include <zlib.h>

#include <cstring>
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/modalhook.h>

#include "common/threads/zemProgressWindow.h"
#include "common/zemCommon.h"
#include "comms/zemNetworkComms.h"
#include "host/zemCallbackImplementation.h"
#include "host/zemUnitWindows.h"
#include "host/zemUserManager.h"
#include "ids/zemIdValue.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/zemHostViews.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemFlowComputerCreator.h"
#include "unit/zemRecordThreads.h"
#include "views/zemAlarmViews.h"
#include "views/zemLogDataGrid.h"
#include "views/zemLogDataView.h"
#include "zemFakeMainCallback.h"
#include "zemRecordViewFixture.h"
#include "zemSimRecords.h"
#include "zemSimSetup.h"
#include "zemSimTcpServer.h"
#include "zemSimUnit.h"

namespace
{
// Places the views it is given in a plain frame, as the unit window will.
class FrameProvider : public zemUnitWindowProvider
{
public:
    // Nothing here keeps the unit, so the reference handed in is released at once.
    void OpenConnected(zemUnit* unit, wxWindow*, const wxString&, const wxRect&) override { unit->Release(); }
    void OpenOffline(zemUnit* unit, wxWindow*, const wxString&, const wxSize&, bool) override { unit->Release(); }
    // Moves each view from its first parent into the frame, which then destroys it along with its
    // other children. Unlike the two openers above it releases nothing: the test passes
    // unit.get(), and the fixture's pointer goes on owning the unit.
    void OpenViews(zemUnit* unit, wxWindow*, const std::vector<zemTabPageWnd*>& views) override
    {
        for (zemTabPageWnd* view : views)
        {
            view->Reparent(frame);
            view->Show();
            shown.push_back(view);
        }
        units.push_back(unit);
        frame->Layout();
    }
    bool AskSDCardOptions(wxWindow*, zemSDCardOptions&, const AcceptSDCardOptions&) override { return false; }
    bool ConfirmDiscardAll() override { return true; }
    void CloseAll() override {}

    wxFrame* frame = nullptr;
    std::vector<zemTabPageWnd*> shown;
    std::vector<zemUnit*> units;
};

// Lets each progress window of the host run its worker to the end without
// waiting for a user to close it; records the titles.
class ProgressCloser : public wxModalDialogHook
{
public:
    ProgressCloser() { Register(); }
    ~ProgressCloser() override { Unregister(); }
    std::vector<wxString> titles;

protected:
    // wxWidgets calls this before a modal dialog is shown. wxID_NONE lets the dialog appear as
    // usual; any other id becomes the result of ShowModal without the dialog being shown. Progress
    // windows therefore end as if closed with OK, while other dialogs are left alone.
    int Enter(wxDialog* dialog) override
    {
        if (!dynamic_cast<zemProgressWindow*>(dialog))
            return wxID_NONE;
        titles.push_back(dialog->GetTitle());
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

using zemSimRecords::UnitReleaser;

// Each test gets its own simulated unit behind a local TCP server, and a flow computer that knows
// the server's port but is not connected yet. The test stores its records first and then calls
// Connect itself.
class RecordViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        ASSERT_TRUE(server.Start());
        top = new wxFrame(nullptr, wxID_ANY, "zemConfig");
        wxTheApp->SetTopWindow(top);
        provider.frame = new wxFrame(nullptr, wxID_ANY, "Sim FC", wxDefaultPosition, wxSize(900, 600));
        zemSetUnitWindowProvider(&provider);

        wxIPV4address address;
        address.Hostname("127.0.0.1");
        zemNetworkComms channel(address, "Sim FC", server.Port());
        unit.reset(new zemFlowComputer());
        unit->SetUnitInfo(creator.CreateUnitInfo(nullptr, nullptr, &channel, zemVersionNumber(0x00090000), 0));
    }
    // GoogleTest runs this even when SetUp was skipped or failed part way, so either frame may
    // still be null.
    void TearDown() override
    {
        // The provider is a member of this fixture, so the global pointer to it must be cleared
        // before the fixture goes.
        zemSetUnitWindowProvider(nullptr);
        if (provider.frame)
        {
            // Destroy on a frame is deferred until the event loop is idle, but DestroyChildren
            // deletes the views now. They were built on the bare unit pointer and so must be gone
            // before unit.reset() below.
            provider.frame->DestroyChildren();
            provider.frame->Destroy();
        }
        if (top)
        {
            // Keeps the application from holding a pointer to a frame that is about to be deleted.
            wxTheApp->SetTopWindow(nullptr);
            top->DestroyChildren();
            top->Destroy();
        }
        // Released while the server still runs, so the unit does not outlast the other end of its
        // connection.
        unit.reset();
        server.Stop();
        zemUserManager::DeleteInstance();
    }

    // The order of these members matters. The server and the stored setup are built on sim, and
    // the scoped callback on services. Destruction runs backwards, so each of them goes before the
    // object it was given.
    zemSimUnit sim;
    zemSimTcpServer server{sim};
    zemSimSetup stored{sim};
    zemCallbackImplementation services{wxString()};
    zemScopedMainCallback scoped{&services};
    zemFlowComputerCreator creator;
    std::unique_ptr<zemFlowComputer, UnitReleaser> unit;
    wxFrame* top = nullptr;
    FrameProvider provider;
    zemMessageRecorder boxes;
    ProgressCloser progress;
};
} // namespace

TEST_F(RecordViewsTest, AlarmLogAndDataLog_ShowTheUnitsRows)
{
    // Must come before Connect, which already reads the setup from the simulated unit.
    zemSimRecords::StoreAll(sim, stored);
    wxString failure, reason;
    // The comma operator makes GetLastError fill both strings before they are joined. The streamed
    // part is evaluated only if the assertion fails.
    ASSERT_TRUE(unit->Connect()) << (unit->GetSetupData()->GetLastError(&failure, &reason),
                                     (failure + ": " + reason).utf8_string());

    // What the operations page does for Read Alarms, Read Alarm List and Read Log Data.
    auto* alarms = new zemAlarmView(unit.get(), top);
    auto* alarmList = new zemAlarmListView(unit.get(), top);
    auto* data = new zemLogDataView(unit.get(), top);
    ASSERT_TRUE(alarms->Reload()) << (boxes.Boxes().empty() ? "" : boxes.Boxes().back().message.utf8_string());
    ASSERT_TRUE(alarmList->Reload());
    ASSERT_TRUE(data->Reload()) << (boxes.Boxes().empty() ? "" : boxes.Boxes().back().message.utf8_string());
    // Goes through the global provider that SetUp installed, as the host would, and not straight
    // to the fixture's member.
    zemGetUnitWindowProvider()->OpenViews(unit.get(), top, {alarms, alarmList, data});
    ASSERT_EQ(3u, provider.shown.size());
    EXPECT_EQ(provider.frame, alarms->GetParent());
    EXPECT_TRUE(data->IsShown());
    // Connect reads the setup; every record read reads it again first.
    EXPECT_EQ((std::vector<wxString>{"Reading Setup...", "Reading Setup...", "Reading Alarm Log...", "Reading Setup...",
                                     "Reading Alarm Log...", "Reading Setup...", "Reading Log Data..."}),
              progress.titles);

    // Expected times are formatted with the unit's own setting, so the checks hold whichever
    // format the stored setup selects.
    const unsigned char format = unit->GetDateTimeFormat();
    EXPECT_EQ((std::vector<wxString>{"42", "43"}), zemListColumn(alarms, 0)) << "the active alarm on top";
    // Alarm 42 is still active and has no end time, so its cell must equal what formatting an
    // invalid wxDateTime gives. Alarm 43 ended on 5 March at 11:30.
    EXPECT_EQ((std::vector<wxString>{zemFormatDateTime(wxDateTime(), format),
                                     zemFormatDateTime(wxDateTime(5, wxDateTime::Mar, 2026, 11, 30), format)}),
              zemListColumn(alarms, 2));
    EXPECT_EQ((std::vector<wxString>{"Accountable", "Warning"}), zemListColumn(alarms, 3));
    EXPECT_EQ((std::vector<wxString>{"None", "Ref: 9"}), zemListColumn(alarms, 6));
    EXPECT_EQ(unit->GetTranslatedText(1), zemListColumn(alarms, 5)[0]);
    // Two alarms make three entries: both were activated, but only 43 was deactivated. Activations
    // come before the deactivation.
    EXPECT_EQ((std::vector<wxString>{"Activation", "Activation", "Deactivation"}), zemListColumn(alarmList, 1));

    EXPECT_EQ("Hourly", data->GetLabel());
    zemLogDataGrid* grid = data->GetGrid();
    // The time takes grid column 0 and the log's own two columns follow, which is why the loop
    // below asks the log for c - 1: grid column 2 is log column 1.
    ASSERT_EQ(3, grid->GetNumberCols());
    ASSERT_EQ(2, grid->GetNumberRows());
    EXPECT_EQ("7", grid->GetRowLabelValue(0));
    EXPECT_EQ("8", grid->GetRowLabelValue(1));
    EXPECT_EQ(zemFormatDateTime(wxDateTime(8, wxDateTime::Mar, 2026, 9, 30), format), grid->GetCellValue(1, 0));
    const zemLog* log = data->GetLog();
    for (int c = 1; c < 3; ++c)
    {
        EXPECT_EQ(log->GetColumnName(unsigned(c - 1)), grid->GetColLabelValue(c));
        EXPECT_EQ(log->GetRow(1)->GetCellText(unsigned(c - 1)), grid->GetCellValue(1, c));
        // Without this, two empty texts would pass the comparison above.
        EXPECT_FALSE(grid->GetCellValue(1, c).empty());
    }

    // The same log handed by the plug-in to a view the host's service made.
    wxWindow* made = services.CreateView("zemLogDataView", unit.get(), 3);
    ASSERT_NE(nullptr, made);
    // The service was given no parent window; the view lands under the application's top window,
    // which SetUp set to top.
    EXPECT_EQ(top, made->GetParent());
    zemLog* again = CLog::Create(0);
    // Asks for the same log that the first view shows, so the two grids can be compared cell by
    // cell.
    int selection = data->GetLogSelection();
    wxString title;
    ASSERT_TRUE(unit->ReadLogData(again, selection, title, top));
    ASSERT_TRUE(zemHandLogToView(made, again));
    auto* handed = dynamic_cast<zemLogDataView*>(made);
    ASSERT_NE(nullptr, handed);
    // A view that is handed its log has no unit to ask for a time format. That is why the last
    // check expects format 0 and not the unit's format.
    EXPECT_EQ(nullptr, handed->GetDataSource());
    EXPECT_EQ(grid->GetCellValue(1, 2), handed->GetGrid()->GetCellValue(1, 2));
    EXPECT_EQ(zemFormatDateTime(wxDateTime(8, wxDateTime::Mar, 2026, 9, 30), 0), handed->GetGrid()->GetCellValue(1, 0));
}
