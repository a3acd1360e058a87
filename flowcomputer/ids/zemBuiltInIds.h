#pragma once

#include <cstdint>

// Words a built-in id's label reads after its text ("display status"): the
// text table has no text of their own for some ids whose folder holds an id
// of the same text. By id number, in ascending order.
struct zemLabelQualifier
{
    uint32_t idNumber;
    const char16_t* words;
};

// The words for a built-in id number; null for every other number.
const char16_t* zemBuiltInLabelQualifier(uint32_t idNumber);
