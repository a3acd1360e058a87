/*
 * Places, edits and clears the cell areas of a calculation sheet that show log records and RW
 * buffers, and ties their block records to the emulated logs and buffers. Cells name a block by
 * its position in the sheet's list, so an edit marks the old record deleted and appends a new one
 * instead of changing or removing it. A change runs from the dialog through the scan for
 * overwritten blocks, the appending and the linking to the layout of the new cells. One undo entry
 * collects every cell change; new cells must go into it before the old areas are cleared.
 */
#include "customcalc/zemCustomCalcBlocks.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcCellWrites.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdValue.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr uint32_t TAG_LOGS = zemMakeTag("LOGS");
constexpr uint32_t TAG_RWBF = zemMakeTag("RWBF");
constexpr uint32_t TAG_END = zemMakeTag("END ");

const uint8_t HEADER_COLOUR[3] = {193, 202, 210};
const uint8_t INDEX_COLOUR[3] = {213, 222, 230};
const uint8_t WHITE[3] = {255, 255, 255};
const uint8_t BLACK[3] = {0, 0, 0};

// Bits ORed into a cell's borderEdges. A block has no border of its own: the layouts below build
// its frame from the edge bits of its outermost cells.
constexpr uint8_t EDGE_LEFT = 0x01;
constexpr uint8_t EDGE_RIGHT = 0x02;
constexpr uint8_t EDGE_TOP = 0x04;
constexpr uint8_t EDGE_BOTTOM = 0x08;
constexpr uint8_t EDGE_INNER_HORIZONTAL = 0x10;
constexpr uint8_t EDGE_INNER_VERTICAL = 0x20;

constexpr uint8_t FORMAT_HEADER = 0x4F; // bold, centred, middle
constexpr uint8_t FORMAT_TIME = 0x4E;   // bold, right, middle
constexpr uint8_t FORMAT_VALUE = 0x0F;  // centred, middle

void SetColour(uint8_t target[3], const uint8_t colour[3])
{
    std::copy(colour, colour + 3, target);
}

// The part common to all access cells of both block kinds. `index` is the block's position in its
// list on the sheet, so it stays right only as long as records are not removed from or moved
// within that list. Row and column are narrowed to 16 bits; the layouts pass positions already cut
// to the sheet.
zemCustomCalcCell AccessCell(uint32_t kind, uint32_t index, int row, int column)
{
    zemCustomCalcCell cell;
    cell.kind = kind;
    cell.blockIndex = index;
    cell.row = uint16_t(row);
    cell.column = uint16_t(column);
    SetColour(cell.textColour, BLACK);
    SetColour(cell.borderColour, BLACK);
    cell.borderWidth = 1;
    return cell;
}

const char* const OVERWRITE_QUESTION = "This action will overwrite some Log Data/RW Buffer Access Cells.\n"
                                       "The Log Data Setup these cells belong to will be deleted in its entirety.\n"
                                       "Are you sure you want to continue?";

// Gives each sheet position its own number: the column is below SHEET_COLUMNS, so two different
// positions cannot share a key.
int PositionKey(int row, int column)
{
    return row * zemCustomCalcCell::SHEET_COLUMNS + column;
}

// Resets the cells of the given areas and adds them to `entry`, skipping each position the entry
// already holds. That keeps newly written cells that overlap an old block, and gives a position
// lying in two areas a single before and after pair.
void ResetAreas(zemCustomCalcSheet& sheet, const std::vector<zemCustomCalcBlockArea>& areas,
                zemCustomCalcUndoEntry& entry)
{
    std::unordered_set<int> written;
    for (const zemCustomCalcCell& cell : entry.after)
        written.insert(PositionKey(cell.row, cell.column));
    for (const zemCustomCalcBlockArea& area : areas)
    {
        // An area wholly off the sheet or empty comes back with its last row before its first, so
        // the loops do nothing for it.
        const zemCustomCalcRange r = area.OnSheet();
        for (int row = r.firstRow; row <= r.lastRow; ++row)
            for (int c = r.firstColumn; c <= r.lastColumn; ++c)
            {
                zemCustomCalcCell* cell = sheet.GetCell(row, c);
                // A position without a record reads as the default already.
                if (!cell || !written.insert(PositionKey(row, c)).second)
                    continue;
                // The copy has to be taken before the reset, which changes the sheet's record in
                // place.
                entry.before.push_back(*cell);
                zemCustomCalcResetCell(*cell);
                entry.after.push_back(*cell);
            }
    }
}
} // namespace

// ---------------------------------------------------------------- geometry

zemCustomCalcBlockArea zemCustomCalcBlockArea::Of(const zemCustomCalcLogBlock& block)
{
    // A Log Data record stores its full size, header line included, so nothing is added here as it
    // is for the RW-buffer record.
    zemCustomCalcBlockArea area;
    area.row = block.anchorRow;
    area.column = block.anchorColumn;
    area.rows = block.rows;
    area.columns = block.columns;
    return area;
}

zemCustomCalcBlockArea zemCustomCalcBlockArea::Of(const zemCustomCalcRWBufBlock& block)
{
    zemCustomCalcBlockArea area;
    area.row = block.anchorRow;
    area.column = block.anchorColumn;
    // One line for the header and one for the column index row if shown. With 10 rows, 4 columns
    // and both index options the area is 12 rows by 5 columns, and 5 rows by 12 columns when
    // vertical. The row count is widened before the addition so that a large one cannot wrap.
    area.rows = int64_t(block.rowCount) + 1 + (block.columnIndexRow ? 1 : 0);
    area.columns = int64_t(block.columnList.size()) + (block.rowIndexColumn ? 1 : 0);
    if (block.layout == zemCustomCalcRWBufBlock::LAYOUT_VERTICAL)
        std::swap(area.rows, area.columns);
    return area;
}

