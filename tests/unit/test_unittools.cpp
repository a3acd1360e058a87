/*
 * Checks the unit tools against a simulated unit: the menu built from the user's rights and the
 * kind of channel, the battery status, clearing data and calibration. A test sets the unit's
 * switches, the host's rights or a fault, runs a tool directly or through its menu entry, and
 * judges it by the message boxes, the requests the unit received and the progress titles. Boxes
 * add up over a test, so the checks look at the last message or compare the count before and
 * after. The cancel tests let the host abort while the unit holds the tool.
 */
#include "zemRecordFixture.h"

#include <chrono>
#include <iostream>

#include "common/logs/CLog.h"
#include "common/plugin/zemUserRights.h"
#include "unit/zemLogDataReader.h"
#include "unit/zemUnitTools.h"

namespace
{
// Uses the menu up: each entry is deleted once its label is copied, so the caller must not touch
// the vector's pointers afterwards. On the way it checks that the help text repeats the label and
// that no page flags are set.
std::vector<wxString> Labels(const std::vector<zemUnitMenuEntry*>& menu)
{
    std::vector<wxString> labels;
    for (zemUnitMenuEntry* entry : menu)
    {
        labels.push_back(entry->GetLabel());
        EXPECT_EQ(entry->GetLabel(), entry->GetHelp());
        EXPECT_EQ(0, entry->GetPageFlags());
        delete entry;
    }
    return labels;
}

// Serves data log definitions from a plain vector. Left empty, it makes Clear Data offer just its
// fixed entries.
class Logs : public zemLogDefinitionSource
{
public:
    std::vector<zemLogDefinition> GetLogDefinitions() override { return logs; }
    std::vector<zemLogDefinition> logs;
};

// Plays the user at the chooser: it records what was offered and ticks the numbers listed in tick.
// A number in tick that is not offered is ignored.
class TickingChooser : public zemMultiSelectChooser
{
public:
    bool Choose(wxWindow*, const wxString& t, const std::vector<uint16_t>& n, const wxArrayString& names,
                std::vector<uint16_t>& checkedNumbers, wxArrayString& checkedNames) override
    {
        title = t;
        offered = names;
        offeredNumbers = n;
        // n and names run in parallel, so index i must mean the same entry in both. The ticked
        // entries come back in the order offered, not in the order of tick.
        for (size_t i = 0; i < n.size(); ++i)
            if (std::find(tick.begin(), tick.end(), n[i]) != tick.end())
            {
                checkedNumbers.push_back(n[i]);
                checkedNames.Add(names[i]);
            }
        // The ticks are filled in even when confirm is false, so a caller has to honour the result
        // before using them.
        return confirm;
    }
    std::vector<uint16_t> tick;
    bool confirm = true;
    // Stays empty until Choose runs, which lets the tests tell whether the chooser was opened at
    // all.
    wxString title;
    wxArrayString offered;
    std::vector<uint16_t> offeredNumbers;
};

class UnitToolsTest : public zemRecordFixture
{
protected:
    void SetSim(uint8_t switches, uint8_t battery)
    {
        // Both values change under the simulator's lock, so code that takes the same lock cannot
        // see one new and one old.
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().securitySwitches = switches;
        sim.GetState().battery = battery;
    }
    std::vector<wxString> Messages()
    {
        // Returns copies of the messages shown so far. Calling back() on the result needs at least
        // one box.
        std::vector<wxString> out;
        for (const auto& box : boxes.Boxes())
            out.push_back(box.message);
        return out;
    }
    // Runs a tool whose unit stops answering: the host's Abort ends it within
    // a second, under the progress window, with nothing to tell.
    void ExpectCancelledWithinASecond(const std::function<void()>& run)
    {
        // Emptied first, or a title left by an earlier tool would satisfy the check below.
        host.titles.clear();
        const size_t before = boxes.Boxes().size();
        const auto start = std::chrono::steady_clock::now();
        run();
        // One second for the cancel, and 200 ms of slack.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
        EXPECT_FALSE(host.titles.empty()) << "the unit was reached under the progress window";
        EXPECT_EQ(before, boxes.Boxes().size()) << "a cancel is no failure to tell";
    }
    // The clear commands sent, with a data log's number.
    std::vector<std::string> Clears()
    {
        std::vector<std::string> out;
        for (const auto& r : sim.Requests())
        {
            // A recorded request must hold at least the two bytes of its code, and an "Lc" one
            // byte more: the bytes 'L', 'c', 3 give "Lc3". Other requests, such as the switch read
            // "WG", are left out.
            std::string code(r.begin(), r.begin() + 2);
            if (code == "Ac" || code == "EC" || code == "EX" || code == "AC")
                out.push_back(code);
            else if (code == "Lc")
                out.push_back(code + std::to_string(r[2]));
        }
        return out;
    }
};
} // namespace

