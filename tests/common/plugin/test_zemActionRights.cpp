/*
 * Checks who may do what to a unit, judged by the logged-on user's rights and by the unit's
 * security switches. The first two tests cover rights: one table pairs actions with rights bits
 * and refusal texts, then a fake host changes the rights between two calls. The third feeds switch
 * states and write levels straight to zemSecurityRefusal. The last runs zemActionGate over a
 * recording channel, where both judgements meet. Message boxes are caught by a recorder, so the
 * tests can compare what the user would have been told.
 */
#include <gtest/gtest.h>

#include "common/plugin/zemActionRights.h"
#include "zemFakeMainCallback.h"
#include "zemRecordingComms.h"
#include "zemTestSupport.h"

namespace
{
// The rights word as the user editor labels it, written out apart from the code.
struct Right
{
    // A mask with one bit set, tested against the whole rights word.
    unsigned int bit;
    // Quoted word for word in the refusal, so a change of wording in the code fails the table
    // test.
    const char* label;
};
// Together these bits make 0xEFF0, the super user's word in the first test: 0x10 to 0x800 add up
// to 0xFF0, and 0x2000, 0x4000 and 0x8000 add 0xE000. Bit 0x1000 belongs to none of them.
const Right kEditSetups{0x80, "Edit Setups"}, kClearData{0x100, "Clear Data"}, kConnect{0x200, "Connect"},
    kLoadSetups{0x400, "Load Setups"}, kEditOffline{0x800, "Edit Offline"}, kScripts{0x2000, "Edit/Debug Scripts"},
    kCalibration{0x4000, "Calibration"}, kProgramSettings{0x10, "Edit Program Settings"},
    kConfigSecurity{0x20, "Edit Configuration Security"}, kEditUsers{0x40, "Edit Users"},
    kCustomCalculations{0x8000, "Edit/View Custom Calculations"};
} // namespace

TEST(zemActionRights, EachActionNeedsItsRightAndNoOther)
{
    struct Case
    {
        zemUnitAction action;
        Right right;
        // Completes the sentence "You are not allowed to ..." and also names the case in the
        // failure trace.
        const char* doing;
    } cases[] = {
        {zemUnitAction::Connect, kConnect, "connect to a unit"},
        {zemUnitAction::EditOffline, kLoadSetups, "edit a setup offline"},
        {zemUnitAction::LoadSetup, kEditOffline, "load a setup file"},
        {zemUnitAction::UploadSetup, kEditSetups, "upload a setup"},
        {zemUnitAction::ClearData, kClearData, "clear the unit's data"},
        {zemUnitAction::ClearRWBuffers, kClearData, "clear R/W buffers"},
        {zemUnitAction::WriteRWBuffer, kEditSetups, "write R/W buffers to the unit"},
        {zemUnitAction::MeterRouting, kEditSetups, "switch the meter routing"},
        {zemUnitAction::Calibrate, kCalibration, "calibrate inputs and outputs"},
        {zemUnitAction::DebugScripts, kScripts, "debug the unit's scripts"},
        {zemUnitAction::EditScripts, kScripts, "edit scripts"},
        {zemUnitAction::EditProgramSettings, kProgramSettings, "change the program settings"},
        {zemUnitAction::EditUsers, kEditUsers, "edit the users"},
        {zemUnitAction::EditConfigSecurity, kConfigSecurity, "change the configuration security"},
        {zemUnitAction::EditCustomCalculations, kCustomCalculations, "edit custom calculations"},
    };
    // Each row is tried three ways: its bit alone must be enough, the super user's word must pass,
    // and all 32 bits without that one must fail. For Connect the last word is 0xFFFFFDFF, so a
    // rule that accepted a second right would show up here.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.doing);
        EXPECT_TRUE(zemRightsAllow(c.action, c.right.bit));
        EXPECT_TRUE(zemRightsAllow(c.action, 0xEFF0)) << "the super user";
        EXPECT_FALSE(zemRightsAllow(c.action, 0xFFFFFFFFu & ~c.right.bit)) << "every other bit";
        EXPECT_EQ(wxString::Format("You are not allowed to %s: the right \"%s\" is missing.", c.doing, c.right.label),
                  zemRightRefusal(c.action));
    }
    // Settings: either of two rights.
    EXPECT_TRUE(zemRightsAllow(zemUnitAction::Settings, 0x10));
    // 0x10 or 0x40 is enough alone. Clearing both, 0x10 + 0x40 = 0x50, must refuse even with all
    // the other bits set. This action stands outside the table because a row there holds a single
    // right.
    EXPECT_TRUE(zemRightsAllow(zemUnitAction::Settings, 0x40));
    EXPECT_FALSE(zemRightsAllow(zemUnitAction::Settings, 0xFFFFFFFFu & ~0x50u));
    EXPECT_EQ("You are not allowed to change the settings: the rights \"Edit Program Settings\" or \"Edit Users\" are "
              "missing.",
              zemRightRefusal(zemUnitAction::Settings));
}

