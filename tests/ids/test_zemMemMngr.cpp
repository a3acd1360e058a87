/*
 * Checks an object pool that builds a whole block of items at a time, gives out slots in order and
 * adds a block once the last one is used up.
 */
#include <gtest/gtest.h>

#include "ids/zemMemMngr.h"

namespace
{
struct Item
{
    // Counts built items, not those handed out: nine requests at four a block leave 12 alive.
    static int alive;
    Item() { ++alive; }
    ~Item() { --alive; }
    int payload = 0;
    // Set by the pool when it hands out the item.
    int32_t poolBlock = -1;
    int32_t poolSlot = -1;
};
int Item::alive = 0;
} // namespace

TEST(zemMemMngr, Allocate_SlotsInOrderThenNewBlocks)
{
    Item::alive = 0;
    {
        zemMemMngr<Item> pool(4);
        EXPECT_EQ(Item::alive, 4);
        for (int i = 0; i < 9; ++i)
        {
            Item* item = pool.Allocate();
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->poolBlock, i / 4);
            EXPECT_EQ(item->poolSlot, i % 4);
        }
        EXPECT_EQ(pool.GetBlockCount(), 3u);
        EXPECT_EQ(Item::alive, 12);
    }
    EXPECT_EQ(Item::alive, 0);
}

TEST(zemMemMngr, Allocate_SearchEntryBlockSize)
{
    zemMemMngr<Item> pool(102400);
    Item* item = nullptr;
    for (int i = 0; i < 102401; ++i)
        item = pool.Allocate();
    EXPECT_EQ(item->poolBlock, 1);
    EXPECT_EQ(item->poolSlot, 0);
    EXPECT_EQ(pool.GetBlockCount(), 2u);
}

TEST(zemMemoryBlock, Allocate_ExhaustedBlockIsMarkedFull)
{
    zemMemoryBlock<Item> block(3, 2);
    EXPECT_EQ(block.Allocate()->poolBlock, 3);
    EXPECT_EQ(block.Allocate()->poolSlot, 1);
    // The last slot is gone, but the block is marked full just when a further request fails.
    EXPECT_FALSE(block.IsFull());
    EXPECT_EQ(block.Allocate(), nullptr);
    EXPECT_TRUE(block.IsFull());
    EXPECT_EQ(block.GetLive(), 2);
}
