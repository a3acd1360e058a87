/*
 * Checks how a ring of recorded samples is put in time order, bounds-checked and decoded. The ring
 * fills downwards: until it is full, the samples sit at its top end; once full, the index names
 * the newest element and the oldest lies just below it, wrapping from 0 to the top. Feed walks
 * that order and passes each four-byte element to a recording, which must already have its threads
 * set and its old data cleared.
 */
#include <gtest/gtest.h>

#include "diagnostics/zemProcessMonData.h"
#include "diagnostics/zemProcessMonRing.h"

namespace R = zemProcessMonRing;

namespace
{
// Ring elements in feed order (buffer positions turned back into elements).
std::vector<uint32_t> Elements(uint32_t capacity, uint32_t count, uint32_t index)
{
    std::vector<uint32_t> out;
    for (uint32_t i : R::FeedOrder(capacity, count, index))
        out.push_back(R::FirstElement(capacity, count) + i);
    return out;
}
} // namespace

TEST(zemProcessMonRing, FeedOrder_OldestFirst)
{
    // With 3 of 262144 elements used, only the top three count, highest first, and index 5 has no
    // effect on the order.
    EXPECT_EQ((std::vector<uint32_t>{262143, 262142, 262141}), Elements(262144, 3, 5));

    // Full ring with its newest element at 10: the order runs 9 down to 0, then 99 down to 10.
    const auto wrapped = Elements(100, 100, 10);
    ASSERT_EQ(100u, wrapped.size());
    std::vector<uint32_t> expected;
    for (uint32_t i = 10; i-- > 0;)
        expected.push_back(i);
    for (uint32_t i = 100; i-- > 10;)
        expected.push_back(i);
    EXPECT_EQ(expected, wrapped);

    EXPECT_TRUE(Elements(64, 0, 0).empty());
    EXPECT_EQ((std::vector<uint32_t>{3, 2, 1, 0}), Elements(4, 4, 0)); // newest at 0
}

TEST(zemProcessMonRing, IsSound_BoundsEveryFigureByTheBlock)
{
    struct Case
    {
        uint32_t capacity, count, index;
        bool sound;
    } cases[] = {
        {262144, 3, 0, true},
        {262144, 262144, 262143, true},
        {262144, 262145, 0, false},      // count above capacity
        {262144, 262144, 262144, false}, // index at capacity
        {262145, 10, 0, false},          // capacity above the block
        {0xFFFFFFFF, 0xFFFFFFFF, 0, false},
        {10, 0, 9, true},
        {0, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.sound, R::IsSound(c.capacity, c.count, c.index)) << c.capacity << " " << c.count << " " << c.index;
}

TEST(zemProcessMonRing, Feed_DecodesBigEndianWordsInRingOrder)
{
    // Wrapped ring of 3 at index 1: feed order 0, 2, 1.
    const uint8_t buffer[] = {
        0x41, 0x07, 0x00, 0x10, // element 0: start, thread 1, value 7, stamp 16
        0x81, 0x00, 0x00, 0x30, // element 1: stop, thread 1, stamp 48 (newest)
        0x3F, 0x02, 0x00, 0x20, // element 2: marker, thread 63, value 2, stamp 32
    };
    zemProcessRecording recording;
    recording.SetThreads({{"main", 1}});
    recording.ClearData();
    R::Feed(recording, buffer, 3, 3, 1);
    recording.Recalc();
    // Thread 63 was never named, so it gets a lane of its own, which sorts before "main" because
    // upper case comes first.
    ASSERT_EQ(2u, recording.GetThreads().size());
    const auto& unknown = *recording.GetThreads()[0];
    const auto& main = *recording.GetThreads()[1];
    EXPECT_EQ("Unknown[63]", unknown.name);
    ASSERT_EQ(1u, unknown.activities.size());
    ASSERT_EQ(1u, unknown.activities[0]->markers.size());
    // Times count from the oldest stamp, 16: the marker at 32 lands on 16 and the stop at 48 on
    // 32.
    EXPECT_EQ(16u, unknown.activities[0]->markers[0].time);
    EXPECT_EQ(2, unknown.activities[0]->markers[0].value);
    ASSERT_EQ(1u, main.activities.size());
    EXPECT_EQ(0u, main.activities[0]->start);
    EXPECT_EQ(32u, main.activities[0]->end);
    EXPECT_EQ(32u, recording.GetLatestTime());
}
