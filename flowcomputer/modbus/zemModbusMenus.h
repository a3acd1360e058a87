#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "modbus/zemModbusMap.h"

// One entry of a register-map pop-up menu, without windows: its command id,
// text, check and enabled states, or a separator, or a submenu.
struct zemModbusMenuEntry
{
    int id = 0;
    wxString label;
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    bool separator = false;
    std::vector<zemModbusMenuEntry> submenu;
};
using zemModbusMenu = std::vector<zemModbusMenuEntry>;

// The command ids of the register-map menus and what each one does.
namespace zemModbusCommands
{
constexpr int ID_MEMBER = 6000; // + key of the part, 0 the whole value
constexpr int ID_START_ADDRESS = 6009;
constexpr int ID_CHANGE_ADDRESS = 6010;
constexpr int ID_AUTO_FILL_ALL = 6011;
constexpr int ID_AUTO_FILL_BLOCK = 6012;
constexpr int ID_DELETE_SELECTION = 6013;
constexpr int ID_DUPLICATE = 6014;
constexpr int ID_LOG_RECORD = 6015; // + scope offset
constexpr int ID_ID_INDEX = 6019;   // + scope offset
constexpr int ID_TYPE = 6023;       // + 4 t + offset
constexpr int ID_SIZE = 6087;       // + 4 s + offset
constexpr int ID_SHORT_ORDER = 6119;
constexpr int ID_LONG_ORDER = 6135;
constexpr int ID_LATCH_NONE = 6167;
constexpr int ID_LATCH = 6171;
constexpr int ID_ACCESS = 6175;
constexpr int ID_LAST = 6186;

// Offsets of the entries that exist once per scope.
enum Offset
{
    OFFSET_ALL,
    OFFSET_SELECTION,
    OFFSET_BLOCK,
    OFFSET_ROW,
};
zemModbusMap::Scope ScopeOf(int offset);

// A command of the id table that changes rows directly: its scope, kind and
// value. False for the ids with a prompt or an action of their own.
struct Property
{
    zemModbusMap::Scope scope;
    zemModbusMap::Kind kind;
    int64_t value;
    // The type entry's code needs the row's natural type ("Default").
};
bool DecodeProperty(int id, Property& property);

// Submenus of one scope offset. A one-row menu (offset 3) is given the row
// and its natural type or the id's flags; the others have nothing checked.
zemModbusMenu TypeMenu(int offset, const zemModbusEntry* row = nullptr, uint16_t naturalType = 0);
zemModbusMenu SizeMenu(int offset, const zemModbusEntry* row = nullptr);
zemModbusMenu OrderMenu(int offset, bool longForm, const zemModbusEntry* row = nullptr);
zemModbusMenu LatchMenu(int offset, const zemModbusEntry* row = nullptr);
zemModbusMenu AccessMenu(int offset, const zemModbusEntry* row = nullptr, uint64_t idFlags = 0);

// The header menu of a column (empty for "#"); `longOrders` per scope
// offset all, block, selection.
zemModbusMenu HeaderMenu(int column, const bool longOrders[3]);
// The row menu of a column, ending with "Delete Selection" (empty for "#").
zemModbusMenu RowMenu(int column, const bool longOrders[3]);
} // namespace zemModbusCommands
