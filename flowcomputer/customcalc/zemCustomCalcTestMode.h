#pragma once

#include <cstdint>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "customcalc/CMinStdRand.h"
#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcEmulation.h"

class zemCustomCalcSheet;
class zemCustomCalcValidation;
class zemFlowComputer;

// What the test mode shows through the visible grid: progress, redraws and
// the page's error list. The off-screen sheet of the script compile thread
// has none.
class zemCustomCalcTestModeView
{
public:
    virtual ~zemCustomCalcTestModeView() = default;
    virtual void BeginProgress(int range) = 0;
    virtual void StepProgress(int count) = 0;
    virtual void SetProgressText(const wxString& text) = 0;
    virtual void EndProgress() = 0;
    virtual bool IsProgressShown() const = 0;
    virtual void RefreshErrorList() = 0;
    virtual void RedrawCell(int row, int column) = 0;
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
    void SetValidation(zemCustomCalcValidation* validation) { m_validation = validation; }
    void SetView(zemCustomCalcTestModeView* view) { m_view = view; }

    // Compiling.
    void CompileAllCells();
    // The same from a sheet block's cells and blocks (the script compile thread).
    void CompileBlockCells(std::vector<zemCustomCalcCell>& cells, const std::vector<zemCustomCalcLogBlock>& logBlocks,
                           const std::vector<zemCustomCalcRWBufBlock>& rwBufBlocks);
    bool BuildDependencyList(const zemCustomCalcCell& compiled, std::vector<uint32_t>& list) const;
    // One edited cell: validated, checked and entered (or taken out), and
    // the cells reading it compiled again where they need it.
    void UpdateCell(zemCustomCalcCell* cell, bool propagate);
    bool CompileCell(zemCustomCalcCell* cell, bool propagate);
    void RemoveCompiledCell(zemCustomCalcCell* cell);
    // Dependents are worked through a queue, each cell once per update, so
    // a long chain cannot exhaust the stack.
    void RecompileDependents(zemCustomCalcCell* cell, bool all);
    std::vector<std::pair<int, int>> FindDependents(const zemCustomCalcCell* cell);
    // Replaces every entry's text by its statement; empties the alarm list
    // first, so alarm indexes are handed out afresh. Returns the count.
    int RegenerateCellCode();
    // Assembles the sheet's program from the compiled cells (nothing unless
    // the sheet is in emulation mode): do_init, do_main_processing and
    // do_outputs in dependency order, and _lua_entry. Running the program
    // in test mode belongs to the runner.
    void BuildScript(wxString* programText);
    bool IsCodeStale() const { return m_codeStale; }
    void SetCodeStale(bool stale) { m_codeStale = stale; }
    const std::vector<zemCustomCalcCell>& GetCompiledCells() const { return m_compiled; }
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
    void StepIdValues();
    void UpdateAlarmStates();
    std::vector<zemCustomCalcEmuId>& EmulatedIds() { return m_emuIds; }
    std::vector<zemCustomCalcEmuAlarm>& EmulatedAlarms() { return m_emuAlarms; }
    CMinStdRand& Generator() { return m_generator; }

private:
    void Enter(zemCustomCalcCell& cell);
    bool IsCompilable(const zemCustomCalcCell& cell, const std::vector<zemCustomCalcLogBlock>& logBlocks,
                      const std::vector<zemCustomCalcRWBufBlock>& rwBufBlocks) const;
    void Step(int count);
    // Per record of the used-cell list: whether it lies on a circle of references.
    std::vector<bool> CellsOnCircles() const;
    bool IsOnCircle(const std::vector<bool>& onCircle, const zemCustomCalcCell* cell) const;
    void RefreshErrors();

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
    zemCustomCalcTestModeView* m_view = nullptr;
    bool m_codeStale = false;
    std::vector<zemCustomCalcCell> m_compiled;
    std::vector<std::vector<uint32_t>> m_dependencies;
    std::vector<zemCustomCalcEmuId> m_emuIds;
    std::vector<zemCustomCalcEmuAlarm> m_emuAlarms;
};