TEST_F(UnitToolsTest, MenuEntriesFollowRightsAndChannel)
{
    const std::vector<wxString> base = {"Read Audit Log",  "Read Power Log", "Read Data Reports", "Battery Status",
                                        "Process Monitor", "Check Threads",  "Check Memory Pools"};
    host.rights = 0;
    EXPECT_EQ(base, Labels(zemBuildToolsMenu({}, true)));

    host.rights = ZEM_RIGHT_CALIBRATION;
    std::vector<wxString> usb = Labels(zemBuildToolsMenu({}, true));
    // The seven base entries and Calibrate make eight. It stands at index 3, before Battery
    // Status.
    ASSERT_EQ(8u, usb.size());
    // A doubled ampersand is how wxWidgets menu labels show a single one.
    EXPECT_EQ("Calibrate Inputs && Outputs", usb[3]);
    EXPECT_EQ(base, Labels(zemBuildToolsMenu({}, false))) << "no calibration over Ethernet";

    host.rights = ZEM_RIGHT_CLEAR_DATA | ZEM_RIGHT_EDIT_SCRIPTS;
    std::vector<wxString> both = Labels(zemBuildToolsMenu({}, false));
    // Seven base entries and two guarded ones. Clear Data takes index 3 and moves Battery Status
    // to 4; Script Debug follows it at 5.
    ASSERT_EQ(9u, both.size());
    EXPECT_EQ("Clear Data", both[3]);
    EXPECT_EQ("Battery Status", both[4]);
    EXPECT_EQ("Script Debug", both[5]);
}

TEST_F(UnitToolsTest, EntriesRunTheirHandlerOrSayTheToolIsMissing)
{
    int calls = 0;
    zemUnitToolHandlers handlers;
    handlers.showBatteryStatus = [&](wxWindow*) -> zemTabPageWnd* {
        ++calls;
        return nullptr;
    };
    std::vector<zemUnitMenuEntry*> menu = zemBuildToolsMenu(handlers, false);
    for (zemUnitMenuEntry* entry : menu)
    {
        EXPECT_EQ(nullptr, entry->Run(nullptr));
        delete entry;
    }
    // One handler call and six boxes account for the seven entries: an entry without a handler
    // shows the message instead of doing nothing.
    EXPECT_EQ(1, calls);
    EXPECT_EQ(6u, boxes.Boxes().size());
    EXPECT_EQ("This function is not available in this version.", boxes.Boxes()[0].message);
}

