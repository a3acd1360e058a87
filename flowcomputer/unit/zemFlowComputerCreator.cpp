/*
 * Hands out new heap objects and keeps no pointer to them, so releasing each one is left to the
 * caller.
 */
#include "unit/zemFlowComputerCreator.h"

#include "unit/zemFlowComputer.h"
#include "unit/zemFlowComputerUnitInfo.h"

void zemFlowComputerCreator::Release()
{
    // The creator must come from new, and no pointer to it may be used afterwards.
    delete this;
}

zemUnitInfo* zemFlowComputerCreator::CreateUnitInfo(zemConnectionMethod* method, zemUnitType* unitType, zemComms* comms,
                                                    zemVersionNumber firmware, uint32_t flag)
{
    return new zemFlowComputerUnitInfo(method, unitType, comms, firmware, flag);
}

zemUnit* zemFlowComputerCreator::CreateUnit()
{
    // Slow, since the constructor registers the built-in ids for every unit.
    return new zemFlowComputer();
}
