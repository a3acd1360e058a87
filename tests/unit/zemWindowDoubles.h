#pragma once

#include <memory>
#include <vector>

#include "report/zemTabPageWnd.h"
#include "unit/zemFlowComputerWindows.h"
#include "unit/zemUnitTools.h"
#include "zemChoiceAnswer.h"

// Installs a set of window makers for one test and clears it afterwards.
class zemScopedFlowComputerWindows
{
public:
    explicit zemScopedFlowComputerWindows(const zemFlowComputerWindows& windows) { zemSetFlowComputerWindows(windows); }
    ~zemScopedFlowComputerWindows() { zemSetFlowComputerWindows(zemFlowComputerWindows()); }
};

// A tab page whose first load succeeds or fails as told; counts its deletion.
class zemFakePage : public zemTabPageWnd
{
public:
    zemFakePage(wxWindow* parent, bool reloads, int* deleted)
        : zemTabPageWnd(nullptr, parent), m_reloads(reloads), m_deleted(deleted)
    {
    }
    ~zemFakePage() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    bool Reload() override
    {
        ++reloads;
        return m_reloads;
    }
    int reloads = 0;

private:
    bool m_reloads;
    int* m_deleted;
};

// Ticks the rows whose numbers it is told, or cancels.
class zemTickingChooser : public zemMultiSelectChooser
{
public:
    bool Choose(wxWindow* parent, const wxString& t, const std::vector<uint16_t>& n, const wxArrayString& names,
                std::vector<uint16_t>& checkedNumbers, wxArrayString& checkedNames) override
    {
        ++calls;
        lastParent = parent;
        title = t;
        offered = names;
        offeredNumbers = n;
        for (size_t i = 0; i < n.size() && i < names.size(); ++i)
            for (uint16_t wanted : tick)
                if (n[i] == wanted)
                {
                    checkedNumbers.push_back(n[i]);
                    checkedNames.Add(names[i]);
                }
        return confirm;
    }
    std::vector<uint16_t> tick;
    bool confirm = true;
    int calls = 0;
    wxWindow* lastParent = nullptr;
    wxString title;
    wxArrayString offered;
    std::vector<uint16_t> offeredNumbers;
};
