#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <gtest/gtest.h>

#include "common/widgets/zemWindowPlace.h"
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/frame.h>

#include "comms/zemNetworkComms.h"
#include "diagnostics/zemCalibrationDlg.h"
#include "diagnostics/zemCalibrationThread.h"
#include "diagnostics/zemDACCalibrationPage.h"
#include "diagnostics/zemHARTCalibrationPage.h"
#include "diagnostics/zemUpDownControl.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemMemMap.h"
#include "zemFakeMainCallback.h"
#include "zemRecordingComms.h"
#include "zemRunningCallback.h"
#include "zemSimTcpServer.h"
#include "zemSimUnit.h"
#include "zemTestSupport.h"

namespace
{
struct UnitReleaser
{
    void operator()(zemFlowComputer* unit) const { unit->Release(); }
};

// A unit whose live read can be held, so a click lands while the worker waits
// for the unit; `at` sees the preset image's block and its write command
// going ("MW", "CW"), and a lost unit answers nothing from then on.
class GatedComms : public zemRecordingComms
{
public:
    std::function<void(const std::string& code)> at;
    std::atomic<bool> lost{false};
    std::atomic<bool> refuseWrites{false}; // the unit answers each preset write with an error

    zemMemoryHandle* Allocate(uint32_t size) override { return lost ? nullptr : zemRecordingComms::Allocate(size); }
    bool MemWrite(zemMemoryHandle* b, uint32_t offset, uint32_t length, const uint8_t* data, uint32_t* n) override
    {
        if (at && length == 39)
            at("MW");
        return !lost && zemRecordingComms::MemWrite(b, offset, length, data, n);
    }
    bool MemRead(zemMemoryHandle* b, uint32_t offset, uint32_t length, uint8_t* data, uint32_t* n) override
    {
        return !lost && zemRecordingComms::MemRead(b, offset, length, data, n);
    }
    bool WaitForMemoryReady(zemMemoryHandle* b, uint8_t* progress) override
    {
        return !lost && zemRecordingComms::WaitForMemoryReady(b, progress);
    }
    bool Deallocate(zemMemoryHandle* b) override { return !lost && zemRecordingComms::Deallocate(b); }
    bool WriteCalibratePresets(zemMemoryHandle* b) override
    {
        if (at)
            at("CW");
        return !lost && !refuseWrites && zemRecordingComms::WriteCalibratePresets(b);
    }
    bool WriteDACValue(zemMemoryHandle* b) override { return !lost && zemRecordingComms::WriteDACValue(b); }
    bool CalibrateControl(uint8_t mode, uint8_t index, uint8_t state) override
    {
        return !lost && zemRecordingComms::CalibrateControl(mode, index, state);
    }
    bool AddEvents(zemMemoryHandle* b, uint16_t count) override
    {
        return !lost && zemRecordingComms::AddEvents(b, count);
    }
    bool GetSecuritySwitches(uint8_t* switches) override
    {
        return !lost && zemRecordingComms::GetSecuritySwitches(switches);
    }
    bool ReadCalibrateActives(zemMemoryHandle* b) override
    {
        if (lost)
            return false;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            if (m_hold)
            {
                m_held = true;
                m_changed.notify_all();
                m_changed.wait_for(hold, std::chrono::seconds(3), [this] { return !m_hold; });
                m_held = false;
            }
        }
        return zemRecordingComms::ReadCalibrateActives(b);
    }
    void Hold()
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_hold = true;
        m_changed.wait(hold, [this] { return m_held; });
    }
    void Let()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_hold = false;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_hold = false, m_held = false;
};

class CalibrationDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        zemCalibrationDlg::SetSleeperForTests([this](unsigned) {
            {
                std::unique_lock<std::mutex> hold(m_gate);
                if (m_park)
                {
                    m_parked = true;
                    m_changed.notify_all();
                    m_changed.wait(hold, [this] { return !m_park; });
                    m_parked = false;
                }
            }
            wxMilliSleep(2);
        });
        host.rights = 0x4000; // the user who opened the dialog may calibrate
        unit.reset(new zemFlowComputer());
        ASSERT_TRUE(unit->NewOffline(zemVersionNumber(0x00090000)));
        frame = new wxFrame(nullptr, wxID_ANY, "calibration");
        frame->Show();
    }
    void TearDown() override
    {
        zemCalibrationDlg::SetSleeperForTests({});
        if (frame)
            frame->Destroy();
    }
    std::unique_ptr<zemCalibrationDlg> Open() { return std::make_unique<zemCalibrationDlg>(&comms, unit.get(), frame); }
    // The unit holds the default calibration.
    void LoadDefaultCalibration()
    {
        const uint8_t defaults[39] = {0x40, 0xA5, 0x55, 0x40, 0,    0,    0,    0,    0, 0, 0, 0, 0,
                                      0,    0,    0,    0,    0xD5, 0x54, 0x40, 0x34, 0, 0, 0, 0, 0,
                                      0,    0,    0x2A, 0xAA, 0x40, 0x10, 0,    0,    0, 0, 0, 0, 0};
        std::copy(defaults, defaults + 39, comms.presets.begin());
    }
    static zemDACCalibrationPage* OutputPage(zemCalibrationDlg& dialog)
    {
        return static_cast<zemDACCalibrationPage*>(dialog.GetPages()[0]);
    }
    // Starts the output's calibration and takes its 4 mA point.
    static void StartAt4mA(zemDACCalibrationPage* output)
    {
        Click(output->FindWindow(zemDACCalibrationPage::ID_START));
        Click(output->FindWindow(zemDACCalibrationPage::ID_SET_4MA));
    }
    static void Click(wxWindow* button)
    {
        ASSERT_NE(nullptr, button);
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    // Lets the worker carry out what the dialog handed it and takes the outcomes.
    static void Settle(zemCalibrationDlg& dialog)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        do
        {
            wxMilliSleep(2);
            dialog.TakeOutcomes();
        } while (dialog.IsRequestPending() && std::chrono::steady_clock::now() < until);
        EXPECT_FALSE(dialog.IsRequestPending());
    }
    // Holds the worker between two passes, so the channel can be read.
    class Parked
    {
    public:
        explicit Parked(CalibrationDlgTest& t) : m_t(t)
        {
            std::unique_lock<std::mutex> hold(m_t.m_gate);
            m_t.m_park = true;
            m_t.m_changed.wait(hold, [this] { return m_t.m_parked; });
        }
        ~Parked()
        {
            std::lock_guard<std::mutex> hold(m_t.m_gate);
            m_t.m_park = false;
            m_t.m_changed.notify_all();
        }

    private:
        CalibrationDlgTest& m_t;
    };
    std::vector<std::string> Controls() const
    {
        std::vector<std::string> cc;
        for (const std::string& e : comms.log)
            if (e.rfind("CC(", 0) == 0)
                cc.push_back(e);
        return cc;
    }

    zemRunningCallback host; // runs the opening and the end of calibration mode
    zemScopedMainCallback scoped{&host};
    zemMessageRecorder boxes{wxYES};
    GatedComms comms;
    std::unique_ptr<zemFlowComputer, UnitReleaser> unit;
    wxFrame* frame = nullptr;
    std::mutex m_gate;
    std::condition_variable m_changed;
    bool m_park = false, m_parked = false;
};
} // namespace

TEST_F(CalibrationDlgTest, ResetOnlyForTheServiceUserAndAWrongSizeOpensNothing)
{
    for (unsigned rights : {0u, 0x1000u})
    {
        host.rights = rights;
        std::unique_ptr<zemCalibrationDlg> dialog = Open();
        ASSERT_NE(nullptr, dialog->GetThread());
        // The HART page uses 6001 too: the dialog's own row is asked.
        wxButton* reset = nullptr;
        for (wxWindow* child : dialog->GetChildren())
            if (child->GetId() == zemCalibrationDlg::ID_RESET)
                reset = dynamic_cast<wxButton*>(child);
        EXPECT_EQ(rights != 0, reset != nullptr) << rights;
        if (reset)
        {
            EXPECT_EQ("RESET", reset->GetLabel());
        }
        EXPECT_NE(nullptr, dialog->FindWindow(wxID_CANCEL));
        ASSERT_EQ(2u, dialog->GetPages().size());
        EXPECT_EQ("Analog Output 1", dialog->GetPages()[0]->GetTitle());
        EXPECT_EQ("HART Loop 1", dialog->GetPages()[1]->GetTitle());
        EXPECT_TRUE(dialog->GetTimer().IsRunning());
    }
    EXPECT_TRUE(boxes.Boxes().empty());

    // Regression: centred before its controls gave it its size, the dialog
    // reached below the screen under a window near the screen's bottom.
    const wxRect area = zemWorkAreaOf(frame);
    frame->SetSize(area.GetRight() - 300, area.GetBottom() - 200, 300, 200);
    {
        std::unique_ptr<zemCalibrationDlg> dialog = Open();
        EXPECT_TRUE(area.Contains(dialog->GetRect())) << dialog->GetRect().GetBottom() << " " << area.GetBottom();
    }

    comms.calibrationSizes[0] = 40;
    std::unique_ptr<zemCalibrationDlg> refused = Open();
    EXPECT_EQ(nullptr, refused->GetThread());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Preset size mismatch (read 40, built 39)\r\n\r\n", boxes.Boxes()[0].message);
}

TEST_F(CalibrationDlgTest, HartLoop_StopAllThenStartOneAndARefusedCommandChangesNothing)
{
    std::unique_ptr<zemCalibrationDlg> dialog = Open();
    ASSERT_NE(nullptr, dialog->GetThread());
    auto* loop = static_cast<zemHARTCalibrationPage*>(dialog->GetPages()[1]);
    ASSERT_EQ(3u, loop->GetStopButtons().size());
    Click(loop->FindWindow(zemHARTCalibrationPage::ID_STOP_ALL));
    Click(loop->FindWindow(zemHARTCalibrationPage::ID_START_FIRST + 1));
    Settle(*dialog);
    {
        Parked parked(*this);
        EXPECT_EQ((std::vector<std::string>{"CC(1,255,1)", "CC(1,1,0)"}), Controls());
        comms.failOn["CC"] = 1;
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(i == 1, loop->GetStopButtons()[size_t(i)]->IsEnabled()) << i;
        EXPECT_EQ(i != 1, loop->GetStartButtons()[size_t(i)]->IsEnabled()) << i;
    }
    Click(loop->FindWindow(zemHARTCalibrationPage::ID_START_ALL));
    Settle(*dialog);
    EXPECT_FALSE(loop->GetStopButtons()[0]->IsEnabled()) << "refused: no button changes";
    EXPECT_TRUE(loop->GetStartButtons()[0]->IsEnabled());
    EXPECT_TRUE(boxes.Boxes().empty()) << "and no message";
}

