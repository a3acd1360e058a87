/*
 * Takes a sheet from cleared errors through validation, reference check and compilation to one
 * script run; without a usable test mode it just redraws.
 */
#include "customcalc/formula/zemCustomCalcRecheck.h"

#include <vector>

#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetView.h"

bool zemCustomCalcRecheckSheet(zemCustomCalcSheet& sheet, zemCustomCalcTestMode* testMode, zemCustomCalcSheetView* view)
{
    if (!testMode || !sheet.IsEmulationMode())
    {
        if (view)
            view->RedrawVisibleCells();
        return false;
    }
    // Clearing comes before the checks, since afterwards it would wipe what they recorded.
    if (view)
        view->ClearErrorList(*testMode);
    else
        testMode->ClearCellErrors();
    // Borrowed pointers; the sheet keeps ownership of its cells.
    std::vector<zemCustomCalcCell*> used;
    used.reserve(sheet.GetUsedCount());
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        used.push_back(&sheet.GetUsedCell(i));
    testMode->ValidateCells(used);
    testMode->CheckCellReferences(used);
    testMode->CompileAllCells();
    testMode->SetCodeStale(true);
    testMode->BuildScript(nullptr, true);
    testMode->ClearPendingOutputs();
    return true;
}
