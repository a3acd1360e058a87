/*
 * Turns ids dragged onto a sheet into cells or blocks. An id drop sizes its area from the option
 * bits, asks once about blocks in the way, writes the cells, then has them checked and recorded as
 * a single undo entry. A log drop matches the dragged ids to positions in the named log and passes
 * a prepared block to the block code, which settles whether it is placed. Growth of the visible
 * grid is worked out separately from plain numbers and changes nothing itself.
 */
#include "customcalc/edit/zemCustomCalcDrops.h"

#include <algorithm>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "customcalc/edit/zemCustomCalcClear.h"
#include "customcalc/edit/zemCustomCalcEdits.h"
#include "customcalc/sheet/rules/zemCustomCalcGridRules.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcCellWrites.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdType.h"
#include "ids/zemStatusBits.h"
#include "setup/zemLogBlock.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr int COLUMNS_APPENDED = 13;
constexpr int ROWS_ROUNDED = 50;

// Counts the set bits among the four content bits; HORIZONTAL lies above them and is not counted,
// so options 0x13 give 2. The result must match the number of texts IdCellTexts returns, because
// DropIds sizes its overwrite area by this count but writes by those texts.
int ContentCount(uint32_t options)
{
    int n = 0;
    for (uint32_t bit = 0x01; bit <= 0x08; bit <<= 1)
        if (options & bit)
            ++n;
    return n;
}

// A null cell counts as no access cell, so callers can pass the result of a lookup unchecked.
bool IsAccessCell(const zemCustomCalcCell* cell)
{
    return cell && (cell->kind == zemCustomCalcCell::KIND_LOG_DATA || cell->kind == zemCustomCalcCell::KIND_RW_BUFFER);
}
} // namespace

zemCustomCalcDrops::zemCustomCalcDrops(zemCustomCalcSheet& sheet, zemCustomCalcBlocks& blocks,
                                       zemCustomCalcTestMode* testMode)
    : m_sheet(sheet), m_blocks(blocks), m_testMode(testMode)
{
}

// Works from numbers alone, so it can run before the drop. A negative position, a count of zero or
// an unknown mode gives zero growth.
zemCustomCalcDrops::Growth zemCustomCalcDrops::GridGrowth(int dropMode, int row, int column, size_t count,
                                                          uint32_t options, int gridRows, int gridColumns)
{
    using namespace zemCustomCalcGridRules;
    Growth growth;
    if (row < 0 || column < 0 || count == 0)
        return growth;
    // A count cut here already needs more rows than the sheet has, so the row result is the same
    // while the sums stay small.
    const int64_t n = int64_t(std::min<size_t>(count, size_t(zemCustomCalcCell::SHEET_ROWS) * 2));
    int64_t across = 0; // cells per item
    bool horizontal = false;
    switch (dropMode)
    {
    case DROP_IDS:
        across = ContentCount(options);
        horizontal = (options & HORIZONTAL) != 0;
        break;
    case DROP_STATUS_BITS:
        across = ((options & zemCustomCalcBlocks::DROP_NAME) ? 1 : 0) +
                 ((options & zemCustomCalcBlocks::DROP_VALUE) ? 1 : 0);
        horizontal = (options & zemCustomCalcBlocks::DROP_HORIZONTAL) != 0;
        break;
    case DROP_LOG_DATA:
        // One column per id plus one, the same sum DropLog uses for its block.
        across = n + 1;
        break;
    default:
        return growth;
    }
    // Laying the items out horizontally swaps the two extents. Three ids with two content bits at
    // row 5, column 2 need 8 rows and 4 columns, or horizontally 7 rows and 5 columns.
    const int64_t columnsNeeded = column + (horizontal ? n : across);
    const int64_t rowsNeeded = row + (horizontal ? across : n);
    if (gridColumns < columnsNeeded && gridColumns < zemCustomCalcCell::SHEET_COLUMNS)
        growth.columns = std::min(COLUMNS_APPENDED, zemCustomCalcCell::SHEET_COLUMNS - gridColumns);
    // The second test keeps the growth from going negative once the grid has reached the full
    // sheet.
    if (gridRows < rowsNeeded && gridRows < zemCustomCalcCell::SHEET_ROWS)
    {
        const int64_t shortfall = rowsNeeded - gridRows;
        // Integer division rounds up to the next multiple: a shortfall of 50 gives 50, one of 51
        // gives 100.
        const int64_t rounded = (shortfall + ROWS_ROUNDED - 1) / ROWS_ROUNDED * ROWS_ROUNDED;
        growth.rows = int(std::min<int64_t>(rounded, zemCustomCalcCell::SHEET_ROWS - gridRows));
    }
    return growth;
}

