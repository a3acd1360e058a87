#include "customcalc/edit/zemCustomCalcRowsColumns.h"

#include <algorithm>
#include <iterator>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "customcalc/edit/zemCustomCalcReferenceMove.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcCellWrites.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"
#include "customcalc/zemCustomCalcSheetView.h"

namespace
{
// Which way the command works: along rows (cells move down or up) or along
// columns (right or left).
struct Direction
{
    bool rows = true;

    int Along(const zemCustomCalcCell& cell) const { return rows ? cell.row : cell.column; }
    void Shift(zemCustomCalcCell& cell, int by) const
    {
        if (rows)
            cell.row = uint16_t(cell.row + by);
        else
            cell.column = uint16_t(cell.column + by);
    }
};

// A block's extent along the direction and across it.
struct Span
{
    int64_t first = 0;
    int64_t extent = 0;
    int64_t acrossFirst = 0;
    int64_t acrossExtent = 0;

    int64_t End() const { return first + extent; }
    bool Straddles(int64_t line) const { return first < line && End() > line; }
};

Span SpanOf(const zemCustomCalcBlockArea& area, const Direction& direction)
{
    Span span;
    span.first = direction.rows ? area.row : area.column;
    span.extent = direction.rows ? area.rows : area.columns;
    span.acrossFirst = direction.rows ? area.column : area.row;
    span.acrossExtent = direction.rows ? area.columns : area.rows;
    return span;
}

enum BlockState : uint8_t
{
    STAYING = 1,
    MOVING = 2,
    DELETING = 4,
};

// What happens to each block of the sheet during one command.
struct BlockPlan
{
    explicit BlockPlan(zemCustomCalcSheet& sheet)
        : sheet(sheet), log(sheet.LogBlocks().size(), 0), rwBuf(sheet.RWBufBlocks().size(), 0)
    {
    }

    // The state of the cell's block; null for other cells and access cells
    // naming no block, which move like any other cell.
    uint8_t* StateOf(const zemCustomCalcCell& cell)
    {
        if (cell.kind == zemCustomCalcCell::KIND_LOG_DATA && cell.blockIndex < log.size())
            return &log[cell.blockIndex];
        if (cell.kind == zemCustomCalcCell::KIND_RW_BUFFER && cell.blockIndex < rwBuf.size())
            return &rwBuf[cell.blockIndex];
        return nullptr;
    }
    Span SpanOfCell(const zemCustomCalcCell& cell, const Direction& direction) const
    {
        if (cell.kind == zemCustomCalcCell::KIND_LOG_DATA)
            return SpanOf(zemCustomCalcBlockArea::Of(sheet.LogBlocks()[cell.blockIndex]), direction);
        return SpanOf(zemCustomCalcBlockArea::Of(sheet.RWBufBlocks()[cell.blockIndex]), direction);
    }

    // The anchors of moving blocks shift by `by`; blocks being deleted get
    // the mark. Every change goes into the entry.
    void Apply(const Direction& direction, int by, zemCustomCalcUndoEntry& entry)
    {
        auto apply = [&](auto& block, uint8_t state, uint8_t type, uint32_t index) {
            if (!(state & (MOVING | DELETING)))
                return;
            zemCustomCalcBlockChange change;
            change.type = type;
            change.index = index;
            change.oldRow = change.newRow = block.anchorRow;
            change.oldColumn = change.newColumn = block.anchorColumn;
            change.oldDeleted = block.deleted;
            if (state & DELETING)
                change.newDeleted = 1;
            else
            {
                change.newDeleted = block.deleted;
                (direction.rows ? change.newRow : change.newColumn) += uint16_t(by);
            }
            block.anchorRow = change.newRow;
            block.anchorColumn = change.newColumn;
            block.deleted = change.newDeleted;
            entry.blocks.push_back(change);
        };
        for (size_t i = 0; i < log.size(); ++i)
            apply(sheet.LogBlocks()[i], log[i], zemCustomCalcBlockChange::LOG_DATA, uint32_t(i));
        for (size_t i = 0; i < rwBuf.size(); ++i)
            apply(sheet.RWBufBlocks()[i], rwBuf[i], zemCustomCalcBlockChange::RW_BUFFER, uint32_t(i));
    }

