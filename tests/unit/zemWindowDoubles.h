#pragma once

#include <memory>
#include <vector>

#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>

#include "common/zemTabPageWnd.h"
#include "unit/zemFlowComputerWindows.h"
#include "unit/zemUnitTools.h"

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

// Answers single-choice dialogs with a row (or cancels when row < 0) and
// keeps what each one offered.
class zemChoiceAnswerHook : public wxModalDialogHook
{
public:
    struct Asked
    {
        wxString caption, message;
        wxArrayString choices;
        int preselected;
    };
    int row = 0;
    std::vector<Asked> asked;

    zemChoiceAnswerHook() { Register(); }
    ~zemChoiceAnswerHook() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog);
        if (!choice)
            return wxID_NONE;
        Asked a{choice->GetTitle(), wxString(), {}, choice->GetSelection()};
        for (wxWindow* child : choice->GetChildren())
        {
            if (auto* list = dynamic_cast<wxListBox*>(child))
                a.choices = list->GetStrings();
            else if (auto* text = dynamic_cast<wxStaticText*>(child))
                a.message += text->GetLabel();
        }
        asked.push_back(a);
        if (row < 0)
            return wxID_CANCEL;
        choice->SetSelection(row);
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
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