TEST_F(CalibrationDlgTest, AnalogOutput_DriveAPointStepItWriteAndClose)
{
    LoadDefaultCalibration();
    std::unique_ptr<zemCalibrationDlg> dialog = Open();
    ASSERT_NE(nullptr, dialog->GetThread());
    zemDACCalibrationPage* output = OutputPage(*dialog);
    EXPECT_EQ(10922u, output->Get4mAControl()->GetValue());
    EXPECT_EQ(54612u, output->Get20mAControl()->GetValue());
    EXPECT_EQ("Calibration using defaults", output->GetStatusLabel()->GetLabel());

    Click(output->FindWindow(zemDACCalibrationPage::ID_WRITE)); // still disabled in the window, the handler asks
    Click(output->FindWindow(zemDACCalibrationPage::ID_START));
    Click(output->FindWindow(zemDACCalibrationPage::ID_WRITE));
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ("Calibration not changed!", boxes.Boxes().back().message);

    Click(output->FindWindow(zemDACCalibrationPage::ID_SET_4MA));
    EXPECT_TRUE(output->Get4mAControl()->IsEnabled());
    EXPECT_FALSE(output->Get20mAControl()->IsEnabled());
    Click(output->Get4mAControl()->GetUpButtons()[1]); // +10
    EXPECT_EQ(10932u, output->Get4mAControl()->GetValue());
    Settle(*dialog);
    size_t texts = 0;
    {
        Parked parked(*this);
        ASSERT_FALSE(comms.dacWrites.empty());
        EXPECT_EQ((std::vector<uint8_t>{1, 0x2A, 0xB4}), comms.dacWrites.back()) << "the unit drives 10932";
        texts = std::count(comms.log.begin(), comms.log.end(), "AE(1)");
    }

    Click(output->FindWindow(zemDACCalibrationPage::ID_WRITE));
    Settle(*dialog);
    {
        Parked parked(*this);
        EXPECT_EQ(texts + 1, size_t(std::count(comms.log.begin(), comms.log.end(), "AE(1)")))
            << "the change is audited";
        EXPECT_EQ(1, comms.presets[16]) << "state";
        EXPECT_EQ(1, comms.presets[27]) << "high flag";
        EXPECT_EQ(1, comms.presets[38]) << "low flag";
        EXPECT_EQ(0x2A, comms.presets[28]);
        EXPECT_EQ(0xB4, comms.presets[29]);
        EXPECT_EQ(0xD5, comms.presets[17]) << "the loaded 20 mA point stays";
    }

    wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
    close.SetEventObject(dialog->FindWindow(wxID_CANCEL));
    dialog->OnCloseButton(close);
    EXPECT_EQ(nullptr, dialog->GetThread());
    EXPECT_EQ("CC(0,0,0)", Controls().back());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0}), comms.dacWrites.back());
    EXPECT_EQ(0u, comms.LiveBuffers());
}

// Every click waited for the worker's pass: clicks queued behind the unit's
// traffic, and Write asked to store a value the page did not show yet. The
// digits answer at once; Write waits for its write under the progress window.
TEST_F(CalibrationDlgTest, AnalogOutput_ClicksDuringTrafficAnswerAtOnceAndWriteStoresTheValueShown)
{
    LoadDefaultCalibration();
    std::unique_ptr<zemCalibrationDlg> dialog = Open();
    ASSERT_NE(nullptr, dialog->GetThread());
    zemDACCalibrationPage* output = OutputPage(*dialog);
    StartAt4mA(output);
    Settle(*dialog);

    comms.Hold(); // the worker is in a pass, waiting for the unit
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i)
        Click(output->Get4mAControl()->GetUpButtons()[1]);
    Click(output->Get4mAControl()->GetUpButtons()[0]);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(500)) << "no click on the digits waits for the unit";
    EXPECT_EQ(10953u, output->Get4mAControl()->GetValue());
    comms.Let();
    Click(output->FindWindow(zemDACCalibrationPage::ID_WRITE));
    EXPECT_EQ("This function will write the calibration data for this output. Continue?", boxes.Boxes().back().message);
    ASSERT_FALSE(host.titles.empty());
    EXPECT_EQ("Writing Calibration Data...", host.titles.back());
    EXPECT_TRUE(dialog->GetTimer().IsRunning()) << "the refresh goes on after the write";
    Settle(*dialog);
    EXPECT_EQ(10953u, output->Get4mAControl()->GetValue()) << "reloaded with what was written";

    wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
    close.SetEventObject(dialog->FindWindow(wxID_CANCEL));
    dialog->OnCloseButton(close);
    ASSERT_EQ(nullptr, dialog->GetThread());
    EXPECT_EQ(0x2A, comms.presets[28]) << "the value shown is stored";
    EXPECT_EQ(0xC9, comms.presets[29]);
    const auto& writes = comms.dacWrites;
    EXPECT_NE(writes.end(), std::find(writes.begin(), writes.end(), std::vector<uint8_t>{1, 0x2A, 0xC9}));
    for (uint16_t passed : {10942, 10952})
        EXPECT_EQ(writes.end(), std::find(writes.begin(), writes.end(),
                                          std::vector<uint8_t>{1, uint8_t(passed >> 8), uint8_t(passed)}))
            << passed << ": the clicks in between are not queued";
}

