/*
 * Checks the setup block of an Ethernet port, which carries a port number and eleven inner blocks,
 * through its binary image, two file forms, comparison, audit, printing and storage in a whole
 * setup. An image is a 16-byte frame followed by a payload: port number, count, eleven 32-bit
 * offsets, then the inner payloads they point at. Tests build such payloads by hand with Concat
 * and Head, read them into a new port and compare it with another new port, whose defaults serve
 * as the yardstick. Errors land in the fixture's shared m_setup, so loops that expect failures
 * clear it for each case.
 */
#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "setup/zemEthernetHttpBlock.h"
#include "setup/zemEthernetSntpBlock.h"
#include "setup/zemEthernetTcpIpBlocks.h"
#include "zemEthernetTestSupport.h"

namespace
{
using RecordingAuditFactory = zemRecordingAuditFactory;

// Default TCP payload, 13 bytes, big-endian: the enabled flag, then address, net mask and gateway
// at four bytes each. These arrays are what a new port must write, so a changed default in an
// inner block has to be changed here as well.
const Bytes kTcp = {0x01, 0xC0, 0xA8, 0x00, 0x65, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};
// Also 13 bytes: enabled flag, two-byte port (0x1630 is 5680), four bytes of service type, four of
// fragment and two of TTL (0x0080 is 128).
const Bytes kUdp = {0x01, 0x16, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80};
// As long as the UDP payload, with 0xC350, that is 50000, as the port.
const Bytes kWnd = {0x01, 0xC3, 0x50, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80};
// Enabled, authentication, three ten-byte text fields padded with zeros and the company byte: 1 +
// 1 + 30 + 1 = 33 bytes. The fields have a fixed width, so the length of a text does not shift
// what follows it.
const Bytes kHttp = {0x01, 0x00, 'u', 's', 'e', 'r', 0,   0,   0,   0,   0,   0, 'T', 'n', '4', 'v', 'q',
                     'L',  'x',  '8', 0,   0,   'Q', 'U', 'E', 'L', 'M', 'A', 0, 0,   0,   0,   0x02};

Bytes Sntp()
{
    Bytes sntp = {0x01, 0x00, 0x7B, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80};
    // The other 77 of the 90 bytes are zero in a new port, so only the first 13 are spelled out;
    // 0x007B is port 123.
    sntp.resize(90, 0);
    return sntp;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Port number, count and table; the inner payloads follow.
Bytes Head(uint8_t port, uint16_t count, std::initializer_list<uint32_t> table)
{
    Bytes head;
    // The port number takes one byte and the count two, so a full table ends at 3 + 11 * 4 = 47,
    // where the first inner payload starts. Offsets count from the start of the payload, not of
    // the image. The count is not derived from the table, which lets a test make the two disagree.
    zemPutBE(head, port, 1);
    zemPutBE(head, count, 2);
    for (uint32_t entry : table)
        zemPutBE(head, entry, 4);
    return head;
}

// Ports made here have no class behind MBSL and MBMA, so these six inner blocks write nothing
// until a read gives them bytes, and the image of a new port stays at 225 bytes. A test that needs
// live ones declares its own zemScopedInnerBlocks before it calls NewPort.
class EthernetBlockTest : public zemEthernetTest
{
protected:
    // The Modbus inner blocks are plugged in elsewhere; here they are kept bytes.
    zemScopedInnerBlocks m_unplugged{{"MBSL", nullptr}, {"MBMA", nullptr}};
};
} // namespace

// Pins the order of the inner blocks, because the position of an inner block is also its place in
// the offset table of the image. FindInnerBlock counts from zero within one type: MBSL number 3 is
// the fourth of its kind and sits at index 3 + 3 = 6, while number 4 does not exist.
TEST_F(EthernetBlockTest, NewPort_HoldsElevenInnerBlocksFoundByTypeAndCount)
{
    auto port = NewPort();
    ASSERT_TRUE(port);
    std::vector<wxString> types;
    for (size_t i = 0; i < port->GetInnerBlockCount(); ++i)
        types.push_back(port->GetInnerBlock(i)->GetTypeName());
    EXPECT_EQ(types, (std::vector<wxString>{"TCP", "UDP", "WND", "MBSL", "MBSL", "MBSL", "MBSL", "MBMA", "MBMA", "HTTP",
                                            "SNTP"}));
    struct Case
    {
        const char* type;
        int n;
        int index; // -1: none
    } cases[] = {{"TCP", 0, 0},   {"MBSL", 0, 3}, {"MBSL", 3, 6},  {"MBSL", 4, -1}, {"MBMA", 1, 8},
                 {"SNTP", 0, 10}, {"tcp", 0, -1}, {"TCP", -1, -1}, {"XYZ", 0, -1}};
    // Names are matched with their case, so "tcp" finds nothing; a negative number and an unknown
    // type give a null pointer too.
    for (const Case& c : cases)
        EXPECT_EQ(port->FindInnerBlock(c.type, c.n), c.index < 0 ? nullptr : port->GetInnerBlock(c.index))
            << c.type << " " << c.n;
}

TEST_F(EthernetBlockTest, Image_OfNewPortIsTheTableAndTheInnerPayloads)
{
    auto port = NewPort();
    port->SetPortNumber(1);
    // The offsets add up from 47: 13 bytes of TCP lead to 60, 13 of UDP to 73, 13 of WND to 86, 33
    // of HTTP to 119, and the 90 bytes of SNTP end the payload at 209. The six inner blocks
    // without a class have no bytes yet and get entry 0 instead of an offset.
    const Bytes payload =
        Concat({Head(1, 11, {47, 60, 73, 0, 0, 0, 0, 0, 0, 86, 119}), kTcp, kUdp, kWnd, kHttp, Sntp()});
    ASSERT_EQ(payload.size(), 209u);
    EXPECT_EQ(port->GetCachedSize(), 16u + 209);

    const Bytes image = Image(*port);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), (Bytes{'N', 'E', 'T', '1'}));
    // The size at byte 4 includes the frame, 16 + 209 = 225, whereas the checksum at byte 8 covers
    // the payload alone.
    EXPECT_EQ(zemGetBE32(&image[4]), 225u);
    EXPECT_EQ(Bytes(image.begin() + 16, image.end()), payload);
    EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(payload.data(), payload.size()));

    auto back = NewPort();
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_EQ(back->GetPortNumber(), 1);
    EXPECT_TRUE(back->IsEqual(port.get()));
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));

    std::unique_ptr<zemSetupBlock> clone(port->Clone());
    ASSERT_TRUE(clone);
    EXPECT_TRUE(clone->IsEqual(port.get()));
}

