/*
 * Checks the helper functions that turn typed text into HART numbers and turn stored alarm bits
 * and range codes into display text. The tests need no window or fixture: they pass literal inputs
 * and compare the results. The two number readers differ in strictness, since one refuses
 * unsuitable text and the other makes an address out of whatever it gets.
 */
#include <gtest/gtest.h>

#include "pages/hardware/zemHardwarePageSupport.h"

namespace
{
TEST(zemHardwarePageSupport, HartSmallNumber_WholeUnsignedTextUpToFifteen)
{
    const struct
    {
        const char* text;
        bool accepted;
        uint8_t value;
    } cases[] = {{"0", true, 0},   {"15", true, 15},  {"007", true, 7},  {"16", false, 0},
                 {"", false, 0},   {"abc", false, 0}, {"5 ", false, 0},  {" 5", false, 0},
                 {"-1", false, 0}, {"+3", false, 0},  {"1.5", false, 0}, {"99999999999999999999", false, 0}};
    for (const auto& c : cases)
    {
        // 0xEE lies outside the accepted range of 0 to 15, so a write made despite a refusal would
        // show.
        uint8_t value = 0xEE;
        EXPECT_EQ(zemReadHartSmallNumber(c.text, &value), c.accepted) << c.text;
        if (c.accepted)
            EXPECT_EQ(value, c.value) << c.text;
        else
            EXPECT_EQ(value, 0xEE) << c.text; // a refused text leaves the value alone
    }
}

TEST(zemHardwarePageSupport, HartAddress_LeadingNumberKeptToItsLowByte)
{
    // Large numbers wrap and do not saturate: 300 - 256 = 44, and the 21-digit text gives 53, its
    // value modulo 256.
    const struct
    {
        const char* text;
        uint8_t address;
    } cases[] = {{"300", 44}, {"12abc", 12}, {"abc", 0}, {"", 0},  {"-1", 255},
                 {" 7", 7},   {"+5", 5},     {"256", 0}, {"-", 0}, {"123456789012345678901", 53}};
    for (const auto& c : cases)
        EXPECT_EQ(zemReadHartAddress(c.text), c.address) << c.text;
}

TEST(zemHardwarePageSupport, AlarmEntryRows_DescribedBitsThenTheUnknownRest)
{
    const std::vector<zemAlarmBitText> bits = {{0x1, "Low"}, {0x2, "High"}, {0x4, "Fault"}};
    using Rows = std::vector<std::pair<wxString, wxString>>;
    // Bit 31 has no text of its own: one row names it alone.
    EXPECT_EQ(zemAlarmEntryRows("Pressure", 0x80000001u, bits),
              (Rows{{"Pressure", "Low"}, {" ", "Unknown: 0x80000000"}}));
    // 0x6 is 0x2 + 0x4, so two rows follow in table order; only the first carries the name.
    EXPECT_EQ(zemAlarmEntryRows("Pressure", 0x6, bits), (Rows{{"Pressure", "High"}, {" ", "Fault"}}));
    // Both undescribed bits, 0x10 and 0x20, share one row.
    EXPECT_EQ(zemAlarmEntryRows("Flow", 0x30, bits), (Rows{{"Flow", "Unknown: 0x00000030"}}));
    EXPECT_TRUE(zemAlarmEntryRows("Flow", 0, bits).empty());
}

TEST(zemHardwarePageSupport, AnalogueRangeText_NamedCodesOnly)
{
    EXPECT_EQ(zemAnalogueRangeText(0x00), "0-20 mA");
    EXPECT_EQ(zemAnalogueRangeText(0x81), "4-20 mA"); // the absolute bit is no part of the range
    EXPECT_EQ(zemAnalogueRangeText(0x05), "");
    EXPECT_EQ(zemDensityUnitClassMask(0), zemMETRIC_ID_CLASS);
    EXPECT_EQ(zemDensityUnitClassMask(1), zemIMPERIAL_ID_CLASS);
    EXPECT_EQ(zemDensityUnitClassMask(2), 0u);
}
} // namespace
