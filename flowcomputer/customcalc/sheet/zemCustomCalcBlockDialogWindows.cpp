/*
 * Opens the modal dialogs for log blocks, read/write buffer blocks and missing references, and
 * returns their outcome to the caller. The two edit methods let the dialog work on a copy and
 * assign it to the caller's block only after OK. Both clear the grid outline as soon as the dialog
 * returns. The two ask methods use the parent they are given and hand back the dialog's own
 * answer.
 */
#include "customcalc/sheet/zemCustomCalcBlockDialogWindows.h"

#include "customcalc/sheet/zemCustomCalcLogSelectDlg.h"
#include "customcalc/sheet/zemCustomCalcRWBufSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcRWSelectDlg.h"

zemCustomCalcBlockDialogWindows::zemCustomCalcBlockDialogWindows(wxWindow* parent, const zemCustomCalcSheet& sheet,
                                                                 zemFlowComputer* unit,
                                                                 zemCustomCalcHighlight highlight)
    : m_parent(parent), m_sheet(sheet), m_unit(unit), m_highlight(std::move(highlight))
{
}

// The outline a block dialog draws on the grid goes with the dialog, however
// it ended (OK, Cancel, Escape or the window's close button).
void zemCustomCalcBlockDialogWindows::ClearHighlight()
{
    // The callback may be empty, and calling an empty one would throw.
    if (m_highlight)
        m_highlight(0, 0, 0, 0, true);
}

bool zemCustomCalcBlockDialogWindows::EditLogBlock(const zemLogBlock& logSetup, zemCustomCalcLogBlock& block, int index)
{
    // The dialog changes this copy, so after Cancel the caller's block is still as it was.
    zemCustomCalcLogBlock copy = block;
    zemCustomCalcLogSetupDlg dialog(m_parent, m_sheet, m_highlight, m_unit, logSetup, copy, index);
    const int answer = dialog.ShowModal();
    // Comes before the test of the answer, so a cancelled dialog loses its outline too.
    ClearHighlight();
    if (answer != wxID_OK)
        return false;
    block = copy;
    return true;
}

bool zemCustomCalcBlockDialogWindows::EditRWBufBlock(zemCustomCalcRWBufBlock& block, int index)
{
    // Same order as for a log block: copy, dialog, outline cleared, then assignment on OK only.
    zemCustomCalcRWBufBlock copy = block;
    zemCustomCalcRWBufSetupDlg dialog(m_parent, m_sheet, m_highlight, m_unit, copy, index);
    const int answer = dialog.ShowModal();
    ClearHighlight();
    if (answer != wxID_OK)
        return false;
    block = copy;
    return true;
}

int zemCustomCalcBlockDialogWindows::AskMissingLog(wxWindow* parent, const wxString& name,
                                                   const std::vector<zemLogBlock*>& logs)
{
    zemCustomCalcLogSelectDlg dialog(parent, name, logs);
    // The modal result is not used; the answer is read from the dialog while it still exists,
    // however it was closed.
    dialog.ShowModal();
    return dialog.GetAnswer();
}

int zemCustomCalcBlockDialogWindows::AskMissingBuffer(wxWindow* parent, const wxString& name, bool canReplace)
{
    zemCustomCalcRWSelectDlg dialog(parent, name, canReplace);
    dialog.ShowModal();
    return dialog.GetAnswer();
}
