/*
 * Shows a unit's events as a sortable list. Reload reads a new set of items and swaps it for the
 * old one, FillList makes a row of each item, and CompareItems orders the rows for the sorting in
 * the base class. The rows hold raw pointers to the items in m_items, so the list is emptied
 * before the items are released.
 */
#include "views/zemEventView.h"

#include "common/logs/zemEventItem.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/zemCommon.h"
#include "views/zemRecordOrder.h"

zemEventView::zemEventView(zemUnit* unit, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style, const wxString& name)
    : zemListReportWnd(unit, parent, id, pos, size, style, name)
{
    m_list->AddColumn("#", 100, wxALIGN_LEFT);
    m_list->AddColumn(zemTranslate("Time / Date"), 100, wxALIGN_LEFT);
    m_list->AddColumn(zemTranslate("Event"), 100, wxALIGN_LEFT);
    // Starts with the time column in descending order, until a header is clicked.
    m_sortColumn = 1;
    m_ascending = false;
}

zemEventView::~zemEventView()
{
    if (m_list)
        m_list->DeleteRoot();
    ReleaseItems(m_items);
}

void zemEventView::ReleaseItems(std::vector<zemEventItem*>& items)
{
    for (zemEventItem* item : items)
        if (item)
            item->Release();
    items.clear();
}

bool zemEventView::Reload()
{
    zemListReportWnd::Reload();
    zemUnit* unit = GetDataSource();
    std::vector<zemEventItem*> read;
    if (!unit || !unit->ReadEvents(read))
    {
        // Releases whatever a failed read delivered; the rows and m_items stay as they were.
        ReleaseItems(read);
        return false;
    }
    m_list->DeleteRoot();
    ReleaseItems(m_items);
    // Null entries are left out here, so FillList can use each item unchecked.
    for (zemEventItem* item : read)
        if (item)
            m_items.push_back(item);
    FillList();
    return true;
}

void zemEventView::FillList()
{
    BeginFill();
    const unsigned char format = GetDataSource() ? GetDataSource()->GetDateTimeFormat() : 0;
    for (zemEventItem* item : m_items)
    {
        const wxTreeItemId row = AppendRow(wxString::Format("%u", unsigned(item->GetNumber())), item);
        m_list->SetItemText(row, 1, zemFormatDateTime(item->GetTime(), format));
        m_list->SetItemText(row, 2, item->GetText());
    }
    EndFill(-2);
}

int zemEventView::CompareItems(void* a, void* b)
{
    if (!a || !b)
        return 0;
    return zemCompareEventItems(static_cast<zemEventItem*>(a), static_cast<zemEventItem*>(b), m_sortColumn);
}
