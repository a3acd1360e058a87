#pragma once

#include <vector>

#include "customcalc/sheet/zemCustomCalcLogSetupDlg.h"
#include "customcalc/zemCustomCalcCell.h"

class wxWindow;
class zemLogBlock;

// The sheet's block dialogs as modal windows over `parent`, reading the cells
// of `sheet` for the overwrite question and moving the sheet's highlight.
// Each dialog works on a copy: the record changes only when it ends with OK.
// The page answers its sheet questions' block dialogs with them.
class zemCustomCalcBlockDialogWindows
{
public:
    // Nothing is owned; all must outlive this object.
    zemCustomCalcBlockDialogWindows(wxWindow* parent, const zemCustomCalcSheet& sheet, zemFlowComputer* unit,
                                    zemCustomCalcHighlight highlight = zemCustomCalcHighlight());

    // As zemCustomCalcSheetQuestions::EditLogBlock and EditRWBufBlock.
    bool EditLogBlock(const zemLogBlock& logSetup, zemCustomCalcLogBlock& block, int index);
    bool EditRWBufBlock(zemCustomCalcRWBufBlock& block, int index);

    // The missing-reference questions of the reference check, shown modally
    // over `parent`: the selected entry (0 deletes).
    static int AskMissingLog(wxWindow* parent, const wxString& name, const std::vector<zemLogBlock*>& logs);
    static int AskMissingBuffer(wxWindow* parent, const wxString& name, bool canReplace);

private:
    void ClearHighlight();
    wxWindow* m_parent;
    const zemCustomCalcSheet& m_sheet;
    zemFlowComputer* m_unit;
    zemCustomCalcHighlight m_highlight;
};
