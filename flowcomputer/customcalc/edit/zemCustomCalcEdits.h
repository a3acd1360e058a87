#pragma once

#include <cstdint>

#include <wx/string.h>

#include "customcalc/testmode/zemCustomCalcTestMode.h"

class zemCustomCalcSheetQuestions;
class zemCustomCalcSheetView;
class zemCustomCalcSheet;
class zemCustomCalcValidation;

// Cell texts may hold line feeds and tabs, which the one-line editors show
// as backslash-n and backslash-t.
wxString EscapeCellText(const wxString& text);
wxString UnescapeCellText(const wxString& text);

// The sheet an editing command works on, with its test mode, validator,
// view and questions. Only the sheet is needed; none is owned. Without a
// view nothing is shown, without questions the stock questions ask. Rows
// and columns are moved only with a test mode and a validator, which
// rewrite the references.
struct zemCustomCalcEditTarget
{
    zemCustomCalcSheet* sheet = nullptr;
    zemCustomCalcTestMode* testMode = nullptr;
    zemCustomCalcValidation* validation = nullptr;
    zemCustomCalcSheetView* view = nullptr;
    zemCustomCalcSheetQuestions* questions = nullptr;

    zemCustomCalcSheetView& View() const;
    zemCustomCalcSheetQuestions& Questions() const;
};

// A committed in-cell edit at (row, column): `edited` is what the editor
// holds (escaped), `before` the cell's text when the editor opened. Records
// one undo entry when the text changed; the cell goes through the sheet's
// write path either way. Returns whether an
// entry was recorded; a position off the sheet changes nothing.
bool CommitCellEdit(const zemCustomCalcEditTarget& target, int row, int column, const wxString& edited,
                    const wxString& before);

// A column or row the user gave a new size: one undo entry when it differs
// from the kept size, which then follows. Sizes are kept up to 65535 pixels,
// what an entry's 16-bit field holds.
bool CommitColumnWidth(const zemCustomCalcEditTarget& target, int column, int width);
bool CommitRowHeight(const zemCustomCalcEditTarget& target, int row, int height);
