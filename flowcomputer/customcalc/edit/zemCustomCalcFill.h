#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

class zemCustomCalcCell;
class zemCustomCalcValidation;

// One changing part of a fill template: a row number or integer (kind 0),
// column letters (kind 1) or a real number (kind 2), with its start and
// step. `position` and `length` say where its placeholder stands in the
// template, so that only the template's own placeholders are filled in: a
// "%" of the cell's text is copied like any other character.
struct zemCustomCalcFillStep
{
    enum Kind : int32_t
    {
        INTEGER = 0,
        COLUMN = 1,
        REAL = 2,
    };

    int32_t kind = INTEGER;
    int32_t start = 0;
    int32_t step = 1;
    double realStart = 0;
    double realStep = 0;
    size_t position = 0;
    size_t length = 0;
    // Placeholder "%x" rather than "%d": the integer prints in hexadecimal.
    bool hexadecimal = false;
    // Decimals of a real placeholder.
    int decimals = 0;
};

// The source cell's text with every part that changes along the fill
// replaced by a printf-style placeholder ("%ls" column letters, "%d" a row
// or integer, "%0.NNf" a real), and one step record per placeholder in text
// order (the list is emptied first). Relative references move along the
// fill direction; otherwise the last plain number of the text counts.
wxString BuildFillTemplate(zemCustomCalcValidation& validation, const zemCustomCalcCell& cell,
                           std::vector<zemCustomCalcFillStep>& steps, bool vertical);

// The text of the n-th filled cell (n = 1 next to the source), counting up
// when the fill goes forward (down or right) and down otherwise.
wxString ApplyFillTemplate(const wxString& templateText, const std::vector<zemCustomCalcFillStep>& steps, int n,
                           bool forward);

// The column and the row piece of one reference from `position` (-1 once the
// text is used up), with their "$" marks; a templated piece that is not
// absolute becomes its placeholder and gives its column index or its row
// number as written (1-based).
wxString ScanColumnTemplate(const wxString& text, int& position, bool& absolute, bool templated, int& column);
wxString ScanRowTemplate(const wxString& text, int& position, bool& absolute, bool templated, int& row);