// Entry 0 means that nothing is stored for that inner block, which then keeps its defaults without
// an error. UDP gets offset 47 because, with TCP absent, its bytes come straight behind the table.
// A count of 3 still leaves the port with eleven inner blocks.
TEST_F(EthernetBlockTest, Image_ZeroEntriesKeepDefaultsAndTheCountIsIgnored)
{
    // Only the UDP entry is set; the count claims 3.
    const Bytes udp = {0x00, 0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
    const Bytes image = Frame(Concat({Head(4, 3, {0, 47, 0, 0, 0, 0, 0, 0, 0, 0, 0}), udp}));
    auto port = NewPort();
    auto* tcp = static_cast<zemEthernetBlock::zemTCPIPBlock*>(port->FindInnerBlock("TCP", 0));
    tcp->SetIpAddress(0x0A000001); // a read starts from fresh defaults
    ASSERT_TRUE(port->ReadImage(image.data(), image.size()));
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
    EXPECT_EQ(port->GetPortNumber(), 4);
    EXPECT_EQ(port->GetInnerBlockCount(), 11u);

    auto defaults = NewPort();
    // Only index 1, the UDP block, may differ from a new port, so this also shows that the address
    // set on TCP above was dropped by the read.
    for (size_t i = 0; i < port->GetInnerBlockCount(); ++i)
        EXPECT_EQ(port->GetInnerBlock(i)->IsEqual(defaults->GetInnerBlock(i)), i != 1) << i;
    auto* read = static_cast<zemEthernetBlock::zemUDPBlock*>(port->FindInnerBlock("UDP", 0));
    // No two bytes of the hand-made payload are alike, so a field taken from the wrong place or in
    // the wrong byte order shows up here.
    EXPECT_EQ(read->GetEnabled(), 0);
    EXPECT_EQ(read->GetServicePort(), 0x1234);
    EXPECT_EQ(read->GetServiceType(), 0x01020304u);
    EXPECT_EQ(read->GetFragment(), 0x05060708u);
    EXPECT_EQ(read->GetTtl(), 0x090A);
}

// An offset that leaves too few bytes for its inner block must be reported with the index and type
// of that block, and it and the later ones must end up with their defaults. The result of
// ReadImage is not looked at; the last error decides.
TEST_F(EthernetBlockTest, Image_EntryOutsideThePayloadFailsThatInnerBlock)
{
    struct Case
    {
        const char* what;
        Bytes payload;
        const char* detail;
        size_t readBefore; // inner blocks read before the failure
    } cases[] = {
        {"beyond the end", Head(0, 11, {5000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "Reading ethernet block 0 (TCP) failed!",
         0},
        // 13 bytes of TCP, then a UDP entry with only 5 bytes behind it.
        {"cut short", Concat({Head(0, 11, {47, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0}), Bytes(13, 0), Bytes(5, 0)}),
         "Reading ethernet block 1 (UDP) failed!", 1},
        // Entries cut off by the end of the image count as 0.
        {"table cut off", Concat({Head(0, 11, {}), Bytes{0, 0, 0, 0, 0, 47}}), "", 0},
    };
    // In the "cut short" case the payload has 47 + 13 + 5 = 65 bytes, so UDP at offset 60 finds 5
    // of its 13 bytes. In the "table cut off" case six bytes follow the count: one whole zero
    // entry and half of the next, whose 47 must not be taken for an offset.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // m_setup outlives the cases, so an error left by the previous one would be mistaken for
        // this one's.
        m_setup.ClearError();
        const Bytes image = Frame(c.payload);
        auto port = NewPort();
        port->ReadImage(image.data(), image.size());
        wxString message;
        const wxString detail = LastErrorDetail(&message);
        EXPECT_EQ(detail, c.detail);
        if (*c.detail)
        {
            EXPECT_EQ(message, "Read failed!");
        }
        auto defaults = NewPort();
        // Inner blocks read before the failure are left out: in the "cut short" case TCP took
        // thirteen zero bytes and no longer matches its defaults.
        for (size_t i = c.readBefore; i < port->GetInnerBlockCount(); ++i)
            EXPECT_TRUE(port->GetInnerBlock(i)->IsEqual(defaults->GetInnerBlock(i))) << i;
    }
}

TEST_F(EthernetBlockTest, Image_InnerBlocksWithoutAClassKeepTheirBytes)
{
    // A second slave setup of 7 bytes between WND and HTTP, as the unit sends it.
    const Bytes slave = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03};
    // The second MBSL starts at 73 + 13 = 86 and HTTP at 93. Nothing in the payload states the
    // length 7; it shows only in the gap between these offsets. HTTP and SNTP move up by the same
    // seven bytes, from 86 and 119 to 93 and 126.
    const Bytes payload =
        Concat({Head(0, 11, {47, 60, 73, 0, 86, 0, 0, 0, 0, 93, 126}), kTcp, kUdp, kWnd, slave, kHttp, Sntp()});
    const Bytes image = Frame(payload);
    auto port = NewPort();
    ASSERT_TRUE(port->ReadImage(image.data(), image.size()));
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));

    // The payload must come back byte for byte, offsets included, so that a setup loses nothing
    // where no class understands a part of it. Comparison and Clone have to cover the kept bytes
    // as well, or a difference in them would go unnoticed.
    const Bytes written = Image(*port);
    EXPECT_EQ(Bytes(written.begin() + 16, written.end()), payload);

    auto fresh = NewPort();
    EXPECT_FALSE(fresh->IsEqual(port.get()));
    std::unique_ptr<zemSetupBlock> clone(port->Clone());
    EXPECT_TRUE(clone->IsEqual(port.get()));
}

