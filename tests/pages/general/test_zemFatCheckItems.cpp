#include <gtest/gtest.h>

#include "ids/zemFCIdManager.h"
#include "pages/general/zemFatCheckItems.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"
#include "zemScriptBlockStandIn.h"
#include "zemTestSupport.h"

namespace
{
class zemFatCheckItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unit = new zemFlowComputer();
        unit->NewOffline(zemVersionNumber(0x00090000, 0));
    }
    void TearDown() override { unit->Release(); }
    zemSetupData& Current() { return *unit->GetSetupData(); }
    zemAdditionalDataBlock* AddBlock(zemSetupData& setup, uint8_t type, size_t items)
    {
        auto* block = dynamic_cast<zemAdditionalDataBlock*>(setup.CreateBlock(zemMakeTag("ADDD")));
        block->SetDataType(type);
        for (size_t i = 0; i < items; ++i)
            block->GetFatItems().push_back(Item(wxDateTime(1, wxDateTime::Jun, 2026, uint16_t(i), 0, 0)));
        EXPECT_TRUE(setup.AddBlock(block));
        return block;
    }
    std::unique_ptr<zemFatCheckItem> Item(const wxDateTime& moment)
    {
        auto item = std::make_unique<zemFatCheckItem>();
        zemSetFatItemMoment(*item, moment);
        auto pair = std::make_unique<zemIdValuePair>();
        pair->id = zemIdReference(64, 0);
        pair->value.SetDouble(2.5);
        item->values.push_back(std::move(pair));
        return item;
    }
    size_t AdditionalBlocks() { return Current().FindBlocks({zemMakeTag("ADDD")}).size(); }

    zemFlowComputer* unit = nullptr;
    zemScriptBlockStandIn m_calc; // registered before the unit is made, after it is released
};

TEST_F(zemFatCheckItemsTest, LoadAndStore_UseTheFirstFatBlockOnlyAndRemoveItWhenEmpty)
{
    EXPECT_TRUE(zemLoadFatItems(Current()).empty());
    zemAdditionalDataBlock* files = AddBlock(Current(), zemAdditionalDataBlock::TYPE_FILES, 0);
    zemAdditionalDataBlock* fat = AddBlock(Current(), zemAdditionalDataBlock::TYPE_FAT, 2);
    AddBlock(Current(), zemAdditionalDataBlock::TYPE_FAT, 5);
    EXPECT_EQ(zemFindFatBlock(Current()), fat);

    zemFatItemList items = zemLoadFatItems(Current());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NE(items[0].get(), fat->GetFatItems()[0].get()); // copies, nothing shared
    EXPECT_EQ(items[1]->timeDate, fat->GetFatItems()[1]->timeDate);
    ASSERT_EQ(items[1]->values.size(), 1u);
    EXPECT_EQ(items[1]->values[0]->value.GetDouble(), 2.5);

    items.pop_back();
    items[0]->values.clear(); // an item without pairs
    zemStoreFatItems(Current(), items);
    ASSERT_EQ(fat->GetFatItems().size(), 1u);
    EXPECT_TRUE(fat->GetFatItems()[0]->values.empty());
    EXPECT_EQ(m_calc.Rebuilds(), 1);
    zemStoreFatItems(Current(), {});
    EXPECT_EQ(m_calc.Rebuilds(), 2); // on every store
    EXPECT_EQ(AdditionalBlocks(), 2u);
    EXPECT_EQ(Current().FindBlocks({zemMakeTag("ADDD")})[0], files);
    EXPECT_EQ(zemFindFatBlock(Current())->GetFatItems().size(), 5u); // the next kind-2 block is now the first
}

