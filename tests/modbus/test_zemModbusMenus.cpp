/*
 * Checks the popup menus of a Modbus map and the decoding of their command ids. The property cases
 * add four times an entry's index and a scope offset of 0 to 3 (all, selection, block, row) to a
 * base id. The menu builders get a scope and, for a row, its current values, from which they set
 * checks and enabled states. DecodeProperty turns an id back into scope, kind and value, so
 * builders and decoder must agree on the numbering.
 */
#include <gtest/gtest.h>

#include "modbus/zemModbusMenus.h"
#include "setup/zemModbusSlaveBase.h"

namespace
{
using namespace zemModbusCommands;

// Skips separators and entries with a submenu, so only an entry that issues a command itself can
// match. The result points into `menu` and is valid only as long as that menu lives.
const zemModbusMenuEntry* Find(const zemModbusMenu& menu, int id)
{
    for (const zemModbusMenuEntry& e : menu)
        if (!e.separator && e.submenu.empty() && e.id == id)
            return &e;
    return nullptr;
}

// Writes a separator as 0, so one comparison covers both the order of the entries and where the
// groups split.
std::vector<int> Ids(const zemModbusMenu& menu)
{
    std::vector<int> ids;
    for (const zemModbusMenuEntry& e : menu)
        ids.push_back(e.separator ? 0 : e.id);
    return ids;
}
} // namespace

TEST(ModbusMenus, TypeMenu_OneRowChecksAndEnablesByNaturalTypeAndMember)
{
    // Header and row menus: the first nine entries, none checked.
    const zemModbusMenu all = TypeMenu(OFFSET_SELECTION);
    EXPECT_EQ(Ids(all), (std::vector<int>{6024, 0, 6028, 6032, 6036, 0, 6040, 6044, 6048, 0, 6052, 6056}));
    EXPECT_EQ(all[2].label, "Unsigned Character (8 bit)");
    EXPECT_FALSE(all[0].checkable);

    zemModbusEntry ip;
    ip.type = 14;
    zemModbusEntry dbl;
    dbl.type = 1;
    zemModbusEntry timePart;
    timePart.type = 3;
    timePart.member = 1;
    // `natural` is passed beside the row because the two can differ: timePart has type 3 but
    // natural type 10, and its check follows type 3, at entry 1. Entry 0 stays enabled but
    // unchecked for the ip row, whose own type is checked at entry 14.
    const struct
    {
        const zemModbusEntry* row;
        uint16_t natural;
        int id;
        bool checked, enabled;
    } cases[] = {
        {&ip, 14, ID_TYPE + 4 * 14 + 3, true, true},        {&ip, 14, ID_TYPE + 4 * 7 + 3, false, false},
        {&ip, 14, ID_TYPE + 4 * 9 + 3, false, false},       {&ip, 14, ID_TYPE + 3, false, true},
        {&dbl, 1, ID_TYPE + 4 * 8 + 3, true, true},         {&dbl, 1, ID_TYPE + 4 * 2 + 3, false, true},
        {&dbl, 1, ID_TYPE + 4 * 14 + 3, false, false},      {&timePart, 10, ID_TYPE + 4 * 1 + 3, true, true},
        {&timePart, 10, ID_TYPE + 4 * 9 + 3, false, false},
    };
    for (const auto& c : cases)
    {
        const zemModbusMenu menu = TypeMenu(OFFSET_ROW, c.row, c.natural);
        EXPECT_EQ(menu.size(), 20u); // 16 entries, 4 separators
        const zemModbusMenuEntry* e = Find(menu, c.id);
        // Has to stop the test, since the next lines dereference the pointer.
        ASSERT_NE(e, nullptr) << c.id;
        EXPECT_EQ(e->checked, c.checked) << c.id;
        EXPECT_EQ(e->enabled, c.enabled) << c.id;
    }
}

