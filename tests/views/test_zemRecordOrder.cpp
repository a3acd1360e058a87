/*
 * Checks how alarm-list entries and their times are ordered, and which texts and colours the alarm
 * classes get. The tests call the view helpers directly on hand-made alarms and plain values, so
 * no window is opened. Most expectations stand in tables whose rows each go through one loop.
 */
#include <gtest/gtest.h>

#include "views/zemRecordOrder.h"
#include "zemRecordViewFixture.h"

namespace
{
// Reduces a comparison result to -1, 0 or 1, so the table fixes the direction of an order and not
// its size: 7 gives 1 - 0 = 1 and -3 gives 0 - 1 = -1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}
} // namespace

TEST(zemRecordOrder, RawTimesPutTheInvalidTimeFirst)
{
    const wxDateTime invalid, early = zemViewTime(1, 0), late = zemViewTime(2, 0);
    EXPECT_EQ(INT64_MIN, zemRawTime(invalid));
    EXPECT_EQ(-1, zemCompareTimes(invalid, early));
    EXPECT_EQ(1, zemCompareTimes(late, early));
    EXPECT_EQ(0, zemCompareTimes(invalid, wxInvalidDateTime));
}

TEST(zemRecordOrder, AlarmListEntriesByColumn)
{
    // The deleter calls Release instead of delete. The entries below take bare pointers from a and
    // b, so both owners must stay in scope until the loop has ended.
    std::unique_ptr<CAlarmItem, void (*)(CAlarmItem*)> a(
        CAlarmItem::Create(5, zemViewTime(1, 10), zemViewTime(1, 12), "Gb", "Low", 3, {}, {}, 0, 0),
        [](CAlarmItem* i) { i->Release(); });
    std::unique_ptr<CAlarmItem, void (*)(CAlarmItem*)> b(
        CAlarmItem::Create(5, zemViewTime(1, 11), zemViewTime(1, 13), "Ga", "high", 3, {}, {}, 0, 0),
        [](CAlarmItem* i) { i->Release(); });
    const zemAlarmListEntry aOn{a.get(), true}, aOff{a.get(), false}, bOn{b.get(), true};
    struct Case
    {
        // References, not copies: a row may name only entries that outlive the table.
        const zemAlarmListEntry& x;
        const zemAlarmListEntry& y;
        int column;
        int expected;
    } cases[] = {
        {aOn, aOff, 0, -1}, // same number: activation first
        {aOff, bOn, 0, 1},  // activation before deactivation across alarms too
        {aOn, bOn, 0, 1},   // same kind and class: group text "Gb" after "Ga"
        {aOff, bOn, 1, 1},  // kind before time
        {aOff, bOn, 2, 1},  // 12:00 after 11:00
        {aOn, bOn, 3, -1},  // "Low" before "high": exact comparison
        {aOn, bOn, 5, 1},   // equal classes: by group
        {aOn, bOn, 6, 0},   {aOn, bOn, -1, 0}, {aOn, aOn, 0, 0},
    };
    // The column is streamed because several rows share the same pair of entries and differ only
    // in it.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Sign(zemCompareAlarmListEntries(c.x, c.y, c.column))) << c.column;
}

TEST(zemRecordOrder, AlarmClassesTextsAndColours)
{
    struct Case
    {
        uint32_t cls;
        const char* text;
        wxColour strong, pale;
    } cases[] = {
        {0, "Fault", wxColour(0, 0, 0), wxColour(128, 128, 128)},
        {1, "Accountable", wxColour(255, 0, 0), wxColour(255, 128, 128)},
        {2, "Non-Accountable", wxColour(0, 0, 255), wxColour(128, 128, 255)},
        {3, "Warning", wxColour(255, 128, 0), wxColour(255, 192, 128)},
        {5, "Detail", wxColour(40, 220, 40), wxColour(128, 210, 128)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.text, zemAlarmClassText(c.cls));
        EXPECT_EQ(c.strong, zemAlarmClassColour(c.cls, true)) << c.cls;
        EXPECT_EQ(c.pale, zemAlarmClassColour(c.cls, false)) << c.cls;
    }
    // Their colour is the system's text colour (a display's; the window tests check it).
    for (uint32_t unknown : {4u, 6u, 0xFFFFFFFFu})
        EXPECT_EQ("Unknown", zemAlarmClassText(unknown));
}
