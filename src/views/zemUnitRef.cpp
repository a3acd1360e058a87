/*
 * Wraps a unit in a shared pointer that ends with Release, not delete.
 */
#include "views/zemUnitRef.h"

#include "common/plugin/zemUnitInterfaces.h"

zemUnitRef zemHoldUnit(zemUnit* unit)
{
    // A shared_ptr built from null with a deleter still runs it, which would call Release on null.
    if (!unit)
        return zemUnitRef();
    return zemUnitRef(unit, [](zemUnit* held) { held->Release(); });
}