// Default and RESET waited for the worker's pass on the window's thread;
// handed to the worker, they still tell their outcome and reload the pages.
TEST_F(CalibrationDlgTest, DefaultAndReset_WriteTheDefaultsAndTellTheOutcome)
{
    host.rights = 0x5000; // a user who may calibrate, and the service user, who sees RESET
    for (const char* way : {"Default", "RESET"})
    {
        SCOPED_TRACE(way);
        std::fill(comms.presets.begin(), comms.presets.end(), uint8_t(0));
        comms.presets[16] = 1; // a written calibration
        std::unique_ptr<zemCalibrationDlg> dialog = Open();
        ASSERT_NE(nullptr, dialog->GetThread());
        zemDACCalibrationPage* output = OutputPage(*dialog);
        Click(output->FindWindow(zemDACCalibrationPage::ID_START));
        size_t texts = 0;
        {
            Parked parked(*this);
            texts = std::count(comms.log.begin(), comms.log.end(), "AE(1)");
        }
        if (std::string(way) == "Default")
            Click(output->FindWindow(zemDACCalibrationPage::ID_DEFAULT));
        else
        {
            boxes.SetAnswer(wxOK);
            wxCommandEvent reset(wxEVT_BUTTON, zemCalibrationDlg::ID_RESET);
            dialog->OnReset(reset);
            boxes.SetAnswer(wxYES);
        }
        ASSERT_FALSE(host.titles.empty());
        EXPECT_EQ("Writing Default Calibration Data...", host.titles.back())
            << "the write runs under the progress window";
        Settle(*dialog);
        EXPECT_EQ("Calibration data written successfully!", boxes.Boxes().back().message);
        EXPECT_EQ(10922u, output->Get4mAControl()->GetValue()) << "reloaded with the defaults";
        EXPECT_EQ(54612u, output->Get20mAControl()->GetValue());
        Parked parked(*this);
        EXPECT_EQ(0, comms.presets[16]) << "state";
        EXPECT_EQ(0x2A, comms.presets[28]);
        EXPECT_EQ(0xAA, comms.presets[29]);
        // Only the page's default write is audited; RESET sends no text.
        EXPECT_EQ(texts + (std::string(way) == "Default" ? 1 : 0),
                  size_t(std::count(comms.log.begin(), comms.log.end(), "AE(1)")));
    }
}

TEST_F(CalibrationDlgTest, AFailedWriteTellsTheErrorAndKeepsTheEdits)
{
    std::unique_ptr<zemCalibrationDlg> dialog = Open();
    ASSERT_NE(nullptr, dialog->GetThread());
    zemDACCalibrationPage* output = OutputPage(*dialog);
    StartAt4mA(output);
    Click(output->Get4mAControl()->GetUpButtons()[2]); // +100
    const unsigned shown = output->Get4mAControl()->GetValue();
    Settle(*dialog);
    size_t texts = 0;
    {
        Parked parked(*this);
        comms.failOn["CW"] = 1;
        texts = std::count(comms.log.begin(), comms.log.end(), "AE(1)");
    }
    Click(output->FindWindow(zemDACCalibrationPage::ID_WRITE));
    Settle(*dialog);
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(0u, boxes.Boxes().back().message.find("WritePresetValues returned 2\r\n\r\n"))
        << boxes.Boxes().back().message;
    EXPECT_TRUE(output->IsEnabled());
    EXPECT_EQ(shown, output->Get4mAControl()->GetValue()) << "the edits stay";
    Parked parked(*this);
    EXPECT_EQ(texts, size_t(std::count(comms.log.begin(), comms.log.end(), "AE(1)"))) << "no audit text";
}

TEST_F(CalibrationDlgTest, AFailedOutputChangeTellsTheErrorOnce)
{
    std::unique_ptr<zemCalibrationDlg> dialog = Open();
    ASSERT_NE(nullptr, dialog->GetThread());
    zemDACCalibrationPage* output = OutputPage(*dialog);
    StartAt4mA(output);
    Settle(*dialog);
    {
        Parked parked(*this);
        comms.failOn["CD"] = 1;
    }
    const size_t before = boxes.Boxes().size();
    Click(output->Get4mAControl()->GetUpButtons()[0]);
    Settle(*dialog);
    ASSERT_EQ(before + 1, boxes.Boxes().size());
    EXPECT_EQ(0u, boxes.Boxes().back().message.find("WriteDACValues returned 2\r\n\r\n"))
        << boxes.Boxes().back().message;
    Click(output->Get4mAControl()->GetUpButtons()[0]);
    Settle(*dialog);
    EXPECT_EQ(before + 1, boxes.Boxes().size()) << "the next change goes through";
}

