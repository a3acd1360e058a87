// The real program with the real plug-in against the simulated unit: the
// user's Abort on every road that runs under the progress window ends the
// same way. The progress window says "Aborted!" once and nothing in red, no
// box follows, and the windows stay as they were; a setup whose last byte
// had reached the unit says so.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filefn.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/threads/zemProgressWindow.h"
#include "comms/zemUnitManager.h"
#include "diagnostics/zemCalibrationDlg.h"
#include "diagnostics/zemDACCalibrationPage.h"
#include "diagnostics/zemProcessMonitorWnd.h"
#include "diagnostics/zemScriptDebugWnd.h"
#include "diagnostics/zemUpDownControl.h"
#include "host/zemAdmin.h"
#include "host/zemConfigDialog.h"
#include "setup/zemActiveDataReportBlock.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemDateTimeBlock.h"
#include "setup/zemSetupTag.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "views/zemConnectionMenu.h"
#include "views/zemMeterRoutingDialog.h"
#include "views/zemRWBufferView.h"
#include "views/zemSDCardDialog.h"
#include "views/zemTabFrameDialog.h"
#include "zemCardFixture.h"
#include "zemCardOptionsAnswers.h"
#include "zemCardTestUnit.h"
#include "zemDialogAnswer.h"
#include "zemFakeUsbLink.h"
#include "zemProgramFixture.h"
#include "zemProgressWindowDriver.h"
#include "zemSetupWindowDriver.h"
#include "zemSimRecords.h"

namespace
{
using namespace zemSetupWindowDriver;

// One progress window as the user saw it at its end.
struct AbortSeen
{
    wxString title;
    std::vector<std::string> lines; // "TYPE text"
    bool pressed = false;
    // Whether it was open at the run's end, for the user to close, and the
    // wrapped text it showed below the gauge then.
    bool openAtEnd = false;
    std::string endText = {};
    // The heading and the gauge's percentage as the Abort was pressed and at the end.
    std::string statusAtPress = {}, percentAtPress = {}, statusAtEnd = {}, percentAtEnd = {};
};

// Plays the user of every progress window: presses Abort as soon as `when`
// holds for the window (also the moment it opens), waits for its end, reads
// its messages and closes it. Windows that close by themselves are read as
// they go.
class AbortingUser : public wxModalDialogHook, public wxTimer
{
public:
    std::function<bool(zemProgressWindow&)> when;
    std::vector<AbortSeen> seen;
    // Set once Abort was pressed; other threads may wait for it.
    std::atomic<bool> abortPressed{false};

    AbortingUser() { Register(); }
    ~AbortingUser() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* window = dynamic_cast<zemProgressWindow*>(dialog);
        if (!window)
            return wxID_NONE;
        m_window = window;
        seen.push_back({window->GetTitle(), {}, false});
        Act();
        Start(20);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dialog != m_window)
            return;
        Stop();
        Read();
        m_window = nullptr;
    }
    void Notify() override
    {
        if (m_window)
            Act();
    }

private:
    void Act()
    {
        AbortSeen& now = seen.back();
        if (zemProgressEnded(*m_window))
        {
            // Closed a tick after its end, as a user would: the window's last
            // layout has run by then (GTK warns of a window closed amid it).
            if (!now.openAtEnd)
            {
                Read();
                now.openAtEnd = true;
                now.endText = m_window->GetFailureText().utf8_string();
                return;
            }
            Stop();
            zemPressProgressButton(*m_window);
        }
        else if (!now.pressed && m_window->GetAbortButton() && when && when(*m_window))
        {
            now.pressed = true;
            now.statusAtPress = m_window->GetStatusLabel()->GetLabel().utf8_string();
            now.percentAtPress = m_window->GetPercentLabel()->GetLabel().utf8_string();
            zemPressProgressButton(*m_window);
            abortPressed = true;
        }
    }
    void Read()
    {
        seen.back().statusAtEnd = m_window->GetStatusLabel()->GetLabel().utf8_string();
        seen.back().percentAtEnd = m_window->GetPercentLabel()->GetLabel().utf8_string();
        std::vector<std::string>& lines = seen.back().lines;
        lines.clear();
        for (const wxString& line : wxSplit(m_window->MessagesText(), '\n'))
            if (!line.empty())
                lines.push_back(
                    (line.Mid(1, 4).Trim() + " " + line.AfterFirst('|').Mid(1).BeforeLast('\r')).utf8_string());
    }

    zemProgressWindow* m_window = nullptr;
};

