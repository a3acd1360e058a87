#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "customcalc/testmode/CMinStdRand.h"
#include "customcalc/testmode/zemCustomCalcEmulation.h"
#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcRecords.h"

class zemCustomCalcEmuData;
class zemCustomCalcSheet;
class zemCustomCalcSheetView;
class zemCustomCalcValidation;
class zemFlowComputer;

// Outputs that the library records while a program runs in test mode; they
// are applied after the run.
struct zemCustomCalcRWBufWrite
{
    int16_t buffer = 0; // as the program gives it: 1 names buffer number 0
    int16_t row = 0;
    int16_t column = 0;
    double value = 0;
};

struct zemCustomCalcIdWrite
{
    enum Kind : uint8_t
    {
        KIND_ALARM = 0,
        KIND_VALUE = 1,
    };
    int16_t idNumber = 0;
    int16_t element = 0;
    uint8_t kind = KIND_VALUE;
    uint32_t alarmWord = 0;
    uint32_t mask = 0;
    double value = 0; // alarm requests: 1 set, 0 clear
};

// A colour the program asks for, or (in the saved list) the colour a cell
// had before; rows and columns count from 1.
struct zemCustomCalcColourRequest
{
    enum Target : uint8_t
    {
        TARGET_CELL = 0,
        TARGET_TEXT = 1,
    };
    uint8_t target = TARGET_CELL;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    int32_t startRow = 0;
    int32_t startColumn = 0;
    int32_t endRow = 0;
    int32_t endColumn = 0;
};

// The part of a calculation sheet that turns its cells into one program:
// the compiled cell list with its dependency lists, the reference and
// circular checks, the cell error list and the emulated ids and alarms.
class zemCustomCalcTestMode
{
public:
    static constexpr uint32_t SHEET_SEED = 83354896;

    // For a sheet; the generator is seeded for it.
    explicit zemCustomCalcTestMode(zemCustomCalcSheet* sheet);
    // For the script compile thread, which gives it its sheet afterwards;
    // the generator stays at its first seed.
    zemCustomCalcTestMode();
    virtual ~zemCustomCalcTestMode();
    zemCustomCalcTestMode(const zemCustomCalcTestMode&) = delete;
    zemCustomCalcTestMode& operator=(const zemCustomCalcTestMode&) = delete;

    // None of these is owned.
    void SetSheet(zemCustomCalcSheet* sheet) { m_sheet = sheet; }
    zemCustomCalcSheet* GetSheet() const { return m_sheet; }
    void SetUnit(zemFlowComputer* unit) { m_unit = unit; }
    zemFlowComputer* GetUnit() const { return m_unit; }
    // The sheet's emulated clock, read by the time functions and log events.
    void SetEmuData(zemCustomCalcEmuData* emuData) { m_emuData = emuData; }
    zemCustomCalcEmuData* GetEmuData() const { return m_emuData; }
    void SetValidation(zemCustomCalcValidation* validation) { m_validation = validation; }
    void SetView(zemCustomCalcSheetView* view) { m_view = view; }
    zemCustomCalcSheetView* GetView() const { return m_view; }