TEST_F(EthernetBlockTest, Image_PluggedInnerClassesAreMadeByTheirCreators)
{
    // Has to come before NewPort, because a port has its inner blocks as soon as it is made. It
    // takes the place of the fixture's null creators for this test.
    zemScopedInnerBlocks plugged{{"MBSL", &zemScopedInnerBlocks::Mbsl}, {"MBMA", &zemScopedInnerBlocks::Mbma}};
    auto port = NewPort();
    auto* slave = dynamic_cast<zemProbeInnerBlock*>(port->FindInnerBlock("MBSL", 2));
    ASSERT_TRUE(slave);
    EXPECT_EQ(slave->value, 1002u);
    slave->value = 0x11223344;
    // Six inner blocks of 4 bytes more than the unplugged port.
    EXPECT_EQ(port->GetCachedSize(), 225u + 6 * 4);
    const Bytes image = Image(*port);
    // Inner index 5 is MBSL number 2, since three inner blocks stand before the first MBSL.
    EXPECT_EQ(InnerBytes(image, 5, 4), (Bytes{0x11, 0x22, 0x33, 0x44}));
    // Each entry is the previous one plus the previous inner block's size.
    const uint32_t sizes[] = {13, 13, 13, 4, 4, 4, 4, 4, 4, 33};
    // The table starts at 16 + 3 = 19 in the image, so entry i lies at 19 + 4 * i. From 47 the sum
    // reaches 47 + 3 * 13 + 6 * 4 = 110 for HTTP, 24 more than without the plugged classes.
    for (size_t i = 1; i < 11; ++i)
        EXPECT_EQ(zemGetBE32(&image[19 + 4 * i]), zemGetBE32(&image[19 + 4 * (i - 1)]) + sizes[i - 1]) << i;
    auto back = NewPort();
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_TRUE(back->IsEqual(port.get()));
}