// True only when the whole area lies on the sheet; an empty area counts as not on it. Callers use
// this to refuse a block, and OnSheet to cut one.
bool zemCustomCalcBlockArea::IsOnSheet() const
{
    return !IsEmpty() && row >= 0 && column >= 0 && row + rows <= zemCustomCalcCell::SHEET_ROWS &&
           column + columns <= zemCustomCalcCell::SHEET_COLUMNS;
}

zemCustomCalcRange zemCustomCalcBlockArea::OnSheet() const
{
    // Turns start and size into inclusive bounds cut to the sheet: row 5 with 3 rows gives rows 5
    // to 7. The end is clamped before 1 is taken off, so an area starting past the last row gets a
    // last row just before its first.
    zemCustomCalcRange r;
    r.firstRow = int32_t(std::clamp<int64_t>(row, 0, zemCustomCalcCell::SHEET_ROWS));
    r.firstColumn = int32_t(std::clamp<int64_t>(column, 0, zemCustomCalcCell::SHEET_COLUMNS));
    r.lastRow = int32_t(std::clamp<int64_t>(row + rows, 0, zemCustomCalcCell::SHEET_ROWS)) - 1;
    r.lastColumn = int32_t(std::clamp<int64_t>(column + columns, 0, zemCustomCalcCell::SHEET_COLUMNS)) - 1;
    // Emptiness in either direction is shown in the rows, because the layouts test only firstRow
    // against lastRow before they go on.
    if (IsEmpty() || r.lastColumn < r.firstColumn)
        r.lastRow = r.firstRow - 1;
    return r;
}

bool zemCustomCalcBlockList::HasLog(uint32_t index) const
{
    return std::find(logBlocks.begin(), logBlocks.end(), index) != logBlocks.end();
}

bool zemCustomCalcBlockList::HasRWBuf(uint32_t index) const
{
    return std::find(rwBufBlocks.begin(), rwBufBlocks.end(), index) != rwBufBlocks.end();
}

// The areas come from the records, not from a search for cells that carry the index. It therefore
// works on records already marked deleted, as long as they still hold their old position and size.
// Indexes past the end of the list are skipped.
void zemCustomCalcClearLogBlockCells(zemCustomCalcSheet& sheet, const std::vector<uint32_t>& blocks,
                                     zemCustomCalcUndoEntry& entry)
{
    std::vector<zemCustomCalcBlockArea> areas;
    for (uint32_t i : blocks)
        if (i < sheet.LogBlocks().size())
            areas.push_back(zemCustomCalcBlockArea::Of(sheet.LogBlocks()[i]));
    ResetAreas(sheet, areas, entry);
}

void zemCustomCalcClearRWBufferBlockCells(zemCustomCalcSheet& sheet, const std::vector<uint32_t>& blocks,
                                          zemCustomCalcUndoEntry& entry)
{
    std::vector<zemCustomCalcBlockArea> areas;
    for (uint32_t i : blocks)
        if (i < sheet.RWBufBlocks().size())
            areas.push_back(zemCustomCalcBlockArea::Of(sheet.RWBufBlocks()[i]));
    ResetAreas(sheet, areas, entry);
}

// ---------------------------------------------------------------- blocks

zemCustomCalcBlocks::zemCustomCalcBlocks(zemCustomCalcSheet& sheet, zemFlowComputer* unit)
    : m_sheet(sheet), m_unit(unit)
{
}

// Takes out of use the blocks that do not lie fully on the sheet and turns the access cells that
// depend on them into text cells. Returns how many cells were changed. No undo entry is made for
// this.
size_t zemCustomCalcBlocks::CheckAccessCells(zemCustomCalcSheet& sheet)
{
    // One flag per block, at the block's own index, so the pass over the cells can look its block
    // up directly.
    std::vector<bool> badLog(sheet.LogBlocks().size()), badRW(sheet.RWBufBlocks().size());
    for (size_t i = 0; i < badLog.size(); ++i)
        if (!zemCustomCalcBlockArea::Of(sheet.LogBlocks()[i]).IsOnSheet())
        {
            badLog[i] = true;
            sheet.LogBlocks()[i].deleted = 1;
        }
    for (size_t i = 0; i < badRW.size(); ++i)
        if (!zemCustomCalcBlockArea::Of(sheet.RWBufBlocks()[i]).IsOnSheet())
        {
            badRW[i] = true;
            sheet.RWBufBlocks()[i].deleted = 1;
        }
    size_t changed = 0;
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
    {
        zemCustomCalcCell& cell = sheet.GetUsedCell(i);
        bool bad = false;
        // A cell that names a block past the end of the list has no record to show, so it is
        // treated like a cell of a refused block.
        if (cell.kind == zemCustomCalcCell::KIND_LOG_DATA)
            bad = cell.blockIndex >= badLog.size() || badLog[cell.blockIndex];
        else if (cell.kind == zemCustomCalcCell::KIND_RW_BUFFER)
            bad = cell.blockIndex >= badRW.size() || badRW[cell.blockIndex];
        if (!bad)
            continue;
        // Only the tie to the block goes; the text the cell shows and its format stay. Clearing
        // inCompiledList takes with it the mark of its former role.
        cell.kind = zemCustomCalcCell::KIND_TEXT;
        cell.blockIndex = 0;
        cell.status = 0;
        cell.inCompiledList = false;
        ++changed;
    }
    return changed;
}

