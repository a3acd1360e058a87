/*
 * Keeps one sheet position, a copy of the cell there and the catalogue category being listed, and
 * turns an edited text into an undoable write. The copy is the pivot: it is refreshed on attaching
 * and when the held place reports a change, text checks run against it, and Apply compares with it
 * and records it as the state before. SetCell must come first, since Apply refuses to write while
 * no place is held.
 */
#include "customcalc/sheet/rules/zemCustomCalcEquationModel.h"

#include "customcalc/formula/zemCustomCalcFunctionTable.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcCellWrites.h"
#include "customcalc/zemCustomCalcEngine.h"
#include "customcalc/zemCustomCalcSheet.h"

zemCustomCalcEquationModel::zemCustomCalcEquationModel(zemCustomCalcEngine& engine)
    : m_engine(engine), m_sheet(engine.Sheet())
{
    // The old text is copied first because refreshing overwrites it. On GONE no refresh happens,
    // so the snapshot keeps the cell's last known content.
    m_place.SetNotice([this](zemCustomCalcPlace::Change change) {
        const wxString before = m_snapshot.text;
        if (change != zemCustomCalcPlace::Change::GONE)
            RefreshSnapshot();
        if (m_onPlaceChanged)
            m_onPlaceChanged(change, before);
    });
}

std::vector<wxString> zemCustomCalcEquationModel::GetCategoryNames()
{
    std::vector<wxString> names;
    for (int i = 0; i < zemCustomCalcFunctionTable::GROUP_COUNT; ++i)
        names.push_back(zemCustomCalcFunctionTable::GetGroupName(i));
    return names;
}

bool zemCustomCalcEquationModel::SelectCategory(int category)
{
    if (category == m_category)
        return false;
    m_category = category;
    return true;
}

std::vector<int> zemCustomCalcEquationModel::GetListedFunctions() const
{
    return zemCustomCalcFunctionTable::Get().GetGroupEntries(m_category);
}

void zemCustomCalcEquationModel::SetCell(int row, int column)
{
    m_place.Hold(m_sheet, row, column);
    RefreshSnapshot();
}

void zemCustomCalcEquationModel::RefreshSnapshot()
{
    const int row = m_place.GetRow(), column = m_place.GetColumn();
    if (const zemCustomCalcCell* cell = m_place.IsHeld() ? m_sheet.GetCell(row, column) : nullptr)
        m_snapshot = *cell;
    else
    {
        // The cleared cell still gets its position, because Apply builds a new record from this
        // snapshot.
        m_snapshot.Clear();
        m_snapshot.row = uint16_t(row);
        m_snapshot.column = uint16_t(column);
    }
}

wxString zemCustomCalcEquationModel::GetCellName() const
{
    return m_place.IsHeld() ? zemCustomCalcTestMode::CellName(m_place.GetRow(), m_place.GetColumn()) : wxString();
}

wxString zemCustomCalcEquationModel::CheckText(const wxString& text)
{
    return m_engine.CheckText(m_snapshot, text);
}

bool zemCustomCalcEquationModel::Apply(const wxString& text)
{
    if (!m_place.IsHeld() || text == m_snapshot.text)
        return false;
    const int row = m_place.GetRow(), column = m_place.GetColumn();
    zemCustomCalcUndoEntry entry;
    entry.kind = zemCustomCalcUndoEntry::KIND_REWRITTEN;
    zemCustomCalcCell* record = m_sheet.GetCell(row, column);
    if (record)
    {
        // The record may have changed since the snapshot was taken; undo has to restore what the
        // write really replaces.
        if (!record->IsSameAs(m_snapshot))
            m_snapshot = *record;
        entry.before.push_back(m_snapshot);
        record->text = text;
    }
    else
    {
        record = m_sheet.CreateCell(row, column);
        if (!record)
            return false;
        zemCustomCalcCell fresh = m_snapshot;
        fresh.text = text;
        record->Assign(fresh);
        entry.before.push_back(m_snapshot);
    }
    zemCustomCalcCellWrites writes(m_sheet, &m_engine.TestMode());
    writes.Stage(row, column);
    // The helper's own write: its cell is told nothing.
    m_place.SetQuiet(true);
    writes.Finish(zemCustomCalcCellWrites::Check::Now);
    m_place.SetQuiet(false);
    // The copy after is taken once the test mode has given the cell its kind,
    // so a redo gives it back as checked.
    entry.after.push_back(*record);
    m_sheet.AddUndoEntry(entry);
    // The place was quiet during the write, so the snapshot is renewed here; otherwise the next
    // Apply would compare with the old text.
    m_snapshot = *record;
    return true;
}
