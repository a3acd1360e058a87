#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemStatusBits.h"
#include "modbus/zemModbusMap.h"
#include "setup/zemLogBlock.h"
#include "setup/zemModbusSlaveBase.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"
#include "zemTestSupport.h"

namespace
{
constexpr uint16_t DOUBLE_ID = 44;  // id_cpv_a_C2_percent
constexpr uint16_t SHORT_ID = 41;   // id_Meter_Stats_Period
constexpr uint16_t STATUS_ID = 2518; // a port status with bit 0x1

class ModbusMapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        unit = new zemFlowComputer();
        ASSERT_TRUE(unit->NewOffline(zemVersionNumber(0x00090000, 0)));
        map.reset(new zemModbusMap(unit));
    }
    void TearDown() override
    {
        map.reset();
        unit->Release();
    }
    zemIdType* Id(uint16_t number) { return unit->GetIdManager()->FindById(number, 0); }
    static zemModbusEntry Record(uint16_t addr, uint8_t type, uint8_t size, uint32_t flags = 0)
    {
        zemModbusEntry r;
        r.addr = addr;
        r.id = zemIdReference(DOUBLE_ID, 0);
        r.type = type;
        r.size = size;
        r.flags = flags;
        return r;
    }
    void Load(std::vector<zemModbusEntry> records)
    {
        std::vector<zemModbusEntry*> pointers;
        for (zemModbusEntry& r : records)
            pointers.push_back(&r);
        map->SetEntries(pointers);
    }
    void AddLog(uint16_t reference, const wxString& name, uint32_t records)
    {
        zemSetupData* setup = unit->GetSetupData();
        auto* log = dynamic_cast<zemLogBlock*>(setup->CreateBlock(zemMakeTag("LOGS")));
        ASSERT_NE(log, nullptr);
        log->reference = reference;
        log->setupName = name;
        log->numberOfRecords = records;
        ASSERT_TRUE(setup->AddBlock(log));
    }

    zemFlowComputer* unit = nullptr;
    std::unique_ptr<zemModbusMap> map;
};
} // namespace