// Ticks every row of the plug-in's multi-select lists ("Select All", id
// 6000) and confirms.
class TickingChooser : public wxModalDialogHook
{
public:
    int shown = 0;
    TickingChooser() { Register(); }
    ~TickingChooser() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        wxWindow* selectAll = dialog->FindWindow(6000);
        if (dynamic_cast<wxMessageDialog*>(dialog) || dynamic_cast<zemMeterRoutingDialog*>(dialog) || !selectAll ||
            !dialog->FindWindow(wxID_OK))
            return wxID_NONE;
        ++shown;
        wxCommandEvent click(wxEVT_BUTTON, 6000);
        click.SetEventObject(selectAll);
        selectAll->GetEventHandler()->ProcessEvent(click);
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

void Click(wxWindow* button)
{
    ASSERT_NE(nullptr, button);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

wxWindow* MenuButton(zemConnectionMenu* menu, const wxString& label)
{
    for (wxWindow* entry : menu->GetColumn())
        if (entry && static_cast<wxButton*>(entry)->GetLabel() == label)
            return entry;
    return nullptr;
}

// The windows the user has: every top-level window shown and each unit
// window's tabs.
std::vector<std::string> WindowsShown()
{
    std::vector<std::string> shown;
    for (wxWindow* window : wxTopLevelWindows)
    {
        if (wxPendingDelete.Member(window) || !window->IsShown())
            continue;
        shown.push_back(window->GetLabel().utf8_string());
        if (auto* tabs = dynamic_cast<zemTabFrameDialog*>(window))
            for (zemTabPageRecord* record : tabs->GetRecords())
                shown.push_back("  " + record->title.utf8_string());
    }
    return shown;
}

using Lines = std::vector<std::string>;

// Every line the road's progress windows showed, in turn, and those lines one a line.
Lines LinesOf(const std::vector<AbortSeen>& windows)
{
    Lines lines;
    for (const AbortSeen& w : windows)
        lines.insert(lines.end(), w.lines.begin(), w.lines.end());
    return lines;
}

std::string Joined(const Lines& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// The warnings among the lines: what the end told of what went.
Lines WarningsOf(const Lines& lines)
{
    Lines told;
    for (const std::string& line : lines)
        if (line.rfind("WARN", 0) == 0)
            told.push_back(line);
    return told;
}

// The codes of the requests the unit got, in turn.
std::string CodesOf(zemSimUnit& sim)
{
    std::string codes;
    for (const auto& request : sim.Requests())
        codes += std::string(request.begin(), request.begin() + 2) + " ";
    return codes;
}

const char* const kSentSetup =
    "The setup was sent to the unit before the abort, and the unit may store it. Read the setup to see which "
    "setup the unit holds.";

class zemAbortEndToEnd : public zemProgramEndToEnd
{
protected:
    // Requests of that code since the road began.
    int Count(const std::string& code)
    {
        int n = 0;
        for (const auto& request : sim.Requests())
            n += std::string(request.begin(), request.begin() + 2) == code;
        return n;
    }
    // Requests of that code since the first of `after` came (since the road
    // began when `after` is empty).
    int CountAfter(const std::string& after, const std::string& code)
    {
        int n = 0;
        bool counting = after.empty();
        for (const auto& request : sim.Requests())
        {
            const std::string seen(request.begin(), request.begin() + 2);
            if (counting)
                n += seen == code;
            else
                counting = seen == after;
        }
        return n;
    }
    // The unit stops answering the request of `code` after `skip` of them
    // (counted from the first request of `after`, when given), and the user
    // aborts once it hangs.
    void HangAt(const std::string& code, int skip = 0, const std::string& after = std::string())
    {
        sim.InjectFault({code, zemSimUnit::FaultKind::Stall, 0, 1, skip, after});
        // Pressed a tick after the unit hangs: the window then shows where the run stands.
        auto hung = std::make_shared<bool>(false);
        user.when = [this, code, skip, after, hung](zemProgressWindow&) {
            const bool before = *hung;
            *hung = CountAfter(after, code) > skip;
            return before && *hung;
        };
    }
    // Whether a request since the road began changed what the unit holds
    // (the simulated unit's own list of such commands, and id transfers that
    // wrote): after an Abort the end must say what had gone.
    bool ChangedTheUnit()
    {
        std::vector<std::string> codes;
        for (const auto& request : sim.Requests())
            codes.emplace_back(request.begin(), request.begin() + 2);
        for (auto code = codes.begin(); code != codes.end(); ++code)
            // A recording finished later leaves the unit as it was before its start.
            if (zemSimUnit::ChangesTheUnit(*code) &&
                !(*code == "PS" && !finishUnanswered && std::find(code, codes.end(), "PF") != codes.end()))
                return true;
        for (const std::vector<uint8_t>& list : setup->transferLists)
            for (size_t at = 8; at + 87 <= list.size(); at += 87)
                if (list[at] == 'W')
                    return true;
        return false;
    }
    // A road begins: the requests and id transfers so far are forgotten.
    void BeginRoad()
    {
        sim.ClearRequests();
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        setup->transferLists.clear();
    }
    // The warnings after "Aborted!": what the run had sent.
    static std::vector<std::string> ToldAfterAborted(const std::vector<std::string>& lines)
    {
        std::vector<std::string> told;
        for (auto it = std::find(lines.begin(), lines.end(), "INFO Aborted!"); it != lines.end(); ++it)
            if (it->rfind("WARN", 0) == 0)
                told.push_back(*it);
        return told;
    }
    // What the windows showed after the user's Abort besides the note of what
    // went: lines after "Aborted!", a heading or a gauge that moved on.
    static std::string Residue(const std::vector<AbortSeen>& windows)
    {
        std::string residue;
        bool aborted = false;
        for (const AbortSeen& w : windows)
        {
            for (const std::string& line : w.lines)
            {
                if (aborted && line.rfind("WARN", 0) != 0)
                    residue += line + "; ";
                aborted = aborted || line == "INFO Aborted!";
            }
            // A run aborted before its first step still shows the window's first heading.
            if (w.pressed && w.statusAtEnd != w.statusAtPress && w.statusAtEnd != "Initializing...")
                residue += "heading " + w.statusAtEnd + "; ";
            if (w.pressed && w.percentAtEnd != w.percentAtPress)
                residue += "gauge " + w.percentAtPress + " -> " + w.percentAtEnd + "; ";
        }
        return residue;
    }
    // The user aborts once the window shows that step.
    void AbortAtStatus(const wxString& status)
    {
        user.when = [status](zemProgressWindow& w) { return w.GetStatusLabel()->GetLabel().StartsWith(status); };
    }
    // Connects once more to the simulated unit, as choosing it in the
    // connection dialog does.
    void ConnectAgain()
    {
        zemUnitType* type = nullptr;
        for (zemUnitType* candidate : zemUnitManager::GetUnitTypes())
            if (candidate->GetClassName() == "zemFlowComputer")
                type = candidate;
        ASSERT_NE(nullptr, type);
        zemUnitCreator* creator = type->FindCreator(zemVersionNumber(0x00090000), false);
        ASSERT_NE(nullptr, creator);
        wxIPV4address address;
        address.Hostname("127.0.0.1");
        zemNetworkComms channel(address, "Sim FC", server.Port());
        zemUnitInfo* chosen = creator->CreateUnitInfo(nullptr, type, &channel, zemVersionNumber(0x00090000), 0);
        ASSERT_NE(nullptr, chosen);
        app->GetMainWindow()->OpenConnectedUnit(chosen, wxRect(0, 0, 1280, 1024));
    }
    // The setup window with an edit of the R/W buffer's name, as the user
    // leaves it before Upload.
    zemSetupTabWnd* EditedSetup()
    {
        if (!SetupWindow(window))
        {
            Press(menu, zemID_OPS_READ_SETUP);
            Settle();
        }
        zemSetupTabWnd* setupWnd = SetupWindow(window);
        if (!setupWnd)
            return nullptr;
        auto* buffer =
            dynamic_cast<zemBuffersBlock*>(setupWnd->GetUnit()->GetSetupData()->FindBlock(zemMakeTag("RWBF")));
        if (!buffer)
            return nullptr;
        m_edited = wxString::Format("Batches %d", ++m_edits);
        buffer->SetBufferName(m_edited);
        return setupWnd;
    }
    // The R/W buffer's tab, read once when there is none, with an edit of
    // its first cell.
    zemRWBufferView* EditedBufferView()
    {
        auto find = [this]() -> zemRWBufferView* {
            for (zemTabPageRecord* record : window->GetRecords())
                if (auto* view = dynamic_cast<zemRWBufferView*>(record->page))
                    return view;
            return nullptr;
        };
        if (!find())
        {
            Click(MenuButton(menu, "Read R/W Buffers"));
            Settle();
        }
        zemRWBufferView* view = find();
        if (view && !view->SetCellFromText(0, 0, wxString::Format("%d", 40 + ++m_edits)))
            return nullptr;
        return view;
    }
    // How many boxes the program, the plug-in and the card options had shown.
    struct BoxMark
    {
        size_t host, plugin, card;
    };
    BoxMark Boxes() const { return {Texts().size(), answers.messagesShown.size(), card.pluginBoxes.size()}; }
    // The boxes shown since the mark: the program's, then the plug-in's.
    std::vector<std::string> BoxesSince(const BoxMark& mark) const
    {
        std::vector<std::string> all;
        const std::vector<wxString> host = Texts();
        for (size_t i = mark.host; i < host.size(); ++i)
            all.push_back(host[i].utf8_string());
        for (size_t i = mark.plugin; i < answers.messagesShown.size(); ++i)
            all.push_back(answers.messagesShown[i].utf8_string());
        for (size_t i = mark.card; i < card.pluginBoxes.size(); ++i)
            all.push_back(card.pluginBoxes[i].utf8_string());
        return all;
    }

    // The steps of the roads that allocate on the unit, as the user takes them.
    struct RoadSteps
    {
        std::function<void()> readSetup, editSetup, upload, saveInfo, openMonitor, startedMonitor, editBuffer,
            writeBuffer;
    };
    RoadSteps Steps()
    {
        RoadSteps steps;
        steps.readSetup = [this] { Press(menu, zemID_OPS_READ_SETUP); };
        steps.editSetup = [this] { ASSERT_NE(nullptr, EditedSetup()); };
        steps.upload = [this] { Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD); };
        steps.saveInfo = [this] { menu->SaveSystemInfoTo(dir.File("unit.txt")); };
        steps.openMonitor = [this] { OpenTool<zemProcessMonitorWnd>("Process Monitor"); };
        steps.startedMonitor = [this] {
            OpenTool<zemProcessMonitorWnd>("Process Monitor");
            MonitorButton(zemProcessMonitorWnd::ID_START)();
            Settle();
        };
        steps.editBuffer = [this] {
            m_buffer = EditedBufferView();
            ASSERT_NE(nullptr, m_buffer);
        };
        steps.writeBuffer = [this] { WriteBuffer(m_buffer); };
        return steps;
    }
    // Blocks ready, a setup stored and its blocks activated at once: the
    // plug-in's waits for the unit run on the real clock.
    void UnitAnswersAtOnce()
    {
        sim.SetBusyPolls(0);
        setup->writePendingPolls = 0;
        setup->activationPolls = 0;
    }
    // A road's own preparation; then it begins with no request counted, no
    // window seen and no Abort planned.
    void PrepareRoad(const std::function<void()>& prepare)
    {
        if (prepare)
            prepare();
        Settle();
        BeginRoad();
        user.seen.clear();
        user.when = nullptr;
    }
    // The progress windows a road left open close.
    static void CloseProgressWindows()
    {
        for (wxWindow* top : wxTopLevelWindows)
            if (dynamic_cast<zemProgressWindow*>(top))
                top->Close(true);
        wxTheApp->ProcessIdle();
    }
    // What the user read since the mark: every error line of the road's
    // progress windows, then the first line of every box, in turn.
    std::string ToldSince(const BoxMark& mark) const
    {
        std::string told;
        for (const std::string& line : LinesOf(user.seen))
            if (line.rfind("ERR", 0) == 0)
                told += line.substr(4) + "; ";
        for (const std::string& box : BoxesSince(mark))
            told += "box " + box.substr(0, box.find('\n')) + "; ";
        return told;
    }
    // The unit is lost again at the release that follows the request a fault took.
    void LoseTheReleaseAfterTheFault()
    {
        m_faultAt = 0;
        sim.onFaultTaken = [this](const std::string&, zemSimUnit::FaultKind) {
            sim.onFaultTaken = nullptr;
            m_faultAt = sim.Requests().size();
            sim.InjectFault({"MD", zemSimUnit::FaultKind::CloseSocket, 0, 1});
        };
    }
    // Whether that release cleaned up after the fault: nothing but status
    // polls and a recording's finish went between them.
    bool TheLostReleaseCleanedUp()
    {
        const auto requests = sim.Requests();
        for (size_t i = m_faultAt; m_faultAt && i < requests.size(); ++i)
        {
            const std::string code(requests[i].begin(), requests[i].begin() + 2);
            if (code == "MD")
                return true;
            if (code != "MQ" && code != "PF")
                return false;
        }
        return false;
    }

    // The simulated unit holds the sample's records and its setup with one
    // block more, which `make` builds for the unit it is given; then the
    // program connects to it.
    void ConnectWithBlockAdded(const std::function<zemSetupBlock*(zemFlowComputer&)>& make)
    {
        zemSimRecords::StoreAll(sim, *setup);
        std::unique_ptr<zemFlowComputer, zemSimRecords::UnitReleaser> maker(new zemFlowComputer());
        ASSERT_TRUE(maker->NewOffline(zemVersionNumber(0x00090000)));
        zemSetupData* data = maker->GetSetupData();
        const std::vector<uint8_t> stored = setup->StoredImage();
        data->DeleteAllBlocks();
        data->ReadTheSetup(stored.data(), stored.size(), false);
        zemSetupBlock* added = make(*maker);
        ASSERT_NE(nullptr, added);
        ASSERT_TRUE(data->AddBlock(added));
        uint32_t size = 0;
        uint8_t* image = data->BuildImage(&size);
        ASSERT_NE(nullptr, image);
        setup->StoreImage(std::vector<uint8_t>(image, image + size));
        free(image);
        card.runProgress = true;
        window = StartAndConnect();
        ASSERT_NE(nullptr, window) << (Texts().empty() ? "" : Texts()[0].utf8_string());
        menu = static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    }

    // The same with a data report of one id besides the log and the buffer.
    void ConnectWithDataReport()
    {
        ConnectWithBlockAdded([](zemFlowComputer& maker) -> zemSetupBlock* {
            auto* report =
                dynamic_cast<zemActiveDataReportBlock*>(maker.GetSetupData()->CreateBlock(zemMakeTag("ACTD")));
            if (report)
            {
                report->setupName = "Flows";
                report->ids = {maker.GetIdManager()->FindById(1, 0)};
            }
            return report;
        });
    }

    // The same with audit and power logs to read.
    void ConnectWithDataReportAndLogs()
    {
        ConnectWithDataReport();
        sim.SetAuditLog(false, std::vector<uint8_t>(64, 0));
        sim.SetAuditLog(true, std::vector<uint8_t>(64, 0));
    }

    // The same with a second R/W buffer, so that a clearing can stop between two.
    void ConnectWithSecondBuffer()
    {
        ConnectWithBlockAdded([](zemFlowComputer& maker) -> zemSetupBlock* {
            auto* second = dynamic_cast<zemBuffersBlock*>(maker.GetSetupData()->CreateBlock(zemMakeTag("RWBF")));
            if (second)
            {
                second->SetBufferNumber(4);
                second->SetBufferName("Totals");
            }
            return second;
        });
    }

    // The unit window's tab of that kind, or null.
    template <class Page> Page* ShownPage()
    {
        for (zemTabPageRecord* record : window->GetRecords())
            if (auto* found = dynamic_cast<Page*>(record->page))
                return found;
        return nullptr;
    }
    // Where the unit stops answering or is lost: the request of `code` after
    // `skip` of them, counted from the first request of `after` when given.
    struct Hang
    {
        const char* code;
        int skip = 0;
        const char* after = "";
    };
    // The unit window's tab of that kind, opened by its tool when there is none.
    template <class Page> void OpenTool(const char* tool)
    {
        if (!ShownPage<Page>())
        {
            EXPECT_TRUE(RunUnitTool(menu, tool));
            Settle();
        }
        ASSERT_NE(nullptr, ShownPage<Page>());
    }
    // The R/W buffer tab's Write, as the user clicks it.
    static void WriteBuffer(zemRWBufferView* view)
    {
        wxCommandEvent write(wxEVT_TOOL, zemID_RW_WRITE);
        view->WriteToUnit(write);
    }
    // What the user clicks: an operation's button, a unit tool, a button of the Process Monitor's tab.
    std::function<void()> Button(const char* label)
    {
        return [this, label] { Click(MenuButton(menu, label)); };
    }
    std::function<void()> UnitTool(const char* label)
    {
        return [this, label] { EXPECT_TRUE(RunUnitTool(menu, label)); };
    }
    std::function<void()> MonitorButton(int id)
    {
        return [this, id] {
            auto* monitor = ShownPage<zemProcessMonitorWnd>();
            ASSERT_NE(nullptr, monitor);
            Click(monitor->FindWindow(id));
        };
    }

    AbortingUser user;
    TickingChooser chooser;
    bool finishUnanswered = false; // the unit does not answer the end of a recording
    zemCardOptionsAnswers card;
    zemConnectedDialog* window = nullptr;
    zemConnectionMenu* menu = nullptr;
    int m_edits = 0;
    wxString m_edited;                   // the buffer's name as edited last
    size_t m_faultAt = 0;                // the requests the unit had when the fault took one
    zemRWBufferView* m_buffer = nullptr; // the R/W buffer tab edited last
};
} // namespace

// Regression: the user's Abort was reported as the failure of what it
// stopped. Read Setup and Connect showed "Error reading board information"
// twice in red before "Aborted!", every record read added "Error reading
// setup!" after Close, Check Threads listed "Aborted!" twice, Clear R/W
// Buffers, Save System Information and Meter Routing showed their failure
// boxes (and the routing dialog closed), Read Log Data showed an empty list,
// an aborted card read went on to "SD Card data read completed.", opened a
// card window and wrote a partial backup, and an Upload aborted once the
// setup had gone said "Finished with errors." and asked to discard the edit
// the unit held.
TEST_F(zemAbortEndToEnd, Abort_EndsEveryRoadWithOneAbortedLineNoBoxAndTheWindowsAsTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(ConnectWithDataReport());
    std::vector<zemUnitType*> types = zemUnitManager::GetUnitTypes();
    zemConfigDialog::SetUnitTypesForTests(&types);

    // A card in a reader, read with its backup saved.
    zemCardTestUnit writer(true, 0x00090000);
    zemCardSetup cards(writer);
    const zemCardImage image = cards.MakeCard(1, true);
    zemCardReaders readers(dir);
    image.WriteFile(readers.AddSparse("sdc", {0, 9, 0, 0}, image.Size()).utf8_string());
    const wxString backup = dir.File("aborted.T36_SDBK");
    zemSDCardDialog::SetFileChooser([&](wxWindow*, const wxString&, const wxString&, long, wxString& path) {
        path = backup;
        return true;
    });
    card.prepare = [](zemSDCardDialog& dialog) {
        auto* save = static_cast<wxCheckBox*>(dialog.FindWindow(zemSDCardDialog::ID_SAVE_BACKUP));
        save->SetValue(true);
        wxCommandEvent toggled(wxEVT_CHECKBOX, zemSDCardDialog::ID_SAVE_BACKUP);
        toggled.SetEventObject(save);
        toggled.SetInt(1);
        save->GetEventHandler()->ProcessEvent(toggled);
        zemCardOptionsAnswers::Click(dialog, zemSDCardDialog::ID_BACKUP_OUTPUT);
    };

    const wxString infoFile = dir.File("unit.txt");
    zemMeterRoutingDialog* routing = nullptr;
    zemSetupTabWnd* uploaded = nullptr;
    zemRWBufferView* buffer = nullptr;
    const auto bufferEdited = [&](std::function<void(bool)> then) {
        return [&, then](bool fails) {
            buffer = EditedBufferView();
            ASSERT_NE(nullptr, buffer);
            then(fails);
        };
    };
    const auto writeBuffer = [&] { WriteBuffer(buffer); };
    const auto bufferKept = [&](const Lines&, bool) { EXPECT_TRUE(buffer->AnyCellChanged()) << "the edit stays"; };
    // The unit hangs at the request of `code` after `skip` of them, and the
    // user aborts; or it answers that request with an error.
    const auto at = [this](const std::string& code, int skip = 0) {
        return [this, code, skip](bool fails) {
            if (fails)
                sim.InjectFault({code, zemSimUnit::FaultKind::ErrorByte, 1, 1, skip});
            else
                HangAt(code, skip);
        };
    };
    const auto edited = [&](std::function<void(bool)> then) {
        return [&, then](bool fails) {
            uploaded = EditedSetup();
            ASSERT_NE(nullptr, uploaded);
            then(fails);
        };
    };
    const auto upload = [&] { Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD); };
    const auto button = [&](const char* label) { return [&, label] { Click(MenuButton(menu, label)); }; };
    const auto tool = [&](const char* label) { return [&, label] { EXPECT_TRUE(RunUnitTool(menu, label)); }; };
    const std::string sent = std::string("WARN ") + kSentSetup;
    const std::string failedAfterImage = "WARN The setup was sent to the unit before the failure, and the unit may "
                                         "store it. Read the setup to see which setup the unit holds.";
    // Once the unit stored the image, the end says so.
    const std::string storedThenAborted =
        "WARN The setup was sent to the unit before the abort, and the unit stored it.";
    const std::string storedThenFailed =
        "WARN The setup was sent to the unit before the failure, and the unit stored it.";
    struct Road
    {
        const char* name;
        std::function<void(bool fails)> arrange;
        std::function<void()> run;
        // Either way: what else must be as it was, given the progress lines.
        std::function<void(const Lines& lines, bool fails)> check;
        // Neighbours: a unit that answers with an error at the same step is
        // told as it always was, in these boxes.
        std::vector<std::string> failureBoxes;
        bool failureTold = true; // whether that error has a way of its own
    } roads[] = {
        {"Connect", at("IS"), [&] { ConnectAgain(); }, {}, {}},
        {"Read Setup, the system information", at("IS"), [&] { Press(menu, zemID_OPS_READ_SETUP); }, {}, {}},
        {"Read Setup, the image", at("Mr"), [&] { Press(menu, zemID_OPS_READ_SETUP); }, {}, {}},
        {"Read Alarms, the setup read", at("IS"), button("Read Alarms"), {}, {"Error reading setup!"}},
        {"Read Alarms, the records", at("EG"), button("Read Alarms"), {}, {}},
        {"Read Alarm Details", at("ET"), button("Read Alarm Details"), {}, {}},
        {"Read Log Data, the setup read", at("IS"), button("Read Log Data"), {}, {"Error reading setup!"}},
        {"Read Log Data, the records", at("Lg", 2), button("Read Log Data"), {}, {}},
        {"Read R/W Buffers, the setup read", at("IS"), button("Read R/W Buffers"), {}, {"Error reading setup!"}},
        {"Read R/W Buffers, the contents", at("KG"), button("Read R/W Buffers"), {}, {}},
        {"Write R/W Buffer, the setup read", bufferEdited(at("IS")), writeBuffer, bufferKept, {"Error reading setup!"}},
        {"Write R/W Buffer, the contents",
         bufferEdited(at("KP")),
         writeBuffer,
         bufferKept,
         {"Unknown error in zemWriteRWBuffersThread."}},
        {"Clear R/W Buffers, the setup read", at("IS"), button("Clear R/W Buffers"), {}, {"Error reading setup!"}},
        {"Clear R/W Buffers, the clearing",
         at("WG", 1),
         button("Clear R/W Buffers"),
         [&](const Lines&, bool) { EXPECT_EQ(0, Count("KC")); },
         {"Error, Failed to clear the following items:\n3 : Batches\n"}},
        {"Save System Information",
         at("IS"),
         [&] { menu->SaveSystemInfoTo(infoFile); },
         [&](const Lines&, bool) { EXPECT_FALSE(wxFileExists(infoFile)); },
         {"Error reading system information!"}},
        {"Meter Routing, the state",
         at("YS"),
         [&] { Press(menu, zemID_OPS_METER_ROUTING); },
         [&](const Lines&, bool) { EXPECT_TRUE(answers.routingShown.empty()) << "no dialog"; },
         {"Error reading Meter Routing Status"}},
        {"Meter Routing, a switch",
         [&](bool fails) {
             routing = new zemMeterRoutingDialog(window, menu->GetDataSource());
             at("WG")(fails);
         },
         [&] { Click(routing->GetEnableButton()); },
         [&](const Lines&, bool fails) {
             EXPECT_EQ(fails, routing->HasFailed()) << "an aborted switch leaves the dialog open";
             if (!fails)
             {
                 EXPECT_EQ("Disabled", routing->GetStateLabel()->GetLabel());
                 EXPECT_TRUE(routing->GetEnableButton()->IsEnabled());
             }
             EXPECT_EQ(0, Count("YC")) << "nothing was switched";
             routing->Destroy();
         },
         {"Error Setting Meter Routing Status"}},
        {"Read Audit Log, the setup read", at("IS"), tool("Read Audit Log"), {}, {}},
        {"Read Audit Log, the records", at("As"), tool("Read Audit Log"), {}, {}},
        {"Read Power Log", at("AS"), tool("Read Power Log"), {}, {}},
        {"Read Data Reports, the setup read", at("IS"), tool("Read Data Reports"), {}, {}},
        {"Read Data Reports, the data", at("XC"), tool("Read Data Reports"), {}, {}},
        {"Clear Data, the clearing", at("WG", 2), tool("Clear Data"), {}, {"Error reading security switches!"}},
        {"Battery Status", at("BG"), tool("Battery Status"), {}, {"Error reading the battery status!"}},
        {"Script Debug", at("SG"), tool("Script Debug"), {}, {"Error reading script debug"}},
        {"Check Threads", at("DT"), tool("Check Threads"), {}, {}},
        {"Check Memory Pools", at("DM"), tool("Check Memory Pools"), {}, {}},
        {"Read SD Card",
         [&](bool) {
             if (wxFileExists(backup))
                 wxRemoveFile(backup);
             user.when = [](zemProgressWindow&) { return true; };
         },
         [&] {
             zemProcessIdentity root; // the card road needs administrator rights
             zemSetIdentityForTests(&root);
             Press(app->GetMainWindow(), zemConfigDialog::ID_READ_SD);
             wxTheApp->ProcessIdle();
             zemSetIdentityForTests(nullptr);
         },
         [&](const Lines&, bool) { EXPECT_FALSE(wxFileExists(backup)) << "no backup of an aborted read"; },
         {},
         false},
        {"Upload, before the image is sent",
         edited(at("MW")),
         upload,
         [&](const Lines& lines, bool failed) {
             EXPECT_TRUE(uploaded->HasUnsavedChanges()) << "the edit is still to be sent";
             EXPECT_EQ(0, Count("Mw"));
             // Regression: the gauge stood at 100 % though nothing was written.
             if (!failed && !user.seen.empty())
                 EXPECT_EQ("0.0%", user.seen.back().percentAtEnd) << "the gauge counts the image's bytes";
             EXPECT_EQ(0, std::count(lines.begin(), lines.end(), sent));
         },
         {}},
        {"Upload, waiting for the write",
         edited([&](bool fails) {
             if (fails)
                 setup->writeStatus = 7;
             else
             {
                 setup->writeNeverEnds = true;
                 AbortAtStatus("Waiting for write to complete...");
             }
         }),
         upload,
         [&](const Lines& lines, bool fails) {
             setup->writeNeverEnds = false;
             setup->writeStatus = 5;
             EXPECT_EQ(0, Count("RA")) << "no activation asked";
             if (fails)
             {
                 // The image went: the failure's end says so too.
                 EXPECT_EQ((Lines{"INFO Finished with errors.", failedAfterImage}),
                           Lines(lines.end() - std::min<long>(2, long(lines.size())), lines.end()));
                 EXPECT_TRUE(uploaded->HasUnsavedChanges());
                 return;
             }
             EXPECT_EQ(1, std::count(lines.begin(), lines.end(), sent));
             EXPECT_EQ(sent, lines.empty() ? "" : lines.back()) << "the last word";
             EXPECT_FALSE(uploaded->HasUnsavedChanges()) << "the edit counts as sent: closing asks nothing";
             const std::vector<bool> changed = uploaded->GetUnit()->GetSetupData()->GetChangedSlots();
             EXPECT_NE(changed.end(), std::find(changed.begin(), changed.end(), true))
                 << "not confirmed by the unit: a second Upload sends it again";
         },
         {}},
        {"Upload, activating the modules",
         edited([&](bool fails) {
             if (fails)
                 setup->failingSlots = {0, 1, 2, 3};
             else
             {
                 setup->activationNeverEnds = true;
                 // Once the status reads run: the heading and the gauge stand still.
                 AbortAtStatus("Activating Modules... (");
             }
         }),
         upload,
         [&](const Lines& lines, bool fails) {
             setup->activationNeverEnds = false;
             setup->failingSlots.clear();
             EXPECT_TRUE(ImageHoldsText(setup->StoredImage(), m_edited)) << "the unit stored it";
             if (fails)
             {
                 EXPECT_EQ((Lines{"INFO Finished with errors.", storedThenFailed}),
                           Lines(lines.end() - std::min<long>(2, long(lines.size())), lines.end()));
                 return;
             }
             EXPECT_EQ(storedThenAborted, lines.empty() ? "" : lines.back());
             EXPECT_FALSE(uploaded->HasUnsavedChanges());
         },
         {}},
    };
    for (const bool fails : {true, false})
    {
        // Every pass starts without a setup window, as the first did.
        if (SetupWindow(window))
        {
            answers.messageAnswer = wxID_YES;
            Tool(window, zemID_TOOL_CLOSE_TAB);
            answers.messageAnswer = wxID_OK;
            wxTheApp->ProcessIdle();
            ASSERT_EQ(nullptr, SetupWindow(window));
        }
        for (const Road& road : roads)
        {
            if (fails && !road.failureTold)
                continue;
            SCOPED_TRACE(std::string(road.name) + (fails ? ", the unit answers with an error" : ", aborted"));
            sim.ClearFaults();
            BeginRoad();
            user.seen.clear();
            road.arrange(fails);
            const std::vector<std::string> before = WindowsShown();
            const BoxMark boxes = Boxes();
            road.run();
            Settle();
            wxTheApp->ProcessIdle();
            user.when = nullptr;
            ASSERT_FALSE(user.seen.empty()) << "no progress window";
            Lines lines;
            bool pressed = false;
            for (const AbortSeen& w : user.seen)
            {
                lines.insert(lines.end(), w.lines.begin(), w.lines.end());
                pressed = pressed || w.pressed;
            }
            std::string all;
            for (const std::string& line : lines)
                all += line + "\n";
            const auto errors =
                std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ERR", 0) == 0; });
            if (fails)
            {
                EXPECT_FALSE(pressed);
                EXPECT_EQ(0, std::count(lines.begin(), lines.end(), "INFO Aborted!")) << all;
                EXPECT_EQ(road.failureBoxes, BoxesSince(boxes));
            }
            else
            {
                EXPECT_TRUE(pressed) << "the road never hung where it was to be aborted";
                EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "INFO Aborted!")) << all;
                EXPECT_EQ(0, errors) << all;
                EXPECT_EQ(0, std::count(lines.begin(), lines.end(), "INFO Finished with errors.")) << all;
                EXPECT_EQ(std::vector<std::string>{}, BoxesSince(boxes));
                EXPECT_EQ(before, WindowsShown());
                // After "Aborted!" nothing but the note of what went: no step
                // starts, the heading and the gauge stay where the run stopped.
                // Regression: the next step of an aborted setup read still
                // logged "Reading Setup...", an Upload aborted while filling its
                // buffer went on to "Waiting for write to complete...", one
                // aborted while activating listed "Modules activate failed!"
                // under "(-01 pending)".
                EXPECT_EQ("", Residue(user.seen)) << all;
                // Once a changing command had gone, the end says what, once, last.
                const Lines told = ToldAfterAborted(lines);
                EXPECT_EQ(ChangedTheUnit() ? 1u : 0u, told.size()) << all;
                if (!told.empty())
                    EXPECT_EQ(told[0], lines.back());
            }
            if (road.check)
                road.check(lines, fails);
            // What a failing road opened goes before the next.
            for (wxWindow* top : wxTopLevelWindows)
                if (std::find(before.begin(), before.end(), top->GetLabel().utf8_string()) == before.end())
                    top->Close(true);
            wxTheApp->ProcessIdle();
        }
    }
    sim.ClearFaults();
    zemSDCardDialog::SetFileChooser({});
    zemConfigDialog::SetUnitTypesForTests(nullptr);
}

