/*
 * Supplies the view's default clearing of errors by emptying the test mode's own list.
 */
#include "customcalc/zemCustomCalcSheetView.h"

#include "customcalc/testmode/zemCustomCalcTestMode.h"

void zemCustomCalcSheetView::ClearErrorList(zemCustomCalcTestMode& testMode)
{
    testMode.ClearCellErrors();
}
