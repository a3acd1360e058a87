/*
 * Checks the texts shown for stored serial port codes, the order of the entries offered for
 * choice, and that two separate sources of these names agree. Baud rates are stored as the rate
 * itself, while parity, stop bits and word size are small codes with "Unknown" for values outside
 * their range.
 */
#include <gtest/gtest.h>

#include "setup/zemSerialSettingNames.h"
#include "ui/controls/zemSerialSettings.h"

TEST(zemSerialSettings, Names_OfStoredCodes)
{
    // From 19200 on the text changes to kbps with one decimal. In single precision 20.05 lies just
    // below the rounding point and 20.45 just above it, which gives 20.0 and 20.5.
    const struct
    {
        uint32_t rate;
        const char* text;
    } rates[] = {{0, "0 bps"},           {300, "300 bps"},     {9600, "9600 bps"},
                 {19199, "19199 bps"},   {19200, "19.2 kbps"}, {38400, "38.4 kbps"},
                 {115200, "115.2 kbps"}, {20050, "20.0 kbps"}, {20450, "20.5 kbps"}};
    for (const auto& c : rates)
        EXPECT_EQ(zemSerialSettings::GetBaudRateName(c.rate), c.text) << c.rate;

    const char* const parity[] = {"None", "Even", "Odd", "Mark", "Space", "Unknown", "Unknown"};
    for (uint8_t code = 0; code < 7; ++code)
        EXPECT_EQ(zemSerialSettings::GetParityName(code), parity[code]) << int(code);
    EXPECT_EQ(zemSerialSettings::GetParityName(255), "Unknown");
    EXPECT_EQ(zemSerialSettings::GetStopBitsName(0), "1 Stop bit");
    EXPECT_EQ(zemSerialSettings::GetStopBitsName(1), "2 Stop bits");
    EXPECT_EQ(zemSerialSettings::GetStopBitsName(2), "Unknown");
    EXPECT_EQ(zemSerialSettings::GetWordSizeName(0), "7 bits");
    EXPECT_EQ(zemSerialSettings::GetWordSizeName(1), "8 bits");
    EXPECT_EQ(zemSerialSettings::GetWordSizeName(2), "Unknown");
}

TEST(zemSerialSettings, Entries_InListOrderWithTheirCodes)
{
    // Joins text and code, as in "Odd=2", so one comparison covers order, wording and code.
    auto texts = [](const std::vector<zemSerialSettings::Entry>& entries) {
        std::vector<wxString> out;
        for (const auto& e : entries)
            out.push_back(wxString::Format("%s=%u", e.text, e.code));
        return out;
    };
    // Odd lists before Even and Space before Mark, against their codes.
    EXPECT_EQ(texts(zemSerialSettings::ParityEntries()),
              (std::vector<wxString>{"None=0", "Odd=2", "Even=1", "Space=4", "Mark=3"}));
    // The list ends at 38400, though higher rates such as 115200 still have a name.
    EXPECT_EQ(texts(zemSerialSettings::BaudRateEntries()),
              (std::vector<wxString>{"300 bps=300", "600 bps=600", "1200 bps=1200", "2400 bps=2400", "4800 bps=4800",
                                     "9600 bps=9600", "19.2 kbps=19200", "38.4 kbps=38400"}));
    EXPECT_EQ(texts(zemSerialSettings::StopBitsEntries()), (std::vector<wxString>{"1 Stop bit=0", "2 Stop bits=1"}));
    EXPECT_EQ(texts(zemSerialSettings::WordSizeEntries()), (std::vector<wxString>{"7 bits=0", "8 bits=1"}));
}

TEST(zemSerialSettings, Names_TheBlocksPrintEveryCodeAsThePageShowsIt)
{
    // Regression: the blocks' printout kept a copy of these texts that rounded otherwise.
    for (uint32_t rate = 0; rate <= 400000; rate += 25)
        ASSERT_EQ(zemSerialSettings::GetBaudRateName(rate), zemSerialSettingNames::GetBaudRateName(rate)) << rate;
    // 16777217 is 2^24 + 1, the first whole number that a float cannot hold; the other two are the
    // top of the 32-bit range and its highest bit alone.
    for (uint32_t rate : {0xFFFFFFFFu, 0x80000000u, 16777217u})
        EXPECT_EQ(zemSerialSettings::GetBaudRateName(rate), zemSerialSettingNames::GetBaudRateName(rate)) << rate;
    // The counter is wider than the code: a uint8_t would wrap from 255 to 0 and the loop would
    // not end.
    for (unsigned code = 0; code < 256; ++code)
    {
        EXPECT_EQ(zemSerialSettings::GetParityName(uint8_t(code)), zemSerialSettingNames::GetParityName(uint8_t(code)));
        EXPECT_EQ(zemSerialSettings::GetStopBitsName(uint8_t(code)),
                  zemSerialSettingNames::GetStopBitsName(uint8_t(code)));
        EXPECT_EQ(zemSerialSettings::GetWordSizeName(uint8_t(code)),
                  zemSerialSettingNames::GetWordSizeName(uint8_t(code)));
    }
}