TEST_F(zemFatCheckItemsTest, Import_ReplacesOrRemovesTheCurrentItems)
{
    zemFlowComputer* other = new zemFlowComputer();
    other->NewOffline(zemVersionNumber(0x00090000, 0));
    AddBlock(*other->GetSetupData(), zemAdditionalDataBlock::TYPE_FAT, 3);
    AddBlock(Current(), zemAdditionalDataBlock::TYPE_FAT, 1);
    zemImportFatItems(*other->GetSetupData(), Current());
    ASSERT_NE(zemFindFatBlock(Current()), nullptr);
    EXPECT_EQ(zemFindFatBlock(Current())->GetFatItems().size(), 3u);

    zemSetupBlock* theirs = zemFindFatBlock(*other->GetSetupData());
    other->GetSetupData()->RemoveBlock(theirs);
    delete theirs;
    zemImportFatItems(*other->GetSetupData(), Current());
    EXPECT_EQ(zemFindFatBlock(Current()), nullptr);
    other->Release();
}

TEST_F(zemFatCheckItemsTest, Moment_EncodesTheDateAndTakesTheCenturyFromTheClock)
{
    zemFatCheckItem item;
    zemSetFatItemMoment(item, wxDateTime(29, wxDateTime::Feb, 2028, 23, 59, 58, 370));
    EXPECT_EQ(item.timeDate, (std::array<uint8_t, 8>{58, 59, 23, 2 /* Tuesday */, 29, 2, 28, 37}));
    EXPECT_EQ(zemFatItemMoment(*unit, item), wxDateTime(29, wxDateTime::Feb, 2028, 23, 59, 58, 370));

    zemTestClock clock;
    clock.Advance((wxDateTime(1, wxDateTime::Mar, 2031) - clock.Now()).GetMilliseconds().ToLong());
    item.timeDate[6] = 5;
    item.timeDate[4] = 1;
    item.timeDate[5] = 3;
    EXPECT_EQ(zemFatItemMoment(*unit, item).GetYear(), 2005);
    item.timeDate[7] = 0xFF; // date word 0xFF...... is no date
    EXPECT_FALSE(zemFatItemMoment(*unit, item).IsValid());
}

TEST_F(zemFatCheckItemsTest, NextMoment_FollowsTheLastItemsOrStartsFromNow)
{
    const wxDateTime now(10, wxDateTime::Jul, 2026, 8, 30, 15, 640);
    const wxDateTime nowWhole(10, wxDateTime::Jul, 2026, 8, 30, 15, 0);
    const wxDateTime t0(1, wxDateTime::Jun, 2026, 10, 0, 0), t1(1, wxDateTime::Jun, 2026, 10, 20, 0);
    struct Case
    {
        const char* what;
        std::vector<wxDateTime> moments; // invalid: bytes of no date
        wxDateTime expected;
    } cases[] = {
        {"empty list", {}, nowWhole},
        {"one item", {t0}, t0 + wxTimeSpan::Hour()},
        {"later last item", {t0, t1}, t1 + wxTimeSpan::Minutes(20)},
        {"earlier last item", {t1, t0}, t0 + wxTimeSpan::Hour()},
        {"equal items", {t0, t0}, t0 + wxTimeSpan::Hour()},
        {"invalid last item", {t0, wxDateTime()}, nowWhole},
        {"invalid item before", {wxDateTime(), t1}, t1 + wxTimeSpan::Hour()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        zemFatItemList items;
        for (const wxDateTime& moment : c.moments)
        {
            items.push_back(std::make_unique<zemFatCheckItem>());
            if (moment.IsValid())
                zemSetFatItemMoment(*items.back(), moment);
            else
                items.back()->timeDate = {0, 0, 0, 0, 32, 13, 0, 0};
        }
        EXPECT_EQ(zemNextFatMoment(*unit, items, now), c.expected);
    }
}

TEST_F(zemFatCheckItemsTest, Summary_NamesTheChecksThatAreOffAndTheResumeFlag)
{
    zemFatCheckItem item;
    EXPECT_EQ(zemFatItemSummary(item), "");
    item.checkYear = false;
    EXPECT_EQ(zemFatItemSummary(item), "Ignore Year");
    item.resume = true;
    EXPECT_EQ(zemFatItemSummary(item), "Ignore Year, Resume Normal Operation");
    item.checkHour = item.checkMillisecond = false;
    EXPECT_EQ(zemFatItemSummary(item), "Ignore Hour, Ignore Millisecond, Ignore Year, Resume Normal Operation");
}
} // namespace
