#pragma once

#include <cstdint>

class zemIdType;

// Converts a value in place and returns the pointer.
using zemConversionFunction = double* (*)(double* value);

struct zemConversionTable
{
    static constexpr int MAX_UNITS = 20;
    int32_t unitCount;
    zemConversionFunction cells[MAX_UNITS][MAX_UNITS]; // [from][to]; null outside the units
};

// Conversions of dependent values when a density, pressure or temperature
// unit selector changes.
class zemUnitConversion
{
public:
    virtual ~zemUnitConversion() = default;

    static const zemConversionTable* GetTable(uint16_t selectorId);
    static zemConversionFunction GetFunction(const zemConversionTable* table, uint8_t from, uint8_t to);
    static double Convert(uint16_t selectorId, uint8_t from, uint8_t to, double value);
    // To the unit the selector holds now (its 8-bit value).
    static double ConvertToSelected(zemIdType& selector, uint8_t from, double value);

    static double* Identity(double* value) { return value; }
};