TEST(zemActionRights, TheUserIsAskedEachTimeAndNobodyMayDoAnything)
{
    // Must come before the fake host is installed, since it checks the answer when there is no
    // host to ask.
    EXPECT_FALSE(zemUserMay(zemUnitAction::Connect)) << "no services: nobody is logged on";
    zemFakeMainCallback host;
    zemScopedMainCallback scoped(&host);
    zemMessageRecorder boxes;
    // The fake's rights can be changed at will, which lets one test play a user whose rights are
    // withdrawn between two calls.
    host.rights = kConnect.bit;
    EXPECT_TRUE(zemCheckUserMay(zemUnitAction::Connect));
    // Regression: rights were read once, when a window was made.
    host.rights = 0;
    EXPECT_FALSE(zemCheckUserMay(zemUnitAction::Connect));
    // Stops the test if the count is wrong, because the next line reads the first box. The count
    // covers both calls: the allowed one adds no box and the refused one adds one.
    ASSERT_EQ(1u, boxes.Boxes().size()) << "one refusal, the allowed call said nothing";
    EXPECT_EQ(zemRightRefusal(zemUnitAction::Connect), boxes.Boxes()[0].message);
}

// Both bits, 0x0C, mean fully secure, and either bit alone means partially secure. The lower bits
// change nothing, so 0x0F is refused like 0x0C. What partial security forbids depends on the
// action: clearing or writing R/W buffers looks at the write level, calibration and configuration
// security are refused outright, and routing, upload and clearing data go on.
TEST(zemActionRights, SwitchesLeaveWhatEachActionsRuleAllows)
{
    const wxString clearFull = "Flow computer is in full security mode. Nothing can be cleared!";
    const wxString clearProtected = "Flow computer is partially secure. Write protected R/W buffers cannot be cleared.";
    const wxString writeFull = "Unit is fully secure. R/W buffer update disabled.";
    const wxString writeProtected = "Unit is partially secure. This R/W buffer is write protected.";
    const wxString calibration = "Flow computer is fully or partially secure, calibration not allowed.";
    const wxString configSecurity =
        "Flow computer is fully or partially secure, the configuration security cannot be changed.";
    struct Case
    {
        zemUnitAction action;
        uint8_t switches;
        // Counts only for the R/W buffer actions under partial security. Level 1 is already
        // refused there, while level 100 passes when no switch is set, and ClearData passes at 100
        // even with 0x08.
        unsigned writeAccess;
        wxString refusal;
    } cases[] = {
        // Only bits 0x04 and 0x08 are switches.
        {zemUnitAction::ClearRWBuffers, 0x03, 9, ""},
        {zemUnitAction::ClearRWBuffers, 0x0C, 0, clearFull},
        {zemUnitAction::ClearRWBuffers, 0x0F, 0, clearFull},
        {zemUnitAction::ClearRWBuffers, 0x04, 0, ""},
        {zemUnitAction::ClearRWBuffers, 0x08, 1, clearProtected},
        {zemUnitAction::ClearRWBuffers, 0x00, 100, ""},
        {zemUnitAction::WriteRWBuffer, 0x0C, 0, writeFull},
        {zemUnitAction::WriteRWBuffer, 0x04, 100, writeProtected},
        {zemUnitAction::WriteRWBuffer, 0x04, 0, ""},
        {zemUnitAction::ClearData, 0x0C, 0, clearFull},
        {zemUnitAction::ClearData, 0x08, 100, ""},
        {zemUnitAction::MeterRouting, 0x0C, 0, "Unit is fully secure. Meter routing cannot be switched."},
        {zemUnitAction::MeterRouting, 0x04, 0, ""},
        {zemUnitAction::UploadSetup, 0x0C, 0, "Unit is fully secure. Configuration update disabled."},
        {zemUnitAction::UploadSetup, 0x08, 0, ""},
        {zemUnitAction::Calibrate, 0x04, 0, calibration},
        {zemUnitAction::Calibrate, 0x08, 0, calibration},
        {zemUnitAction::Calibrate, 0x0C, 0, calibration},
        {zemUnitAction::Calibrate, 0x03, 0, ""},
        {zemUnitAction::EditConfigSecurity, 0x04, 0, configSecurity},
        {zemUnitAction::EditConfigSecurity, 0x0C, 0, configSecurity},
        {zemUnitAction::EditConfigSecurity, 0x03, 0, ""},
        {zemUnitAction::Connect, 0x0C, 100, ""},
    };
    // The switches are cast to int for the failure text, as a uint8_t would be streamed as a
    // character.
    for (const Case& c : cases)
        EXPECT_EQ(c.refusal, zemSecurityRefusal(c.action, c.switches, c.writeAccess))
            << int(c.action) << " switches " << int(c.switches) << " level " << c.writeAccess;
}

