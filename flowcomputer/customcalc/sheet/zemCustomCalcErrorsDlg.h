#pragma once

#include <functional>
#include <vector>

#include <wx/dialog.h>

class wxListCtrl;
class wxListEvent;

// The cells of the shown sheet that failed validation, one line each with
// its message; activating a line picks the cell in the grid. Modeless; the
// sheet page creates, fills and deletes it.
class zemCustomCalcErrorsDlg : public wxDialog
{
public:
    static constexpr int ID_LIST = 6001;
    // Picks a cell in the grid (0-based row and column).
    using CellPicker = std::function<void(int row, int column)>;
    // Called when the dialog closes itself from its frame.
    using CloseNotice = std::function<void()>;

    zemCustomCalcErrorsDlg(wxWindow* parent, CellPicker picker, CloseNotice closed, int x, int y);

    // Replaces the lines; a name without message gets an empty message,
    // messages past the names are not shown.
    void SetErrors(const std::vector<wxString>& names, const std::vector<wxString>& messages);
    wxListCtrl* GetList() const { return m_list; }
    // The step of an activated line, for tests and the list's event.
    void ActivateLine(long line);

private:
    void FitColumns(const std::vector<wxString>& names, const std::vector<wxString>& messages);
    void FitWidth();
    void OnItemActivated(wxListEvent& event);
    void OnClose(wxCloseEvent& event);

    wxListCtrl* m_list = nullptr;
    CellPicker m_picker;
    CloseNotice m_closed;

    wxDECLARE_EVENT_TABLE();
};