std::vector<wxString> zemCustomCalcDrops::IdCellTexts(const zemIdType& id, uint32_t options)
{
    std::vector<wxString> texts;
    if (options & ID_NAME)
        texts.push_back(id.GetFullName());
    if (options & READ_VALUE)
        texts.push_back("=GETIDVAL(" + id.GetUniqueName() + ")");
    // This text has no leading "=", so DropIds does not report it as a formula; "cell/value" is
    // left for the user to replace.
    if (options & WRITE_VALUE)
        texts.push_back("SETIDVAL(" + id.GetUniqueName() + ", cell/value)");
    if (options & ID_UNIT)
        texts.push_back(zemIdFormat::GetUnitText(id));
    return texts;
}

zemCustomCalcDrops::IdDropResult zemCustomCalcDrops::DropIds(int row, int column, const std::vector<zemIdType*>& given,
                                                             uint32_t options)
{
    IdDropResult result;
    std::vector<const zemIdType*> ids;
    // Null ids are dropped first, so they leave no blank rows or columns between the others.
    for (const zemIdType* id : given)
        if (id)
            ids.push_back(id);
    const int a = ContentCount(options);
    if (ids.empty() || a == 0 || !zemCustomCalcCell::IsOnSheet(row, column))
        return result;
    const bool horizontal = (options & HORIZONTAL) != 0;
    // Ids past the sheet's edge are never written: the area stops there.
    const int64_t n = std::min<int64_t>(int64_t(ids.size()), zemCustomCalcCell::SHEET_ROWS);
    zemCustomCalcRange area;
    area.firstRow = row;
    area.firstColumn = column;
    // Last row and column are inclusive, hence the -1: three ids with two texts each from row 5,
    // column 2 cover rows 5 to 7 and columns 2 to 3.
    area.lastRow = int32_t(std::min<int64_t>(row + (horizontal ? a : n) - 1, zemCustomCalcCell::SHEET_ROWS - 1));
    area.lastColumn =
        int32_t(std::min<int64_t>(column + (horizontal ? n : a) - 1, zemCustomCalcCell::SHEET_COLUMNS - 1));
    zemCustomCalcBlockList listed;
    // Asked before any cell is touched, so a refusal leaves the sheet as it was and adds no undo
    // entry.
    if (!m_blocks.ScanOverwrite(area, true, listed))
    {
        result.refused = true;
        return result;
    }

    zemCustomCalcUndoEntry entry;
    entry.kind = zemCustomCalcUndoEntry::KIND_REWRITTEN;
    for (size_t i = 0; i < ids.size() && !result.stoppedAtEdge; ++i)
    {
        const std::vector<wxString> texts = IdCellTexts(*ids[i], options);
        for (size_t k = 0; k < texts.size(); ++k)
        {
            const int r = horizontal ? row + int(k) : row + int(i);
            const int c = horizontal ? column + int(i) : column + int(k);
            if (!zemCustomCalcCell::IsOnSheet(r, c))
            {
                // Ends the outer loop too, so no later id is written. Cells written up to here
                // stay and still go into the undo entry.
                result.stoppedAtEdge = true;
                break;
            }
            const zemCustomCalcCell* old = m_sheet.GetCell(r, c);
            // The old state and `fresh` are taken before CreateCell, since the cell is then
            // changed in place. Row and column are set explicitly so that the record names its
            // place even where no cell existed.
            zemCustomCalcCell before = old ? *old : zemCustomCalcSheet::DefaultCell();
            before.row = uint16_t(r);
            before.column = uint16_t(c);
            const bool fresh = !old || IsAccessCell(old);
            zemCustomCalcCell* cell = m_sheet.CreateCell(r, c);
            if (fresh)
                zemCustomCalcResetCell(*cell);
            else
            {
                // Keeps its format; what it held before no longer applies.
                cell->kind = zemCustomCalcCell::KIND_TEXT;
                cell->status = 0;
                cell->ClearReferences();
                cell->usesCellVal = false;
            }
            cell->text = texts[k];
            if (texts[k].StartsWith("="))
            {
                result.formulaRow = r;
                result.formulaColumn = c;
            }
            entry.before.push_back(before);
            entry.after.push_back(*cell);
        }
    }
    // The entry already holds the cells just written when the listed blocks are cleared.
    m_blocks.ClearListed(listed, entry);
    if (entry.after.empty())
        return result;
    // Every written cell is checked as a typed one is: a formula gets its
    // kind and compiles, a cell that was a formula leaves the program; the
    // copies after are taken once checked, so redo brings the kinds back.
    zemCustomCalcCellWrites writes(m_sheet, m_testMode);
    writes.Stage(entry);
    writes.Finish(zemCustomCalcCellWrites::Check::Now);
    for (zemCustomCalcCell& record : entry.after)
        if (const zemCustomCalcCell* cell = m_sheet.GetCell(record.row, record.column))
            record = *cell;
    // Comes last because the entry is moved away here; the refreshed copies must already be in it.
    m_sheet.AddUndoEntry(std::move(entry));
    result.changed = true;
    return result;
}

