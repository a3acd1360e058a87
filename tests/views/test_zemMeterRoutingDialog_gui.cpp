/*
 * Drives the meter routing dialog against a simulated unit and checks what the user sees together
 * with the commands the unit receives. Constructing the dialog reads the status with a YS request,
 * and pressing a switch sends YC followed by 0 or 1. Simulator state, rights and faults therefore
 * have to be set before the step that is meant to meet them. The fixture's counters and recorded
 * message boxes show whether channels were given back and errors reported once.
 */
#include <wx/button.h>
#include <wx/stattext.h>

#include "views/zemMeterRoutingDialog.h"
#include "zemViewsFixture.h"

namespace
{
class zemMeterRoutingDialogTest : public zemViewsTest
{
protected:
    void TearDown() override
    {
        // The unit goes before the base fixture is torn down, and the check covers a test that has
        // no unit.
        if (unit)
            unit->Release();
        zemViewsTest::TearDown();
    }
    void RoutingOn(uint8_t state)
    {
        // Held until the function returns, so the write cannot overlap with code that takes the
        // same lock.
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().meterRouting = state;
    }
    static void Click(wxWindow* button)
    {
        // The event goes straight to the handler and is processed before Click returns, so the
        // checks after it need no event loop. This route does not look at whether the button is
        // enabled.
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
};
} // namespace

TEST_F(zemMeterRoutingDialogTest, Switch_SendsOneCommandAndShowsTheNewState)
{
    RoutingOn(1);
    zemMeterRoutingDialog dialog(nullptr, unit);
    ASSERT_FALSE(dialog.HasFailed());
    EXPECT_EQ("Meter Routing", dialog.GetTitle());
    EXPECT_EQ("Enabled", dialog.GetStateLabel()->GetLabel());
    EXPECT_FALSE(dialog.GetEnableButton()->IsEnabled());
    EXPECT_TRUE(dialog.GetDisableButton()->IsEnabled());
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{{'Y', 'S'}}), Requests("YS"));

    Click(dialog.GetDisableButton());
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{{'Y', 'C', 0}}), Requests("YC"));
    EXPECT_EQ("Disabled", dialog.GetStateLabel()->GetLabel());
    EXPECT_TRUE(dialog.GetEnableButton()->IsEnabled());
    EXPECT_FALSE(dialog.GetDisableButton()->IsEnabled());
    EXPECT_FALSE(dialog.HasFailed());

    Click(dialog.GetEnableButton());
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{{'Y', 'C', 0}, {'Y', 'C', 1}}), Requests("YC"));
    EXPECT_EQ("Enabled", dialog.GetStateLabel()->GetLabel());
    // One channel per command, each closed and released.
    EXPECT_EQ(3, counts.channelsMade);
    // Three is one status read by the constructor plus two switches.
    EXPECT_EQ(3, counts.channelCloses);
    EXPECT_EQ(3, counts.channelReleases);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(zemMeterRoutingDialogTest, Failures_AreShownOnceAndMarkTheDialog)
{
    struct Case
    {
        bool channel, serverUp;
        std::string fault;
        const char* text;
    } const cases[] = {
        {false, true, "", "Error connecting to the unit!"},
        {true, true, "YS", "Error reading Meter Routing Status"},
        {true, false, "", "Error connecting to the unit!"},
    };
    // The order matters: a stopped server is not started again in this loop, so that case has to
    // come last.
    for (const Case& c : cases)
    {
        sim.ClearFaults();
        if (!c.fault.empty())
            sim.InjectFault({c.fault, zemSimUnit::FaultKind::ErrorByte, 1, 1});
        unit->info->giveChannel = c.channel;
        if (!c.serverUp)
            server.Stop();
        // Boxes pile up over the cases, so each case is measured against the count before its own
        // dialog.
        const size_t shown = boxes.Boxes().size();
        zemMeterRoutingDialog dialog(nullptr, unit);
        EXPECT_TRUE(dialog.HasFailed()) << c.text;
        EXPECT_EQ(nullptr, dialog.GetEnableButton());
        ASSERT_EQ(shown + 1, boxes.Boxes().size());
        EXPECT_EQ(c.text, boxes.Boxes().back().message);
    }
    EXPECT_EQ(counts.channelsMade, counts.channelReleases);
}

TEST_F(zemMeterRoutingDialogTest, FailedSwitch_ClosesTheDialog)
{
    zemMeterRoutingDialog dialog(nullptr, unit);
    ASSERT_FALSE(dialog.HasFailed());
    EXPECT_EQ("Disabled", dialog.GetStateLabel()->GetLabel());
    sim.InjectFault({"YC", zemSimUnit::FaultKind::ErrorByte, 1, 1});
    bool ended = false;
    // Queued now, run by the event loop that ShowModal starts. The modal state is noted before the
    // fallback EndModal, which keeps a dialog that stayed open from blocking the test forever.
    dialog.CallAfter([&]() {
        Click(dialog.GetEnableButton());
        ended = !dialog.IsModal();
        if (dialog.IsModal())
            dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(wxID_OK, dialog.ShowModal());
    EXPECT_TRUE(ended);
    EXPECT_TRUE(dialog.HasFailed());
    EXPECT_EQ((std::vector<wxString>{"Error Setting Meter Routing Status"}), Texts());
}

// Regression: without the right both switches were greyed with no reason.
TEST_F(zemMeterRoutingDialogTest, WithoutTheRight_TheSwitchShowsTheStateAndItsPressSaysWhichRightIsMissing)
{
    host.rights = ZEM_ROLE_SUPER_USER & ~ZEM_RIGHT_EDIT_SETUPS;
    RoutingOn(1);
    zemMeterRoutingDialog dialog(nullptr, unit);
    ASSERT_FALSE(dialog.HasFailed());
    // No event loop runs here, so the update handlers that set the buttons' enabled state are
    // called by hand.
    dialog.UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(dialog.GetEnableButton()->IsEnabled());
    EXPECT_TRUE(dialog.GetDisableButton()->IsEnabled());
    Click(dialog.GetDisableButton());
    EXPECT_EQ((std::vector<wxString>{"You are not allowed to switch the meter routing: the right \"Edit Setups\" "
                                     "is missing."}),
              Texts());
    EXPECT_TRUE(Requests("YC").empty());
    EXPECT_EQ("Enabled", dialog.GetStateLabel()->GetLabel());
    EXPECT_FALSE(dialog.HasFailed());
}