// Sets something other than the default in TCP, UDP, WND, HTTP and SNTP first; with an untouched
// port the comparison would hold even if no key were ever read back.
TEST_F(EthernetBlockTest, File_RoundTripsInBothForms)
{
    auto port = NewPort();
    port->SetPortNumber(1);
    static_cast<zemEthernetBlock::zemTCPIPBlock*>(port->FindInnerBlock("TCP", 0))->SetGateway(0xC0A800FE);
    static_cast<zemEthernetBlock::zemUDPBlock*>(port->FindInnerBlock("UDP", 0))->SetTtl(64);
    static_cast<zemEthernetBlock::zemWinBlock*>(port->FindInnerBlock("WND", 0))->SetServicePort(50001);
    auto* http = static_cast<zemEthernetBlock::zemHttpBlock*>(port->FindInnerBlock("HTTP", 0));
    // The byte 0xE9 lies outside ASCII and has to survive both forms.
    http->SetRealm("R\xe9gion");
    http->SetAuthentication(1);
    static_cast<zemEthernetBlock::zemSntpBlock*>(port->FindInnerBlock("SNTP", 0))->SetServerAddress(3, 0x0A000007);
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        auto back = NewPort();
        ASSERT_TRUE(FileRoundTrip(mode, *port, *back));
        EXPECT_TRUE(back->IsEqual(port.get()));
        EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
    }
}

// Sections of one type are dealt out in the order they appear. The first two MBMA sections fill
// numbers 0 and 1; the third, with value 3, has no inner block left and is passed over without an
// error or an overwrite.
TEST_F(EthernetBlockTest, File_SectionsFillInnerBlocksByTypeAndCount)
{
    zemScopedInnerBlocks plugged{{"MBMA", &zemScopedInnerBlocks::Mbma}};
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        auto port = NewPort();
        port->SetPortNumber(5);
        // Set only to make the reset visible. The port number is treated differently: it keeps its
        // 5 when the section has no key for it.
        static_cast<zemEthernetBlock::zemWinBlock*>(port->FindInnerBlock("WND", 0))->SetServicePort(1);
        ReadSection(mode, *port, [](zemFileOut& out) {
            out.WriteKey("BLOCK");
            out.WriteKey("TCP");
            out.WriteKeyUInt32("IPADDRESS", 0x0A000002);
            out.WriteKey("ENDTCP");
            for (uint32_t value : {1u, 2u, 3u})
            {
                out.WriteKey("BLOCK");
                out.WriteKey("MBMA");
                out.WriteKeyUInt32("VALUE", value);
                out.WriteKey("ENDMBMA");
            }
            // A type no inner block carries, with a key the port knows inside.
            out.WriteKey("BLOCK");
            out.WriteKey("XYZ");
            // If the unknown section were not skipped as a whole, this key would turn the port
            // number from 5 into 9.
            out.WriteKeyUInt8("ETHPORT", 9);
            out.WriteKey("ENDXYZ");
            // A type name on its own opens its section too.
            out.WriteKey("UDP");
            out.WriteKeyUInt16("TTL", 7);
            out.WriteKey("ENDUDP");
            // The port's data has to end with this token; running out of data without it is the
            // error that the next test expects.
            out.WriteKey("_BLOCK_DATA_END");
        });
        EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
        EXPECT_EQ(port->GetPortNumber(), 5) << "no ETHPORT keeps the number";
        auto* tcp = static_cast<zemEthernetBlock::zemTCPIPBlock*>(port->FindInnerBlock("TCP", 0));
        EXPECT_EQ(tcp->GetIpAddress(), 0x0A000002u);
        // The TCP section names only the address, so the net mask stays at its default.
        EXPECT_EQ(tcp->GetNetmask(), 0xFFFFFF00u);
        EXPECT_EQ(static_cast<zemProbeInnerBlock*>(port->FindInnerBlock("MBMA", 0))->value, 1u);
        EXPECT_EQ(static_cast<zemProbeInnerBlock*>(port->FindInnerBlock("MBMA", 1))->value, 2u);
        EXPECT_EQ(static_cast<zemEthernetBlock::zemUDPBlock*>(port->FindInnerBlock("UDP", 0))->GetTtl(), 7);
        EXPECT_EQ(static_cast<zemEthernetBlock::zemWinBlock*>(port->FindInnerBlock("WND", 0))->GetServicePort(), 50000)
            << "a read starts from fresh defaults";
    }
}

