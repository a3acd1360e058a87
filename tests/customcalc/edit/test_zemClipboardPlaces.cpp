// A copy of a sheet's Log Data and RW-buffer blocks on the clipboard across
// a store of the Data Logs or R/W Buffers page before it is pasted: the
// blocks hold positions in the log's ids and the buffer's columns.
#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "customcalc/zemCustomCalcBlock.h"
#include "setup/zemListMove.h"
#include "setup/zemSetupData.h"
#include "zemClipboardFixture.h"
#include "zemDictionaryTestUnit.h"
#include "zemTestSupport.h"

namespace zemClipboardPlacesTest
{
// The sheet holds the Log Data block of "Hourly" at A1 (ids 0, 1, 2 of the
// log) and the RW-buffer block of "Gains" (buffer 3) at F1 (columns 0, 1);
// its setup holds the sheet as the page stored it.
class ClipboardPlaces : public zemClipboardFixture
{
protected:
    ClipboardPlaces()
    {
        PlaceLog("A1", "Hourly", 2, {0, 1, 2});
        PlaceRWBuf("F1", "Gains", 3, 2, {0, 1});
        StoreSheet(setup);
        clipboard.CopySelection(Select("A1:G4"), false);
        bytes = zemCustomCalcClipboardBuffer::BuildBuffer(
            sheet, nullptr, clipboard.CopyList(), clipboard.GetCopyOriginColumn(), clipboard.GetCopyOriginRow());
    }
    void StoreSheet(zemSetupData& into)
    {
        auto* block = dynamic_cast<zemCustomCalcBlock*>(into.CreateBlock(zemMakeTag("CCAL")));
        block->name = "Sheet";
        block->logBlocks = sheet.LogBlocks();
        block->rwBufBlocks = sheet.RWBufBlocks();
        ASSERT_TRUE(into.AddBlock(block));
    }

public:
    // A store of a page that says where the entries of a list went.
    void Store(zemSetupData& in, zemListChange::List list, const char* name, std::vector<int> origins, size_t oldSize)
    {
        zemListChange change;
        change.list = list;
        change.name = name;
        change.number = 3;
        change.move = zemListMove::FromOrigins(origins, oldSize);
        zemFollowListChanges(in, {change});
    }
    // What a paste reads from the clipboard: the log block's ids, the buffer block's columns.
    std::pair<std::vector<uint16_t>, std::vector<uint16_t>> Pasted()
    {
        std::vector<zemCustomCalcCell> cells;
        std::vector<zemCustomCalcLogBlock> logs;
        std::vector<zemCustomCalcRWBufBlock> rws;
        EXPECT_TRUE(zemCustomCalcClipboardBuffer::ParseBuffer(bytes.data(), bytes.size(), cells, logs, rws));
        return {logs.empty() ? std::vector<uint16_t>() : logs[0].ids,
                rws.empty() ? std::vector<uint16_t>() : rws[0].columnList};
    }

    zemDictionaryTestUnit unit{false};
    zemSetupData setup{&unit};
    zemDictionaryTestUnit otherUnit{false};
    zemSetupData other{&otherUnit};
    std::vector<uint8_t> bytes;
};

// One instance per road.
struct FreshPlaces : ClipboardPlaces
{
    void TestBody() override {}
};

struct PasteRoad
{
    const char* name;
    std::function<void(ClipboardPlaces&)> store;
    std::vector<uint16_t> ids;     // the pasted log block's
    std::vector<uint16_t> columns; // the pasted buffer block's
};
} // namespace zemClipboardPlacesTest

using namespace zemClipboardPlacesTest;

