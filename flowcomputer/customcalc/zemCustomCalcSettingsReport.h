#pragma once

#include <cstddef>
#include <vector>

#include <wx/string.h>

class wxWindow;
class zemCustomCalcBlock;
class zemFCIdManager;
class zemReport;

// The password question a printed setup asks before a protected sheet's
// cells go into the report (the sheet page answers it).
class zemCustomCalcPrintGate
{
public:
    virtual ~zemCustomCalcPrintGate() = default;
    // True when the cells of sheets[index] may be printed. `progress` is the
    // caller's progress window, handed with the first question of a report
    // only: the gate hides it while it asks and shows it again afterwards,
    // because the print run still updates it.
    virtual bool AllowPrinting(size_t index, const zemCustomCalcBlock& sheet, wxWindow* progress) = 0;
};

// Writes every sheet's settings and, behind its password, its cells into
// `report`, or into a new report headed by `pageTitle` when `report` is
// null (the caller then owns it). Returns the report written into. Names,
// cell texts and id names enter as plain text: a cell such as
// "=IF(A1<B1; 1; 0)" is no mark-up. `ids` may be null (no id names).
zemReport* zemWriteCustomCalcSettings(zemReport* report, const wxString& pageTitle,
                                      const std::vector<zemCustomCalcBlock*>& sheets, zemFCIdManager* ids,
                                      zemCustomCalcPrintGate& gate, wxWindow* progress);