// Collects into `listed` the blocks that have an access cell within the area, then marks every
// listed block deleted, including those the caller had listed before. Returns false only when the
// user declined, and then nothing has changed. The cells themselves stay as they are until
// ClearListed.
bool zemCustomCalcBlocks::ScanOverwrite(const zemCustomCalcRange& area, bool ask, zemCustomCalcBlockList& listed)
{
    const int firstRow = std::max(0, area.firstRow);
    const int lastRow = std::min(zemCustomCalcCell::SHEET_ROWS - 1, area.lastRow);
    const int firstColumn = std::max(0, area.firstColumn);
    const int lastColumn = std::min(zemCustomCalcCell::SHEET_COLUMNS - 1, area.lastColumn);
    std::vector<std::pair<bool, uint32_t>> met;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
        {
            const zemCustomCalcCell* cell = m_sheet.GetCell(row, column);
            if (!cell)
                continue;
            const bool log = cell->kind == zemCustomCalcCell::KIND_LOG_DATA;
            if (!log && cell->kind != zemCustomCalcCell::KIND_RW_BUFFER)
                continue;
            const uint32_t index = cell->blockIndex;
            // One block usually owns many cells of the area, so an index already listed is passed
            // over. An index without a record is passed over as well, since there is nothing to
            // mark.
            if (log ? (index >= m_sheet.LogBlocks().size() || listed.HasLog(index))
                    : (index >= m_sheet.RWBufBlocks().size() || listed.HasRWBuf(index)))
                continue;
            // Asked at most once, at the first block that would be added, and before it is added.
            // An area without access cells raises no question at all.
            if (ask)
            {
                if (!zemCustomCalcSheetQuestions::Of(m_questions)
                         .ConfirmOverwrite(zemTranslate(OVERWRITE_QUESTION), wxYES_NO))
                {
                    // Nothing was marked before the question.
                    return false;
                }
                ask = false;
            }
            (log ? listed.logBlocks : listed.rwBufBlocks).push_back(index);
        }
    // Marking waits until the whole area has been scanned. The bounds are tested again because the
    // caller may have put indexes of its own into the list.
    for (uint32_t i : listed.logBlocks)
        if (i < m_sheet.LogBlocks().size())
            m_sheet.LogBlocks()[i].deleted = 1;
    for (uint32_t i : listed.rwBufBlocks)
        if (i < m_sheet.RWBufBlocks().size())
            m_sheet.RWBufBlocks()[i].deleted = 1;
    return true;
}

// Must run after the new cells were written with the same entry: the positions recorded there are
// what keeps them from being reset.
void zemCustomCalcBlocks::ClearListed(const zemCustomCalcBlockList& listed, zemCustomCalcUndoEntry& entry)
{
    zemCustomCalcClearLogBlockCells(m_sheet, listed.logBlocks, entry);
    zemCustomCalcClearRWBufferBlockCells(m_sheet, listed.rwBufBlocks, entry);
}

// Goes by number alone and returns null without a unit, a setup or a match. FindBufferDefinition
// goes by name first, so the two can give different buffers for the same block.
zemBuffersBlock* zemCustomCalcBlocks::FindBufferSetup(uint16_t number) const
{
    zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr;
    if (!setup)
        return nullptr;
    for (zemSetupBlock* block : setup->FindBlocks({TAG_RWBF, TAG_END}))
        if (auto* buffer = dynamic_cast<zemBuffersBlock*>(block))
            if (buffer->GetBufferNumber() == number)
                return buffer;
    return nullptr;
}

// The name decides and the number only chooses between buffers of the same name. For a block with
// number 3, a same-named buffer 3 wins over a same-named buffer 5 found earlier; if only buffer 5
// has the name, buffer 5 is returned. Null when no buffer bears the name, even if one has the
// number.
zemBuffersBlock* zemCustomCalcBlocks::FindBufferDefinition(const zemCustomCalcRWBufBlock& block) const
{
    zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr;
    if (!setup)
        return nullptr;
    zemBuffersBlock* named = nullptr;
    for (zemSetupBlock* candidate : setup->FindBlocks({TAG_RWBF, TAG_END}))
        if (auto* buffer = dynamic_cast<zemBuffersBlock*>(candidate))
            if (buffer->GetBufferName() == block.name)
            {
                if (buffer->GetBufferNumber() == block.bufferNumber)
                    return buffer;
                if (!named)
                    named = buffer;
            }
    return named;
}

zemLogBlock* zemCustomCalcBlocks::FindLogSetup(const wxString& name) const
{
    zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr;
    if (!setup)
        return nullptr;
    for (zemSetupBlock* block : setup->FindBlocks({TAG_LOGS, TAG_END}))
        if (auto* log = dynamic_cast<zemLogBlock*>(block))
            if (log->setupName == name)
                return log;
    return nullptr;
}

// Writes laid-out cells to the sheet and records each in `entry`, with the state before and the
// state after at the same place in the two lists.
void zemCustomCalcBlocks::WriteCells(const std::vector<zemCustomCalcCell>& cells, zemCustomCalcUndoEntry& entry)
{
    for (const zemCustomCalcCell& cell : cells)
    {
        // The old state is copied before CreateCell is called. A position without a record is
        // recorded as a default cell, which is what it reads as.
        const zemCustomCalcCell* old = m_sheet.GetCell(cell.row, cell.column);
        zemCustomCalcCell before = old ? *old : zemCustomCalcSheet::DefaultCell();
        before.row = cell.row;
        before.column = cell.column;
        zemCustomCalcCell* record = m_sheet.CreateCell(cell.row, cell.column);
        // A cell that could not be created is left out of both lists, so they stay in step.
        if (!record)
            continue;
        // The after state is taken from the sheet's record rather than from the given cell, so the
        // entry holds what Assign really left there.
        entry.before.push_back(before);
        record->Assign(cell);
        entry.after.push_back(*record);
    }
}

// ---------------------------------------------------------------- synchronisation

void zemCustomCalcBlocks::RefreshEmulationLinks()
{
    // Both are linked whatever mode the sheet is in, whereas SyncLogData and SyncRWBuffers do
    // nothing outside emulation.
    LinkLogData();
    LinkRWBuffers();
}

void zemCustomCalcBlocks::SyncRWBuffers()
{
    if (m_sheet.IsEmulationMode())
        LinkRWBuffers();
}

