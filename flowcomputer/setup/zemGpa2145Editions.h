#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "ids/zemGasComponents.h"

// The two editions of the GPA 2145 table of gas component constants a
// stream can be filled from. The 1989 edition is also the unit's factory
// default of those constants.
enum zemGpaEdition
{
    zemGE_1989,
    zemGE_2003,
};

// Where a value was taken from.
enum zemGpaSource
{
    zemGS_FactoryDefaults,   // the unit's factory defaults, which are the 1989 edition
    zemGS_Edition2003Rows,   // the 2003 edition's rows of methane, ethane, nitrogen and carbon dioxide
    zemGS_Textbook2003Quote, // a textbook table quoting the 2003 edition
};
// A line naming the source, for reviewers of the data.
const char* zemGpaSourceText(zemGpaSource source);

// One constant an edition supplies.
struct zemGpaEditionValue
{
    zemGpaEdition edition;
    int component; // 0-54
    zemGpaGroup group;
    double value; // in the units of the id it fills
    zemGpaSource source;
};
extern const zemGpaEditionValue zemGpaEditionValues[];
extern const size_t zemGpaEditionValueCount;

// True when the edition supplies the cell; cells it does not supply are 0.
bool zemGpaEditionHasCell(zemGpaEdition edition, int component, zemGpaGroup group);
// The cell's value, 0 where the edition supplies none or none is held yet.
double zemGpaEditionCell(zemGpaEdition edition, int component, zemGpaGroup group);
// Every cell the edition supplies has a value with its source.
bool zemIsGpaEditionComplete(zemGpaEdition edition);

// Writes all 385 GPA 2145 cells of the stream from the edition, 0 where it
// supplies nothing, through `write` (id key, value). An incomplete edition
// writes nothing and gives false.
bool zemApplyGpaEdition(zemGpaEdition edition, int stream,
                        const std::function<void(uint32_t key, double value)>& write);