    zemCustomCalcSheet& sheet;
    std::vector<uint8_t> log;
    std::vector<uint8_t> rwBuf;
};

// Asks for the count; 0 when the user cancelled or gave no usable number
// (then the refusal was shown).
long AskCount(const zemCustomCalcEditTarget& target, bool insert, const Direction& direction)
{
    zemCustomCalcSheetQuestions& questions = target.Questions();
    const char* title = insert ? (direction.rows ? "Insert Rows..." : "Insert Columns...")
                               : (direction.rows ? "Delete Rows..." : "Delete Columns...");
    wxString answer;
    if (!questions.AskCount(zemTranslate(title), zemTranslate(insert ? "Number to insert:" : "Number to delete:"),
                            answer))
        return 0;
    long count = 0;
    if (!answer.ToLong(&count, 10) || count < 1)
        return -1;
    return count;
}

void RefuseCount(const zemCustomCalcEditTarget& target, bool insert)
{
    zemMessageBox(zemTranslate(insert ? "Invalid number entered. Insert cancelled."
                                      : "Invalid number entered. Delete cancelled."),
                  wxMessageBoxCaptionStr, wxOK | wxCENTRE, target.Questions().GetDialogParent());
}

// Whether a formula names a cell or a label column at or beyond the line:
// with no cell to move, the command still rewrites it.
bool AnyFormulaFollows(const zemCustomCalcSheet& sheet, const zemCustomCalcShift& shift)
{
    const auto stayed = [&](int32_t row, int32_t column) { return sheet.GetCell(row, column) != nullptr; };
    wxString text;
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
    {
        const zemCustomCalcCell& cell = sheet.GetUsedCell(i);
        if (cell.text.empty() || cell.text.wx_str()[0] != L'=')
            continue;
        text = cell.text;
        if (zemCustomCalcReferenceMove::ShiftReferences(text, shift, stayed))
            return true;
    }
    return false;
}

zemCustomCalcShift ShiftOf(const Direction& direction, int line, int by)
{
    zemCustomCalcShift shift;
    shift.rows = direction.rows;
    shift.line = line;
    shift.count = by < 0 ? -by : by;
    shift.insert = by > 0;
    return shift;
}

// Every formula follows the shift (zemCustomCalcReferenceMove::ShiftReferences),
// then every cell is checked where it stands. `movedAfter` receives, in the
// order of `movedBefore`, the record at each new place; formulas that did
// not move and were rewritten get their copies in `rewritten`.
void ShiftFormulas(const zemCustomCalcEditTarget& target, const zemCustomCalcShift& shift,
                   const std::vector<zemCustomCalcCell>& movedBefore, zemCustomCalcUndoEntry& rewritten,
                   std::vector<zemCustomCalcCell>& movedAfter)
{
    zemCustomCalcSheet& sheet = *target.sheet;
    zemCustomCalcSheetView& view = target.View();
    view.SetProgressText(zemTranslate("Updating Cell References..."));
    const std::vector<zemCustomCalcCell*> used = sheet.UsedCells();
    const int32_t by = shift.insert ? shift.count : -shift.count;
    // The moved record at each new place, the first where several land on
    // one: a look-up per reference of every formula, so by position.
    constexpr uint32_t NONE = UINT32_MAX;
    auto key = [](int32_t row, int32_t column) {
        return size_t(row) * zemCustomCalcCell::SHEET_COLUMNS + size_t(column);
    };
    std::vector<uint32_t> movedAt(size_t(zemCustomCalcCell::SHEET_ROWS) * zemCustomCalcCell::SHEET_COLUMNS, NONE);
    movedAfter.reserve(movedAfter.size() + movedBefore.size());
    const size_t first = movedAfter.size();
    for (size_t i = 0; i < movedBefore.size(); ++i)
    {
        movedAfter.push_back(movedBefore[i]);
        zemCustomCalcCell& at = movedAfter.back();
        (shift.rows ? at.row : at.column) = uint16_t((shift.rows ? at.row : at.column) + by);
        if (zemCustomCalcCell::IsOnSheet(at.row, at.column) && movedAt[key(at.row, at.column)] == NONE)
            movedAt[key(at.row, at.column)] = uint32_t(i);
    }
    const auto movedTo = [&](int32_t row, int32_t column) {
        return zemCustomCalcCell::IsOnSheet(row, column) ? movedAt[key(row, column)] : NONE;
    };
    // A cell at or beyond the line that is no moved one kept its place.
    const auto stayed = [&](int32_t row, int32_t column) {
        return sheet.GetCell(row, column) && movedTo(row, column) == NONE;
    };
    wxString text, message;
    // The rewritten formulas with the moved record each stands for (NONE
    // for one that kept its place), and the cells whose texts stay.
    std::vector<zemCustomCalcCell*> changed, unchanged;
    std::vector<uint32_t> changedFrom;
    unchanged.reserve(used.size());
    for (zemCustomCalcCell* cell : used)
    {
        view.StepProgress(1);
        // Only a formula that names a cell at or beyond the line, or a
        // column label, can change: the reference list of one checked as it
        // stands tells, another one is read.
        const bool reaches = !cell->text.empty() && cell->text.wx_str()[0] == L'=' &&
                             (!(cell->status & zemCustomCalcCell::STATUS_VALIDATED) ||
                              std::any_of(cell->references.begin(), cell->references.end(),
                                          [&](const zemCustomCalcRange& r) {
                                              return (shift.rows ? r.lastRow : r.lastColumn) >= shift.line;
                                          }) ||
                              (!shift.rows && cell->text.Contains(L"COLINDX")));
        if (reaches)
        {
            text = cell->text;
            if (zemCustomCalcReferenceMove::ShiftReferences(text, shift, stayed))
            {
                const uint32_t moved = movedTo(cell->row, cell->column);
                if (moved == NONE)
                {
                    // Its copy before as a check where it stands makes it.
                    rewritten.before.push_back(*cell);
                    target.validation->ValidateCell(&rewritten.before.back(), message, false);
                }
                cell->text.swap(text);
                changed.push_back(cell);
                changedFrom.push_back(moved);
                continue;
            }
        }
        unchanged.push_back(cell);
    }
    // Every cell is checked once, where it stands with what it now says:
    // the others first, then the rewritten ones, whose copies after hold
    // what their check gives.
    view.SetProgressText(zemTranslate("Validating Cells..."));
    target.testMode->ValidateCells(unchanged);
    target.testMode->ValidateCells(changed);
    // What a reference finds changed with the cells around it: every cell's
    // references and circles are checked again where it stands (in
    // emulation mode the whole sheet's check after the command does it).
    if (!sheet.IsEmulationMode())
        zemCustomCalcCheckReferencesWhereTheyStand(sheet, *target.testMode);
    for (size_t i = 0; i < changed.size(); ++i)
    {
        if (changedFrom[i] == NONE)
        {
            rewritten.after.push_back(*changed[i]);
            continue;
        }
        // As assigned over the record written at the new place: its value stays.
        zemCustomCalcCell& record = movedAfter[first + changedFrom[i]];
        const double value = record.value;
        record = *changed[i];
        record.value = value;
    }
}

// Rewrites the references for the shift and finishes the one entry:
// cells the command removed or emptied first, then the moved cells, then
// the formulas that only had their references rewritten.
// `movedOnce` tells that the moved records stood at distinct places on the
// sheet (so their copies before and after hold each position once).
void FinishMove(const zemCustomCalcEditTarget& target, const Direction& direction, int line, int by,
                std::vector<zemCustomCalcCell>&& movedBefore, bool movedOnce, zemCustomCalcUndoEntry& entry,
                BlockPlan& plan)
{
    zemCustomCalcSheet& sheet = *target.sheet;
    zemCustomCalcSheetView& view = target.View();
    view.BeginProgress(int(std::min<size_t>(sheet.GetUsedCount(), INT32_MAX)));
    zemCustomCalcUndoEntry rewritten;
    std::vector<zemCustomCalcCell> movedAfter;
    const zemCustomCalcShift shift = ShiftOf(direction, line, by);
    // The blocks stand where their cells now do before any cell is checked:
    // a reference's check reads its block's anchor.
    plan.Apply(direction, by, entry);
    ShiftFormulas(target, shift, movedBefore, rewritten, movedAfter);

    // Cells removed or emptied first, then the moved cells, then the
    // formulas that only had their references rewritten.
    entry.kind = zemCustomCalcUndoEntry::KIND_ROWS_OR_COLUMNS;
    const bool eachPositionOnce =
        movedOnce && entry.before.empty() && entry.after.empty() && rewritten.before.empty() && rewritten.after.empty();
    auto append = [](std::vector<zemCustomCalcCell>& to, std::vector<zemCustomCalcCell>&& from) {
        if (to.empty())
            to = std::move(from);
        else
        {
            to.reserve(to.size() + from.size());
            std::move(from.begin(), from.end(), std::back_inserter(to));
        }
    };
    append(entry.before, std::move(movedBefore));
    append(entry.after, std::move(movedAfter));
    append(entry.before, std::move(rewritten.before));
    append(entry.after, std::move(rewritten.after));
    entry.move.kind = zemCustomCalcCellMove::LINES;
    entry.move.lines = shift;
    // The cells were validated at their new places as their references were
    // rewritten; the entries of the places they left go, and the places held
    // on the sheet follow.
    zemCustomCalcCellWrites writes(sheet, target.testMode, &view);
    writes.Stage(entry);
    writes.Follow(entry, false, nullptr);
    if (eachPositionOnce)
        sheet.AddUndoEntryHoldingEachPositionOnce(std::move(entry));
    else
        sheet.AddUndoEntry(std::move(entry));

    view.SetProgressText(zemTranslate("Validating Cells..."));
    if (sheet.IsEmulationMode())
        view.SyncBlocks();
    writes.Finish(zemCustomCalcCellWrites::Check::Moved);
    view.EndProgress();
    view.RedrawVisibleCells();
}

bool Ready(const zemCustomCalcEditTarget& target, int clickedRow, int clickedColumn, Direction& direction, int& line)
{
    if (!target.sheet || !target.testMode || !target.validation)
        return false;
    direction.rows = clickedRow >= 0;
    line = direction.rows ? clickedRow : clickedColumn;
    return line >= 0 && line < zemCustomCalcSheet::ROWS;
}
} // namespace

