/*
 * Fills id definition rows with fixed defaults for tests and owns the texts they point to, so the
 * builder must outlive every use of a row it returned.
 */
#pragma once

#include <deque>
#include <string>

#include "ids/zemFCIdManager.h"

// Builds id rows for small dictionaries; keeps their UTF-16 texts alive.
class zemIdRows
{
public:
    zemIdDefinition Row(uint32_t number, const std::string& name, uint32_t type = ZEM_TYPE_DOUBLE, uint32_t offset = 0,
                        uint32_t stride = 0, uint32_t count = 1)
    {
        zemIdDefinition d{};
        d.type = type;
        d.elementCount = count;
        d.streamStride = stride;
        d.idNumber = number;
        d.uniqueName = Keep(name);
        d.labelTextId = number;
        d.offset = offset;
        d.displayFormat = 7;
        d.displayWord2 = 20;
        d.fieldWidth = 10;
        d.decimals = 5;
        d.flagsLow = 0x2;
        d.dimensionName = Keep(stride ? "MAX_STREAMS" : "1");
        d.displayName = Keep("Display " + name);
        d.dataArea = Keep("preset_data");
        d.elementSize = zemIdTypeSize(uint16_t(type));
        return d;
    }

    const char16_t* Keep(const std::string& text)
    {
        // Widens char by char without decoding, so only ASCII text comes out as the same
        // characters.
        m_texts.emplace_back(text.begin(), text.end());
        return m_texts.back().c_str();
    }

private:
    // A deque leaves its elements in place when it grows at the back; a vector could move short
    // strings and leave earlier rows' pointers dangling.
    std::deque<std::u16string> m_texts;
};
