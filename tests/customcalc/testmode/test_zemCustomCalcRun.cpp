/*
 * Builds small cell sheets in emulation mode, turns them into a Lua program and checks what a run
 * leaves in cells, buffers, ids, alarms, logs and colours. Two roads lead to a run: a sheet filled
 * with Put goes through Compile and BuildScript, while RunScript takes program text directly,
 * usually with a function _lua_entry. A run collects its outputs in the test mode, and
 * ApplyOutputs or ApplyCellColours carries them over afterwards, so several tests look at both
 * moments. Error messages land in a vector through a replaced message handler. That handler, the
 * hooks and the CCALC state outlive a test, so the fixture sets and resets them around it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/formula/zemCustomCalcLibrary.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/rules/zemCustomCalcGridRules.h"
#include "customcalc/sheet/rules/zemCustomCalcPageRules.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcRun.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcClipboardBuffer.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetView.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "zemCalcEmuTime.h"
#include "zemCalcTestUnit.h"
#include "zemTestSupport.h"

extern "C"
{
#include <lua.h>
}

namespace
{
// Counts the two callbacks instead of acting on them, so a test can tell that a failed run asked
// for the halt exactly once. Tests that loop over cases set halts back to 0 before each run.
class View : public zemCustomCalcSheetView
{
public:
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
        // The CCALC state is shared by the tests of the process, so it is reset before the
        // fixture's own wiring and again in the destructor.
        zemResetCCALCState();
        // The handler answers wxOK at once, so no message box waits for a user. It captures this
        // and writes to messages; the one it replaces is kept to be put back before the fixture's
        // members go.
        previous = zemSetMessageHandler([this](const wxString& message, const wxString&, long) {
            messages.push_back(message);
            return wxOK;
        });
        validation.SetUnit(unit.Get());
        testMode.SetUnit(unit.Get());
        testMode.SetValidation(&validation);
        testMode.SetView(&view);
        testMode.SetEmuData(&emu);
        // The check for invalid values changes the statements made from the cells. It is off by
        // default here, and the tests about it, or about both forms of the program, switch it on
        // themselves.
        sheet.SetCheckInvalidValues(false);
        sheet.SetEmulationMode(true);
    }
    ~Run() override
    {
        // The message handler and the run-state hook are emptied or restored here because their
        // lambdas refer to this fixture and to locals of a test body. The locals are already gone
        // at this point, so no run may happen before the hook is cleared.
        zemSetMessageHandler(previous);
        zemSetCustomCalcRunStateHook({});
        zemResetCCALCState();
    }
    // Row and column count from 0 with the row first, so Put(0, 1, ...) fills B1 and Put(2, 0,
    // ...) fills A3. The text is stored as it stands; it becomes part of a program once Compile
    // and BuildScript have followed.
    zemCustomCalcCell* Put(int row, int column, const wxString& text)
    {
        zemCustomCalcCell* cell = sheet.CreateCell(row, column);
        cell->text = text;
        return cell;
    }
    // The page's validation road, then one run as switching emulation on does it.
    void Compile()
    {
        // Hands over the used cells together, then keeps the order validation, references,
        // compilation, code, alarm states. An error recorded for a cell on the way becomes a test
        // failure with the cell's name. No program runs here: the caller does that with
        // BuildScript.
        std::vector<zemCustomCalcCell*> cells;
        for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
            cells.push_back(&sheet.GetUsedCell(i));
        EXPECT_TRUE(testMode.ValidateCells(cells));
        EXPECT_TRUE(testMode.CheckCellReferences(cells));
        testMode.CompileAllCells();
        testMode.RegenerateCellCode();
        testMode.UpdateAlarmStates();
        for (const auto& e : testMode.GetCellErrors())
            ADD_FAILURE() << e.cellName.utf8_string() << ": " << e.message.utf8_string();
    }
    // A missing cell gives -1 instead of a null access, so a comparison with the expected value
    // fails with a readable number.
    double Value(int row, int column) const
    {
        const zemCustomCalcCell* cell = sheet.GetCell(row, column);
        return cell ? cell->value : -1;
    }

    // The order of these members matters: testMode takes the address of sheet, and validation and
    // emu take the address of testMode. Destruction goes the other way round, so the unit and the
    // sheet outlive the objects that point to them.
    zemCalcTestUnit unit;
    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcValidation validation{&testMode};
    zemCustomCalcEmuData emu{&testMode};
    View view;
    std::vector<wxString> messages;
    zemMessageHandler previous;
};

// Used to build a function body with an exact number of statements; a count of 0 or less gives an
// empty text.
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
    testMode.RunScript("x = 1\ny = 2\nz = = 3\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].StartsWith("LUA Error:\nLine 3: ")) << messages[0].utf8_string();
    EXPECT_EQ(view.halts, 1);

    messages.clear();
    // This text loads and fails inside a CCALC function, which got two arguments. Its message
    // carries no line prefix, hence the comparison with the whole text.
    testMode.RunScript("function _lua_entry()\n  CCALC.ABS(1, 2)\nend\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "LUA Error:\nABS - parameters");
    EXPECT_EQ(zemGetCCALCTestMode(), nullptr) << "the current test mode is cleared after the run";
}

// The error object a run ends with, whatever its type: the whole message box.
// Regression: an object that is no string or number showed "LUA Error:" and
// nothing after it.
TEST_F(Run, Errors_AnErrorObjectOfEveryTypeIsShown)
{
    // The common beginning of the cases with a __tostring metamethod. A case adds the function's
    // body and "end}))", which closes the function, the metatable, setmetatable and error in that
    // order.
    const char* const object = "setmetatable({}, {__tostring = function() ";
    const struct
    {
        std::string body;
        // The whole expected message, except where it ends in "use ": there it is a prefix,
        // because the limit's figure follows.
        const char* message;
    } cases[] = {
        {"error('text')", "LUA Error:\nLine 2: text"},
        {"error('text', 0)", "LUA Error:\ntext"},
        {"error(42)", "LUA Error:\nLine 2: 42"},
        {"error(42, 0)", "LUA Error:\n42"},
        {"error({})", "LUA Error:\n(error object is a table value)"},
        {"error(nil)", "LUA Error:\n(error object is a nil value)"},
        {"error(true)", "LUA Error:\n(error object is a boolean value)"},
        {"error(print)", "LUA Error:\n(error object is a function value)"},
        {std::string("error(") + object + "return 'custom' end}))", "LUA Error:\ncustom"},
        {std::string("error(") + object + "return 7 end}))", "LUA Error:\n7"},
        {std::string("error(") + object + "return {} end}))", "LUA Error:\n(error object is a table value)"},
        {std::string("error(") + object + "end}))", "LUA Error:\n(error object is a table value)"},
        {std::string("error(") + object + "error('inner') end}))", "LUA Error:\n(error object is a table value)"},
        // The metamethod runs under the run's instruction and memory limits.
        {std::string("error(") + object + "while true do end end}))", "LUA Error:\n(error object is a table value)"},
        {std::string("error(") + object + "local s = 'x' while true do s = s .. s end end}))",
         "LUA Error:\n(error object is a table value) (a run may use "},
        // After a refused allocation the metamethod does not run at all.
        {std::string("local big = {} pcall(function() local s = 'x' while true do s = s .. s end end) error(") +
             object + "return 'ran' end}))",
         "LUA Error:\nnot enough memory (a run may use "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.body);
        messages.clear();
        view.halts = 0;
        testMode.RunScript("function _lua_entry()\n  " + wxString(c.body) + "\nend\n");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].StartsWith(c.message)) << messages[0].utf8_string();
        // Together with the prefix test this demands equality: "LUA Error:\ntext" has 15
        // characters, so a message with anything added has another length. For an expectation
        // ending in "use " the message's length is compared with itself, which leaves the prefix
        // test alone to decide.
        EXPECT_EQ(wxString(c.message).EndsWith("use ") ? messages[0].length() : wxString(c.message).length(),
                  messages[0].length())
            << messages[0].utf8_string();
        EXPECT_EQ(view.halts, 1);
    }
}

TEST_F(Run, InstructionLimit_EndlessLoopAndTheBoundary)
{
    // The loop has an empty body and allocates nothing, so the instruction limit is what ends it.
    testMode.RunScript("function _lua_entry()\n  while true do end\nend\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].Find("Infinite loop protection triggered!"), wxNOT_FOUND) << messages[0].utf8_string();

    // The body: one LOADK per line and the RETURN; the limit holds for each
    // call (the chunk and the entry) on its own.
    for (int instructions : {ZEM_CCALC_INSTRUCTION_LIMIT, ZEM_CCALC_INSTRUCTION_LIMIT + 1})
    {
        messages.clear();
        // "local a" opens the function and needs no instruction, as its register is nil already.
        // With a limit of N, N - 1 assignments and the RETURN make N instructions and pass; one
        // assignment more makes N + 1 and must raise the message.
        testMode.RunScript("function _lua_entry()\nlocal a\n" + Repeated("a = 1\n", instructions - 1) + "end\n");
        EXPECT_EQ(messages.empty(), instructions == ZEM_CCALC_INSTRUCTION_LIMIT) << instructions;
    }
}

// A pcall around the loop caught the limit and looped on, newproxy's __gc
// ran with hooks off, and memory had no bound: each ran until killed.
TEST_F(Run, Limits_EscapesEndTheRunWithTheirMessage)
{
    const char* const loop = "Infinite loop protection triggered!";
    // Three kinds of ending are expected. The loop message comes from the instruction limit, and
    // "a nil value" shows that the function or library is absent, so the error comes before the
    // loop is entered. "not enough memory" comes from strings that grow by doubling or tripling:
    // 40 rounds of s .. s .. s would need 3^40 bytes, about 1.2e19, after very few instructions,
    // so counting instructions alone would come too late.
    const struct
    {
        const char* body;
        const char* message;
    } cases[] = {
        {"while true do pcall(function() while true do end end) end", loop},
        {"while true do pcall(function() while true do pcall(function() while true do end end) end end) end", loop},
        {"while true do xpcall(function() while true do end end, function() while true do end end) end",
         "attempt to call global 'xpcall' (a nil value)"},
        {"for i = 1, 1e9 do pcall(error, i) end", loop},
        {"local p = newproxy(true) getmetatable(p).__gc = function() while true do end end",
         "attempt to call global 'newproxy' (a nil value)"},
        {"coroutine.wrap(function() while true do end end)()", "attempt to index global 'coroutine' (a nil value)"},
        {"local s = 'x' while true do s = s .. s end", "not enough memory"},
        {"local s = 'x' for i = 1, 40 do s = s .. s .. s end", "not enough memory"},
        {"while true do pcall(function() local s = 'x' while true do s = s .. s end end) end", "not enough memory"},
        {"local t = {} for i = 1, 1e9 do t[i] = {} end", loop},
        // The runner of a long program's parts: each part has the limit,
        // and the parts a run may start are bounded by the program's size.
        {"cc_run_part(function() while true do end end)", loop},
        {"while true do pcall(cc_run_part, function() while true do end end) end", loop},
        {"local f = function() end for i = 1, 1e9 do cc_run_part(f) end", loop},
        {"local function deeper() cc_run_part(deeper) end deeper()", loop},
        {"cc_run_part(function() local s = 'x' while true do s = s .. s end end)", "not enough memory"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.body);
        messages.clear();
        view.halts = 0;
        testMode.RunScript(wxString("function _lua_entry()\n  ") + c.body + "\nend\n");
        ASSERT_EQ(messages.size(), 1u);
        // The text is searched for anywhere in the message, since a position or a note about the
        // limit may stand around it.
        EXPECT_NE(messages[0].Find(c.message), wxNOT_FOUND) << messages[0].utf8_string();
        EXPECT_EQ(view.halts, 1);
    }
    // However many parts a long text may start, they nest only a few deep.
    messages.clear();
    // The Lua comment of 100,000 characters is padding: it adds no instruction but makes the
    // program long enough to be allowed many parts. The same recursion ended with the loop message
    // in the short text above; here the depth of nesting must stop it first.
    testMode.RunScript("-- " + wxString('x', 100000) +
                       "\nfunction _lua_entry()\n  local function deeper() cc_run_part(deeper) end deeper()\nend\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].Find("C stack overflow"), wxNOT_FOUND) << messages[0].utf8_string();
    // A program within the budget runs as before.
    messages.clear();
    testMode.RunScript("function _lua_entry()\n  local t = {} for i = 1, 20000 do t[i] = i end\nend\n");
    // The text after << is evaluated when the expectation fails, and then messages holds at least
    // one entry. That makes messages[0] usable here and in the same pattern further down, although
    // the vector is empty when the test passes.
    EXPECT_TRUE(messages.empty()) << messages[0].utf8_string();
}

// The base library kept dofile, loadfile and loadstring: a sheet's program
// run on the PC read and ran any file, or code it put together.
TEST_F(Run, Sandbox_NoFileOrCodeLoaderIsLeftAndTheBaseFunctionsStay)
{
    // The file exists and raises an error of its own when run. A loader that still worked would
    // therefore show "the file ran" instead of the expected message, and could not pass by failing
    // to find the file.
    zemTempDir dir;
    const wxString path = dir.File("outside.lua");
    const std::string text = "error(\"the file ran\")\n";
    zemWriteBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
    const struct
    {
        wxString call;
        // A plain function is missed when it is called, a library such as io or os when its table
        // is indexed, hence the two wordings.
        const char* message;
    } cases[] = {
        {"dofile(\"" + path + "\")", "attempt to call global 'dofile' (a nil value)"},
        {"loadfile(\"" + path + "\")()", "attempt to call global 'loadfile' (a nil value)"},
        {"loadstring(\"error('built')\")()", "attempt to call global 'loadstring' (a nil value)"},
        {"load(function() return nil end)", "attempt to call global 'load' (a nil value)"},
        {"io.open(\"" + path + "\")", "attempt to index global 'io' (a nil value)"},
        {"os.remove(\"" + path + "\")", "attempt to index global 'os' (a nil value)"},
        {"require(\"outside\")", "attempt to call global 'require' (a nil value)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call.utf8_string());
        messages.clear();
        testMode.RunScript("function _lua_entry()\n  " + c.call + "\nend\n");
        ASSERT_EQ(1u, messages.size());
        EXPECT_NE(wxNOT_FOUND, messages[0].Find(c.message)) << messages[0].utf8_string();
    }
    messages.clear();
    // Calls pairs, tostring, assert and type in one program; if one of them were absent, the call
    // would raise an error and leave a message.
    testMode.RunScript("function _lua_entry()\n  local t = {}\n  for k, v in pairs({1}) do t[k] = tostring(v) end\n"
                       "  assert(type(t[1]) == \"string\")\nend\n");
    EXPECT_TRUE(messages.empty()) << messages[0].utf8_string();
}

TEST_F(Run, Globals_IdTablesOnlyWithIdsAndResultsBackInTheCells)
{
    Put(0, 0, "5");
    Put(0, 1, "=A1*2");
    Put(0, 2, "=TRUE + 1");
    Compile();
    // -1 is LUA_TNONE, which lua_type does not return for a value just pushed. If the hook did not
    // run, the comparisons below fail instead of passing by chance.
    int idTable = -1, alarmTable = -1;
    // The hook looks at the globals inside the run's own state. It pushes two values and pops two,
    // so the stack is left as it was found. It stays installed for the second BuildScript further
    // down and writes the same two locals again.
    zemSetCustomCalcRunStateHook([&](lua_State* L) {
        lua_getglobal(L, "gl_ccidval");
        idTable = lua_type(L, -1);
        lua_getglobal(L, "gl_ccalarmval");
        alarmTable = lua_type(L, -1);
        lua_pop(L, 2);
    });
    // Given true, BuildScript also runs the program, and nullptr means that the text is not
    // wanted. The cell values checked below come from this run.
    testMode.BuildScript(nullptr, true);
    EXPECT_TRUE(messages.empty()) << messages[0].utf8_string();
    EXPECT_EQ(idTable, LUA_TNIL);
    EXPECT_EQ(alarmTable, LUA_TNIL);
    EXPECT_EQ(Value(0, 0), 5);
    EXPECT_EQ(Value(0, 1), 10);
    EXPECT_EQ(Value(0, 2), 2) << "TRUE is 1";

    // A2 is the first cell to name an id. Compile then adds an emulated id for it, and the run
    // must have a gl_ccidval table where it had nil before.
    Put(1, 0, "=GETIDVAL(id_tpv_cycle_time)");
    Compile();
    testMode.BuildScript(nullptr, true);
    EXPECT_EQ(idTable, LUA_TTABLE);
    EXPECT_EQ(Value(1, 0), testMode.EmulatedIds().at(0).value);

    // A failed run leaves the values of the last good one.
    testMode.RunScript("function _lua_entry() gl_cc_tab[1] = 99 error('stop') end");
    // The program overwrites entry 1, which is A1, before it raises the error. Results go back to
    // the cells after a good run, so the 99 is dropped and the 5 stays.
    EXPECT_EQ(Value(0, 0), 5);
}

TEST_F(Run, Outputs_RWBufferIdsAlarmsAndLogEvents)
{
    zemCustomCalcEmuRWBuffer zero, one;
    zero.bufferNumber = 0;
    zero.usedValues = {{0, 0}, {0, 0}};
    one.bufferNumber = 1;
    one.usedValues = zero.usedValues;
    // The buffers are stored in the reverse order of their numbers. A lookup by position instead
    // of by bufferNumber would then write into the wrong one.
    testMode.EmulatedRWBuffers() = {one, zero};
    zemCustomCalcEmuLog log;
    log.logSetupName = "Event Log";
    testMode.EmulatedLogs().push_back(log);
    // The id and the alarm share number 7 and element 1. SETALARM below names both and the alarm's
    // mask 4, and its third argument, 12, ends up as the id's value.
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

    // The buffers have two columns and the numbers 0 and 1, so column 5 and program buffer 3 do
    // not exist. Writing there must neither raise an error nor change a value. The call with
    // 'event log' must not lead to a second record either.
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
    // Up to here the writes, events and alarm states are waiting in the test mode's lists. This
    // call moves them into the emulated objects, and the lists checked at the end must be empty,
    // or the next call would apply them again.
    testMode.ApplyOutputs();
    const auto& buffers = testMode.EmulatedRWBuffers();
    EXPECT_EQ(buffers[1].usedValues[0][0], 15.3) << "buffer 1 of the program is buffer number 0";
    EXPECT_EQ(buffers[0].usedValues, zero.usedValues);
    const zemCustomCalcEmuLog& events = testMode.EmulatedLogs()[0];
    ASSERT_EQ(events.records.size(), 1u) << "one record for two events of one log";
    EXPECT_EQ(events.records[0].recordNumber, 0u);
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
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 6; ++column)
            Put(row, column, "1");
    // The colour the cells start with. Pure red has a green byte of 0 and white one of 255, so in
    // the checks below byte 1 tells a red cell from one left alone.
    const uint8_t white[3] = {255, 255, 255};
    // Column 2..5, rows 3..9 from 1, corners given crosswise, twice over.
    const wxString paint = "function _lua_entry()\n"
                           "  CCALC.SETCELLBGCOL(255, 0, 0, 2, 9, 5, 3)\n"
                           "  CCALC.SETCELLBGCOL(0, 255, 0, 2, 3, 2, 3)\n"
                           "end\n";
    // The first request has the corners column 2, row 9 and column 5, row 3, so it must be sorted
    // into a rectangle first. The second covers B3 alone, which is GetCell(2, 1) counted from 0.
    testMode.RunScript(paint);
    testMode.ApplyCellColours();
    EXPECT_EQ(view.redraws, 1);
    EXPECT_EQ(sheet.GetCell(2, 1)->cellColour[1], 255) << "the later request wins";
    EXPECT_EQ(sheet.GetCell(8, 4)->cellColour[0], 255);
    EXPECT_EQ(sheet.GetCell(8, 4)->cellColour[1], 0);
    EXPECT_EQ(sheet.GetCell(1, 1)->cellColour[1], 255) << "row 2 is outside";
    EXPECT_EQ(sheet.GetCell(8, 5)->cellColour[1], 255) << "column 6 is outside";

    // A run without requests paints nothing. Applying it puts back the saved colours, which must
    // be those from before the first request, and empties the list: B3 was painted twice and must
    // come out white, not red.
    testMode.RunScript("function _lua_entry() end");
    testMode.ApplyCellColours();
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 6; ++column)
            EXPECT_TRUE(std::equal(white, white + 3, sheet.GetCell(row, column)->cellColour)) << row << "," << column;
    EXPECT_TRUE(testMode.SavedColours().empty());
}

// Each request walked every position of its corners, cells or not: a sheet
// of 1,000 such calls took 9.6 s and 190 MB a run.
TEST_F(Run, CellColours_RequestsReachOnlyTheCellsThatExist)
{
    // Records at A1, D3 and ALL1000 (from 1: column, row).
    const std::pair<int, int> records[] = {{1, 1}, {4, 3}, {1000, 1000}};
    // The pairs hold the column first while Put takes the row first, hence the swap. Column 1000
    // is ALL because 1 * 676 + 12 * 26 + 12 = 1000.
    for (const auto& r : records)
        Put(r.second - 1, r.first - 1, "1");
    // The corners are column, row, column, row as SETCELLBGCOL takes them. Corners beyond the
    // sheet are cut down to it, as with -50 and 200000, and reversed ones are sorted, while the
    // request with -1 colours nothing. "1, 1, 3, 999" misses D3 because D is column 4.
    const struct
    {
        const char* corners;
        std::vector<std::pair<int, int>> coloured;
    } cases[] = {
        {"1, 1, 1000, 1000", {{1, 1}, {4, 3}, {1000, 1000}}},
        {"-50, -50, 200000, 200000", {{1, 1}, {4, 3}, {1000, 1000}}},
        {"1000, 1000, 2, 2", {{4, 3}, {1000, 1000}}},
        {"4, 3, 4, 3", {{4, 3}}},
        {"1, 1, 3, 999", {{1, 1}}},
        {"1001, 1, 5000, 5000", {}},
        {"-1, 1, 1000, 1000", {}},
        {"0, 0, 0, 0", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.corners);
        messages.clear();
        testMode.RunScript(wxString("function _lua_entry() CCALC.SETCELLBGCOL(255, 0, 0, ") + c.corners + ") end");
        ASSERT_TRUE(messages.empty()) << messages[0].utf8_string();
        testMode.ApplyCellColours();
        // One saved colour for each existing cell that was painted: the request over 1000 by 1000
        // positions saves 3 entries, not a million.
        EXPECT_EQ(testMode.SavedColours().size(), c.coloured.size());
        for (const auto& r : records)
        {
            const bool red = std::find(c.coloured.begin(), c.coloured.end(), r) != c.coloured.end();
            EXPECT_EQ(sheet.GetCell(r.second - 1, r.first - 1)->cellColour[1], red ? 0 : 255)
                << r.first << "," << r.second;
        }
        // With no run in between there are no new requests, so this call takes the colours off
        // again and the next case starts with white cells.
        testMode.ApplyCellColours();
    }
}

// A failed run's colours were applied all the same, and nothing bounded what
// the requests of one run covered.
TEST_F(Run, CellColours_NoneAfterAFailedRunOrPastTheLimit)
{
    // 2,000 records: a request over the whole sheet covers 2,000 cells, so
    // 500 of them are the limit.
    for (int row = 0; row < 200; ++row)
        for (int column = 0; column < 10; ++column)
            Put(row, column, "1");
    // 200 rows of 10 columns. 500 requests cover 500 * 2000 = 1,000,000 cells and fit exactly; 501
    // cover 1,002,000 and end the run with the message. The corners span a million positions, but
    // the existing cells are what counts.
    const uint64_t perRequest = 2000;
    for (uint64_t requests : {ZEM_CCALC_COLOUR_LIMIT / perRequest, ZEM_CCALC_COLOUR_LIMIT / perRequest + 1})
    {
        SCOPED_TRACE(requests);
        messages.clear();
        view.halts = 0;
        testMode.RunScript(wxString::Format("function _lua_entry()\n"
                                            "  for i = 1, %llu do CCALC.SETCELLBGCOL(0, 0, 255, 1, 1, 1000, 1000) end\n"
                                            "end\n",
                                            static_cast<unsigned long long>(requests)));
        const bool fits = requests * perRequest <= ZEM_CCALC_COLOUR_LIMIT;
        ASSERT_EQ(messages.size(), fits ? 0u : 1u);
        if (!fits)
        {
            EXPECT_EQ(messages[0], "LUA Error:\nThe cell colours the run asks for cover more than 1000000 cells.");
            EXPECT_EQ(view.halts, 1);
            EXPECT_TRUE(testMode.ColourRequests().empty());
        }
        testMode.ApplyCellColours();
        // J200 is the last cell of the sheet. Blue has a red byte of 0 and white one of 255, so
        // byte 0 shows whether the requests were applied.
        EXPECT_EQ(sheet.GetCell(199, 9)->cellColour[0], fits ? 0 : 255);
        testMode.ApplyCellColours();
    }

    // A run that fails after its requests leaves the colours of the last good run.
    sheet.Clear();
    Put(0, 0, "SETCELLBGCOL(255, 0, 0, 1, 1, 1000, 1000)");
    Put(0, 1, "=5");
    Compile();
    // No call of ApplyCellColours follows, yet B1 must be red afterwards: a run through
    // BuildScript applies the colours itself, unlike RunScript.
    testMode.BuildScript(nullptr, true);
    ASSERT_TRUE(messages.empty() || messages.size() == 1u);
    messages.clear();
    EXPECT_EQ(sheet.GetCell(0, 1)->cellColour[1], 0) << "the good run colours";
    Put(0, 2, "SETCELLBGCOL(0, 255, 0, 1, 1, 1000, 1000)");
    Put(0, 3, "=6");
    // D1's statement is replaced by an error, while C1 keeps its request for green. The run thus
    // fails with a request already made, which is the case to be tested.
    const zemCustomCalcStatementHook before =
        zemSetCustomCalcStatementHook([](const zemCustomCalcCell& cell, wxString& statement) {
            if (cell.column == 3)
                statement = "error('stop')\n";
        });
    Compile();
    testMode.BuildScript(nullptr, true);
    // The fixture's destructor does not touch this hook, so the test puts the former one back
    // itself. It does so before the next ASSERT, which could leave the function early and let the
    // hook act on later tests.
    zemSetCustomCalcStatementHook(before);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].Find("stop"), wxNOT_FOUND) << messages[0].utf8_string();
    const uint8_t* colour = sheet.GetCell(0, 1)->cellColour;
    EXPECT_EQ(colour[0], 255);
    EXPECT_EQ(colour[1], 0) << "the failed run's green is not applied";
    EXPECT_TRUE(testMode.ColourRequests().empty());
}

TEST_F(Run, RWBufferCells_StartValuesFromTheBuffer)
{
    // Sheet row 0 is the anchor line and column 0 shows the row index, so both shift the data by
    // one. Cell (1, 1) reads the column columnList[0] = 1 and the row firstRow + 0 = 1, that is
    // usedValues[1][1] = 11; cell (2, 1) reads the row below it, 12.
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
    auto cell = [&](int row, int column) {
        zemCustomCalcCell c;
        c.kind = zemCustomCalcCell::KIND_RW_BUFFER;
        c.row = uint16_t(row);
        c.column = uint16_t(column);
        return testMode.GetRWBufferCellValue(c);
    };
    // 1e38 is the value that marks a cell without a valid number. It is expected here and for the
    // positions outside the block or the buffer.
    EXPECT_EQ(cell(0, 1), 1e38) << "anchor line";
    EXPECT_EQ(cell(1, 0), 1) << "row index";
    EXPECT_EQ(cell(1, 1), 11);
    EXPECT_EQ(cell(2, 1), 12);
    EXPECT_EQ(cell(3, 1), 1e38) << "past the buffer";
    EXPECT_EQ(cell(1, 2), 1e38) << "past the shown columns";
    // The block still asks for number 2. Renumbering the one buffer shows that it is found by its
    // number, not by its place in the vector.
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
    // Three formulas name two ids, one of them twice, and an id must be listed once.
    ASSERT_EQ(testMode.EmulatedIds().size(), 2u);
    // Finds an entry by id number and element. The first entry is returned when nothing matches,
    // so that there is a reference to return; the ASSERT_NE below notices when both lookups end on
    // the same entry.
    auto emulated = [&](const zemIdReference& ref) -> zemCustomCalcEmuId& {
        for (zemCustomCalcEmuId& e : testMode.EmulatedIds())
            if (e.idNumber == ref.GetIdNumber() && e.element == ref.GetElementIndex())
                return e;
        return testMode.EmulatedIds()[0];
    };
    zemCustomCalcEmuId& id = emulated(steppingRef);
    ASSERT_NE(&id, &emulated(writtenRef));
    // With equal upper and lower steps the id moves by exactly 1 in a step, which makes the
    // expected values computable.
    id.settings.isStatic = false;
    id.settings.stepHigh = id.settings.stepLow = 1;
    const double start = id.value;
    const double writtenStart = emulated(writtenRef).value;

    // The clock starts at 10:00 on 20 May 2013 and moves 60 seconds a step, so D1 shows 1, 2 and
    // 3.
    emu.SetTimeDate(zemEmuTime(13, 5, 20, 10));
    emu.SetTimeStepOptions(true, false, 60, zemCustomCalcEmuData::STEP_SECONDS);
    // Switching emulation on: one run without stepping, its outputs dropped.
    testMode.BuildScript(nullptr, true);
    testMode.ClearPendingOutputs();
    // C1 is the id's start value plus B1, and B1 is 5 * 2 = 10. The id written by E1 keeps its old
    // value because the pending outputs were cleared.
    EXPECT_EQ(Value(0, 2), start + 10);
    EXPECT_EQ(emulated(writtenRef).value, writtenStart);

    for (int run = 1; run <= 3; ++run)
    {
        SCOPED_TRACE(run);
        const double before = emulated(writtenRef).value;
        // The step moves the ids and the clock first, then runs the program, then applies its
        // outputs. In run 1, C1 is therefore start + 11 and F1 still shows the old value of the
        // written id; in run 2, C1 is start + 12 and F1 shows start + 11.
        testMode.RunEmulationStep();
        EXPECT_TRUE(messages.empty()) << messages[0].utf8_string();
        EXPECT_EQ(emu.FormatTimeDate(), wxString::Format("10:%02d.00 (20/05/13)", run));
        EXPECT_EQ(Value(0, 0), 5);
        EXPECT_EQ(Value(0, 1), 10);
        EXPECT_DOUBLE_EQ(Value(0, 2), start + run + 10);
        EXPECT_EQ(Value(0, 3), run);
        EXPECT_EQ(Value(0, 5), before) << "read before the run's outputs apply";
        EXPECT_DOUBLE_EQ(emulated(writtenRef).value, start + run + 10);
    }
}

TEST_F(Run, MinusBeforeANegativeNumber_SubtractsEverywhere)
{
    // "A1 - -5" used to come out as "cc_tab[1] --5": a Lua comment, so the
    // cell read A1, and inside conditions and copied arguments the comment
    // swallowed the closing text and the program did not load.
    const struct
    {
        int column;
        const char* text;
        double value;
    } cells[] = {
        {1, "=A1 - -5", 15},
        {2, "=5--3", 8},
        {3, "=A1--5", 15},
        {4, "=ABS(A1 - -5) - -1", 16},
        {5, "IF (A1 - -5 > 14) THEN =1 ELSE =2", 1},
        {6, "IF (A1 > -5) THEN =A1 - -1", 11},
    };
    // The guard for invalid values wraps the statements in further code with copied arguments, so
    // the same cells must load and compute with it and without it.
    for (bool check : {false, true})
    {
        sheet.SetCheckInvalidValues(check);
        Put(0, 0, "10");
        for (const auto& c : cells)
            Put(0, c.column, c.text);
        Put(1, 0, "SETRWBUFCELL(1, 0, 0, A1 - -5)");
        // Nothing is compared for this cell; its last argument, 2 - -1, must merely not keep the
        // program from loading.
        Put(1, 1, "SETCELLBGCOL(250, 80, 80, 1, 1, 1, 2 - -1)");
        Compile();
        testMode.BuildScript(nullptr, true);
        ASSERT_TRUE(messages.empty()) << check << ": " << messages[0].utf8_string();
        for (const auto& c : cells)
            EXPECT_EQ(Value(0, c.column), c.value) << check << ": " << c.text;
        // The write is still pending and can be read from the list: 10 - -5 = 15. Without the
        // clearing below, the second round would be open to finding this entry as well.
        ASSERT_EQ(testMode.RWBufferWrites().size(), 1u) << check;
        EXPECT_EQ(testMode.RWBufferWrites()[0].value, 15) << check;
        testMode.ClearPendingOutputs();
    }
}

TEST_F(Run, ListCallsOverLargeRanges_LoadAndCompute)
{
    // A call of 246 or more values was "function or expression too complex":
    // the program did not load.
    for (int row = 0; row < 300; ++row)
        Put(row, 0, wxString::Format("%d", row + 1));
    // The sum of 1 to 300 is 300 * 301 / 2 = 45150. The average takes one more value, 1, so B2 is
    // 2 * 45151 / 301, about 300.007. That is just above 300, so MAX in B3 must pick B2 and not
    // the last cell of the range. MIN starts at A2 and gives 2.
    Put(0, 1, "=SUM(A1:A300)");
    Put(1, 1, "=AVERAGE(A1:A300; 1) * 2");
    Put(2, 1, "=B1 - MAX(A1:A300; B2)");
    Put(3, 1, "SETRWBUFCELL(1, 0, 0, MIN(A2:A300))");
    for (bool check : {false, true})
    {
        sheet.SetCheckInvalidValues(check);
        Compile();
        wxString program;
        // Without the second argument BuildScript just delivers the text, which CheckScript loads;
        // the run follows separately.
        testMode.BuildScript(&program);
        EXPECT_TRUE(testMode.CheckScript(program)) << check;
        testMode.BuildScript(nullptr, true);
        ASSERT_TRUE(messages.empty()) << check << ": " << messages[0].utf8_string();
        EXPECT_EQ(Value(0, 1), 45150) << check;
        EXPECT_DOUBLE_EQ(Value(1, 1), 2 * 45151.0 / 301) << check;
        EXPECT_DOUBLE_EQ(Value(2, 1), 45150 - 2 * 45151.0 / 301) << check;
        ASSERT_EQ(testMode.RWBufferWrites().size(), 1u) << check;
        EXPECT_EQ(testMode.RWBufferWrites()[0].value, 2) << check;
        testMode.ClearPendingOutputs();
    }
}

TEST_F(Run, CheckScript_NamesTheCellsWhoseStatementsDoNotLoad)
{
    Put(0, 0, "5");
    Put(0, 1, "SETIDVAL(id_tpv_cycle_time, A1)");
    Compile();
    wxString program;
    testMode.BuildScript(&program);
    EXPECT_TRUE(testMode.CheckScript(program));
    EXPECT_TRUE(testMode.GetCellErrors().empty());
    const wxString good = program;

    // A statement that reached the program without a check of its own, as
    // "SETIDVAL(id, 5)+3" did.
    sheet.GetCell(0, 1)->text = "SETIDVAL(id_tpv_cycle_time, A1)+3";
    testMode.SetCodeStale(true);
    testMode.BuildScript(&program);
    EXPECT_FALSE(testMode.CheckScript(program));
    ASSERT_EQ(testMode.GetCellErrors().size(), 1u);
    EXPECT_EQ(testMode.GetCellErrors()[0].cellName, "B1");
    EXPECT_TRUE(testMode.GetCellErrors()[0].message.StartsWith("Error: The cell's Lua statement does not load: Line "))
        << testMode.GetCellErrors()[0].message.utf8_string();

    // A program no single statement spoils: the interpreter's message alone.
    sheet.GetCell(0, 1)->text = "SETIDVAL(id_tpv_cycle_time, A1)";
    testMode.SetCodeStale(true);
    testMode.BuildScript(&program);
    // Shows that the cell is back to its earlier state, so the error below comes from the added
    // "end" and from no cell.
    EXPECT_EQ(program, good);
    // CheckScript adds to the recorded errors, so B1's entry is removed before the count of one is
    // tested again.
    testMode.ClearCellErrors();
    EXPECT_FALSE(testMode.CheckScript(good + "end\n"));
    ASSERT_EQ(testMode.GetCellErrors().size(), 1u);
    EXPECT_EQ(testMode.GetCellErrors()[0].cellName, "");
    EXPECT_TRUE(testMode.GetCellErrors()[0].message.StartsWith("Error: The LUA script does not load: Line "))
        << testMode.GetCellErrors()[0].message.utf8_string();
}

TEST_F(Run, InvalidValueCheck_RangeCellsAreLeftToTheListCalls)
{
    // A statement under the guard over every cell it reads tested the cells
    // of ranges too, so one invalid cell in B1:B3 made the whole cell invalid.
    sheet.SetCheckInvalidValues(true);
    Put(0, 0, "-2");
    Put(0, 1, "1");
    Put(1, 1, "1e38");
    Put(2, 1, "3");
    Put(0, 2, "=SUM(ABS(A1)+1; B1:B3)");
    Put(1, 2, "=SUM(B1:B3; 2)");
    Put(2, 2, "=SUM(ABS(A1)+1; B2)");
    Compile();
    testMode.BuildScript(nullptr, true);
    ASSERT_TRUE(messages.empty()) << messages[0].utf8_string();
    // ABS(-2) + 1 is 3, and the range adds 1 and 3 while B2 with 1e38 is passed over: 7. C2 adds 2
    // to the same range and gives 6. C3 names B2 by itself, not as part of a range, and so becomes
    // invalid.
    EXPECT_EQ(Value(0, 2), 7);
    EXPECT_EQ(Value(1, 2), 6);
    EXPECT_EQ(Value(2, 2), 1e38) << "a single invalid cell still makes the cell invalid";
}

TEST_F(Run, RWBufferValues_OneLayoutFromTheStoredBlockToTheProgramTheGridAndTheCopy)
{
    // The page laid stored values out row by row, while the test mode,
    // SETRWBUFCELL and the emulation dialog index them column by column and
    // the renderer and the copy read them row by row: a shown-again sheet
    // read transposed values or none at all.
    constexpr uint32_t ROWS = 3, COLUMNS = 5;
    zemSetupData* setup = unit.Get()->GetSetupData();
    auto* def = dynamic_cast<zemBuffersBlock*>(setup->CreateBlock(zemMakeTag("RWBF")));
    ASSERT_NE(nullptr, def);
    def->SetBufferNumber(0);
    def->SetBufferName("Buf");
    def->SetRows(ROWS);
    def->SetColumns(COLUMNS);
    std::vector<zemBufferColumn> columns(COLUMNS);
    for (zemBufferColumn& c : columns)
        c.type = 1, c.size = 8;
    def->SetColumnList(columns);
    ASSERT_TRUE(setup->AddBlock(def));

    // The stored sheet: initial value 10 x column + row.
    std::unique_ptr<zemCustomCalcBlock> stored(
        dynamic_cast<zemCustomCalcBlock*>(setup->CreateBlock(zemMakeTag("CCAL"))));
    ASSERT_NE(nullptr, stored);
    // This local hides the fixture's emu for the rest of the test.
    zemCustomCalcEmuRWBuffer emu;
    emu.bufferNumber = 0;
    emu.referenceCount = 1;
    emu.initialValues.assign(COLUMNS, std::vector<double>(ROWS));
    // The outer index is the column and the inner one the row. The value names its place, so
    // column 4, row 2 holds 42, and with 3 rows and 5 columns a transposed layout cannot give the
    // same picture.
    for (uint32_t c = 0; c < COLUMNS; ++c)
        for (uint32_t r = 0; r < ROWS; ++r)
            emu.initialValues[c][r] = 10 * c + r;
    stored->emuRWBuffers.push_back(emu);
    // The block has grown since it was created, so the cached size is dropped before it is used to
    // allocate the image that WriteImage fills.
    stored->ResetCachedSize();
    std::vector<uint8_t> image(stored->GetCachedSize());
    stored->WriteImage(image.data());
    // The record: buffer number, rows, values per row, then row by row.
    std::vector<uint8_t> record = {0, 0, 0, 0, 0, ROWS, 0, 0, 0, COLUMNS};
    for (uint32_t r = 0; r < ROWS; ++r)
        for (uint32_t c = 0; c < COLUMNS; ++c)
        {
            // Appends the double's bits with the highest byte first. Copying them into an integer
            // and shifting gives the same bytes whatever the byte order of the machine.
            const double v = 10 * c + r;
            uint64_t bits = 0;
            std::memcpy(&bits, &v, 8);
            for (int shift = 56; shift >= 0; shift -= 8)
                record.push_back(uint8_t(bits >> shift));
        }
    // Searching the whole image keeps the test independent of where in the block the record
    // stands.
    EXPECT_NE(std::search(image.begin(), image.end(), record.begin(), record.end()), image.end());
    std::unique_ptr<zemCustomCalcBlock> read(dynamic_cast<zemCustomCalcBlock*>(setup->CreateBlock(zemMakeTag("CCAL"))));
    ASSERT_TRUE(read && read->ReadImage(image.data(), image.size()));

    // Shown again: the page applies the buffer's definition.
    std::vector<zemCustomCalcEmuRWBuffer> buffers = read->emuRWBuffers;
    EXPECT_EQ(0, zemCustomCalcApplyBufferDefinitions(buffers, setup));
    testMode.EmulatedRWBuffers() = buffers;
    zemCustomCalcRWBufBlock block;
    block.name = "Buf";
    block.bufferNumber = 0;
    block.rowCount = ROWS;
    block.columnList = {0, 1, 2, 3, 4};
    sheet.RWBufBlocks().push_back(block);
    // One line more than the buffer has rows: sheet row 0 is the block's anchor line, and buffer
    // row r stands on sheet row r + 1.
    for (uint32_t r = 0; r <= ROWS; ++r)
        for (uint32_t c = 0; c < COLUMNS; ++c)
        {
            zemCustomCalcCell* cell = Put(int(r), int(c), "Buf");
            cell->kind = zemCustomCalcCell::KIND_RW_BUFFER;
            cell->blockIndex = 0;
        }
    Put(5, 0, "SETRWBUFCELL(1, 4, 2, 99)");
    Put(6, 0, "=E4 * 2"); // buffer column 4, row 2
    Put(7, 0, "=B2");     // buffer column 1, row 0
    Compile();
    testMode.BuildScript(nullptr, true);
    ASSERT_TRUE(messages.empty()) << messages[0].utf8_string();
    // E4 is buffer column 4, row 2, so 42 * 2 = 84: the run's own SETRWBUFCELL of 99 is not
    // visible to it yet. After ApplyOutputs the next run reads 99 and gives 198.
    EXPECT_EQ(Value(6, 0), 84);
    EXPECT_EQ(Value(7, 0), 10);
    testMode.ApplyOutputs();
    EXPECT_EQ(testMode.EmulatedRWBuffers()[0].usedValues[4][2], 99);
    testMode.BuildScript(nullptr, true);
    EXPECT_EQ(Value(6, 0), 198);

    // Drawn and copied: the value SETRWBUFCELL wrote, and one stored.
    zemCustomCalcGridRules::CellContext context;
    context.emulation = true;
    context.rwBlocks = &sheet.RWBufBlocks();
    context.emuBuffers = &testMode.EmulatedRWBuffers();
    EXPECT_EQ(zemCustomCalcGridRules::CellContent(*sheet.GetCell(3, 4), 3, 4, "Buf", context), "99.00000");
    EXPECT_EQ(zemCustomCalcGridRules::CellContent(*sheet.GetCell(1, 1), 1, 1, "Buf", context), "10.00000");
    EXPECT_EQ(
        zemCustomCalcClipboardBuffer::AccessCellText(sheet, &testMode.EmulatedRWBuffers(), *sheet.GetCell(3, 4), 3, 4),
        "99.00000");
    // Sheet row 2 and column 3 are buffer row 1 and column 3, whose stored value is 10 * 3 + 1 =
    // 31.
    EXPECT_EQ(
        zemCustomCalcClipboardBuffer::AccessCellText(sheet, &testMode.EmulatedRWBuffers(), *sheet.GetCell(2, 3), 2, 3),
        "31.00000");
}

namespace
{
// Lets the tests write full years; zemEmuTime takes the years since 2000, so 2012 becomes 12.
zemCustomCalcTimeDate At(int year, int month, int day, int hours, int minutes, int seconds = 0)
{
    return zemEmuTime(year - 2000, month, day, hours, minutes, seconds);
}
} // namespace

TEST_F(Run, EmulatedLogs_EveryPeriodLogsAfterAStoreAndReload)
{
    // The page stored the period as type | option << 8, so every log with an
    // option (daily, weekly, monthly, ...) logged nothing.
    zemSetupData* setup = unit.Get()->GetSetupData();
    auto* def = dynamic_cast<zemLogBlock*>(setup->CreateBlock(zemMakeTag("LOGS")));
    ASSERT_NE(nullptr, def);
    def->setupName = "Period Log";
    def->numberOfRecords = 10;
    ASSERT_TRUE(setup->AddBlock(def));
    std::unique_ptr<zemCustomCalcBlock> stored(
        dynamic_cast<zemCustomCalcBlock*>(setup->CreateBlock(zemMakeTag("CCAL"))));
    ASSERT_NE(nullptr, stored);
    zemCustomCalcEmuLog log;
    log.logSetupName = "Period Log";
    log.referenceCount = 1;
    stored->emuLogs.push_back(log);
    stored->ResetCachedSize();
    std::vector<uint8_t> image(stored->GetCachedSize());
    // The image is written once, before a period is set in the log's definition. In the loop the
    // period must therefore come from the definition, applied after reading, and not from the
    // stored block.
    stored->WriteImage(image.data());

    // The weekly and longer periods begin at this hour. It is asked from the emulation instead of
    // being written into the table as a number.
    const int c = emu.GetContractHour();
    const zemCustomCalcTimeDate start = At(2012, 2, 15, 10, 7, 30); // a Wednesday
    // The third member is the first moment after start at which the period is due. The option
    // selects the hour for type 15, the weekday for 16 and the day of the month for 17: option 6
    // gives 06:00 on the 16th, since 10:07 is already past it, and option 29 finds the leap day of
    // 2012.
    const struct
    {
        uint8_t type, option;
        zemCustomCalcTimeDate first;
    } periods[] = {
        {1, 0, At(2012, 2, 15, 10, 7, 31)}, {2, 0, At(2012, 2, 15, 10, 8)},  {3, 0, At(2012, 2, 15, 10, 8)},
        {4, 0, At(2012, 2, 15, 10, 10)},    {5, 0, At(2012, 2, 15, 10, 10)}, {6, 0, At(2012, 2, 15, 10, 15)},
        {7, 0, At(2012, 2, 15, 10, 20)},    {8, 0, At(2012, 2, 15, 10, 30)}, {9, 0, At(2012, 2, 15, 11, 0)},
        {10, 0, At(2012, 2, 15, 12, 0)},    {11, 0, At(2012, 2, 15, 12, 0)}, {12, 0, At(2012, 2, 15, 12, 0)},
        {13, 0, At(2012, 2, 15, 16, 0)},    {14, 0, At(2012, 2, 15, 12, 0)}, {15, 6, At(2012, 2, 16, 6, 0)},
        {16, 2, At(2012, 2, 20, c, 0)},     {17, 1, At(2012, 3, 1, c, 0)},   {17, 29, At(2012, 2, 29, c, 0)},
        {18, 1, At(2012, 4, 1, c, 0)},      {19, 1, At(2013, 1, 1, c, 0)},
    };
    for (const auto& p : periods)
    {
        SCOPED_TRACE(testing::Message() << "type " << int(p.type) << " option " << int(p.option));
        // The setup holds the block that def points to, so changing it here after AddBlock changes
        // what zemCustomCalcApplyLogDefinitions finds.
        def->intervalType = p.type;
        def->intervalOption = p.option;
        std::unique_ptr<zemCustomCalcBlock> read(
            dynamic_cast<zemCustomCalcBlock*>(setup->CreateBlock(zemMakeTag("CCAL"))));
        ASSERT_TRUE(read && read->ReadImage(image.data(), image.size()));
        std::vector<zemCustomCalcEmuLog> logs = read->emuLogs;
        zemCustomCalcApplyLogDefinitions(logs, setup, start);
        testMode.EmulatedLogs() = logs;
        emu.SetGenerateLogRecords(true);
        // The clock is put exactly on the expected moment. A period that is too long would give no
        // record, and an earlier moment in between would show as a second record or another time.
        emu.SetTimeDate(p.first);
        emu.GenerateLogRecords();
        ASSERT_EQ(testMode.EmulatedLogs().at(0).records.size(), 1u);
        const zemCustomCalcTimeDate got = zemCustomCalcEmuData::RecordTime(testMode.EmulatedLogs()[0].records[0]);
        EXPECT_EQ(zemCustomCalcEmuData::SecondsSince2000(got), zemCustomCalcEmuData::SecondsSince2000(p.first))
            << int(got.day) << "/" << int(got.month) << "/" << int(got.year) << " " << int(got.hours) << ":"
            << int(got.minutes) << ":" << int(got.seconds);
    }
}

TEST_F(Run, EmulatedLogs_AClockMovedFarAheadMakesOnlyWhatTheLogHolds)
{
    // A 1-second log with the clock moved a year on used to make all 31.6
    // million records, one at a time, on the window thread.
    const struct
    {
        uint32_t type;
        uint32_t keep;
        zemCustomCalcTimeDate clock;
        int64_t period;   // seconds between records
        uint32_t numbers; // moments from the start to the last record
    } cases[] = {
        {1, 100, At(2013, 1, 1, 0, 0, 30), 1, 366 * 86400},
        {6, 10, At(2012, 2, 1, 0, 7), 900, 31 * 96},
        {9, 5, At(2012, 1, 1, 3, 30), 3600, 3}, // nothing to pass over
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        zemCustomCalcEmuLog log;
        log.logSetupName = "Fast";
        log.interval = c.type;
        log.maxRecords = c.keep;
        const uint8_t start[8] = {0, 0, 0, 0, 1, 1, 12, 0}; // 1 January 2012 00:00:00
        std::memcpy(log.lastRecordTime, start, 8);
        testMode.EmulatedLogs() = {log};
        emu.SetGenerateLogRecords(true);
        emu.SetTimeDate(c.clock);
        // The return value counts the moments that passed, including those for which the log has
        // no room.
        EXPECT_EQ(emu.GenerateLogRecords(), size_t(c.numbers)) << "every moment counts";
        const auto& records = testMode.EmulatedLogs()[0].records;
        ASSERT_EQ(records.size(), std::min<size_t>(c.keep, c.numbers));
        EXPECT_EQ(records.back().recordNumber, c.numbers);
        const int64_t first = zemCustomCalcEmuData::SecondsSince2000(At(2012, 1, 1, 0, 0));
        // Number times period must give a record's time: in the hourly case record 2 stands at
        // 02:00. Passing over old moments must therefore move the number and the time forward
        // together.
        for (const zemCustomCalcEmuLogRecord& r : records)
            EXPECT_EQ(zemCustomCalcEmuData::SecondsSince2000(zemCustomCalcEmuData::RecordTime(r)) - first,
                      int64_t(r.recordNumber) * c.period)
                << r.recordNumber;
    }
}

// A run loads the program as Windows-1252 bytes written as the program is
// built: the same bytes as the wide program converted whole, characters
// the code page lacks included.
TEST_F(Run, ProgramBytes_AsTheWholeProgramConverted)
{
    // The umlaut, the sharp s and the euro sign exist in Windows-1252; U+0109 does not and must
    // arrive as a question mark.
    Put(0, 0, L"SEND_AUDIT_MSG(\"Gr\u00fc\u00dfe \u20ac \u0109\")");
    Put(1, 0, "5");
    Put(2, 0, "=A2 * 2");
    Compile();
    wxString program;
    testMode.BuildScript(&program);
    testMode.RunScript(program);
    const std::vector<wxString> fromText = testMode.AuditTexts();
    // The first run's text is kept in fromText and then removed, so the second comparison sees
    // what the second run alone has sent.
    testMode.DiscardAuditMessages();
    // Set to 0 so that the 10 checked below, 5 * 2, must come from the run through BuildScript.
    sheet.GetCell(2, 0)->value = 0;
    testMode.BuildScript(nullptr, true);
    EXPECT_EQ(testMode.AuditTexts(), fromText);
    ASSERT_EQ(fromText.size(), 1u);
    EXPECT_EQ(fromText[0], L"Gr\u00fc\u00dfe \u20ac ?");
    EXPECT_EQ(Value(2, 0), 10);
    EXPECT_TRUE(messages.empty());
}
