#pragma once

#include <functional>
#include <vector>

#include <wx/string.h>

#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcPlaces.h"

class zemCustomCalcEngine;
class zemCustomCalcSheet;

// The equation helper's work on one cell of a sheet, without a window: the
// catalogue by category, the cell it is attached to, the check of the text
// being typed and the write of the finished equation as one undo entry.
// The cell is held as a place on the sheet: it follows its cell when rows
// or columns are inserted or deleted, when the cell is moved or its cut
// pasted, and back on undo; when its row or column is deleted (or the sheet
// loaded anew) the model lets go of it and writes nothing.
class zemCustomCalcEquationModel
{
public:
    // Before the first listing; "Logical" (0) is listed first.
    static constexpr int NO_CATEGORY = 9;

    // On the engine's sheet, which its test mode checks and recompiles.
    explicit zemCustomCalcEquationModel(zemCustomCalcEngine& engine);

    // "Logical", "Math" ... "Debug": the untranslated group names, in order.
    static std::vector<wxString> GetCategoryNames();
    // False when the category is the one listed already (nothing to rebuild).
    bool SelectCategory(int category);
    int GetCategory() const { return m_category; }
    // The catalogue positions of the listed category, in catalogue order.
    std::vector<int> GetListedFunctions() const;

    // Attaches to a position: its record as it is now, or the default cell
    // there when it has none.
    void SetCell(int row, int column);
    bool IsAttached() const { return m_place.IsHeld(); }
    int GetRow() const { return m_place.GetRow(); }
    int GetColumn() const { return m_place.GetColumn(); }
    // The attached cell's name ("B6"); empty once let go.
    wxString GetCellName() const;
    const zemCustomCalcCell& GetSnapshot() const { return m_snapshot; }
    // Told when another road moved the attached cell, rewrote it, or
    // deleted its row or column (then the model is no longer attached),
    // once the snapshot is the cell as it now is; `before` is the
    // snapshot's text until then.
    using PlaceNotice = std::function<void(zemCustomCalcPlace::Change change, const wxString& before)>;
    void SetOnPlaceChanged(PlaceNotice notice) { m_onPlaceChanged = std::move(notice); }

    // The status line for a text being typed: its error or its kind's
    // information. The sheet and its compiled program stay as they are.
    wxString CheckText(const wxString& text);

    // Writes the text into the attached cell when it differs from the
    // snapshot (case-sensitive): one undo entry, through the sheet's write
    // path (checked at once; in emulation mode the sheet runs again when its
    // program changed). False when nothing was written, or when the model
    // is attached to no cell.
    bool Apply(const wxString& text);

private:
    zemCustomCalcEngine& m_engine;
    zemCustomCalcSheet& m_sheet;
    void RefreshSnapshot();

    int m_category = NO_CATEGORY;
    zemCustomCalcPlace m_place;
    zemCustomCalcCell m_snapshot;
    PlaceNotice m_onPlaceChanged;
};