// Once open, the dialog wrote, reset and sent HART commands whatever became
// of the user's right or the unit's switches. Each now asks when it runs: the
// right when the user clicks, the switches on the calibration channel just
// before the command goes.
TEST_F(CalibrationDlgTest, EveryActionAsksForTheRightAndTheSwitchesWhenItRuns)
{
    const wxString noRight =
        "You are not allowed to calibrate inputs and outputs: the right \"Calibration\" is missing.";
    const wxString secure = "Flow computer is fully or partially secure, calibration not allowed.";
    struct Action
    {
        const char* name;
        std::function<void(zemCalibrationDlg&)> run;
        const char* sends; // the command that must not go
    };
    const Action actions[] = {
        {"Write", [](zemCalibrationDlg& d) { Click(OutputPage(d)->FindWindow(zemDACCalibrationPage::ID_WRITE)); },
         "CW"},
        {"Default", [](zemCalibrationDlg& d) { Click(OutputPage(d)->FindWindow(zemDACCalibrationPage::ID_DEFAULT)); },
         "CW"},
        {"RESET",
         [this](zemCalibrationDlg& d) {
             boxes.SetAnswer(wxOK);
             wxCommandEvent reset(wxEVT_BUTTON, zemCalibrationDlg::ID_RESET);
             d.OnReset(reset);
             boxes.SetAnswer(wxYES);
         },
         "CW"},
        {"Stop all HART",
         [](zemCalibrationDlg& d) { Click(d.GetPages()[1]->FindWindow(zemHARTCalibrationPage::ID_STOP_ALL)); },
         "CC(1,255,1)"},
        {"Start one HART",
         [](zemCalibrationDlg& d) { Click(d.GetPages()[1]->FindWindow(zemHARTCalibrationPage::ID_START_FIRST + 2)); },
         "CC(1,2,0)"},
    };
    struct Change
    {
        const char* what;
        unsigned int rights;
        uint8_t switches;
        const wxString& refusal;
    } const changes[] = {
        {"the right taken away", 0x1000, 0x00, noRight},
        {"one switch set", 0x5000, 0x04, secure},
        {"the other switch set", 0x5000, 0x08, secure},
        {"both switches set", 0x5000, 0x0C, secure},
    };
    for (const Action& action : actions)
        for (const Change& change : changes)
        {
            SCOPED_TRACE(std::string(action.name) + ", " + change.what);
            host.rights = 0x5000; // calibration and the service user
            comms.securitySwitches = 0;
            std::unique_ptr<zemCalibrationDlg> dialog = Open();
            ASSERT_NE(nullptr, dialog->GetThread());
            auto* output = OutputPage(*dialog);
            Click(output->FindWindow(zemDACCalibrationPage::ID_START));
            Click(output->FindWindow(zemDACCalibrationPage::ID_SET_4MA));
            Click(output->Get4mAControl()->GetUpButtons()[1]); // a change for Write to store
            Settle(*dialog);
            {
                Parked parked(*this);
                host.rights = change.rights;
                comms.securitySwitches = change.switches;
                comms.log.clear();
            }
            const size_t before = boxes.Boxes().size();
            action.run(*dialog);
            Settle(*dialog);
            std::vector<wxString> shown;
            for (size_t i = before; i < boxes.Boxes().size(); ++i)
                if (!boxes.Boxes()[i].message.StartsWith("This function will"))
                    shown.push_back(boxes.Boxes()[i].message);
            EXPECT_EQ(std::vector<wxString>{change.refusal}, shown) << "told once, why";
            {
                Parked parked(*this);
                EXPECT_EQ(comms.log.end(), std::find(comms.log.begin(), comms.log.end(), std::string(action.sends)))
                    << "nothing reached the unit";
            }
            host.rights = 0x5000;
        }
}

