#pragma once

#include <cstddef>
#include <vector>

#include <wx/string.h>

class wxWindow;
class zemCustomCalcBlock;
class zemCustomCalcSheetQuestions;
class zemFCIdManager;
class zemReport;

// Writes every sheet's settings and, behind its password (the questions'
// AllowPrinting, which the sheet page answers), its cells into
// `report`, or into a new report headed by `pageTitle` when `report` is
// null (the caller then owns it). Returns the report written into. Names,
// cell texts and id names enter as plain text: a cell such as
// "=IF(A1<B1; 1; 0)" is no mark-up. `ids` may be null (no id names).
zemReport* zemWriteCustomCalcSettings(zemReport* report, const wxString& pageTitle,
                                      const std::vector<zemCustomCalcBlock*>& sheets, zemFCIdManager* ids,
                                      zemCustomCalcSheetQuestions& gate, wxWindow* progress);