    // Compiling.
    void CompileAllCells();
    // The same from a sheet block's cells and blocks (the script compile thread).
    void CompileBlockCells(std::vector<zemCustomCalcCell>& cells, const std::vector<zemCustomCalcLogBlock>& logBlocks,
                           const std::vector<zemCustomCalcRWBufBlock>& rwBufBlocks);
    bool BuildDependencyList(const zemCustomCalcCell& compiled, std::vector<uint32_t>& list) const;
    // One edited cell: validated, checked and entered (or taken out), and
    // the cells reading it compiled again where they need it.
    void UpdateCell(zemCustomCalcCell* cell, bool propagate);
    // The checks of a cell that is no record of the sheet (a text being
    // typed): its kind, status and errors as UpdateCell finds them, but it
    // never enters the compiled program.
    void CheckCellAlone(zemCustomCalcCell* cell);
    // A cell enters the compiled program (and its dependents are compiled
    // again) only in test mode.
    bool CompileCell(zemCustomCalcCell* cell, bool propagate);
    void RemoveCompiledCell(zemCustomCalcCell* cell);
    // Dependents are worked through a queue, each cell once per update, so
    // a long chain cannot exhaust the stack.
    void RecompileDependents(zemCustomCalcCell* cell, bool all);
    std::vector<std::pair<int, int>> FindDependents(const zemCustomCalcCell* cell);
    // Makes every entry's statement again; empties the alarm list first, so
    // alarm indexes are handed out afresh. Returns the count.
    int RegenerateCellCode();
    // Assembles the sheet's program from the compiled cells (nothing unless
    // the sheet is in emulation mode): do_init, do_main_processing and
    // do_outputs in dependency order, and _lua_entry. A program too long
    // for one function runs each function's statements in parts, helpers
    // the function calls in order. Running the program in test mode
    // belongs to the runner.
    // With `run` the program runs at once (and its cell colours are
    // applied) instead of being written to the text.
    void BuildScript(wxString* programText, bool run = false);
    // The same in either mode.
    void AssembleProgram(wxString* programText, bool run = false);
    // The program a sheet block carries, built afresh; the emulated ids and
    // alarms that no statement names are dropped first (and the program
    // built again), so that the lists the block takes with it hold exactly
    // the cc_idval and cc_alarmval positions the program reads.
    void BuildStoredScript(wxString& programText);
    bool IsCodeStale() const { return m_codeStale; }
    void SetCodeStale(bool stale) { m_codeStale = stale; }
    // Swaps with another engine what checking and compiling a sheet read
    // and write here: the compiled list with its statements and dependency
    // lists, the cell errors, the emulated ids, alarms, logs and RW buffers,
    // the generator and the regenerate flags. An engine over a copy of the sheet, checked
    // on a worker, hands its results back so.
    void SwapCompileState(zemCustomCalcTestMode& other);
    // Copies from another engine what SwapCompileState swaps: a copy of the
    // sheet is checked with it, the other left as it is.
    void CopyCompileStateFrom(const zemCustomCalcTestMode& other);
    // Asked at the progress steps of the long operations; once it says stop
    // the operation ends by throwing Stopped, the engine and its sheet left
    // half-way: both are then only to be thrown away.
    struct Stopped
    {
    };
    void SetStopCheck(std::function<bool()> stop)
    {
        m_stop = std::move(stop);
        m_stepsSinceAsked = 0;
    }
    // The compiled cells are copies of the sheet's, their texts the formulas.
    const std::vector<zemCustomCalcCell>& GetCompiledCells() const { return m_compiled; }
    // The Lua statement of each compiled cell, by its compiled index: empty
    // for Log Data and RW-buffer cells, and until it is made.
    const std::vector<wxString>& GetStatements() const { return m_statements; }
    const std::vector<std::vector<uint32_t>>& GetDependencyLists() const { return m_dependencies; }

    // Checking.
    bool ValidateCells(const std::vector<zemCustomCalcCell*>& cells);
    bool CheckCellReferences(const std::vector<zemCustomCalcCell*>& cells);
    bool CheckReferences(zemCustomCalcCell* cell, wxString& message);
    // True when a circle through the origin was found (recorded once for it).
    bool CheckCircular(zemCustomCalcCell* origin);

    // Cell error list.
    void AddCellError(int column, int row, const wxString& message);
    void RemoveCellError(int column, int row);
    // The entries of the positions (row, column; sorted), the list refreshed once.
    void RemoveCellErrors(const std::vector<std::pair<int, int>>& sortedPositions);
    void ClearCellErrors();
    struct CellError
    {
        int row;
        int column;
        wxString cellName;
        wxString message;
    };
    const std::vector<CellError>& GetCellErrors() const { return m_errors; }
    wxString GetCellInfo(const zemCustomCalcCell* cell) const;
    // Column label followed by the row number ("B7").
    static wxString CellName(int row, int column);
    static wxString ColumnLabel(int column);