// Finds or makes an emulated buffer for every block in use and counts the blocks per buffer.
// Blocks that resolve to the same buffer number share one buffer. A buffer no block refers to any
// more stays in the list with a count of 0, so the positions stored in other blocks remain right.
void zemCustomCalcBlocks::LinkRWBuffers()
{
    if (!m_emuBuffers)
        return;
    std::vector<zemCustomCalcEmuRWBuffer>& buffers = *m_emuBuffers;
    // The counts are built anew on each run, so all of them must be 0 before the first block is
    // counted.
    for (zemCustomCalcEmuRWBuffer& buffer : buffers)
        buffer.referenceCount = 0;
    for (zemCustomCalcRWBufBlock& block : m_sheet.RWBufBlocks())
    {
        // 0xFFFF stands for no link and is what a deleted block keeps.
        block.emulatedBuffer = 0xFFFF;
        if (block.deleted)
            continue;
        // The buffer is emulated under the number the unit gives its name, so
        // the emulation reads and writes what the unit would; the block keeps
        // its own number until the reference check mends it.
        const zemBuffersBlock* setup = FindBufferDefinition(block);
        const uint16_t number = setup ? setup->GetBufferNumber() : block.bufferNumber;
        auto found = std::find_if(buffers.begin(), buffers.end(),
                                  [&](const zemCustomCalcEmuRWBuffer& b) { return b.bufferNumber == number; });
        if (found != buffers.end())
        {
            ++found->referenceCount;
            // Capped at 0xFFFE so that a position cannot be mistaken for the 0xFFFF of an unlinked
            // block.
            block.emulatedBuffer = uint16_t(std::min<size_t>(size_t(found - buffers.begin()), 0xFFFE));
            continue;
        }
        zemCustomCalcEmuRWBuffer buffer;
        buffer.bufferName = block.name;
        buffer.bufferNumber = number;
        buffer.referenceCount = 1;
        if (setup)
        {
            const uint32_t columns = setup->GetColumns();
            const uint32_t rows = setup->GetRows();
            // The product is formed in 64 bits: 65536 columns of 65536 rows would come out as 0 in
            // 32 bits and pass the test.
            if (uint64_t(columns) * rows > MAX_EMULATED_BUFFER_CELLS)
                zemMessageBox(wxString::Format(zemTranslate("R/W buffer \"%s\" is larger than any unit holds; it is "
                                                            "emulated without values."),
                                               block.name));
            else
            {
                try
                {
                    for (uint32_t c = 0; c < columns; ++c)
                    {
                        zemCustomCalcEmuRWBuffer::Column column;
                        column.name = setup->GetColumnName(c);
                        column.kind = setup->GetColumnType(c);
                        buffer.columns.push_back(column);
                    }
                    // Values by column, each column by buffer row.
                    buffer.initialValues.assign(columns, std::vector<double>(rows, 0.0));
                    // The values in use start as a copy of the initial ones and are kept apart
                    // from them afterwards.
                    buffer.usedValues = buffer.initialValues;
                }
                catch (const std::bad_alloc&)
                {
                    // Memory may have run out with only some of the lists filled, so all three are
                    // emptied together. The buffer is still appended below: the block gets its
                    // link, and later runs find the buffer by its number instead of trying again.
                    buffer.columns.clear();
                    buffer.initialValues.clear();
                    buffer.usedValues.clear();
                    zemMessageBox(wxString::Format(
                        zemTranslate("Not enough memory to emulate R/W buffer \"%s\"; it is emulated without values."),
                        block.name));
                }
            }
        }
        // Appended before the link is set, so the new buffer's position is the list's size less
        // one.
        buffers.push_back(std::move(buffer));
        block.emulatedBuffer = uint16_t(std::min<size_t>(buffers.size() - 1, 0xFFFE));
    }
}

// ---------------------------------------------------------------- RW-buffer blocks

