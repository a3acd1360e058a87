#pragma once

#include <wx/grid.h>
#include <wx/textctrl.h>

// Types the text into the cell's editor and leaves it open there, as a user
// who goes on to a tool does (a toolbar click moves no focus). False when
// the cell opens no text editor.
inline bool zemTypeLeftOpen(wxGrid* grid, int row, int column, const wxString& text)
{
    if (!grid)
        return false;
    grid->SetFocus();
    grid->SetGridCursor(row, column);
    grid->EnableCellEditControl();
    if (!grid->IsCellEditControlShown())
        return false;
    wxGridCellEditor* editor = grid->GetCellEditor(row, column);
    auto* control = wxDynamicCast(editor->GetControl(), wxTextCtrl);
    editor->DecRef();
    if (!control)
        return false;
    control->SetValue(text);
    return true;
}
