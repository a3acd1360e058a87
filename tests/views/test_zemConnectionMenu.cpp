/*
 * Checks the item list from which the connection menu builds its button column, without opening a
 * window. The first test flattens the items to short strings and compares the whole column for
 * several capability masks and tool lists. The second looks at the buttons alone and checks the
 * id, capability bit and tool index they carry.
 */
#include <gtest/gtest.h>

#include "views/zemConnectionMenu.h"

namespace
{
using Column = std::vector<std::string>;

// Buttons by label, lines as "---", the 5-pixel gaps as "+".
Column Render(const std::vector<zemOperationsItem>& items)
{
    Column out;
    for (const zemOperationsItem& item : items)
        out.push_back(item.kind == zemOperationsItem::Line  ? "---"
                      : item.kind == zemOperationsItem::Gap ? "+"
                                                            : item.label.ToStdString());
    return out;
}

// These entries close the column in each case, whatever the capabilities and tools.
const Column kTail = {"Read Unit Information", "+", "Meter Routing", "---", "Log off and close"};

// head is taken by value, so the tail can be appended to the copy.
Column With(Column head, const Column& tail = kTail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}
} // namespace

TEST(zemConnectionMenu, Items_FollowCapabilitiesAndTools)
{
    struct Case
    {
        // The masks 0x7E and 0x7F differ in the lowest bit, which adds "Read Events". With 0 just
        // the setup button, its line and the tail remain.
        uint32_t capabilities;
        std::vector<wxString> tools;
        Column expected;
    } const cases[] = {
        {0x7E,
         {"T1", "-", "T2"},
         With({"Read Setup", "---", "Read Alarms", "+", "Read Alarm List", "+", "Read Alarm Details", "+",
               "Read Log Data", "+", "Read R/W Buffers", "+", "Clear R/W Buffers", "+", "T1", "---", "T2", "+"})},
        {0x7F,
         {},
         With({"Read Setup", "---", "Read Events", "+", "Read Alarms", "+", "Read Alarm List", "+",
               "Read Alarm Details", "+", "Read Log Data", "+", "Read R/W Buffers", "+", "Clear R/W Buffers", "+"})},
        {0, {}, With({"Read Setup", "---"})},
        // A leading "-" follows the first line with no button between: nothing.
        {0, {"-", "T1"}, With({"Read Setup", "---", "T1", "+"})},
        // Repeated and trailing separators: one line each after a button.
        {0x01,
         {"A", "-", "-", "B", "-"},
         With({"Read Setup", "---", "Read Events", "+", "A", "---", "B", "---"},
              {"Read Unit Information", "+", "Meter Routing", "---", "Log off and close"})},
    };
    for (const Case& c : cases)
    {
        const Column got = Render(zemOperationsMenuItems(c.capabilities, c.tools));
        EXPECT_EQ(c.expected, got) << std::hex << c.capabilities << " tools " << c.tools.size();
        // A "-" in the tools is a separator and must not come out as a button label.
        for (const std::string& label : got)
            EXPECT_NE("-", label);
    }
}

// Two bits are set in 0x44, so two capability buttons appear. The tool index counts the separators
// too: in {"T0", "-", "T2"} the second button has index 2 and not 1, so it can be used directly on
// the unit's tool list.
TEST(zemConnectionMenu, Items_CarryTheirIdsBitsAndToolIndexes)
{
    const auto items = zemOperationsMenuItems(0x44, {"T0", "-", "T2"});
    std::vector<std::tuple<std::string, int, uint32_t, int>> buttons;
    for (const zemOperationsItem& item : items)
        if (item.kind == zemOperationsItem::Button)
            buttons.emplace_back(item.label.ToStdString(), item.id, item.capability, item.tool);
    // The fields are label, id, capability and tool index. A button that stands for no tool has
    // -1, and one without a fixed id has wxID_ANY.
    const std::vector<std::tuple<std::string, int, uint32_t, int>> expected = {
        {"Read Setup", zemID_OPS_READ_SETUP, 0, -1},
        {"Read Log Data", wxID_ANY, zemCAP_LOG_DATA, -1},
        {"Clear R/W Buffers", wxID_ANY, zemCAP_CLEAR_RW_BUFFERS, -1},
        {"T0", wxID_ANY, 0, 0},
        {"T2", wxID_ANY, 0, 2},
        {"Read Unit Information", zemID_OPS_UNIT_INFO, 0, -1},
        {"Meter Routing", zemID_OPS_METER_ROUTING, 0, -1},
        {"Log off and close", zemID_OPS_LOG_OFF, 0, -1},
    };
    EXPECT_EQ(expected, buttons);
}
