/*
 * Keeps one program-wide set of block readers, built on first use so that static initialisers in
 * other files can install theirs.
 */
#include "setup/zemUnitBlockQueries.h"

namespace
{
zemUnitBlockQueries& Installed()
{
    static zemUnitBlockQueries queries;
    return queries;
}
} // namespace

zemUnitBlockQueries zemSetUnitBlockQueries(const zemUnitBlockQueries& queries)
{
    const zemUnitBlockQueries previous = Installed();
    Installed() = queries;
    return previous;
}

const zemUnitBlockQueries& zemGetUnitBlockQueries()
{
    return Installed();
}
