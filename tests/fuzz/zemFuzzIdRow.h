#pragma once

// One row of a fuzz target's small dictionary: a single id of the given type.
#include <cstdint>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdValue.h"

namespace
{
zemIdDefinition zemFuzzIdRow(uint32_t number, const char16_t* name, uint32_t type)
{
    zemIdDefinition d{};
    d.type = type;
    d.elementCount = 1;
    d.idNumber = number;
    d.uniqueName = name;
    d.labelTextId = 1;
    d.dimensionName = u"1";
    d.displayName = name;
    d.dataArea = u"preset_data";
    d.elementSize = zemIdTypeSize(uint16_t(type));
    return d;
}
} // namespace
