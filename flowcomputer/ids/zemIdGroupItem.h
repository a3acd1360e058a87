#pragma once

#include <cstdint>

#include <wx/string.h>

// One node of the group-item tree that gives every id its group path.
struct id_group_item
{
    wxString name;
    id_group_item* parent = nullptr;
    id_group_item* firstChild = nullptr;
    id_group_item* nextSibling = nullptr;
    int32_t poolBlock = 0;
    int32_t poolSlot = 0;
};