// Each case stops the data before a token that is still needed. The error tells what was being
// looked for: the switch fails when the port expected its next key, ReadToken when a type name or
// the end of an unknown section was due.
TEST_F(EthernetBlockTest, File_BrokenSectionsReportWhereTheyBroke)
{
    const wxString switchFailed = "pFile->Switch returned -2 (zemEthernetBlock::DoReadFile)";
    const wxString emptyToken = "pFile->ReadToken returned empty token";
    struct Case
    {
        const char* what;
        std::function<void(zemFileOut&)> write;
        wxString detail;
        uint8_t portNumber;
    } cases[] = {
        {"ends after ETHPORT", [](zemFileOut& out) { out.WriteKeyUInt8("ETHPORT", 3); }, switchFailed, 3},
        {"BLOCK without a type", [](zemFileOut& out) { out.WriteKey("BLOCK"); }, emptyToken, 0},
        {"unknown type never ended",
         [](zemFileOut& out) {
             out.WriteKey("BLOCK");
             out.WriteKey("XYZ");
             out.WriteKeyUInt8("ENABLED", 1);
         },
         emptyToken, 0},
    };
    for (const Case& c : cases)
        for (int mode : {0, 1})
        {
            SCOPED_TRACE(wxString::Format("%s, form %d", c.what, mode));
            m_setup.ClearError();
            auto port = NewPort();
            ReadSection(mode, *port, c.write);
            wxString message;
            EXPECT_EQ(LastErrorDetail(&message), c.detail);
            EXPECT_EQ(message, "Internal File Error");
            // What was read before the break stays in the port: the first case keeps its 3, while
            // the others never name a number and show 0.
            EXPECT_EQ(port->GetPortNumber(), c.portNumber);
        }
}

TEST_F(EthernetBlockTest, Compare_AnyInnerSettingOrThePortNumberMakesADifference)
{
    using Change = std::function<void(zemEthernetBlock&)>;
    const Change changes[] = {
        [](zemEthernetBlock& p) { p.SetPortNumber(1); },
        [](zemEthernetBlock& p) {
            static_cast<zemEthernetBlock::zemTCPIPBlock*>(p.FindInnerBlock("TCP", 0))->SetIpAddress(0xC0A80066);
        },
        [](zemEthernetBlock& p) { static_cast<zemEthernetBlock::zemUDPBlock*>(p.FindInnerBlock("UDP", 0))->SetTtl(1); },
        [](zemEthernetBlock& p) {
            static_cast<zemEthernetBlock::zemHttpBlock*>(p.FindInnerBlock("HTTP", 0))->SetPassword("other");
        },
        [](zemEthernetBlock& p) {
            static_cast<zemEthernetBlock::zemSntpBlock*>(p.FindInnerBlock("SNTP", 0))->SetServerAddress(3, 1);
        },
    };
    // A new pair for each change keeps an earlier difference from hiding that a later one has no
    // effect. Both directions are tried because the call runs on a different object each time.
    for (size_t i = 0; i < sizeof(changes) / sizeof(changes[0]); ++i)
    {
        auto a = NewPort(), b = NewPort();
        EXPECT_TRUE(a->IsEqual(b.get()));
        changes[i](*b);
        EXPECT_FALSE(a->IsEqual(b.get())) << i;
        EXPECT_FALSE(b->IsEqual(a.get())) << i;
    }
    auto port = NewPort();
    // A block of another kind must count as different, even though it belongs to the same setup.
    zemSetupBlock other(&m_setup);
    EXPECT_FALSE(port->IsEqual(&other));

    port->SetPortNumber(1);
    RecordingAuditFactory factory;
    // The text counts ports from one, so port number 1 is reported as port 2, in a single record
    // with an empty user.
    EXPECT_EQ(port->GetAuditRecords(factory).size(), 1u);
    EXPECT_EQ(factory.texts, std::vector<wxString>{"Ethernet port 2 configuration changed."});
    EXPECT_EQ(factory.users, std::vector<wxString>{""});
}