std::vector<zemCustomCalcCell> zemCustomCalcBlocks::LayoutRWBufBlock(const zemCustomCalcRWBufBlock& block,
                                                                     uint32_t index, const zemBuffersBlock* setup) const
{
    // Builds the cells without touching the sheet, one sheet column after the other. Inside the
    // loops r and c are block coordinates that do not depend on the layout: r counts the header,
    // the index row and the value lines, c the row index column and the buffer columns.
    std::vector<zemCustomCalcCell> cells;
    const bool vertical = block.layout == zemCustomCalcRWBufBlock::LAYOUT_VERTICAL;
    const zemCustomCalcBlockArea area = zemCustomCalcBlockArea::Of(block);
    const zemCustomCalcRange onSheet = area.OnSheet();
    if (onSheet.firstRow > onSheet.lastRow)
        return cells;
    // Maps a place across the block to the buffer's column number. With the row index column
    // shown, place 0 gives -1 and place 1 the first entry of columnList; without it place 0 is
    // already the first entry. Any place outside the list gives -1.
    auto columnNumber = [&](int64_t place) -> int64_t {
        const int64_t listPos = block.rowIndexColumn ? place - 1 : place;
        return listPos >= 0 && listPos < int64_t(block.columnList.size()) ? block.columnList[size_t(listPos)] : -1;
    };
    cells.reserve(size_t(onSheet.lastRow - onSheet.firstRow + 1) *
                  size_t(onSheet.lastColumn - onSheet.firstColumn + 1));
    for (int column = onSheet.firstColumn; column <= onSheet.lastColumn; ++column)
    {
        for (int row = onSheet.firstRow; row <= onSheet.lastRow; ++row)
        {
            // A vertical block swaps the roles of sheet rows and columns. For one anchored at row
            // 2, column 3, the cell at row 4, column 3 has r = 0 and c = 2, so it is a header
            // cell.
            const int64_t r = vertical ? column - area.column : row - area.row;
            const int64_t c = vertical ? row - area.row : column - area.column;
            zemCustomCalcCell cell = AccessCell(zemCustomCalcCell::KIND_RW_BUFFER, index, row, column);
            const bool indexColumn = block.rowIndexColumn && c == 0;
            const bool indexRow = block.columnIndexRow && r == 1;
            bool value = false;
            if (r == 0)
            {
                // Without a setup block the column names are unknown and those header cells stay
                // without text; the block's own name is still shown from the record.
                if (indexColumn)
                    cell.text = wxString::Format(zemTranslate("RW Buffer: %s"), block.name);
                else if (setup && columnNumber(c) >= 0)
                    cell.text = setup->GetColumnName(uint32_t(columnNumber(c)));
                SetColour(cell.cellColour, HEADER_COLOUR);
                cell.formatFlags = FORMAT_HEADER;
            }
            else if (indexRow)
            {
                cell.text = indexColumn ? wxString("-----") : wxString::Format("%d", int(columnNumber(c)));
                SetColour(cell.cellColour, indexColumn ? HEADER_COLOUR : INDEX_COLOUR);
                cell.formatFlags = FORMAT_HEADER;
            }
            else if (indexColumn)
            {
                // The row counter: the first row shown, then one per line.
                cell.text =
                    wxString::Format("%lld", (long long)(block.firstRow + r - 1 - (block.columnIndexRow ? 1 : 0)));
                SetColour(cell.cellColour, INDEX_COLOUR);
                cell.formatFlags = FORMAT_HEADER;
            }
            else
            {
                value = true;
                cell.text = "---";
                SetColour(cell.cellColour, WHITE);
                cell.formatFlags = FORMAT_VALUE;
            }
            // The frame is tested against the block's full area, not the part cut to the sheet, so
            // a cut side gets no closing edge.
            const bool firstColumn = column == area.column;
            const bool lastColumn = column == area.column + area.columns - 1;
            const bool firstRow = row == area.row;
            const bool lastRow = row == area.row + area.rows - 1;
            uint8_t edges = 0;
            if (!vertical)
            {
                edges = EDGE_INNER_VERTICAL;
                if (r == 0)
                    edges |= EDGE_TOP | EDGE_BOTTOM;
                if (indexRow || indexColumn)
                    edges |= EDGE_BOTTOM;
            }
            else
            {
                // In a vertical block the buffer columns lie below one another, so the value cells
                // are divided by horizontal lines where a horizontal block uses vertical ones.
                edges = value ? EDGE_INNER_HORIZONTAL : EDGE_INNER_VERTICAL;
                if (firstRow)
                    edges |= EDGE_TOP;
                if (r == 0 || indexRow)
                    edges |= EDGE_BOTTOM;
            }
            if (firstColumn)
                edges |= EDGE_LEFT;
            if (lastColumn)
                edges |= EDGE_RIGHT;
            if (lastRow)
                edges |= EDGE_BOTTOM;
            cell.borderEdges = edges;
            cells.push_back(cell);
        }
    }
    return cells;
}

// Lets the user edit the block and places the result. `block` is a copy, so a cancelled dialog
// leaves the sheet untouched. An index outside the list, such as -1, means a new block. Returns
// true only when the block was placed; false covers no dialogs, a cancel, no change and an area
// that does not fit.
bool zemCustomCalcBlocks::SetupRWBufferBlock(zemCustomCalcRWBufBlock block, int index, bool force)
{
    if (!m_questions || !m_questions->EditRWBufBlock(block, index))
        return false;
    std::vector<zemCustomCalcRWBufBlock>& list = m_sheet.RWBufBlocks();
    const bool editing = index >= 0 && size_t(index) < list.size();
    // An accepted edit that left these settings as they were is not worth an undo entry; `force`
    // places the block again all the same.
    if (editing && !force)
    {
        const zemCustomCalcRWBufBlock& old = list[size_t(index)];
        if (old.addAllRows == block.addAllRows && old.columnIndexRow == block.columnIndexRow &&
            old.rowIndexColumn == block.rowIndexColumn && old.bufferNumber == block.bufferNumber &&
            old.rowCount == block.rowCount && old.firstRow == block.firstRow && old.layout == block.layout &&
            old.columnList == block.columnList)
            return false;
    }
    const zemCustomCalcBlockArea area = zemCustomCalcBlockArea::Of(block);
    // The dialog refuses a block that does not fit; one that still does not
    // is not placed rather than cut.
    if (!area.IsOnSheet())
        return false;
    // Taken before the record is appended: this is the position it will get and the index its
    // cells will carry.
    const uint32_t newIndex = uint32_t(list.size());
    zemCustomCalcBlockList listed;
    ScanOverwrite(area.OnSheet(), false, listed);
    // The old block's cells outside the new area go with it.
    if (editing && !listed.HasRWBuf(uint32_t(index)))
    {
        listed.rwBufBlocks.push_back(uint32_t(index));
        // The scan marks only the blocks it met in the new area, so an edited block that now lies
        // elsewhere has to be marked here.
        list[size_t(index)].deleted = 1;
    }
    block.deleted = 0;
    list.push_back(block);
    // Linked only after the old records are marked and the new one is appended, so the reference
    // counts leave out the old blocks and include the new one.
    SyncLogData();
    SyncRWBuffers();

    zemCustomCalcUndoEntry entry;
    entry.kind = zemCustomCalcUndoEntry::KIND_REWRITTEN;
    // New cells first, then the old areas. The other way round, a position in both would be reset,
    // then written, and end up twice in the entry.
    WriteCells(LayoutRWBufBlock(list.back(), newIndex, FindBufferSetup(block.bufferNumber)), entry);
    ClearListed(listed, entry);
    zemCustomCalcCellWrites writes(m_sheet, m_testMode);
    // Staging has to come before the entry is moved into the undo history, because its cell lists
    // are no longer to be relied on after the move.
    writes.Stage(entry);
    m_sheet.AddUndoEntry(std::move(entry));
    writes.Finish(zemCustomCalcCellWrites::Check::Sheet);
    return true;
}

