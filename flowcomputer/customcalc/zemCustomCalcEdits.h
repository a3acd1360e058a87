#pragma once

#include <cstdint>

#include <wx/string.h>

#include "customcalc/zemCustomCalcTestMode.h"

class wxWindow;
class zemCustomCalcSheet;
class zemCustomCalcValidation;

// Cell texts may hold line feeds and tabs, which the one-line editors show
// as backslash-n and backslash-t.
wxString EscapeCellText(const wxString& text);
wxString UnescapeCellText(const wxString& text);

// What the sheet's editing commands reach beyond the sheet: the visible grid
// and its page. Every operation does nothing here, so the off-screen sheet
// and tests use this class as it is; the grid overrides what it shows. The
// count question goes through the question seam. It is the test mode's view
// too, so the commands and the checks they run share one progress bar.
class zemCustomCalcEditHost : public zemCustomCalcTestModeView
{
public:

    // The parent of the command's dialogs; null for the top window.
    virtual wxWindow* GetDialogParent() { return nullptr; }
    // Asks for a number as a line of text (default "1"); false on Cancel.
    virtual bool AskCount(const wxString& title, const wxString& prompt, wxString& answer);

    void BeginProgress(int) override {}
    void StepProgress(int) override {}
    void SetProgressText(const wxString&) override {}
    void EndProgress() override {}
    bool IsProgressShown() const override { return false; }
    void RefreshErrorList() override {}
    void RedrawCell(int, int) override {}

    // The grid's own sizes, which the sheet's kept sizes follow.
    virtual void SetColumnWidth(int, int) {}
    virtual void SetRowHeight(int, int) {}

    virtual void ClearSelection() {}
    virtual void AddToSelection(int, int) {}
    virtual void SetCursorCell(int, int) {}
    virtual void UpdateEditBox() {}
    virtual void ShowCellInfo(const wxString&) {}

    // Links the Log Data and RW-buffer blocks to the emulated logs and
    // buffers (the grid's block lists own those links).
    virtual void SyncBlocks() {}
};

// The sheet an editing command works on, with its test mode, validator and
// host. Only the sheet is needed; none is owned. Rows and columns are moved
// only with a test mode and a validator, which rewrite the references.
struct zemCustomCalcEditTarget
{
    zemCustomCalcSheet* sheet = nullptr;
    zemCustomCalcTestMode* testMode = nullptr;
    zemCustomCalcValidation* validation = nullptr;
    zemCustomCalcEditHost* host = nullptr;

    zemCustomCalcEditHost& Host() const;
};

// One run of the sheet after an edit in emulation mode: the program built
// again with its re-run flag, pending outputs discarded.
void zemCustomCalcRunSheet(zemCustomCalcTestMode& testMode);

// A committed in-cell edit at (row, column): `edited` is what the editor
// holds (escaped), `before` the cell's text when the editor opened. Records
// one undo entry when the text changed; the test mode updates the cell
// either way and, in emulation mode, runs the sheet. Returns whether an
// entry was recorded; a position off the sheet changes nothing.
bool CommitCellEdit(const zemCustomCalcEditTarget& target, int row, int column, const wxString& edited,
                    const wxString& before);

// A column or row the user gave a new size: one undo entry when it differs
// from the kept size, which then follows. Sizes are kept up to 65535 pixels,
// what an entry's 16-bit field holds.
bool CommitColumnWidth(const zemCustomCalcEditTarget& target, int column, int width);
bool CommitRowHeight(const zemCustomCalcEditTarget& target, int row, int height);
