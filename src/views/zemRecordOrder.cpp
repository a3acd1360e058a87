/*
 * Ranks alarm and event rows for a chosen column and supplies the class names, colours and value
 * text shown beside them. Each comparator picks its keys by column number and passes them to
 * Compare, CompareText or zemCompareTimes; where a column has a tie-breaker, it runs only when the
 * first key gives zero. The functions keep no state of their own and work on items that the caller
 * owns.
 */
#include "views/zemRecordOrder.h"

#include <wx/settings.h>

#include "common/zemCommon.h"

namespace
{
// Uses only the less-than operator. Subtracting instead would overflow for raw times, where
// INT64_MIN can meet a positive value.
template <class T> int Compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareText(const wxString& a, const wxString& b)
{
    return a.Cmp(b);
}

wxDateTime EntryTime(const zemAlarmListEntry& e)
{
    // The item must not be null. It is dereferenced here and in the column comparisons without a
    // test.
    return e.activation ? e.item->GetActivationTime() : e.item->GetDeactivationTime();
}

// Activation rows before deactivation rows.
int CompareKind(const zemAlarmListEntry& a, const zemAlarmListEntry& b)
{
    // The flag is mapped to 0 for activation and 1 for deactivation, because comparing the bools
    // directly would put false, the deactivation, first.
    return Compare(a.activation ? 0 : 1, b.activation ? 0 : 1);
}

int CompareClassThenGroup(zemAlarmItem* a, zemAlarmItem* b)
{
    if (int c = Compare(int32_t(a->GetClass()), int32_t(b->GetClass())))
        return c;
    return CompareText(a->GetGroupText(), b->GetGroupText());
}
} // namespace

int64_t zemRawTime(const wxDateTime& time)
{
    // Validity is tested first because wxDateTime asserts when the value of an invalid time is
    // asked for.
    return time.IsValid() ? time.GetValue().GetValue() : INT64_MIN;
}

int zemCompareTimes(const wxDateTime& a, const wxDateTime& b)
{
    return Compare(zemRawTime(a), zemRawTime(b));
}

int zemCompareAlarmListEntries(const zemAlarmListEntry& a, const zemAlarmListEntry& b, int column)
{
    // A sort may compare an element with itself, and this answers without touching the item.
    if (&a == &b)
        return 0;
    switch (column)
    {
    case 0:
        // Two rows of alarm 12 tie on the number, so the activation row comes before the
        // deactivation row; only rows of the same kind go on to class and group.
        if (int c = Compare(a.item->GetNumber(), b.item->GetNumber()))
            return c;
        if (int c = CompareKind(a, b))
            return c;
        return CompareClassThenGroup(a.item, b.item);
    case 1:
        // All activation rows form one block ahead of the deactivation rows, and time orders the
        // rows inside each block. Column 2 uses time alone and so mixes both kinds.
        if (int c = CompareKind(a, b))
            return c;
        return zemCompareTimes(EntryTime(a), EntryTime(b));
    case 2:
        return zemCompareTimes(EntryTime(a), EntryTime(b));
    case 3:
        return CompareText(a.item->GetText(), b.item->GetText());
    case 4:
        return CompareText(a.item->GetGroupText(), b.item->GetGroupText());
    case 5:
        return CompareClassThenGroup(a.item, b.item);
    default:
        return 0;
    }
}

int zemCompareAlarmItems(zemAlarmItem* a, zemAlarmItem* b, int column)
{
    if (a == b)
        return 0;
    int first = 0;
    switch (column)
    {
    case 0:
        first = Compare(a->GetNumber(), b->GetNumber());
        break;
    case 1:
        first = zemCompareTimes(a->GetActivationTime(), b->GetActivationTime());
        break;
    case 3:
        first = Compare(int32_t(a->GetClass()), int32_t(b->GetClass()));
        break;
    case 4:
        // The text columns return at once, so equal texts compare equal here without reaching the
        // state rules below.
        return CompareText(a->GetGroupText(), b->GetGroupText());
    case 5:
        return CompareText(a->GetText(), b->GetText());
    default:
        break;
    }
    if (first)
        return first;
    // Reached when the column gave no difference. With equal numbers, an item in state 0 precedes
    // one in state 1; two in state 0 are ordered by deactivation time, two in state 1 by
    // activation time.
    const uint32_t sa = a->GetState(), sb = b->GetState();
    if (sa == 0 && sb == 1)
        return -1;
    if (sa == 1 && sb == 0)
        return 1;
    if (sa == 0 && sb == 0)
        return zemCompareTimes(a->GetDeactivationTime(), b->GetDeactivationTime());
    if (sa == 1 && sb == 1)
        return zemCompareTimes(a->GetActivationTime(), b->GetActivationTime());
    return 0;
}

int zemCompareEventItems(zemEventItem* a, zemEventItem* b, int column)
{
    if (a == b)
        return 0;
    if (column == 0)
    {
        // Equal numbers fall through to the time comparison at the end, whereas the text column
        // returns its result directly.
        if (int c = Compare(a->GetNumber(), b->GetNumber()))
            return c;
    }
    else if (column == 2)
        return CompareText(a->GetText(), b->GetText());
    return zemCompareTimes(a->GetTime(), b->GetTime());
}

wxString zemAlarmClassText(uint32_t alarmClass)
{
    switch (alarmClass)
    {
    case ZEM_ALARM_FAULT:
        return zemTranslate("Fault");
    case ZEM_ALARM_ACCOUNTABLE:
        return zemTranslate("Accountable");
    case ZEM_ALARM_NON_ACCOUNTABLE:
        return zemTranslate("Non-Accountable");
    case ZEM_ALARM_WARNING:
        return zemTranslate("Warning");
    case ZEM_ALARM_DETAIL:
        return zemTranslate("Detail");
    default:
        return zemTranslate("Unknown");
    }
}

wxColour zemAlarmClassColour(uint32_t alarmClass, bool strong)
{
    switch (alarmClass)
    {
    case ZEM_ALARM_FAULT:
        return strong ? wxColour(0, 0, 0) : wxColour(128, 128, 128);
    case ZEM_ALARM_ACCOUNTABLE:
        return strong ? wxColour(255, 0, 0) : wxColour(255, 128, 128);
    case ZEM_ALARM_NON_ACCOUNTABLE:
        return strong ? wxColour(0, 0, 255) : wxColour(128, 128, 255);
    case ZEM_ALARM_WARNING:
        return strong ? wxColour(255, 128, 0) : wxColour(255, 192, 128);
    case ZEM_ALARM_DETAIL:
        return strong ? wxColour(40, 220, 40) : wxColour(128, 210, 128);
    default:
        return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    }
}

void zemAppendAlarmValues(wxString& text, const zemAlarmValueList& values)
{
    // Null entries are skipped. The separator follows the last value too, so two values give "A: 1
    // | B: 2 | ".
    for (const zemAlarmValue* value : values)
        if (value)
            text << value->GetName() << ": " << value->GetValueText() << " | ";
}
