#pragma once

#include <gtest/gtest.h>
#include <wx/combobox.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ui/page/zemGenericPage.h"
#include "zemGeneralPagesFixture.h"

// Picks an item of a choice list as a user does, so the list's own handling runs.
template <class List> void zemChooseItem(List* list, int item)
{
    list->SetSelection(item);
    wxCommandEvent event(wxEVT_COMBOBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(item);
    list->GetEventHandler()->ProcessEvent(event);
}

// Stream pages of stream 0 on an offline unit.
class zemStreamPagesFixture : public zemGeneralPagesFixture
{
protected:
    zemIdType* Id(uint16_t number) { return t->unit->GetIdManager()->FindById(number, 0); }
    // The row whose control edits the id.
    static GenericPageRow* RowOf(zemGenericPage* page, zemIdType* id)
    {
        for (GenericPageRow* row : page->GetRows())
            if (row->id == id && row->valueControl)
                return row;
        return nullptr;
    }
    static void Choose(GenericPageRow* row, int item)
    {
        ASSERT_NE(row, nullptr);
        auto* list = dynamic_cast<zemGenericPage::zemGenericComboBox*>(row->valueControl);
        ASSERT_NE(list, nullptr);
        zemChooseItem(list, item);
    }
};
