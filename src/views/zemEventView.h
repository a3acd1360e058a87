#pragma once

#include <vector>

#include "views/zemListReportWnd.h"

class zemEventItem;

// The unit's event log: one row per event with its number, time and text.
class zemEventView : public zemListReportWnd
{
public:
    zemEventView(zemUnit* unit, wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "zemEventView");
    ~zemEventView() override;

    bool Reload() override;
    int CompareItems(void* a, void* b) override;
    virtual void FillList();

private:
    void ReleaseItems(std::vector<zemEventItem*>& items);

    std::vector<zemEventItem*> m_items;
};
