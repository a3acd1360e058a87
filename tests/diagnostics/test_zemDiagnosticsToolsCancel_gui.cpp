// The diagnostics tabs that talk to the unit: each command runs under the
// progress window, so a silent or slow unit is cancelled within a second,
// and an action judges the user's right when it runs.
#include <chrono>
#include <functional>
#include <memory>

#include <wx/frame.h>

#include "common/plugin/zemUserRights.h"
#include "diagnostics/zemCalibrationDlg.h"
#include "diagnostics/zemProcessMonitorWnd.h"
#include "diagnostics/zemScriptDebugWnd.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemFlowComputerCreator.h"
#include "zemRecordFixture.h"

namespace
{
class zemDiagnosticsToolsCancelTest : public zemRecordFixture
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        zemRecordFixture::SetUp();
        fc.reset(zemSimConnectedUnit<zemFlowComputer>(creator, channel, server.Port(), zemSimNameLookup::kHost));
        frame = new wxFrame(nullptr, wxID_ANY, "diagnostics", wxDefaultPosition, wxSize(1000, 700));
        script = new zemScriptDebugWnd(fc.get(), frame);
        monitor = new zemProcessMonitorWnd(fc.get(), frame);
        frame->Show();
        host.rights = ZEM_RIGHT_EDIT_SCRIPTS;
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().scriptDebug = "shown\r";
        sim.GetState().threadTable = {1, 1, 'm', 'a', 'i', 'n', 0, 0, 0, 0};
        sim.GetState().procMonCapacity = 8;
    }
    void TearDown() override
    {
        if (frame)
        {
            frame->DestroyChildren();
            frame->Destroy();
        }
    }
    static void Click(wxWindow* page, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(page->FindWindow(id));
        page->GetEventHandler()->ProcessEvent(click);
    }
    std::vector<wxString> Messages() const
    {
        std::vector<wxString> texts;
        for (const auto& box : boxes.Boxes())
            texts.push_back(box.message);
        return texts;
    }

    zemFlowComputerCreator creator;
    std::unique_ptr<zemNetworkComms> channel;
    std::unique_ptr<zemFlowComputer, void (*)(zemFlowComputer*)> fc{nullptr, [](zemFlowComputer* u) { u->Release(); }};
    wxFrame* frame = nullptr;
    zemScriptDebugWnd* script = nullptr;
    zemProcessMonitorWnd* monitor = nullptr;
};
} // namespace

