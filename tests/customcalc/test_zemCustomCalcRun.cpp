/*
 * Runs Lua programs and compiled sheets through zemCustomCalcTestMode and checks values, messages
 * and outputs. The fixture ties sheet, validation, emulation data and a counting view together and
 * collects messages in a list, so a test can assert on them. Some tests hand a written script to
 * RunScript; others put cell texts, call Compile and then build and run the program. What a script
 * asks to be written waits until it is applied or dropped, so the order of run and apply matters.
 * The message handler, the run hook and the CCALC state lie outside the fixture and are put back
 * after each test.
 */
#include <gtest/gtest.h>

#include "common/zemMessageSeam.h"
#include "customcalc/zemCustomCalcEmuData.h"
#include "customcalc/zemCustomCalcLibrary.h"
#include "customcalc/zemCustomCalcRun.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcValidation.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "zemCalcTestUnit.h"

// The Lua header declares plain C functions without a linkage guard, so unwrapped names would not
// match a Lua library built as C.
extern "C"
{
#include <lua.h>
}

namespace
{
// Stands in for the sheet page: progress and error list calls do nothing, while halts and redraws
// are counted for the tests to read.
class View : public zemCustomCalcTestModeView
{
public:
    void BeginProgress(int) override {}
    void StepProgress(int) override {}
    void SetProgressText(const wxString&) override {}
    void EndProgress() override {}
    bool IsProgressShown() const override { return false; }
    void RefreshErrorList() override {}
    void RedrawCell(int, int) override {}
    void HaltEmulation() override { ++halts; }
    void RedrawVisibleCells() override { ++redraws; }
    int halts = 0;
    int redraws = 0;
};

// A sheet in emulation mode on a unit the plug-in makes, its messages caught.
class Run : public testing::Test
{
protected:
    Run()
    {
        zemResetCCALCState();
        // Returning wxOK answers as a user closing the box would, so no dialog stops the test.
        previous = zemSetMessageHandler([this](const wxString& message, const wxString&, long) {
            messages.push_back(message);
            return wxOK;
        });
        validation.SetUnit(unit.Get());
        testMode.SetUnit(unit.Get());
        testMode.SetValidation(&validation);
        testMode.SetView(&view);
        testMode.SetEmuData(&emu);
        sheet.SetCheckInvalidValues(false);
        sheet.SetEmulationMode(true);
    }
    ~Run() override
    {
        // The handler holds this fixture's address and a hook may hold references to a test's
        // locals, so neither may stay installed for the next test.
        zemSetMessageHandler(previous);
        zemSetCustomCalcRunStateHook({});
        zemResetCCALCState();
    }
    zemCustomCalcCell* Put(int row, int column, const wxString& text)
    {
        zemCustomCalcCell* cell = sheet.CreateCell(row, column);
        cell->text = text;
        return cell;
    }
    // The page's validation road, then one run as switching emulation on does it.
    void Compile()
    {
        // The cells are collected anew at each call, so a test can add a cell and compile again.
        std::vector<zemCustomCalcCell*> cells;
        for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
            cells.push_back(&sheet.GetUsedCell(i));
        EXPECT_TRUE(testMode.ValidateCells(cells));
        EXPECT_TRUE(testMode.CheckCellReferences(cells));
        testMode.CompileAllCells();
        testMode.RegenerateCellCode();
        testMode.UpdateAlarmStates();
        // Any cell error becomes a test failure here, so callers need no check of their own.
        for (const auto& e : testMode.GetCellErrors())
            ADD_FAILURE() << e.cellName.utf8_string() << ": " << e.message.utf8_string();
    }
    double Value(int row, int column) const
    {
        const zemCustomCalcCell* cell = sheet.GetCell(row, column);
        // A missing cell reads as -1, so a comparison reports it and no null pointer is followed.
        return cell ? cell->value : -1;
    }

