#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>

#include "common/files/zemFileOut.h"
#include "common/threads/zemMessageSeam.h"
#include "pages/logging/zemLogSlots.h"
#include "ui/idwidgets/zemGridRules.h"
#include "ui/import/zemImportParts.h"
#include "zemListHolders.h"
#include "zemLoggingTestUnit.h"
#include "zemTestSupport.h"

// What the blocks that hold the data logs' places (a log row's number, a
// sheet's positions in a log's ids) point at after the Data Logs page stores.

namespace zemLogMovesTest
{
constexpr uint32_t TAG_MBSL = zemMakeTag("MBSL");
constexpr uint16_t GONE = 0xFFFF;

zemModbusEntry* Row(uint32_t flags, uint8_t logRef)
{
    auto* row = new zemModbusEntry();
    row->flags = flags;
    row->logRef = logRef;
    return row;
}

zemCustomCalcLogBlock LogData(const wxString& name, std::vector<uint16_t> ids, bool deleted = false)
{
    zemCustomCalcLogBlock block;
    block.name = name;
    block.ids = std::move(ids);
    block.columns = uint32_t(block.ids.size()) + 1;
    block.rows = 6;
    block.deleted = deleted ? 1 : 0;
    return block;
}

std::vector<int> Identity()
{
    std::vector<int> order(zemLogSlots::SLOT_COUNT);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// A setup with three logs and one no slot shows, a serial slave, a port's
// Modbus TCP slaves, two sheets and a sheet kept as the unit sent it.
struct LogMoves
{
    LogMoves()
    {
        for (int i = 0; i < 5; ++i)
            id.push_back(zemIdReference(t.Add(9001u + uint32_t(i))));
        t.AddLog(0, "Hourly", {id[0], id[1], id[2]});
        t.AddLog(1, "Daily", {id[0], id[3]});
        t.AddLog(2, "Weekly", {id[1]});
        t.AddLog(75, "Outside", {id[0]});

        serial = dynamic_cast<zemModbusSlaveBlock*>(t.Setup().CreateBlock(TAG_MBSL));
        for (uint8_t ref : {0, 1, 2, 75, 5})
            serial->GetRecords().push_back(Row(zemModbusEntry::LOG_RECORD, ref));
        serial->GetRecords().push_back(Row(0, 0));                          // an id row
        serial->GetRecords().push_back(Row(zemModbusEntry::STATUS_BIT, 0)); // a status bit
        EXPECT_TRUE(t.Setup().AddBlock(serial));
        tcp = zemAddTcpSlave(t.Setup(), 1);
        EXPECT_NE(nullptr, tcp);
        if (tcp)
        {
            tcp->GetRecords().push_back(Row(zemModbusEntry::LOG_RECORD, 1));
            tcp->GetRecords().push_back(Row(zemModbusEntry::LOG_RECORD, 0));
        }

        s1 = zemAddSheet(t.Setup(), "S1");
        s1->logBlocks = {LogData("Hourly", {0, 1, 2}), LogData("Hourly", {2}, true), LogData("Daily", {1}),
                         LogData("Nope", {0})};
        zemCustomCalcEmuLog emulated;
        emulated.logSetupName = "Hourly";
        for (double start : {10, 20, 30})
        {
            zemCustomCalcEmuValueSettings s;
            s.startValue = start;
            emulated.columnSettings.push_back(s);
        }
        s1->emuLogs = {emulated};
        s2 = zemAddSheet(t.Setup(), "S2");
        s2->logBlocks = {LogData("Daily", {0, 1})};
        zemAddKeptSheet(t.Setup());
        Load();
    }

    void Load()
    {
        slots.Load(t.Setup());
        order = Identity();
    }
    // The list's up and down buttons with these rows selected.
    void Move(std::vector<int> rows, bool up)
    {
        zemGridSelection selection;
        selection.Reset(order.size());
        for (int row : rows)
            selection.Set(row, true);
        int current = -1;
        auto swap = [&](int a, int b) { std::swap(order[size_t(a)], order[size_t(b)]); };
        if (up)
            zemGridMoveUp(selection, swap, current);
        else
            zemGridMoveDown(selection, swap, current);
    }
    void NewLog(int slot, const wxString& name, std::vector<zemIdReference> ids)
    {
        std::unique_ptr<zemLogDataInfo> log(new zemLogDataInfo());
        log->reference = uint16_t(slot);
        log->setupName = name;
        log->ids = std::move(ids);
        slots.Set(slot, std::move(log));
    }
    // The page's store; the list then shows the slots in their new order.
    void Store()
    {
        slots.Store(t.Setup(), order);
        order = Identity();
    }
    // A log of another setup copied over the slot by the import dialog.
    void Import(int slot, const wxString& name, std::vector<zemIdReference> ids)
    {
        zemLoggingTestUnit other;
        for (int i = 0; i < 5; ++i)
            other.Add(9001u + uint32_t(i));
        other.AddLog(3, name, std::move(ids));
        zemImportLog part(&t.Setup(), slot);
        part.SetSource({&other.Setup(), 3});
        EXPECT_TRUE(part.Import());
        Load();
    }

    zemLoggingTestUnit t;
    std::vector<zemIdReference> id;
    zemModbusSlaveBlock* serial = nullptr;
    zemModbusSlaveBase* tcp = nullptr;
    zemCustomCalcBlock* s1 = nullptr;
    zemCustomCalcBlock* s2 = nullptr;
    zemLogSlots slots;
    std::vector<int> order;
};

std::vector<int> Refs(const zemModbusSlaveBase* map)
{
    std::vector<int> refs;
    for (const zemModbusEntry* row : map->GetRecords())
        refs.push_back(row->logRef);
    return refs;
}

std::vector<std::vector<uint16_t>> Ids(const zemCustomCalcBlock* sheet)
{
    std::vector<std::vector<uint16_t>> ids;
    for (const zemCustomCalcLogBlock& block : sheet->logBlocks)
        ids.push_back(block.ids);
    return ids;
}

std::vector<double> Starts(const zemCustomCalcEmuLog& log)
{
    std::vector<double> starts;
    for (const zemCustomCalcEmuValueSettings& s : log.columnSettings)
        starts.push_back(s.startValue);
    return starts;
}

TEST(zemLogMoves, Table_WhereEveryHolderPointsAfterEachStore)
{
    struct Case
    {
        const char* road;
        std::function<void(LogMoves&)> act;
        std::vector<int> serial; // five log rows, an id row, a status-bit row
        std::vector<int> tcp;
        std::vector<std::vector<uint16_t>> s1; // Hourly, Hourly deleted, Daily, "Nope"
        std::vector<double> emulated;          // the emulated Hourly log's columns
        std::vector<std::vector<uint16_t>> s2; // Daily
        size_t told;                           // boxes about the kept sheet
    };
    const std::vector<uint16_t> hourly{0, 1, 2};
    // The fault: every row keeps what it held, so a log row serves another
    // log's records and a sheet reads another id, and nobody is told.
    const Case cases[] = {
        {"Daily moved up",
         [](LogMoves& m) { m.Move({1}, true), m.Store(); },
         {0, 1, 2, 75, 5, 0, 0},
         {1, 0},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"Hourly moved down",
         [](LogMoves& m) { m.Move({0}, false), m.Store(); },
         {0, 1, 2, 75, 5, 0, 0},
         {1, 0},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"Weekly deleted",
         [](LogMoves& m) { m.slots.Set(2, nullptr), m.Store(); },
         {0, 1, 2, 75, 5, 0, 0},
         {1, 0},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"a new log in the free slot 5",
         [](LogMoves& m) { m.NewLog(5, "New", {m.id[4]}), m.Store(); },
         {0, 1, 2, 75, 5, 0, 0},
         {1, 0},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"Weekly to the top and Daily deleted",
         [](LogMoves& m) { m.Move({2}, true), m.Move({1}, true), m.slots.Set(1, nullptr), m.Store(); },
         {0, 1, 2, 75, 5, 0, 0},
         {1, 0},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"stored a second time",
         [](LogMoves& m) { m.Move({1}, true), m.Store(), m.Store(); },
         {0, 1, 2, 75, 5, 0, 0},
         {1, 0},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"Hourly's second id deleted",
         [](LogMoves& m) {
             m.slots.Get(0)->ids = {m.id[0], m.id[2]}, m.Store();
         },
         {0, 1, 2, 75, 5, 0, 0},
         {1, 0},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"Hourly's third id moved up",
         [](LogMoves& m) {
             m.slots.Get(0)->ids = {m.id[0], m.id[2], m.id[1]}, m.Store();
         },
         {0, 1, 2, 75, 5, 0, 0},
         {1, 0},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"an id put first in Hourly",
         [](LogMoves& m) {
             m.slots.Get(0)->ids = {m.id[3], m.id[0], m.id[1], m.id[2]}, m.Store();
         },
         {0, 1, 2, 75, 5, 0, 0},
         {1, 0},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"Hourly's ids and rows at once",
         [](LogMoves& m) {
             m.slots.Get(0)->ids = {m.id[2], m.id[0]}, m.Move({1}, true), m.Store();
         },
         {0, 1, 2, 75, 5, 0, 0},
         {1, 0},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"Hourly imported from another setup",
         [](LogMoves& m) {
             m.Import(0, "Hourly", {m.id[2], m.id[0]});
         },
         {0, 1, 2, 75, 5, 0, 0},
         {1, 0},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
    };
    for (const Case& c : cases)
    {
        LogMoves m;
        zemMessageRecorder boxes;
        c.act(m);
        EXPECT_EQ(c.serial, Refs(m.serial)) << c.road;
        EXPECT_EQ(c.tcp, Refs(m.tcp)) << c.road;
        EXPECT_EQ(c.s1, Ids(m.s1)) << c.road;
        EXPECT_EQ(c.emulated, Starts(m.s1->emuLogs[0])) << c.road;
        EXPECT_EQ(c.s2, Ids(m.s2)) << c.road;
        EXPECT_EQ(c.told, boxes.Boxes().size()) << c.road;
    }
}
} // namespace zemLogMovesTest