// Used to go wrong: the copy kept the places it had when it was made, so the
// pasted block read other ids or columns than the copied one.
TEST(ClipboardPlacesTest, Table_APasteReadsWhatTheCopyRead)
{
    using List = zemListChange::List;
    const PasteRoad roads[] = {
        {"nothing stored", [](ClipboardPlaces&) {}, {0, 1, 2}, {0, 1}},
        // The log's first id moved last, the others up.
        {"the log's ids moved",
         [](ClipboardPlaces& f) {
             f.Store(f.setup, List::LogIds, "Hourly", {1, 2, 0}, 3);
         },
         {2, 0, 1},
         {0, 1}},
        // The log's second id went: its place reads past the log's ids.
        {"an id of the log deleted",
         [](ClipboardPlaces& f) {
             f.Store(f.setup, List::LogIds, "Hourly", {0, 2}, 3);
         },
         {0, 0xFFFF, 1},
         {0, 1}},
        {"another log's ids moved",
         [](ClipboardPlaces& f) {
             f.Store(f.setup, List::LogIds, "Daily", {1, 0}, 2);
         },
         {0, 1, 2},
         {0, 1}},
        {"the buffer's columns moved",
         [](ClipboardPlaces& f) {
             f.Store(f.setup, List::BufferColumns, "Gains", {1, 0}, 2);
         },
         {0, 1, 2},
         {1, 0}},
        {"the log's ids moved twice",
         [](ClipboardPlaces& f) {
             f.Store(f.setup, List::LogIds, "Hourly", {1, 2, 0}, 3);
             f.Store(f.setup, List::LogIds, "Hourly", {-1, 0, 1, 2}, 3);
         },
         {3, 1, 2},
         {0, 1}},
        // A cut leaves the block on the stored sheet, marked deleted.
        {"the block cut, then the log's ids moved",
         [](ClipboardPlaces& f) {
             dynamic_cast<zemCustomCalcBlock*>(f.setup.FindBlock(zemMakeTag("CCAL")))->logBlocks[0].deleted = 1;
             f.Store(f.setup, List::LogIds, "Hourly", {1, 2, 0}, 3);
         },
         {2, 0, 1},
         {0, 1}},
        // The copy came from this unit's sheet; another unit's store leaves it.
        {"a log of that name in another unit's setup moved",
         [](ClipboardPlaces& f) {
             f.Store(f.other, List::LogIds, "Hourly", {1, 2, 0}, 3);
         },
         {0, 1, 2},
         {0, 1}},
    };
    for (const PasteRoad& road : roads)
    {
        SCOPED_TRACE(road.name);
        FreshPlaces f;
        road.store(f);
        EXPECT_EQ(f.Pasted().first, road.ids);
        EXPECT_EQ(f.Pasted().second, road.columns);
    }
}

// The copy across a seeded run of stores of the log's ids and of the
// buffer's columns (moved, deleted, new ones) and of other lists: each pasted
// place reads the id or column it read when it was copied, or past the list's
// end once that went.
TEST(ClipboardPlacesTest, Sweep_APasteReadsWhatTheCopyReadAcrossEveryStore)
{
    FreshPlaces f;
    std::mt19937 random(20260614);
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
    // A list by who its entries are, and what the copy's places read.
    struct Held
    {
        zemListChange::List list;
        const char* name;
        std::vector<int> entries;
        std::vector<int> copied;
    };
    Held held[] = {{zemListChange::List::LogIds, "Hourly", {100, 101, 102}, {100, 101, 102}},
                   {zemListChange::List::BufferColumns, "Gains", {200, 201}, {200, 201}}};
    int made = 300;
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE(round);
        switch (pick(4))
        {
        case 0: { // the Data Logs or R/W Buffers page stores the list anew
            Held& h = held[pick(2)];
            std::vector<int> after = h.entries;
            std::shuffle(after.begin(), after.end(), random);
            if (after.size() > 1 && pick(3) == 0)
                after.erase(after.begin() + long(pick(after.size())));
            if (pick(3) == 0)
                after.insert(after.begin() + long(pick(after.size() + 1)), made++);
            std::vector<int> origins;
            for (int entry : after)
            {
                const auto at = std::find(h.entries.begin(), h.entries.end(), entry);
                origins.push_back(at == h.entries.end() ? -1 : int(at - h.entries.begin()));
            }
            f.Store(f.setup, h.list, h.name, origins, h.entries.size());
            h.entries = after;
            break;
        }
        case 1: // another log's, another unit's or the logs' numbers
            f.Store(f.setup, zemListChange::List::LogIds, "Daily", {1, 0}, 2);
            break;
        case 2:
            f.Store(f.other, pick(2) ? zemListChange::List::LogIds : zemListChange::List::BufferColumns,
                    pick(2) ? "Hourly" : "Gains", {2, 1, 0}, 3);
            break;
        default:
            f.Store(f.setup, zemListChange::List::DataLogs, "", {1, 0}, 2);
            break;
        }
        const auto pasted = f.Pasted();
        for (const Held& h : held)
        {
            SCOPED_TRACE(h.name);
            const std::vector<uint16_t>& places = h.list == zemListChange::List::LogIds ? pasted.first : pasted.second;
            ASSERT_EQ(places.size(), h.copied.size());
            for (size_t k = 0; k < h.copied.size(); ++k)
            {
                const auto at = std::find(h.entries.begin(), h.entries.end(), h.copied[k]);
                if (at == h.entries.end())
                    EXPECT_GE(places[k], h.entries.size()) << k;
                else
                    EXPECT_EQ(places[k], at - h.entries.begin()) << k;
            }
        }
    }
}
