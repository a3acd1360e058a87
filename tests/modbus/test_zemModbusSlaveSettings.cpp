/*
 * Tests the strict parsing of decimal text and the Modbus id rules built on the same idea. A text
 * counts only if all of it is a decimal number within inclusive limits.
 */
#include <gtest/gtest.h>

#include "modbus/zemModbusSlaveSettings.h"

TEST(ModbusSlaveSettings, DecimalInRange_WholeDecimalNumbersOnly)
{
    // Leading zeros are accepted, but not spaces, a plus sign or a hex prefix. The twenty-digit
    // text exceeds int64_t and must fail instead of wrapping into range.
    const struct
    {
        const char* text;
        int64_t minimum, maximum;
        bool ok;
        int64_t value;
    } cases[] = {
        {"0", 0, 65535, true, 0},
        {"65535", 0, 65535, true, 65535},
        {"65536", 0, 65535, false, 0},
        {"", 0, 65535, false, 0},
        {"-1", 0, 65535, false, 0},
        {"-", -5, 5, false, 0},
        {"-5", -5, 5, true, -5},
        {"12a", 0, 65535, false, 0},
        {" 12", 0, 65535, false, 0},
        {"+12", 0, 65535, false, 0},
        {"0x10", 0, 65535, false, 0},
        {"1.5", 0, 65535, false, 0},
        {"0", 1, 65536, false, 0},
        {"65536", 1, 65536, true, 65536},
        {"0012", 0, 255, true, 12},
        {"2147483647", 0, 2147483647, true, 2147483647},
        {"99999999999999999999", 0, 2147483647, false, 0},
    };
    for (const auto& c : cases)
    {
        // Outside every expected result, so a failed parse that still wrote to `value` would show.
        int64_t value = -99;
        EXPECT_EQ(zemParseDecimalInRange(c.text, c.minimum, c.maximum, value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : -99) << c.text;
    }
}

TEST(ModbusSlaveSettings, ModbusId_0To255AndWhatASaveKeeps)
{
    uint16_t id = 7;
    EXPECT_TRUE(zemParseModbusId("255", id));
    EXPECT_EQ(id, 255);
    for (const char* bad : {"256", "-1", "12a", ""})
        EXPECT_FALSE(zemParseModbusId(bad, id)) << bad;
    // The second argument is the id to keep when the text is no valid id.
    EXPECT_EQ(zemModbusIdToStore("42", 3), 42);
    EXPECT_EQ(zemModbusIdToStore("12a", 3), 3);
    EXPECT_EQ(zemModbusIdToStore("256", 3), 3);
}