// The tools menu read the rights once, when it was built: a tool whose right
// was taken away afterwards still ran.
TEST_F(UnitToolsTest, GuardedToolsAskForTheirRightWhenUpdatedAndWhenRun)
{
    // The menu is built once with the three rights present, and the rights then change underneath
    // it. An entry therefore has to ask the host again both in IsAvailable and in Run.
    int calls = 0;
    auto count = [&](wxWindow*) -> zemTabPageWnd* {
        ++calls;
        return nullptr;
    };
    zemUnitToolHandlers handlers;
    handlers.clearData = count;
    handlers.calibrate = count;
    handlers.openScriptDebug = count;
    const unsigned int all = ZEM_RIGHT_CLEAR_DATA | ZEM_RIGHT_CALIBRATION | ZEM_RIGHT_EDIT_SCRIPTS;
    const struct
    {
        const char* label;
        unsigned int right;
        const char* refusal;
    } cases[] = {
        {"Clear Data", ZEM_RIGHT_CLEAR_DATA,
         "You are not allowed to clear the unit's data: the right \"Clear Data\" is missing."},
        {"Calibrate Inputs && Outputs", ZEM_RIGHT_CALIBRATION,
         "You are not allowed to calibrate inputs and outputs: the right \"Calibration\" is missing."},
        {"Script Debug", ZEM_RIGHT_EDIT_SCRIPTS,
         "You are not allowed to debug the unit's scripts: the right \"Edit/Debug Scripts\" is missing."},
    };
    host.rights = all;
    std::vector<zemUnitMenuEntry*> menu = zemBuildToolsMenu(handlers, true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        zemUnitMenuEntry* entry = nullptr;
        for (zemUnitMenuEntry* candidate : menu)
            if (candidate->GetLabel() == c.label)
                entry = candidate;
        ASSERT_NE(nullptr, entry);
        // The round before left one right missing, so they are restored before this entry is
        // tried.
        host.rights = all;
        EXPECT_TRUE(entry->IsAvailable());
        calls = 0;
        entry->Run(nullptr);
        EXPECT_EQ(1, calls);
        // Takes away this entry's right and leaves the other two, so the refusal can come from no
        // other right.
        host.rights = all & ~c.right;
        EXPECT_FALSE(entry->IsAvailable());
        entry->Run(nullptr);
        EXPECT_EQ(1, calls);
        EXPECT_EQ(c.refusal, Messages().back());
    }
    for (zemUnitMenuEntry* entry : menu)
        delete entry;

    // The tools' own functions ask as well; nothing reaches the unit.
    host.rights = 0;
    sim.ClearRequests();
    Logs setup;
    TickingChooser chooser;
    // With no rights the refusal comes before the chooser opens and before a request is sent, as
    // the empty title and request list show.
    zemClearData(*unit, setup, chooser, nullptr);
    EXPECT_EQ(cases[0].refusal, Messages().back());
    zemCalibrate(*unit, [&](zemComms*) { ++calls; });
    EXPECT_EQ(cases[1].refusal, Messages().back());
    EXPECT_TRUE(sim.Requests().empty());
    EXPECT_TRUE(chooser.title.empty());
    // Still the 1 from the last round of the loop; had the calibration dialog been called, it
    // would be 2.
    EXPECT_EQ(1, calls);
}

TEST_F(UnitToolsTest, BatteryStatusTexts)
{
    SetSim(0, 1);
    zemShowBatteryStatus(*unit);
    SetSim(0, 0);
    zemShowBatteryStatus(*unit);
    // A failed read gets a message of its own rather than passing for a bad battery.
    sim.InjectFault({"BG", zemSimUnit::FaultKind::ErrorByte, 3, 1});
    zemShowBatteryStatus(*unit);
    const std::vector<wxString> expected = {
        "Battery status is GOOD!",
        "!!! WARNING !!!\nBattery status is BAD\nIt is recommended that you replace the battery\nas soon as possible.",
        "Error reading the battery status!"};
    EXPECT_EQ(expected, Messages());
}

