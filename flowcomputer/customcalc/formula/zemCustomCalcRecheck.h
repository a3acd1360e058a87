#pragma once

class zemCustomCalcSheet;
class zemCustomCalcSheetView;
class zemCustomCalcTestMode;

// The re-check after an editing command changed cells: in emulation mode
// the cell errors are cleared, all used cells validated, reference-checked
// and compiled, and the sheet runs once; otherwise only the view's visible
// cells are redrawn. With a view its own clearing of the error list
// replaces the test mode's. Returns whether it ran.
bool zemCustomCalcRecheckSheet(zemCustomCalcSheet& sheet, zemCustomCalcTestMode* testMode,
                               zemCustomCalcSheetView* view = nullptr);
