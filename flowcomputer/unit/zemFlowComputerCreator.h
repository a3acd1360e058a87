#pragma once

#include "common/plugin/zemUnitInterfaces.h"

// Builds the flow computer's unit-information records and unit objects.
// Belongs to the unit type's version entry, which releases it.
class zemFlowComputerCreator : public zemUnitCreator
{
public:
    void Release() override;
    // The caller owns the record; it holds its own clone of comms.
    zemUnitInfo* CreateUnitInfo(zemConnectionMethod* method, zemUnitType* unitType, zemComms* comms,
                                zemVersionNumber firmware, uint32_t flag) override;
    // A new zemFlowComputer; the caller releases it.
    zemUnit* CreateUnit() override;
};