// A preset write waited under a busy notice for as long as the unit took
// (7 s over USB), with nothing to end it. It runs under the progress window:
// Abort ends the wait within a second and says "Aborted!" once with no error;
// the page keeps its edits, and a write whose block had gone says that the
// unit may hold it.
TEST_F(CalibrationDlgTest, AWriteRunsUnderTheProgressWindowAndItsAbortEndsItWithinASecond)
{
    zemSimUnit sim;
    zemSimTcpServer server(sim);
    ASSERT_TRUE(server.Start());
    struct Case
    {
        const char* what;
        std::vector<zemSimUnit::Fault> faults;
        bool reached;
    } const cases[] = {
        // The write's own requests: after its switch read, and after its
        // command (the window's live reads poll the unit's status too).
        {"the block never arrives", {{"MW", zemSimUnit::FaultKind::Stall, 0, 1, 0, "WG"}}, false},
        {"the unit never answers the write", {{"CW", zemSimUnit::FaultKind::Stall}}, true},
        {"the unit stays busy storing it", {{"MQ", zemSimUnit::FaultKind::EndlessBusy, 0, -1, 0, "CW"}}, true},
        // As a loaded machine is.
        {"the unit stays busy storing it, after a slow start",
         {{"MQ", zemSimUnit::FaultKind::EndlessBusy, 0, -1, 0, "CW"}, {"", zemSimUnit::FaultKind::SlowBytes, 60, -1}},
         true},
    };
    const wxString mayHold = "The calibration data were sent: the unit may hold them.";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        sim.ClearFaults();
        wxIPV4address address;
        address.Hostname("127.0.0.1");
        zemNetworkComms channel(address, "Sim", server.Port());
        channel.SetTimeoutMs(20000); // longer than any Abort may take
        ASSERT_TRUE(channel.Open());
        auto dialog = std::make_unique<zemCalibrationDlg>(&channel, unit.get(), frame);
        ASSERT_NE(nullptr, dialog->GetThread());
        zemDACCalibrationPage* output = OutputPage(*dialog);
        StartAt4mA(output);
        Click(output->Get4mAControl()->GetUpButtons()[2]);
        const unsigned edited = output->Get4mAControl()->GetValue();
        Settle(*dialog);
        const size_t shown = boxes.Boxes().size();
        for (const zemSimUnit::Fault& fault : c.faults)
            sim.InjectFault(fault);
        // Once the first fault holds the write: it never lets go.
        const zemSimUnit::FaultKind holds = c.faults.front().kind;
        const size_t before = sim.FaultsTaken(holds);
        host.cancelWhen = [&sim, holds, before] { return sim.FaultsTaken(holds) > before; };
        Click(output->FindWindow(zemDACCalibrationPage::ID_WRITE));
        host.cancelWhen = nullptr;
        EXPECT_FALSE(host.cancelWhenMissed) << "the unit held the pass";
        sim.ClearFaults();
        EXPECT_EQ("Writing Calibration Data...", host.titles.back());
        EXPECT_GE(host.cancelledToEndMs, 0);
        EXPECT_LT(host.cancelledToEndMs, 1000);
        EXPECT_EQ(1, host.Count("Aborted!")) << host.Dump();
        EXPECT_EQ("", host.error);
        for (const auto& m : host.messages)
            EXPECT_NE(ZEM_MSG_ERR, m.first) << m.second;
        EXPECT_EQ(c.reached, host.Has(ZEM_MSG_WARN, mayHold)) << host.Dump();
        ASSERT_EQ(shown + 1, boxes.Boxes().size()) << "the question only, no error box";
        EXPECT_EQ(edited, output->Get4mAControl()->GetValue()) << "the edits stay";
        channel.SetTimeoutMs(300);
        wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
        close.SetEventObject(dialog->FindWindow(wxID_CANCEL));
        dialog->OnCloseButton(close);
        EXPECT_EQ(nullptr, dialog->GetThread());
    }

    // Aborted before its pass began: nothing is sent.
    std::unique_ptr<zemCalibrationDlg> dialog = Open();
    ASSERT_NE(nullptr, dialog->GetThread());
    zemDACCalibrationPage* output = OutputPage(*dialog);
    StartAt4mA(output);
    Click(output->Get4mAControl()->GetUpButtons()[2]);
    Settle(*dialog);
    {
        Parked parked(*this); // the worker waits between two passes
        comms.log.clear();
        // While the worker is parked the write cannot begin its pass.
        host.cancelWhen = [] { return true; };
        Click(output->FindWindow(zemDACCalibrationPage::ID_WRITE));
        host.cancelWhen = nullptr;
        EXPECT_EQ(1, host.Count("Aborted!")) << host.Dump();
        EXPECT_FALSE(host.Has(ZEM_MSG_WARN, mayHold));
    }
    Settle(*dialog);
    Parked parked(*this);
    EXPECT_EQ(comms.log.end(), std::find(comms.log.begin(), comms.log.end(), "CW")) << "the write was given up";
}

