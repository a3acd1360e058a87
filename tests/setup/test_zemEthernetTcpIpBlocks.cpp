/*
 * Checks the three inner blocks of an Ethernet port, TCP, UDP and WND, along the ways their
 * settings travel: the binary image, the keyword file section, comparison, copying and the printed
 * report. Each test takes fresh ports, sets fields through the typed inner blocks that
 * FindInnerBlock returns, and compares bytes, texts or a second port. Inner indexes 0, 1 and 2
 * stand for TCP, UDP and WND. The last two share one class and one 13-byte layout, so only their
 * type keeps them apart.
 */
#include <gtest/gtest.h>

#include "setup/zemEthernetTcpIpBlocks.h"
#include "zemEthernetTestSupport.h"

namespace
{
using Tcp = zemEthernetBlock::zemTCPIPBlock;

class EthernetTcpIpTest : public zemEthernetTest
{
protected:
    Tcp* TcpOf(zemEthernetBlock& port) { return static_cast<Tcp*>(port.FindInnerBlock("TCP", 0)); }
    // The cast is unchecked, so the type has to be "UDP" or "WND"; "TCP" is a different class and
    // goes through TcpOf.
    zemEthernetServiceBlock* ServiceOf(zemEthernetBlock& port, const char* type)
    {
        return static_cast<zemEthernetServiceBlock*>(port.FindInnerBlock(type, 0));
    }
};
} // namespace

TEST_F(EthernetTcpIpTest, Payload_FieldsInOrderBigEndian)
{
    auto port = NewPort();
    Tcp* tcp = TcpOf(*port);
    tcp->SetEnabled(0);
    tcp->SetIpAddress(0x0A010203);
    tcp->SetNetmask(0xFFFF0000);
    tcp->SetGateway(0x0A0100FE);
    for (const char* type : {"UDP", "WND"})
    {
        zemEthernetServiceBlock* service = ServiceOf(*port, type);
        // The values count up byte by byte, so a swapped field or byte order shows in the image: 1
        // byte enabled, 2 port, 4 type, 4 fragment and 2 TTL make the 13.
        service->SetEnabled(2);
        service->SetServicePort(0x1234);
        service->SetServiceType(0x01020304);
        service->SetFragment(0x05060708);
        service->SetTtl(0x090A);
    }
    const Bytes image = Image(*port);
    EXPECT_EQ(InnerBytes(image, 0, 13),
              (Bytes{0x00, 0x0A, 0x01, 0x02, 0x03, 0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x01, 0x00, 0xFE}));
    const Bytes service = {0x02, 0x12, 0x34, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
    EXPECT_EQ(InnerBytes(image, 1, 13), service);
    EXPECT_EQ(InnerBytes(image, 2, 13), service);

    auto back = NewPort();
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    for (size_t i : {0, 1, 2})
        EXPECT_TRUE(back->GetInnerBlock(i)->IsEqual(port->GetInnerBlock(i))) << i;
}

TEST_F(EthernetTcpIpTest, Section_ChangesOnlyTheKeywordsItHolds)
{
    struct Case
    {
        const char* type;
        const char* keyword;
        uint32_t value;
        int width;
    } cases[] = {{"TCP", "IPADDRESS", 0x0A000001, 4}, {"TCP", "ENABLED", 0, 1}, {"UDP", "TTL", 5, 2},
                 {"UDP", "SERVICETYPE", 7, 4},        {"WND", "PORT", 502, 2},  {"WND", "FRAGMENT", 9, 4}};
    for (const Case& c : cases)
        for (int mode : {0, 1})
        {
            SCOPED_TRACE(wxString::Format("%s %s, form %d", c.type, c.keyword, mode));
            auto port = NewPort();
            ReadSection(mode, *port, [&](zemFileOut& out) {
                out.WriteKey("BLOCK");
                out.WriteKey(c.type);
                // A keyword the block does not know comes before the real one, so the reader has
                // to pass over it and still take the next.
                out.WriteKey("UNKNOWN");
                if (c.width == 1)
                    out.WriteKeyUInt8(c.keyword, uint8_t(c.value));
                else if (c.width == 2)
                    out.WriteKeyUInt16(c.keyword, uint16_t(c.value));
                else
                    out.WriteKeyUInt32(c.keyword, c.value);
                out.WriteKey(wxString("END") + c.type);
                out.WriteKey("_BLOCK_DATA_END");
            });
            EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
            // The same change made directly gives an equal port.
            auto expected = NewPort();
            // Comparing whole ports also catches a keyword that touched a second field. The last
            // branch on each side takes whatever is left, ENABLED for TCP and FRAGMENT for a
            // service, so a case with a new keyword needs its own branch.
            const wxString key = c.keyword;
            if (wxString(c.type) == "TCP")
            {
                Tcp* tcp = TcpOf(*expected);
                if (key == "IPADDRESS")
                    tcp->SetIpAddress(c.value);
                else
                    tcp->SetEnabled(uint8_t(c.value));
            }
            else
            {
                zemEthernetServiceBlock* service = ServiceOf(*expected, c.type);
                if (key == "TTL")
                    service->SetTtl(uint16_t(c.value));
                else if (key == "SERVICETYPE")
                    service->SetServiceType(c.value);
                else if (key == "PORT")
                    service->SetServicePort(uint16_t(c.value));
                else
                    service->SetFragment(c.value);
            }
            EXPECT_TRUE(port->IsEqual(expected.get()));
        }
}

TEST_F(EthernetTcpIpTest, CompareAndCopy_CoverEveryField)
{
    auto a = NewPort(), b = NewPort();
    ServiceOf(*b, "UDP")->SetTtl(64);
    EXPECT_FALSE(a->GetInnerBlock(1)->IsEqual(b->GetInnerBlock(1)));
    // UDP and WND share a record but are different inner blocks.
    EXPECT_FALSE(a->GetInnerBlock(1)->IsEqual(a->GetInnerBlock(2)));
    // Only inner block 1 is copied here and only block 0 below. The whole ports are equal at the
    // end because these held the only two differences.
    a->GetInnerBlock(1)->CopyFrom(b->GetInnerBlock(1));
    EXPECT_TRUE(a->GetInnerBlock(1)->IsEqual(b->GetInnerBlock(1)));

    TcpOf(*b)->SetGateway(1);
    EXPECT_FALSE(a->GetInnerBlock(0)->IsEqual(b->GetInnerBlock(0)));
    a->GetInnerBlock(0)->CopyFrom(b->GetInnerBlock(0));
    EXPECT_TRUE(a->IsEqual(b.get()));
}

TEST_F(EthernetTcpIpTest, Print_EnabledOnlyForOne)
{
    auto port = NewPort();
    TcpOf(*port)->SetEnabled(2);
    ServiceOf(*port, "WND")->SetEnabled(0);
    ServiceOf(*port, "UDP")->SetServicePort(65535);
    zemReportPtr report(zemReport::Create());
    for (size_t i : {0, 1, 2})
        port->GetInnerBlock(i)->Print(*report, 0);
    const std::vector<wxString> texts = Texts(*report);
    // TCP prints 9 texts and each service 5, so UDP starts at 9 and WND at 14. The enabled text is
    // at offset 2 of each part, hence 2, 11 and 16. UDP's flag is not set here, so its "Yes" comes
    // from the default.
    ASSERT_EQ(texts.size(), 9u + 5 + 5);
    EXPECT_EQ(texts[2], "No");
    EXPECT_EQ(texts[11], "Yes");
    EXPECT_EQ(texts[13], "65535");
    EXPECT_EQ(texts[16], "No");
}
