#pragma once

#include <wx/event.h>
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

// A mouse event of the cell window at the centre of a cell, as the pointer
// there gives it.
inline void zemSendCellMouse(wxGrid* grid, wxEventType type, int row, int column, bool leftDown)
{
    const wxRect r = grid->CellToRect(row, column);
    const wxPoint p = grid->CalcScrolledPosition(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    wxMouseEvent event(type);
    event.m_x = p.x;
    event.m_y = p.y;
    event.m_leftDown = leftDown;
    event.SetEventObject(grid->GetGridWindow());
    grid->GetGridWindow()->GetEventHandler()->ProcessEvent(event);
}
