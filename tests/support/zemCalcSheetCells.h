#pragma once

// Sheet cells, sheets and the buffer definitions sheets read, as a test
// writes them into a unit's setup.
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcSelection.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

// A cell of that kind holding the text at (row, column); every other field
// as a new cell has it.
inline zemCustomCalcCell zemSheetCell(uint16_t row, uint16_t column, const wxString& text, uint32_t kind)
{
    zemCustomCalcCell cell;
    cell.row = row;
    cell.column = column;
    cell.text = text;
    cell.kind = kind;
    return cell;
}

// The one cell (row, column) selected, the cursor on it.
inline zemCustomCalcSelection zemOneCellSelection(int row, int column)
{
    zemCustomCalcSelection s;
    s.cells.emplace_back(row, column);
    s.cursorRow = row;
    s.cursorColumn = column;
    return s;
}

// A formula when the text starts with "=", else a number: the kinds the
// cell box gives what is typed into it.
inline zemCustomCalcCell zemTypedSheetCell(uint16_t row, uint16_t column, const wxString& text)
{
    return zemSheetCell(row, column, text,
                        text.StartsWith("=") ? zemCustomCalcCell::KIND_FORMULA : zemCustomCalcCell::KIND_NUMBER);
}

inline zemCustomCalcCell zemInputFormulaCell(uint16_t row, uint16_t column, const wxString& text)
{
    return zemSheetCell(row, column, text, zemCustomCalcCell::KIND_INPUT_FORMULA);
}

inline zemCustomCalcCell zemNumberCell(uint16_t row, uint16_t column, const wxString& text)
{
    return zemSheetCell(row, column, text, zemCustomCalcCell::KIND_NUMBER);
}

// Adds a sheet of that name, cells and stored program to the unit's setup;
// null when the setup makes or takes no sheet.
inline zemCustomCalcBlock* zemAddSheet(zemFlowComputer& unit, const wxString& name,
                                       const std::vector<zemCustomCalcCell>& cells, const wxString& script)
{
    zemSetupData* data = unit.GetSetupData();
    auto* sheet = dynamic_cast<zemCustomCalcBlock*>(data->CreateBlock(zemMakeTag("CCAL")));
    if (!sheet)
        return nullptr;
    sheet->name = name;
    sheet->cells = cells;
    sheet->script = script;
    if (!data->AddBlock(sheet))
        return nullptr;
    return sheet;
}

// A read/write buffer definition added to the setup; null when the setup
// makes or takes none.
inline zemBuffersBlock* zemAddTypedSetupBuffer(zemSetupData& setup, const wxString& name, uint16_t number,
                                               uint32_t rows, const std::vector<zemBufferColumn>& columns)
{
    auto* buffer = dynamic_cast<zemBuffersBlock*>(setup.CreateBlock(zemMakeTag("RWBF")));
    if (!buffer)
        return nullptr;
    buffer->SetBufferName(name);
    buffer->SetBufferNumber(number);
    buffer->SetRows(rows);
    buffer->SetColumnList(columns);
    buffer->SetColumns(uint32_t(columns.size()));
    if (!setup.AddBlock(buffer))
        return nullptr;
    return buffer;
}

// The same with columns of those names and the default type.
inline zemBuffersBlock* zemAddSetupBuffer(zemSetupData& setup, const wxString& name, uint16_t number, uint32_t rows,
                                          const std::vector<wxString>& columnNames)
{
    std::vector<zemBufferColumn> columns(columnNames.size());
    for (size_t c = 0; c < columns.size(); ++c)
        columns[c].name = columnNames[c];
    return zemAddTypedSetupBuffer(setup, name, number, rows, columns);
}

// A data log of one id, logged daily at six, added to the setup.
inline void zemAddDailyLog(zemSetupData& setup, zemFlowComputer& unit, const wxString& name, uint32_t records,
                           const wxString& idName)
{
    auto* log = static_cast<zemLogBlock*>(setup.CreateBlock(zemMakeTag("LOGS")));
    log->setupName = name;
    log->numberOfRecords = records;
    log->intervalType = 15; // daily at the hour of the option
    log->intervalOption = 6;
    log->ids = {unit.GetIdManager()->GetReferenceByName(idName, true)};
    setup.AddBlock(log);
}

// Checks the cells as Validate Page does: each one's text, then the
// references and circles of those that passed. The oracle of the tests of
// what the error list holds after a command.
inline void zemCheckAsValidatePage(zemCustomCalcTestMode& testMode, const std::vector<zemCustomCalcCell*>& cells)
{
    testMode.ValidateCells(cells);
    std::vector<zemCustomCalcCell*> valid;
    for (zemCustomCalcCell* cell : cells)
        if (!(cell->status & zemCustomCalcCell::STATUS_VALIDATION_ERROR))
            valid.push_back(cell);
    testMode.CheckCellReferences(valid);
}

// The first two named ids of the dictionary: the log named `hourly` logs the
// first every hour, a new log named `daily` (10 records, `dailyInterval`
// when given) the second. Empty when the unit lacks either log or id.
inline std::vector<zemIdType*> zemLogTwoIds(zemFlowComputer& unit, const wxString& hourly, const wxString& daily,
                                            int dailyInterval = -1)
{
    zemSetupData* setup = unit.GetSetupData();
    std::vector<zemIdType*> logged;
    for (uint16_t n = 1; n < 2000 && logged.size() < 2; ++n)
    {
        zemIdType* id = unit.GetIdManager()->FindById(n, 0);
        if (!zemIdType::IsEmptyId(id) && !id->GetFullName().empty())
            logged.push_back(id);
    }
    if (logged.size() != 2)
        return {};
    for (zemSetupBlock* block : setup->FindBlocks({zemMakeTag("LOGS")}))
        if (auto* log = dynamic_cast<zemLogBlock*>(block); log && log->setupName == hourly)
        {
            log->ids = {zemIdReference(logged[0])};
            log->intervalType = 9; // every hour
        }
    auto* made = dynamic_cast<zemLogBlock*>(setup->CreateBlock(zemMakeTag("LOGS")));
    if (!made)
        return {};
    made->setupName = daily;
    made->numberOfRecords = 10;
    if (dailyInterval >= 0)
        made->intervalType = dailyInterval;
    made->ids = {zemIdReference(logged[1])};
    if (!setup->AddBlock(made))
        return {};
    return logged;
}
