#pragma once

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "customcalc/zemCustomCalcBlock.h"
#include "setup/zemEthernetMbslBlock.h"
#include "setup/zemModbusSlaveBlock.h"
#include "setup/zemSetupData.h"

// The blocks that hold places in the logs' and buffers' lists, found by
// what they are: every register map (serial slaves and every port's Modbus
// TCP slaves) and every sheet.
inline std::vector<zemModbusSlaveBase*> zemSlaveMaps(zemSetupData& setup)
{
    std::vector<zemModbusSlaveBase*> maps;
    for (int slot = 0; slot < setup.GetSlotCount(); ++slot)
    {
        zemSetupBlock* block = setup.GetBlock(slot);
        if (auto* map = dynamic_cast<zemModbusSlaveBase*>(block))
            maps.push_back(map);
        if (auto* port = dynamic_cast<zemEthernetBlock*>(block))
            for (size_t i = 0; i < port->GetInnerBlockCount(); ++i)
                if (auto* map = dynamic_cast<zemEthernetBlock::zemMbslBlock*>(port->GetInnerBlock(i)))
                    maps.push_back(map);
    }
    return maps;
}

inline std::vector<zemCustomCalcBlock*> zemSheets(zemSetupData& setup)
{
    std::vector<zemCustomCalcBlock*> sheets;
    for (zemSetupBlock* block : setup.FindBlocks({zemMakeTag("CCAL")}))
        sheets.push_back(dynamic_cast<zemCustomCalcBlock*>(block));
    return sheets;
}

inline zemCustomCalcBlock* zemAddSheet(zemSetupData& setup, const wxString& name)
{
    auto* sheet = dynamic_cast<zemCustomCalcBlock*>(setup.CreateBlock(zemMakeTag("CCAL")));
    sheet->name = name;
    EXPECT_TRUE(setup.AddBlock(sheet));
    return sheet;
}

// A sheet whose image counts more Log Data blocks than it holds: kept
// byte for byte, as this build cannot read it.
inline zemCustomCalcBlock* zemAddKeptSheet(zemSetupData& setup)
{
    std::unique_ptr<zemCustomCalcBlock> made(dynamic_cast<zemCustomCalcBlock*>(setup.CreateBlock(zemMakeTag("CCAL"))));
    made->ResetCachedSize();
    std::vector<uint8_t> image(made->GetCachedSize());
    made->WriteImage(image.data());
    setup.ClearFixups();
    const size_t count = 16 + 39; // the Log Data block count after the header
    for (int k = 0; k < 4; ++k)
        image[count + size_t(k)] = uint8_t(0x10000000u >> (24 - 8 * k));
    std::fill(image.begin() + 8, image.begin() + 12, 0); // no CRC to check
    auto* kept = dynamic_cast<zemCustomCalcBlock*>(setup.CreateBlock(zemMakeTag("CCAL")));
    kept->ReadImage(image.data(), image.size());
    setup.ClearError();
    EXPECT_TRUE(kept->IsKeptImage());
    EXPECT_TRUE(setup.AddBlock(kept));
    return kept;
}

// A port with its four Modbus TCP slaves.
inline zemEthernetBlock::zemMbslBlock* zemAddTcpSlave(zemSetupData& setup, int instance)
{
    auto* port = dynamic_cast<zemEthernetBlock*>(setup.CreateBlock(zemMakeTag("NET1")));
    EXPECT_TRUE(setup.AddBlock(port));
    return dynamic_cast<zemEthernetBlock::zemMbslBlock*>(port->FindInnerBlock("MBSL", instance));
}