TEST_F(UnitToolsTest, ClearDataRefusesInFullSecurity)
{
    host.rights = ZEM_RIGHT_CLEAR_DATA;
    Logs setup;
    TickingChooser chooser;
    // Clearing is refused when the bits 0x04 and 0x08 are both set: 0x0F & 0x0C is 0x0C, whatever
    // the low two bits hold. One of them alone, as in the second loop, still opens the chooser.
    for (uint8_t switches : {0x0C, 0x0F})
    {
        SetSim(switches, 0);
        zemClearData(*unit, setup, chooser, nullptr);
        EXPECT_EQ("Flow computer is in full security mode. Nothing can be cleared!", Messages().back());
        // The value read is kept in the unit even when the tool refuses.
        EXPECT_EQ(switches, unit->switches);
    }
    EXPECT_TRUE(chooser.title.empty()) << "nothing offered";
    for (uint8_t switches : {0x04, 0x08})
    {
        SetSim(switches, 0);
        // The user backs out here, so the loop checks what is offered and clears nothing.
        chooser.confirm = false;
        zemClearData(*unit, setup, chooser, nullptr);
        EXPECT_EQ("Select Data to Clear...", chooser.title);
        EXPECT_EQ(4u, chooser.offered.size()) << "the fixed entries only";
    }
}

TEST_F(UnitToolsTest, ClearDataSendsTheTickedCommandsInOrder)
{
    host.rights = ZEM_RIGHT_CLEAR_DATA;
    Logs setup;
    setup.logs.push_back({3, "Hourly", {}});
    setup.logs.push_back({4, "Daily", {}});
    TickingChooser chooser;
    chooser.tick = {ZEM_CLEAR_ALARM_LOG, 3};
    SetSim(0, 0);
    zemClearData(*unit, setup, chooser, nullptr);
    EXPECT_EQ((std::vector<std::string>{"EC", "Lc3"}), Clears());
    EXPECT_EQ("Data Cleared Successfully.", Messages().back());
    // Four fixed entries and two data logs; the logs come last, so "Hourly" has index 4.
    EXPECT_EQ(6u, chooser.offered.size());
    EXPECT_EQ("Hourly", chooser.offered[4]);

    // The second of three ticked entries fails: it and the third are listed.
    sim.ClearRequests();
    chooser.tick = {ZEM_CLEAR_AUDIT_LOG, ZEM_CLEAR_POWER_LOG, 4};
    sim.InjectFault({"AC", zemSimUnit::FaultKind::ErrorByte, 3, 1});
    zemClearData(*unit, setup, chooser, nullptr);
    // There is no "Lc4": clearing stops at the first command that fails, and the rest of the
    // ticked entries are reported as not cleared without being tried.
    EXPECT_EQ((std::vector<std::string>{"Ac", "AC"}), Clears());
    EXPECT_EQ("Error, Failed to clear the following items:\nPower Log\nDaily\n", Messages().back());
}

TEST_F(UnitToolsTest, ClearDataChannelFailures)
{
    host.rights = ZEM_RIGHT_CLEAR_DATA;
    Logs setup;
    TickingChooser chooser;
    sim.InjectFault({"WG", zemSimUnit::FaultKind::ErrorByte, 3, 1});
    zemClearData(*unit, setup, chooser, nullptr);
    EXPECT_EQ("Error reading security switches!", Messages().back());
    // Without its info the unit has no channel to open. The pointer is kept and put back, because
    // the unit's own copy is overwritten.
    zemUnitInfo* info = unit->info;
    unit->info = nullptr;
    zemClearData(*unit, setup, chooser, nullptr);
    EXPECT_EQ("Error connecting to the unit!", Messages().back());
    unit->info = info;
    unit->setupReadable = false;
    const size_t before = boxes.Boxes().size();
    zemClearData(*unit, setup, chooser, nullptr);
    EXPECT_EQ(before, boxes.Boxes().size()) << "the setup read told the user itself";
}