// Regression: an Abort after a road's changing command had gone ended with
// "Aborted!" alone, and a window that closes at the end showed not even that.
// Every road that changes the unit, aborted before its changing command went,
// while the unit held it and after it had answered: the end says what went,
// once, last, in a window the user closes.
TEST_F(zemAbortEndToEnd, Abort_AfterAChangingCommandSaysWhatTheUnitMayHold)
{
    ASSERT_NO_FATAL_FAILURE(ConnectWithSecondBuffer());

    const auto page = [this](auto* none) -> decltype(none) {
        for (zemTabPageRecord* record : window->GetRecords())
            if (auto* found = dynamic_cast<decltype(none)>(record->page))
                return found;
        return nullptr;
    };
    const auto tabOf = [&, page](const char* tool, auto* none) -> decltype(none) {
        if (!page(none))
        {
            EXPECT_TRUE(RunUnitTool(menu, tool));
            Settle();
        }
        return page(none);
    };
    zemMeterRoutingDialog* routing = nullptr;
    zemRWBufferView* buffer = nullptr;
    zemSetupTabWnd* uploaded = nullptr;
    const auto button = [this](const char* label) { return Button(label); };
    const auto tool = [this](const char* label) { return UnitTool(label); };
    const auto monitorButton = [this](int id) { return MonitorButton(id); };
    const auto openMonitor = [&] {
        ASSERT_NE(nullptr, tabOf("Process Monitor", static_cast<zemProcessMonitorWnd*>(nullptr)));
    };
    const auto startedMonitor = [&] {
        openMonitor();
        monitorButton(zemProcessMonitorWnd::ID_START)();
        Settle();
    };
    const auto openRouting = [&] { routing = new zemMeterRoutingDialog(window, menu->GetDataSource()); };
    const auto switchRouting = [&] { Click(routing->GetEnableButton()); };
    const auto routingKept = [&](const Lines&) {
        EXPECT_FALSE(routing->HasFailed()) << "an aborted switch leaves the dialog open";
        EXPECT_EQ("Disabled", routing->GetStateLabel()->GetLabel()) << "as it was";
        routing->Destroy();
    };
    const auto editBuffer = [&] {
        buffer = EditedBufferView();
        ASSERT_NE(nullptr, buffer);
    };
    const auto writeBuffer = [&] { WriteBuffer(buffer); };
    const auto bufferKept = [&](const Lines&) { EXPECT_TRUE(buffer->AnyCellChanged()) << "the edit stays"; };
    // The tab's own tool, as the user clicks it.
    const auto clearScriptDebug = [&] { Tool(window, zemScriptDebugWnd::ID_TOOL_CLEAR); };
    const auto openScriptDebug = [&] {
        ASSERT_NE(nullptr, tabOf("Script Debug", static_cast<zemScriptDebugWnd*>(nullptr)));
    };
    const std::string buffersCleared = "The clearing of these R/W buffers was sent to the unit before the abort, and "
                                       "the unit may have cleared them: ";
    const std::string dataCleared =
        "The clearing of these data was sent to the unit before the abort, and the unit may have cleared them: ";
    const std::string bufferWritten =
        "The contents of R/W buffer 3 : Batches were sent to the unit before the abort, and the unit may hold them.";
    struct Road
    {
        const char* name;
        std::function<void()> prepare; // before the road's requests are counted
        Hang hang;
        std::function<void()> run;
        // What the window says after "Aborted!", as its last line; empty: nothing.
        std::string sent;
        std::function<void(const Lines&)> check;
    } roads[] = {
        {"Clear R/W Buffers, before the clearing",
         {},
         {"WG", 1},
         button("Clear R/W Buffers"),
         "",
         [&](const Lines&) { EXPECT_EQ(0, Count("KC")); }},
        {"Clear R/W Buffers, at the first buffer",
         {},
         {"KC"},
         button("Clear R/W Buffers"),
         buffersCleared + "3 : Batches",
         {}},
        {"Clear R/W Buffers, at the second buffer",
         {},
         {"KC", 1},
         button("Clear R/W Buffers"),
         buffersCleared + "3 : Batches, 5 : Totals",
         {}},
        {"Clear Data, before the clearing", {}, {"WG", 2}, tool("Clear Data"), "", {}},
        {"Clear Data, at the first", {}, {"Ac"}, tool("Clear Data"), dataCleared + "Audit Log", {}},
        {"Clear Data, at the third",
         {},
         {"EX"},
         tool("Clear Data"),
         dataCleared + "Audit Log, Alarm Log, Alarm Details",
         {}},
        {"Meter Routing, before the switch", openRouting, {"WG"}, switchRouting, "", routingKept},
        {"Meter Routing, at the switch",
         openRouting,
         {"YC"},
         switchRouting,
         "Enabling meter routing was sent to the unit before the abort, and the unit may have enabled it.",
         routingKept},
        {"Write R/W Buffer, before the contents",
         editBuffer,
         {"MW", 0, "WG"},
         writeBuffer,
         "",
         [&](const Lines& lines) {
             bufferKept(lines);
             EXPECT_EQ(0, Count("KP"));
         }},
        {"Write R/W Buffer, at the contents", editBuffer, {"KP"}, writeBuffer, bufferWritten, bufferKept},
        {"Write R/W Buffer, waiting after the contents",
         editBuffer,
         {"MQ", 0, "KP"},
         writeBuffer,
         bufferWritten,
         bufferKept},
        {"Script Debug, at the clearing",
         openScriptDebug,
         {"SC"},
         clearScriptDebug,
         "The clearing of the script debug was sent to the unit before the abort, and the unit may have cleared it.",
         {}},
        {"Process Monitor, before the start",
         openMonitor,
         {"PT"},
         monitorButton(zemProcessMonitorWnd::ID_START),
         "",
         {}},
        // The recording the start may have begun is finished before its
        // block goes back: the unit is left as it was (it used to be left
        // recording into a block given back, or into one kept for ever).
        {"Process Monitor, at the start", openMonitor, {"PS"}, monitorButton(zemProcessMonitorWnd::ID_START), "", {}},
        {"Process Monitor, at the start with the unit silent after it",
         [&] {
             openMonitor();
             sim.InjectFault({"PF", zemSimUnit::FaultKind::Stall, 0, 1});
             finishUnanswered = true;
         },
         {"PS"},
         monitorButton(zemProcessMonitorWnd::ID_START),
         "The start of the process monitor was sent to the unit before the abort, and the unit may be recording.",
         {}},
        // Finish ends the recording Start began: the unit is left as it was
        // before the Start.
        {"Process Monitor, at the finish",
         startedMonitor,
         {"PF"},
         monitorButton(zemProcessMonitorWnd::ID_FINISH),
         "",
         {}},
        {"Process Monitor, reading after the finish",
         startedMonitor,
         {"PI"},
         monitorButton(zemProcessMonitorWnd::ID_FINISH),
         "",
         {}},
        {"Upload, copying the setup into place",
         [&] {
             uploaded = EditedSetup();
             ASSERT_NE(nullptr, uploaded);
         },
         // The sample's image is one copy step: the copy aborted is the last,
         // so all of it may have gone, though its end was not seen.
         {"Mw"},
         [&] { Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD); },
         kSentSetup,
         [&](const Lines&) {
             EXPECT_TRUE(uploaded->HasUnsavedChanges()) << "its end was not seen: a second Upload sends it again";
         }},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.name);
        sim.ClearFaults();
        finishUnanswered = false;
        if (road.prepare)
            road.prepare();
        BeginRoad();
        user.seen.clear();
        HangAt(road.hang.code, road.hang.skip, road.hang.after);
        const std::vector<std::string> before = WindowsShown();
        const BoxMark boxes = Boxes();
        road.run();
        Settle();
        wxTheApp->ProcessIdle();
        user.when = nullptr;
        Lines lines;
        bool pressed = false;
        for (const AbortSeen& w : user.seen)
        {
            lines.insert(lines.end(), w.lines.begin(), w.lines.end());
            pressed = pressed || w.pressed;
        }
        std::string all;
        for (const std::string& line : lines)
            all += line + "\n";
        std::string requests, shownBoxes;
        for (const auto& request : sim.Requests())
            requests += std::string(request.begin(), request.begin() + 2) + " ";
        for (const std::string& box : BoxesSince(boxes))
            shownBoxes += box + "\n";
        ASSERT_TRUE(pressed) << "the road never hung where it was to be aborted\n"
                             << all << requests << "\n"
                             << shownBoxes;
        EXPECT_EQ(1, std::count(lines.begin(), lines.end(), "INFO Aborted!")) << all;
        EXPECT_EQ(
            0, std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ERR", 0) == 0; }))
            << all;
        EXPECT_EQ(std::vector<std::string>{}, BoxesSince(boxes));
        EXPECT_EQ(before, WindowsShown());
        EXPECT_EQ(road.sent.empty() ? Lines{} : Lines{"WARN " + road.sent}, ToldAfterAborted(lines)) << all;
        EXPECT_EQ(!road.sent.empty(), ChangedTheUnit()) << "a changing command went: the end says so";
        if (!road.sent.empty())
        {
            EXPECT_EQ("WARN " + road.sent, lines.back());
            // Also a window that closes by itself at the end stays for it.
            EXPECT_TRUE(user.seen.back().openAtEnd) << "the user read it";
            EXPECT_EQ(road.sent, user.seen.back().endText) << "whole, below the gauge";
        }
        if (road.check)
            road.check(lines);
        for (wxWindow* top : wxTopLevelWindows)
            if (std::find(before.begin(), before.end(), top->GetLabel().utf8_string()) == before.end())
                top->Close(true);
        wxTheApp->ProcessIdle();
    }
    sim.ClearFaults();
}