// The texts follow the order of the inner blocks. SNTP and the Modbus inner blocks without a class
// add no text to the expected list, and the password appears only as a mask.
TEST_F(EthernetBlockTest, Print_ListsEveryInnerBlockInWhiteTables)
{
    auto port = NewPort();
    zemReportPtr report(zemReport::Create());
    port->PrintPort(*report, 0);
    EXPECT_EQ(Texts(*report), (std::vector<wxString>{"TCP/IP Setup",
                                                     "Enabled:",
                                                     "Yes",
                                                     "IP Address:",
                                                     "192.168.0.101",
                                                     "Net Mask:",
                                                     "255.255.255.0",
                                                     "Gateway:",
                                                     "0.0.0.0",
                                                     "UDP Setup",
                                                     "Enabled:",
                                                     "Yes",
                                                     "Port:",
                                                     "5680",
                                                     "Configuration Software Setup",
                                                     "Enabled:",
                                                     "Yes",
                                                     "Port:",
                                                     "50000",
                                                     "HTTP Setup",
                                                     "Enabled:",
                                                     "Yes",
                                                     "Authentication:",
                                                     "None",
                                                     "Username:",
                                                     "user",
                                                     "Password:",
                                                     "********",
                                                     "Realm:",
                                                     "QUELMA",
                                                     "Company:",
                                                     "Quelma"}));
    // Guards the next line, where an empty report would give index -1.
    ASSERT_GT(report->GetElementCount(), 0);
    EXPECT_EQ(report->GetElement(report->GetElementCount() - 1).kind, uint32_t(zemRK_LineBreak));

    // Heading: a line break, then one row of five cells, the heading in the second.
    std::vector<uint32_t> kinds;
    for (int i = 0; i < 14; ++i)
        kinds.push_back(report->GetElement(i).kind);
    EXPECT_EQ(kinds,
              (std::vector<uint32_t>{zemRK_LineBreak, zemRK_TableBegin, zemRK_RowBegin, zemRK_CellBegin, zemRK_CellEnd,
                                     zemRK_CellBegin, zemRK_Text, zemRK_CellEnd, zemRK_CellBegin, zemRK_CellEnd,
                                     zemRK_CellBegin, zemRK_CellEnd, zemRK_CellBegin, zemRK_CellEnd}));
    for (int i = 0; i < report->GetElementCount(); ++i)
    {
        const zemReportElement& e = report->GetElement(i);
        const bool opens = e.kind == zemRK_TableBegin || e.kind == zemRK_RowBegin || e.kind == zemRK_CellBegin;
        // These conditions are written as implications, so elements of other kinds pass: tables,
        // rows and cells must be white, a table has extent 0 and a cell extent 1.
        EXPECT_TRUE(!opens || e.colour == *wxWHITE) << i;
        EXPECT_TRUE(e.kind != zemRK_TableBegin || e.extent == 0) << i;
        EXPECT_TRUE(e.kind != zemRK_CellBegin || e.extent == 1) << i;
    }
}