// Offers the first RW buffer of the setup in full, with all its columns and rows, as a starting
// point for the dialog. That proposal may be larger than the sheet; SetupRWBufferBlock tests only
// what the user accepted. Returns false when the setup has no RW buffer.
bool zemCustomCalcBlocks::InsertRWBuffer(int row, int column)
{
    zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr;
    if (!setup || !zemCustomCalcCell::IsOnSheet(row, column))
        return false;
    zemBuffersBlock* first = nullptr;
    for (zemSetupBlock* b : setup->FindBlocks({TAG_RWBF, TAG_END}))
        if ((first = dynamic_cast<zemBuffersBlock*>(b)))
            break;
    if (!first)
        return false;
    zemCustomCalcRWBufBlock block;
    block.bufferNumber = first->GetBufferNumber();
    block.name = first->GetBufferName();
    // Column numbers are stored in 16 bits, so a column past 0xFFFF is not listed rather than
    // wrapped to a low number.
    for (uint32_t c = 0; c < first->GetColumns() && c <= 0xFFFF; ++c)
        block.columnList.push_back(uint16_t(c));
    block.rowCount = first->GetRows();
    block.firstRow = 0;
    block.anchorRow = uint16_t(row);
    block.anchorColumn = uint16_t(column);
    block.addAllRows = 1;
    block.rowIndexColumn = 1;
    block.columnIndexRow = 1;
    block.layout = zemCustomCalcRWBufBlock::LAYOUT_HORIZONTAL;
    return SetupRWBufferBlock(block, -1, false);
}

bool zemCustomCalcBlocks::EditRWBuffer(int row, int column)
{
    const zemCustomCalcCell* cell = m_sheet.GetCell(row, column);
    if (!cell || cell->kind != zemCustomCalcCell::KIND_RW_BUFFER || cell->blockIndex == uint32_t(-1) ||
        cell->blockIndex >= m_sheet.RWBufBlocks().size())
        return false;
    const uint32_t index = cell->blockIndex;
    const zemCustomCalcRWBufBlock block = m_sheet.RWBufBlocks()[index];
    // If the setup has no buffer with the block's number any more, the user is told and offered a
    // new block at the clicked cell. The old block is then marked deleted and cleared when the new
    // area covers one of its cells.
    if (FindBufferSetup(block.bufferNumber))
        return SetupRWBufferBlock(block, int(index), false);
    zemMessageBox(zemTranslate("Error could not find Matching RW Buffer setup block."), zemTranslate("Message"), wxOK);
    return InsertRWBuffer(row, column);
}

// ---------------------------------------------------------------- Log Data blocks

std::vector<zemCustomCalcCell> zemCustomCalcBlocks::LayoutLogBlock(const zemCustomCalcLogBlock& block, uint32_t index,
                                                                   const zemLogBlock* setup) const
{
    // Like LayoutRWBufBlock this only builds cells. Column 0 holds the time, column 1 the
    // identifier if wanted, and the rest one logged id each; row 0 is the header.
    std::vector<zemCustomCalcCell> cells;
    const zemCustomCalcBlockArea area = zemCustomCalcBlockArea::Of(block);
    const zemCustomCalcRange onSheet = area.OnSheet();
    if (onSheet.firstRow > onSheet.lastRow)
        return cells;
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    // With the identifier column the first id stands in column 2, otherwise in column 1.
    const int firstId = block.addIdentifierColumn ? 2 : 1;
    for (int column = onSheet.firstColumn; column <= onSheet.lastColumn; ++column)
    {
        const int64_t c = column - area.column;
        wxString idName;
        const int64_t k = c - firstId;
        if (k >= 0 && k < int64_t(block.ids.size()) && setup && ids)
        {
            // The block stores positions in the log setup's id list, not id numbers. A position
            // past the end of that list, or an id that cannot be found, leaves the header without
            // a name.
            const size_t pos = block.ids[size_t(k)];
            if (pos < setup->ids.size())
                if (zemIdType* id = setup->ids[pos].GetId(*ids))
                    idName = id->GetFullName();
        }
        for (int row = onSheet.firstRow; row <= onSheet.lastRow; ++row)
        {
            const int64_t r = row - area.row;
            zemCustomCalcCell cell = AccessCell(zemCustomCalcCell::KIND_LOG_DATA, index, row, column);
            const bool identifier = block.addIdentifierColumn && c == 1;
            if (r == 0)
            {
                cell.text = c == 0 ? zemTranslate("Time/Date") : identifier ? zemTranslate("Identifier") : idName;
                cell.formatFlags = FORMAT_HEADER;
                SetColour(cell.cellColour, HEADER_COLOUR);
            }
            else
            {
                // The identifier is the line's number below the header, so the first record line
                // reads 0001. Time and values get placeholder texts.
                cell.text = c == 0       ? wxString("(--/--/--) --:--.--")
                            : identifier ? wxString::Format("%04d", int(r))
                                         : wxString("---");
                cell.formatFlags = c == 0 ? FORMAT_TIME : FORMAT_VALUE;
                SetColour(cell.cellColour, WHITE);
            }
            uint8_t edges = EDGE_INNER_VERTICAL;
            if (c == 0)
                edges |= EDGE_LEFT;
            else if (c == area.columns - 1)
                edges |= EDGE_RIGHT;
            if (r == area.rows - 1)
                edges |= EDGE_BOTTOM;
            if (r == 0)
                edges |= EDGE_TOP | EDGE_BOTTOM;
            cell.borderEdges = edges;
            cells.push_back(cell);
        }
    }
    return cells;
}

