#pragma once

#include <cstdint>
#include <vector>

#include <wx/arrstr.h>
#include <wx/dialog.h>

#include "unit/zemUnitTools.h"

class zemIDList;

// A modal dialog in which the user ticks any number of named items; row i
// stands for (numbers[i], names[i]). The caller's lists are kept, not copied,
// and must outlive the dialog.
class zemMultiSelectListDlg : public wxDialog
{
public:
    static constexpr int ID_SELECT_ALL = 6000;

    zemMultiSelectListDlg(wxWindow* parent, const wxString& title, const std::vector<uint16_t>& numbers,
                          const wxArrayString& names);

    // The ticked rows in row order; each out list is emptied first.
    void GetCheckedNumbers(std::vector<uint16_t>& numbers) const;
    void GetCheckedNames(wxArrayString& names) const;

    zemIDList* GetList() const { return m_list; }

private:
    void FillList(bool ticked);
    void OnSelectAll(wxCommandEvent& event);

    zemIDList* m_list;
    const std::vector<uint16_t>& m_numbers;
    const wxArrayString& m_names;
};

// The unit's multi-select list: the dialog above, shown modally.
class zemMultiSelectListChooser : public zemMultiSelectChooser
{
public:
    bool Choose(wxWindow* parent, const wxString& title, const std::vector<uint16_t>& numbers,
                const wxArrayString& names, std::vector<uint16_t>& checkedNumbers,
                wxArrayString& checkedNames) override;
};
