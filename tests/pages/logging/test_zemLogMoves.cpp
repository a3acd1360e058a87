/*
 * Builds a setup whose Modbus maps refer to logs by number and whose calculation sheets refer to a
 * log's ids by position, edits the logs, and checks where those references point afterwards.
 * LogMoves holds the setup, the edited slots and the list's row order; edits change slots or
 * order, and Store writes both to the setup. Import changes the setup itself, after which Load
 * must read the slots again. The table test compares exact numbers for single roads, while the
 * sweep compares meaning, taken as snapshots before and after each seeded round. Refs and Ids turn
 * the holders into plain vectors for both.
 */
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
// Expected in a sheet's ids where the id once read has left the log. It is larger than any place
// in the logs built here, so the sweep accepts it as a place past the ids.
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
    // The count is read from block.ids, since ids was moved from above. Three ids give four
    // columns.
    block.columns = uint32_t(block.ids.size()) + 1;
    block.rows = 6;
    block.deleted = deleted ? 1 : 0;
    return block;
}

// Entry i is the slot shown in row i, so this order means that nothing has moved.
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
        // Ids 9001 to 9005 are added to the unit before the logs refer to them. id[4] belongs to
        // no log at first, which leaves it free for new logs.
        for (int i = 0; i < 5; ++i)
            id.push_back(zemIdReference(t.Add(9001u + uint32_t(i))));
        t.AddLog(0, "Hourly", {id[0], id[1], id[2]});
        t.AddLog(1, "Daily", {id[0], id[3]});
        t.AddLog(2, "Weekly", {id[1]});
        t.AddLog(75, "Outside", {id[0]});

        serial = dynamic_cast<zemModbusSlaveBlock*>(t.Setup().CreateBlock(TAG_MBSL));
        // Numbers 0 to 2 name filled slots, 75 the log outside the slots, and 5 a slot that is
        // still free.
        for (uint8_t ref : {0, 1, 2, 75, 5})
            serial->GetRecords().push_back(Row(zemModbusEntry::LOG_RECORD, ref));
        // This row and the next carry 0, the same as a log row for Hourly, but lack LOG_RECORD.
        // They would change along with Hourly if a store ignored the flags.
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
        // Sheet blocks find their log by name. The deleted Hourly block must be remapped like the
        // live one, and "Nope" matches no log, so its 0 has to stay.
        s1->logBlocks = {LogData("Hourly", {0, 1, 2}), LogData("Hourly", {2}, true), LogData("Daily", {1}),
                         LogData("Nope", {0})};
        zemCustomCalcEmuLog emulated;
        emulated.logSetupName = "Hourly";
        // One start value per id of Hourly, in order. The values act as labels: after a store they
        // show which old column each setting came from.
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
        // Moving swaps rows of order and leaves the slots alone until Store. Move({1}, true) turns
        // 0, 1, 2 into 1, 0, 2, and slots.Set still takes the slot's number, not its row.
        auto swap = [&](int a, int b) { std::swap(order[size_t(a)], order[size_t(b)]); };
        if (up)
            zemGridMoveUp(selection, swap, current);
        else
            zemGridMoveDown(selection, swap, current);
    }
    void NewLog(int slot, const wxString& name, std::vector<zemIdReference> ids)
    {
        std::unique_ptr<zemLogDataInfo> log(new zemLogDataInfo());
        // The log carries its slot's number as well, since the sweep finds the slot to empty
        // through log->reference.
        log->reference = uint16_t(slot);
        log->setupName = name;
        log->ids = std::move(ids);
        slots.Set(slot, std::move(log));
    }
    // The page's store; the list then shows the slots in their new order.
    void Store()
    {
        // Store numbers the logs by row, so the old order is used up and is reset. If 1, 0, 2 were
        // kept, a second Store would swap the same two logs back.
        slots.Store(t.Setup(), order);
        order = Identity();
    }
    // A log of another setup copied over the slot by the import dialog.
    void Import(int slot, const wxString& name, std::vector<zemIdReference> ids)
    {
        zemLoggingTestUnit other;
        for (const zemIdReference& ref : id)
            other.Add(ref.GetIdNumber());
        other.AddLog(3, name, std::move(ids));
        zemImportLog part(&t.Setup(), slot);
        part.SetSource({&other.Setup(), 3});
        // The import writes straight into the setup and must move the holders itself, without a
        // Store; the table's last case relies on that. Load then picks up the result.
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
    // A log row follows its log's number, and names none (255) once its log
    // went or a new log took the free slot it named; a sheet's positions
    // follow their ids, and one whose id went points past the log's ids. The
    // sheet kept as the unit sent it cannot follow: the user is told.
    const uint16_t X = GONE;
    // Row moves leave the sheets alone, as these go by log name and place. Where Weekly rises
    // twice the order is 2, 0, 1, and Set(1, nullptr) still empties Daily's slot, so rows naming
    // 0, 1 and 2 end with 1, 255 and 0.
    const Case cases[] = {
        {"Daily moved up",
         [](LogMoves& m) { m.Move({1}, true), m.Store(); },
         {1, 0, 2, 75, 5, 0, 0},
         {0, 1},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"Hourly moved down",
         [](LogMoves& m) { m.Move({0}, false), m.Store(); },
         {1, 0, 2, 75, 5, 0, 0},
         {0, 1},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"Weekly deleted",
         [](LogMoves& m) { m.slots.Set(2, nullptr), m.Store(); },
         {0, 1, 255, 75, 5, 0, 0},
         {1, 0},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"Weekly emptied and a new log made in its row",
         [](LogMoves& m) { m.slots.Set(2, nullptr), m.NewLog(2, "Other", {m.id[4]}), m.Store(); },
         {0, 1, 255, 75, 5, 0, 0},
         {1, 0},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"a new log in the free slot 5",
         [](LogMoves& m) { m.NewLog(5, "New", {m.id[4]}), m.Store(); },
         {0, 1, 2, 75, 255, 0, 0},
         {1, 0},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"Weekly to the top and Daily deleted",
         [](LogMoves& m) { m.Move({2}, true), m.Move({1}, true), m.slots.Set(1, nullptr), m.Store(); },
         {1, 255, 0, 75, 5, 0, 0},
         {255, 1},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"stored a second time",
         [](LogMoves& m) { m.Move({1}, true), m.Store(), m.Store(); },
         {1, 0, 2, 75, 5, 0, 0},
         {0, 1},
         {hourly, {2}, {1}, {0}},
         {10, 20, 30},
         {{0, 1}},
         0},
        {"Hourly's second id deleted",
         [](LogMoves& m) {
             // Old places 0, 1, 2 become 0, gone, 1, so the deleted block's 2 turns into 1. The
             // emulated columns lose the middle one and keep 10 and 30.
             m.slots.Get(0)->ids = {m.id[0], m.id[2]}, m.Store();
         },
         {0, 1, 2, 75, 5, 0, 0},
         {1, 0},
         {{0, X, 1}, {1}, {1}, {0}},
         {10, 30},
         {{0, 1}},
         1},
        {"Hourly's third id moved up",
         [](LogMoves& m) {
             m.slots.Get(0)->ids = {m.id[0], m.id[2], m.id[1]}, m.Store();
         },
         {0, 1, 2, 75, 5, 0, 0},
         {1, 0},
         {{0, 2, 1}, {1}, {1}, {0}},
         {10, 30, 20},
         {{0, 1}},
         1},
        {"an id put first in Hourly",
         [](LogMoves& m) {
             // Each old place grows by one. The new first column has no earlier settings and gets
             // a start value of 0. Daily holds the same id, but its positions do not change.
             m.slots.Get(0)->ids = {m.id[3], m.id[0], m.id[1], m.id[2]}, m.Store();
         },
         {0, 1, 2, 75, 5, 0, 0},
         {1, 0},
         {{1, 2, 3}, {3}, {1}, {0}},
         {0, 10, 20, 30},
         {{0, 1}},
         1},
        {"Hourly's ids and rows at once",
         [](LogMoves& m) {
             // Old places 0, 1, 2 become 1, gone, 0, while Hourly's number becomes 1 in the same
             // store.
             m.slots.Get(0)->ids = {m.id[2], m.id[0]}, m.Move({1}, true), m.Store();
         },
         {1, 0, 2, 75, 5, 0, 0},
         {0, 1},
         {{1, X, 0}, {0}, {1}, {0}},
         {30, 10},
         {{0, 1}},
         1},
        {"Hourly imported from another setup",
         [](LogMoves& m) {
             // The same ids as in the case above but with no row move: the sheets change alike,
             // and log rows keep their numbers because the slot and the name stay.
             m.Import(0, "Hourly", {m.id[2], m.id[0]});
         },
         {0, 1, 2, 75, 5, 0, 0},
         {1, 0},
         {{1, X, 0}, {0}, {1}, {0}},
         {30, 10},
         {{0, 1}},
         1},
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
        if (c.told)
            EXPECT_EQ("These changed places: the ids of the data log \"Hourly\". A calculation sheet this program "
                      "cannot read is kept as the unit sent it and could not follow them: its blocks may now read "
                      "other values.",
                      boxes.Boxes()[0].message)
                << c.road;
    }
}