// With `given` a new block is placed and row and column are not read; without it the block under
// that cell is edited. An accepted block that does not fit on the sheet is reported as Unchanged,
// since nothing was placed.
zemCustomCalcBlocks::LogSetupResult zemCustomCalcBlocks::SetupLogDataBlock(const zemCustomCalcLogBlock* given, int row,
                                                                           int column)
{
    std::vector<zemCustomCalcLogBlock>& list = m_sheet.LogBlocks();
    zemCustomCalcLogBlock work;
    int index = -1;
    if (given)
        work = *given;
    else
    {
        const zemCustomCalcCell* cell = m_sheet.GetCell(row, column);
        if (!cell || cell->kind != zemCustomCalcCell::KIND_LOG_DATA || cell->blockIndex >= list.size())
            return LogSetupResult::NotLogCell;
        index = int(cell->blockIndex);
        work = list[size_t(index)];
    }
    // Kept for comparison, because the dialog edits `work` in place.
    const zemCustomCalcLogBlock unedited = work;
    zemLogBlock* setup = FindLogSetup(work.name);
    if (!setup)
    {
        zemMessageBox(zemTranslate("Error: Could not find Log Setup Block") + wxString::Format(" \"%s\".", work.name),
                      zemTranslate("Message"), wxOK);
        return LogSetupResult::NoLogSetup;
    }
    if (!m_questions || !m_questions->EditLogBlock(*setup, work, index))
        return LogSetupResult::Unchanged;
    // Only an existing block can be unchanged: a new one accepted just as it was offered still has
    // to be placed.
    if (index >= 0 && work == unedited)
        return LogSetupResult::Unchanged;
    const zemCustomCalcBlockArea area = zemCustomCalcBlockArea::Of(work);
    if (!area.IsOnSheet())
        return LogSetupResult::Unchanged;
    zemCustomCalcBlockList listed;
    // The old block is listed before the scan, which skips blocks already listed and so cannot
    // enter it a second time.
    if (index >= 0)
    {
        list[size_t(index)].deleted = 1;
        // Its cells outside the new area are reset with it.
        listed.logBlocks.push_back(uint32_t(index));
    }
    ScanOverwrite(area.OnSheet(), false, listed);
    const uint32_t newIndex = uint32_t(list.size());
    work.deleted = 0;
    // `work` may be a copy of the old record, so the records retrieved for that one are dropped
    // and the new block starts empty.
    work.retrieved.clear();
    work.ringStart = 0;
    list.push_back(work);
    SyncLogData();
    SyncRWBuffers();

    zemCustomCalcUndoEntry entry;
    entry.kind = zemCustomCalcUndoEntry::KIND_REWRITTEN;
    WriteCells(LayoutLogBlock(list.back(), newIndex, setup), entry);
    ClearListed(listed, entry);
    zemCustomCalcCellWrites writes(m_sheet, m_testMode);
    writes.Stage(entry);
    m_sheet.AddUndoEntry(std::move(entry));
    writes.Finish(zemCustomCalcCellWrites::Check::Sheet);
    return LogSetupResult::Changed;
}

// ---------------------------------------------------------------- status bits

zemCustomCalcBlocks::DropResult zemCustomCalcBlocks::DropStatusBits(int row, int column,
                                                                    const std::vector<zemCustomCalcStatusBit>& bits,
                                                                    uint8_t options)
{
    // Each bit takes one cell per chosen output, the name before the formula. Three bits dropped
    // at row 4, column 2 with both outputs put names in rows 4 to 6 of column 2 and formulas
    // beside them in column 3. Horizontally, names fill columns 2 to 4 of row 4 and formulas the
    // same columns of row 5.
    DropResult result;
    std::vector<int> outputs;
    if (options & DROP_NAME)
        outputs.push_back(DROP_NAME);
    if (options & DROP_VALUE)
        outputs.push_back(DROP_VALUE);
    if (bits.empty() || outputs.empty() || !zemCustomCalcCell::IsOnSheet(row, column))
        return result;
    const bool horizontal = (options & DROP_HORIZONTAL) != 0;
    const int64_t k = int64_t(bits.size());
    const int64_t n = int64_t(outputs.size());
    zemCustomCalcRange area;
    area.firstRow = row;
    area.firstColumn = column;
    // The area is cut at the sheet's last row and column, so the overwrite scan looks only at
    // positions that exist.
    area.lastRow = int32_t(std::min<int64_t>(row + (horizontal ? n : k) - 1, zemCustomCalcCell::SHEET_ROWS - 1));
    area.lastColumn =
        int32_t(std::min<int64_t>(column + (horizontal ? k : n) - 1, zemCustomCalcCell::SHEET_COLUMNS - 1));
    zemCustomCalcBlockList listed;
    // This is the only step that can be refused, and it comes before any cell is written.
    if (!ScanOverwrite(area, true, listed))
        return result;

    zemCustomCalcUndoEntry entry;
    entry.kind = zemCustomCalcUndoEntry::KIND_REWRITTEN;
    bool stop = false;
    for (size_t i = 0; i < bits.size() && !stop; ++i)
        for (size_t o = 0; o < outputs.size(); ++o)
        {
            const int r = horizontal ? row + int(o) : row + int(i);
            const int c = horizontal ? column + int(i) : column + int(o);
            if (!zemCustomCalcCell::IsOnSheet(r, c))
            {
                stop = true;
                break;
            }
            const zemCustomCalcStatusBit& bit = bits[i];
            const bool formula = outputs[o] == DROP_VALUE;
            // The formula refers to the id by its unique name while the label shows the full name.
            // A bit with the text Low on an id with the unique name X gives =ISALARMSET(X,"Low").
            const wxString text = formula ? "=ISALARMSET(" + bit.idUniqueName + ",\"" + bit.text + "\")"
                                          : bit.idFullName + ": " + bit.text;
            const zemCustomCalcCell* old = m_sheet.GetCell(r, c);
            zemCustomCalcCell before = old ? *old : zemCustomCalcSheet::DefaultCell();
            before.row = uint16_t(r);
            before.column = uint16_t(c);
            // A position without a record and an access cell are reset completely, so no format of
            // a former block is left under the new text. This is decided from the old record
            // before CreateCell and the reset can change it.
            const bool fresh =
                !old || old->kind == zemCustomCalcCell::KIND_LOG_DATA || old->kind == zemCustomCalcCell::KIND_RW_BUFFER;
            zemCustomCalcCell* cell = m_sheet.CreateCell(r, c);
            if (fresh)
                zemCustomCalcResetCell(*cell);
            cell->text = text;
            if (!fresh)
            {
                // Keeps its format; what it held before no longer applies.
                cell->kind = zemCustomCalcCell::KIND_TEXT;
                cell->status = 0;
                cell->ClearReferences();
                cell->usesCellVal = false;
            }
            entry.before.push_back(before);
            result.wroteFormula = result.wroteFormula || formula;
            entry.after.push_back(*cell);
        }
    ClearListed(listed, entry);
    // Names written over formulas leave the program as well as formulas enter it.
    zemCustomCalcCellWrites writes(m_sheet, m_testMode);
    writes.Stage(entry);
    m_sheet.AddUndoEntry(std::move(entry));
    writes.Finish(zemCustomCalcCellWrites::Check::InEmulation);
    result.changed = true;
    return result;
}

