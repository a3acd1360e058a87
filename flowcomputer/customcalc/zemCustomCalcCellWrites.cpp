/*
 * Settles the aftermath of a change to sheet cells that the caller has already written. Stage and
 * Follow gather positions, or carry held places along with moved cells, and Finish then works
 * through what was gathered: it drops error entries, cuts long texts, rechecks according to the
 * Check value, refreshes the view, and tells the held places last. Staged and kept positions are
 * separate lists because a kept one needs a recheck only in emulation mode. Finish empties both
 * lists, so positions must be staged before it is called.
 */
#include "customcalc/zemCustomCalcCellWrites.h"

#include <algorithm>
#include <utility>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcRecheck.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetView.h"
#include "setup/zemDataBlock.h"

// Both pointers may end up null, so Finish tests them before use; without a test mode it still
// cuts texts and resets status.
zemCustomCalcCellWrites::zemCustomCalcCellWrites(zemCustomCalcSheet& sheet, zemCustomCalcTestMode* testMode,
                                                 zemCustomCalcSheetView* view)
    : m_sheet(sheet), m_testMode(testMode), m_view(view       ? view
                                                   : testMode ? testMode->GetView()
                                                              : nullptr)
{
}

void zemCustomCalcCellWrites::Stage(const zemCustomCalcUndoEntry& entry)
{
    // A paste's or an undo's copies before and after stand pairwise at one
    // place: each such place is staged once, and one whose text stayed
    // (its format changed) keeps what its check found.
    m_staged.reserve(m_staged.size() + entry.before.size() + entry.after.size());
    for (size_t i = 0; i < entry.after.size(); ++i)
    {
        const zemCustomCalcCell& after = entry.after[i];
        const bool samePlace =
            i < entry.before.size() && entry.before[i].row == after.row && entry.before[i].column == after.column;
        if (samePlace && entry.before[i].text == after.text && entry.before[i].kind == after.kind)
        {
            // This goes straight into m_kept, past the bounds test in Stage(row, column), so the
            // test is repeated here.
            if (zemCustomCalcCell::IsOnSheet(after.row, after.column))
                m_kept.emplace_back(after.row, after.column);
            continue;
        }
        Stage(after.row, after.column);
    }
    // Picks up places the first loop did not cover. If before[0] stands at (2,0) and after[0] at
    // (5,0), the first loop stages (5,0) and this one stages the vacated (2,0).
    for (size_t i = 0; i < entry.before.size(); ++i)
        if (i >= entry.after.size() || entry.before[i].row != entry.after[i].row ||
            entry.before[i].column != entry.after[i].column)
            Stage(entry.before[i].row, entry.before[i].column);
}

namespace
{
// Where a position of the sheet goes under the lines inserted or deleted,
// or (backward) comes back from; false when its line is gone.
bool FollowLines(const zemCustomCalcShift& shift, bool backward, int& row, int& column)
{
    int& at = shift.rows ? row : column;
    const int last = (shift.rows ? zemCustomCalcCell::SHEET_ROWS : zemCustomCalcCell::SHEET_COLUMNS) - 1;
    int32_t to = at;
    if (!backward)
        to = shift.Follow(at);
    else if (at >= shift.line)
    {
        // An insert undone deletes the lines it made; a deletion undone
        // inserts them again.
        zemCustomCalcShift back = shift;
        // With two rows inserted at 3, undoing turns the shift into a deletion: row 6 comes back
        // to 4, while row 3 was itself inserted and yields DELETED. With two rows deleted at 3,
        // row 3 goes back to 5.
        back.insert = !shift.insert;
        to = back.Follow(at);
    }
    // An insert can also push a position over the edge: row 999 moved down by one gives 1000,
    // which counts as gone. The caller's row and column are left unchanged then.
    if (to == zemCustomCalcShift::DELETED || to < 0 || to > last)
        return false;
    at = to;
    return true;
}
} // namespace

