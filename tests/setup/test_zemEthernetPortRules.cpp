/*
 * Checks the rules behind the Ethernet port settings in two groups. The first passes field texts
 * to the parsing and checking functions and compares the result, the stored number or the first
 * error message with a table. The second works on a setup and looks up port blocks:
 * zemFindEthernetPort adds a missing block, while zemExistingEthernetPort only looks. The last
 * test fills the setup to show what happens when nothing more can be added.
 */
#include <gtest/gtest.h>

#include "setup/zemEthernetBlock.h"
#include "setup/zemEthernetMbmaBlock.h"
#include "setup/zemEthernetMbslBlock.h"
#include "setup/zemEthernetPortRules.h"
#include "zemEthernetTestSupport.h"

namespace
{
const uint32_t kNet1 = zemMakeTag("NET1");

class zemEthernetPortRulesTest : public zemEthernetTest
{
};

TEST(zemEthernetPortRules, DecimalRange_WholeTextOnly)
{
    // Range 1 to 65535 with both edges on each side. A sign, a leading blank, a hex prefix or
    // trailing letters refuse the whole text, so "80a" does not count as 80.
    const struct
    {
        const char* text;
        bool ok;
    } cases[] = {{"0", false},   {"65536", false}, {"-1", false}, {"80a", false},  {"", false},
                 {" 80", false}, {"0x50", false},  {"1", true},   {"65535", true}, {"502", true}};
    for (const auto& c : cases)
    {
        long value = -7;
        EXPECT_EQ(zemParseDecimalRange(c.text, 1, 65535, &value), c.ok) << c.text;
        if (c.ok)
        {
            // Printing the number must give the text back, which proves that the value was stored
            // and not only accepted.
            EXPECT_EQ(wxString::Format("%ld", value), c.text);
        }
    }
}

TEST(zemEthernetPortRules, StoredNumber_NoNumberAndNoFitKeepTheStoredValue)
{
    // Regression: 65537 was stored as 1 and 256 as 0.
    EXPECT_EQ(zemStoredNumber("502", 0xFFFF, 7), 502u);
    // The largest value that fits is still taken. One step past the field's limit, as with 256 for
    // 0xFF, falls back to the third argument, and so do a negative number and an empty text. Zero
    // is an ordinary value here, unlike in the range check above.
    EXPECT_EQ(zemStoredNumber("65535", 0xFFFF, 7), 65535u);
    EXPECT_EQ(zemStoredNumber("0", 0xFF, 7), 0u);
    EXPECT_EQ(zemStoredNumber("65537", 0xFFFF, 7), 7u);
    EXPECT_EQ(zemStoredNumber("256", 0xFF, 7), 7u);
    EXPECT_EQ(zemStoredNumber("-1", 0xFF, 7), 7u);
    EXPECT_EQ(zemStoredNumber("abc", 0xFFFF, 7), 7u);
    EXPECT_EQ(zemStoredNumber("", 0xFF, 9), 9u);
}

TEST(zemEthernetPortRules, General_FirstBadFieldOnly)
{
    // The three flags stand for address, netmask and gateway, checked in that order, and the port
    // text comes last. With the flags true, true, false and port "0", two fields are bad but only
    // the gateway is reported.
    const struct
    {
        bool valid[3];
        const char* port;
        const char* message;
    } cases[] = {
        {{true, true, true}, "50000", ""},
        {{true, true, true}, "0", "Please enter a valid windows port"},
        {{true, true, true}, "65536", "Please enter a valid windows port"},
        {{true, true, true}, "-1", "Please enter a valid windows port"},
        {{true, true, true}, "80a", "Please enter a valid windows port"},
        {{true, true, true}, "", "Please enter a valid windows port"},
        {{true, true, true}, "1", ""},
        {{true, true, true}, "65535", ""},
        {{false, false, false}, "", "Please enter a valid IP Address"},
        {{true, false, false}, "0", "Please enter a valid Netmask"},
        {{true, true, false}, "0", "Please enter a valid Gateway"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zemCheckEthernetGeneral(c.valid, c.port), c.message) << c.port;
}

TEST(zemEthernetPortRules, Slave_DisabledNumbersNeedOnlyFitTheirFields)
{
    // Regression: a disabled setup took any text, and 99999 was stored as 34463.
    const struct
    {
        bool enabled;
        const char *port, *id, *message;
    } cases[] = {
        {false, "0", "0", ""},
        {false, "65535", "255", ""},
        {false, "99999", "1", "Please enter a valid modbus slave port"},
        {false, "abc", "1", "Please enter a valid modbus slave port"},
        {false, "502", "256", "Please enter a valid modbus id"},
        {false, "502", "", "Please enter a valid modbus id"},
        {true, "0", "1", "Please enter a valid modbus slave port"},
        {true, "65536", "1", "Please enter a valid modbus slave port"},
        {true, "502", "0", "Please enter a valid modbus id"},
        {true, "502", "256", "Please enter a valid modbus id"},
        {true, "0", "256", "Please enter a valid modbus slave port"},
        {true, "65535", "255", ""},
    };
    for (const auto& c : cases)
    {
        // Starts at -1 because an accepted input is expected to leave -1 there, whether the
        // function writes it or not.
        int field = -1;
        EXPECT_EQ(zemCheckModbusTcpSlave(c.enabled, c.port, c.id, &field), c.message) << c.port << " " << c.id;
        const wxString message = c.message;
        // The expected field comes from the message: -1 for none, 0 for the port and 1 for the id.
        // This works because the id message does not contain the word "port".
        EXPECT_EQ(message.empty() ? -1 : message.Contains("port") ? 0 : 1, field) << c.port << " " << c.id;
    }
}

TEST(zemEthernetPortRules, Master_MessagesInOrder)
{
    // The order is destination port, source port, timeout, address. Enabling only tightens the
    // ports, from 0 to 65535 up to 1 to 65535; the timeout may be 0 to 255 either way, and a bad
    // address is refused even for a disabled master.
    const struct
    {
        bool enabled;
        const char *port, *source, *timeout;
        bool address;
        const char* message;
    } cases[] = {
        {false, "0", "0", "0", true, ""},
        {false, "65535", "65535", "255", true, ""},
        {false, "65537", "501", "5", true, "Please enter a valid modbus dest port"},
        {false, "501", "x", "5", true, "Please enter a valid modbus src port"},
        {false, "501", "501", "256", true, "Please enter a valid modbus master timeout"},
        {false, "501", "501", "5", false, "Please enter a valid address (modbus master)"},
        {true, "501", "501", "0", true, ""},
        {true, "0", "501", "5", true, "Please enter a valid modbus dest port"},
        {true, "501", "65536", "5", true, "Please enter a valid modbus src port"},
        {true, "501", "501", "256", true, "Please enter a valid modbus master timeout"},
        {true, "501", "501", "5", false, "Please enter a valid address (modbus master)"},
        {true, "0", "0", "256", false, "Please enter a valid modbus dest port"},
        {true, "501", "0", "256", false, "Please enter a valid modbus src port"},
        {true, "501", "501", "-1", false, "Please enter a valid modbus master timeout"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zemCheckModbusTcpMaster(c.enabled, c.port, c.source, c.timeout, c.address), c.message)
            << c.port << " " << c.source << " " << c.timeout;
}

TEST_F(zemEthernetPortRulesTest, Lookup_MakesEachPortItsOwnBlock)
{
    // Port 1 is asked for first, in a setup without port 0, to show that a block is matched by its
    // port number and not by its position.
    zemEthernetBlock* second = zemFindEthernetPort(&m_setup, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPortNumber(), 1);
    // Exactly one block was made: asking for port 1 must not create port 0 along the way.
    EXPECT_EQ(m_setup.FindBlocks({kNet1, ZEM_TAG_END}).size(), 1u);
    EXPECT_EQ(zemFindEthernetPort(&m_setup, 1), second) << "found again, not made twice";

    zemEthernetBlock* first = zemFindEthernetPort(&m_setup, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetPortNumber(), 0);
    EXPECT_EQ(zemExistingEthernetPort(m_setup, 0), first);
    // The plain lookup reports a missing port as null and adds nothing.
    EXPECT_EQ(zemExistingEthernetPort(m_setup, 2), nullptr);

    // A new port's inner items hold their defaults.
    auto* slave4 = dynamic_cast<zemEthernetBlock::zemMbslBlock*>(second->FindInnerBlock("MBSL", 3));
    ASSERT_NE(slave4, nullptr);
    // Slaves count up from 501, so the fourth has 501 + 3 = 504.
    EXPECT_EQ(slave4->GetPort(), 504);
    EXPECT_EQ(slave4->GetModbusId(), 255);
    EXPECT_EQ(slave4->GetName(), "Modbus TCP/IP 4");
    EXPECT_FALSE(slave4->IsEnabled());
    auto* master1 = dynamic_cast<zemEthernetBlock::zemMbmaBlock*>(second->FindInnerBlock("MBMA", 0));
    ASSERT_NE(master1, nullptr);
    EXPECT_EQ(master1->GetTimeout(), 5);
    EXPECT_EQ(master1->GetServerPort(), 501);
    EXPECT_EQ(master1->GetSourcePort(), 501);
    EXPECT_EQ(master1->GetServerAddress(), 0u);
    EXPECT_FALSE(master1->IsEnabled());
}

TEST_F(zemEthernetPortRulesTest, Lookup_FullSetupKeepsNoBlockOutside)
{
    int added = 0;
    // Runs until the setup refuses a block. Port 7 is used so that none of the fillers can be
    // mistaken for port 1, which is looked up afterwards.
    while (true)
    {
        auto* filler = static_cast<zemEthernetBlock*>(m_setup.CreateBlock(kNet1));
        filler->SetPortNumber(7);
        if (!m_setup.AddBlock(filler))
        {
            // A refused block stays with the caller and must be deleted here; the accepted ones
            // belong to the setup.
            delete filler;
            break;
        }
        ++added;
    }
    ASSERT_EQ(added, m_setup.GetMaxBlocks() - 1) << "every slot but the end block's taken";
    bool full = false;
    // The new block finds no slot, so the result must be null with the flag set. Returning the
    // block anyway would let a user edit settings that are not part of the setup.
    EXPECT_EQ(zemFindEthernetPort(&m_setup, 1, &full), nullptr);
    EXPECT_TRUE(full);
    EXPECT_EQ(zemExistingEthernetPort(m_setup, 1), nullptr);
    EXPECT_NE(zemFindEthernetPort(&m_setup, 7, &full), nullptr) << "a port already held is still found";
    // The flag was true from the call before, so a successful lookup has to clear it and not just
    // leave it alone.
    EXPECT_FALSE(full);
}
} // namespace