TEST_F(EthernetBlockTest, Setup_TwoPortsSurviveTheImageAndTheFile)
{
    zemSetupData setup(&m_unit);
    for (uint8_t number : {0, 1})
    {
        auto* port = static_cast<zemEthernetBlock*>(setup.CreateBlock(zemMakeTag("NET1")));
        ASSERT_TRUE(port);
        port->SetPortNumber(number);
        // Address and number both differ between the ports, so ports that changed places would
        // fail the comparisons below.
        static_cast<zemEthernetBlock::zemTCPIPBlock*>(port->FindInnerBlock("TCP", 0))
            ->SetIpAddress(0xC0A80065 + number);
        ASSERT_TRUE(setup.AddBlock(port));
    }
    uint32_t size = 0;
    uint8_t* built = setup.BuildImage(&size);
    ASSERT_TRUE(built);
    // The buffer from BuildImage is the caller's to release and comes from the C heap, so it is
    // copied first and then given to free, not delete.
    const Bytes image(built, built + size);
    free(built);
    // The setup adds 1628 bytes to the two port blocks of 225 bytes each, 2078 in all.
    EXPECT_EQ(size, 1628u + 2 * 225);

    zemSetupData read(&m_unit);
    read.ReadTheSetup(image.data(), image.size(), false);
    EXPECT_FALSE(read.GetLastError(nullptr, nullptr));
    ASSERT_EQ(read.CountBlocks(), 2);
    for (int slot : {0, 1})
    {
        EXPECT_TRUE(read.GetBlock(slot)->IsEqual(setup.GetBlock(slot))) << slot;
        // The reference block has to match as well, because a setup that was just read counts as
        // unchanged; no slot may be reported below.
        EXPECT_TRUE(read.GetReferenceBlock(slot)->IsEqual(setup.GetBlock(slot))) << slot;
    }
    const std::vector<bool> changed = read.GetChangedSlots();
    EXPECT_EQ(std::count(changed.begin(), changed.end(), true), 0);

    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        auto in = OpenFile(WriteFile(mode, [&](zemFileOut& out) { EXPECT_TRUE(setup.WriteFile(out)); }));
        zemSetupData fromFile(&m_unit);
        ASSERT_TRUE(fromFile.ReadFile(*in));
        // The tag list is closed by ZEM_TAG_END. The order of the result matters, since the first
        // port found is compared with slot 0.
        const std::vector<zemSetupBlock*> ports = fromFile.FindBlocks({zemMakeTag("NET1"), ZEM_TAG_END});
        ASSERT_EQ(ports.size(), 2u);
        EXPECT_TRUE(ports[0]->IsEqual(setup.GetBlock(0)));
        EXPECT_TRUE(ports[1]->IsEqual(setup.GetBlock(1)));
    }
}

TEST_F(EthernetBlockTest, Image_CorruptOrCutPayloadsStayWithinTheirBytes)
{
    // Must exist before the first read, so that a message box raised along the way is recorded;
    // the last check takes such a box as the sign of an overrun.
    zemMessageRecorder boxes;
    auto port = NewPort();
    const Bytes good = Image(*port);
    std::vector<Bytes> images;
    // Each payload byte is replaced by four values in turn, 209 * 4 = 836 images, which hits the
    // port number, count, offsets and inner data. The 16-byte frame is left alone.
    for (size_t at = 16; at < good.size(); ++at)
        for (uint8_t value : {0x00, 0x01, 0x80, 0xFF})
        {
            Bytes bad = good;
            bad[at] = value;
            images.push_back(bad);
        }
    for (size_t length = 16; length < good.size(); ++length)
    {
        Bytes cut(good.begin(), good.begin() + length);
        // The size field has to agree with the shortened bytes, so that the cut is met while
        // reading the payload and not as a frame of the wrong size. Lengths run from 16, a frame
        // without payload, to 224.
        zemSetBE32(&cut[4], uint32_t(length));
        images.push_back(cut);
    }
    for (Bytes& image : images)
    {
        // The old checksum would not fit the altered payload, so the field is cleared.
        zemSetBE32(&image[8], 0);
        auto read = NewPort();
        // A read may fail here, so its result is ignored. What must hold afterwards is that the
        // port still has eleven inner blocks and that its cached size equals the bytes it writes.
        read->ReadImage(image.data(), image.size());
        EXPECT_EQ(read->GetInnerBlockCount(), 11u);
        // Whatever was read can be written again.
        EXPECT_EQ(Image(*read).size(), read->GetCachedSize());
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << "no cursor overrun";
}