bool InsertRowsOrColumns(const zemCustomCalcEditTarget& target, int clickedRow, int clickedColumn)
{
    Direction direction;
    int line = 0;
    if (!Ready(target, clickedRow, clickedColumn, direction, line))
        return false;
    const long count = AskCount(target, true, direction);
    if (count == 0)
        return false;
    zemCustomCalcSheet& sheet = *target.sheet;
    const int last = (direction.rows ? zemCustomCalcSheet::ROWS : zemCustomCalcSheet::COLUMNS) - 1;

    // Which cells move, decided before anything changes.
    BlockPlan plan(sheet);
    std::vector<bool> moves(sheet.GetUsedCount(), false);
    bool fits = count >= 1 && count <= last;
    for (size_t i = 0; fits && i < sheet.GetUsedCount(); ++i)
    {
        const zemCustomCalcCell& cell = sheet.GetUsedCell(i);
        if (direction.Along(cell) < line)
            continue;
        if (uint8_t* state = plan.StateOf(cell))
        {
            if (*state & STAYING)
                continue;
            if (!(*state & MOVING))
            {
                const Span span = plan.SpanOfCell(cell, direction);
                *state = span.first < line ? STAYING : MOVING;
                if (*state & STAYING)
                    continue;
            }
        }
        moves[i] = true;
        fits = direction.Along(cell) + count <= last;
    }
    if (!fits)
    {
        RefuseCount(target, true);
        return false;
    }

    const int by = int(count);
    // Nothing beyond the line and no formula naming it: nothing changes, and
    // no entry is recorded.
    if (std::find(moves.begin(), moves.end(), true) == moves.end() &&
        !AnyFormulaFollows(sheet, ShiftOf(direction, line, by)))
        return false;
    // The copies at the new places are taken once the references follow.
    // Whether the moved records stand at distinct places is seen here,
    // where each is at hand, by one mark per sheet position.
    std::vector<zemCustomCalcCell> movedBefore;
    movedBefore.reserve(size_t(std::count(moves.begin(), moves.end(), true)));
    zemCustomCalcPositionMarks seen;
    bool movedOnce = true;
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
    {
        if (!moves[i])
            continue;
        zemCustomCalcCell& cell = sheet.GetUsedCell(i);
        movedOnce =
            movedOnce && zemCustomCalcCell::IsOnSheet(cell.row, cell.column) && seen.Mark(cell.row, cell.column);
        movedBefore.push_back(cell);
        direction.Shift(cell, by);
    }
    sheet.RebuildTable();
    zemCustomCalcUndoEntry entry;
    FinishMove(target, direction, line, by, std::move(movedBefore), movedOnce, entry, plan);
    return true;
}