// Calibration is stricter than Clear Data: either of the bits 0x04 and 0x08 is enough to refuse
// it. 0x03 & 0x0C is 0, so it runs; 0x04 & 0x0C is not 0, so it does not.
TEST_F(UnitToolsTest, CalibrationRunsOnlyOnAnUnsecuredUnit)
{
    struct Case
    {
        uint8_t switches;
        bool runs;
    } cases[] = {{0x00, true}, {0x03, true}, {0x04, false}, {0x08, false}, {0x0C, false}};
    host.rights = ZEM_RIGHT_CALIBRATION;
    for (const Case& c : cases)
    {
        SetSim(c.switches, 0);
        sim.ClearRequests();
        const size_t before = boxes.Boxes().size();
        // Stays null unless the dialog callback runs, so it shows whether calibration was allowed.
        zemComms* seen = nullptr;
        zemCalibrate(*unit, [&](zemComms* channel) {
            seen = channel;
            // The dialog talks to the unit over the channel it is given.
            uint8_t battery = 0;
            EXPECT_TRUE(channel->GetBatteryStatus(&battery));
        });
        EXPECT_EQ(c.runs, seen != nullptr) << int(c.switches);
        EXPECT_EQ(c.switches, unit->switches);
        if (c.runs)
        {
            EXPECT_EQ(before, boxes.Boxes().size());
            EXPECT_EQ("BG", Codes().back()) << "the switches are read before the dialog";
        }
        else
        {
            EXPECT_EQ("Flow computer is fully or partially secure, calibration not allowed.", Messages().back());
            // The switch read is the last request: after a refusal nothing more goes to the unit.
            EXPECT_EQ("WG", Codes().back());
        }
    }
}

TEST_F(UnitToolsTest, CalibrationFailuresBeforeTheDialog)
{
    int runs = 0;
    auto dialog = [&](zemComms*) { ++runs; };
    host.rights = ZEM_RIGHT_CALIBRATION;
    SetSim(0, 0);
    sim.InjectFault({"WG", zemSimUnit::FaultKind::ErrorByte, 3, 1});
    zemCalibrate(*unit, dialog);
    EXPECT_EQ("Error reading security switches!", Messages().back());

    unit->setupReadable = false;
    sim.ClearRequests();
    const size_t before = boxes.Boxes().size();
    zemCalibrate(*unit, dialog);
    EXPECT_EQ(before, boxes.Boxes().size()) << "the setup read tells its own failure";
    // No request at all was sent, so the setup is checked before the switches are read.
    EXPECT_TRUE(Codes().empty());

    // The setup is still unreadable, yet the message about the missing tool appears. A missing
    // dialog is therefore noticed before the setup is asked for.
    zemCalibrate(*unit, {});
    EXPECT_EQ("This function is not available in this version.", Messages().back());
    EXPECT_EQ(0, runs);
}