void zemCustomCalcBlocks::SyncLogData()
{
    if (m_sheet.IsEmulationMode())
        LinkLogData();
}

// The counterpart of LinkRWBuffers, but logs are matched by the name of their setup instead of a
// number. Reference counts are built anew and logs without a reference stay in the list.
void zemCustomCalcBlocks::LinkLogData()
{
    if (!m_emuLogs)
        return;
    std::vector<zemCustomCalcEmuLog>& logs = *m_emuLogs;
    for (zemCustomCalcEmuLog& log : logs)
        log.referenceCount = 0;
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    for (zemCustomCalcLogBlock& block : m_sheet.LogBlocks())
    {
        block.emulatedLog = 0xFFFF;
        if (block.deleted)
            continue;
        auto found = std::find_if(logs.begin(), logs.end(),
                                  [&](const zemCustomCalcEmuLog& log) { return log.logSetupName == block.name; });
        const zemLogBlock* setup = FindLogSetup(block.name);
        // With neither an emulated log nor a log setup of that name there is nothing to link, and
        // the block keeps 0xFFFF.
        if (found == logs.end() && !setup)
            continue;
        if (found == logs.end())
        {
            logs.emplace_back();
            // Appending may move the list's storage, which makes the earlier iterator invalid, so
            // it is taken again.
            found = logs.end() - 1;
            found->logSetupName = block.name;
        }
        zemCustomCalcEmuLog& log = *found;
        ++log.referenceCount;
        block.emulatedLog = uint16_t(std::min<size_t>(size_t(found - logs.begin()), 0xFFFE));
        // A log read from the sheet's block keeps only its column settings:
        // its columns and period come from the setup as for a new one, or it
        // would never log.
        if (!setup || !log.columnNames.empty() || log.interval != 0)
            continue;
        // Read settings are used only if there is exactly one per id of the setup. Three settings
        // for three ids are kept; if the setup now has four ids, all are discarded and made anew,
        // since they could no longer be matched to their columns.
        const bool stored = log.columnSettings.size() == setup->ids.size();
        log.columnIds.clear();
        log.columnNames.clear();
        log.columnValues.clear();
        if (!stored)
            log.columnSettings.clear();
        for (size_t i = 0; i < setup->ids.size(); ++i)
        {
            zemIdType* id = ids ? setup->ids[i].GetId(*ids) : nullptr;
            // An id that is not found, has the number 0 or has no value starts at 0.0. It still
            // gets its column, so the column lists stay in step with the setup's ids.
            zemIdValue* value = id && id->GetIdNumber() ? id->GetValue() : nullptr;
            const double current = value ? value->GetDouble() : 0.0;
            log.columnIds.push_back(setup->ids[i].GetIdNumber());
            log.columnNames.push_back(id ? id->GetFullName() : wxString());
            // Read settings keep the generator they were read with: the
            // stored seed waits for "Reset All".
            if (stored)
            {
                log.columnValues.push_back(log.columnSettings[i].startValue);
                continue;
            }
            // A new column is static and starts at the value the id has at this moment. The limits
            // and steps are starting values for it.
            zemCustomCalcEmuValueSettings s;
            s.isStatic = true;
            s.startValue = current;
            s.integer = false;
            s.stepMode = zemCustomCalcEmuValueSettings::STEP_ADD;
            s.limitMode = zemCustomCalcEmuValueSettings::LIMIT_CLAMP;
            s.upperLimit = 99999999;
            s.lowerLimit = -99999999;
            s.stepHigh = 1;
            s.stepLow = -1;
            // Seeds are drawn from the test mode's generator, so columns get different ones;
            // without a test mode each gets the seed 1.
            s.seed = m_testMode ? m_testMode->Generator().Next() : 1;
            s.generator.Seed(s.seed);
            log.columnSettings.push_back(s);
            log.columnValues.push_back(current);
        }
        // With the names and the interval filled in, the test above skips this log on later runs,
        // so values and settings changed since are not overwritten.
        log.interval = setup->intervalType;
        log.intervalOption = setup->intervalOption;
        log.maxRecords = setup->numberOfRecords;
        zemCustomCalcTimeDate now;
        if (m_emuData)
            now = m_emuData->GetTimeDate();
        // The last record is dated one second before the emulated time. Without emulation data
        // that time is a default-made one.
        zemCustomCalcEmuData::ToBytes(zemCustomCalcEmuData::AddSeconds(now, -1), log.lastRecordTime);
    }
}

// The emulated lists are held by pointer, so they must stay alive for as long as blocks are linked
// through this object. Until they are set, the two link methods return at once.
void zemCustomCalcBlocks::SetTestMode(zemCustomCalcTestMode* testMode)
{
    m_testMode = testMode;
    if (testMode)
    {
        m_emuLogs = &testMode->EmulatedLogs();
        m_emuBuffers = &testMode->EmulatedRWBuffers();
    }
}