void zemCustomCalcCellWrites::Follow(const zemCustomCalcUndoEntry& entry, bool backward,
                                     const zemCustomCalcUndoEntry* previous)
{
    zemCustomCalcPlaces& places = m_sheet.Places();
    if (places.Empty() || entry.move.kind == zemCustomCalcCellMove::NONE)
        return;
    const zemCustomCalcCellMove& move = entry.move;
    // Set even if no place ends up moving, so that Finish tells the listeners although nothing may
    // be staged.
    m_followed = true;
    if (move.kind == zemCustomCalcCellMove::LINES)
    {
        places.CellsMoved([&](int& row, int& column) { return FollowLines(move.lines, backward, row, column); });
        return;
    }
    if (!previous)
        return;
    // The cells the move took along are the previous entry's cells before;
    // an undo finds them at their new places.
    const int byRows = backward ? -move.rowOffset : move.rowOffset;
    const int byColumns = backward ? -move.columnOffset : move.columnOffset;
    places.CellsMoved([&](int& row, int& column) {
        // The lookup uses the cell's position before the move. For a move of three rows from (2,0)
        // to (5,0), an undo has byRows = -3, so a place at row 5 is looked up as row 2 and then
        // set to it.
        const int fromRow = backward ? row + byRows : row, fromColumn = backward ? column + byColumns : column;
        const bool taken =
            std::any_of(previous->before.begin(), previous->before.end(),
                        [&](const zemCustomCalcCell& c) { return c.row == fromRow && c.column == fromColumn; });
        // A place whose target would be off the sheet stays where it is, and the answer is still
        // true, unlike FollowLines, which answers false there.
        if (taken && zemCustomCalcCell::IsOnSheet(row + byRows, column + byColumns))
        {
            row += byRows;
            column += byColumns;
        }
        return true;
    });
}

void zemCustomCalcCheckReferencesWhereTheyStand(zemCustomCalcSheet& sheet, zemCustomCalcTestMode& testMode)
{
    // A cell refused by its validation has its one entry already.
    std::vector<zemCustomCalcCell*> valid = sheet.UsedCells();
    // Only the local list of pointers shrinks. The status bits must come from a validation already
    // done, or the wrong cells are left out.
    valid.erase(std::remove_if(valid.begin(), valid.end(),
                               [](const zemCustomCalcCell* cell) {
                                   return (cell->status & zemCustomCalcCell::STATUS_VALIDATION_ERROR) != 0;
                               }),
                valid.end());
    testMode.CheckCellReferences(valid);
}

bool zemCustomCalcCellWrites::CutToCellText(wxString& text)
{
    constexpr size_t limit = zemDataBlock::MAX_WIDE_STRING_UNITS;
    // A character takes at most two units, so a text of up to half the limit fits without being
    // counted.
    if (text.length() <= limit / 2)
        return false;
    size_t units = 0, kept = 0;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it, ++kept)
    {
        // units counts UTF-16 units while kept counts characters, which is what Truncate expects.
        // A two-unit character with one unit left is dropped whole.
        const size_t width = wxUint32((*it).GetValue()) > 0xFFFF ? 2 : 1;
        if (units + width > limit)
        {
            text.Truncate(kept);
            return true;
        }
        units += width;
    }
    return false;
}

wxString zemCustomCalcCellWrites::TextsCutMessage()
{
    // Said alike of a typed formula, a pasted text and an imported file's fields.
    return wxString::Format(zemTranslate("A cell keeps at most %u characters: the rest of a longer text was cut off."),
                            unsigned(zemDataBlock::MAX_WIDE_STRING_UNITS));
}

namespace
{
// The positions a write touched, sorted, as the listeners ask for them.
class Touched : public zemCustomCalcSheetWrite
{
public:
    explicit Touched(std::vector<std::pair<int, int>>&& positions) : m_positions(std::move(positions)) {}
    bool Wrote(int row, int column) const override
    {
        // Needs the list sorted by row, then column; Finish sorts it before handing it over.
        return std::binary_search(m_positions.begin(), m_positions.end(), std::make_pair(row, column));
    }

private:
    std::vector<std::pair<int, int>> m_positions;
};
} // namespace

