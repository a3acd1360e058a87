/*
 * Drives zemModbusMap, a list of rows that each place a value at a Modbus address, through
 * loading, inserting, checking, showing, changing, duplicating and saving. The first fixture
 * creates an offline unit and a map on it; Record builds a row, Load hands rows to the map, and
 * the tests read them back by row index or by address. The second fixture adds ids with chosen
 * access flags and an array, and sends its changes through CollectRows and ChangeType. A register
 * row takes as many addresses as its value needs at its size, and many expected addresses follow
 * from that.
 */
#include <functional>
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
#include "zemIdTestDictionary.h"
#include "zemTestSupport.h"

namespace
{
constexpr uint16_t DOUBLE_ID = 44;   // id_cpv_a_C2_percent
constexpr uint16_t SHORT_ID = 41;    // id_Meter_Stats_Period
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
        // The map was given a plain pointer to the unit, so it goes first, while the unit still
        // exists.
        map.reset();
        unit->Release();
    }
    zemIdType* Id(uint16_t number) { return unit->GetIdManager()->FindById(number, 0); }
    // Every row made here refers to DOUBLE_ID, whatever its type, so type 2 is a typecast of that
    // Double and shows as (Float).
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
    // The vector is a local copy that ends with this call, and the pointers with it. The tests go
    // on reading rows afterwards, so SetEntries has to copy the records and not keep the pointers.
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