// The names and ids the holders reach, read by what they mean: the log in
// a slot (of two with one number the later), the first log of a name.
struct Meaning
{
    std::map<int, wxString> slot;
    std::map<wxString, std::vector<zemIdReference>> ids;

    static Meaning Of(zemSetupData& setup)
    {
        Meaning m;
        // Assignment lets the later log with a number win, while emplace keeps the first ids found
        // for a name. Swapping the two would change which log a duplicate stands for.
        for (zemLogBlock* log : zemLogBlocks(setup))
        {
            m.slot[log->reference] = log->setupName;
            m.ids.emplace(log->setupName, log->ids);
        }
        return m;
    }
    wxString At(int ref) const
    {
        const auto found = slot.find(ref);
        return ref < zemLogSlots::SLOT_COUNT && found != slot.end() ? found->second : wxString();
    }
};

// Every holder the setup has, found by what it is, after every store of a
// long seeded run of edits: a log row names the log it named (none once the
// log went, none still where it named none), a sheet's position reads the id
// it read (past the log's ids once the id went), an emulated log keeps each
// column's settings with its id, and the user hears once of a store that
// moved ids a kept sheet may read.
TEST(zemLogMoves, Sweep_EveryHolderNamesWhatItNamedBefore)
{
    LogMoves m;
    for (uint32_t n = 5; n < 16; ++n)
        m.id.push_back(zemIdReference(m.t.Add(9001u + n)));
    // A log row for every number there is, and more than one per map.
    for (int ref : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 30, 59, 60, 75, 200})
    {
        m.serial->GetRecords().push_back(Row(zemModbusEntry::LOG_RECORD, uint8_t(ref)));
        m.tcp->GetRecords().push_back(Row(zemModbusEntry::LOG_RECORD | zemModbusEntry::STATUS_BIT, uint8_t(ref)));
    }
    // The fixed seed makes a failure repeatable with the same standard library. pick(n) returns 0
    // to n - 1 and needs n of at least 1, as n - 1 would wrap for 0; callers check for empty lists
    // first.
    std::mt19937 random(20240611);
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
    // Gives new logs names that were not used before, so finding a name again after a store means
    // it is the same log.
    int named = 0;
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE(round);
        // Every sheet reads every log: each place of its ids and one past
        // them; its emulated logs tag each column's settings with the id.
        for (zemCustomCalcBlock* sheet : zemSheets(m.t.Setup()))
        {
            if (sheet->IsKeptImage())
                continue;
            sheet->emuLogs.clear();
            for (zemLogBlock* log : zemLogBlocks(m.t.Setup()))
            {
                if (round % 10 == 0)
                {
                    std::vector<uint16_t> places(log->ids.size() + 1);
                    std::iota(places.begin(), places.end(), 0);
                    // With three ids the places are 0, 1, 2 and 5; the last must come through
                    // unchanged.
                    places.back() = uint16_t(log->ids.size() + 2);
                    sheet->logBlocks.push_back(LogData(log->setupName, places, pick(2) == 0));
                }
                zemCustomCalcEmuLog emulated;
                emulated.logSetupName = log->setupName;
                for (const zemIdReference& ref : log->ids)
                {
                    zemCustomCalcEmuValueSettings s;
                    s.startValue = ref.GetIdNumber();
                    emulated.columnSettings.push_back(s);
                }
                sheet->emuLogs.push_back(emulated);
            }
        }
        // Snapshots are taken after the sheets are filled and before the edits. They are matched
        // by index later, so maps, sheets and their rows have to keep their order through a store.
        const Meaning before = Meaning::Of(m.t.Setup());
        std::vector<std::vector<int>> refs;
        for (zemModbusSlaveBase* map : zemSlaveMaps(m.t.Setup()))
            refs.push_back(Refs(map));
        std::vector<std::vector<std::vector<uint16_t>>> places;
        for (zemCustomCalcBlock* sheet : zemSheets(m.t.Setup()))
            places.push_back(Ids(sheet));

        // A few edits of the kinds the page offers, then one store.
        zemMessageRecorder boxes;
        m.Load();
        // An import is a round of its own, because it changes the setup at once and ends with
        // Load, which would discard edits waiting in slots.
        const bool import = pick(8) == 0;
        if (import)
        {
            // Starts with one id so the log is never empty, and skips duplicates: the later checks
            // look an id up by its first place.
            std::vector<zemIdReference> ids{m.id[pick(m.id.size())]};
            for (const zemIdReference& ref : m.id)
                if (pick(3) == 0 && std::find(ids.begin(), ids.end(), ref) == ids.end())
                    ids.push_back(ref);
            const int slot = int(pick(6));
            // A filled slot keeps its log's name, so the sheets have to follow the ids across the
            // import. A free slot gets a new name.
            m.Import(slot, before.At(slot).empty() ? wxString::Format("Imported%d", named++) : before.At(slot), ids);
        }
        for (int edit = int(pick(4)); !import && edit >= 0; --edit)
        {
            std::vector<int> logs;
            for (int n = 0; n < zemLogSlots::SLOT_COUNT; ++n)
                if (m.slots.Get(n))
                    logs.push_back(n);
            zemLogDataInfo* log = logs.empty() ? nullptr : m.slots.Get(logs[pick(logs.size())]);
            switch (pick(7))
            {
            case 0:
            case 1:
                m.Move({int(pick(8)), int(pick(8))}, pick(2) == 0);
                break;
            case 2:
                if (log)
                    m.slots.Set(log->reference, nullptr);
                break;
            case 3:
                m.NewLog(int(pick(10)), wxString::Format("New%d", named++), {m.id[pick(m.id.size())]});
                break;
            case 4:
                if (log && log->ids.size() > 1)
                    log->ids.erase(log->ids.begin() + long(pick(log->ids.size())));
                break;
            case 5:
                if (log && log->ids.size() > 1)
                    std::swap(log->ids[pick(log->ids.size())], log->ids[pick(log->ids.size())]);
                break;
            default:
                // Inserts the first id the log lacks, at a place from the front to the very end; a
                // log that has all ids stays as it is. Only an insert at the end leaves the older
                // places as they were.
                if (log)
                    for (const zemIdReference& ref : m.id)
                        if (std::find(log->ids.begin(), log->ids.end(), ref) == log->ids.end())
                        {
                            log->ids.insert(log->ids.begin() + long(pick(log->ids.size() + 1)), ref);
                            break;
                        }
                break;
            }
        }
        if (!import)
            m.Store();
        const Meaning after = Meaning::Of(m.t.Setup());

        size_t mapIndex = 0;
        for (zemModbusSlaveBase* map : zemSlaveMaps(m.t.Setup()))
        {
            const std::vector<int> now = Refs(map);
            for (size_t r = 0; r < now.size(); ++r)
            {
                const int was = refs[mapIndex][r];
                // Rows that are not log rows and numbers beyond the slots, such as 75, keep their
                // value. A log row that named no log, or whose log is gone, may hold any number
                // that names none now, which covers both 255 and a still free slot.
                if (!(map->GetRecords()[r]->flags & zemModbusEntry::LOG_RECORD) || was >= zemLogSlots::SLOT_COUNT)
                    EXPECT_EQ(was, now[r]) << "a row no log slot holds keeps its number";
                else if (before.At(was).empty() || !after.ids.count(before.At(was)))
                    EXPECT_TRUE(after.At(now[r]).empty()) << was << " -> " << now[r];
                else
                    EXPECT_EQ(before.At(was), after.At(now[r])) << was << " -> " << now[r];
            }
            ++mapIndex;
        }
        bool moved = false;
        for (const auto& [name, ids] : before.ids)
        {
            const auto now = after.ids.find(name);
            // A log counts as moved unless its old ids still stand, in order, at the front. A, B
            // to A, B, C is no move, as each old place reads the same id, but A, C, B is one. A
            // log that vanished is left out, so deleting it alone raises no box.
            if (now != after.ids.end() &&
                !std::equal(ids.begin(), ids.end(), now->second.begin(),
                            now->second.begin() + long(std::min(ids.size(), now->second.size()))))
                moved = true;
            if (now != after.ids.end() && now->second.size() < ids.size())
                moved = true;
        }
        size_t sheetIndex = 0;
        for (zemCustomCalcBlock* sheet : zemSheets(m.t.Setup()))
        {
            for (size_t b = 0; b < sheet->logBlocks.size(); ++b)
            {
                const zemCustomCalcLogBlock& block = sheet->logBlocks[b];
                const auto old = before.ids.find(block.name);
                const auto now = after.ids.find(block.name);
                if (old == before.ids.end() || now == after.ids.end())
                    continue; // the reference check asks what becomes of it
                for (size_t p = 0; p < block.ids.size(); ++p)
                {
                    // The place is judged against the old ids, not the new ones. With old ids A,
                    // B, C and new ids C, A, place 0 must become 1, place 1 anything from 2 up,
                    // and place 2 must become 0.
                    const uint16_t was = places[sheetIndex][b][p];
                    if (was >= old->second.size())
                        EXPECT_EQ(was, block.ids[p]) << "a place past the ids stays";
                    else if (std::find(now->second.begin(), now->second.end(), old->second[was]) == now->second.end())
                        EXPECT_GE(block.ids[p], now->second.size()) << block.name << " " << was;
                    else
                    {
                        ASSERT_LT(block.ids[p], now->second.size()) << block.name << " " << was;
                        EXPECT_EQ(old->second[was], now->second[block.ids[p]]) << block.name << " " << was;
                    }
                }
            }
            for (const zemCustomCalcEmuLog& emulated : sheet->emuLogs)
            {
                const auto now = after.ids.find(emulated.logSetupName);
                if (now == after.ids.end() || emulated.columnSettings.size() != now->second.size())
                    continue;
                // The emulated logs were rebuilt from the setup's logs before the snapshot, so
                // at() is expected to find the name. An id that is new to the log has 0 as its
                // start value.
                const std::vector<zemIdReference>& old = before.ids.at(emulated.logSetupName);
                for (size_t j = 0; j < now->second.size(); ++j)
                {
                    const bool kept = std::find(old.begin(), old.end(), now->second[j]) != old.end();
                    EXPECT_EQ(kept ? now->second[j].GetIdNumber() : 0, emulated.columnSettings[j].startValue)
                        << emulated.logSetupName << " " << j;
                }
            }
            ++sheetIndex;
        }
        EXPECT_EQ(moved ? 1u : 0u, boxes.Boxes().size());

        // Stored again without an edit, nothing moves.
        std::vector<std::vector<int>> stored;
        for (zemModbusSlaveBase* map : zemSlaveMaps(m.t.Setup()))
            stored.push_back(Refs(map));
        const std::vector<std::vector<uint16_t>> first = Ids(m.s1);
        zemMessageRecorder again;
        // Load comes first, so the second store starts from what the setup now holds rather than
        // from what the slots kept.
        m.Load();
        m.Store();
        std::vector<std::vector<int>> restored;
        for (zemModbusSlaveBase* map : zemSlaveMaps(m.t.Setup()))
            restored.push_back(Refs(map));
        EXPECT_EQ(stored, restored);
        EXPECT_EQ(first, Ids(m.s1));
        EXPECT_TRUE(again.Boxes().empty());
        // Only ASSERT-style failures set this; after a failed EXPECT the rounds go on, and
        // SCOPED_TRACE tells which round it was.
        if (HasFatalFailure())
            return;
    }
}
} // namespace zemLogMovesTest