// The tools talked to the unit on the window's thread without a progress
// window: a silent unit held the program 10 s per command, with no cancel.
TEST_F(UnitToolsTest, ASilentOrSlowUnitIsCancelledWithinASecondInEveryTool)
{
    Logs setup;
    TickingChooser chooser;
    // With this tick the clearing sends "Ac", the command held in the fourth row.
    chooser.tick = {ZEM_CLEAR_AUDIT_LOG};
    const struct
    {
        const char* tool;
        const char* code;
        // Clear Data reads the switches twice. With skip 0 the first "WG" is held; with skip 1 it
        // is answered, the chooser opens and the second one is held.
        int skip; // requests of the code let through first
        std::function<void()> run;
    } tools[] = {
        {"Battery Status", "BG", 0, [&] { zemShowBatteryStatus(*unit); }},
        {"Clear Data's first switch read", "WG", 0, [&] { zemClearData(*unit, setup, chooser, nullptr); }},
        {"Clear Data's switch read after the chooser", "WG", 1, [&] { zemClearData(*unit, setup, chooser, nullptr); }},
        {"Clear Data's clearing", "Ac", 0, [&] { zemClearData(*unit, setup, chooser, nullptr); }},
        {"Calibrate's switch read", "WG", 0, [&] { zemCalibrate(*unit, [](zemComms*) { ADD_FAILURE(); }); }},
    };
    host.rights = ZEM_RIGHT_CLEAR_DATA | ZEM_RIGHT_CALIBRATION;
    for (const auto& tool : tools)
        for (auto kind : {zemSimUnit::FaultKind::Stall, zemSimUnit::FaultKind::SlowBytes})
        {
            SCOPED_TRACE(std::string(tool.tool) + (kind == zemSimUnit::FaultKind::Stall ? " silent" : " slow"));
            SetSim(0, 1);
            // A fault left over from the round before could hold this tool at the wrong command.
            sim.ClearFaults();
            sim.ClearRequests();
            sim.InjectFault({tool.code, kind, 250, -1, tool.skip});
            // Once the unit holds the tool at its command.
            const size_t taken = sim.FaultsTaken();
            // Compared with the count taken before the run, so faults met by earlier tools do not
            // trigger the cancel.
            host.cancelWhen = [this, taken] { return sim.FaultsTaken() > taken; };
            ExpectCancelledWithinASecond(tool.run);
            EXPECT_FALSE(host.cancelWhenMissed);
            const std::vector<std::string> clears = Clears();
            // In the clearing row the held "Ac" may already have reached the unit. In the other
            // rows the cancel comes earlier, so no clear command may be seen.
            EXPECT_TRUE(clears.empty() || std::string(tool.code) == "Ac") << "nothing cleared after a cancel";
        }
    host.cancelWhen = nullptr;
    sim.ClearFaults();
}

// The tools and the record reads opened their channel on the window's thread
// before the progress window: a unit that never answered the connection held
// the window up to the channel's deadline, and Abort could not reach it.
TEST_F(UnitToolsTest, AnOpeningThatNeverAnswersIsCancelledWithinASecond)
{
    Logs setup;
    TickingChooser chooser;
    chooser.tick = {ZEM_CLEAR_AUDIT_LOG};
    // The unit stops answering while the chooser is open.
    class HangingChooser : public TickingChooser
    {
    public:
        bool Choose(wxWindow* p, const wxString& t, const std::vector<uint16_t>& n, const wxArrayString& names,
                    std::vector<uint16_t>& checkedNumbers, wxArrayString& checkedNames) override
        {
            // The hang starts only now, after the tool's first opening has succeeded, so it
            // catches the second one.
            zemSimNameLookup::Hang(true);
            return TickingChooser::Choose(p, t, n, names, checkedNumbers, checkedNames);
        }
    } hangingChooser;
    hangingChooser.tick = {ZEM_CLEAR_AUDIT_LOG};
    Logs dataLogs;
    dataLogs.logs.resize(1);
    dataLogs.logs[0].logNumber = 3;
    dataLogs.logs[0].name = "Hourly";
    const struct
    {
        const char* tool;
        // False just for the row whose chooser starts the hang itself; the others hang from the
        // beginning.
        bool hangAtFirst;
        std::function<void()> run;
    } tools[] = {
        {"Battery Status", true, [&] { zemShowBatteryStatus(*unit); }},
        {"Clear Data's first opening", true, [&] { zemClearData(*unit, setup, chooser, nullptr); }},
        {"Clear Data's opening after the chooser", false, [&] { zemClearData(*unit, setup, hangingChooser, nullptr); }},
        {"Calibrate", true, [&] { zemCalibrate(*unit, [](zemComms*) { ADD_FAILURE(); }); }},
        {"Read Alarm Log", true,
         [&] {
             std::vector<zemAlarmItem*> items;
             EXPECT_FALSE(zemReadAlarmLog(*unit, items));
             EXPECT_TRUE(items.empty());
         }},
        {"Read Log Data", true,
         [&] {
             // The log is given back through Release, not delete, so the pointer carries its own
             // deleter.
             std::unique_ptr<zemLog, void (*)(zemLog*)> log(CLog::Create(0), [](zemLog* l) { l->Release(); });
             int selection = int(0x80000003u);
             wxString title = "Hourly"; // the log the view shows, as it asks again
             EXPECT_FALSE(zemReadLogData(*unit, dataLogs, *log, selection, title, nullptr));
             // A cancelled read must not change the title the caller passed in.
             EXPECT_EQ("Hourly", title);
         }},
    };
    host.rights = ZEM_RIGHT_CLEAR_DATA | ZEM_RIGHT_CALIBRATION;
    SetSim(0, 1);
    for (const auto& tool : tools)
    {
        SCOPED_TRACE(tool.tool);
        ReachByName(tool.hangAtFirst);
        // Once the name lookup holds the opening.
        host.cancelWhen = zemSimNameLookup::WhenHangingNext();
        sim.ClearRequests();
        ExpectCancelledWithinASecond(tool.run);
        EXPECT_FALSE(host.cancelWhenMissed);
        EXPECT_TRUE(Clears().empty()) << "nothing cleared after a cancel";
        EXPECT_GE(host.cancelledToEndMs, 0) << "ended by the cancel";
        std::cout << "[ measured ] " << tool.tool << ", opening, cancel: " << host.cancelledToEndMs << " ms\n";
    }
    // A unit that answers again, reached by the same name, serves the tools.
    ReachByName(false);
    host.cancelWhen = nullptr;
    // The battery was set to 1 before the loop, so a tool that gets through again reports it as
    // good.
    zemShowBatteryStatus(*unit);
    EXPECT_EQ("Battery status is GOOD!", Messages().back());
}

