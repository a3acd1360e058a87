/*
 * Checks how a version number held in a 32-bit word is built, printed and compared. A raw value
 * goes in with a form that says where its major and minor parts sit, and text, accessors and
 * comparisons then agree on one layout with the major in the top byte.
 */
#include <gtest/gtest.h>

#include "common/plugin/zemVersionNumber.h"

TEST(zemVersionNumber, Construction_FormsAndFormat)
{
    struct Case
    {
        uint32_t value;
        // Form 0 takes four bytes, major first; form 1 takes major and minor from the two low
        // bytes; form 2 takes them from the two nibbles of the low byte, so 0x19 gives 1 and 9.
        int form;
        const char* text;
    } cases[] = {
        {0x0109, 1, "1.9.0.0"},
        {0x19, 2, "1.9.0.0"},
        {0x00090000, 0, "0.9.0.0"},
        {0x01020304, 0, "1.2.3.4"},
        {0xFFFFFFFF, 0, "255.255.255.255"},
        // Bits above the used ones are ignored.
        {0xABCD0109, 1, "1.9.0.0"},
        {0xABCDEF19, 2, "1.9.0.0"},
        {0xFFFF, 1, "255.255.0.0"},
    };
    for (const Case& c : cases)
    {
        const zemVersionNumber v(c.value, c.form);
        EXPECT_EQ(v.Format(false), c.text) << std::hex << c.value << " form " << c.form;
        EXPECT_EQ(v.Format(true), c.text);
    }
    const zemVersionNumber v(0x01020304);
    EXPECT_EQ(v.GetMajor(), 1u);
    EXPECT_EQ(v.GetMinor(), 2u);
    EXPECT_EQ(v.GetBuild(), 3u);
    EXPECT_EQ(v.GetRevision(), 4u);
    EXPECT_EQ(v.GetValue(), 0x01020304u);
}

TEST(zemVersionNumber, Format_ZeroIsEmptyOnlyWhenAsked)
{
    EXPECT_EQ(zemVersionNumber().Format(false), "0.0.0.0");
    EXPECT_EQ(zemVersionNumber().Format(true), "");
    EXPECT_EQ(zemVersionNumber(1).Format(true), "0.0.0.1");
}

TEST(zemVersionNumber, Compare_ByteByByteAsUnsignedWords)
{
    const zemVersionNumber two(0x02000000);
    const zemVersionNumber below(0x01FFFFFF); // 1.255.255.255
    EXPECT_TRUE(two > below);
    EXPECT_TRUE(two >= below);
    EXPECT_FALSE(two < below);
    EXPECT_FALSE(two <= below);
    EXPECT_TRUE(two != below);
    EXPECT_FALSE(two == below);

    // A signed comparison would put 128.0.0.0 below 127.255.255.255.
    const zemVersionNumber high(0x80000000);
    EXPECT_TRUE(high > zemVersionNumber(0x7FFFFFFF));
    EXPECT_TRUE(high > 0x7FFFFFFFu);
    EXPECT_TRUE(high >= 0x80000000u);
    EXPECT_TRUE(high <= 0x80000000u);
    EXPECT_TRUE(high == 0x80000000u);
    EXPECT_TRUE(high != 0x80000001u);
    EXPECT_TRUE(high < 0x80000001u);
    EXPECT_TRUE(zemVersionNumber(0x0109, 1) == zemVersionNumber(0x19, 2));
}

TEST(zemVersionNumber, IsCompatible_IgnoresOnlyTheRevision)
{
    const zemVersionNumber v(0x01020304);
    // Only the low byte differs here, 4 against 9; a change in build, minor or major breaks
    // compatibility below.
    EXPECT_TRUE(v.IsCompatible(zemVersionNumber(0x01020309)));
    EXPECT_TRUE(v.IsCompatibleValue(0x010203FF));
    EXPECT_FALSE(v.IsCompatible(zemVersionNumber(0x01020404)));
    EXPECT_FALSE(v.IsCompatibleValue(0x01030304));
    EXPECT_FALSE(v.IsCompatibleValue(0x02020304));
}
