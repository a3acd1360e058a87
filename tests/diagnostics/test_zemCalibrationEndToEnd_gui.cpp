// The real program with the real plug-in against the simulated unit over the
// fake libusb (calibration is offered over USB only): a service user holds
// the unit in calibration mode, stops and restarts HART communication,
// calibrates the analog output at 4 and 20 mA, writes it and closes; the
// audit log then holds the calibration's texts.
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/modalhook.h>

#include "common/plugin/zemUnitMenuEntry.h"
#include "comms/CUsbInterface.h"
#include "diagnostics/zemAuditLogWnd.h"
#include "diagnostics/zemCalibrationDlg.h"
#include "diagnostics/zemDACCalibrationPage.h"
#include "diagnostics/zemHARTCalibrationPage.h"
#include "diagnostics/zemUpDownControl.h"
#include "zemFakeUsbLink.h"
#include "zemProgramFixture.h"
#include "zemSetupWindowDriver.h"

namespace
{
constexpr double kGain = 2700.0, kOffset = 150.0; // the unit's own output: 4 mA at 10950, 20 mA at 54150

void Click(wxWindow* button)
{
    ASSERT_NE(nullptr, button);
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

wxWindow* Child(wxWindow* parent, int id)
{
    return parent ? parent->FindWindow(id) : nullptr;
}

// Plays the engineer at the calibration dialog, then closes it.
class Engineer : public wxModalDialogHook
{
public:
    explicit Engineer(zemSimUnit& sim, zemProgramUserAnswers& answers) : m_sim(sim), m_answers(answers) {}
    int shown = 0;
    std::vector<std::array<uint8_t, 3>> hartCommands;
    double at4 = 0, at20 = 0;
    // The longest a click on the output's digits took to return.
    std::chrono::steady_clock::duration longestClick{};
    // The write ran under a progress window; the boxes of
    // the write refused by a switch, and the presets if that one changed them.
    bool writeUnderProgress = false;
    std::vector<wxString> refusal;
    std::vector<uint8_t> refusedPresets;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dialog->GetTitle() != "Calibration")
            return wxID_NONE;
        ++shown;
        // The plug-in's objects are reached by static casts (its own type records).
        auto* calibration = static_cast<zemCalibrationDlg*>(dialog);
        if (calibration->GetPages().size() != 2)
            return wxID_CANCEL;
        auto* output = static_cast<zemDACCalibrationPage*>(calibration->GetPages()[0]);
        auto* loop = static_cast<zemHARTCalibrationPage*>(calibration->GetPages()[1]);

        Click(Child(loop, zemHARTCalibrationPage::ID_STOP_ALL));
        Click(Child(loop, zemHARTCalibrationPage::ID_START_FIRST + 1));
        Settle(calibration);
        {
            std::lock_guard<std::recursive_mutex> lock(m_sim.Lock());
            hartCommands = m_sim.GetState().calibrationControls;
        }

        Click(Child(output, zemDACCalibrationPage::ID_START));
        Click(Child(output, zemDACCalibrationPage::ID_SET_4MA));
        at4 = Adjust(calibration, output->Get4mAControl(), 4.0);
        Click(Child(output, zemDACCalibrationPage::ID_SET_20MA));
        at20 = Adjust(calibration, output->Get20mAControl(), 20.0);
        m_answers.messageAnswer = wxID_YES;
        const size_t progress = m_answers.progressOwners.size();
        Click(Child(output, zemDACCalibrationPage::ID_WRITE));
        m_answers.messageAnswer = wxID_OK;
        Settle(calibration);
        writeUnderProgress = m_answers.progressOwners.size() == progress + 1;

        // A switch set on the unit while the dialog is open: the next write
        // is refused when it would go, and nothing reaches the unit.
        {
            std::lock_guard<std::recursive_mutex> lock(m_sim.Lock());
            m_sim.GetState().securitySwitches = 0x08;
            refusedPresets = m_sim.GetState().calibrationPresets;
        }
        Click(output->Get20mAControl()->GetUpButtons()[0]);
        Settle(calibration);
        const size_t shown = m_answers.messagesShown.size();
        m_answers.messageAnswer = wxID_YES;
        Click(Child(output, zemDACCalibrationPage::ID_WRITE));
        m_answers.messageAnswer = wxID_OK;
        refusal.assign(m_answers.messagesShown.begin() + long(shown), m_answers.messagesShown.end());
        {
            std::lock_guard<std::recursive_mutex> lock(m_sim.Lock());
            refusedPresets = refusedPresets == m_sim.GetState().calibrationPresets
                                 ? std::vector<uint8_t>()
                                 : m_sim.GetState().calibrationPresets;
            m_sim.GetState().securitySwitches = 0;
        }

        wxCommandEvent close(wxEVT_BUTTON, wxID_CANCEL);
        close.SetEventObject(Child(dialog, wxID_CANCEL));
        calibration->OnCloseButton(close);
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    // Waits, as the engineer watches the dialog, until the unit carried out
    // what the clicks asked for.
    static void Settle(zemCalibrationDlg* dialog)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do
        {
            wxMilliSleep(5);
            dialog->TakeOutcomes();
        } while (dialog->IsRequestPending() && std::chrono::steady_clock::now() < until);
    }
    // Steps the digits, highest first, until the unit's output is the target
    // within one count; returns the current the unit gives then.
    double Adjust(zemCalibrationDlg* dialog, zemUpDownControl* control, double target)
    {
        Settle(dialog);
        for (int digit = 4; digit >= 0; --digit)
        {
            const double step = std::pow(10.0, digit) / kGain;
            for (int guard = 0; guard < 12 && Current() < target - step / 2; ++guard)
            {
                TimedClick(control->GetUpButtons()[size_t(digit)]);
                Settle(dialog);
            }
            for (int guard = 0; guard < 12 && Current() > target + step / 2; ++guard)
            {
                TimedClick(control->GetDownButtons()[size_t(digit)]);
                Settle(dialog);
            }
        }
        return Current();
    }
    double Current() { return m_sim.OutputCurrent(); }
    void TimedClick(wxWindow* button)
    {
        const auto start = std::chrono::steady_clock::now();
        Click(button);
        longestClick = std::max(longestClick, std::chrono::steady_clock::now() - start);
    }

