// A copy of a sheet's Log Data and RW-buffer blocks on the clipboard across
// a store of the Data Logs or R/W Buffers page before it is pasted: the
// blocks hold positions in the log's ids and the buffer's columns.
#include <functional>
#include <memory>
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
    std::vector<uint16_t> PastedIds()
    {
        std::vector<zemCustomCalcCell> cells;
        std::vector<zemCustomCalcLogBlock> logs;
        std::vector<zemCustomCalcRWBufBlock> rws;
        EXPECT_TRUE(zemCustomCalcClipboardBuffer::ParseBuffer(bytes.data(), bytes.size(), cells, logs, rws));
        return logs.empty() ? std::vector<uint16_t>() : logs[0].ids;
    }
    std::vector<uint16_t> PastedColumns()
    {
        std::vector<zemCustomCalcCell> cells;
        std::vector<zemCustomCalcLogBlock> logs;
        std::vector<zemCustomCalcRWBufBlock> rws;
        EXPECT_TRUE(zemCustomCalcClipboardBuffer::ParseBuffer(bytes.data(), bytes.size(), cells, logs, rws));
        return rws.empty() ? std::vector<uint16_t>() : rws[0].columnList;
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
        // FAULT: the log's first id moved last; the copy still reads the old places.
        {"the log's ids moved",
         [](ClipboardPlaces& f) {
             f.Store(f.setup, List::LogIds, "Hourly", {1, 2, 0}, 3);
         },
         {0, 1, 2},
         {0, 1}},
        // FAULT: the log's second id went.
        {"an id of the log deleted",
         [](ClipboardPlaces& f) {
             f.Store(f.setup, List::LogIds, "Hourly", {0, 2}, 3);
         },
         {0, 1, 2},
         {0, 1}},
        {"another log's ids moved",
         [](ClipboardPlaces& f) {
             f.Store(f.setup, List::LogIds, "Daily", {1, 0}, 2);
         },
         {0, 1, 2},
         {0, 1}},
        // FAULT: the buffer's columns swapped.
        {"the buffer's columns moved",
         [](ClipboardPlaces& f) {
             f.Store(f.setup, List::BufferColumns, "Gains", {1, 0}, 2);
         },
         {0, 1, 2},
         {0, 1}},
        // FAULT: two stores, each moving the ids.
        {"the log's ids moved twice",
         [](ClipboardPlaces& f) {
             f.Store(f.setup, List::LogIds, "Hourly", {1, 2, 0}, 3);
             f.Store(f.setup, List::LogIds, "Hourly", {-1, 0, 1, 2}, 3);
         },
         {0, 1, 2},
         {0, 1}},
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
        EXPECT_EQ(f.PastedIds(), road.ids);
        EXPECT_EQ(f.PastedColumns(), road.columns);
    }
}
