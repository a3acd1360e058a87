#pragma once

#include <wx/textctrl.h>

#include "../zemGeneralPagesFixture.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"

// Stream pages of stream 1, their rows found by id and driven as a user does.
class zemStreamPagesFixture : public zemGeneralPagesFixture
{
protected:
    using Page = zemGenericPage;

    zemIdType* Id(uint16_t number) { return t->unit->GetIdManager()->FindById(number, 0); }
    static GenericPageRow* RowOf(zemGenericPage* page, zemIdType* id)
    {
        for (GenericPageRow* row : page->GetRows())
            if (row->id == id && row->valueControl)
                return row;
        return nullptr;
    }
    // Picks the item as a user does, so the choice list's own handling runs.
    static void Choose(GenericPageRow* row, int item)
    {
        ASSERT_NE(row, nullptr);
        auto* list = dynamic_cast<Page::zemGenericComboBox*>(row->valueControl);
        ASSERT_NE(list, nullptr);
        list->SetSelection(item);
        wxCommandEvent event(wxEVT_COMBOBOX, list->GetId());
        event.SetEventObject(list);
        event.SetInt(item);
        list->GetEventHandler()->ProcessEvent(event);
    }
    static wxString FieldText(GenericPageRow* row) { return dynamic_cast<wxTextCtrl*>(row->valueControl)->GetValue(); }
};