    zemSimUnit& m_sim;
    zemProgramUserAnswers& m_answers;
};

class zemCalibrationEndToEnd : public zemProgramEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_usb.Attach(sim)) << dlerror();
        zemProgramEndToEnd::SetUp();
        zemWriteTestUsers(dir.File("users.lst"), "admin", 0xFFFF); // with calibration and the service user
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().dacGain = kGain;
        sim.GetState().dacOffset = kOffset;
    }
    void TearDown() override
    {
        zemProgramEndToEnd::TearDown();
        if (m_service)
            m_service->Release();
        m_usb.Detach();
    }
    zemConnectedDialog* StartAndConnectUsb()
    {
        if (!app->StartUp())
            return nullptr;
        wxTheApp->ProcessIdle();
        return ConnectToSimUnitOverUsb(m_service);
    }

    zemUsb* m_service = nullptr;
    zemFakeUsbLink m_usb;
};

double Be64Double(const std::vector<uint8_t>& v, size_t at)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | v[at + size_t(i)];
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

unsigned Be16(const std::vector<uint8_t>& v, size_t at)
{
    return unsigned(v[at]) << 8 | v[at + 1];
}
} // namespace

TEST_F(zemCalibrationEndToEnd, Calibrate_HartLoopAndBothPointsWrittenAndAudited)
{
    zemConnectedDialog* window = StartAndConnectUsb();
    ASSERT_NE(nullptr, window);
    auto* menu = static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    Press(menu, zemID_OPS_READ_SETUP);
    ASSERT_NE(nullptr, zemSetupWindowDriver::SetupWindow(window))
        << (Texts().empty() ? "" : Texts().back().utf8_string());
    zemSetupWindowDriver::Settle();

    Engineer engineer(sim, answers);
    engineer.Register();
    ASSERT_TRUE(zemSetupWindowDriver::RunUnitTool(menu, "Calibrate Inputs && Outputs"));
    engineer.Unregister();
    ASSERT_EQ(1, engineer.shown) << (answers.messagesShown.empty() ? "" : answers.messagesShown[0].utf8_string());

    const std::vector<std::array<uint8_t, 3>> hart = {{{1, 255, 1}}, {{1, 1, 0}}};
    EXPECT_EQ(hart, engineer.hartCommands);
    EXPECT_TRUE(engineer.writeUnderProgress);
    EXPECT_EQ((std::vector<wxString>{"This function will write the calibration data for this output. Continue?",
                                     "Flow computer is fully or partially secure, calibration not allowed."}),
              engineer.refusal);
    EXPECT_TRUE(engineer.refusedPresets.empty()) << "the refused write reached the unit";
    // Each click waited for the unit's pass (6-7 s over USB): now it returns at once.
    EXPECT_LT(engineer.longestClick, std::chrono::milliseconds(500));
    EXPECT_NEAR(4.0, engineer.at4, 1.0 / kGain);
    EXPECT_NEAR(20.0, engineer.at20, 1.0 / kGain);
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        const zemSimUnit::State& s = sim.GetState();
        const std::vector<uint8_t>& p = s.calibrationPresets;
        EXPECT_EQ(1, p[16]) << "state";
        EXPECT_EQ(1, p[27]);
        EXPECT_EQ(1, p[38]);
        EXPECT_EQ(10950u, Be16(p, 28));
        EXPECT_EQ(54150u, Be16(p, 17));
        EXPECT_EQ(4.0, Be64Double(p, 30));
        EXPECT_EQ(20.0, Be64Double(p, 19));
        EXPECT_EQ((std::array<uint8_t, 3>{{0, 0, 0}}), s.calibrationControls.back());
        EXPECT_EQ((std::array<uint8_t, 3>{{0, 0, 0}}), s.dacBlock);
    }
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();

    ASSERT_TRUE(zemSetupWindowDriver::RunUnitTool(menu, "Read Audit Log"));
    zemAuditLogWnd* audit = nullptr;
    for (zemTabPageRecord* record : window->GetRecords())
        if (record->title == "Read Audit Log")
            audit = static_cast<zemAuditLogWnd*>(record->page);
    ASSERT_NE(nullptr, audit);
    std::vector<wxString> texts, users;
    for (const auto& r : audit->GetRecords())
    {
        texts.push_back(r->Format());
        users.push_back(r->userName);
    }
    EXPECT_EQ((std::vector<wxString>{"Calibration mode entered!", "Calibration data changed for Analog Output 1",
                                     "Calibration mode exited!"}),
              texts);
    EXPECT_EQ((std::vector<wxString>{"admin", "admin", "admin"}), users);

    // A unit whose preset block has another size: one message, no dialog.
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().calibrationInfo[0] = 40;
    }
    Engineer again(sim, answers);
    again.Register();
    answers.messagesShown.clear();
    ASSERT_TRUE(zemSetupWindowDriver::RunUnitTool(menu, "Calibrate Inputs && Outputs"));
    again.Unregister();
    EXPECT_EQ(0, again.shown);
    ASSERT_EQ(1u, answers.messagesShown.size());
    EXPECT_TRUE(answers.messagesShown[0].StartsWith("Preset size mismatch (read 40, built 39)\r\n\r\n"))
        << answers.messagesShown[0];
}
