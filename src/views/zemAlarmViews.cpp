/*
 * Shows a unit's alarm log in two lists, one with a row per event and one with a row per alarm.
 * Reload reads the new log before it gives up the old items, so a failed read keeps those already
 * held. Rows carry raw pointers to items or entries the view owns, and CompareItems casts such
 * pointers back to order the rows. Rows must therefore be deleted before whatever they point to.
 */
#include "views/zemAlarmViews.h"

#include "common/plugin/zemUnitInterfaces.h"
#include "common/zemCommon.h"

namespace
{
constexpr int kAlarmFallbackWidth = 200;

// The unit's alarm log, or false with nothing kept.
bool ReadAlarms(zemUnit* unit, std::vector<zemAlarmItem*>& items)
{
    if (!unit)
        return false;
    if (unit->ReadAlarmLog(items))
        return true;
    // A failed read may have left some items behind; releasing them here means the caller gets
    // false with an empty list and has nothing to clean up.
    zemReleaseAlarmItems(items);
    return false;
}

wxString Number(const zemAlarmItem* item)
{
    return wxString::Format("%u", unsigned(item->GetNumber()));
}

wxString RefText(uint32_t ref)
{
    return ref == 0 ? wxString("None") : wxString::Format("Ref: %u", unsigned(ref));
}

unsigned char DateFormat(zemUnit* unit)
{
    return unit ? unit->GetDateTimeFormat() : 0;
}
} // namespace

void zemReleaseAlarmItems(std::vector<zemAlarmItem*>& items)
{
    for (zemAlarmItem* item : items)
        if (item)
            item->Release();
    // Clearing leaves no released pointer in the list, so a second call finds nothing to release.
    items.clear();
}

zemAlarmListView::zemAlarmListView(zemUnit* unit, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                   const wxSize& size, long style, const wxString& name)
    : zemListReportWnd(unit, parent, id, pos, size, style, name)
{
    // FillList writes cells by the position of these titles, counted from 0, so a column added or
    // moved here needs the same change there.
    for (const char* title : {"#", "Event", "Time / Date", "Alarm", "Group", "Type", "Ids"})
        m_list->AddColumn(title, 100, wxALIGN_LEFT);
    // No column has the index -1; CompareItems hands it on as it is until a sort column is set.
    m_sortColumn = -1;
    m_ascending = false;
}

zemAlarmListView::~zemAlarmListView()
{
    // The rows point into the entries: they go first.
    if (m_list)
        m_list->DeleteRoot();
    zemReleaseAlarmItems(m_items);
}

bool zemAlarmListView::Reload()
{
    zemListReportWnd::Reload();
    std::vector<zemAlarmItem*> read;
    if (!ReadAlarms(GetDataSource(), read))
        return false;
    // The new log is in hand from here on. Rows point to entries and entries to items, so they go
    // in that order, each before what it refers to.
    m_list->DeleteRoot();
    m_alarmEntries.clear();
    m_deactivationEntries.clear();
    zemReleaseAlarmItems(m_items);
    m_items = std::move(read);
    // Null items stay in m_items but get no entry, which is why FillList uses entry.item
    // unchecked.
    for (zemAlarmItem* item : m_items)
        if (item)
            m_alarmEntries.push_back({item, true});
    FillList();
    return true;
}

void zemAlarmListView::FillList()
{
    BeginFill();
    // The loop below appends these anew on every fill, while m_alarmEntries stays as Reload made
    // it.
    m_deactivationEntries.clear();
    const unsigned char format = DateFormat(GetDataSource());
    // By reference, since the row keeps the entry's address; a copy would be gone after its turn
    // of the loop.
    for (zemAlarmListEntry& entry : m_alarmEntries)
    {
        zemAlarmItem* item = entry.item;
        entry.activation = true;
        const wxString classText = zemAlarmClassText(item->GetClass());
        const wxTreeItemId on = AppendRow(Number(item), &entry);
        m_list->SetItemText(on, 2, zemFormatDateTime(item->GetActivationTime(), format));
        m_list->SetItemText(on, 1, "Activation");
        m_list->SetItemText(on, 5, classText);
        m_list->SetItemText(on, 4, item->GetGroupText());
        m_list->SetItemText(on, 3, item->GetText());
        // The true asks for the colour of an active alarm; the deactivation row is given no colour
        // of its own.
        m_list->SetItemTextColour(on, zemAlarmClassColour(item->GetClass(), true));
        wxString ids;
        zemAppendAlarmValues(ids, item->GetActivationValues());
        m_list->SetItemText(on, 6, ids);

        // Without a valid deactivation time an alarm has one row only: three alarms, two of them
        // with such a time, give five rows.
        if (!item->GetDeactivationTime().IsValid())
            continue;
        // Both entries share one item. Entries own nothing; the item is released once, through
        // m_items.
        m_deactivationEntries.push_back({item, false});
        const wxTreeItemId off = AppendRow(Number(item), &m_deactivationEntries.back());
        m_list->SetItemText(off, 2, zemFormatDateTime(item->GetDeactivationTime(), format));
        m_list->SetItemText(off, 1, "Deactivation");
        m_list->SetItemText(off, 5, classText);
        m_list->SetItemText(off, 4, item->GetGroupText());
        m_list->SetItemText(off, 3, item->GetText());
        // The deactivation row shows what was recorded on the way in as well.
        zemAppendAlarmValues(ids, item->GetDeactivationValues());
        m_list->SetItemText(off, 6, ids);
    }
    EndFill(kAlarmFallbackWidth);
}

