#pragma once

// A setup's unit with nothing behind it (firmware 0.9, online, no dictionary)
// and the register map of slave 1 over a setup: what the readers of outside
// files need around them.

#include <cstdint>

#include "setup/zemModbusSlaveBase.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

class zemBareSetupUnit : public zemSetupUnit
{
public:
    zemVersionNumber GetVersion() const override { return zemVersionNumber(0x00090000u); }
    bool IsOffline() const override { return false; }
    zemFCIdManager* GetIdManager() override { return nullptr; }
    void SetMachineTypeFromSetup() override {}
};

class zemSetupSlaveMap : public zemModbusSlaveBase
{
public:
    explicit zemSetupSlaveMap(zemSetupData* setup) : m_setup(setup) {}
    zemSetupData* GetSetupData() override { return m_setup; }
    uint8_t GetSlaveId() override { return 1; }

private:
    zemSetupData* m_setup;
};
