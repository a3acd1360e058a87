#include "customcalc/formula/zemCompileScriptThread.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "common/threads/zemClock.h"
#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcEngine.h"
#include "customcalc/zemCustomCalcSheet.h"

namespace
{
// The waits let the user read the first and last status in the progress window.
constexpr unsigned long START_WAIT_MS = 500;
constexpr unsigned long END_WAIT_MS = 600;
} // namespace

wxThread::ExitCode zemCompileScriptThread::Work()
{
    m_result = false;
    if (!m_block)
        return nullptr;
    zemCustomCalcBlock& block = *m_block;

    EnableAbort(false);
    SetRange(unsigned(10 * block.cells.size()), true);
    SetStatus(zemTranslate("Initialising.."), true);
    zemGetClock().SleepMs(START_WAIT_MS);

    // The off-screen sheet of the block: its settings, blocks and cells.
    zemCustomCalcEngine engine(m_unit);
    zemCustomCalcSheet* const sheet = &engine.Sheet();
    sheet->SetCheckInvalidValues(block.checkInvalids != 0);
    sheet->RWBufBlocks() = block.rwBufBlocks;
    sheet->LogBlocks() = block.logBlocks;

    zemCustomCalcTestMode& testMode = engine.TestMode();
    zemCustomCalcValidation& validation = engine.Validation();
    validation.SetCheckInvalidValues(block.checkInvalids != 0);
    testMode.EmulatedIds() = block.emuIds;
    testMode.EmulatedAlarms() = block.emuAlarms;
    testMode.EmulatedLogs() = block.emuLogs;
    testMode.EmulatedRWBuffers() = block.emuRWBuffers;

    // Both kinds of block are linked to their emulated logs and buffers.
    zemCustomCalcBlocks blocks(*sheet, m_unit);
    engine.LinkBlocks(blocks);

    // Where each cell the sheet holds came from among the block's cells: of
    // two at one place the later, which the sheet keeps; none off the sheet.
    std::unordered_map<uint32_t, size_t> from;
    for (size_t i = 0; i < block.cells.size(); ++i)
    {
        const zemCustomCalcCell& cell = block.cells[i];
        if (sheet->PutCell(cell))
            from[uint32_t(cell.row) * CELL_INDEX_ROW + cell.column] = i;
        else
            AddMessage(ZEM_MSG_WARN, wxString::Format(zemTranslate("Cell at row %d, column %d is off the sheet."),
                                                      int(cell.row) + 1, int(cell.column) + 1));
    }

    const std::vector<zemCustomCalcCell*> cells = sheet->UsedCells();
    SetRange(unsigned(12 * cells.size()), false);
    AddPos(int(cells.size()));

    SetStatus(zemTranslate("Validating Cells.."), true);
    std::vector<bool> valid(cells.size(), true);
    for (size_t i = 0; i < cells.size(); ++i)
    {
        AddPos(3);
        // The texts of passing cells are never made; a cell that fails
        // brings its message from the same check.
        wxString message;
        if (!validation.ValidateCell(cells[i], message, false))
        {
            valid[i] = false;
            SetError(message);
        }
    }

    testMode.CompileAllCells();

    SetStatus(zemTranslate("Compiling Cells.."), true);
    testMode.RegenerateCellCode();
    AddPos(int(5 * testMode.GetCompiledCells().size()));

    // Reference errors of cells that passed validation are reported too: the
    // program reads such a cell's references as invalid values.
    std::vector<zemCustomCalcCell*> checked;
    for (size_t i = 0; i < cells.size(); ++i)
        if (valid[i])
            checked.push_back(cells[i]);
    testMode.ClearCellErrors();
    if (!testMode.CheckCellReferences(checked))
        for (const zemCustomCalcTestMode::CellError& error : testMode.GetCellErrors())
            SetError(error.cellName + ": " + error.message);

    SetStatus(zemTranslate("Updating script."), true);
    const wxString program = engine.ProgramForUnit();
    m_ran = true;
    // A program the unit cannot load is never stored: the block keeps its own.
    testMode.ClearCellErrors();
    m_stored = testMode.CheckScript(program);
    if (m_stored)
    {
        block.script = program;
        block.emuIds = testMode.EmulatedIds();
        block.emuAlarms = testMode.EmulatedAlarms();
        // The cells the new program covers, as positions in the block's cells.
        block.usedCells.clear();
        for (const zemCustomCalcCell& compiled : testMode.GetCompiledCells())
        {
            const auto at = from.find(uint32_t(compiled.row) * CELL_INDEX_ROW + compiled.column);
            if (at != from.end())
                block.usedCells.push_back(uint16_t(at->second & 0xFFFF));
        }
    }
    else
        for (const zemCustomCalcTestMode::CellError& error : testMode.GetCellErrors())
            SetError(error.cellName.empty() ? error.message : error.cellName + ": " + error.message);
    zemGetClock().SleepMs(END_WAIT_MS);

    SetStatus(zemTranslate("Script updated."), true);
    SetRange(10, false);

    m_result = !IsCancelled() && !HasError();
    return nullptr;
}
