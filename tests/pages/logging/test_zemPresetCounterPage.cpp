#include <gtest/gtest.h>

#include "pages/logging/zemPresetCounterPage.h"

namespace
{
constexpr uint64_t High(uint32_t word)
{
    return uint64_t(word) << 32;
}

// Ids tied to a kind of stream show only where the stream's mask names it.
TEST(zemPresetCounterPageTest, CounterShown_StreamKindBitsNeedTheMask)
{
    const struct
    {
        uint64_t flags, include;
        bool shown;
    } cases[] = {
        {High(0x05310000) | 0x3, High(0x00200000), true}, // a gas ultrasonic counter on such a stream
        {High(0x05310000), 0, false},                     // on a stream of another type
        {High(0x00010000), High(0x00200000), false},      // a kind bit the mask lacks
        {High(0x20000000), High(0x20000000), true},
        {0x3, 0, true},              // no kind bits: every stream
        {High(0x00020000), 0, true}, // a high-word bit outside the kinds
    };
    for (const auto& c : cases)
        EXPECT_EQ(zemCounterShown(c.flags, c.include), c.shown) << std::hex << c.flags << " / " << c.include;
}

TEST(zemPresetCounterPageTest, StatesAndQuantities_InThePagesOrder)
{
    EXPECT_STREQ(zemCounterStates[0].title, "Positive Unhaltable");
    EXPECT_STREQ(zemCounterStates[3].code, "pos_mmV_");
    EXPECT_STREQ(zemCounterStates[7].title, "Negative Maintenance");
    EXPECT_STREQ(zemCounterStates[7].code, "neg_mmV_");
    EXPECT_STREQ(zemCounterQuantities[0], "pulses");
    EXPECT_STREQ(zemCounterQuantities[9], "Mc");
}
} // namespace
