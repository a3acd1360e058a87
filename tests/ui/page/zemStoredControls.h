#pragma once

// What a page or a dialog shows of stored values, by the kind of control
// that shows it: the sweeps give each kind values no control offers and
// read them back.
#include <vector>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>

#include "ui/controls/zemCodedChoice.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "ui/idwidgets/zemIDList.h"
#include "ui/page/zemGenericPage.h"

namespace
{
// What a window holds of each kind of control, in window-tree order.
struct PageControls
{
    std::vector<zemCodedEntries*> choices;
    std::vector<zemKeptCheckBox*> boxes;
    std::vector<zemGenericPage::zemGenericCheckbox*> genericBoxes;
    std::vector<zemIDList*> lists;
    std::vector<zemIDComboBox*> choosers;
    // Choices and check boxes of no kind above.
    int otherChoices = 0;
    int otherBoxes = 0;
};

void Collect(wxWindow* window, PageControls& out)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* coded = dynamic_cast<zemCodedEntries*>(child))
            out.choices.push_back(coded);
        else if (dynamic_cast<wxListBox*>(child))
            ; // rows of a list, not a stored code
        else if (dynamic_cast<wxItemContainer*>(child))
            ++out.otherChoices;
        if (auto* box = dynamic_cast<zemKeptCheckBox*>(child))
            out.boxes.push_back(box);
        else if (auto* generic = dynamic_cast<zemGenericPage::zemGenericCheckbox*>(child))
            out.genericBoxes.push_back(generic);
        else if (dynamic_cast<wxCheckBox*>(child))
            ++out.otherBoxes;
        if (auto* list = dynamic_cast<zemIDList*>(child))
            if (list->HoldsIds() && !list->HasTicks())
                out.lists.push_back(list);
        // A generic page's id rows hold the id itself, not a reference.
        if (auto* chooser = dynamic_cast<zemIDComboBox*>(child))
            if (!dynamic_cast<zemIDComboChooser*>(child))
                out.choosers.push_back(chooser);
        Collect(child, out);
    }
}

PageControls Collected(wxWindow* window)
{
    PageControls out;
    Collect(window, out);
    return out;
}

// As a user picking the entry or id now shown; windows a page replaced go
// once the event is over.
void Announce(wxWindow* control, wxEventType type)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    if (auto* choice = dynamic_cast<wxChoice*>(control))
        event.SetInt(choice->GetSelection());
    control->GetEventHandler()->ProcessEvent(event);
    wxTheApp->ProcessPendingEvents();
}

// A pick of the entry a choice shows, with the event its window sends.
void AnnouncePick(zemCodedEntries* choice)
{
    // A combo box is a choice window too in GTK's port.
    auto* window = dynamic_cast<wxWindow*>(choice);
    const bool plain = dynamic_cast<wxChoice*>(window) && !dynamic_cast<wxComboBox*>(window);
    Announce(window, plain ? wxEVT_CHOICE : wxEVT_COMBOBOX);
}
} // namespace
