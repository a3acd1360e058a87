#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "customcalc/zemCustomCalcCell.h"

class zemCustomCalcSheet;
class zemCustomCalcTestMode;
class zemCustomCalcSheetView;
class zemCustomCalcValidation;

// Makes the formulas of a sheet follow cells that changed place: a block
// moved or pasted from a cut, rows or columns inserted or deleted. The
// commands that move cells call it once the cells stand at their new places.
class zemCustomCalcReferenceMove
{
public:
    // None is owned; the view may be null (no progress shown).
    zemCustomCalcReferenceMove(zemCustomCalcSheet& sheet, zemCustomCalcTestMode& testMode,
                               zemCustomCalcValidation& validation, zemCustomCalcSheetView* view);

    // One move of the cells in `moved` (records holding their old row and
    // column) by the offsets. `newRecords` are the records the move wrote at
    // the new places (usually the undo entry's cells after; it may be that
    // very list). Formula references to a moved cell, or to a range all of
    // whose cells moved, are rewritten; formula cells that did not move get
    // before and after copies in the undo entry, moved ones refresh their
    // record in `newRecords`. Text cells and emptied positions in `moved`
    // count as not moved, so ranges that hold one stay where they are.
    // `refreshed`, when given, receives the indexes of `newRecords` that a
    // rewrite refreshed, ascending and each once (the only ones whose texts
    // changed).
    void UpdateReferencesAfterMove(const std::vector<zemCustomCalcCell>& moved,
                                   std::vector<zemCustomCalcCell>& newRecords, int32_t columnOffset, int32_t rowOffset,
                                   zemCustomCalcUndoEntry& undo, std::vector<uint32_t>* refreshed = nullptr);

    // The rule for the cells a formula names when rows or columns are
    // inserted or deleted: a reference follows its cell; a range grows by
    // the lines inserted inside it and loses those deleted from it, its
    // first or last included, while any of its lines remain; a call's label
    // column (INTPOL's, COLINDX's) follows its column. A reference whose
    // cell, a range whose every line, a label whose column was deleted, or
    // one pushed off the sheet, takes the deleted form (DeletedReference).
    // `stayed(row, column)` tells a cell at or beyond the line that kept its
    // place (an access cell of a block the command leaves where it is): a
    // reference to it keeps its place too. Whether the text changed.
    static bool ShiftReferences(wxString& text, const zemCustomCalcShift& shift,
                                const std::function<bool(int32_t row, int32_t column)>& stayed = {});
    // The form a deleted reference takes: the check refuses it, and its
    // message names the old reference, so a store, a reload and Validate
    // Page refuse it too; the formula's undo puts the text back.
    static wxString DeletedReference(const wxString& reference) { return "#REF_" + reference; }

    // Rewrites the n-th reference of the cell's text (counted from 0 in
    // formula order) when it denotes the old range; a range written the
    // same way again later in the text changes with it. Whole reference
    // tokens only: "AA1:A3" never changes for "A1:A3". References whose
    // index is set in `skip` are left alone; the indexes rewritten are
    // appended to `rewritten`. Returns how many were rewritten.
    static int RewriteReference(zemCustomCalcValidation& validation, zemCustomCalcCell& cell,
                                const zemCustomCalcRange& oldRange, int32_t newFirstRow, int32_t newFirstColumn,
                                int32_t newLastRow, int32_t newLastColumn, int n,
                                const std::vector<bool>* skip = nullptr, std::vector<int>* rewritten = nullptr);

    // The two halves of a reference. The column part: a "$" before the
    // letters marks it absolute; it ends on the first other character,
    // where the position stays. Column -1 when there are no letters.
    static void ParseColumnPart(const wxString& text, int& position, bool& absolute, int32_t& column);
    // The row part: a "$" before the digits marks it absolute, a second
    // "$" ends it on that character, any other character ends it past
    // that character, and the end of the text leaves the position at -1.
    // The row is the number less 1 (-1 when there are no digits).
    static void ParseRowPart(const wxString& text, int& position, bool& absolute, int32_t& row);

private:
    // The update for the records at the new places, `newRecords`;
    // refresh(i, cell) tells that a rewrite changed the cell standing at the
    // i-th new place.
    template <class Refresh>
    void Update(const std::vector<zemCustomCalcCell>& moved, const std::vector<zemCustomCalcCell>& newRecords,
                Refresh refresh, int32_t columnOffset, int32_t rowOffset, zemCustomCalcUndoEntry& undo);

    zemCustomCalcSheet& m_sheet;
    zemCustomCalcTestMode& m_testMode;
    zemCustomCalcValidation& m_validation;
    zemCustomCalcSheetView* m_view;
};