// Clear Data read the switches and the right before its chooser and cleared
// on a new channel without asking again; both count when the clearing starts.
TEST_F(UnitToolsTest, ClearDataJudgesRightAndSwitchesWhenItClears)
{
    Logs setup;
    const unsigned int right = ZEM_RIGHT_CLEAR_DATA;
    // Each row is applied while the chooser is open. The last one shows that a change alone is no
    // reason to refuse: 0x04 sets one switch, and clearing goes on.
    const struct
    {
        const char* change;
        uint8_t switches;
        unsigned int rights;
        const char* refusal;
    } cases[] = {
        {"the unit secured", 0x0C, right, "Flow computer is in full security mode. Nothing can be cleared!"},
        {"the right taken away", 0x00, 0,
         "You are not allowed to clear the unit's data: the right \"Clear Data\" is missing."},
        {"one switch set (allowed)", 0x04, right, "Data Cleared Successfully."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.change);
        host.rights = right;
        SetSim(0, 0);
        sim.ClearRequests();
        // The user and the unit change while the chooser is open.
        class ChangingChooser : public TickingChooser
        {
        public:
            std::function<void()> change;
            bool Choose(wxWindow* p, const wxString& t, const std::vector<uint16_t>& n, const wxArrayString& names,
                        std::vector<uint16_t>& checkedNumbers, wxArrayString& checkedNames) override
            {
                // Runs before the ticks are made, so the tool gets its selection back when right
                // and switches have already changed.
                change();
                return TickingChooser::Choose(p, t, n, names, checkedNumbers, checkedNames);
            }
        } chooser;
        chooser.tick = {ZEM_CLEAR_AUDIT_LOG};
        chooser.change = [&] {
            SetSim(c.switches, 0);
            host.rights = c.rights;
        };
        zemClearData(*unit, setup, chooser, nullptr);
        EXPECT_EQ(c.refusal, Messages().back());
        const bool allowed = std::string(c.refusal) == "Data Cleared Successfully.";
        // A refusal must come with no clear command sent, and the success text with at least one.
        EXPECT_EQ(allowed, !Clears().empty());
        // When the right was taken away nothing is asserted about the stored switches. In the
        // other rows they must be the later value, 0x0C or 0x04, and not the 0 of the first read.
        if (c.rights)
        {
            EXPECT_EQ(c.switches, unit->switches) << "the switches read last are kept";
        }
    }
}
