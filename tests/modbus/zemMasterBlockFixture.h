#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "zemModbusTestSupport.h"

// A new master block in a setup of a `Unit`, with host services that give
// the built-in defaults.
template <class Unit> class zemMasterBlockTestOf : public testing::Test
{
protected:
    zemFakeMainCallback m_host;
    zemScopedMainCallback m_hostScope{&m_host};
    Unit m_unit;
    zemSetupData m_setup{&m_unit};
    std::unique_ptr<zemModbusMasterBlock> m_block{
        static_cast<zemModbusMasterBlock*>(m_setup.CreateBlock(zemMakeTag("MBMA")))};
};
