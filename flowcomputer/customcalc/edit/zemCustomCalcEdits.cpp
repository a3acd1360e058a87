/*
 * Turns a finished cell edit or a new column or row size into a change of the sheet plus an undo
 * entry, and supplies the fallback view and questions for a target that names none. Each commit
 * refuses a missing sheet or a place outside it, brings the input into its kept form, compares it
 * with the old value, then records and stores. The target owns nothing, so its pointers must
 * outlive the call.
 */
#include "customcalc/edit/zemCustomCalcEdits.h"

#include <algorithm>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcCellWrites.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"
#include "customcalc/zemCustomCalcSheetView.h"

wxString EscapeCellText(const wxString& text)
{
    wxString out = text;
    out.Replace("\n", "\\n");
    out.Replace("\t", "\\t");
    return out;
}

wxString UnescapeCellText(const wxString& text)
{
    wxString out = text;
    out.Replace("\\n", "\n");
    out.Replace("\\t", "\t");
    return out;
}

bool zemCustomCalcSheetQuestions::AskCount(const wxString& title, const wxString& prompt, wxString& answer)
{
    // The box opens with 1 filled in. On cancel `answer` is left untouched; otherwise it gets the
    // text as typed, not checked to be a number.
    wxString value = "1";
    if (!zemAskText(prompt, title, value, GetDialogParent()))
        return false;
    answer = value;
    return true;
}

bool zemCustomCalcSheetQuestions::ConfirmOverwrite(const wxString& question, long style)
{
    return zemMessageBox(question, zemTranslate("Confirm..."), style) == wxYES;
}

zemCustomCalcSheetView& zemCustomCalcEditTarget::View() const
{
    // One instance, built on first use, serves every target without a view, so callers need no
    // null test.
    static zemCustomCalcSheetView quiet;
    return view ? *view : quiet;
}

zemCustomCalcSheetQuestions& zemCustomCalcSheetQuestions::Of(zemCustomCalcSheetQuestions* questions)
{
    static zemCustomCalcSheetQuestions stock;
    return questions ? *questions : stock;
}

zemCustomCalcSheetQuestions& zemCustomCalcEditTarget::Questions() const
{
    return zemCustomCalcSheetQuestions::Of(questions);
}

bool CommitCellEdit(const zemCustomCalcEditTarget& target, int row, int column, const wxString& edited,
                    const wxString& before)
{
    zemCustomCalcSheet* sheet = target.sheet;
    if (!sheet || !zemCustomCalcCell::IsOnSheet(row, column))
        return false;
    const wxString text = UnescapeCellText(edited);
    // `before` holds real line feeds and tabs, so the comparison must follow the unescaping;
    // otherwise an untouched two-line text would count as changed.
    const bool changed = text != before;
    zemCustomCalcCell* cell = sheet->CreateCell(row, column);
    zemCustomCalcUndoEntry entry;
    entry.kind = zemCustomCalcUndoEntry::KIND_REWRITTEN;
    entry.before.push_back(*cell);
    // The undo copy takes its other fields from the record as it stands, but its text from
    // `before`, so undo returns to what the editor opened with.
    entry.before.back().text = before;
    cell->text = text;
    zemCustomCalcCellWrites writes(*sheet, target.testMode, &target.View());
    writes.Stage(row, column);
    writes.Finish(zemCustomCalcCellWrites::Check::Now);
    // The copy after is taken once the cell is checked, so redo brings back
    // its kind as well.
    if (changed)
    {
        entry.after.push_back(*cell);
        sheet->AddUndoEntry(std::move(entry));
    }
    return changed;
}

namespace
{
bool CommitSize(const zemCustomCalcEditTarget& target, int line, int size, bool column)
{
    zemCustomCalcSheet* sheet = target.sheet;
    if (!sheet || line < 0 || line >= (column ? zemCustomCalcSheet::COLUMNS : zemCustomCalcSheet::ROWS))
        return false;
    std::vector<uint32_t>& kept = column ? sheet->ColumnWidths() : sheet->RowHeights();
    // Clamped before the cast, which would wrap: 70000 is kept as 65535, not 4464, and -5 as 0.
    const uint16_t now = uint16_t(std::clamp(size, 0, 0xFFFF));
    const uint16_t was = uint16_t(std::min<uint32_t>(kept[size_t(line)], 0xFFFF));
    if (now == kept[size_t(line)])
        return false;
    // One record each: the line in its own field, the size in the other.
    zemCustomCalcCell old, changed;
    if (column)
    {
        // Column 3 going from 80 to 120 gives the records (column 3, row 80) and (column 3, row
        // 120); the entry's kind tells that the row field means a width here.
        old.column = changed.column = uint16_t(line);
        old.row = was;
        changed.row = now;
    }
    else
    {
        old.row = changed.row = uint16_t(line);
        old.column = was;
        changed.column = now;
    }
    zemCustomCalcUndoEntry entry;
    entry.kind = column ? zemCustomCalcUndoEntry::KIND_COLUMN_WIDTH : zemCustomCalcUndoEntry::KIND_ROW_HEIGHT;
    entry.before.push_back(old);
    entry.after.push_back(changed);
    sheet->AddUndoEntry(std::move(entry));
    kept[size_t(line)] = now;
    return true;
}
} // namespace

bool CommitColumnWidth(const zemCustomCalcEditTarget& target, int column, int width)
{
    return CommitSize(target, column, width, true);
}

bool CommitRowHeight(const zemCustomCalcEditTarget& target, int row, int height)
{
    return CommitSize(target, row, height, false);
}
