/*
 * Checks which texts zemParseIpAddressField takes as one decimal field, and the value it gives for
 * those.
 */
#include <gtest/gtest.h>

#include "ui/controls/zemIPAddressCtrl.h"

TEST(zemIPAddressCtrl, ParseField_DecimalUpTo255)
{
    // 4294967297 is 2^32 + 1, which would pass as 1 if the parser let it wrap in 32 bits.
    const struct
    {
        const char* text;
        bool valid;
        uint32_t value;
    } cases[] = {
        {"0", true, 0},    {"255", true, 255}, {"192", true, 192}, {"+12", true, 12}, {"  7", true, 7},
        {"007", true, 7},  {"256", false, 0},  {"-1", false, 0},   {"-0", false, 0},  {"", false, 0},
        {" ", false, 0},   {"12a", false, 0},  {"1 2", false, 0},  {"+", false, 0},   {"4294967297", false, 0},
        {"1.5", false, 0}, {"0x1", false, 0},
    };
    for (const auto& c : cases)
    {
        // No case expects 99, so a success that leaves the value unwritten is noticed.
        uint32_t value = 99;
        EXPECT_EQ(zemParseIpAddressField(c.text, &value), c.valid) << c.text;
        if (c.valid)
        {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}
