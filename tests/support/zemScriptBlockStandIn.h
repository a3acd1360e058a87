#pragma once

#include "setup/zemAdditionalDataBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"

// Stands in for the calculation block while it lives: "CALC" makes a block
// that only counts how often its script is rebuilt.
class zemScriptBlockStandIn
{
public:
    zemScriptBlockStandIn() : m_saved(zemRegisterSetupBlock(zemMakeTag("CALC"), &Create)) { Rebuilds() = 0; }
    ~zemScriptBlockStandIn() { zemRegisterSetupBlock(zemMakeTag("CALC"), m_saved); }
    zemScriptBlockStandIn(const zemScriptBlockStandIn&) = delete;
    zemScriptBlockStandIn& operator=(const zemScriptBlockStandIn&) = delete;

    static int& Rebuilds()
    {
        static int count = 0;
        return count;
    }

private:
    class Block : public zemSetupBlock, public zemFatCheckScriptOwner
    {
    public:
        using zemSetupBlock::zemSetupBlock;
        uint32_t GetType() const override { return zemMakeTag("CALC"); }
        void RebuildScript() override { ++Rebuilds(); }
    };
    static zemSetupBlock* Create(zemSetupData* owner) { return new Block(owner); }

    zemSetupBlockCreator m_saved;
};