// The count is the value's bytes divided by the row's size, rounded up and at least 1. A Double of
// 8 bytes gives 4 registers at size 2, 3 at size 3 (8 / 3 is 2.67) and 1 at size 16, where the
// register is larger than the value.
TEST_F(ModbusMapTest, RegisterCount_ByValueSizeAndSize)
{
    struct Case
    {
        uint8_t type, size;
        uint32_t count;
    } const cases[] = {
        {1, 2, 4},
        {1, 4, 2},
        {1, 8, 1},
        {1, 16, 1},
        {1, 3, 3},
        {2, 2, 2},
        {4, 1, 2},
        // Regression: a SIZE of 0 from a file divided by zero.
        {1, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zemModbusMap::GetRegisterCount(Record(0, c.type, c.size)), c.count)
            << "type " << int(c.type) << " size " << int(c.size);
}

// A new row gets the previous row's address plus its register count, modulo 65536: 100 with 4
// registers gives 104, while 65532 with 4 and 65535 with 1 both come to 65536 and so to 0.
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

// Check returns the first problem as text, or an empty string. It reports addresses from the
// lowest up, not in row order: with 20 and 10 both used twice it names 10, though the rows at 20
// come first.
TEST_F(ModbusMapTest, Check_FirstProblemInOrder)
{
    struct Case
    {
        std::vector<zemModbusEntry> records;
        const char* problem;
    };
    // A latch address must be the first address of a row. The Double at 10 covers 10 to 13, so 12
    // is refused although it is in use, and 10 is accepted.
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
    EXPECT_EQ(boxes.Boxes()[0].message, "Modbus setup must have some records!");
}

TEST_F(ModbusMapTest, Texts_OfRegisterLogAndStatusRows)
{
    AddLog(3, "Hourly", 100);
    // The low two bits of the flags are the access: 1 shows as Read/Write, 2 as Read/Write to
    // dataflash, 0 as Read only and 3 as Unknown.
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
    // The expected ending comes from the unit's own translation, so the test does not depend on
    // the language. It relies on the first mask of STATUS_ID being 0x1, the mask of row 3.
    const wxString bitText = unit->GetTranslatedText(zemStatusMask::GetStatusMasks(Id(STATUS_ID))[0]->GetTextId());
    EXPECT_TRUE(map->GetText(3, 2).EndsWith(": " + bitText)) << map->GetText(3, 2);
    EXPECT_TRUE(map->GetText(4, 2).EndsWith(": Unknown mask 00000040")) << map->GetText(4, 2);

    // Column 2, the name checked above, is left out here, so from column 3 on the index into a row
    // is one less than the column. The last entry is the log record: 42 for the log rows, and a
    // dash for the status bits even though they carry LOG_RECORD too.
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

// A type code no unit sends used to open modal boxes for every row at every
// load and refresh.
TEST_F(ModbusMapTest, UnknownTypeCode_ShowsAsUnknownKeptAsItCameWithoutBoxes)
{
    zemMessageRecorder boxes;
    zemModbusEntry odd = Record(10, 99, 2);
    odd.member = 3;
    zemModbusEntry plain = Record(20, 99, 2);
    Load({odd, plain, Record(30, 1, 2)});
    for (size_t row = 0; row < map->GetCount(); ++row)
        for (int column = 0; column < zemModbusMap::COLUMN_COUNT; ++column)
            map->GetText(row, column);
    EXPECT_EQ(1u, zemModbusMap::GetRegisterCount(*map->GetRecord(0)));
    EXPECT_EQ("Unknown", map->GetText(1, 3));
    EXPECT_EQ("", map->Check()) << "the rows take one register each";
    map->RebuildAddressMap();
    // The message after the macro is evaluated only when the check fails, so Boxes()[0] is not
    // read from an empty list.
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes()[0].message;

    // GetEntries returns new records that belong to the caller, who deletes them below. Type 99
    // and member 3 must come back as loaded, so that saving a map does not lose codes it has no
    // text for.
    std::vector<zemModbusEntry*> saved = map->GetEntries();
    ASSERT_EQ(3u, saved.size());
    EXPECT_EQ(99, saved[0]->type);
    EXPECT_EQ(3, saved[0]->member);
    EXPECT_EQ(2, saved[0]->size);
    for (zemModbusEntry* e : saved)
        delete e;
}

// Saving sorts the records by address and stores each one's row number in bits 15 to 30 of its
// flags; loading puts the rows back in that order.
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
    // The indexes may come in any order, and 7, past the end, is ignored. Rows 0 and 1 go, and the
    // row at address 2 becomes row 0, which the address map must reflect: cell 2 points to row 0
    // and cell 0 is empty.
    map->DeleteRows({1, 0, 7});
    ASSERT_EQ(map->GetCount(), 1u);
    EXPECT_EQ(map->GetRecord(0)->addr, 2);
    EXPECT_EQ(map->GetCell(2).firstRow, 0);
    EXPECT_EQ(map->GetCell(0).count, 0u);
}

namespace
{
// Ids the commands' rules need beside the built-in ones.
class ModbusMapCommandTest : public ModbusMapTest
{
public:
    // This has to be public: the checks in the case table take a plain ModbusMapCommandTest
    // reference, and C++ does not let a derived test reach protected members through its base
    // type.
    const zemModbusEntry& At(size_t row) { return *map->GetRecord(row); }

protected:
    void SetUp() override
    {
        ModbusMapTest::SetUp();
        zemIdDefinition writable = rows.Row(7001, "t_writable");
        // The writable ids have this high flag set. Bit 0 of the low flags decides whether
        // dataflash is allowed: 0x3 permits it, 0x2 does not.
        writable.flagsHigh = 0x80000000u;
        writable.flagsLow = 0x3;
        zemIdDefinition flashable = writable;
        flashable.idNumber = 7002;
        flashable.uniqueName = rows.Keep("t_flashable");
        flashable.flagsLow = 0x2; // writable, not to dataflash
        zemIdDefinition readOnly = rows.Row(7003, "t_readonly");
        readOnly.flagsLow = 0x2;
        zemIdDefinition array = rows.Row(7004, "t_array", ZEM_TYPE_DOUBLE, 0, 8, 2);
        for (const zemIdDefinition& d : {writable, flashable, readOnly, array})
            unit->GetIdManager()->AddId(d);
        for (uint32_t element : {0u, 1u})
            unit->GetIdManager()->AddElementId(element, array);
    }
    zemModbusEntry IdRow(uint16_t id, uint8_t type, uint8_t size, uint16_t addr = 0)
    {
        zemModbusEntry r = Record(addr, type, size);
        r.id = zemIdReference(id, 0);
        return r;
    }
    // An empty message does not prove that a row changed: index 2 on a plain id gives none and
    // leaves the id as it was, so the cases look at the row as well.
    wxString Change(zemModbusMap::Kind kind, int64_t value, uint16_t latch = 0)
    {
        return map->ChangeType(map->CollectRows(zemModbusMap::SCOPE_ALL, -1, {}), kind, value, latch);
    }
    zemIdRows rows;
};
} // namespace

// The value goes to the first row and each further row follows the one above by its register
// count: 100 plus 1 gives 101, plus 4 gives 105.
TEST_F(ModbusMapCommandTest, Addresses_FilledDownAndStoppedAt65535)
{
    Load({Record(100, 1, 8), Record(0, 1, 2), Record(0, 1, 4)});
    EXPECT_EQ(Change(zemModbusMap::KIND_ADDRESS, 100), "");
    EXPECT_EQ(At(1).addr, 101);
    EXPECT_EQ(At(2).addr, 105);

    Load({Record(1, 1, 2), Record(2, 1, 2), Record(3, 1, 2)});
    // Row 0 at 65530 takes 4 registers, so row 1 would start at 65534 and reach 65537. The change
    // stops there: row 0 keeps its new address, rows 1 and 2 their old ones.
    EXPECT_EQ(Change(zemModbusMap::KIND_ADDRESS, 65530), "Unable to change some addresses: Address went over 65535.");
    EXPECT_EQ(At(0).addr, 65530);
    EXPECT_EQ(At(1).addr, 2);
    EXPECT_EQ(At(2).addr, 3);
}

TEST_F(ModbusMapCommandTest, ChangeRules_TableOfCases)
{
    struct Case
    {
        const char* what;
        std::vector<zemModbusEntry> rows;
        zemModbusMap::Kind kind;
        int64_t value;
        const char* message;
        std::function<void(ModbusMapCommandTest&)> check;
    };
    zemModbusEntry ip = IdRow(2524, 14, 4);
    zemModbusEntry castIp = ip;
    castIp.type = 5;
    zemModbusEntry xmtr = IdRow(2838, 9, 12);
    xmtr.order = 3;
    zemModbusEntry bit = Record(5, 3, 1, zemModbusEntry::STATUS_BIT);
    // What a case leaves in the row matters as much as its message. Order 4 is kept for the 8-byte
    // Double but becomes 0 on the 4-byte Float, without a message; on the 12-byte row order 0 is
    // stored and the message appears all the same. A null check means that only the message is
    // compared.
    const Case cases[] = {
        {"size over 65535",
         {Record(65534, 1, 8), Record(0, 1, 8)},
         zemModbusMap::KIND_SIZE,
         2,
         "Unable to change some sizes: Address went over 65535.",
         [](ModbusMapCommandTest& t) {
             EXPECT_EQ(t.At(0).size, 8);
             EXPECT_EQ(t.At(1).size, 8); // after the refusal nothing more is changed
         }},
        {"size 10",
         {Record(0, 1, 8)},
         zemModbusMap::KIND_SIZE,
         10,
         "",
         [](ModbusMapCommandTest& t) {
             EXPECT_EQ(t.At(0).size, 10);
             EXPECT_EQ(t.At(0).order, 0);
             EXPECT_EQ(zemModbusMap::GetRegisterCount(t.At(0)), 1u);
         }},
        {"float on IP",
         {ip},
         zemModbusMap::KIND_TYPE,
         2,
         "Unable to typecast some registers.",
         [](ModbusMapCommandTest& t) { EXPECT_EQ(t.At(0).type, 14); }},
        {"default back",
         {castIp},
         zemModbusMap::KIND_TYPE,
         zemModbusMap::DEFAULT_VALUE,
         "",
         [](ModbusMapCommandTest& t) { EXPECT_EQ(t.At(0).type, 14); }},
        {"bit typed", {bit}, zemModbusMap::KIND_TYPE, 4, "Unable to typecast some registers.", nullptr},
        {"order 4 float",
         {IdRow(2442, 2, 4)},
         zemModbusMap::KIND_ORDER,
         4,
         "",
         [](ModbusMapCommandTest& t) { EXPECT_EQ(t.At(0).order, 0); }},
        {"order 4 double",
         {Record(0, 1, 8)},
         zemModbusMap::KIND_ORDER,
         4,
         "",
         [](ModbusMapCommandTest& t) { EXPECT_EQ(t.At(0).order, 4); }},
        {"order xmtr",
         {xmtr},
         zemModbusMap::KIND_ORDER,
         0,
         "Types with size greater then 8 must be ordered in standard order.",
         [](ModbusMapCommandTest& t) { EXPECT_EQ(t.At(0).order, 0); }},
        {"read/write refused",
         {IdRow(7003, 1, 8)},
         zemModbusMap::KIND_ACCESS,
         1,
         "Some entries are not writable.",
         [](ModbusMapCommandTest& t) { EXPECT_EQ(t.At(0).flags & 3, 0u); }},
        {"dataflash needs bit 0",
         {IdRow(7002, 1, 8), IdRow(7001, 1, 8)},
         zemModbusMap::KIND_ACCESS,
         2,
         "Some entries are not writable.",
         [](ModbusMapCommandTest& t) {
             // A row refused for its access does not stop the others: row 0 stays read only and
             // row 1 still gets dataflash, unlike a size change, which ends at the first refusal.
             EXPECT_EQ(t.At(0).flags & 3, 0u);
             EXPECT_EQ(t.At(1).flags & 3, 2u);
         }},
        {"read only always", {IdRow(7003, 1, 8, 0)}, zemModbusMap::KIND_ACCESS, 0, "", nullptr},
        {"index past the array",
         {IdRow(7004, 1, 8)},
         zemModbusMap::KIND_ID_INDEX,
         2,
         "Unable to change some indexes: ID not found!",
         [](ModbusMapCommandTest& t) { EXPECT_EQ(t.At(0).id, zemIdReference(7004, 0)); }},
        {"index in the array",
         {IdRow(7004, 1, 8)},
         zemModbusMap::KIND_ID_INDEX,
         1,
         "",
         [](ModbusMapCommandTest& t) { EXPECT_EQ(t.At(0).id, zemIdReference(7004, 1)); }},
        {"index of a plain id",
         {IdRow(7001, 1, 8)},
         zemModbusMap::KIND_ID_INDEX,
         2,
         "",
         [](ModbusMapCommandTest& t) { EXPECT_EQ(t.At(0).id, zemIdReference(7001, 0)); }},
        {"seconds of a time",
         {IdRow(5146, 10, 8)},
         zemModbusMap::KIND_MEMBER,
         1,
         "",
         [](ModbusMapCommandTest& t) {
             EXPECT_EQ(t.At(0).member, 1);
             EXPECT_EQ(t.At(0).type, 3);
             EXPECT_EQ(t.At(0).size, 1);
         }},
        {"latch on a bit too",
         {bit},
         zemModbusMap::KIND_LATCH,
         1,
         "",
         [](ModbusMapCommandTest& t) { EXPECT_EQ(t.At(0).latchAddr, 77); }},
    };
    for (const Case& c : cases)
    {
        Load(c.rows);
        EXPECT_EQ(Change(c.kind, c.value, 77), c.message) << c.what;
        if (c.check)
            c.check(*this);
    }
}

// With 100 records the last is 99. A request for 500 stores 99 and still returns the message, so a
// refusal may have changed the row.
TEST_F(ModbusMapCommandTest, LogRecord_ClampedToTheLogAndRefusedWithoutOne)
{
    AddLog(2, "Hourly", 100);
    AddLog(3, "Empty", 0);
    zemModbusEntry log = Record(0, 1, 8, zemModbusEntry::LOG_RECORD);
    log.logRef = 2;
    log.logRec = 5;
    zemModbusEntry empty = log;
    empty.logRef = 3;
    const char* message =
        "Unable to change some entries: Log not found, Item part of a log, or log record is too high!";
    Load({log});
    EXPECT_EQ(Change(zemModbusMap::KIND_LOG_RECORD, 42), "");
    EXPECT_EQ(At(0).logRec, 42u);
    EXPECT_EQ(Change(zemModbusMap::KIND_LOG_RECORD, 500), message);
    EXPECT_EQ(At(0).logRec, 99u);
    // Regression: a log of no records stored record 4294967295.
    Load({empty, Record(8, 1, 8)});
    // The last record of a log with none would be 0 - 1, which wraps to 4294967295 in 32 unsigned
    // bits; the row must keep its record 5 instead.
    EXPECT_EQ(Change(zemModbusMap::KIND_LOG_RECORD, 500), message);
    EXPECT_EQ(At(0).logRec, 5u);
}

// A block ends with the row that carries SEPARATOR, so the rows form the blocks 0 to 1, 2 to 4 and
// 5 alone, the last one without a mark.
TEST_F(ModbusMapCommandTest, Scopes_BlockAndRestOfBlock)
{
    Load({Record(0, 1, 8), Record(1, 1, 8, zemModbusEntry::SEPARATOR), Record(2, 1, 8), Record(3, 1, 8),
          Record(4, 1, 8, zemModbusEntry::SEPARATOR), Record(5, 1, 8)});
    using V = std::vector<size_t>;
    EXPECT_EQ(map->CollectRows(zemModbusMap::SCOPE_BLOCK, 3, {}), (V{2, 3, 4}));
    EXPECT_EQ(map->CollectRows(zemModbusMap::SCOPE_REST_OF_BLOCK, 3, {}), (V{3, 4}));
    EXPECT_EQ(map->CollectRows(zemModbusMap::SCOPE_BLOCK, 5, {}), (V{5}));
    EXPECT_EQ(map->CollectRows(zemModbusMap::SCOPE_ROW, 1, {}), (V{1}));
    EXPECT_EQ(map->CollectRows(zemModbusMap::SCOPE_BLOCK, -1, {}), V{});
    // The selection comes back sorted, and 9 is dropped as there are only six rows.
    EXPECT_EQ(map->CollectRows(zemModbusMap::SCOPE_SELECTION, -1, {4, 1, 9}), (V{1, 4}));
    // No rows: nothing at all, not even a message.
    EXPECT_EQ(map->ChangeType({}, zemModbusMap::KIND_ADDRESS, 70000), "");
}

// Duplicating repeats a group of log rows right behind itself, each copy one log record further
// and shifted by the group's width in addresses. The two rows of 2 registers cover 10 to 13, so
// the width is 4 and copy 2 starts at 18 with record 2.
TEST_F(ModbusMapCommandTest, DuplicateRecords_CopiesForTheFollowingRecords)
{
    AddLog(2, "Hourly", 100);
    AddLog(3, "Daily", 100);
    AddLog(4, "Empty", 0);
    auto logRow = [](uint16_t addr, uint8_t ref, uint32_t rec) {
        zemModbusEntry r = Record(addr, 1, 4, zemModbusEntry::LOG_RECORD);
        r.logRef = ref;
        r.logRec = rec;
        return r;
    };
    Load({Record(0, 1, 8), logRow(10, 2, 0), logRow(12, 2, 0), Record(30, 1, 8)});
    zemModbusMap::DuplicateGroup group;
    wxString message;
    // Row 0 is no log row and is left out of the group rather than refused. High is the address
    // after the last register, 12 + 2.
    ASSERT_TRUE(map->CheckDuplicate({1, 2, 0}, group, message)) << message;
    EXPECT_EQ(group.low, 10u);
    EXPECT_EQ(group.high, 14u);
    map->Duplicate(group, 3);
    const int addrs[] = {0, 10, 12, 14, 16, 18, 20, 22, 24, 30};
    const uint32_t recs[] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 0};
    ASSERT_EQ(map->GetCount(), 10u);
    for (size_t i = 0; i < 10; ++i)
    {
        EXPECT_EQ(At(i).addr, addrs[i]) << i;
        EXPECT_EQ(At(i).logRec, recs[i]) << i;
    }

    const struct
    {
        std::vector<zemModbusEntry> rows;
        const char* message;
    } refusals[] = {
        {{logRow(10, 2, 0), logRow(12, 3, 0)}, "Items must be from the same log!"},
        {{logRow(10, 2, 0), logRow(12, 2, 1)}, "Items must have the same log record!"},
        {{logRow(10, 2, 0), logRow(13, 2, 0)}, "Addresses must be consecutive for this function to work!"},
        {{Record(10, 1, 8)}, "Nothing to do!"},
        // Regression: copies were made past address 65535 and past the log's end.
        {{logRow(65532, 2, 0), logRow(65534, 2, 0)}, "Unable to change some addresses: Address went over 65535."},
        // The group reads the log's last record: no address is at fault.
        {{logRow(10, 2, 99)},
         "Unable to change some entries: Log not found, Item part of a log, or log record is too high!"},
        // A log the slots know that keeps no record has none to copy for.
        {{logRow(10, 4, 0), logRow(12, 4, 0)},
         "Unable to change some entries: Log not found, Item part of a log, or log record is too high!"},
    };
    for (const auto& r : refusals)
    {
        Load(r.rows);
        // Lists with one row get index 1 as well, which points past the end and must not disturb
        // the result.
        EXPECT_FALSE(map->CheckDuplicate({0, 1}, group, message));
        EXPECT_EQ(message, r.message);
    }
    // The count asked for is kept to what fits.
    Load({logRow(65520, 2, 0), logRow(65522, 2, 0)});
    ASSERT_TRUE(map->CheckDuplicate({0, 1}, group, message));
    // The group ends before 65524, which leaves 12 addresses, room for 3 copies of 4.
    EXPECT_EQ(group.maxCopies, 3u);
    Load({logRow(10, 2, 97)});
    ASSERT_TRUE(map->CheckDuplicate({0}, group, message));
    // After record 97 only 98 and 99 follow in a log of 100, so 2 copies fit although the
    // addresses would allow far more.
    EXPECT_EQ(group.maxCopies, 2u);
    // A log the slots do not know bounds only the addresses.
    Load({logRow(60000, 7, 5), logRow(60002, 7, 5)});
    ASSERT_TRUE(map->CheckDuplicate({0, 1}, group, message)) << message;
    EXPECT_EQ(group.maxCopies, (65536u - 60004u) / 4u);
    map->Duplicate(group, 2);
    ASSERT_EQ(map->GetCount(), 6u);
    // Row 5 is the second row of copy 2: 60002 + 2 * 4 is 60010, and record 5 + 2 is 7.
    EXPECT_EQ(At(5).addr, 60010);
    EXPECT_EQ(At(5).logRec, 7u);
}
