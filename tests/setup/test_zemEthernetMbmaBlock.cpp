/*
 * Checks the Modbus master inner blocks of an Ethernet port, which hold ten network settings
 * followed by a master part with a type key, parameters and a script. Tests start from a fresh
 * port, pick a master with MasterOf and often fill it with Configure. The binary tests build the
 * expected bytes by hand, compare them with the port image and read that image into a second port;
 * other tests patch an image or feed hand-written setup file sections to DoReadFile. Defaults,
 * printing, comparing and copying are covered too.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "common/files/zemTextCodec.h"
#include "report/zemReport.h"
#include "setup/zemEthernetMbmaBlock.h"
#include "setup/zemEthernetMbslBlock.h"
#include "zemBlockTestHelpers.h"
#include "zemEthernetTestSupport.h"
#include "zemSetupDictionary.h"

namespace
{
using Mbma = zemEthernetBlock::zemMbmaBlock;
using Mbsl = zemEthernetBlock::zemMbslBlock;

// The length counts bytes and includes the terminator but not itself. "GC1" gives 2 * 3 + 2 = 8,
// then three two-byte characters and a two-byte zero, so 10 bytes are appended. The cast to
// uint8_t keeps characters above 0x7F from being sign-extended.
void PutWide(Bytes& b, const std::string& text)
{
    zemPutBE(b, 2 * text.size() + 2, 2);
    for (char c : text)
        zemPutBE(b, uint8_t(c), 2);
    zemPutBE(b, 0, 2);
}

class EthernetMbmaTest : public zemEthernetTestOf<zemDictionarySetupUnit>
{
protected:
    // Gives null when the port has no such master, because dynamic_cast passes null through; the
    // default test relies on this to show that there is no third one.
    static Mbma* MasterOf(zemEthernetBlock& port, int n) { return dynamic_cast<Mbma*>(port.FindInnerBlock("MBMA", n)); }

    // A master with a type key the build does not offer: kept as it came.
    static void Configure(Mbma& master)
    {
        // Other tests depend on these values: the payload test spells out GC1, Addr and 7 byte by
        // byte, and the compare test sets Addr to 8 and the key to "gc1", so both must differ from
        // what is set here.
        master.SetMasterType("GC1");
        master.SetParameterInt("Addr", 7);
        master.SetUserCode("function run()\nend\n");
    }
};
} // namespace

TEST_F(EthernetMbmaTest, NewPort_TwoUnknownMastersThatPrintNothing)
{
    auto port = NewPort();
    for (int i = 0; i < 2; ++i)
    {
        Mbma* master = MasterOf(*port, i);
        ASSERT_NE(master, nullptr);
        // Id and ports follow the index: master 0 has id 1 and port 501, master 1 has id 2 and
        // port 502.
        EXPECT_EQ(master->GetModbusId(), i + 1);
        EXPECT_EQ(master->GetServerPort(), 501 + i);
        EXPECT_EQ(master->GetSourcePort(), 501 + i);
        EXPECT_EQ(master->GetTimeout(), 5);
        EXPECT_EQ(master->GetServerAddress(), 0u);
        EXPECT_EQ(master->GetTtl(), 128);
        EXPECT_FALSE(master->IsEnabled());
        EXPECT_FALSE(master->HasType());
        EXPECT_TRUE(master->GetParameters().empty());
        // The qualified call runs the base class version without virtual dispatch.
        EXPECT_EQ(master->zemModbusMasterBase::GetTypeName(), "Unknown");
        EXPECT_EQ(master->GetSetupData(), &m_setup);
        zemReportPtr report(zemReport::Create());
        master->Print(*report, 0);
        EXPECT_EQ(report->GetElementCount(), 0);
    }
    EXPECT_EQ(MasterOf(*port, 2), nullptr);
}

TEST_F(EthernetMbmaTest, Print_AnUnknownTypeStaysSilentUnderATranslatedName)
{
    // Regression: the print compared the translated name with "Unknown".
    const std::vector<std::pair<std::string, std::string>> german = {{"Unknown", "Unbekannt"}};
    // The catalogue has to be in place before the name is asked for; the assertion on "Unbekannt"
    // proves that the translation is active, otherwise the silent print would show nothing new.
    zemScopedCatalog catalogue(german);
    auto port = NewPort();
    Mbma* master = MasterOf(*port, 0);
    ASSERT_NE(master, nullptr);
    ASSERT_EQ(master->zemModbusMasterBase::GetTypeName(), "Unbekannt");
    zemReportPtr report(zemReport::Create());
    master->Print(*report, 0);
    EXPECT_EQ(report->GetElementCount(), 0);
}

TEST_F(EthernetMbmaTest, Payload_TenSettingsThenTheMasterPart)
{
    auto port = NewPort();
    Mbma* master = MasterOf(*port, 1);
    master->SetEnabled(true);
    // Each setting gets its own byte pattern, so a swapped field, a wrong width or a wrong byte
    // order changes the expected bytes.
    master->SetModbusId(0x22);
    master->SetTimeout(0x33);
    master->SetProtocol(0x44);
    master->SetServerAddress(0x0A000007);
    master->SetServerPort(0x0102);
    master->SetSourcePort(0x0304);
    master->SetServiceType(0x05060708);
    master->SetFragment(0x090A0B0C);
    master->SetTtl(0x0D0E);
    Configure(*master);
    // The payload stores the script with one byte a character, so its length and bytes are taken
    // from the converted text and not from the wide string.
    const std::string script = zemToCp1252(master->GetScript());
    EXPECT_NE(script.find("if (not zem.modbus_timeout) then zem.modbus_timeout = function() end end\n"
                          "if (not zem.modbus_retries) then zem.modbus_retries = function() end end\n"
                          "function _lua_init()\n"),
              std::string::npos);
    EXPECT_EQ(script.find("zem.initialise()"), std::string::npos) << "the master entry does not initialise";

    Bytes expected = {0x01, 0x22, 0x33, 0x44, 0x0A, 0x00, 0x00, 0x07, 0x01, 0x02, 0x03,
                      0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E};
    // The sum is 31: 10 bytes for the type key, 2 for the parameter count, 12 for "Addr", 1 for
    // the kind byte and 6 for "7". The script's own length follows separately and leaves out the
    // closing zero.
    zemPutBE(expected, 10 + 2 + 12 + 1 + 6, 4); // key, count and the one entry
    zemPutBE(expected, script.size(), 4);
    PutWide(expected, "GC1");
    zemPutBE(expected, 1, 2);
    PutWide(expected, "Addr");
    expected.push_back(1);
    PutWide(expected, "7");
    expected.insert(expected.end(), script.begin(), script.end());
    expected.push_back(0);
    // 22 bytes of settings, then 40 fixed bytes around the script: two lengths of 4, the 31
    // counted above and the closing zero.
    EXPECT_EQ(master->GetSize(), int(22 + 40 + script.size()));
    ASSERT_EQ(expected.size(), size_t(master->GetSize()));

    const Bytes image = Image(*port);
    // The offset table begins 3 bytes after the first 16, with four bytes an entry, and entry 8
    // belongs to master 1. Offsets count from byte 16, so 16 is added again wherever one is used.
    const uint32_t entry = zemGetBE32(&image[16 + 3 + 4 * 8]);
    // Must hold before the slice below is built, since iterators past the end of the image would
    // be undefined behaviour.
    ASSERT_LE(16 + entry + expected.size(), image.size());
    EXPECT_EQ(Bytes(image.begin() + 16 + entry, image.begin() + 16 + entry + long(expected.size())), expected);

    auto back = NewPort();
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_TRUE(MasterOf(*back, 1)->IsEqual(master));
    EXPECT_EQ(MasterOf(*back, 1)->GetTypeKey(), "GC1");
    EXPECT_EQ(MasterOf(*back, 1)->GetScript(), master->GetScript()) << "a held key keeps its script";
}

TEST_F(EthernetMbmaTest, WholePort_BothModbusInnerTypesRoundTrip)
{
    auto port = NewPort();
    port->SetPortNumber(2);
    Configure(*MasterOf(*port, 0));
    // The quotes inside the value check that a stored string is not cut short at a quote.
    MasterOf(*port, 0)->SetParameter("Name", "GC \"east\"");
    MasterOf(*port, 1)->SetServerAddress(0xC0A80001);
    auto* slave = dynamic_cast<Mbsl*>(port->FindInnerBlock("MBSL", 2));
    ASSERT_NE(slave, nullptr);
    zemModbusEntry record;
    record.addr = 40001;
    record.id = zemIdReference(10, 0);
    // The list takes a raw pointer and the test does not delete it; the record belongs to the
    // slave from here on.
    slave->GetRecords().push_back(new zemModbusEntry(record));

    ExpectWholePortRoundTrips(*port, [](zemEthernetBlock& back) {
        EXPECT_EQ(MasterOf(back, 0)->GetParameter("Name", ""), "GC \"east\"");
        EXPECT_EQ(MasterOf(back, 1)->GetServerAddress(), 0xC0A80001u);
    });
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
}

TEST_F(EthernetMbmaTest, CompareAndCopy_EveryFieldAndTheDescription)
{
    // Each entry alters one thing, so a field left out of the comparison or the copy fails under
    // its own index. "gc1" differs from the configured key by case alone, which makes the key
    // comparison case-sensitive.
    const std::vector<std::function<void(Mbma&)>> changes = {
        [](Mbma& m) { m.SetEnabled(true); },
        [](Mbma& m) { m.SetModbusId(9); },
        [](Mbma& m) { m.SetTimeout(6); },
        [](Mbma& m) { m.SetProtocol(1); },
        [](Mbma& m) { m.SetServerAddress(1); },
        [](Mbma& m) { m.SetServerPort(1); },
        [](Mbma& m) { m.SetSourcePort(1); },
        [](Mbma& m) { m.SetServiceType(1); },
        [](Mbma& m) { m.SetFragment(1); },
        [](Mbma& m) { m.SetTtl(1); },
        [](Mbma& m) { m.SetParameterInt("Addr", 8); },
        [](Mbma& m) { m.SetParameterUInt("Other", 1); },
        [](Mbma& m) { m.SetMasterType("gc1"); },
        [](Mbma& m) { m.SetUserCode("function run() end\n"); },
    };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        SCOPED_TRACE(i);
        auto first = NewPort(), second = NewPort();
        Configure(*MasterOf(*first, 0));
        zemBlockTest::ExpectCopyTellsChange(*MasterOf(*first, 0), *MasterOf(*second, 0), changes[i]);
    }
    auto port = NewPort();
    EXPECT_FALSE(MasterOf(*port, 0)->IsEqual(MasterOf(*port, 1))) << "ids and ports differ";
    // A block of another kind must compare as different instead of being read as a master.
    EXPECT_FALSE(MasterOf(*port, 0)->IsEqual(port->FindInnerBlock("MBSL", 0)));
}

TEST_F(EthernetMbmaTest, Image_CountsAndLengthsBeyondTheBytesAreRefused)
{
    auto port = NewPort();
    Configure(*MasterOf(*port, 1));
    const Bytes good = Image(*port);
    // Start of the master part, behind the 22 settings bytes. From here the script length is at 4,
    // the type key at 8, the parameter count at 18 (the key takes 10 bytes) and the first
    // parameter name at 20.
    const size_t master = 16 + zemGetBE32(&good[16 + 3 + 4 * 8]) + 22;
    struct
    {
        size_t at;
        Bytes bytes;
    } cases[] = {
        {master + 8, {0xFF, 0xFE}},      // type key longer than the payload
        {master + 8 + 10, {0xFF, 0xFF}}, // 65535 parameters
        {master + 8 + 12, {0x7F, 0xFE}}, // a parameter name beyond the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadErrorOfPatched(good, c.at, c.bytes), "Read failed!") << c.at;

    // A script length beyond the bytes takes what is there, up to the zero.
    Bytes image = good;
    // Only the top byte of the script length changes, which turns it into about two billion.
    // Unlike the counts above, this must not fail the read: the script ends at its closing zero.
    image[master + 4] = 0x7F;
    std::fill(image.begin() + 8, image.begin() + 12, 0);
    auto back = NewPort();
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_EQ(MasterOf(*back, 1)->GetScript(), MasterOf(*port, 1)->GetScript());
}

TEST_F(EthernetMbmaTest, FileSection_SettingsAndMasterPartInAnyOrder)
{
    // The unknown key is skipped, the parameter comes before the master type, and DESTADDR follows
    // the nested part, so reading must return to the settings after _MASTER_END.
    auto in = ReadFrom(0, [&](zemFileOut& out) {
        out.WriteKey("TIMEOUT");
        out.WriteUInt8(12);
        out.WriteKey("UNKNOWNKEY");
        out.WriteKey("_MASTER");
        out.WriteKey("PARAMETER");
        out.WriteString("Addr");
        out.WriteUInt8(1);
        out.WriteString("3");
        out.WriteKey("MASTERTYPE");
        out.WriteString("USM");
        out.WriteKey("CODE");
        out.WriteString("kept as read");
        out.WriteKey("_MASTER_END");
        out.WriteKey("DESTADDR");
        out.WriteUInt32(0x0A000007);
        out.WriteKey("ENDMBMA");
        out.WriteKey("AFTER");
    });
    auto port = NewPort();
    Mbma* master = MasterOf(*port, 0);
    ASSERT_TRUE(master->DoReadFile(*in));
    EXPECT_EQ(master->GetTimeout(), 12);
    EXPECT_EQ(master->GetServerAddress(), 0x0A000007u);
    EXPECT_EQ(master->GetTypeKey(), "USM");
    EXPECT_EQ(master->GetParameter("Addr", ""), "3");
    // The stored code comes back word for word, with no generated lines around it.
    EXPECT_EQ(master->GetScript(), "kept as read");
    // The reader must consume ENDMBMA and nothing more, or the next section would lose its first
    // key.
    EXPECT_EQ(in->ReadKey(), "AFTER");

    auto cut = ReadFrom(0, [&](zemFileOut& out) {
        out.WriteKey("ID");
        out.WriteUInt8(4);
    });
    // Without ENDMBMA the read fails, but values read before the end stay in the block: the id is
    // 4 although the result is false.
    EXPECT_FALSE(MasterOf(*port, 1)->DoReadFile(*cut));
    EXPECT_EQ(MasterOf(*port, 1)->GetModbusId(), 4);
}
