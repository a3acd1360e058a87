// Blocks against their layouts written out by hand: the payload byte by byte
// at the layout's offsets, and the file section's keys, values and line ends
// in the section's order, in each typed form a setup is saved in. Every
// setting gets a value of its own, so a swapped, dropped or resized setting
// shows in both directions.
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "setup/zemEthernetHttpBlock.h"
#include "setup/zemEthernetSntpBlock.h"
#include "setup/zemEthernetTcpIpBlocks.h"
#include "setup/zemUnitNameBlock.h"
#include "zemBlockTestHelpers.h"
#include "zemEthernetTestSupport.h"
#include "zemTypedForms.h"

namespace
{
using Inner = zemEthernetBlock::zemEthernetInternalBlock;
using Writer = std::function<void(zemFileOut&)>;

Bytes BE(uint64_t value, int n)
{
    Bytes bytes;
    zemPutBE(bytes, value, n);
    return bytes;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// `units` big-endian UTF-16 units: the text's, then zeros.
Bytes WideField(const std::u16string& text, size_t units)
{
    Bytes bytes;
    for (char16_t u : text)
        zemPutBE(bytes, u, 2);
    bytes.resize(2 * units, 0);
    return bytes;
}

// `size` bytes: the text's, then zeros.
Bytes ByteField(const std::string& text, size_t size)
{
    Bytes bytes(text.begin(), text.end());
    bytes.resize(size, 0);
    return bytes;
}

void LineU8(zemFileOut& f, const char* key, uint8_t v)
{
    f.WriteKey(key);
    f.WriteUInt8(v);
    f.WriteKey("\n");
}
void LineU16(zemFileOut& f, const char* key, uint16_t v)
{
    f.WriteKey(key);
    f.WriteUInt16(v);
    f.WriteKey("\n");
}
void LineU32(zemFileOut& f, const char* key, uint32_t v)
{
    f.WriteKey(key);
    f.WriteUInt32(v);
    f.WriteKey("\n");
}
void LineText(zemFileOut& f, const char* key, const wxString& v)
{
    f.WriteKey(key);
    f.WriteString(v);
    f.WriteKey("\n");
}
void LineBytes(zemFileOut& f, const char* key, const Bytes& v)
{
    f.WriteKey(key);
    f.WriteBuffer(v.data(), uint32_t(v.size()));
    f.WriteKey("\n");
}

// --- top-level blocks ---

struct BlockForms
{
    char tag[5];
    std::function<void(zemSetupBlock&)> fill;
    Bytes payload;
    Writer section; // the data section, without its end key
};

template <class B> std::function<void(zemSetupBlock&)> Fill(std::function<void(B&)> fill)
{
    return [fill](zemSetupBlock& block) { fill(dynamic_cast<B&>(block)); };
}

const std::vector<BlockForms>& BlockCases()
{
    static const std::vector<BlockForms> cases = {
        {"NAME", Fill<zemUnitNameBlock>([](zemUnitNameBlock& b) { b.m_unitName = wxString::FromUTF8("Z\u00E9 7"); }),
         WideField(u"Z\u00E9 7", 32), [](zemFileOut& f) { LineText(f, "NAME", wxString::FromUTF8("Z\u00E9 7")); }},
        {"WDOG",
         Fill<zemWatchDogBlock>([](zemWatchDogBlock& b) {
             b.SetEnabled(1);
             b.SetTimeout(0x2A);
         }),
         {0x01, 0x2A},
         [](zemFileOut& f) {
             LineU8(f, "WDOGENABLED", 1);
             LineU8(f, "WDOGTIMEOUT", 0x2A);
         }},
    };
    return cases;
}

class SetupBlockFormsTest : public testing::Test
{
protected:
    std::unique_ptr<zemSetupBlock> New(const char (&tag)[5])
    {
        std::unique_ptr<zemSetupBlock> block(m_setup.CreateBlock(zemMakeTag(tag)));
        EXPECT_TRUE(block) << tag;
        return block;
    }
    std::unique_ptr<zemSetupBlock> Filled(const BlockForms& c)
    {
        std::unique_ptr<zemSetupBlock> block = New(c.tag);
        c.fill(*block);
        return block;
    }
    std::vector<Bytes> Forms(const Writer& write) { return zemTypedForms(m_dir, write); }

    zemBlockTest::DictionaryUnit m_unit;
    zemSetupData m_setup{&m_unit};
    zemTempDir m_dir;
};

// --- inner blocks of an Ethernet port ---

struct InnerForms
{
    const char* type;
    size_t index; // in the port's list
    std::function<void(Inner&)> fill;
    Bytes payload;
    Writer section; // without the end key
};

template <class B> std::function<void(Inner&)> FillInner(std::function<void(B&)> fill)
{
    return [fill](Inner& inner) { fill(dynamic_cast<B&>(inner)); };
}

Writer ServiceSection(uint8_t enabled, uint16_t port, uint32_t type, uint32_t fragment, uint16_t ttl)
{
    return [=](zemFileOut& f) {
        LineU8(f, "ENABLED", enabled);
        LineU16(f, "PORT", port);
        LineU32(f, "SERVICETYPE", type);
        LineU32(f, "FRAGMENT", fragment);
        LineU16(f, "TTL", ttl);
    };
}

template <class B> std::function<void(Inner&)> FillService(uint8_t enabled, uint16_t port, uint32_t type,
                                                           uint32_t fragment, uint16_t ttl)
{
    return FillInner<B>([=](B& b) {
        b.SetEnabled(enabled);
        b.SetServicePort(port);
        b.SetServiceType(type);
        b.SetFragment(fragment);
        b.SetTtl(ttl);
    });
}

// The SNTP settings' widths and keys in payload order; the servers follow.
struct SntpSetting
{
    const char* key;
    int width;
};
const SntpSetting kSntpSettings[] = {{"ENABLED", 1},
                                     {"PORT", 2},
                                     {"SERVICETYPE", 4},
                                     {"FRAGMENT", 4},
                                     {"TTL", 2},
                                     {"OPMODE", 2},
                                     {"MINTIMEADJ", 4},
                                     {"MAXTIMEADJ", 4},
                                     {"EXPBACKOFF", 2},
                                     {"MAXTIMELAPSEWOADJ", 4},
                                     {"INVALIDTIMEUPDATELIMIT", 2},
                                     {"MAXROOTDISP", 4},
                                     {"IGNOREMAXADJUSTONSTARTUP", 2},
                                     {"TESTMODE", 2},
                                     {"CLIENTREQUEST", 2},
                                     {"BROADCASTTIMEOUT", 4},
                                     {"INITIALUNICASTTIMEOUT", 4},
                                     {"SENDINITIALUNICAST", 2},
                                     {"BROADCASTDOMAIN", 4},
                                     {"MULTICASTSERVERADDRESS", 4},
                                     {"UNICASTSERVERTIMEOUT", 4},
                                     {"UNICASTPOLLINTERVAL", 4},
                                     {"RANDOMISEWAITONSTARTUP", 2},
                                     {"MANYCASTSERVERADDRESS", 4},
                                     {"NUMSERVERS", 1}};

// Setting i holds i + 1 in each of its bytes; server s 0xA0B0C0s.
uint32_t SntpValue(size_t i, int width)
{
    const uint32_t all = 0x01010101u * uint32_t(i + 1);
    return width == 4 ? all : all & ((1u << (8 * width)) - 1);
}

InnerForms SntpCase()
{
    InnerForms c{"SNTP", 10, nullptr, {}, nullptr};
    c.fill = FillInner<zemEthernetBlock::zemSntpBlock>([](zemEthernetBlock::zemSntpBlock& b) {
        for (size_t i = 0; i < std::size(kSntpSettings); ++i)
            b.SetSetting(zemEthernetBlock::zemSntpBlock::Setting(i), SntpValue(i, kSntpSettings[i].width));
        for (size_t s = 0; s < 4; ++s)
            b.SetServerAddress(s, 0xA0B0C000u + uint32_t(s));
    });
    for (size_t i = 0; i < std::size(kSntpSettings); ++i)
        c.payload = Cat({c.payload, BE(SntpValue(i, kSntpSettings[i].width), kSntpSettings[i].width)});
    for (uint32_t s = 0; s < 4; ++s)
        c.payload = Cat({c.payload, BE(0xA0B0C000u + s, 4)});
    c.section = [](zemFileOut& f) {
        for (size_t i = 0; i < std::size(kSntpSettings); ++i)
        {
            const uint32_t v = SntpValue(i, kSntpSettings[i].width);
            switch (kSntpSettings[i].width)
            {
            case 1:
                LineU8(f, kSntpSettings[i].key, uint8_t(v));
                break;
            case 2:
                LineU16(f, kSntpSettings[i].key, uint16_t(v));
                break;
            default:
                LineU32(f, kSntpSettings[i].key, v);
                break;
            }
        }
        for (uint32_t s = 0; s < 4; ++s)
            LineU32(f, "SERVERADDR", 0xA0B0C000u + s);
    };
    return c;
}

const std::vector<InnerForms>& InnerCases()
{
    static const std::vector<InnerForms> cases = {
        {"TCP", 0,
         FillInner<zemEthernetBlock::zemTCPIPBlock>([](zemEthernetBlock::zemTCPIPBlock& b) {
             b.SetEnabled(0);
             b.SetIpAddress(0x0A0B0C0D);
             b.SetNetmask(0xFFFE0000);
             b.SetGateway(0x0A0B0001);
         }),
         Cat({{0x00}, BE(0x0A0B0C0D, 4), BE(0xFFFE0000, 4), BE(0x0A0B0001, 4)}),
         [](zemFileOut& f) {
             LineU8(f, "ENABLED", 0);
             LineU32(f, "IPADDRESS", 0x0A0B0C0D);
             LineU32(f, "NETMASK", 0xFFFE0000);
             LineU32(f, "GATEWAY", 0x0A0B0001);
         }},
        {"UDP", 1, FillService<zemEthernetBlock::zemUDPBlock>(0, 0x1234, 0x01020304, 0x05060708, 0x090A),
         Cat({{0x00}, BE(0x1234, 2), BE(0x01020304, 4), BE(0x05060708, 4), BE(0x090A, 2)}),
         ServiceSection(0, 0x1234, 0x01020304, 0x05060708, 0x090A)},
        {"WND", 2, FillService<zemEthernetBlock::zemWinBlock>(2, 0x4321, 0x11121314, 0x15161718, 0x191A),
         Cat({{0x02}, BE(0x4321, 2), BE(0x11121314, 4), BE(0x15161718, 4), BE(0x191A, 2)}),
         ServiceSection(2, 0x4321, 0x11121314, 0x15161718, 0x191A)},
        {"HTTP", 9,
         FillInner<zemEthernetBlock::zemHttpBlock>([](zemEthernetBlock::zemHttpBlock& b) {
             b.SetEnabled(0);
             b.SetAuthentication(1);
             b.SetUserName("ann");
             b.SetPassword("pw12");
             b.SetRealm("R");
         }),
         Cat({{0x00, 0x01}, ByteField("ann", 10), ByteField("pw12", 10), ByteField("R", 10), {0x02}}),
         [](zemFileOut& f) {
             LineU8(f, "ENABLED", 0);
             LineU8(f, "AUTH", 1);
             LineBytes(f, "USERNAME", ByteField("ann", 10));
             LineBytes(f, "PASSWORD", ByteField("pw12", 10));
             LineBytes(f, "REALM", ByteField("R", 10));
             LineU8(f, "COMPANY", 2);
         }},
        SntpCase(),
    };
    return cases;
}

class InnerBlockFormsTest : public zemEthernetTest
{
protected:
    Inner* Filled(zemEthernetBlock& port, const InnerForms& c)
    {
        Inner* inner = port.GetInnerBlock(c.index);
        EXPECT_EQ(inner->GetTypeName(), c.type);
        c.fill(*inner);
        return inner;
    }
    // A port image whose table names only the inner block at `index`, with
    // `payload` behind the table.
    Bytes PortWithOnly(size_t index, const Bytes& payload)
    {
        Bytes table;
        for (size_t i = 0; i < 11; ++i)
            table = Cat({table, BE(i == index ? 3 + 4 * 11 : 0, 4)});
        return Frame(Cat({{0x00}, BE(11, 2), table, payload}));
    }
    std::vector<Bytes> Forms(const Writer& write) { return zemTypedForms(m_dir, write); }
};
} // namespace

TEST_F(SetupBlockFormsTest, Image_IsTheLayoutsPayloadBothWays)
{
    for (const BlockForms& c : BlockCases())
    {
        SCOPED_TRACE(c.tag);
        std::unique_ptr<zemSetupBlock> block = Filled(c);
        const Bytes image = zemBlockTest::WriteBlockImage(m_setup, *block);
        ASSERT_GE(image.size(), zemSetupBlock::HEADER_SIZE);
        EXPECT_EQ(Bytes(image.begin(), image.begin() + 4), Bytes(c.tag, c.tag + 4));
        EXPECT_EQ(zemGetBE32(&image[4]), image.size());
        EXPECT_EQ(zemBlockTest::Payload(image), c.payload);

        std::unique_ptr<zemSetupBlock> back = New(c.tag);
        const Bytes made = zemBlockTest::ImageOf(c.tag, m_unit.version, c.payload);
        ASSERT_TRUE(back->ReadImage(made.data(), made.size()));
        EXPECT_TRUE(back->IsEqual(block.get()));
        EXPECT_EQ(zemBlockTest::Payload(zemBlockTest::WriteBlockImage(m_setup, *back)), c.payload);
    }
}

TEST_F(SetupBlockFormsTest, File_IsTheLayoutsSectionInEveryFormBothWays)
{
    for (const BlockForms& c : BlockCases())
    {
        SCOPED_TRACE(c.tag);
        std::unique_ptr<zemSetupBlock> block = Filled(c);
        const std::vector<Bytes> expected = Forms(c.section);
        EXPECT_EQ(Forms([&](zemFileOut& f) { block->DoWriteFile(f); }), expected);

        for (int mode : {0, 1})
        {
            std::unique_ptr<zemSetupBlock> back = New(c.tag);
            zemBlockTest::ReadSectionBody(m_dir.File("section"), *back, c.section, mode);
            EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
            EXPECT_TRUE(back->IsEqual(block.get())) << mode;
            EXPECT_EQ(Forms([&](zemFileOut& f) { back->DoWriteFile(f); }), expected) << mode;
        }
    }
}

TEST_F(InnerBlockFormsTest, Image_IsTheLayoutsPayloadBothWays)
{
    for (const InnerForms& c : InnerCases())
    {
        SCOPED_TRACE(c.type);
        auto port = NewPort();
        Inner* inner = Filled(*port, c);
        EXPECT_EQ(size_t(inner->GetSize()), c.payload.size());
        EXPECT_EQ(InnerBytes(Image(*port), c.index, c.payload.size()), c.payload);

        auto back = NewPort();
        const Bytes made = PortWithOnly(c.index, c.payload);
        ASSERT_TRUE(back->ReadImage(made.data(), made.size()));
        EXPECT_TRUE(back->GetInnerBlock(c.index)->IsEqual(inner));
        EXPECT_EQ(InnerBytes(Image(*back), c.index, c.payload.size()), c.payload);
    }
}

TEST_F(InnerBlockFormsTest, File_IsTheLayoutsSectionInEveryFormBothWays)
{
    for (const InnerForms& c : InnerCases())
    {
        SCOPED_TRACE(c.type);
        auto port = NewPort();
        Inner* inner = Filled(*port, c);
        const std::vector<Bytes> expected = Forms(c.section);
        EXPECT_EQ(Forms([&](zemFileOut& f) { inner->DoWriteFile(f); }), expected);

        for (int mode : {0, 1})
        {
            auto back = NewPort();
            Inner* read = back->GetInnerBlock(c.index);
            auto in = OpenFile(WriteFile(mode, [&](zemFileOut& f) {
                c.section(f);
                f.WriteKey(wxString("END") + c.type);
            }));
            EXPECT_TRUE(read->DoReadFile(*in)) << mode;
            EXPECT_TRUE(read->IsEqual(inner)) << mode;
            EXPECT_EQ(Forms([&](zemFileOut& f) { read->DoWriteFile(f); }), expected) << mode;

            // The copy takes every setting.
            auto other = NewPort();
            other->GetInnerBlock(c.index)->CopyFrom(read);
            EXPECT_EQ(Forms([&](zemFileOut& f) { other->GetInnerBlock(c.index)->DoWriteFile(f); }), expected);
        }
    }
}