    // Emulated ids and alarms; positions are 1-based.
    int AddEmulatedId(const zemCustomCalcEmuId& record);
    int AddEmulatedAlarm(uint16_t idNumber, uint16_t element, uint32_t mask);
    static void NextIdValue(zemCustomCalcEmuValueSettings& settings, double& value);
    // `count` steps at once; returns how many of them were taken one by one
    // (at most 2). Exact for a fixed step (up to the order of the additions)
    // and for jumps; a random step drawn anew each time moves the value by
    // its mean on all but the first and last step, while the generator
    // moves on by every draw.
    static uint64_t NextIdValues(zemCustomCalcEmuValueSettings& settings, double& value, uint64_t count);
    void StepIdValues();
    void UpdateAlarmStates();
    std::vector<zemCustomCalcEmuId>& EmulatedIds() { return m_emuIds; }
    std::vector<zemCustomCalcEmuAlarm>& EmulatedAlarms() { return m_emuAlarms; }
    std::vector<zemCustomCalcEmuLog>& EmulatedLogs() { return m_emuLogs; }
    std::vector<zemCustomCalcEmuRWBuffer>& EmulatedRWBuffers() { return m_emuRWBuffers; }
    CMinStdRand& Generator() { return m_generator; }

    // Running (test mode). A fresh interpreter per run; the results go into
    // the compiled cells and the sheet's cells. Errors are shown as
    // "LUA Error:\n" with the message and halt emulation.
    void RunScript(const wxString& programText);
    // Whether the program loads in the interpreter the unit runs. When it
    // does not, the cells whose statements do not load are recorded in the
    // cell error list with the interpreter's message (the message alone,
    // without a cell, when no single statement is at fault).
    bool CheckScript(const wxString& programText);
    // The same, asking `stop` now and then while the program loads; once it
    // says so the check ends, false with nothing recorded.
    bool CheckScript(const wxString& programText, const std::function<bool()>& stop);
    // One emulation run as the sheet page performs it: the clock steps, due
    // log records are made, the ids step, the program runs and its outputs
    // are applied. Needs the emulation data (SetEmuData).
    void RunEmulationStep();
    // Log Data blocks in test mode are kept elsewhere; these reach them:
    // refresh brings every block's rows up to date before a run, cellValue
    // gives a Log Data cell's value at the start of a run (1e38 without),
    // sync has the grid read its blocks again after new log records.
    struct LogBlockHooks
    {
        std::function<void()> refresh;
        std::function<double(const zemCustomCalcCell&)> cellValue;
        std::function<void()> sync;
    };
    void SetLogBlockHooks(LogBlockHooks hooks) { m_logBlockHooks = std::move(hooks); }
    double GetRWBufferCellValue(const zemCustomCalcCell& cell) const;

    // Recorders, called by the library during a run.
    void OnSetRWBufCell(int16_t buffer, int16_t column, int16_t row, double value);
    void OnSetAlarm(int16_t idNumber, int16_t element, uint32_t alarmWord, uint32_t mask, bool set);
    void OnSetIdValue(int16_t idNumber, int16_t element, double value);
    // Colour as red | green << 8 | blue << 16.
    void OnSetCellColour(uint8_t target, uint32_t colour, int32_t startColumn, int32_t startRow, int32_t endColumn,
                         int32_t endRow);
    void OnSendAuditMsg(const wxString& text);
    void OnTriggerLogEvent(const wxString& logSetupName);