// The opening enters calibration mode with an entry in the unit's audit log.
// An Abort after that entry had gone ended with "Aborted!" alone; the end
// says that the unit may hold it. Aborted before it went, nothing more.
TEST_F(CalibrationDlgTest, AnAbortedOpeningTellsOfTheAuditEntryItHadSent)
{
    zemSimUnit sim;
    zemSimTcpServer server(sim);
    ASSERT_TRUE(server.Start());
    const wxString entered = "The audit entry \"Calibration mode entered!\" was sent to the unit before the abort, and "
                             "the unit may hold it.";
    struct Case
    {
        std::vector<std::string> codes; // the user aborts as the unit takes one of these
        bool told;
    } const cases[] = {
        {{"MA"}, false},      // the entry's buffer
        {{"AP", "Ap"}, true}, // the entry, in either dialect
        {{"CI"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.codes[0]);
        for (const std::string& code : c.codes)
            sim.SetHandler(code, [this](zemSimUnit&, const std::vector<uint8_t>&, std::vector<uint8_t>&) {
                if (host.current)
                    host.current->Cancel();
            });
        wxIPV4address address;
        address.Hostname("127.0.0.1");
        zemNetworkComms channel(address, "Sim", server.Port());
        ASSERT_TRUE(channel.Open());
        const size_t shown = boxes.Boxes().size();
        auto dialog = std::make_unique<zemCalibrationDlg>(&channel, unit.get(), frame);
        for (const std::string& code : c.codes)
            sim.SetHandler(code, nullptr);
        EXPECT_EQ("Reading calibration data...", host.titles.back());
        EXPECT_EQ(nullptr, dialog->GetThread()) << "not opened";
        EXPECT_EQ(shown, boxes.Boxes().size()) << "nothing to tell in a box";
        EXPECT_TRUE(host.AbortedOnce()) << host.Dump();
        EXPECT_EQ(c.told, host.Has(ZEM_MSG_WARN, entered)) << host.Dump();
        if (c.told)
            EXPECT_EQ(entered, host.messages.back().second) << "the last word";
    }
}

// The preset map stands for the calibration stored in the unit. Every write
// road put the page's values (or the defaults) into it before the unit had
// them, and nothing put the unit's back: after a refused or aborted write,
// Discard showed values the unit never took and Write then had "nothing" to
// send. Each road x each end: what the page shows, whether the map is what
// the unit holds, what Discard shows and whether Write then sends.
TEST_F(CalibrationDlgTest, EveryWriteRoadByItsEnd_TheMapIsTheUnitsAndThePageSaysWhatMayHaveGone)
{
    host.rights = 0x5000; // calibration and the service user, who has RESET
    enum Road
    {
        WRITE,
        DEFAULT,
        RESET
    };
    enum End
    {
        WELL,
        REFUSED,        // the unit answers the write command with an error
        SWITCHES,       // the switches read before it keep it
        LOST_BEFORE,    // the unit is lost as the block goes
        LOST_AFTER,     // ... as the write command goes
        ABORTED_BEFORE, // the user's Abort before the pass began
        ABORTED_AFTER,  // ... once the write command went
    };
    const char* const roadNames[] = {"Write", "Default", "RESET"};
    const char* const endNames[] = {"ends well",           "refused by the unit", "kept by the switches",
                                    "lost, block going",   "lost, command going", "aborted before it went",
                                    "aborted once it went"};
    const wxString defaults = "Calibration using defaults";
    const wxString mayHold = "The calibration data were sent: the unit may hold them.";
    struct Row
    {
        Road road;
        End end;
        unsigned shown;     // the 4 mA point the page shows after the end
        wxString status;    // its status line ("" hidden)
        bool mapIsUnits;    // the preset map holds what the unit holds
        unsigned discarded; // the 4 mA point after Discard
        wxString discardedStatus;
        bool sends; // Write after Discard sends to the unit
    };
    // The unit holds a written calibration of 11000 and 54000; the page moves
    // its 4 mA point to 11100 and then takes its road.
    // Where the write went and its end was not seen, the page says so and
    // sends what it shows.
    const Row rows[] = {
        {WRITE, WELL, 11100, "", true, 11100, "", false},
        {WRITE, REFUSED, 11100, mayHold, true, 11000, mayHold, true},
        {WRITE, SWITCHES, 11100, "", true, 11000, "", false},
        {WRITE, LOST_BEFORE, 11100, "", true, 11000, "", false},
        {WRITE, LOST_AFTER, 11100, mayHold, true, 11000, mayHold, true},
        {WRITE, ABORTED_BEFORE, 11100, "", true, 11000, "", false},
        {WRITE, ABORTED_AFTER, 11100, mayHold, true, 11000, mayHold, true},
        {DEFAULT, WELL, 10922, defaults, true, 10922, defaults, false},
        {DEFAULT, REFUSED, 11100, mayHold, true, 11000, mayHold, true},
        {DEFAULT, SWITCHES, 11100, "", true, 11000, "", false},
        {DEFAULT, LOST_BEFORE, 11100, "", true, 11000, "", false},
        {DEFAULT, LOST_AFTER, 11100, mayHold, true, 11000, mayHold, true},
        {DEFAULT, ABORTED_BEFORE, 11100, "", true, 11000, "", false},
        {DEFAULT, ABORTED_AFTER, 11100, mayHold, true, 11000, mayHold, true},
        {RESET, WELL, 10922, defaults, true, 10922, defaults, false},
        {RESET, REFUSED, 11100, mayHold, true, 11000, mayHold, true},
        {RESET, SWITCHES, 11100, "", true, 11000, "", false},
        {RESET, LOST_BEFORE, 11100, "", true, 11000, "", false},
        {RESET, LOST_AFTER, 11100, mayHold, true, 11000, mayHold, true},
        {RESET, ABORTED_BEFORE, 11100, "", true, 11000, "", false},
        {RESET, ABORTED_AFTER, 11100, mayHold, true, 11000, mayHold, true},
    };
    const auto shownStatus = [](zemDACCalibrationPage* page) {
        return page->GetStatusLabel()->IsShown() ? page->GetStatusLabel()->GetLabel() : wxString();
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(roadNames[row.road]) + ", " + endNames[row.end]);
        // A written calibration: state and both flags 1, 11000 at 4 mA, 54000 at 20 mA.
        std::fill(comms.presets.begin(), comms.presets.end(), uint8_t(0));
        const uint8_t written[] = {1,    0xD2, 0xF0, 0x40, 0x34, 0, 0, 0, 0, 0, 0, 1,
                                   0x2A, 0xF8, 0x40, 0x10, 0,    0, 0, 0, 0, 0, 1};
        std::copy(std::begin(written), std::end(written), comms.presets.begin() + 16);
        comms.lost = false;
        comms.securitySwitches = 0;
        comms.failOn.clear();
        std::unique_ptr<zemCalibrationDlg> dialog = Open();
        ASSERT_NE(nullptr, dialog->GetThread());
        zemDACCalibrationPage* output = OutputPage(*dialog);
        ASSERT_EQ(11000u, output->Get4mAControl()->GetValue());
        ASSERT_EQ("", shownStatus(output));
        StartAt4mA(output);
        Click(output->Get4mAControl()->GetUpButtons()[2]); // +100
        Settle(*dialog);

        {
            Parked parked(*this);
            if (row.end == REFUSED)
                comms.failOn["CW"] = 1;
            if (row.end == SWITCHES)
                comms.securitySwitches = 0x04;
        }
        comms.at = [&](const std::string& code) {
            if ((row.end == LOST_BEFORE && code == "MW") || (row.end == LOST_AFTER && code == "CW"))
                comms.lost = true;
            if (row.end == ABORTED_AFTER && code == "CW" && host.current)
            {
                // The user's Abort reaches the pass while the unit has the command.
                host.current->Cancel();
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
                while (!comms.GetProgressMonitor()->IsCancelled() && std::chrono::steady_clock::now() < until)
                    wxMilliSleep(1);
                comms.lost = true;
            }
        };
        const auto run = [&] {
            if (row.road == WRITE)
                Click(output->FindWindow(zemDACCalibrationPage::ID_WRITE));
            else if (row.road == DEFAULT)
                Click(output->FindWindow(zemDACCalibrationPage::ID_DEFAULT));
            else
            {
                boxes.SetAnswer(wxOK);
                wxCommandEvent reset(wxEVT_BUTTON, zemCalibrationDlg::ID_RESET);
                dialog->OnReset(reset);
                boxes.SetAnswer(wxYES);
            }
        };
        if (row.end == ABORTED_BEFORE)
        {
            Parked parked(*this); // the write cannot begin its pass
            host.cancelWhen = [] { return true; };
            run();
            host.cancelWhen = nullptr;
        }
        else
            run();
        Settle(*dialog);
        comms.at = nullptr;
        comms.lost = false;
        EXPECT_EQ(row.shown, output->Get4mAControl()->GetValue());
        EXPECT_EQ(row.status, shownStatus(output));
        {
            Parked parked(*this);
            comms.securitySwitches = 0;
            comms.failOn.clear();
            const uint8_t* map = dialog->GetThread()->GetPresetMap()->GetDataPointer(0);
            EXPECT_EQ(row.mapIsUnits, std::equal(comms.presets.begin(), comms.presets.end(), map))
                << "the map, 4 mA at " << (map[28] << 8 | map[29]) << "; the unit's, "
                << (comms.presets[28] << 8 | comms.presets[29]);
        }

        Click(output->FindWindow(zemDACCalibrationPage::ID_DISCARD));
        EXPECT_EQ(row.discarded, output->Get4mAControl()->GetValue()) << "after Discard";
        EXPECT_EQ(row.discardedStatus, shownStatus(output)) << "after Discard";
        size_t writes = 0;
        {
            Parked parked(*this);
            writes = std::count(comms.log.begin(), comms.log.end(), "CW");
        }
        Click(output->FindWindow(zemDACCalibrationPage::ID_WRITE));
        Settle(*dialog);
        Parked parked(*this);
        EXPECT_EQ(row.sends, size_t(std::count(comms.log.begin(), comms.log.end(), "CW")) > writes)
            << "Write after Discard";
        EXPECT_NE(mayHold, shownStatus(output)) << "once a write ended well, or had nothing to send";
    }
}