// Regression: an aborted Read Log Data left the unit's 102,400-byte transfer
// block allocated (its handle was dropped before the clean-up), and a
// Process Monitor aborted once its start had gone neither finished the
// recording nor gave the block back. Every road that allocates on the unit,
// aborted before its block was taken, while it was held and after it went
// back: the unit holds no block afterwards, and a recording it began is
// finished before its block goes.
TEST_F(zemAbortEndToEnd, Abort_GivesBackEveryBlockTheRunTookOnTheUnit)
{
    ASSERT_NO_FATAL_FAILURE(ConnectWithDataReportAndLogs());
    const RoadSteps steps = Steps();

    constexpr auto kSilent = zemSimUnit::FaultKind::Stall;
    constexpr auto kSlow = zemSimUnit::FaultKind::SlowBytes; // the unit acts, its answer trickles
    struct Hang
    {
        const char* code;
        int skip = 0;
        const char* after = "";
        zemSimUnit::FaultKind kind = zemSimUnit::FaultKind::Stall;
        uint8_t byteMs = 250; // a slow answer's pause before each byte
    };
    // A slow answer's bytes come once the user pressed Abort: the Abort falls
    // while the answer arrives, however slow the machine.
    sim.onSlowReply = [this] {
        for (int i = 0; i < 5000 && !user.abortPressed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    struct Road
    {
        const char* name;
        std::function<void()> prepare;
        Hang hang;
        std::function<void()> run;
        // What the unit is left with: "blocks N" more than before, and for a
        // recording the road began, whether it was finished before its block went.
        std::string left;
        bool began = false;
    } roads[] = {
        // The setup read: the system information's block, then the header's.
        {"Read Setup, before", {}, {"IS"}, steps.readSetup, "blocks 0"},
        {"Read Setup, during", {}, {"IC"}, steps.readSetup, "blocks 0"},
        {"Read Setup, after", {}, {"Mr"}, steps.readSetup, "blocks 0"},
        // Aborted while the unit's answer to an allocation arrives, a byte
        // every 20 ms: it is read within the release's grace and the block
        // goes back. Half an answer cannot arrive within the grace: the
        // program never learns that block's address (the last such row).
        {"Read Setup, its first allocation answered slowly", {}, {"MA", 0, "", kSlow, 20}, steps.readSetup, "blocks 0"},
        {"Upload, before the transfer buffer", steps.editSetup, {"MA", 1}, steps.upload, "blocks 0"},
        {"Upload, during the transfer buffer", steps.editSetup, {"Mw"}, steps.upload, "blocks 0"},
        {"Upload, during the activation buffer", steps.editSetup, {"RA"}, steps.upload, "blocks 0"},
        {"Upload, during a status read", steps.editSetup, {"RI"}, steps.upload, "blocks 0"},
        {"Upload, during the audit send", steps.editSetup, {"Ap"}, steps.upload, "blocks 0"},
        {"Upload, the transfer buffer's allocation answered slowly",
         steps.editSetup,
         {"MA", 1, "", kSlow, 20},
         steps.upload,
         "blocks 0"},
        {"Upload, the activation buffer's allocation answered slowly",
         steps.editSetup,
         {"MA", 0, "Mw", kSlow, 20},
         steps.upload,
         "blocks 0"},
        {"Save System Information, during", {}, {"IC"}, steps.saveInfo, "blocks 0"},
        {"Save System Information, its allocation answered slowly",
         {},
         {"MA", 0, "", kSlow, 20},
         steps.saveInfo,
         "blocks 0"},
        {"Read Alarms, before", {}, {"EI"}, Button("Read Alarms"), "blocks 0"},
        {"Read Alarms, during", {}, {"EG"}, Button("Read Alarms"), "blocks 0"},
        {"Read Alarms, the allocation answered slowly",
         {},
         {"MA", 0, "EI", kSlow, 20},
         Button("Read Alarms"),
         "blocks 0"},
        {"Read Alarms, half the allocation's answer within the grace",
         {},
         {"MA", 0, "EI", kSlow, 250},
         Button("Read Alarms"),
         "blocks 1"},
        {"Read Alarm Details, during", {}, {"ET"}, Button("Read Alarm Details"), "blocks 0"},
        {"Read Log Data, before", {}, {"Lr"}, Button("Read Log Data"), "blocks 0"},
        {"Read Log Data, during the first probe", {}, {"Lg"}, Button("Read Log Data"), "blocks 0"},
        {"Read Log Data, during the first chunk", {}, {"Lg", 2}, Button("Read Log Data"), "blocks 0"},
        {"Read Log Data, the first chunk slow", {}, {"Lg", 2, "", kSlow}, Button("Read Log Data"), "blocks 0"},
        {"Read Log Data, the allocation answered slowly",
         {},
         {"MA", 0, "Lr", kSlow, 20},
         Button("Read Log Data"),
         "blocks 0"},
        {"Read R/W Buffers, before", {}, {"Ki"}, Button("Read R/W Buffers"), "blocks 0"},
        {"Read R/W Buffers, during", {}, {"KM"}, Button("Read R/W Buffers"), "blocks 0"},
        {"Read R/W Buffers, after", {}, {"KG"}, Button("Read R/W Buffers"), "blocks 0"},
        {"Write R/W Buffer, before", steps.editBuffer, {"MA", 0, "Mr"}, steps.writeBuffer, "blocks 0"},
        {"Write R/W Buffer, during", steps.editBuffer, {"KP"}, steps.writeBuffer, "blocks 0"},
        {"Write R/W Buffer, the allocation answered slowly",
         steps.editBuffer,
         {"MA", 3, "", kSlow, 20},
         steps.writeBuffer,
         "blocks 0"},
        {"Read Audit Log, before", {}, {"As"}, UnitTool("Read Audit Log"), "blocks 0"},
        {"Read Audit Log, during", {}, {"Ag"}, UnitTool("Read Audit Log"), "blocks 0"},
        {"Read Power Log, during", {}, {"AG"}, UnitTool("Read Power Log"), "blocks 0"},
        {"Read Data Reports (id values), during", {}, {"XC"}, UnitTool("Read Data Reports"), "blocks 0"},
        {"Script Debug, during", {}, {"SG"}, UnitTool("Script Debug"), "blocks 0"},
        {"Script Debug, the allocation answered slowly",
         {},
         {"MA", 0, "", kSlow, 20},
         UnitTool("Script Debug"),
         "blocks 0"},
        {"Check Threads, during", {}, {"DT"}, UnitTool("Check Threads"), "blocks 0"},
        {"Check Memory Pools, during", {}, {"DM"}, UnitTool("Check Memory Pools"), "blocks 0"},
        {"Process Monitor start, before",
         steps.openMonitor,
         {"MA"},
         MonitorButton(zemProcessMonitorWnd::ID_START),
         "blocks 0"},
        {"Process Monitor start, during",
         steps.openMonitor,
         {"PT"},
         MonitorButton(zemProcessMonitorWnd::ID_START),
         "blocks 0"},
        {"Process Monitor start, the allocation answered slowly",
         steps.openMonitor,
         {"MA", 0, "", kSlow, 20},
         MonitorButton(zemProcessMonitorWnd::ID_START),
         "blocks 0"},
        {"Process Monitor start, at the start",
         steps.openMonitor,
         {"PS"},
         MonitorButton(zemProcessMonitorWnd::ID_START),
         "blocks 0"},
        {"Process Monitor start, after the start went",
         steps.openMonitor,
         {"PS", 0, "", kSlow},
         MonitorButton(zemProcessMonitorWnd::ID_START),
         "blocks 0, finished",
         true},
        {"Process Monitor finish, at the finish",
         steps.startedMonitor,
         {"PF"},
         MonitorButton(zemProcessMonitorWnd::ID_FINISH),
         "blocks 0"},
        {"Process Monitor finish, reading",
         steps.startedMonitor,
         {"PI"},
         MonitorButton(zemProcessMonitorWnd::ID_FINISH),
         "blocks 0"},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.name);
        sim.ClearFaults();
        // A block an earlier road left stays counted apart.
        const size_t blocksBefore = sim.BlockCount();
        PrepareRoad(road.prepare);
        user.abortPressed = false;
        HangAt(road.hang.code, road.hang.skip, road.hang.after);
        if (road.hang.kind != kSilent)
        {
            sim.ClearFaults();
            sim.InjectFault({road.hang.code, road.hang.kind, road.hang.byteMs, 1, road.hang.skip, road.hang.after});
        }
        road.run();
        Settle();
        wxTheApp->ProcessIdle();
        user.when = nullptr;
        sim.ClearFaults();
        bool pressed = false;
        for (const AbortSeen& w : user.seen)
            pressed = pressed || w.pressed;
        std::string requests;
        for (const auto& request : sim.Requests())
            requests += std::string(request.begin(), request.begin() + 2) + " ";
        ASSERT_TRUE(pressed) << "the road never hung where it was to be aborted\n" << requests;
        std::string left = "blocks " + std::to_string(sim.BlockCount() - blocksBefore);
        if (road.began)
        {
            // The recording the unit began: finished before its block went back?
            std::vector<std::string> codes;
            for (const auto& request : sim.Requests())
                codes.emplace_back(request.begin(), request.begin() + 2);
            const auto start = std::find(codes.begin(), codes.end(), "PS");
            const auto finish = std::find(start, codes.end(), "PF");
            const auto freed = std::find(start, codes.end(), "MD");
            left += finish < freed && freed != codes.end() ? ", finished" : ", unfinished";
        }
        EXPECT_EQ(road.left, left) << requests;
        CloseProgressWindows();
    }
}

// Regression: a unit that closed the connection instead of answering one
// request, or answered it only after the channel's time-out, kept the block
// the run held: its release went onto the dead connection, or was read as
// the late answer. Every road that allocates on the unit, stopped before,
// in and after its blocks: the unit holds no block afterwards but one whose
// allocation the program never heard answered.
TEST_F(zemAbortEndToEnd, Lost_GivesBackEveryBlockTheRunTookOnTheUnit)
{
    ASSERT_NO_FATAL_FAILURE(ConnectWithDataReportAndLogs());
    UnitAnswersAtOnce();
    const RoadSteps steps = Steps();
    // The late answer: the host's wait for it passes the channel's time-out as its first byte comes.
    std::atomic<bool> late{false};
    sim.onSlowReply = [&] {
        if (late.exchange(false))
            clock.SleepMs(zemNetworkComms::kTimeoutMs + 1000);
    };
    struct Road
    {
        const char* name;
        std::function<void()> prepare;
        Hang stop; // the request the unit does not answer in time
        std::function<void()> run;
        // The blocks the unit is left with, more than before: the connection
        // closed instead of the answer, and the answer after the time-out.
        // An allocation answered after the time-out leaves its block: the
        // program never learns its address.
        const char* closed;
        const char* timedOut;
    } roads[] = {
        {"Read Setup, before its blocks", {}, {"IS"}, steps.readSetup, "blocks 0", "blocks 0"},
        {"Read Setup, in the system information's block", {}, {"IC"}, steps.readSetup, "blocks 0", "blocks 0"},
        {"Read Setup, allocating the header's block", {}, {"MA", 1}, steps.readSetup, "blocks 0", "blocks 1"},
        {"Read Setup, in the header's block", {}, {"Mr"}, steps.readSetup, "blocks 0", "blocks 0"},
        {"Read Setup, in the image's block", {}, {"Mr", 1}, steps.readSetup, "blocks 0", "blocks 0"},
        {"Upload, before its blocks", steps.editSetup, {"IS"}, steps.upload, "blocks 0", "blocks 0"},
        {"Upload, in the system information's block", steps.editSetup, {"IC"}, steps.upload, "blocks 0", "blocks 0"},
        {"Upload, in the transfer buffer", steps.editSetup, {"Mw"}, steps.upload, "blocks 0", "blocks 0"},
        {"Upload, in the transfer buffer's store",
         steps.editSetup,
         {"MQ", 0, "Mw"},
         steps.upload,
         "blocks 0",
         "blocks 0"},
        {"Upload, in the activation buffer", steps.editSetup, {"RA"}, steps.upload, "blocks 0", "blocks 0"},
        {"Upload, in a status read", steps.editSetup, {"RI"}, steps.upload, "blocks 0", "blocks 0"},
        {"Upload, in the audit send", steps.editSetup, {"Ap"}, steps.upload, "blocks 0", "blocks 0"},
        {"Save System Information, before", {}, {"IS"}, steps.saveInfo, "blocks 0", "blocks 0"},
        {"Save System Information, in its block", {}, {"IC"}, steps.saveInfo, "blocks 0", "blocks 0"},
        {"Read Alarms, before", {}, {"EI"}, Button("Read Alarms"), "blocks 0", "blocks 0"},
        {"Read Alarms, copying", {}, {"EG"}, Button("Read Alarms"), "blocks 0", "blocks 0"},
        {"Read Alarms, reading", {}, {"MR", 0, "EG"}, Button("Read Alarms"), "blocks 0", "blocks 0"},
        {"Read Alarm Details, copying", {}, {"ET"}, Button("Read Alarm Details"), "blocks 0", "blocks 0"},
        {"Read Alarm Details, reading", {}, {"MR", 3, "ET"}, Button("Read Alarm Details"), "blocks 0", "blocks 0"},
        {"Read Log Data, before", {}, {"Lr"}, Button("Read Log Data"), "blocks 0", "blocks 0"},
        {"Read Log Data, the first probe", {}, {"Lg"}, Button("Read Log Data"), "blocks 0", "blocks 0"},
        {"Read Log Data, the first chunk", {}, {"Lg", 2}, Button("Read Log Data"), "blocks 0", "blocks 0"},
        {"Read R/W Buffers, the description", {}, {"KM"}, Button("Read R/W Buffers"), "blocks 0", "blocks 0"},
        {"Read R/W Buffers, after the description",
         {},
         {"MA", 0, "KM"},
         Button("Read R/W Buffers"),
         "blocks 0",
         "blocks 1"},
        {"Read R/W Buffers, the contents", {}, {"KG"}, Button("Read R/W Buffers"), "blocks 0", "blocks 0"},
        {"Write R/W Buffer, the contents", steps.editBuffer, {"MW"}, steps.writeBuffer, "blocks 0", "blocks 0"},
        {"Write R/W Buffer, the copy", steps.editBuffer, {"KP"}, steps.writeBuffer, "blocks 0", "blocks 0"},
        {"Read Audit Log, copying", {}, {"Ag"}, UnitTool("Read Audit Log"), "blocks 0", "blocks 0"},
        {"Read Power Log, copying", {}, {"AG"}, UnitTool("Read Power Log"), "blocks 0", "blocks 0"},
        {"Read Data Reports (id values)", {}, {"XC"}, UnitTool("Read Data Reports"), "blocks 0", "blocks 0"},
        {"Script Debug", {}, {"SG"}, UnitTool("Script Debug"), "blocks 0", "blocks 0"},
        {"Check Threads", {}, {"DT"}, UnitTool("Check Threads"), "blocks 0", "blocks 0"},
        {"Check Memory Pools", {}, {"DM"}, UnitTool("Check Memory Pools"), "blocks 0", "blocks 0"},
        {"Process Monitor start, the threads",
         steps.openMonitor,
         {"PT"},
         MonitorButton(zemProcessMonitorWnd::ID_START),
         "blocks 0",
         "blocks 0"},
        {"Process Monitor start, the start",
         steps.openMonitor,
         {"PS"},
         MonitorButton(zemProcessMonitorWnd::ID_START),
         "blocks 0",
         "blocks 0"},
        {"Process Monitor finish, the finish",
         steps.startedMonitor,
         {"PF"},
         MonitorButton(zemProcessMonitorWnd::ID_FINISH),
         "blocks 0",
         "blocks 0"},
        {"Process Monitor finish, reading",
         steps.startedMonitor,
         {"PI"},
         MonitorButton(zemProcessMonitorWnd::ID_FINISH),
         "blocks 0",
         "blocks 0"},
    };
    using Kind = zemSimUnit::FaultKind;
    for (const Road& road : roads)
    {
        // What the user read with the connection closed at the stop; a
        // release that fails after it adds nothing to that.
        std::string toldClosed;
        for (const char* way : {"closed", "timed out", "closed, and its release too"})
        {
            const bool timedOut = way[0] == 't', releaseLost = way[6] == ',';
            const Kind kind = timedOut ? Kind::SlowBytes : Kind::CloseSocket;
            SCOPED_TRACE(std::string(road.name) + ", " + way);
            sim.ClearFaults();
            const size_t blocksBefore = sim.BlockCount();
            PrepareRoad(road.prepare);
            const size_t taken = sim.FaultsTaken(kind);
            late = timedOut;
            if (releaseLost)
                LoseTheReleaseAfterTheFault();
            sim.InjectFault({road.stop.code, kind, uint8_t(timedOut ? 20 : 0), 1, road.stop.skip, road.stop.after});
            const BoxMark boxes = Boxes();
            road.run();
            Settle();
            wxTheApp->ProcessIdle();
            sim.ClearFaults();
            sim.onFaultTaken = nullptr;
            late = false;
            const std::string requests = CodesOf(sim), told = ToldSince(boxes);
            ASSERT_LT(taken, sim.FaultsTaken(kind)) << "the road never came to its stop\n" << requests;
            if (releaseLost && TheLostReleaseCleanedUp())
            {
                EXPECT_EQ(toldClosed, told) << requests;
                EXPECT_EQ(std::string::npos, told.find("::Deallocate")) << told;
            }
            else if (!releaseLost)
            {
                const std::string left = "blocks " + std::to_string(sim.BlockCount() - blocksBefore);
                EXPECT_EQ(timedOut ? road.timedOut : road.closed, left) << requests;
            }
            if (!timedOut && !releaseLost)
                toldClosed = told;
            CloseProgressWindows();
        }
    }
}

// Regression: after a failure, the release of the run's block failed too and
// its own text ("(zemNetworkComms::Deallocate[Ctrl-R]) Error: Input/Output
// error") took the failure's place, in the progress window and in the box
// that followed; an Upload lost at its activation request added a failed
// allocation after the activation's line. Roads whose release follows a
// failure, with the unit lost at a request in the block and lost again at
// the release: what the user reads is the failing command's text.
TEST_F(zemAbortEndToEnd, Lost_TheFailingCommandsTextStaysFirst)
{
    ASSERT_NO_FATAL_FAILURE(ConnectWithDataReportAndLogs());
    UnitAnswersAtOnce();
    const RoadSteps steps = Steps();
    struct Road
    {
        const char* name;
        std::function<void()> prepare;
        Hang lost;
        std::function<void()> run;
        // Every error line of the road's progress windows and the first
        // line of every box after them, in turn.
        std::string told;
    } roads[] = {
        {"Read Setup, in the header's block",
         {},
         {"Mr"},
         steps.readSetup,
         "(zemNetworkComms::CopyRead[Ctrl-R]) Error: Input/Output error; "},
        {"Upload, in the transfer buffer",
         steps.editSetup,
         {"Mw"},
         steps.upload,
         "(zemNetworkComms::CopyWrite[Ctrl-R]) Error: Input/Output error; "},
        // The status reads after it go over a new connection.
        {"Upload, in the activation buffer",
         steps.editSetup,
         {"RA"},
         steps.upload,
         "(zemNetworkComms::ModuleActivate[Ctrl-R]) Error: Input/Output error; "},
        {"Upload, in a status read",
         steps.editSetup,
         {"RI"},
         steps.upload,
         "(zemNetworkComms::ModuleActivateInfo[Ctrl-R]) Error: Input/Output error; "},
        {"Upload, in the audit send",
         steps.editSetup,
         {"Ap"},
         steps.upload,
         "(zemNetworkComms::AddEvents[Ctrl-R]) Error: Input/Output error; "},
        {"Save System Information",
         {},
         {"IC"},
         steps.saveInfo,
         "(zemNetworkComms::SystemInfoCopy[Ctrl-R]) Error: Input/Output error; box Error reading system "
         "information!; "},
        {"Read Alarms", {}, {"EG"}, Button("Read Alarms"), "Error copying alarms!; Error copying alarms!; "},
        {"Read Audit Log",
         {},
         {"Ag"},
         UnitTool("Read Audit Log"),
         "(zemNetworkComms::GetAuditLogData[Ctrl-R]) Error: Input/Output error; "
         "(zemNetworkComms::GetAuditLogData[Ctrl-R]) Error: Input/Output error; "},
        {"Read Data Reports (id values)",
         {},
         {"XC"},
         UnitTool("Read Data Reports"),
         "(zemNetworkComms::IdTransfer[Ctrl-R]) Error: Input/Output error; (zemNetworkComms::IdTransfer[Ctrl-R]) "
         "Error: Input/Output error; "},
        {"Script Debug", {}, {"SG"}, UnitTool("Script Debug"), "box Error reading script debug; "},
        {"Check Threads",
         {},
         {"DT"},
         UnitTool("Check Threads"),
         "(zemNetworkComms::DebugThreads[Ctrl-R]) Error: Input/Output error; (zemNetworkComms::DebugThreads[Ctrl-R]) "
         "Error: Input/Output error; "},
        // The finish went over a new connection: the unit records no more.
        {"Process Monitor start, the start",
         steps.openMonitor,
         {"PS"},
         MonitorButton(zemProcessMonitorWnd::ID_START),
         "box Unable to obtain thread information!; "},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.name);
        sim.ClearFaults();
        PrepareRoad(road.prepare);
        LoseTheReleaseAfterTheFault();
        sim.InjectFault({road.lost.code, zemSimUnit::FaultKind::CloseSocket, 0, 1, road.lost.skip, road.lost.after});
        const BoxMark boxes = Boxes();
        road.run();
        Settle();
        wxTheApp->ProcessIdle();
        sim.ClearFaults();
        sim.onFaultTaken = nullptr;
        EXPECT_EQ(road.told, ToldSince(boxes)) << CodesOf(sim);
        CloseProgressWindows();
    }
}
// Regression: a run that failed on its own (the unit lost, no Abort) after a
// changing command had gone ended with the failure alone: the note of what
// went was told after an Abort only. Every road that changes the unit, with
// the connection lost just before its changing command and at it: the
// failure keeps its text, and the note follows it exactly when the command
// had gone, worded for a failure.
TEST_F(zemAbortEndToEnd, Lost_AfterAChangingCommandTheFailureSaysWhatTheUnitMayHold)
{
    ASSERT_NO_FATAL_FAILURE(ConnectWithSecondBuffer());
    zemMeterRoutingDialog* routing = nullptr;
    zemRWBufferView* buffer = nullptr;
    const auto button = [this](const char* label) { return Button(label); };
    const auto tool = [this](const char* label) { return UnitTool(label); };
    const auto openMonitor = [this] { OpenTool<zemProcessMonitorWnd>("Process Monitor"); };
    const auto openScriptDebug = [this] { OpenTool<zemScriptDebugWnd>("Script Debug"); };
    const auto openRouting = [&] { routing = new zemMeterRoutingDialog(window, menu->GetDataSource()); };
    const auto switchRouting = [&] { Click(routing->GetEnableButton()); };
    const auto closeRouting = [&] { routing->Destroy(); };
    const auto editBuffer = [&] {
        buffer = EditedBufferView();
        ASSERT_NE(nullptr, buffer);
    };
    const auto writeBuffer = [&] { WriteBuffer(buffer); };
    // The setup edited, and the unit's clock to be set from the PC's with it or not.
    const auto editSetup = [&](bool clock) {
        return [&, clock] {
            zemSetupTabWnd* edited = EditedSetup();
            ASSERT_NE(nullptr, edited);
            zemSetupData* data = edited->GetUnit()->GetSetupData();
            auto* time = dynamic_cast<zemDateTimeBlock*>(data->FindBlock(zemMakeTag("TIME")));
            if (!time && clock)
            {
                time = dynamic_cast<zemDateTimeBlock*>(data->CreateBlock(zemMakeTag("TIME")));
                ASSERT_NE(nullptr, time);
                ASSERT_TRUE(data->AddBlock(time));
            }
            if (!time)
                return;
            time->SetDateTime(time->GetDateTime(), clock ? zemDateTimeBlock::SOURCE_PC : 0);
        };
    };
    const auto upload = [&] { Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD); };
    // The note told after the failure, worded for it; empty: none.
    const std::string setupSent = "The setup was sent to the unit before the failure, and the unit may store it. Read "
                                  "the setup to see which setup the unit holds.";
    const std::string setupStored = "The setup was sent to the unit before the failure, and the unit stored it.";
    const std::string clockSent =
        "The date and time were sent to the unit before the failure, and the unit may hold them.";
    const std::string buffersCleared = "The clearing of these R/W buffers was sent to the unit before the failure, "
                                       "and the unit may have cleared them: 3 : Batches";
    const std::string dataCleared =
        "The clearing of these data was sent to the unit before the failure, and the unit may have cleared them: "
        "Audit Log";
    const std::string bufferWritten = "The contents of R/W buffer 3 : Batches were sent to the unit before the "
                                      "failure, and the unit may hold them.";
    const std::string routingSent =
        "Enabling meter routing was sent to the unit before the failure, and the unit may have enabled it.";
    const std::string debugCleared =
        "The clearing of the script debug was sent to the unit before the failure, and the unit may have cleared it.";
    const std::string monitorStarted =
        "The start of the process monitor was sent to the unit before the failure, and the unit may be recording.";
    const auto clearScriptDebug = [&] { Tool(window, zemScriptDebugWnd::ID_TOOL_CLEAR); };
    const auto startMonitor = MonitorButton(zemProcessMonitorWnd::ID_START);
    struct Road
    {
        const char* name;
        std::function<void()> prepare;
        Hang lost;
        std::function<void()> run;
        bool went; // whether the changing command reached the unit
        // The failure's own text: its first error line, or "box " and the
        // first line of the box that told it.
        std::string failure;
        std::string sent;
        std::function<void()> after = {};
    } roads[] = {
        // First: the buffer's name is the unit's own until an Upload renames it.
        {"Clear R/W Buffers, lost before the clearing",
         {},
         {"WG", 1},
         button("Clear R/W Buffers"),
         false,
         "(zemNetworkComms::GetSecuritySwitches[Ctrl-R]) Error: Input/Output error",
         ""},
        {"Clear R/W Buffers, lost at the first",
         {},
         {"KC"},
         button("Clear R/W Buffers"),
         true,
         "(zemNetworkComms::ClearRWBuffer[Ctrl-R]) Error: Input/Output error",
         buffersCleared},
        {"Upload's clock, lost before it",
         editSetup(true),
         {"IS"},
         upload,
         false,
         "Error reading board information",
         ""},
        // The Upload goes on over a new connection and ends well: the clock's
        // answer is not judged. (The unit stores and activates at once here:
        // the plug-in's waits for it run on the real clock.)
        {"Upload's clock, lost at it",
         [&] {
             editSetup(true)();
             setup->writePendingPolls = setup->activationPolls = 0;
         },
         {"TW"},
         upload,
         true,
         "",
         "",
         [&] {
             setup->writePendingPolls = 3;
             setup->activationPolls = 1;
         }},
        {"Upload's clock, lost at it and at the request after it",
         [&] {
             editSetup(true)();
             sim.InjectFault({"MA", zemSimUnit::FaultKind::CloseSocket, 0, 1, 0, "TW"});
         },
         {"TW"},
         upload,
         true,
         "(zemNetworkComms::Allocate[Ctrl-R]) Error: Input/Output error",
         clockSent},
        {"Upload's copy step, lost before it",
         editSetup(false),
         {"MW"},
         upload,
         false,
         "(zemNetworkComms::MemWrite[Ctrl-R]) Error: Input/Output error",
         ""},
        {"Upload's copy step, lost at it",
         editSetup(false),
         {"Mw"},
         upload,
         true,
         "(zemNetworkComms::CopyWrite[Ctrl-R]) Error: Input/Output error",
         setupSent},
        {"Upload's whole image, lost as its wait began",
         editSetup(false),
         {"MQ", 0, "Mw"},
         upload,
         true,
         "(zemNetworkComms::QueryStatus[Ctrl-R]) Error: Input/Output error",
         setupSent},
        {"Upload's store, lost while the unit stores it",
         editSetup(false),
         {"MQ", 1, "Mw"},
         upload,
         true,
         "(zemNetworkComms::QueryStatus[Ctrl-R]) Error: Input/Output error",
         setupSent},
        {"Upload's activation, lost at it",
         editSetup(false),
         {"RA"},
         upload,
         true,
         "(zemNetworkComms::ModuleActivate[Ctrl-R]) Error: Input/Output error",
         setupStored},
        {"Clear Data, lost before the clearing",
         {},
         {"WG", 2},
         tool("Clear Data"),
         false,
         "box Error reading security switches!",
         ""},
        {"Clear Data, lost at the first",
         {},
         {"Ac"},
         tool("Clear Data"),
         true,
         "(zemNetworkComms::ClearAuditLog[Ctrl-R]) Error: Input/Output error",
         dataCleared},
        {"Meter Routing, lost before the switch",
         openRouting,
         {"WG"},
         switchRouting,
         false,
         "(zemNetworkComms::GetSecuritySwitches[Ctrl-R]) Error: Input/Output error",
         "",
         closeRouting},
        {"Meter Routing, lost at the switch",
         openRouting,
         {"YC"},
         switchRouting,
         true,
         "(zemNetworkComms::SetMeterRouting[Ctrl-R]) Error: Input/Output error",
         routingSent,
         closeRouting},
        {"Write R/W Buffer, lost before the contents",
         editBuffer,
         {"MW", 0, "WG"},
         writeBuffer,
         false,
         "Error writing buffer contents!",
         ""},
        {"Write R/W Buffer, lost at the contents",
         editBuffer,
         {"KP"},
         writeBuffer,
         true,
         "Error copying buffer!",
         bufferWritten},
        {"Script Debug, lost at the clearing",
         openScriptDebug,
         {"SC"},
         clearScriptDebug,
         true,
         "(zemNetworkComms::ClearScriptDebug[Ctrl-R]) Error: Input/Output error",
         debugCleared},
        {"Process Monitor, lost before the start",
         openMonitor,
         {"PT"},
         startMonitor,
         false,
         "box Unable to obtain thread information!",
         ""},
        // The finish after it goes over a new connection: the unit records no more.
        {"Process Monitor, lost at the start",
         openMonitor,
         {"PS"},
         startMonitor,
         false,
         "box Unable to obtain thread information!",
         ""},
        {"Process Monitor, lost at the start and at the finish after it",
         [&] {
             openMonitor();
             sim.InjectFault({"PF", zemSimUnit::FaultKind::CloseSocket, 0, 1, 0, "PS"});
             finishUnanswered = true;
         },
         {"PS"},
         startMonitor,
         true,
         "(zemNetworkComms::ProcMonStart[Ctrl-R]) Error: Input/Output error",
         monitorStarted,
         [&] { finishUnanswered = false; }},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.name);
        sim.ClearFaults();
        PrepareRoad(road.prepare);
        sim.InjectFault({road.lost.code, zemSimUnit::FaultKind::CloseSocket, 0, 1, road.lost.skip, road.lost.after});
        const BoxMark boxes = Boxes();
        road.run();
        Settle();
        wxTheApp->ProcessIdle();
        sim.ClearFaults();
        const Lines lines = LinesOf(user.seen);
        const std::string all = Joined(lines), requests = CodesOf(sim);
        ASSERT_FALSE(user.seen.empty()) << "no progress window";
        EXPECT_EQ(0, std::count(lines.begin(), lines.end(), "INFO Aborted!")) << all;
        const auto firstError =
            std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ERR", 0) == 0; });
        const std::vector<std::string> shown = BoxesSince(boxes);
        const std::string failure = firstError != lines.end() ? firstError->substr(4)
                                    : shown.empty()           ? std::string()
                                                              : "box " + shown[0].substr(0, shown[0].find('\n'));
        EXPECT_EQ(road.failure, failure) << "the failure keeps its text\n" << all << requests;
        EXPECT_EQ(road.went, ChangedTheUnit()) << requests;
        // What the end tells after the failure: warnings only.
        const Lines told = WarningsOf(Lines(firstError, lines.end()));
        EXPECT_EQ(road.sent.empty() ? Lines{} : Lines{"WARN " + road.sent}, told) << all;
        if (!road.sent.empty())
        {
            EXPECT_EQ("WARN " + road.sent, lines.back()) << "the last word";
            const std::string& end = user.seen.back().endText;
            EXPECT_TRUE(end.size() > road.sent.size() &&
                        end.compare(end.size() - road.sent.size(), road.sent.size(), road.sent) == 0)
                << "below the failure: " << end;
        }
        if (road.after)
            road.after();
        for (wxWindow* top : wxTopLevelWindows)
            if (dynamic_cast<zemProgressWindow*>(top))
                top->Close(true);
        wxTheApp->ProcessIdle();
    }
}

