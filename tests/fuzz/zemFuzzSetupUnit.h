#pragma once

// The unit, block tags and image writer the setup-block fuzz targets share:
// a small dictionary with one id of each value kind the blocks resolve.
#include <cstdint>
#include <vector>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdValue.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemSetupUnit.h"
#include "zemFuzzIdRow.h"

namespace
{
constexpr uint32_t VERSION = 0x00090000u;
constexpr uint32_t TAGS[] = {zemMakeTag("ALIS"), zemMakeTag("ADET"), zemMakeTag("RWBF"), zemMakeTag("ADDD"),
                             zemMakeTag("STAT"), zemMakeTag("SILV"), zemMakeTag("CCAL"), zemMakeTag("CALC")};

class FuzzUnit : public zemSetupUnit
{
public:
    FuzzUnit()
    {
        m_ids.AddGroup("Fuzz");
        m_ids.AddId(zemFuzzIdRow(1, u"id_double", ZEM_TYPE_DOUBLE));
        m_ids.AddId(zemFuzzIdRow(2, u"id_u16", ZEM_TYPE_USHORT));
        m_ids.AddId(zemFuzzIdRow(3, u"id_string", ZEM_TYPE_STRING));
        m_ids.AddId(zemFuzzIdRow(4, u"id_liquid", ZEM_TYPE_LIQUIDIP));
        m_ids.EndGroup();
    }
    zemVersionNumber GetVersion() const override { return zemVersionNumber(VERSION); }
    bool IsOffline() const override { return false; }
    zemFCIdManager* GetIdManager() override { return &m_ids; }
    void SetMachineTypeFromSetup() override {}

private:
    zemFCIdManager m_ids;
};

// The block's image as the setup writes it.
std::vector<uint8_t> ImageOf(zemSetupData& setup, zemSetupBlock& block)
{
    block.ResetCachedSize();
    std::vector<uint8_t> image(block.GetCachedSize());
    block.WriteImage(image.data());
    setup.ClearFixups();
    return image;
}
} // namespace
