#include "customcalc/zemCustomCalcSheetView.h"

#include "customcalc/zemCustomCalcTestMode.h"

void zemCustomCalcSheetView::ClearErrorList(zemCustomCalcTestMode& testMode)
{
    testMode.ClearCellErrors();
}