// Beyond the named roads: every button of the dialog and its pages, the
// digits and the HART page's included, with the timer's tick after each, as
// a unit that refuses every preset write, one lost as the first block goes,
// and with every run aborted at once. The preset map stays what the unit
// holds whatever is pressed.
TEST_F(CalibrationDlgTest, EveryButtonOfTheDialog_ThePresetMapStaysWhatTheUnitHolds)
{
    host.rights = 0x5000;
    enum Unit
    {
        REFUSES,
        LOST,
        ABORTED
    };
    for (Unit unit : {REFUSES, LOST, ABORTED})
    {
        SCOPED_TRACE(unit == REFUSES ? "refusing" : unit == LOST ? "lost" : "aborted");
        LoadDefaultCalibration();
        comms.presets[16] = 1; // written, not the defaults
        std::unique_ptr<zemCalibrationDlg> dialog = Open();
        ASSERT_NE(nullptr, dialog->GetThread());
        comms.refuseWrites = unit == REFUSES;
        comms.at = [&](const std::string&) { comms.lost = unit == LOST; };
        host.cancelWhen = unit == ABORTED ? std::function<bool()>([] { return true; }) : nullptr;
        // Every button below the dialog, in window order; Start Calibrate
        // first, so that the others have an edit to take.
        std::vector<wxWindow*> buttons{OutputPage(*dialog)->FindWindow(zemDACCalibrationPage::ID_START)};
        std::function<void(wxWindow*)> collect = [&](wxWindow* parent) {
            for (wxWindow* child : parent->GetChildren())
            {
                if (dynamic_cast<wxAnyButton*>(child) && child->GetId() != wxID_CANCEL)
                    buttons.push_back(child);
                collect(child);
            }
        };
        collect(dialog.get());
        ASSERT_GT(buttons.size(), 30u) << "both pages, the digits and RESET";
        for (wxWindow* button : buttons)
        {
            boxes.SetAnswer(
                button->GetId() == zemCalibrationDlg::ID_RESET && button->GetParent() == dialog.get() ? wxOK : wxYES);
            Click(button);
            wxTimerEvent tick(dialog->GetTimer());
            dialog->OnTimer(tick);
            Settle(*dialog);
            Parked parked(*this);
            const uint8_t* map = dialog->GetThread()->GetPresetMap()->GetDataPointer(0);
            EXPECT_TRUE(std::equal(comms.presets.begin(), comms.presets.end(), map))
                << "after " << button->GetLabel() << " (" << button->GetId() << ")";
        }
        host.cancelWhen = nullptr;
        comms.at = nullptr;
        comms.lost = false;
        comms.refuseWrites = false;
        boxes.SetAnswer(wxYES);
    }
}
