#pragma once

#include <vector>

#include <wx/string.h>

#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"

// The plain rewrite a move needs, for the bare baselines: in each text the
// first single-cell reference token is replaced by the name of the cell
// the offsets give (no check, no undo records).
inline void zemBenchRewriteFirstReferences(std::vector<wxString>& texts, zemCustomCalcValidation& validation, int rows,
                                           int columns)
{
    for (wxString& text : texts)
    {
        int position = 0;
        while (position != zemCustomCalcValidation::END)
        {
            const wxString token = validation.GetNextToken(text, position, true, true);
            if (token.empty())
                break;
            validation.GetReferenceList().clear();
            if (validation.ParseCellReference(token) == zemCustomCalcValidation::SINGLE_CELL)
            {
                const zemCustomCalcRange r = validation.GetReferenceList()[0];
                const int end = position == zemCustomCalcValidation::END ? int(text.length()) : position;
                text.replace(size_t(end) - token.length(), token.length(),
                             zemCustomCalcTestMode::CellName(r.firstRow + rows, r.firstColumn + columns));
                break;
            }
        }
    }
}