// Reload, Clear, Start and Finish talked to the unit on the window's thread,
// and opened their channel there: a silent unit froze the window 10 s a
// command, one that never answered the connection until its deadline, and
// nothing could stop either.
TEST_F(zemDiagnosticsToolsCancelTest, ASilentOrSlowUnitIsCancelledWithinASecond)
{
    const struct
    {
        const char* action;
        const char* code;
        std::function<void(bool hangOpening)> run;
    } actions[] = {
        {"Script Debug Reload", "SG",
         [&](bool hang) {
             zemSimNameLookup::Hang(hang);
             script->Reload();
         }},
        {"Script Debug Clear", "SC",
         [&](bool hang) {
             zemSimNameLookup::Hang(hang);
             wxCommandEvent click;
             script->OnClear(click);
         }},
        {"Process Monitor Start", "PT",
         [&](bool hang) {
             zemSimNameLookup::Hang(hang);
             Click(monitor, zemProcessMonitorWnd::ID_START);
         }},
        {"Process Monitor Finish", "PF",
         [&](bool hang) {
             const std::function<bool()> cancel = host.cancelWhen;
             host.cancelWhen = nullptr;
             Click(monitor, zemProcessMonitorWnd::ID_START);
             zemSimNameLookup::Hang(hang);
             host.cancelWhen = cancel;
             Click(monitor, zemProcessMonitorWnd::ID_FINISH);
         }},
    };
    const struct
    {
        const char* name;
        zemSimUnit::FaultKind fault;
        bool hangOpening;
    } ways[] = {{" silent", zemSimUnit::FaultKind::Stall, false},
                {" slow", zemSimUnit::FaultKind::SlowBytes, false},
                {" never connecting", zemSimUnit::FaultKind::Stall, true}};
    for (const auto& a : actions)
        for (const auto& way : ways)
        {
            SCOPED_TRACE(std::string(a.action) + way.name);
            sim.ClearFaults();
            if (!way.hangOpening)
                sim.InjectFault({a.code, way.fault, 250, -1});
            // Once the unit holds the command, or the lookup the opening.
            const size_t taken = sim.FaultsTaken();
            host.cancelWhen = way.hangOpening ? zemSimNameLookup::WhenHangingNext()
                                              : [this, taken] { return sim.FaultsTaken() > taken; };
            host.titles.clear();
            const size_t before = boxes.Boxes().size();
            script->GetView()->ChangeValue("kept");
            const auto start = std::chrono::steady_clock::now();
            a.run(way.hangOpening);
            const auto took = std::chrono::steady_clock::now() - start;
            zemSimNameLookup::Hang(false);
            host.cancelWhen = nullptr;
            EXPECT_FALSE(host.cancelWhenMissed);
            EXPECT_LT(took, std::chrono::milliseconds(1500));
            EXPECT_FALSE(host.titles.empty()) << "the commands ran under the progress window";
            EXPECT_EQ(before, boxes.Boxes().size()) << "a cancel is no failure to tell";
            EXPECT_EQ("kept", script->GetView()->GetValue());
            EXPECT_TRUE(monitor->FindWindow(zemProcessMonitorWnd::ID_START)->IsEnabled()) << "not profiling";
        }
    sim.ClearFaults();
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().scriptDebug = "shown\r"; // the stalled clear emptied it
    }
    // A unit that answers again serves the same window.
    EXPECT_TRUE(script->Reload());
    EXPECT_EQ("shown", script->GetView()->GetLineText(0));
}