TEST_F(ModbusMapTest, RegisterCount_ByValueSizeAndSize)
{
    struct Case
    {
        uint8_t type, size;
        uint32_t count;
    } const cases[] = {
        {1, 2, 4}, {1, 4, 2}, {1, 8, 1}, {1, 16, 1}, {1, 3, 3}, {2, 2, 2}, {4, 1, 2},
        // Regression: a SIZE of 0 from a file divided by zero.
        {1, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zemModbusMap::GetRegisterCount(Record(0, c.type, c.size)), c.count)
            << "type " << int(c.type) << " size " << int(c.size);
}

TEST_F(ModbusMapTest, NewRows_FollowThePreviousRowAndWrapAt65536)
{
    struct Case
    {
        uint16_t addr;
        uint8_t size;
        uint16_t next;
    } const cases[] = {{100, 2, 104}, {100, 8, 101}, {65535, 8, 0}, {65532, 2, 0}};
    for (const Case& c : cases)
    {
        Load({Record(c.addr, 1, c.size)});
        const size_t row = map->InsertId(map->GetCount(), Id(SHORT_ID));
        EXPECT_EQ(map->GetRecord(row)->addr, c.next) << c.addr << "/" << int(c.size);
        const zemModbusEntry& r = *map->GetRecord(row);
        EXPECT_EQ(r.flags, 0u);
        EXPECT_EQ(r.type, 4);
        EXPECT_EQ(r.size, 2);
    }

    // At the top a row starts at 0 and the rows below keep their addresses.
    Load({Record(10, 1, 8), Record(11, 1, 8)});
    EXPECT_EQ(map->InsertId(0, Id(SHORT_ID)), 0u);
    EXPECT_EQ(map->GetRecord(0)->addr, 0);
    EXPECT_EQ(map->GetRecord(1)->addr, 10);
    EXPECT_EQ(map->GetRecord(2)->addr, 11);

    // Status bits take one address each and stay out of the address map.
    Load({});
    zemStatusMask bit(Id(STATUS_ID), 0x1, 0, 3);
    map->InsertStatusBit(0, bit);
    map->InsertStatusBit(1, bit);
    EXPECT_EQ(map->GetRecord(1)->addr, 1);
    EXPECT_EQ(map->GetRecord(1)->flags, zemModbusEntry::STATUS_BIT);
    EXPECT_EQ(map->GetRecord(1)->type, 3);
    EXPECT_EQ(map->GetRecord(1)->mask, 0x1u);

    // Log fields: the log tree's pseudo-ids stand for the unit's own ids.
    EXPECT_EQ(map->LogFieldId(Id(SHORT_ID)), Id(SHORT_ID));
    const size_t row = map->InsertLogField(2, Id(5146), 7);
    EXPECT_EQ(map->GetRecord(row)->flags, zemModbusEntry::LOG_RECORD);
    EXPECT_EQ(map->GetRecord(row)->logRef, 7);
    EXPECT_EQ(map->GetRecord(row)->addr, 2);
}

TEST_F(ModbusMapTest, Check_FirstProblemInOrder)
{
    struct Case
    {
        std::vector<zemModbusEntry> records;
        const char* problem;
    };
    zemModbusEntry latchedInDouble = Record(0, 4, 2);
    latchedInDouble.latch = 1;
    latchedInDouble.latchAddr = 12; // inside the Double at 10..13
    zemModbusEntry latchedAtStart = latchedInDouble;
    latchedAtStart.latchAddr = 10;
    zemModbusEntry bit = Record(10, 3, 1, zemModbusEntry::STATUS_BIT);
    const Case cases[] = {
        {{}, "Modbus setup must have some records!"},
        {{Record(20, 4, 2), Record(20, 4, 2), Record(10, 4, 2), Record(10, 4, 2)}, "Address 10 used more then once"},
        // A Double of four registers overlaps the row at 103.
        {{Record(100, 1, 2), Record(103, 4, 2)}, "Address 103 used more then once"},
        {{latchedInDouble, Record(10, 1, 2)}, "Latch address 12 not configured"},
        {{latchedAtStart, Record(10, 1, 2)}, ""},
        // A status bit may share its address with a register.
        {{Record(10, 4, 2), bit, bit}, ""},
    };
    for (const Case& c : cases)
    {
        Load(c.records);
        EXPECT_EQ(map->Check(), c.problem);
    }

    zemMessageRecorder boxes;
    Load({});
    EXPECT_FALSE(map->Validate());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Message");
}

TEST_F(ModbusMapTest, Texts_OfRegisterLogAndStatusRows)
{
    AddLog(3, "Hourly", 100);
    zemModbusEntry log = Record(5, 1, 8, zemModbusEntry::LOG_RECORD | 1);
    log.logRef = 3;
    log.logRec = 42;
    log.order = 4;
    zemModbusEntry gone = log;
    gone.logRef = 9;
    zemModbusEntry cast = Record(6, 2, 4, 0x80000002u);
    cast.latch = 1;
    cast.latchAddr = 77;
    cast.order = 3;
    zemModbusEntry bit = Record(7, 3, 1, zemModbusEntry::STATUS_BIT | zemModbusEntry::LOG_RECORD);
    bit.id = zemIdReference(STATUS_ID, 0);
    bit.mask = 0x1;
    zemModbusEntry unknownBit = bit;
    unknownBit.mask = 0x40;
    zemModbusEntry odd = Record(8, 1, 8, 3);
    odd.order = 9;
    odd.latch = 2;
    Load({log, gone, cast, bit, unknownBit, odd});

    EXPECT_TRUE(map->GetText(0, 2).EndsWith(" [Log: Hourly]")) << map->GetText(0, 2);
    EXPECT_TRUE(map->GetText(1, 2).EndsWith(" [Log: Unknown]"));
    const wxString bitText = unit->GetTranslatedText(zemStatusMask::GetStatusMasks(Id(STATUS_ID))[0]->GetTextId());
    EXPECT_TRUE(map->GetText(3, 2).EndsWith(": " + bitText)) << map->GetText(3, 2);
    EXPECT_TRUE(map->GetText(4, 2).EndsWith(": Unknown mask 00000040")) << map->GetText(4, 2);

    const std::vector<std::vector<const char*>> rows = {
        {" ", "5", "Double", "8", "21436587", "None", "Read/Write", "42"},
        {" ", "5", "Double", "8", "21436587", "None", "Read/Write", "42"},
        {" ", "6", "(Float)", "4", "4321", "77", "Read/Write to dataflash", "-"},
        {" ", "7", "Bit", "1 bit", "-", "None", "Read only", "-"},
        {" ", "7", "Bit", "1 bit", "-", "None", "Read only", "-"},
        {" ", "8", "Double", "8", "Unknown", "Unknown", "Unknown", "-"},
    };
    for (size_t row = 0; row < rows.size(); ++row)
        for (int column : {0, 1, 3, 4, 5, 6, 7, 8})
            EXPECT_EQ(map->GetText(row, column), rows[row][column < 2 ? column : column - 1])
                << "row " << row << " column " << column;

    // The log is gone from the setup: the next load names it "Unknown".
    std::vector<zemSetupBlock*> logs = unit->GetSetupData()->FindBlocks({zemMakeTag("LOGS")});
    for (zemSetupBlock* block : logs)
        if (dynamic_cast<zemLogDataInfo*>(block)->reference == 3)
            dynamic_cast<zemLogDataInfo*>(block)->reference = 70;
    Load({log});
    EXPECT_TRUE(map->GetText(0, 2).EndsWith(" [Log: Unknown]"));
}

TEST_F(ModbusMapTest, SaveAndLoad_SortedByAddressRowOrderRestored)
{
    Load({Record(30, 4, 2), Record(10, 4, 2), Record(20, 4, 2)});
    // Loaded without positions: the given order stays.
    EXPECT_EQ(map->GetRecord(0)->addr, 30);
    EXPECT_EQ(map->GetRecord(2)->addr, 20);
    map->ToggleBlockEnd(1);

    std::vector<zemModbusEntry*> saved = map->GetEntries();
    ASSERT_EQ(saved.size(), 3u);
    const uint16_t addrs[] = {10, 20, 30};
    const uint32_t positions[] = {1, 2, 0};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(saved[i]->addr, addrs[i]);
        EXPECT_EQ((saved[i]->flags >> 15) & 0xFFFF, positions[i]);
    }
    EXPECT_EQ(saved[0]->flags & zemModbusEntry::SEPARATOR, zemModbusEntry::SEPARATOR);

    zemModbusMap again(unit);
    again.SetEntries(saved);
    EXPECT_EQ(again.GetRecord(0)->addr, 30);
    EXPECT_EQ(again.GetRecord(1)->addr, 10);
    EXPECT_EQ(again.GetRecord(2)->addr, 20);
    for (zemModbusEntry* r : saved)
        delete r;

    // The given records stay the caller's; deleting rows keeps the others' addresses.
    Load({Record(0, 4, 2), Record(1, 4, 2), Record(2, 4, 2)});
    map->DeleteRows({1, 0, 7});
    ASSERT_EQ(map->GetCount(), 1u);
    EXPECT_EQ(map->GetRecord(0)->addr, 2);
    EXPECT_EQ(map->GetCell(2).firstRow, 0);
    EXPECT_EQ(map->GetCell(0).count, 0u);
}
