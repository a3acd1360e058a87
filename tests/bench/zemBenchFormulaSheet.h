#pragma once

#include <wx/string.h>

#include "customcalc/edit/zemCustomCalcEdits.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"

// 50,000 formula cells, 50 rows of 1000: the first row =2*3, every other
// cell reads the one above it (=A1+1), checked as the sheet page leaves
// them. The count questions of rows and columns are answered with 1.
struct zemBenchFormulaSheet
{
    static constexpr int ROWS = 50, COLUMNS = 1000;

    class OneLine : public zemCustomCalcSheetQuestions
    {
    public:
        bool AskCount(const wxString&, const wxString&, wxString& answer) override
        {
            answer = "1";
            return true;
        }
    };

    // The formula of the cell; `plus` is what it adds to the one above.
    static wxString FormulaAt(int row, int column, int plus = 1)
    {
        return row ? "=" + zemCustomCalcTestMode::CellName(row - 1, column) + wxString::Format("+%d", plus)
                   : wxString("=2*3");
    }

    zemBenchFormulaSheet()
    {
        validation.SetCheckInvalidValues(false);
        testMode.SetValidation(&validation);
        for (int row = 0; row < ROWS; ++row)
            for (int column = 0; column < COLUMNS; ++column)
            {
                zemCustomCalcCell* cell = sheet.CreateCell(row, column);
                cell->text = FormulaAt(row, column);
                wxString message;
                validation.ValidateCell(cell, message);
            }
        target.sheet = &sheet;
        target.testMode = &testMode;
        target.validation = &validation;
        target.questions = &host;
    }

    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcValidation validation{&testMode};
    OneLine host;
    zemCustomCalcEditTarget target;
};
