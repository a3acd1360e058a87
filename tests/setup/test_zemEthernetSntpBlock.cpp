/*
 * Checks the SNTP inner block of an Ethernet port: 25 single values followed by a table of four
 * server addresses. One test compares the image bytes with a hand-built payload, the others write
 * and read setup file sections in both file forms. They show that the table has four slots in
 * image and file, whatever the server count says.
 */
#include <gtest/gtest.h>

#include "setup/zemEthernetSntpBlock.h"
#include "zemEthernetTestSupport.h"

namespace
{
using Sntp = zemEthernetBlock::zemSntpBlock;

class EthernetSntpTest : public zemEthernetTest
{
protected:
    // The static_cast does no type check, so this relies on the inner block found under "SNTP"
    // being of that type.
    Sntp* SntpOf(zemEthernetBlock& port) { return static_cast<Sntp*>(port.FindInnerBlock("SNTP", 0)); }
};

// Widths of the single values in payload order.
const int kWidths[Sntp::SETTING_COUNT] = {1, 2, 4, 4, 2, 2, 4, 4, 2, 4, 2, 4, 2, 2, 2, 4, 4, 2, 4, 4, 4, 4, 2, 4, 1};
} // namespace

TEST_F(EthernetSntpTest, Payload_EveryValueInOrderThenFourServers)
{
    auto port = NewPort();
    Sntp* sntp = SntpOf(*port);
    Bytes expected;
    for (int i = 0; i < Sntp::SETTING_COUNT; ++i)
    {
        // Distinct bytes per value so that a swapped order or width shows.
        const uint32_t value = 0x01010101u * uint32_t(i + 1);
        sntp->SetSetting(Sntp::Setting(i), value);
        // The value repeats one byte, so a narrower field shows the same pattern: value 5 is
        // 0x05050505 and takes two bytes, 05 05.
        zemPutBE(expected, value, kWidths[i]);
    }
    // The loop left 25 in the server count, the last single byte. With 2 set instead, the four
    // addresses that follow show that the count does not shorten the table.
    sntp->SetSetting(Sntp::NUM_SERVERS, 2);
    expected[expected.size() - 1] = 2;
    for (size_t s = 0; s < Sntp::SERVER_COUNT; ++s)
    {
        sntp->SetServerAddress(s, 0xA0000000u + uint32_t(s));
        zemPutBE(expected, 0xA0000000u + s, 4);
    }
    ASSERT_EQ(expected.size(), 90u);
    const Bytes image = Image(*port);
    EXPECT_EQ(InnerBytes(image, 10, 90), expected);

    auto back = NewPort();
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_TRUE(SntpOf(*back)->IsEqual(sntp));
    // Slot 3 lies beyond the count of 2, yet changing it must make the blocks unequal, and copying
    // must restore it.
    SntpOf(*back)->SetServerAddress(3, 0);
    EXPECT_FALSE(SntpOf(*back)->IsEqual(sntp));
    SntpOf(*back)->CopyFrom(sntp);
    EXPECT_TRUE(SntpOf(*back)->IsEqual(sntp));
}

TEST_F(EthernetSntpTest, File_FourServerKeywordsWhateverTheCount)
{
    auto port = NewPort();
    SntpOf(*port)->SetSetting(Sntp::NUM_SERVERS, 2);
    SntpOf(*port)->SetServerAddress(1, 0x0A000001);
    SntpOf(*port)->SetSetting(Sntp::MAX_ROOT_DISPERSION, 0x7FFFFFFF);
    const wxString path = WriteFile(0, [&](zemFileOut& out) { port->GetInnerBlock(10)->DoWriteFile(out); });
    const Bytes text = zemReadBytes(path);
    const std::string content(text.begin(), text.end());
    // One keyword a line; the multicast and manycast keys contain the word too.
    size_t count = 0;
    // The newline before and the blank after the word make the search match the whole keyword at
    // the start of a line.
    for (size_t at = content.find("\nSERVERADDR "); at != std::string::npos; at = content.find("\nSERVERADDR ", at + 1))
        ++count;
    EXPECT_EQ(count, 4u);
    for (int mode : {0, 1})
    {
        auto back = NewPort();
        EXPECT_TRUE(FileRoundTrip(mode, *port, *back));
        EXPECT_TRUE(SntpOf(*back)->IsEqual(SntpOf(*port))) << mode;
    }
}

TEST_F(EthernetSntpTest, Section_ServerAddressesFillTheTableInOrder)
{
    // Three addresses leave the last slot at 0. Six are more than the table holds: the last two
    // are dropped without an error, and reading goes on with PORT.
    for (int servers : {3, 6})
        for (int mode : {0, 1})
        {
            SCOPED_TRACE(wxString::Format("%d servers, form %d", servers, mode));
            auto port = NewPort();
            ReadSection(mode, *port, [&](zemFileOut& out) {
                out.WriteKey("BLOCK");
                out.WriteKey("SNTP");
                for (int s = 0; s < servers; ++s)
                    out.WriteKeyUInt32("SERVERADDR", 0xC0000001u + uint32_t(s));
                out.WriteKeyUInt16("PORT", 1123);
                out.WriteKey("ENDSNTP");
                out.WriteKey("BLOCK");
                out.WriteKey("WND");
                out.WriteKeyUInt16("PORT", 1);
                out.WriteKey("ENDWND");
                out.WriteKey("_BLOCK_DATA_END");
            });
            EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
            Sntp* sntp = SntpOf(*port);
            for (int s = 0; s < 4; ++s)
                EXPECT_EQ(sntp->GetServerAddress(size_t(s)), s < servers ? 0xC0000001u + uint32_t(s) : 0u) << s;
            EXPECT_EQ(sntp->GetSetting(Sntp::PORT), 1123u);
            auto defaults = NewPort();
            // Port 1 in the WND section is what makes inner block 2 differ from a new one; had the
            // reader lost its place after the extra addresses, the block would still hold its
            // defaults.
            EXPECT_FALSE(port->GetInnerBlock(2)->IsEqual(defaults->GetInnerBlock(2))) << "the next section was read";
        }
}
