#include "customcalc/sheet/zemCustomCalcErrorsDlg.h"

#include <algorithm>

#include <wx/listctrl.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "common/widgets/zemWindowPlace.h"
#include "common/zemCommon.h"
#include "customcalc/sheet/rules/zemCustomCalcPageRules.h"

wxBEGIN_EVENT_TABLE(zemCustomCalcErrorsDlg, wxDialog)
    EVT_CLOSE(zemCustomCalcErrorsDlg::OnClose)
    EVT_LIST_ITEM_ACTIVATED(zemCustomCalcErrorsDlg::ID_LIST, zemCustomCalcErrorsDlg::OnItemActivated)
wxEND_EVENT_TABLE()

zemCustomCalcErrorsDlg::zemCustomCalcErrorsDlg(wxWindow* parent, CellPicker picker, CloseNotice closed, int x, int y)
    : wxDialog(parent, wxID_ANY, zemTranslate("Errors: "), wxPoint(x, y), wxSize(480, 150),
               wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_picker(std::move(picker)), m_closed(std::move(closed))
{
    auto* sizer = new wxFlexGridSizer(1, 1, 2, 2);
    sizer->AddGrowableRow(0);
    sizer->AddGrowableCol(0);
    m_list = new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizer(sizer);
    m_list->InsertColumn(0, zemTranslate("Cell(s)"), wxLIST_FORMAT_CENTRE, 40);
    m_list->InsertColumn(1, zemTranslate("Error Message"), wxLIST_FORMAT_LEFT, 405);
    FitColumns({}, {});
    Layout();
}

void zemCustomCalcErrorsDlg::FitColumns(const std::vector<wxString>& names, const std::vector<wxString>& messages)
{
    // Each column as wide as its heading and its widest text, so that
    // nothing is cut; the list scrolls sideways for a long message.
    const int margin = FromDIP(16);
    auto widest = [this, margin](const wxString& heading, const std::vector<wxString>& texts, int least) {
        int width = std::max(least, m_list->GetTextExtent(heading).x + 2 * margin);
        for (const wxString& text : texts)
            width = std::max(width, m_list->GetTextExtent(text).x + margin);
        return width;
    };
    m_list->SetColumnWidth(0, widest(zemTranslate("Cell(s)"), names, 40));
    m_list->SetColumnWidth(1, widest(zemTranslate("Error Message"), messages, 405));
    FitWidth();
}

void zemCustomCalcErrorsDlg::FitWidth()
{
    // Wide enough for both columns, so that a long message ("Error, expected
    // "Single/Multiple Cell reference, Number, '(', or a Function ...") shows
    // whole, within the screen; never narrower than the user made it.
    const int columns = m_list->GetColumnWidth(0) + m_list->GetColumnWidth(1);
    const int scrollbar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    const int missing = columns + std::max(0, scrollbar) - m_list->GetClientSize().x;
    if (missing <= 0)
        return;
    // Widened inside the work area: moved left where it would pass its edge.
    wxRect frame = GetRect();
    frame.width += missing;
    zemPlaceWindow(this, frame, GetParent());
    Layout();
}

void zemCustomCalcErrorsDlg::SetErrors(const std::vector<wxString>& names, const std::vector<wxString>& messages)
{
    m_list->DeleteAllItems();
    for (size_t i = 0; i < names.size(); ++i)
    {
        const long line = m_list->InsertItem(m_list->GetItemCount(), names[i]);
        if (i < messages.size())
            m_list->SetItem(line, 1, messages[i]);
    }
    FitColumns(names, messages);
}

void zemCustomCalcErrorsDlg::ActivateLine(long line)
{
    if (line < 0 || line >= m_list->GetItemCount())
        return;
    int row = 0, column = 0;
    // A name that is no cell of the sheet picks nothing.
    if (zemCustomCalcParseCellName(m_list->GetItemText(line, 0), row, column) && m_picker)
        m_picker(row, column);
}

void zemCustomCalcErrorsDlg::OnItemActivated(wxListEvent& event)
{
    ActivateLine(event.GetIndex());
}

void zemCustomCalcErrorsDlg::OnClose(wxCloseEvent& event)
{
    if (m_closed)
        m_closed();
    event.Skip();
}