TEST(ModbusMenus, OrderSizeLatchAccess_FormsChecksAndWritableBits)
{
    zemModbusEntry row;
    row.order = 4;
    row.size = 10;
    row.latch = 1;
    row.flags = 1;
    const zemModbusMenu longForm = OrderMenu(OFFSET_ROW, true, &row);
    ASSERT_EQ(longForm.size(), 8u);
    EXPECT_EQ(longForm[1].label, "21436587");
    EXPECT_TRUE(longForm[1].checked);
    // Order 4 is entry 1 of the long form, hence base + 4 * 1 + 3 for the row scope.
    EXPECT_EQ(longForm[1].id, ID_LONG_ORDER + 4 + 3);
    EXPECT_EQ(OrderMenu(OFFSET_ALL, false).size(), 4u);
    // Size 10 sits at entry 5: an entry's index is not its stored value. The temporary menu lives
    // until the end of this statement, so the pointer must be read here.
    EXPECT_TRUE(Find(SizeMenu(OFFSET_ROW, &row), ID_SIZE + 4 * 5 + 3)->checked);
    EXPECT_TRUE(LatchMenu(OFFSET_ROW, &row)[1].checked);
    // With the all scope nothing is checked, even though a row is passed.
    EXPECT_FALSE(LatchMenu(OFFSET_ALL, &row)[1].checked);

    // Bit 63 enables the read-write entry; the flash entry needs bit 0 as well, and bit 0 alone
    // enables neither. The row's own access stays checked even while its entry is disabled.
    const struct
    {
        uint64_t flags;
        bool readWrite, flash;
    } cases[] = {
        {0, false, false}, {uint64_t(1) << 63, true, false}, {(uint64_t(1) << 63) | 1, true, true}, {1, false, false}};
    for (const auto& c : cases)
    {
        const zemModbusMenu access = AccessMenu(OFFSET_ROW, &row, c.flags);
        EXPECT_TRUE(access[0].enabled);
        EXPECT_EQ(access[1].enabled, c.readWrite);
        EXPECT_EQ(access[2].enabled, c.flash);
        EXPECT_TRUE(access[1].checked);
    }
}

TEST(ModbusMenus, HeaderAndRowMenusAndTheCommandOfEachId)
{
    // One flag per scope: the first gives "Set All" the eight long orders, the second leaves "Set
    // Block" with the four short ones.
    const bool longOrders[3] = {true, false, false};
    EXPECT_EQ(Ids(HeaderMenu(1, longOrders)), (std::vector<int>{ID_START_ADDRESS, ID_AUTO_FILL_ALL}));
    EXPECT_TRUE(HeaderMenu(0, longOrders).empty());
    EXPECT_EQ(Ids(RowMenu(1, longOrders)), (std::vector<int>{ID_CHANGE_ADDRESS, ID_AUTO_FILL_BLOCK, 0, 6013}));
    EXPECT_EQ(Ids(RowMenu(8, longOrders)), (std::vector<int>{ID_DUPLICATE, 0, 6013}));
    const zemModbusMenu orders = HeaderMenu(5, longOrders);
    ASSERT_EQ(orders.size(), 3u);
    EXPECT_EQ(orders[0].label, "Set All");
    EXPECT_EQ(orders[0].submenu.size(), 8u);
    EXPECT_EQ(orders[1].label, "Set Block");
    EXPECT_EQ(orders[1].submenu.size(), 4u);

    // Literal ids pin the numbering itself. 6023 + 4 * 7 + 1 = 6052 is entry 7 for the selection
    // and decodes to type 2; 6186 repeats the sum above it, 6175 + 4 * 2 + 3.
    const struct
    {
        int id;
        zemModbusMap::Scope scope;
        zemModbusMap::Kind kind;
        int64_t value;
    } cases[] = {
        {6023, zemModbusMap::SCOPE_ALL, zemModbusMap::KIND_TYPE, zemModbusMap::DEFAULT_VALUE},
        {6023 + 4 * 7 + 1, zemModbusMap::SCOPE_SELECTION, zemModbusMap::KIND_TYPE, 2},
        {6023 + 4 * 3 + 2, zemModbusMap::SCOPE_BLOCK, zemModbusMap::KIND_TYPE, 5},
        {6087 + 4 * 5 + 3, zemModbusMap::SCOPE_ROW, zemModbusMap::KIND_SIZE, 10},
        {6119 + 4 * 3, zemModbusMap::SCOPE_ALL, zemModbusMap::KIND_ORDER, 3},
        {6135 + 4 * 1, zemModbusMap::SCOPE_ALL, zemModbusMap::KIND_ORDER, 4},
        {6167 + 2, zemModbusMap::SCOPE_BLOCK, zemModbusMap::KIND_LATCH, 0},
        {6175 + 4 * 2 + 3, zemModbusMap::SCOPE_ROW, zemModbusMap::KIND_ACCESS, 2},
        {6186, zemModbusMap::SCOPE_ROW, zemModbusMap::KIND_ACCESS, 2},
    };
    for (const auto& c : cases)
    {
        Property p{};
        ASSERT_TRUE(DecodeProperty(c.id, p)) << c.id;
        EXPECT_EQ(p.scope, c.scope) << c.id;
        EXPECT_EQ(p.kind, c.kind) << c.id;
        EXPECT_EQ(p.value, c.value) << c.id;
    }
    Property p{};
    // Ids that carry no property value must be refused.
    for (int prompted : {ID_START_ADDRESS, ID_DUPLICATE, ID_LATCH, ID_ID_INDEX + 3})
        EXPECT_FALSE(DecodeProperty(prompted, p)) << prompted;
}
