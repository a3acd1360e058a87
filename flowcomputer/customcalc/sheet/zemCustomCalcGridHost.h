#pragma once

#include <cstdint>

#include <wx/string.h>

#include "customcalc/zemCustomCalcSheetView.h"

class wxObject;
class wxTextCtrl;
class zemCustomCalcBlock;
class zemCustomCalcSheetNames;

// What the visible sheet grid asks of the page that holds it: the opening
// of a sheet, the emulation state and the controls beside the grid; as a
// view, the progress bar, the cell info line, the error list and the halt,
// which the grid passes on. The sheet page implements it; tests give the
// grid a small implementation of their own.
class zemCustomCalcGridHost : public zemCustomCalcSheetView
{
public:
    virtual ~zemCustomCalcGridHost() = default;

    // Opening a sheet (the grid's 66 ms timer performs it).
    // Set by the page when a sheet is to be shown; the grid clears it.
    virtual bool IsOpeningPending() const = 0;
    virtual void SetOpeningPending(bool pending) = 0;
    // Set once the sheet was opened, cleared when its password was refused.
    virtual bool IsSheetShown() const = 0;
    virtual void SetSheetShown(bool shown) = 0;
    // Loads the sheet at that index (cells, blocks, undo history, name) into the grid.
    virtual void LoadSheet(int index) = 0;
    // Index of the current sheet, -1 when none; the validator reads it through its address.
    virtual int GetCurrentIndex() const = 0;
    virtual const int32_t* GetCurrentIndexAddress() const = 0;
    // The current sheet's block, null when none.
    virtual zemCustomCalcBlock* GetCurrentSheet() const = 0;
    // The names of the page's sheets, for formulas that name another sheet.
    virtual const zemCustomCalcSheetNames* GetSheetNames() const = 0;
    // Chooser, buttons, edit boxes and grid together; the chooser alone
    // stays usable after a refused password.
    virtual void EnableSheetControls(bool enable) = 0;
    virtual void EnableSheetChooser(bool enable) = 0;

    // Emulation.
    // Running and not paused.
    virtual bool IsEmulationRunning() const = 0;
    virtual void PauseEmulation() = 0;

    // Controls beside the grid.
    virtual void SetStatusText(const wxString& text) = 0;
    // The selection-text box (cell name box).
    virtual void SetSelectionText(const wxString& text) = 0;
    // The formula edit box: a multi-line rich text control that the grid
    // rewrites with coloured references; null while the page has none.
    virtual wxTextCtrl* GetFormulaEditBox() const = 0;
    // Shows or hides the formula edit box and lays the row out again.
    virtual void ShowFormulaEditBox(bool show) = 0;
    // The Equation button's label ("Equation", "Log Setup", "RW Buf Setup").
    virtual void SetEquationButtonLabel(const wxString& label) = 0;
    // The tree a drag comes from gets the focus back when it leaves the
    // grid (drop mode 2 and 3 the Variables tree, 4 the Status Bits tree).
    virtual void FocusDragSourceTree(int dropMode) = 0;
    // The drop mode of a drag from that tree: 2 the Variables tree, 3 the
    // Log Data tree, 4 the Status Bits tree.
    virtual int GetDropModeOfTree(const wxObject* tree) const
    {
        (void)tree;
        return 2;
    }
};
