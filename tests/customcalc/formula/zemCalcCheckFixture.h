#pragma once

// A validator on the dictionary and setup of a unit the real plug-in makes,
// with the page's sheet names "Sheet 1" and "Sheet 2" and the second shown.
#include <gtest/gtest.h>

#include "customcalc/formula/zemCustomCalcValidation.h"
#include "zemCalcTestUnit.h"
#include "zemTestSupport.h"

class zemCalcSheetNames : public zemCustomCalcSheetNames
{
public:
    int GetSheetCount() const override { return int(names.size()); }
    wxString GetSheetName(int index) const override { return names[size_t(index)]; }
    std::vector<wxString> names{"Sheet 1", "Sheet 2"};
};

class zemCalcCheckFixture : public testing::Test
{
protected:
    zemCalcCheckFixture()
    {
        validation.SetUnit(unit.Get());
        validation.SetSheetList(&sheets);
        validation.SetCurrentSheetIndex(&current);
    }

    struct CallResult
    {
        bool passed;
        wxString message;
        int position;
    };
    // Checks the call that begins the text: its name, then its arguments.
    CallResult Call(const wxString& text)
    {
        int position = 0;
        const wxString name = validation.GetNextToken(text, position, false, true);
        uint32_t allowed = 0;
        wxString message;
        const bool passed =
            validation.CheckFunctionCall(text, position, zemCustomCalcValidation::FindFunction(name), allowed, message);
        return {passed, message, position};
    }

    zemCalcTestUnit unit;
    zemCalcSheetNames sheets;
    int32_t current = 1;
    zemCustomCalcValidation validation{nullptr};
};
