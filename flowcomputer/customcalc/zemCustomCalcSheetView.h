#pragma once

#include <wx/string.h>

class zemCustomCalcTestMode;

// What the sheet's engine and its editing commands show: the progress bar,
// redraws, the selection, the edit box, the cell info line, the error list
// and the emulation's halt. Every operation does nothing here, so the
// off-screen sheet and tests use this class as it is. The grid implements
// it for its commands (the page's parts passed to its page), the page for
// its engine.
class zemCustomCalcSheetView
{
public:
    virtual ~zemCustomCalcSheetView() = default;

    // Progress bar of the status row.
    virtual void BeginProgress(int) {}
    virtual void StepProgress(int) {}
    virtual void SetProgress(int) {}
    virtual void SetProgressText(const wxString&) {}
    virtual void EndProgress() {}
    virtual bool IsProgressShown() const { return false; }

    // Redraws.
    virtual void RedrawCell(int, int) {}
    virtual void RedrawVisibleCells() {}
    // The grid's own sizes, which the sheet's kept sizes follow.
    virtual void SetColumnWidth(int, int) {}
    virtual void SetRowHeight(int, int) {}

    // Selection and cursor.
    virtual void ClearSelection() {}
    virtual void AddToSelection(int, int) {}
    virtual void SetCursorCell(int, int) {}

    // The formula edit box and the cell information line.
    virtual void UpdateEditBox() {}
    virtual void ShowCellInfo(const wxString&) {}

    // The error list: refilled when it is shown; emptied before a re-check
    // (here the test mode's own list).
    virtual void RefreshErrorList() {}
    virtual void ClearErrorList(zemCustomCalcTestMode& testMode);
    // A run failed: the page stops its run timer (emulation mode stays on).
    virtual void HaltEmulation() {}

    // Links the Log Data and RW-buffer blocks to the emulated logs and
    // buffers again (the grid's block lists own those links).
    virtual void SyncBlocks() {}
};
