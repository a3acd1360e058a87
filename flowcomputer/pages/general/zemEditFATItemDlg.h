#pragma once

#include <array>
#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "common/widgets/zemTreeListCtrl.h"
#include "setup/zemAdditionalDataBlock.h"
#include "ui/controls/zemCodedChoice.h"

class wxCheckBox;
class wxGenericCalendarCtrl;
class wxTreeEvent;
class zemFlowComputer;
class zemIdDragEvent;
class zemIDTree;

// A pair's value as the page shows it and the prompt offers it: "%g" in the C
// locale, the form the prompt reads back.
wxString zemFatValueText(const zemIdValuePair& pair);
// Asks for a pair's value ("Enter value for %s:") until it is a number; false
// when the user leaves the answer empty or cancels.
bool zemAskFatValue(wxWindow* parent, zemIdValuePair& pair);

// Id/value pairs of a FAT item, one row each; ids dropped from an id tree are
// added once with the value the user gives them.
class zemIdValueList : public zemTreeListCtrl
{
public:
    zemIdValueList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    // Appends a copy of the pair (`copy`) or the pair itself.
    void AddPair(zemIdValuePair* pair, bool copy);
    // True at once when the id is listed; else true when the user gave it a value.
    bool AddId(zemIdType* id);
    bool EditValue(zemIdValuePair& pair);
    const std::vector<std::unique_ptr<zemIdValuePair>>& GetPairs() const { return m_pairs; }
    zemIdValuePair* GetRowPair(const wxTreeItemId& row) const;

private:
    void OnItemActivated(wxTreeEvent& event);
    void OnKeyDown(wxTreeEvent& event);
    void OnIdBeginDrag(zemIdDragEvent& event);
    void OnIdDragOver(zemIdDragEvent& event);
    void OnIdDrop(zemIdDragEvent& event);

    std::vector<std::unique_ptr<zemIdValuePair>> m_pairs;
};

// "New/Edit item": the moment, the checks, the resume flag and the pairs of
// one FAT item. The item changes only on OK.
class zemEditFATItemDlg : public wxDialog
{
public:
    enum
    {
        ID_VALUE_LIST = 6000,
        ID_TREE = 6001,
    };
    zemEditFATItemDlg(wxWindow* parent, zemFlowComputer* unit, zemFatCheckItem* item);

    bool Validate() override;

    wxGenericCalendarCtrl* GetCalendar() const { return m_calendar; }
    zemCodedChoice* GetHourChoice() const { return m_hour; }
    zemCodedChoice* GetMinuteChoice() const { return m_minute; }
    zemCodedChoice* GetSecondChoice() const { return m_second; }
    zemCodedChoice* GetMillisecondChoice() const { return m_millisecond; }
    zemIdValueList* GetValueList() const { return m_list; }
    zemIDTree* GetTree() const { return m_tree; }
    // Hour, minute, second, millisecond, day, month, year.
    const std::array<wxCheckBox*, 7>& GetCheckBoxes() const { return m_checks; }
    wxCheckBox* GetResumeBox() const { return m_resume; }

private:
    zemFatCheckItem* m_item;
    wxGenericCalendarCtrl* m_calendar = nullptr;
    zemCodedChoice* m_hour = nullptr;
    zemCodedChoice* m_minute = nullptr;
    zemCodedChoice* m_second = nullptr;
    zemCodedChoice* m_millisecond = nullptr;
    zemIDTree* m_tree = nullptr;
    zemIdValueList* m_list = nullptr;
    std::array<wxCheckBox*, 7> m_checks{};
    wxCheckBox* m_resume = nullptr;
};