namespace
{
// Calibration runs over USB only: the same program over the fake libusb.
class zemAbortUsbEndToEnd : public zemProgramEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(usb.Attach(sim));
        zemProgramEndToEnd::SetUp();
        zemWriteTestUsers(dir.File("users.lst"), "admin", 0xFFFF); // with the calibration right
    }
    void TearDown() override
    {
        zemProgramEndToEnd::TearDown();
        if (service)
            service->Release();
        usb.Detach();
    }
    zemFakeUsbLink usb;
    zemUsb* service = nullptr;
    AbortingUser user;
};
} // namespace

// The calibration's two changing commands, its opening's audit entry and a
// write of calibration data, with the unit lost just before and at each: the
// failure keeps its text, and the note of what went follows it exactly when
// the command had gone (the write told it after an Abort only; the opening
// after a failure never did).
TEST_F(zemAbortUsbEndToEnd, Lost_TheCalibrationsOpeningAndWriteSayWhatTheUnitMayHold)
{
    ASSERT_TRUE(app->StartUp());
    wxTheApp->ProcessIdle();
    answers.unitManager = app->GetUnitManager();
    zemConnectedDialog* window = ConnectToSimUnitOverUsb(service);
    ASSERT_NE(nullptr, window);
    auto* menu = static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    Press(menu, zemID_OPS_READ_SETUP);
    Settle();
    ASSERT_NE(nullptr, SetupWindow(window));

    bool write = false;
    zemDialogAnswer<wxDialog> engineer([&](wxDialog& dialog) {
        if (dialog.GetTitle() != "Calibration")
            return int(wxID_NONE);
        auto* calibration = static_cast<zemCalibrationDlg*>(&dialog);
        if (write && !calibration->GetPages().empty())
        {
            auto* output = static_cast<zemDACCalibrationPage*>(calibration->GetPages()[0]);
            // A point moved: there is something to write.
            Click(output->FindWindow(zemDACCalibrationPage::ID_START));
            Click(output->FindWindow(zemDACCalibrationPage::ID_SET_20MA));
            Click(output->Get20mAControl()->GetUpButtons()[0]);
            answers.messageAnswer = wxID_YES; // "... write the calibration data for this output. Continue?"
            Click(output->FindWindow(zemDACCalibrationPage::ID_WRITE));
            answers.messageAnswer = wxID_OK;
        }
        return int(wxID_CANCEL);
    });
    const std::string entered = "The audit entry \"Calibration mode entered!\" was sent to the unit before the "
                                "failure, and the unit may hold it.";
    const std::string written = "The calibration data were sent: the unit may hold them.";
    const struct
    {
        const char* name;
        bool write;
        zemSimUnit::Fault lost;
        bool went;        // whether the changing command reached the unit
        std::string sent; // the note after the failure; empty: none
    } roads[] = {
        {"the opening's entry, lost before it",
         false,
         {"MW", zemSimUnit::FaultKind::CloseSocket, 0, 1, 0, "WG"},
         false,
         ""},
        {"the opening's entry, lost at it", false, {"AP", zemSimUnit::FaultKind::CloseSocket}, true, entered},
        {"a write, lost before it", true, {"WG", zemSimUnit::FaultKind::CloseSocket, 0, 1, 0, "CI"}, false, ""},
        {"a write, lost at it", true, {"CW", zemSimUnit::FaultKind::CloseSocket}, true, written},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.name);
        write = road.write;
        user.seen.clear();
        sim.ClearRequests();
        sim.InjectFault(road.lost);
        const size_t boxes = answers.messagesShown.size();
        EXPECT_TRUE(RunUnitTool(menu, "Calibrate Inputs && Outputs"));
        Settle();
        sim.ClearFaults();
        const Lines lines = LinesOf(user.seen);
        const std::string all = Joined(lines), requests = CodesOf(sim);
        EXPECT_EQ(road.went, requests.find(road.write ? "CW " : "AP ") != std::string::npos) << requests;
        EXPECT_LT(boxes, answers.messagesShown.size()) << "the dialog tells the failure";
        EXPECT_EQ(0, std::count(lines.begin(), lines.end(), "INFO Aborted!")) << all;
        EXPECT_EQ(road.sent.empty() ? Lines{} : Lines{"WARN " + road.sent}, WarningsOf(lines)) << all << requests;
        if (!road.sent.empty())
        {
            const auto error =
                std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("ERR", 0) == 0; });
            EXPECT_NE(lines.end(), error) << "the failure's own text first\n" << all;
            EXPECT_EQ("WARN " + road.sent, lines.back()) << all;
        }
    }
}