bool DeleteRowsOrColumns(const zemCustomCalcEditTarget& target, int clickedRow, int clickedColumn)
{
    Direction direction;
    int line = 0;
    if (!Ready(target, clickedRow, clickedColumn, direction, line))
        return false;
    const long answered = AskCount(target, false, direction);
    if (answered == 0)
        return false;
    if (answered < 0)
    {
        RefuseCount(target, false);
        return false;
    }
    zemCustomCalcSheet& sheet = *target.sheet;
    const int size = direction.rows ? zemCustomCalcSheet::ROWS : zemCustomCalcSheet::COLUMNS;
    const int across = direction.rows ? zemCustomCalcSheet::COLUMNS : zemCustomCalcSheet::ROWS;
    // Lines past the sheet's end hold nothing to delete or move.
    const int count = int(std::min<long>(answered, size - line));
    const int64_t beyond = int64_t(line) + count;

    // Blocks across either edge of the deleted lines cannot move; cells that
    // would shift into one delete it, after a warning.
    BlockPlan plan(sheet);
    bool warn = false;
    auto immovable = [&](auto& blocks, std::vector<uint8_t>& states) {
        for (size_t b = 0; b < blocks.size(); ++b)
        {
            if (blocks[b].deleted)
                continue;
            const Span span = SpanOf(zemCustomCalcBlockArea::Of(blocks[b]), direction);
            if (!span.Straddles(line) && !span.Straddles(beyond))
                continue;
            states[b] = STAYING;
            const int64_t from = std::max(span.End(), beyond);
            const int64_t to = std::min<int64_t>(span.End() + count, size);
            const int64_t acrossTo = std::min<int64_t>(span.acrossFirst + span.acrossExtent, across);
            for (int64_t p = from; p < to && !(states[b] & DELETING); ++p)
                for (int64_t q = std::max<int64_t>(span.acrossFirst, 0); q < acrossTo; ++q)
                {
                    const int row = int(direction.rows ? p : q), column = int(direction.rows ? q : p);
                    const zemCustomCalcCell* cell = sheet.GetCell(row, column);
                    zemCustomCalcCell empty;
                    empty.row = uint16_t(row);
                    empty.column = uint16_t(column);
                    if (cell && !cell->IsSameAs(empty))
                    {
                        states[b] |= DELETING;
                        warn = true;
                        break;
                    }
                }
        }
    };
    immovable(sheet.RWBufBlocks(), plan.rwBuf);
    immovable(sheet.LogBlocks(), plan.log);
    if (warn &&
        zemMessageBox(zemTranslate("Warning: Shifted cells will overwrite one or more immovable Log/RW Buffer "
                                   "blocks.\nIf you continue, these Log/RW Buffer blocks will be deleted. Continue?"),
                      zemTranslate("Warning"), wxYES_NO | wxCENTRE, target.Questions().GetDialogParent()) != wxYES)
        return false;

    zemCustomCalcUndoEntry entry;
    std::vector<bool> remove(sheet.GetUsedCount(), false);
    std::vector<zemCustomCalcCell> movedBefore;
    movedBefore.reserve(sheet.GetUsedCount());
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
    {
        zemCustomCalcCell& cell = sheet.GetUsedCell(i);
        const int at = direction.Along(cell);
        uint8_t* state = plan.StateOf(cell);
        const bool inRange = at >= line && at < beyond;
        if ((state && (*state & DELETING)) || (inRange && !(state && (*state & STAYING))))
        {
            entry.before.push_back(cell);
            zemCustomCalcCell empty;
            empty.row = cell.row;
            empty.column = cell.column;
            entry.after.push_back(empty);
            remove[i] = true;
            if (state)
                *state |= DELETING;
            continue;
        }
        if (at < beyond || (state && (*state & STAYING)))
            continue;
        // An empty record holds nothing to move, and the check above lets
        // it stand where a block stays: it goes.
        zemCustomCalcCell empty;
        empty.row = cell.row;
        empty.column = cell.column;
        if (!state && cell.IsSameAs(empty))
        {
            remove[i] = true;
            continue;
        }
        if (state)
            *state |= MOVING;
        movedBefore.push_back(cell);
        direction.Shift(cell, -count);
    }
    if (entry.before.empty() && movedBefore.empty() && !AnyFormulaFollows(sheet, ShiftOf(direction, line, -count)))
        return false;
    sheet.RemoveRecords(remove);
    FinishMove(target, direction, line, -count, std::move(movedBefore), false, entry, plan);
    return true;
}
