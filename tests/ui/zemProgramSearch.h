#pragma once

// What end-to-end tests look up in the real program's windows and in the
// setup image the simulated unit stored.
#include <functional>
#include <vector>

#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "common/plugin/zemPageClassInfo.h"
#include "setup/zemSetupData.h"
#include "unit/zemFlowComputer.h"

namespace zemProgramSearch
{
// The record of that title among the records and their children.
inline zemPageClassInfo* FindRecord(const std::vector<zemPageClassInfo*>& records, const wxString& title)
{
    for (zemPageClassInfo* record : records)
    {
        if (record->GetTitle() == title)
            return record;
        if (zemPageClassInfo* child = FindRecord(record->GetChildren(), title))
            return child;
    }
    return nullptr;
}

// The first window below `root` of the toolkit's type T that `match` accepts.
template <class T> T* FindChild(wxWindow* root, const std::function<bool(T*)>& match)
{
    for (wxWindow* child : root->GetChildren())
    {
        if (auto* found = dynamic_cast<T*>(child))
            if (match(found))
                return found;
        if (T* deeper = FindChild<T>(child, match))
            return deeper;
    }
    return nullptr;
}

// The text field that follows the label among its window's children.
inline wxTextCtrl* FieldAfter(wxWindow* root, const wxString& label)
{
    auto* text = FindChild<wxStaticText>(root, [&](wxStaticText* s) { return s->GetLabel() == label; });
    if (!text)
        return nullptr;
    const wxWindowList& siblings = text->GetParent()->GetChildren();
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
        if (*it == text)
            for (++it; it != siblings.end(); ++it)
                if (auto* field = dynamic_cast<wxTextCtrl*>(*it))
                    return field;
    return nullptr;
}

// A stored image read back into a setup of the test's own.
struct StoredSetup
{
    explicit StoredSetup(const std::vector<uint8_t>& image) : unit(new zemFlowComputer())
    {
        unit->NewOffline(zemVersionNumber(0x00090000));
        unit->GetSetupData()->DeleteAllBlocks();
        unit->GetSetupData()->ReadTheSetup(image.data(), image.size(), false);
    }
    ~StoredSetup() { unit->Release(); }
    StoredSetup(const StoredSetup&) = delete;
    StoredSetup& operator=(const StoredSetup&) = delete;
    zemSetupData& Setup() { return *unit->GetSetupData(); }

    zemFlowComputer* unit;
};
} // namespace zemProgramSearch