    // Declaration order matters: test mode points to the sheet, and validation and emulation data
    // point to test mode. Each follows what it points to and is therefore destroyed before it.
    zemCalcTestUnit unit;
    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcValidation validation{&testMode};
    zemCustomCalcEmuData emu{&testMode};
    View view;
    std::vector<wxString> messages;
    zemMessageHandler previous;
};

wxString Repeated(const char* line, int count)
{
    wxString text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}
} // namespace

TEST_F(Run, Errors_LineNumberInPlaceOfTheChunkAndEmulationHalted)
{
    // The third line is a syntax error, so the chunk fails to load and not even its first two
    // assignments run.
    testMode.RunScript("x = 1\ny = 2\nz = = 3\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].StartsWith("LUA Error:\nLine 3: ")) << messages[0].utf8_string();
    EXPECT_EQ(view.halts, 1);

    messages.clear();
    // This one loads and fails inside the called function: ABS is given two arguments. The message
    // then carries no line number.
    testMode.RunScript("function _lua_entry()\n  CCALC.ABS(1, 2)\nend\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "LUA Error:\nABS - parameters");
    EXPECT_EQ(zemGetCCALCTestMode(), nullptr) << "the current test mode is cleared after the run";
}

TEST_F(Run, InstructionLimit_EndlessLoopAndTheBoundary)
{
    testMode.RunScript("function _lua_entry()\n  while true do end\nend\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].Find("Infinite loop protection triggered!"), wxNOT_FOUND) << messages[0].utf8_string();

    // The body: one LOADK per line and the RETURN; the limit holds for each
    // call (the chunk and the entry) on its own.
    for (int instructions : {ZEM_CCALC_INSTRUCTION_LIMIT, ZEM_CCALC_INSTRUCTION_LIMIT + 1})
    {
        messages.clear();
        // With instructions - 1 assignments and the return, the body has exactly the wanted count:
        // at the limit no message may come, one above it must. The variable has to stay local, as
        // the count relies on one register load per line.
        testMode.RunScript("function _lua_entry()\nlocal a\n" + Repeated("a = 1\n", instructions - 1) + "end\n");
        EXPECT_EQ(messages.empty(), instructions == ZEM_CCALC_INSTRUCTION_LIMIT) << instructions;
    }
}

TEST_F(Run, Globals_IdTablesOnlyWithIdsAndResultsBackInTheCells)
{
    Put(0, 0, "5");
    Put(0, 1, "=A1*2");
    Put(0, 2, "=TRUE + 1");
    Compile();
    // -1 is neither LUA_TNIL nor LUA_TTABLE, so a hook that was never called fails the checks
    // below.
    int idTable = -1, alarmTable = -1;
    // The hook looks into the Lua state of the run, and pops both values it pushed to leave the
    // stack as it was. It stays installed, so the second run below overwrites both variables.
    zemSetCustomCalcRunStateHook([&](lua_State* L) {
        lua_getglobal(L, "gl_ccidval");
        idTable = lua_type(L, -1);
        lua_getglobal(L, "gl_ccalarmval");
        alarmTable = lua_type(L, -1);
        lua_pop(L, 2);
    });
    testMode.BuildScript(nullptr, true);
    EXPECT_TRUE(messages.empty()) << messages[0].utf8_string();
    EXPECT_EQ(idTable, LUA_TNIL);
    EXPECT_EQ(alarmTable, LUA_TNIL);
    EXPECT_EQ(Value(0, 0), 5);
    EXPECT_EQ(Value(0, 1), 10);
    EXPECT_EQ(Value(0, 2), 2) << "TRUE is 1";

    // One formula that reads an id is enough for the id table to exist in the next run; the cell
    // has to be compiled in first.
    Put(1, 0, "=GETIDVAL(id_tpv_cycle_time)");
    Compile();
    testMode.BuildScript(nullptr, true);
    EXPECT_EQ(idTable, LUA_TTABLE);
    EXPECT_EQ(Value(1, 0), testMode.EmulatedIds().at(0).value);

    // A failed run leaves the values of the last good one.
    testMode.RunScript("function _lua_entry() gl_cc_tab[1] = 99 error('stop') end");
    // The script stores 99 in the table before it raises the error, so a copy back after a failure
    // would show here.
    EXPECT_EQ(Value(0, 0), 5);
}

TEST_F(Run, Outputs_RWBufferIdsAlarmsAndLogEvents)
{
    zemCustomCalcEmuRWBuffer zero, one;
    zero.bufferNumber = 0;
    zero.usedValues = {{0, 0}, {0, 0}};
    one.bufferNumber = 1;
    one.usedValues = zero.usedValues;
    // Stored in reverse order on purpose: buffer number 0 stands at index 1, so a lookup by
    // position instead of by number would write to the wrong one.
    testMode.EmulatedRWBuffers() = {one, zero};
    zemCustomCalcEmuLog log;
    log.logSetupName = "Event Log";
    testMode.EmulatedLogs().push_back(log);
    zemCustomCalcEmuId id;
    id.idNumber = 7;
    id.element = 1;
    testMode.EmulatedIds().push_back(id);
    zemCustomCalcEmuAlarm alarm;
    alarm.idNumber = 7;
    alarm.element = 1;
    alarm.mask = 0x4;
    testMode.EmulatedAlarms().push_back(alarm);
    zemCustomCalcTimeDate at;
    at.hours = 10;
    at.minutes = 5;
    emu.SetTimeDate(at);

    // The second write lies outside the 2 by 2 buffer and the third names a buffer that does not
    // exist; both must pass without a message or a change. SETALARM matches the alarm above by id
    // 7, element 1 and mask 4, and brings the word 12 and the state 1.
    testMode.RunScript("function _lua_entry()\n"
                       "  CCALC.SETRWBUFCELL(1, 0, 0, 15.3)\n"
                       "  CCALC.SETRWBUFCELL(1, 5, 0, 1)\n"
                       "  CCALC.SETRWBUFCELL(3, 0, 0, 1)\n"
                       "  CCALC.TRIGGER_LOG_EVENT('Event Log')\n"
                       "  CCALC.TRIGGER_LOG_EVENT('Event Log')\n"
                       "  CCALC.TRIGGER_LOG_EVENT('event log')\n"
                       "  CCALC.SEND_AUDIT_MSG('audit')\n"
                       "  CCALC.SETALARM(7, 1, 12, 4, 1)\n"
                       "end\n");
    EXPECT_TRUE(messages.empty()) << messages[0].utf8_string();
    // The script's requests are only queued until this call, which carries them out and empties
    // the four lists checked at the end.
    testMode.ApplyOutputs();
    const auto& buffers = testMode.EmulatedRWBuffers();
    EXPECT_EQ(buffers[1].usedValues[0][0], 15.3) << "buffer 1 of the program is buffer number 0";
    EXPECT_EQ(buffers[0].usedValues, zero.usedValues);
    const zemCustomCalcEmuLog& events = testMode.EmulatedLogs()[0];
    ASSERT_EQ(events.records.size(), 1u) << "one record for two events of one log";
    EXPECT_EQ(events.records[0].recordNumber, 0u);
    // The record takes its time from the emulated clock, set to 10:05 above.
    EXPECT_EQ(zemCustomCalcEmuData::RecordTime(events.records[0]).minutes, 5);
    EXPECT_EQ(testMode.EmulatedAlarms()[0].state, 1);
    EXPECT_EQ(testMode.EmulatedIds()[0].value, 12) << "the alarm word becomes the id's value";
    EXPECT_TRUE(testMode.IdWrites().empty());
    EXPECT_TRUE(testMode.AuditTexts().empty());
    EXPECT_TRUE(testMode.LogEvents().empty());
    EXPECT_TRUE(testMode.RWBufferWrites().empty());
}

TEST_F(Run, CellColours_LastOneRunAndRestoreToTheFirstColour)
{
    // The grid is larger than the painted area, so there are neighbours on which a range one too
    // wide would show.
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 6; ++column)
            Put(row, column, "1");
    const uint8_t white[3] = {255, 255, 255};
    // Column 2..5, rows 3..9 from 1, corners given crosswise, twice over.
    const wxString paint = "function _lua_entry()\n"
                           "  CCALC.SETCELLBGCOL(255, 0, 0, 2, 9, 5, 3)\n"
                           "  CCALC.SETCELLBGCOL(0, 255, 0, 2, 3, 2, 3)\n"
                           "end\n";
    testMode.RunScript(paint);
    testMode.ApplyCellColours();
    EXPECT_EQ(view.redraws, 1);
    // The script counts from 1 and GetCell from 0: column 2, row 3 is GetCell(2, 1). Red covers it
    // first, then green.
    EXPECT_EQ(sheet.GetCell(2, 1)->cellColour[1], 255) << "the later request wins";
    EXPECT_EQ(sheet.GetCell(8, 4)->cellColour[0], 255);
    EXPECT_EQ(sheet.GetCell(8, 4)->cellColour[1], 0);
    // Green is 255 in white and 0 in red, so this one component tells an untouched cell from a
    // painted one.
    EXPECT_EQ(sheet.GetCell(1, 1)->cellColour[1], 255) << "row 2 is outside";
    EXPECT_EQ(sheet.GetCell(8, 5)->cellColour[1], 255) << "column 6 is outside";

    // A run that asks for no colour brings the old ones back. The cell painted twice must return
    // to white, not to the red it had in between.
    testMode.RunScript("function _lua_entry() end");
    testMode.ApplyCellColours();
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 6; ++column)
            EXPECT_TRUE(std::equal(white, white + 3, sheet.GetCell(row, column)->cellColour)) << row << "," << column;
    EXPECT_TRUE(testMode.SavedColours().empty());
}

TEST_F(Run, RWBufferCells_StartValuesFromTheBuffer)
{
    // The block shows buffer rows 1 and 2 of buffer column 1 below its anchor line, with the row
    // index on the left. usedValues is ordered by column, then row: sheet row 1 shows
    // usedValues[1][1] = 11 and sheet row 2 shows usedValues[1][2] = 12.
    zemCustomCalcRWBufBlock block;
    block.bufferNumber = 2;
    block.anchorRow = 0;
    block.anchorColumn = 0;
    block.firstRow = 1;
    block.rowCount = 2;
    block.columnList = {1};
    block.rowIndexColumn = 1;
    sheet.RWBufBlocks().push_back(block);
    zemCustomCalcEmuRWBuffer buffer;
    buffer.bufferNumber = 2;
    buffer.columns = {{"raw", 0}, {"flow", 1}};
    buffer.usedValues = {{9, 9, 9}, {10, 11, 12}};
    testMode.EmulatedRWBuffers().push_back(buffer);
    // The cell is never put in the sheet; its kind and position alone decide which block and
    // buffer value it gets.
    auto cell = [&](int row, int column) {
        zemCustomCalcCell c;
        c.kind = zemCustomCalcCell::KIND_RW_BUFFER;
        c.row = uint16_t(row);
        c.column = uint16_t(column);
        return testMode.GetRWBufferCellValue(c);
    };
    EXPECT_EQ(cell(0, 1), 1e38) << "anchor line";
    EXPECT_EQ(cell(1, 0), 1) << "row index";
    EXPECT_EQ(cell(1, 1), 11);
    EXPECT_EQ(cell(2, 1), 12);
    EXPECT_EQ(cell(3, 1), 1e38) << "past the buffer";
    EXPECT_EQ(cell(1, 2), 1e38) << "past the shown columns";
    testMode.EmulatedRWBuffers()[0].bufferNumber = 3;
    EXPECT_EQ(cell(1, 1), 1e38) << "no such buffer";
}

// The whole road on a unit of the real plug-in: A1 5, B1 =A1*2, C1 an id
// stepping by 1 plus B1, D1 the emulated minute, E1 writes C1 into a second
// id, which F1 reads; three runs a minute apart.
TEST_F(Run, EmulationStep_ThreeRunsOfOneMinute)
{
    const char* stepping = "id_tpv_cycle_time";
    const char* written = "id_tpv_contract_time";
    zemFCIdManager* ids = unit.Get()->GetIdManager();
    const zemIdReference steppingRef = ids->GetReferenceByName(stepping, true);
    const zemIdReference writtenRef = ids->GetReferenceByName(written, true);
    ASSERT_NE(steppingRef.GetId(*ids), nullptr);
    ASSERT_NE(writtenRef.GetId(*ids), nullptr);
    Put(0, 0, "5");
    Put(0, 1, "=A1*2");
    Put(0, 2, wxString("=GETIDVAL(") + stepping + ")+B1");
    Put(0, 3, "=GETMIN()");
    Put(0, 4, wxString("SETIDVAL(") + written + ", C1)");
    Put(0, 5, wxString("=GETIDVAL(") + written + ")");
    Compile();
    ASSERT_EQ(testMode.EmulatedIds().size(), 2u);
    // An id that is not found falls back to the first entry; the address check below catches both
    // references ending on the same one.
    auto emulated = [&](const zemIdReference& ref) -> zemCustomCalcEmuId& {
        for (zemCustomCalcEmuId& e : testMode.EmulatedIds())
            if (e.idNumber == ref.GetIdNumber() && e.element == ref.GetElementIndex())
                return e;
        return testMode.EmulatedIds()[0];
    };
    zemCustomCalcEmuId& id = emulated(steppingRef);
    ASSERT_NE(&id, &emulated(writtenRef));
    // With equal high and low steps the id rises by exactly 1 each run, which makes the sums below
    // predictable.
    id.settings.isStatic = false;
    id.settings.stepHigh = id.settings.stepLow = 1;
    const double start = id.value;
    const double writtenStart = emulated(writtenRef).value;

    zemCustomCalcTimeDate clock;
    clock.year = 13;
    clock.month = 5;
    clock.day = 20;
    clock.hours = 10;
    emu.SetTimeDate(clock);
    emu.SetTimeStepOptions(true, false, 60, zemCustomCalcEmuData::STEP_SECONDS);
    // Switching emulation on: one run without stepping, its outputs dropped.
    testMode.BuildScript(nullptr, true);
    // E1 has already asked for its write in this run; dropping it keeps the second id at its start
    // value for the first real step.
    testMode.ClearPendingOutputs();
    EXPECT_EQ(Value(0, 2), start + 10);
    EXPECT_EQ(emulated(writtenRef).value, writtenStart);

    for (int run = 1; run <= 3; ++run)
    {
        SCOPED_TRACE(run);
        // F1 lags one run behind E1. In run 1 C1 is start + 11 while F1 still shows the old value,
        // and the write then sets the id to start + 11, which F1 shows in run 2 when C1 is start +
        // 12.
        const double before = emulated(writtenRef).value;
        testMode.RunEmulationStep();
        EXPECT_TRUE(messages.empty()) << messages[0].utf8_string();
        EXPECT_EQ(emu.FormatTimeDate(), wxString::Format("10:%02d.00 (20/05/13)", run));
        EXPECT_EQ(Value(0, 0), 5);
        EXPECT_EQ(Value(0, 1), 10);
        EXPECT_DOUBLE_EQ(Value(0, 2), start + run + 10);
        // D1 equals the run number, so the clock and the stepping id move on before the program
        // runs, not after it.
        EXPECT_EQ(Value(0, 3), run);
        EXPECT_EQ(Value(0, 5), before) << "read before the run's outputs apply";
        EXPECT_DOUBLE_EQ(emulated(writtenRef).value, start + run + 10);
    }
}