// The result follows the order of the dragged ids, not that of the log, and an id the log holds
// twice gives both positions. With log ids A, B, A, dropping B and A gives 1, 0, 2.
std::vector<uint16_t> zemCustomCalcDrops::LogPositions(const zemLogBlock& log, const std::vector<zemIdType*>& ids)
{
    std::vector<uint16_t> positions;
    // Positions are kept in 16 bits, so the search ends at index 65535, the last one that fits.
    const size_t count = std::min<size_t>(log.ids.size(), 0x10000);
    for (const zemIdType* id : ids)
    {
        if (zemIdType::IsEmptyId(id))
            continue;
        const zemIdReference reference = id->GetReference();
        for (size_t p = 0; p < count; ++p)
            if (log.ids[p] == reference)
                positions.push_back(uint16_t(p));
    }
    return positions;
}

zemCustomCalcDrops::LogDropResult zemCustomCalcDrops::DropLog(int row, int column, const wxString& logName,
                                                              const std::vector<zemIdType*>& ids)
{
    // Nothing to drop returns before the log is looked up, so no error message appears.
    if (ids.empty() || !zemCustomCalcCell::IsOnSheet(row, column))
        return LogDropResult::Unchanged;
    const zemLogBlock* log = m_blocks.FindLogSetup(logName);
    if (!log)
    {
        zemMessageBox(zemTranslate("Error: Could not find Log Setup Block") + wxString::Format(" \"%s\".", logName),
                      zemTranslate("Message"), wxOK);
        return LogDropResult::NoLogSetup;
    }
    zemCustomCalcLogBlock block;
    block.name = logName;
    block.ids = LogPositions(*log, ids);
    // The block starts with a column per id the log holds, as the Log Setup
    // dialog counts them; dragged ids the log lacks have none.
    block.columns = uint32_t(block.ids.size() + 1);
    block.rows = 6;
    block.recordCount = 5;
    block.anchorRow = uint16_t(row);
    block.anchorColumn = uint16_t(column);
    // A missing log reported from here is passed on without another message from this method.
    switch (m_blocks.SetupLogDataBlock(&block, row, column))
    {
    case zemCustomCalcBlocks::LogSetupResult::Changed:
        return LogDropResult::Placed;
    case zemCustomCalcBlocks::LogSetupResult::NoLogSetup:
        return LogDropResult::NoLogSetup;
    default:
        return LogDropResult::Unchanged;
    }
}

std::vector<zemCustomCalcStatusBit> zemCustomCalcDrops::StatusBitsOf(const std::vector<zemStatusMask*>& bits,
                                                                     zemFlowComputer* unit)
{
    std::vector<zemCustomCalcStatusBit> out;
    for (const zemStatusMask* bit : bits)
    {
        if (!bit || zemIdType::IsEmptyId(bit->GetId()))
            continue;
        // Both names come from the selected element, not from the id the bit refers to.
        const zemIdType* id = zemIdType::SelectElement(bit->GetId(), bit->GetElementIndex());
        zemCustomCalcStatusBit entry;
        entry.idFullName = id->GetFullName();
        entry.idUniqueName = id->GetUniqueName();
        // Without a unit the text stays empty, but the bit is still listed with its names.
        entry.text = unit ? unit->GetTranslatedText(bit->GetTextId()) : wxString();
        out.push_back(entry);
    }
    return out;
}
