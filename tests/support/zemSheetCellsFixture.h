#pragma once

// A sheet with its test mode and checker, whose cells a test names as the
// user does ("B3", "A1:C4").
#include <gtest/gtest.h>

#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"

class zemSheetCellsFixture : public testing::Test
{
public:
    // The cell or range of that name.
    static zemCustomCalcRange At(const char* name)
    {
        zemCustomCalcValidation parser(nullptr);
        parser.ParseCellReference(name);
        return parser.GetReferenceList().at(0);
    }

protected:
    zemSheetCellsFixture() { testMode.SetValidation(&validation); }

    // The cell made with the text and checked.
    zemCustomCalcCell* Put(const char* name, const wxString& text)
    {
        const zemCustomCalcRange at = At(name);
        zemCustomCalcCell* cell = sheet.CreateCell(at.firstRow, at.firstColumn);
        cell->text = text;
        wxString message;
        validation.ValidateCell(cell, message);
        return cell;
    }
    const zemCustomCalcCell* Get(const char* name) const
    {
        const zemCustomCalcRange at = At(name);
        return sheet.GetCell(at.firstRow, at.firstColumn);
    }
    wxString Text(const char* name) const
    {
        const zemCustomCalcCell* cell = Get(name);
        return cell ? cell->text : wxString();
    }

    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcValidation validation{&testMode};
};