    // The recorded outputs; the saved colours stay.
    void ClearPendingOutputs();
    // Id and alarm writes, RW-buffer writes, audit texts, log events, in
    // that order, each list emptied.
    void ApplyOutputs();
    void ApplyIdAndAlarmWrites();
    void ApplyRWBufferWrites();
    void DiscardAuditMessages();
    void ApplyLogEvents();
    // Restores the colours the last run changed, then applies this run's requests.
    void ApplyCellColours();
    std::vector<zemCustomCalcRWBufWrite>& RWBufferWrites() { return m_rwBufWrites; }
    std::vector<zemCustomCalcIdWrite>& IdWrites() { return m_idWrites; }
    std::vector<wxString>& AuditTexts() { return m_auditTexts; }
    std::vector<wxString>& LogEvents() { return m_logEvents; }
    std::vector<zemCustomCalcColourRequest>& ColourRequests() { return m_colourRequests; }
    const std::vector<zemCustomCalcColourRequest>& SavedColours() const { return m_savedColours; }

private:
    // `emulation`: whether the cell enters the compiled program.
    bool CompileCell(zemCustomCalcCell* cell, bool propagate, bool emulation);
    // RunScript on the program's Windows-1252 bytes; false when the run
    // failed (reported, and its colour requests dropped).
    bool RunProgram(std::string& bytes);
    void Enter(zemCustomCalcCell& cell);
    // Status, flag and compiled index of a cell entered at that index.
    static void MarkEntered(zemCustomCalcCell& cell, size_t index);
    // The statement of the entry at the index made of its formula (empty
    // without a validator).
    void MakeStatement(size_t index);
    void MakeStatement(size_t index, const wxString& formula);
    // The statement made from the sheet's formula at the entry's place (the
    // entry's own text where the sheet has no record there).
    void RemakeStatement(size_t index);
    bool IsCompilable(const zemCustomCalcCell& cell, const std::vector<zemCustomCalcLogBlock>& logBlocks,
                      const std::vector<zemCustomCalcRWBufBlock>& rwBufBlocks) const;
    void Step(int count);
    void RefreshErrors();
    void DropCellErrors(const std::vector<std::pair<int, int>>& sortedPositions);

    void RecompileOne(zemCustomCalcCell* cell, bool all);
    void BuildDependentIndex();

    CMinStdRand m_generator;
    std::vector<const zemCustomCalcCell*> m_visited;
    std::unordered_set<const zemCustomCalcCell*> m_visitSet;
    std::deque<std::pair<zemCustomCalcCell*, bool>> m_recompileQueue;
    bool m_draining = false;
    // While dependents are worked through: cells by the single positions
    // they read, and the cells that read ranges.
    bool m_indexed = false;
    std::unordered_map<int, std::vector<zemCustomCalcCell*>> m_readers;
    std::vector<zemCustomCalcCell*> m_rangeReaders;
    std::vector<CellError> m_errors;
    zemCustomCalcSheet* m_sheet = nullptr;
    zemFlowComputer* m_unit = nullptr;
    zemCustomCalcValidation* m_validation = nullptr;
    zemCustomCalcSheetView* m_view = nullptr;
    std::function<bool()> m_stop;
    unsigned m_stepsSinceAsked = 0;
    bool m_codeStale = false;
    // The cells were entered anew and their statements are still to be made
    // (RegenerateCellCode makes them, or else the next BuildScript).
    bool m_statementsDue = false;
    std::vector<zemCustomCalcCell> m_compiled;
    // Beside the entries rather than in them: a pass over the entries reads
    // none of it, and every such pass would read past it.
    std::vector<wxString> m_statements;
    std::vector<std::vector<uint32_t>> m_dependencies;
    std::vector<zemCustomCalcEmuId> m_emuIds;
    std::vector<zemCustomCalcEmuAlarm> m_emuAlarms;
    std::vector<zemCustomCalcEmuLog> m_emuLogs;
    std::vector<zemCustomCalcEmuRWBuffer> m_emuRWBuffers;
    zemCustomCalcEmuData* m_emuData = nullptr;
    LogBlockHooks m_logBlockHooks;
    std::vector<zemCustomCalcRWBufWrite> m_rwBufWrites;
    std::vector<zemCustomCalcIdWrite> m_idWrites;
    std::vector<wxString> m_auditTexts;
    std::vector<wxString> m_logEvents;
    std::vector<zemCustomCalcColourRequest> m_colourRequests;
    std::vector<zemCustomCalcColourRequest> m_savedColours;
};