// Regression: over USB a failed transfer refuses every later one until the
// channel opens again, so the release after a failure never reached the unit
// and it kept the block. Roads that allocate, with the unit lost or silent
// at a request in their block, and lost again at the release: the unit gets
// its blocks back (but the release it did not take), and the user reads the
// failing command's text (the calibration's is that of the wait before its
// release, which over USB takes a latched failure's place).
TEST_F(zemAbortUsbEndToEnd, Lost_GivesBackEveryBlockAndTheFailingCommandsTextStaysFirst)
{
    zemSimRecords::StoreAll(sim, *setup);
    sim.SetBusyPolls(0);
    setup->writePendingPolls = 0;
    setup->activationPolls = 0;
    ASSERT_TRUE(app->StartUp());
    wxTheApp->ProcessIdle();
    answers.unitManager = app->GetUnitManager();
    zemConnectedDialog* window = ConnectToSimUnitOverUsb(service);
    ASSERT_NE(nullptr, window);
    auto* menu = static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    zemDialogAnswer<wxDialog> engineer(
        [](wxDialog& dialog) { return int(dialog.GetTitle() == "Calibration" ? wxID_CANCEL : wxID_NONE); });
    int edits = 0;
    const auto editSetup = [&] {
        if (!SetupWindow(window))
        {
            Press(menu, zemID_OPS_READ_SETUP);
            Settle();
        }
        ASSERT_NE(nullptr, SetupWindow(window));
        auto* buffer = dynamic_cast<zemBuffersBlock*>(
            SetupWindow(window)->GetUnit()->GetSetupData()->FindBlock(zemMakeTag("RWBF")));
        ASSERT_NE(nullptr, buffer);
        buffer->SetBufferName(wxString::Format("Batches %d", ++edits));
    };
    const auto upload = [&] { Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD); };
    const auto tool = [&](const char* label) { return [&, label] { EXPECT_TRUE(RunUnitTool(menu, label)); }; };
    struct Road
    {
        const char* name;
        std::function<void()> prepare;
        const char* code; // the request the unit fails at
        std::function<void()> run;
        // The blocks left, more than before, with the unit lost or silent at
        // that request, and lost again at the release; what the user read
        // (every error line, then the first line of every box), with the unit
        // lost (also again at the release) and silent.
        const char* left;
        const char* leftReleaseLost;
        std::string told, toldSilent;
    } roads[] = {
        {"Read Setup, in the header's block",
         {},
         "Mr",
         [&] { Press(menu, zemID_OPS_READ_SETUP); },
         "blocks 0",
         "blocks 1",
         "(CWin32UsbDevice::CtlMsg[W]) Broken pipe; ",
         "(CWin32UsbDevice::CtlMsg[R]) Connection timed out; "},
        {"Save System Information",
         {},
         "IC",
         [&] { menu->SaveSystemInfoTo(dir.File("unit.txt")); },
         "blocks 0",
         "blocks 1",
         "(CWin32UsbDevice::CtlMsg[W]) Broken pipe; box Error reading system information!; ",
         "(CWin32UsbDevice::CtlMsg[R]) Connection timed out; box Error reading system information!; "},
        {"Read Alarms, copying",
         {},
         "EG",
         [&] { PressLabel(menu, "Read Alarms"); },
         "blocks 0",
         "blocks 1",
         "Error copying alarms!; Error copying alarms!; ",
         "Error copying alarms!; Error copying alarms!; "},
        {"Upload, in the transfer buffer", editSetup, "Mw", upload, "blocks 0", "blocks 1",
         "(CWin32UsbDevice::CtlMsg[W]) Broken pipe; ", "(CWin32UsbDevice::CtlMsg[R]) Connection timed out; "},
        {"Upload, in a status read", editSetup, "RI", upload, "blocks 0", "blocks 1",
         "(CWin32UsbDevice::CtlMsg[W]) Broken pipe; ", "(CWin32UsbDevice::CtlMsg[R]) Connection timed out; "},
        {"Upload, in the audit send", editSetup, "AP", upload, "blocks 0", "blocks 1",
         "(CWin32UsbDevice::CtlMsg[W]) Broken pipe; ", "(CWin32UsbDevice::CtlMsg[R]) Connection timed out; "},
        {"Check Threads",
         {},
         "DT",
         tool("Check Threads"),
         "blocks 0",
         "blocks 1",
         "(CWin32UsbDevice::CtlMsg[W]) Broken pipe; (CWin32UsbDevice::CtlMsg[W]) Broken pipe; ",
         "(CWin32UsbDevice::CtlMsg[R]) Connection timed out; (CWin32UsbDevice::CtlMsg[R]) Connection timed out; "},
        {"Calibration, opening",
         {},
         "CR",
         tool("Calibrate Inputs && Outputs"),
         "blocks 0",
         "blocks 1",
         "(CWin32UsbDevice::WaitForMemoryReady) error read -1; box ReadPresetValues returned 2; ",
         "(CWin32UsbDevice::WaitForMemoryReady) error read -1; box ReadPresetValues returned 2; "},
    };
    using Kind = zemSimUnit::FaultKind;
    for (const Road& road : roads)
        for (const int way : {0, 1, 2})
        {
            SCOPED_TRACE(std::string(road.name) + (way == 0 ? ", lost" : way == 1 ? ", silent" : ", release lost too"));
            sim.ClearFaults();
            if (road.prepare)
                road.prepare();
            Settle();
            const size_t blocks = sim.BlockCount();
            sim.ClearRequests();
            user.seen.clear();
            if (way == 2)
                sim.InjectFault({"MD", Kind::CloseSocket, 0, 1, 0, road.code});
            sim.InjectFault({road.code, way == 1 ? Kind::Stall : Kind::CloseSocket, 0, 1});
            const size_t shown = answers.messagesShown.size(), hostShown = Texts().size();
            road.run();
            Settle();
            wxTheApp->ProcessIdle();
            sim.ClearFaults();
            std::string codes;
            for (const auto& request : sim.Requests())
                codes += std::string(request.begin(), request.begin() + 2) + " ";
            std::string told;
            for (const std::string& line : LinesOf(user.seen))
                if (line.rfind("ERR", 0) == 0)
                    told += line.substr(4) + "; ";
            for (size_t i = hostShown; i < Texts().size(); ++i)
                told += "box " + Texts()[i].BeforeFirst('\n').Trim().utf8_string() + "; ";
            for (size_t i = shown; i < answers.messagesShown.size(); ++i)
                told += "box " + answers.messagesShown[i].BeforeFirst('\n').Trim().utf8_string() + "; ";
            const std::string left = "blocks " + std::to_string(sim.BlockCount() - blocks);
            EXPECT_EQ(way == 2 ? road.leftReleaseLost : road.left, left) << codes;
            EXPECT_EQ(way == 1 ? road.toldSilent : road.told, told) << codes;
            for (wxWindow* top : wxTopLevelWindows)
                if (dynamic_cast<zemProgressWindow*>(top))
                    top->Close(true);
            wxTheApp->ProcessIdle();
        }
}
