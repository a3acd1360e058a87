/*
 * Shows number and name pairs as a list with tick boxes and hands back the ticked ones. FillList
 * loads the rows, first unticked and again fully ticked for the select-all button; the two getters
 * then read the tick mask from the list widget. Choose wraps this in one modal call. The dialog
 * refers to the caller's lists throughout, so they must stay alive and unchanged while it exists.
 */
#include "ui/controls/zemMultiSelectListDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>

#include "common/zemCommon.h"
#include "ui/controls/zemProgressBar.h"
#include "ui/idwidgets/zemIDList.h"

namespace
{
constexpr long LIST_STYLE = 0xA804;
}

zemMultiSelectListDlg::zemMultiSelectListDlg(wxWindow* parent, const wxString& title,
                                             const std::vector<uint16_t>& numbers, const wxArrayString& names)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(400, 400), wxDEFAULT_DIALOG_STYLE),
      m_numbers(numbers), m_names(names)
{
    CenterDialogOnParent(this);
    auto* sizer = new wxFlexGridSizer(1, 5, 5);
    sizer->AddGrowableCol(0);
    sizer->AddGrowableRow(0);
    m_list = new zemIDList(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, LIST_STYLE, true, true, false,
                           zemTranslate("Items..."));
    sizer->Add(m_list, 0, wxEXPAND | wxLEFT, 3);
    sizer->Add(new wxButton(this, ID_SELECT_ALL, zemTranslate("Select All")), 1, wxRIGHT, 5);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(sizer);
    Layout();
    Bind(wxEVT_BUTTON, &zemMultiSelectListDlg::OnSelectAll, this, ID_SELECT_ALL);
    // The list widget must exist by now, since FillList writes into it.
    FillList(false);
}

void zemMultiSelectListDlg::FillList(bool ticked)
{
    // A numbers list shorter than the names would leave rows without a number:
    // only complete pairs are shown.
    const size_t rows = std::min(m_numbers.size(), m_names.size());
    std::vector<zemIdListEntry> entries(rows);
    for (size_t i = 0; i < rows; ++i)
        entries[i] = {m_numbers[i], m_names[i]};
    m_list->SetEntries(entries, std::vector<bool>(rows, ticked));
}

void zemMultiSelectListDlg::OnSelectAll(wxCommandEvent&)
{
    // Ticking everything reloads all rows with a full mask instead of changing single ticks.
    FillList(true);
}

void zemMultiSelectListDlg::GetCheckedNumbers(std::vector<uint16_t>& numbers) const
{
    numbers.clear();
    const std::vector<bool> ticks = m_list->GetCheckedMask();
    const std::vector<uint16_t> rows = m_list->GetEntryNumbers();
    // The mask and the numbers are fetched separately, so the shorter one bounds the loop.
    for (size_t i = 0; i < ticks.size() && i < rows.size(); ++i)
        if (ticks[i])
            numbers.push_back(rows[i]);
}

void zemMultiSelectListDlg::GetCheckedNames(wxArrayString& names) const
{
    names.clear();
    const std::vector<bool> ticks = m_list->GetCheckedMask();
    // Names are looked up by row index in the caller's list, so row i of the widget must still be
    // pair i as FillList set it.
    for (size_t i = 0; i < ticks.size() && i < m_names.size(); ++i)
        if (ticks[i])
            names.Add(m_names[i]);
}

bool zemMultiSelectListChooser::Choose(wxWindow* parent, const wxString& title, const std::vector<uint16_t>& numbers,
                                       const wxArrayString& names, std::vector<uint16_t>& checkedNumbers,
                                       wxArrayString& checkedNames)
{
    zemMultiSelectListDlg dialog(parent, title, numbers, names);
    // Anything but OK returns before the out lists are touched, so the caller keeps their former
    // contents.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.GetCheckedNumbers(checkedNumbers);
    dialog.GetCheckedNames(checkedNames);
    return true;
}
