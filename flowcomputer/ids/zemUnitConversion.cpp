/*
 * Converts density, pressure and temperature values between units given by index. The selector id
 * picks a table, and its cell [from][to] holds a function that changes a double in place. Unlisted
 * selectors, indices out of range and empty cells all fall back to Identity.
 */
#include "ids/zemUnitConversion.h"

#include "ids/zemIdType.h"

namespace
{
// Marker that Convert hands back unscaled; the comparison is exact, so only this very double
// matches.
constexpr double INVALID_VALUE = 1e38;
// Pounds per cubic foot in one kg/m3: 1000 kg/m3 becomes 62.428 lb/ft3.
constexpr double DENSITY_FACTOR = 0.062428;
// Units per bar: bar, kPa, kg/cm2, psi, MPa, Pa.
constexpr double PRESSURE_FACTOR[6] = {1.0, 100.0, 1.0197162, 14.5037738, 0.1, 100000.0};

double* KgM3ToLbFt3(double* v)
{
    *v = *v * DENSITY_FACTOR;
    return v;
}
double* LbFt3ToKgM3(double* v)
{
    *v = *v / DENSITY_FACTOR;
    return v;
}

// Goes through bar: dividing by the source factor gives bar, multiplying by the target factor
// gives the result. From kPa (1) to psi (3), 200 becomes 2 bar and then 29.0075476. Where one side
// is bar, its factor of 1 is left out.
template <int From, int To> double* Pressure(double* v)
{
    if (From == 0)
        *v = *v * PRESSURE_FACTOR[To];
    else if (To == 0)
        *v = *v / PRESSURE_FACTOR[From];
    else
        *v = *v / PRESSURE_FACTOR[From] * PRESSURE_FACTOR[To];
    return v;
}

double* CToF(double* v)
{
    *v = *v * 1.8 + 32;
    return v;
}
double* CToK(double* v)
{
    *v = *v + 273.15;
    return v;
}
double* FToC(double* v)
{
    *v = (*v - 32) / 1.8;
    return v;
}
// Goes through Celsius: 212 becomes 100, then 373.15.
double* FToK(double* v)
{
    *v = (*v - 32) / 1.8 + 273.15;
    return v;
}
double* KToC(double* v)
{
    *v = *v - 273.15;
    return v;
}
double* KToF(double* v)
{
    *v = (*v - 273.15) * 1.8 + 32;
    return v;
}

// Fills one source unit's row. The diagonal gets Identity, since dividing and multiplying by the
// same factor could change the last digits.
template <int From> void PressureRow(zemConversionTable& t)
{
    t.cells[From][0] = From == 0 ? zemUnitConversion::Identity : Pressure<From, 0>;
    t.cells[From][1] = From == 1 ? zemUnitConversion::Identity : Pressure<From, 1>;
    t.cells[From][2] = From == 2 ? zemUnitConversion::Identity : Pressure<From, 2>;
    t.cells[From][3] = From == 3 ? zemUnitConversion::Identity : Pressure<From, 3>;
    t.cells[From][4] = From == 4 ? zemUnitConversion::Identity : Pressure<From, 4>;
    t.cells[From][5] = From == 5 ? zemUnitConversion::Identity : Pressure<From, 5>;
}

zemConversionTable MakeIdentity()
{
    zemConversionTable t{};
    t.unitCount = 1;
    t.cells[0][0] = zemUnitConversion::Identity;
    return t;
}

zemConversionTable MakeDensity()
{
    // Zero-initialising leaves unassigned cells null, which GetFunction relies on to detect them.
    zemConversionTable t{};
    t.unitCount = 2;
    t.cells[0][0] = t.cells[1][1] = zemUnitConversion::Identity;
    t.cells[0][1] = KgM3ToLbFt3;
    t.cells[1][0] = LbFt3ToKgM3;
    return t;
}

zemConversionTable MakePressure()
{
    zemConversionTable t{};
    t.unitCount = 6;
    PressureRow<0>(t);
    PressureRow<1>(t);
    PressureRow<2>(t);
    PressureRow<3>(t);
    PressureRow<4>(t);
    PressureRow<5>(t);
    return t;
}

// Unit indices are 0 Celsius, 1 Fahrenheit and 2 Kelvin; the row is the source and the column the
// target.
zemConversionTable MakeTemperature()
{
    zemConversionTable t{};
    t.unitCount = 3;
    t.cells[0][0] = t.cells[1][1] = t.cells[2][2] = zemUnitConversion::Identity;
    t.cells[0][1] = CToF;
    t.cells[0][2] = CToK;
    t.cells[1][0] = FToC;
    t.cells[1][2] = FToK;
    t.cells[2][0] = KToC;
    t.cells[2][1] = KToF;
    return t;
}
} // namespace

const zemConversionTable* zemUnitConversion::GetTable(uint16_t selectorId)
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // pointer.
    static const zemConversionTable identity = MakeIdentity();
    static const zemConversionTable density = MakeDensity();
    static const zemConversionTable pressure = MakePressure();
    static const zemConversionTable temperature = MakeTemperature();
    switch (selectorId)
    {
    case 1161:
        return &density;
    case 1162:
        return &pressure;
    case 1165:
        return &temperature;
    default:
        return &identity;
    }
}

zemConversionFunction zemUnitConversion::GetFunction(const zemConversionTable* table, uint8_t from, uint8_t to)
{
    // Both indices are checked against the table's own unit count and the array bound before the
    // cell is read, so a unit number from a setting can't index outside it.
    if (!table || from >= table->unitCount || to >= table->unitCount || from >= zemConversionTable::MAX_UNITS ||
        to >= zemConversionTable::MAX_UNITS)
        return Identity;
    zemConversionFunction f = table->cells[from][to];
    return f ? f : Identity;
}

double zemUnitConversion::Convert(uint16_t selectorId, uint8_t from, uint8_t to, double value)
{
    if (value == INVALID_VALUE)
        return value;
    // The conversion functions write through their pointer, so they work on a local copy.
    double copy = value;
    GetFunction(GetTable(selectorId), from, to)(&copy);
    return copy;
}

// The selector plays two parts: its id number chooses the table and its current value, read as an
// unsigned byte, is the target unit. With selector 1165 holding 1, a `from` of 0 and a value of
// 100 give 212.
double zemUnitConversion::ConvertToSelected(zemIdType& selector, uint8_t from, double value)
{
    return Convert(selector.GetIdNumber(), from, selector.GetValue()->GetUChar(), value);
}