bool zemCustomCalcCellWrites::Finish(Check check)
{
    zemCustomCalcSortPositions(m_staged);
    zemCustomCalcSortPositions(m_kept);
    const bool emulation = m_testMode && m_sheet.IsEmulationMode();
    // The whole sheet is checked again in emulation mode: a format changed
    // there is checked with the rest.
    if (emulation && !m_kept.empty())
    {
        m_staged.insert(m_staged.end(), m_kept.begin(), m_kept.end());
        zemCustomCalcSortPositions(m_staged);
    }
    // False for Sheet and Moved, which go through the recheck of the whole sheet instead.
    const bool eachNow = m_testMode && (check == Check::Now || (check == Check::InEmulation && emulation));
    std::vector<zemCustomCalcCell*> written;
    bool programChanged = false;
    if (m_testMode && check != Check::Moved)
        m_testMode->RemoveCellErrors(m_staged);
    else if (m_testMode)
    {
        // Only entries of positions with no cell or an empty text go; the others keep what the
        // earlier check of the moved cells found.
        std::vector<std::pair<int, int>> left;
        for (const auto& [row, column] : m_staged)
            if (const zemCustomCalcCell* cell = m_sheet.GetCell(row, column); !cell || cell->text.empty())
                left.emplace_back(row, column);
        m_testMode->RemoveCellErrors(left);
    }
    for (const auto& [row, column] : m_staged)
    {
        zemCustomCalcCell* cell = m_sheet.GetCell(row, column);
        if (!cell)
            continue;
        // Cutting comes before the skip below, so access cells and moved cells are cut too, and a
        // check sees the shortened text.
        if (CutToCellText(cell->text))
            m_textsCut = true;
        // Access cells are laid out by their blocks, never checked as texts.
        if (check == Check::Moved || cell->kind == zemCustomCalcCell::KIND_LOG_DATA ||
            cell->kind == zemCustomCalcCell::KIND_RW_BUFFER)
            continue;
        cell->status = 0;
        written.push_back(cell);
    }
    const zemCustomCalcCell* last = nullptr;
    if (eachNow)
        for (zemCustomCalcCell* cell : written)
        {
            // Read before UpdateCell, which may change the flag. A formula replaced by plain text
            // was compiled and no longer is, which still counts as a program change; text replaced
            // by text does not.
            const bool wasCompiled = cell->inCompiledList;
            m_testMode->UpdateCell(cell, true);
            programChanged = programChanged || wasCompiled || cell->inCompiledList;
            last = cell;
        }
    if (emulation && eachNow && programChanged)
    {
        // Done once after the loop, so many written formulas cost one build.
        m_testMode->SetCodeStale(true);
        m_testMode->BuildScript(nullptr, true);
        m_testMode->ClearPendingOutputs();
    }
    else if (emulation && (check == Check::Sheet || check == Check::Moved) && !m_staged.empty())
        programChanged = zemCustomCalcRecheckSheet(m_sheet, m_testMode, m_view);
    // last is set only when eachNow held, which requires a test mode. Positions are sorted, so of
    // (1,5) and (2,0) the info shown is for (2,0).
    if (last && m_view && (check == Check::Now || emulation))
        m_view->ShowCellInfo(m_testMode->GetCellInfo(last));
    if (m_view && !m_staged.empty())
        m_view->RefreshErrorList();
    if (!m_sheet.Places().Empty() && (!m_staged.empty() || !m_kept.empty() || m_followed))
    {
        std::vector<std::pair<int, int>> touched = std::move(m_staged);
        // Outside emulation mode the kept positions were not merged earlier, yet their format
        // changed; in emulation mode they are in already, and the sort removes the duplicates.
        touched.insert(touched.end(), m_kept.begin(), m_kept.end());
        zemCustomCalcSortPositions(touched);
        m_sheet.Places().Tell(Touched(std::move(touched)));
    }
    m_staged.clear();
    m_kept.clear();
    m_followed = false;
    // The flag is cleared before the box opens, so events handled while it is up do not find it
    // still set.
    if (std::exchange(m_textsCut, false))
        zemMessageBox(TextsCutMessage(), zemTranslate("Message"), wxOK | wxICON_WARNING);
    return programChanged;
}
