#pragma once

#include "common/plugin/zemVersionNumber.h"

class zemFCIdManager;

// What the setup data and its blocks need of the unit that owns them. The
// flow-computer unit object implements it; tests use a small unit of their own.
class zemSetupUnit
{
public:
    virtual ~zemSetupUnit() = default;
    // The firmware version: written into every block header and compared with
    // every block image read.
    virtual zemVersionNumber GetVersion() const = 0;
    // Offline units report every slot as changed and send setup counter 1.
    virtual bool IsOffline() const = 0;
    // The unit's parameter-id dictionary; blocks resolve id references through it.
    virtual zemFCIdManager* GetIdManager() = 0;
    // Called by a fresh image read right after the preset block is added.
    virtual void SetMachineTypeFromSetup() = 0;
};
