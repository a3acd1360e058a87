/*
 * Builds the pop-up menus of the Modbus register map as plain data and turns a chosen command id
 * back into a change of rows. The menu functions and DecodeProperty share one arithmetic, a
 * block's first id plus four per choice plus the scope offset, so the tables here and the id
 * constants must change together. HeaderMenu and RowMenu pick the menu for a column, and
 * CommonMenu repeats one builder per scope. For a single row the builders also set checks, and
 * some set enabled states, from the row they are given.
 */
#include "modbus/zemModbusMenus.h"

#include "common/zemCommon.h"
#include "setup/zemModbusSlaveBase.h"

namespace zemModbusCommands
{
namespace
{
struct TypeEntry
{
    // Slot in the id block, apart from the place in the menu, so reordering entries moves no
    // command id. The values run from 0 to 15 without a gap and fill the 64 ids from 6023 to 6086.
    int t;
    const char* name;
    const char* width;
    int code;
    bool separatorAfter;
};
// Menu order; the first nine are offered in every menu.
const TypeEntry kTypes[] = {
    {0, "Default", nullptr, -1, true},          {1, "Unsigned Character", "8 bit", 3, false},
    {2, "Unsigned Short", "16 bit", 4, false},  {3, "Unsigned Long", "32 bit", 5, true},
    {4, "Signed Character", "8 bit", 6, false}, {5, "Signed Short", "16 bit", 7, false},
    {6, "Signed Long", "32 bit", 8, true},      {7, "Float", "32 bit", 2, false},
    {8, "Double", "64 bit", 1, false},          {12, "ID", "32 bit", 12, false},
    {14, "IP Address", "32 bit", 14, false},    {15, "MAC Address", "48 bit", 15, false},
    {9, "Time", "64 bit", 10, false},           {10, "MeterIP", "96 bit", 11, false},
    {11, "XMtr", "96 bit", 9, false},           {13, "LiquidIP", "224 bit", 13, false},
};
// The index is the choice number in the command id; SizeMenu runs over these eight by a fixed
// count.
const int kSizes[] = {-1, 1, 2, 4, 8, 10, 12, 28};
const struct
{
    // Adding 4 to a code swaps neighbouring digits of the label: 34127856 is 1 and 43218765 is 5.
    // The part in brackets is what the short menu calls the same code.
    const char* label;
    int code;
} kLongOrders[] = {{"12345678 (1234)", 0}, {"21436587", 4}, {"34127856 (2143)", 1}, {"43218765", 5},
                   {"56781234 (3412)", 2}, {"65872143", 6}, {"78563412 (4321)", 3}, {"87654321", 7}};
const char* const kShortOrders[] = {"1234", "2143", "3412", "4321"};
const char* const kAccess[] = {"Read only", "Read/Write", "Read/Write to dataflash"};

zemModbusMenuEntry Entry(int id, const wxString& label, bool checkable = true)
{
    zemModbusMenuEntry e;
    e.id = id;
    e.label = label;
    e.checkable = checkable;
    return e;
}

zemModbusMenuEntry Separator()
{
    zemModbusMenuEntry e;
    e.separator = true;
    return e;
}

zemModbusMenuEntry Submenu(const char* label, zemModbusMenu items)
{
    zemModbusMenuEntry e;
    e.label = zemTranslate(label);
    e.submenu = std::move(items);
    return e;
}

bool Structured(int code)
{
    return code >= 9 && code <= 15;
}

// "Set All", "Set Block", "Set Selection" with one kind of submenu each.
template <class Make> zemModbusMenu ScopeSubmenus(Make make)
{
    // Shown as all, block, selection, while the offsets count selection as 1 and block as 2; a
    // loop index could not stand in for them.
    return {Submenu("Set All", make(OFFSET_ALL)), Submenu("Set Block", make(OFFSET_BLOCK)),
            Submenu("Set Selection", make(OFFSET_SELECTION))};
}
} // namespace

// An offset other than the first three counts as the row scope. SCOPE_REST_OF_BLOCK has no offset
// and never comes from here.
zemModbusMap::Scope ScopeOf(int offset)
{
    switch (offset)
    {
    case OFFSET_ALL:
        return zemModbusMap::SCOPE_ALL;
    case OFFSET_SELECTION:
        return zemModbusMap::SCOPE_SELECTION;
    case OFFSET_BLOCK:
        return zemModbusMap::SCOPE_BLOCK;
    default:
        return zemModbusMap::SCOPE_ROW;
    }
}

// Each block ends where the next begins. Id 6054 is 31 past ID_TYPE: 31 / 4 = 7 finds Float with
// code 2, and 31 % 4 = 3 is the row scope. On false, `property` is left untouched.
bool DecodeProperty(int id, Property& property)
{
    if (id >= ID_TYPE && id < ID_SIZE)
    {
        const int t = (id - ID_TYPE) / 4;
        for (const TypeEntry& entry : kTypes)
            if (entry.t == t)
                property = {ScopeOf((id - ID_TYPE) % 4), zemModbusMap::KIND_TYPE, entry.code};
        return true;
    }
    if (id >= ID_SIZE && id < ID_SHORT_ORDER)
    {
        property = {ScopeOf((id - ID_SIZE) % 4), zemModbusMap::KIND_SIZE, kSizes[(id - ID_SIZE) / 4]};
        return true;
    }
    if (id >= ID_SHORT_ORDER && id < ID_LONG_ORDER)
    {
        property = {ScopeOf((id - ID_SHORT_ORDER) % 4), zemModbusMap::KIND_ORDER, (id - ID_SHORT_ORDER) / 4};
        return true;
    }
    if (id >= ID_LONG_ORDER && id < ID_LATCH_NONE)
    {
        property = {ScopeOf((id - ID_LONG_ORDER) % 4), zemModbusMap::KIND_ORDER,
                    kLongOrders[(id - ID_LONG_ORDER) / 4].code};
        return true;
    }
    // Ids 6171 to 6174, the "Latch" entries, fall through to false, because setting a latch takes
    // an address as well.
    if (id >= ID_LATCH_NONE && id < ID_LATCH)
    {
        property = {ScopeOf(id - ID_LATCH_NONE), zemModbusMap::KIND_LATCH, 0};
        return true;
    }
    if (id >= ID_ACCESS && id <= ID_LAST)
    {
        property = {ScopeOf((id - ID_ACCESS) % 4), zemModbusMap::KIND_ACCESS, (id - ID_ACCESS) / 4};
        return true;
    }
    return false;
}

zemModbusMenu TypeMenu(int offset, const zemModbusEntry* row, uint16_t naturalType)
{
    zemModbusMenu menu;
    const bool oneRow = offset == OFFSET_ROW && row;
    for (size_t i = 0; i < sizeof kTypes / sizeof kTypes[0]; ++i)
    {
        const TypeEntry& entry = kTypes[i];
        // The structured types begin at index 9. Menus for several rows stop there, since whether
        // such a type fits depends on one row's natural type.
        if (i == 9 && !oneRow)
            break;
        if (i == 9)
            menu.push_back(Separator());
        const wxString label =
            entry.width ? zemTranslate(entry.name) + " (" + zemTranslate(entry.width) + ")" : zemTranslate(entry.name);
        zemModbusMenuEntry e = Entry(ID_TYPE + 4 * entry.t + offset, label, entry.code >= 0);
        if (oneRow && entry.code >= 0)
        {
            // A structured type can be chosen only for a whole value that naturally has it, a
            // simple type for a part or for a value that is not structured. A whole row of natural
            // type 10 enables Time and disables Float; a part of it does the reverse.
            e.checked = row->type == entry.code;
            e.enabled = Structured(entry.code) ? row->member == 0 && naturalType == entry.code
                                               : row->member != 0 || !Structured(naturalType);
        }
        menu.push_back(e);
        if (entry.separatorAfter)
            menu.push_back(Separator());
    }
    return menu;
}

zemModbusMenu SizeMenu(int offset, const zemModbusEntry* row)
{
    zemModbusMenu menu;
    for (int s = 0; s < 8; ++s)
    {
        zemModbusMenuEntry e = Entry(ID_SIZE + 4 * s + offset,
                                     s == 0 ? zemTranslate("Default") : wxString::Format("%d", kSizes[s]), s != 0);
        if (row && offset == OFFSET_ROW && s != 0)
            e.checked = row->size == kSizes[s];
        menu.push_back(e);
        if (s == 0)
            menu.push_back(Separator());
    }
    return menu;
}

// Both forms show the same order field. A row with order 5 gets no check in the short form, which
// ends at 3.
zemModbusMenu OrderMenu(int offset, bool longForm, const zemModbusEntry* row)
{
    zemModbusMenu menu;
    const bool oneRow = row && offset == OFFSET_ROW;
    if (longForm)
        for (int o = 0; o < 8; ++o)
        {
            zemModbusMenuEntry e = Entry(ID_LONG_ORDER + 4 * o + offset, zemTranslate(kLongOrders[o].label));
            e.checked = oneRow && row->order == kLongOrders[o].code;
            menu.push_back(e);
        }
    else
        for (int o = 0; o < 4; ++o)
        {
            zemModbusMenuEntry e = Entry(ID_SHORT_ORDER + 4 * o + offset, zemTranslate(kShortOrders[o]));
            e.checked = oneRow && row->order == o;
            menu.push_back(e);
        }
    return menu;
}

zemModbusMenu LatchMenu(int offset, const zemModbusEntry* row)
{
    const bool oneRow = row && offset == OFFSET_ROW;
    zemModbusMenuEntry none = Entry(ID_LATCH_NONE + offset, zemTranslate("None"));
    zemModbusMenuEntry latch = Entry(ID_LATCH + offset, zemTranslate("Latch"));
    none.checked = oneRow && row->latch == 0;
    latch.checked = oneRow && row->latch == 1;
    return {none, latch};
}

// Bit 63 of the flags permits writing, and dataflash needs bit 0 as well. Bit 63 alone enables the
// first two entries; flags of 0 leave "Read only". Menus for several rows disable nothing.
zemModbusMenu AccessMenu(int offset, const zemModbusEntry* row, uint64_t idFlags)
{
    zemModbusMenu menu;
    const bool oneRow = row && offset == OFFSET_ROW;
    const bool writable = (idFlags >> 63) & 1;
    for (int a = 0; a < 3; ++a)
    {
        zemModbusMenuEntry e = Entry(ID_ACCESS + 4 * a + offset, zemTranslate(kAccess[a]));
        if (oneRow)
        {
            e.checked = int(row->flags & zemModbusEntry::ACCESS_MASK) == a;
            e.enabled = a == 0 || (writable && (a == 1 || (idFlags & 1)));
        }
        menu.push_back(e);
    }
    return menu;
}

namespace
{
// Columns 1 and 8 are answered by the callers, because their header and row menus differ.
zemModbusMenu CommonMenu(int column, const bool longOrders[3])
{
    switch (column)
    {
    case 2:
        return {Entry(ID_ID_INDEX + OFFSET_ALL, zemTranslate("Change ID Indexes: All"), false),
                Entry(ID_ID_INDEX + OFFSET_BLOCK, zemTranslate("Change ID Indexes: Block"), false),
                Entry(ID_ID_INDEX + OFFSET_SELECTION, zemTranslate("Change ID Indexes: Selection"), false)};
    case 3:
        return ScopeSubmenus([](int offset) { return TypeMenu(offset); });
    case 4:
        return ScopeSubmenus([](int offset) { return SizeMenu(offset); });
    case 5:
        // `longOrders` is ordered all, block, selection, unlike the offsets, so offset 2 reads
        // index 1 and offset 1 reads index 2.
        return ScopeSubmenus([longOrders](int offset) {
            return OrderMenu(offset, longOrders[offset == OFFSET_ALL ? 0 : offset == OFFSET_BLOCK ? 1 : 2]);
        });
    case 6:
        return ScopeSubmenus([](int offset) { return LatchMenu(offset); });
    case 7:
        return ScopeSubmenus([](int offset) { return AccessMenu(offset); });
    default:
        return {};
    }
}
} // namespace

zemModbusMenu HeaderMenu(int column, const bool longOrders[3])
{
    switch (column)
    {
    case 1:
        return {Entry(ID_START_ADDRESS, zemTranslate("Change Start Address"), false),
                Entry(ID_AUTO_FILL_ALL, zemTranslate("Auto Fill Addresses"), false)};
    case 8:
        return {Entry(ID_LOG_RECORD + OFFSET_ALL, zemTranslate("Change Log Record: All"), false),
                Entry(ID_LOG_RECORD + OFFSET_BLOCK, zemTranslate("Change Log Record: Block"), false),
                Entry(ID_LOG_RECORD + OFFSET_SELECTION, zemTranslate("Change Log Record: Selection"), false)};
    default:
        return CommonMenu(column, longOrders);
    }
}

zemModbusMenu RowMenu(int column, const bool longOrders[3])
{
    zemModbusMenu menu;
    if (column == 1)
        menu = {Entry(ID_CHANGE_ADDRESS, zemTranslate("Change Address"), false),
                Entry(ID_AUTO_FILL_BLOCK, zemTranslate("Auto Fill Addresses"), false)};
    else if (column == 8)
        menu = {Entry(ID_DUPLICATE, zemTranslate("Duplicate Records"), false)};
    else
        menu = CommonMenu(column, longOrders);
    // Tested apart from the empty menu, since the delete entry below would otherwise still be
    // added for "#" or a column beyond 8.
    if (column <= 0 || column > 8)
        return {};
    menu.push_back(Separator());
    menu.push_back(Entry(ID_DELETE_SELECTION, zemTranslate("Delete Selection"), false));
    return menu;
}
} // namespace zemModbusCommands