int zemAlarmListView::CompareItems(void* a, void* b)
{
    // A row without data counts as equal to any other. The direction, m_ascending, is not applied
    // here.
    if (!a || !b)
        return 0;
    return zemCompareAlarmListEntries(*static_cast<zemAlarmListEntry*>(a), *static_cast<zemAlarmListEntry*>(b),
                                      m_sortColumn);
}

zemAlarmView::zemAlarmView(zemUnit* unit, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style, const wxString& name)
    : zemListReportWnd(unit, parent, id, pos, size, style, name)
{
    for (const char* title : {"#", "On Time / Date", "Off Time / Date", "Type", "Group", "Alarm", "On Ref", "Off Ref"})
        m_list->AddColumn(title, 100, wxALIGN_LEFT);
    // Index 2 is "Off Time / Date", as "#" is column 0.
    m_sortColumn = 2;
    m_ascending = false;
}

zemAlarmView::~zemAlarmView()
{
    if (m_list)
        m_list->DeleteRoot();
    zemReleaseAlarmItems(m_items);
}

bool zemAlarmView::Reload()
{
    zemListReportWnd::Reload();
    std::vector<zemAlarmItem*> read;
    if (!ReadAlarms(GetDataSource(), read))
        return false;
    // Rows here point straight at the items, with no entries between, so they go before the items
    // are released.
    m_list->DeleteRoot();
    zemReleaseAlarmItems(m_items);
    // Ownership passes to m_items, so read is not released. Nulls are dropped on the way, and
    // FillList needs no check for them.
    for (zemAlarmItem* item : read)
        if (item)
            m_items.push_back(item);
    FillList();
    return true;
}

void zemAlarmView::FillList()
{
    BeginFill();
    const unsigned char format = DateFormat(GetDataSource());
    for (zemAlarmItem* item : m_items)
    {
        // This one flag decides the off time, the colour and the bold type of the row, so the
        // three agree.
        const bool active = item->GetState() == 1;
        const wxTreeItemId row = AppendRow(Number(item), item);
        m_list->SetItemText(row, 1, zemFormatDateTime(item->GetActivationTime(), format));
        // For an active alarm the item's own deactivation time is left aside and an invalid date
        // formatted in its place.
        m_list->SetItemText(row, 2,
                            zemFormatDateTime(active ? wxInvalidDateTime : item->GetDeactivationTime(), format));
        m_list->SetItemText(row, 3, zemAlarmClassText(item->GetClass()));
        m_list->SetItemText(row, 4, item->GetGroupText());
        m_list->SetItemText(row, 5, item->GetText());
        m_list->SetItemText(row, 6, RefText(item->GetOnRef()));
        m_list->SetItemText(row, 7, RefText(item->GetOffRef()));
        m_list->SetItemTextColour(row, zemAlarmClassColour(item->GetClass(), active));
        m_list->SetItemBold(row, active);
    }
    EndFill(kAlarmFallbackWidth);
}

int zemAlarmView::CompareItems(void* a, void* b)
{
    if (!a || !b)
        return 0;
    // The cast must match what FillList gave to AppendRow: bare items here, entries in
    // zemAlarmListView. A void pointer carries no type to check.
    return zemCompareAlarmItems(static_cast<zemAlarmItem*>(a), static_cast<zemAlarmItem*>(b), m_sortColumn);
}