// A Process Monitor closed while profiling stopped the unit from its
// destructor on the window's thread: a silent unit held the close 20 s.
TEST_F(zemDiagnosticsToolsCancelTest, ProcessMonitorClosedWhileProfilingIsCancelledWithinASecond)
{
    Click(monitor, zemProcessMonitorWnd::ID_START);
    ASSERT_FALSE(monitor->FindWindow(zemProcessMonitorWnd::ID_START)->IsEnabled()) << "profiling";
    sim.InjectFault({"PF", zemSimUnit::FaultKind::Stall, 0, -1});
    const size_t taken = sim.FaultsTaken();
    host.cancelWhen = [this, taken] { return sim.FaultsTaken() > taken; };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(monitor->Close(true));
    host.cancelWhen = nullptr;
    EXPECT_FALSE(host.cancelWhenMissed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    ASSERT_EQ(2u, host.titles.size());
    EXPECT_EQ("Stopping the Process Monitor...", host.titles[1]) << "the stop ran under the progress window";
    sim.ClearFaults();
    sim.ClearRequests();
    delete monitor;
    monitor = nullptr;
    EXPECT_TRUE(Codes().empty()) << "the page goes without a word to the unit";
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Script Debug's Clear used the right the window was opened with.
TEST_F(zemDiagnosticsToolsCancelTest, ScriptDebugClearAsksForTheRightWhenItClears)
{
    ASSERT_TRUE(script->Reload());
    for (unsigned int rights : {0u, unsigned(ZEM_RIGHT_EDIT_SCRIPTS)})
    {
        SCOPED_TRACE(rights);
        host.rights = rights;
        sim.ClearRequests();
        wxCommandEvent click;
        script->OnClear(click);
        const std::vector<std::string> codes = Codes();
        const bool sent = std::find(codes.begin(), codes.end(), "SC") != codes.end();
        EXPECT_EQ(rights != 0, sent);
        if (!rights)
        {
            EXPECT_EQ("You are not allowed to debug the unit's scripts: the right \"Edit/Debug Scripts\" is missing.",
                      Messages().back());
            EXPECT_EQ("shown", script->GetView()->GetLineText(0));
        }
        else
        {
            EXPECT_EQ("", script->GetView()->GetValue());
        }
    }
}

// The calibration dialog waited on the window's thread for the unit to
// enter and to leave calibration mode, with no way to stop it.
TEST_F(zemDiagnosticsToolsCancelTest, CalibrationOpeningAndEndAreCancelledWithinASecond)
{
    zemCalibrationDlg::SetSleeperForTests([](unsigned) { wxMilliSleep(2); });
    std::unique_ptr<zemComms> link(fc->GetUnitInfo()->GetComms());
    ASSERT_TRUE(link->Open());
    for (auto kind : {zemSimUnit::FaultKind::Stall, zemSimUnit::FaultKind::SlowBytes})
    {
        SCOPED_TRACE(kind == zemSimUnit::FaultKind::Stall ? "silent" : "slow");
        sim.ClearFaults();
        sim.InjectFault({"CI", kind, 250, -1});
        const size_t taken = sim.FaultsTaken();
        host.cancelWhen = [this, taken] { return sim.FaultsTaken() > taken; };
        const auto start = std::chrono::steady_clock::now();
        {
            zemCalibrationDlg opening(link.get(), fc.get(), frame);
            EXPECT_EQ(nullptr, opening.GetThread()) << "not shown";
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
        EXPECT_TRUE(boxes.Boxes().empty()) << "a cancel is no failure to tell";
        EXPECT_FALSE(host.cancelWhenMissed);
    }

    sim.ClearFaults();
    host.cancelWhen = nullptr;
    auto dialog = std::make_unique<zemCalibrationDlg>(link.get(), fc.get(), frame);
    ASSERT_NE(nullptr, dialog->GetThread());
    // The unit falls silent in the live read of a pass and in the switch
    // back to normal mode: the close cancels the first, Abort the second.
    sim.InjectFault({"CA", zemSimUnit::FaultKind::Stall, 0, -1});
    sim.InjectFault({"CC", zemSimUnit::FaultKind::Stall, 0, -1});
    wxMilliSleep(50);
    // Abort once the unit holds the switch back.
    const size_t switches = sim.Arrived("CC");
    host.cancelWhen = [this, switches] { return sim.Arrived("CC") > switches; };
    const auto start = std::chrono::steady_clock::now();
    wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
    dialog->OnCloseButton(close);
    EXPECT_EQ(nullptr, dialog->GetThread());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    EXPECT_FALSE(host.cancelWhenMissed);
    dialog.reset();
    sim.ClearFaults();
    host.cancelWhen = nullptr;
    zemCalibrationDlg::SetSleeperForTests({});
}

// The calibration's opening takes the unit's block for the live values and
// one per preset read: an Abort before, while and after the preset read
// leaves the unit with no block of the run's.
TEST_F(zemDiagnosticsToolsCancelTest, CalibrationOpeningAbortedGivesEveryBlockBack)
{
    zemCalibrationDlg::SetSleeperForTests([](unsigned) { wxMilliSleep(2); });
    std::unique_ptr<zemComms> link(fc->GetUnitInfo()->GetComms());
    ASSERT_TRUE(link->Open());
    for (const char* code : {"CI", "CR", "CA"})
    {
        SCOPED_TRACE(code);
        sim.ClearFaults();
        sim.InjectFault({code, zemSimUnit::FaultKind::Stall, 0, 1});
        host.cancelAfterMs = 200;
        sim.ClearRequests();
        const size_t before = sim.BlockCount();
        {
            zemCalibrationDlg opening(link.get(), fc.get(), frame);
            EXPECT_EQ(nullptr, opening.GetThread()) << "not shown";
        }
        const std::vector<std::string> codes = Codes();
        EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), code)) << "aborted where it hung";
        EXPECT_EQ(before, sim.BlockCount());
    }
    sim.ClearFaults();
    host.cancelAfterMs = -1;
    zemCalibrationDlg::SetSleeperForTests({});
}