// The gate every road judges through: the right as it is when the gate is
// made, then the switches as the working channel reads them, each item by its
// own write level. A missing right reads nothing; a failed read refuses
// without a text of its own (the road tells what failed).
TEST(zemActionRights, TheGateTakesTheRightNowAndTheSwitchesFromTheWorkingChannel)
{
    zemFakeMainCallback host;
    zemScopedMainCallback scoped(&host);
    const wxString noRight = "You are not allowed to clear R/W buffers: the right \"Clear Data\" is missing.";
    const wxString full = "Flow computer is in full security mode. Nothing can be cleared!";
    const wxString kept = "Flow computer is partially secure. Write protected R/W buffers cannot be cleared.";
    // Level 0 is open and any higher level is protected, so under partial security both the 5 and
    // the 1 are held back. The refusal names them on lines of their own, in the order of this
    // list.
    const std::vector<zemGatedItem> items = {{"1 : Open", 0}, {"2 : Kept", 5}, {"3 : Also kept", 1}, {"", 2}};
    struct Case
    {
        const char* what;
        unsigned int rights;
        // False makes the channel fail its read of the switches. The attempt is still logged, so
        // the expected count of reads stays 1.
        bool readable;
        uint8_t switches;
        bool mayRun;
        int reads;
        wxString refusal;
        const char* caption; // null: nothing told; empty: the default caption
    } cases[] = {
        {"no right", 0xEFF0u & ~kClearData.bit, true, 0x00, false, 0, noRight, "Error"},
        {"not secure", kClearData.bit, true, 0x00, true, 1, "", nullptr},
        {"not switches", kClearData.bit, true, 0x03, true, 1, "", nullptr},
        {"partially secure", kClearData.bit, true, 0x08, false, 1, kept + "\n2 : Kept\n3 : Also kept", ""},
        {"fully secure", kClearData.bit, true, 0x0C, false, 1, full, ""},
        {"unreadable", kClearData.bit, false, 0x00, false, 1, "", nullptr},
    };
    // The default caption is taken from a probe box instead of being written out here, so the test
    // holds whatever that caption is. The inner scope ends the probe's recorder before the loop
    // makes its own.
    wxString defaultCaption;
    {
        zemMessageRecorder probe;
        zemMessageBox("probe");
        defaultCaption = probe.Boxes().at(0).caption;
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The rights must be set before the gate is made, because the gate takes them at that
        // moment. The "no right" case holds 0xEEF0, which is all but Clear Data.
        host.rights = c.rights;
        std::vector<int> kept;
        // The callback writes into kept by reference, so kept is declared first and outlives the
        // gate. It stands for the unit, which takes over the switches that were read.
        zemActionGate gate(zemUnitAction::ClearRWBuffers, [&kept](uint8_t switches) { kept.push_back(switches); });
        host.rights = kClearData.bit; // given back after the gate was made: it counts no more
        zemRecordingComms channel;
        channel.securitySwitches = c.switches;
        if (!c.readable)
            channel.failOn["WG"] = 1;
        // RightHeld must still tell the rights from before the reassignment above. If the gate
        // asked the host again, the "no right" case would pass here.
        EXPECT_EQ(c.rights == kClearData.bit, gate.RightHeld());
        EXPECT_EQ(c.mayRun, gate.SwitchesAllow(channel, items));
        EXPECT_EQ(c.reads, int(channel.log.size())) << "one read of the switches, none without the right";
        // Reading and allowing are separate answers: a fully secure unit was read and refuses,
        // while an unreadable one refuses without having been read.
        EXPECT_EQ(c.reads == 1 && c.readable, gate.SwitchesRead());
        if (gate.SwitchesRead())
            EXPECT_EQ(c.switches, gate.Switches());
        // The unit holds what was read, refused or not; nothing when nothing was.
        EXPECT_EQ(gate.SwitchesRead() ? std::vector<int>{c.switches} : std::vector<int>{}, kept);
        EXPECT_EQ(c.refusal, gate.Refusal());
        // Made only after the judging, so the boxes counted below come from TellRefusal alone.
        zemMessageRecorder boxes;
        EXPECT_EQ(c.caption != nullptr, gate.TellRefusal());
        // The return value and the box must agree: true with one box, false with none. The
        // assertion also guards the index below.
        ASSERT_EQ(c.caption ? 1u : 0u, boxes.Boxes().size());
        if (c.caption)
        {
            EXPECT_EQ(c.refusal, boxes.Boxes()[0].message);
            EXPECT_EQ(*c.caption ? wxString(c.caption) : defaultCaption, boxes.Boxes()[0].caption);
        }
    }
    // An action whose rule knows no levels refuses on the whole switch state.
    host.rights = kCalibration.bit;
    // Judge works on switches handed to it, so no channel is needed. 0x04 is refused although the
    // list has an item of level 0. The same gate then passes 0x00, so a later judgement replaces
    // the earlier refusal.
    zemActionGate calibration(zemUnitAction::Calibrate);
    EXPECT_FALSE(calibration.Judge(0x04, items));
    EXPECT_EQ("Flow computer is fully or partially secure, calibration not allowed.", calibration.Refusal());
    EXPECT_TRUE(calibration.Judge(0x00, items));
    EXPECT_EQ("", calibration.Refusal()) << "judged anew";
}
