#pragma once

#include <cstdint>

// The 55 gas components a stream's composition and its GPA 2145 constants
// are kept for, in the order the pages and reports list them.
enum zemGasFamily
{
    zemGF_Standard,
    zemGF_Extended,
};

struct zemGasComponent
{
    int index;          // 0-21 standard, 22-54 extended
    const char* label;  // the row label, with its colon
    const char* suffix; // the end of the ids' unique names, e.g. "C1H4"
    zemGasFamily family;
};

constexpr int zemGAS_COMPONENT_COUNT = 55;
constexpr int zemGAS_STANDARD_COUNT = 22;
constexpr int zemGAS_EXTENDED_COUNT = 33;
extern const zemGasComponent zemGasComponents[zemGAS_COMPONENT_COUNT];

// The first component of a family and its number of components.
inline int zemGasFamilyStart(zemGasFamily family)
{
    return family == zemGF_Standard ? 0 : zemGAS_STANDARD_COUNT;
}
inline int zemGasFamilySize(zemGasFamily family)
{
    return family == zemGF_Standard ? zemGAS_STANDARD_COUNT : zemGAS_EXTENDED_COUNT;
}

// The composition columns of a component, in page order.
enum zemGasDataColumn
{
    zemGDC_Keypad,
    zemGDC_Max,
    zemGDC_Min,
    zemGDC_High,
    zemGDC_Low,
    zemGDC_COUNT
};

// Id number of a composition value: each family keeps its columns in blocks
// of its own size (standard from 472, extended from 582).
inline uint16_t zemGasDataIdNumber(const zemGasComponent& component, zemGasDataColumn column)
{
    const int first = component.family == zemGF_Standard ? 472 : 582;
    const int size = zemGasFamilySize(component.family);
    return uint16_t(first + size * int(column) + component.index - zemGasFamilyStart(component.family));
}

// The GPA 2145 constants, numbered as their id groups.
enum zemGpaGroup
{
    zemGPA_Mr = 0,
    zemGPA_Gid = 1,
    zemGPA_Hvid = 2,
    zemGPA_Hmid = 3,
    zemGPA_hvid = 4,
    zemGPA_hmid = 5,
    zemGPA_bi = 6,
    zemGPA_GROUP_COUNT = 7
};
constexpr int zemGPA_ID_COUNT = zemGPA_GROUP_COUNT * zemGAS_COMPONENT_COUNT;
// The constants as the page and its report show them, left to right; not the
// group order (Hmid before Hvid, hmid before hvid).
constexpr zemGpaGroup zemGpaPageColumns[zemGPA_GROUP_COUNT] = {zemGPA_Mr,   zemGPA_Gid,  zemGPA_Hmid, zemGPA_Hvid,
                                                               zemGPA_hmid, zemGPA_hvid, zemGPA_bi};

inline uint16_t zemGpaIdNumber(zemGpaGroup group, int componentIndex)
{
    return uint16_t(748 + zemGAS_COMPONENT_COUNT * int(group) + componentIndex);
}

// The key of a per-stream id: (id number << 16) | stream index.
inline uint32_t zemStreamIdKey(uint16_t idNumber, int stream)
{
    return uint32_t(idNumber) << 16 | (uint32_t(stream) & 0xFFFFu);
}
