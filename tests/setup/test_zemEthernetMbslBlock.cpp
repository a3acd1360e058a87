/*
 * Checks the Modbus slave inner blocks of an Ethernet port, each made of settings, a name and a
 * list of register records. SlaveOf picks a slave from a fresh port, and Record and RecordBytes
 * give the same record as an object and as its expected bytes. Slaves are sent through port images
 * and setup files and compared afterwards, while damaged images and cut-off sections show what a
 * failed read does. The remaining tests cover defaults, copying without shared records, and the
 * printed report.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "report/zemReport.h"
#include "setup/zemEthernetMbslBlock.h"
#include "zemBlockTestHelpers.h"
#include "zemEthernetTestSupport.h"
#include "zemSampleModbusRecord.h"
#include "zemSetupDictionary.h"

namespace
{
using Mbsl = zemEthernetBlock::zemMbslBlock;

// A record whose 26 device bytes are written out by hand below.
zemModbusEntry Record(uint16_t addr)
{
    return zemSampleModbusRecord(addr);
}

// Must match what zemSampleModbusRecord fills in. Only the address varies, high byte first: 40001
// is 0x9C41 and gives 0x9C, 0x41. The bytes 01 02 00 03 after it are the id reference (0x0102, 3)
// that the file test expects as well.
Bytes RecordBytes(uint16_t addr)
{
    return {0x80,          0x00, 0x00, 0x01, uint8_t(addr >> 8),
            uint8_t(addr), 0x01, 0x02, 0x00, 0x03,
            0x00,          0x05, 0x02, 0x01, 0x01,
            0x12,          0x34, 0x00, 0x00, 0x00,
            0x00,          0x00, 0x00, 0x00, 0x00,
            0x00};
}

// Port blocks of a setup whose unit has a dictionary, so records keep their ids
// through the setup file.
class EthernetMbslTest : public zemEthernetTestOf<zemDictionarySetupUnit>
{
protected:
    // Null when the port holds no slave with that index, which the default test uses to show that
    // index 4 does not exist.
    static Mbsl* SlaveOf(zemEthernetBlock& port, int n) { return dynamic_cast<Mbsl*>(port.FindInnerBlock("MBSL", n)); }
};
} // namespace

TEST_F(EthernetMbslTest, NewPort_FourDisabledSlavesOnPorts501To504)
{
    auto port = NewPort();
    for (int i = 0; i < 4; ++i)
    {
        Mbsl* slave = SlaveOf(*port, i);
        ASSERT_NE(slave, nullptr) << i;
        EXPECT_EQ(slave->GetName(), wxString::Format("Modbus TCP/IP %d", i + 1));
        EXPECT_EQ(slave->GetPort(), 501 + i);
        EXPECT_EQ(slave->GetModbusId(), 255);
        EXPECT_EQ(slave->GetSlaveId(), 255);
        EXPECT_FALSE(slave->IsEnabled());
        EXPECT_EQ(slave->GetTtl(), 128);
        EXPECT_TRUE(slave->GetRecords().empty());
        EXPECT_EQ(slave->GetSetupData(), &m_setup);
        // "Modbus TCP/IP 1" has 15 characters of two bytes. The fixed 22 are 14 bytes of settings,
        // 4 for the record count, 2 for the name length and 2 for the name's terminator.
        EXPECT_EQ(slave->GetSize(), 22 + 2 * 15);
    }
    EXPECT_EQ(SlaveOf(*port, 4), nullptr);
}

TEST_F(EthernetMbslTest, Payload_SettingsCountNameThenRecords)
{
    auto port = NewPort();
    Mbsl* slave = SlaveOf(*port, 1);
    slave->SetName("AB");
    slave->SetEnabled(true);
    slave->SetPort(0x1234);
    slave->SetModbusId(7);
    slave->SetServiceType(0x01020304);
    slave->SetFragment(0x05060708);
    slave->SetTtl(0x090A);
    // 14 bytes: enabled 1, port 2, Modbus id 1, service type 4, fragment 4 and TTL 2, the wider
    // ones high byte first. The block is reused below, because adding records must not alter it.
    const Bytes settings = {0x01, 0x12, 0x34, 0x07, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A};
    Bytes expected = settings;
    // Record count 0, then the name: length 6 is two characters and a terminator of two bytes
    // each. The count stands before the name although the records come after it.
    expected.insert(expected.end(), {0, 0, 0, 0, 0x00, 0x06, 0x00, 0x41, 0x00, 0x42, 0x00, 0x00});
    EXPECT_EQ(slave->GetSize(), 26);
    // Inner index 4 is slave 1, since slave 0 sits at index 3. The size is 22 + 2 * 2 = 26.
    EXPECT_EQ(InnerBytes(Image(*port), 4, 26), expected);

    slave->GetRecords().push_back(new zemModbusEntry(Record(40001)));
    slave->GetRecords().push_back(new zemModbusEntry(Record(40003)));
    expected = settings;
    expected.insert(expected.end(), {0, 0, 0, 2, 0x00, 0x06, 0x00, 0x41, 0x00, 0x42, 0x00, 0x00});
    for (uint16_t addr : {40001, 40003})
    {
        const Bytes record = RecordBytes(addr);
        expected.insert(expected.end(), record.begin(), record.end());
    }
    // Two records of 26 bytes each bring the size to 78, the length compared next.
    EXPECT_EQ(slave->GetSize(), 26 + 52);
    const Bytes image = Image(*port);
    EXPECT_EQ(InnerBytes(image, 4, 78), expected);

    auto back = NewPort();
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_TRUE(SlaveOf(*back, 1)->IsEqual(slave));
    EXPECT_TRUE(back->IsEqual(port.get()));
}

TEST_F(EthernetMbslTest, WholePort_ImageAndFileRoundTrips)
{
    auto port = NewPort();
    port->SetPortNumber(1);
    SlaveOf(*port, 0)->GetRecords().push_back(new zemModbusEntry(Record(1)));
    SlaveOf(*port, 3)->SetName("Meter \"B\"");
    SlaveOf(*port, 3)->SetEnabled(true);
    // The addresses are deliberately unsorted. If reading sorted them, index 1 would hold 7
    // instead of 5.
    for (uint16_t addr : {7, 5, 9})
        SlaveOf(*port, 3)->GetRecords().push_back(new zemModbusEntry(Record(addr)));

    ExpectWholePortRoundTrips(*port, [](zemEthernetBlock& back) {
        ASSERT_EQ(SlaveOf(back, 3)->GetRecords().size(), 3u);
        EXPECT_EQ(SlaveOf(back, 3)->GetRecords()[1]->addr, 5) << "records keep their file order";
    });
}

TEST_F(EthernetMbslTest, CompareAndCopy_EverySettingNameAndMap)
{
    // The position of an entry matters: index 7 changes a record's address, and the check in the
    // loop below names that index. A new entry belongs at the end, or the 7 must move with it. The
    // name entry differs from the default by the case of its first letter only.
    const std::vector<std::function<void(Mbsl&)>> changes = {
        [](Mbsl& s) { s.SetEnabled(true); },
        [](Mbsl& s) { s.SetPort(600); },
        [](Mbsl& s) { s.SetModbusId(3); },
        [](Mbsl& s) { s.SetServiceType(1); },
        [](Mbsl& s) { s.SetFragment(1); },
        [](Mbsl& s) { s.SetTtl(64); },
        [](Mbsl& s) { s.SetName("modbus TCP/IP 1"); },
        [](Mbsl& s) { s.GetRecords()[0]->addr = 2; },
        [](Mbsl& s) { s.GetRecords().push_back(new zemModbusEntry(Record(3))); },
    };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        SCOPED_TRACE(i);
        auto first = NewPort(), second = NewPort();
        Mbsl* a = SlaveOf(*first, 0);
        Mbsl* b = SlaveOf(*second, 0);
        // Gives the slave one record first, since entry 7 changes GetRecords()[0] and would
        // otherwise reach into an empty list.
        a->GetRecords().push_back(new zemModbusEntry(Record(1)));
        zemBlockTest::ExpectCopyTellsChange(*a, *b, changes[i]);
        EXPECT_NE(a->GetRecords()[0], b->GetRecords()[0]) << "copied records are not shared";
        // Destroys the second port with its records. If the copy had shared pointers, the next
        // line would read freed memory; with its own records, a still holds 2 for entry 7 and 1
        // for the others.
        second.reset();
        EXPECT_EQ(a->GetRecords()[0]->addr, i == 7 ? 2 : 1) << i;
    }
    auto port = NewPort();
    Mbsl* a = SlaveOf(*port, 0);
    EXPECT_FALSE(a->IsEqual(port->FindInnerBlock("TCP", 0)));
}

TEST_F(EthernetMbslTest, FileSection_RecordsInFileOrderAndAFailedRecordStops)
{
    // Records are written with the unit's id manager, so that the id reference (0x0102, 3) can be
    // found again on reading.
    zemFCIdManager* ids = &m_unit.ids;
    auto in = ReadFrom(0, [&](zemFileOut& out) {
        out.WriteKey("NAME");
        out.WriteString("Line 1");
        out.WriteKey("\n");
        out.WriteKey("UNKNOWNKEY");
        out.WriteKey("\n");
        // A setting stands between the two records, so reading must go back to the slave's own
        // keys after a record ends. Address 20 comes before 10 to show that order is kept.
        Record(20).WriteFile(out, ids);
        out.WriteKey("ID");
        out.WriteUInt8(9);
        Record(10).WriteFile(out, ids);
        out.WriteKey("ENDMBSL");
        out.WriteKey("AFTER");
    });
    auto port = NewPort();
    Mbsl* slave = SlaveOf(*port, 0);
    ASSERT_TRUE(slave->DoReadFile(*in));
    EXPECT_EQ(slave->GetName(), "Line 1");
    EXPECT_EQ(slave->GetModbusId(), 9);
    ASSERT_EQ(slave->GetRecords().size(), 2u);
    EXPECT_EQ(slave->GetRecords()[0]->addr, 20);
    EXPECT_EQ(slave->GetRecords()[1]->addr, 10);
    EXPECT_EQ(slave->GetRecords()[0]->id, zemIdReference(0x0102, 3));
    EXPECT_EQ(in->ReadKey(), "AFTER") << "reading stops at the end keyword";

    // One complete record, then a second one started by hand and cut off after its address, with
    // no end for the record or the section.
    auto cut = ReadFrom(0, [&](zemFileOut& out) {
        Record(1).WriteFile(out, ids);
        out.WriteKey("MBREC");
        out.WriteKey("ADDR");
        out.WriteUInt16(2);
    });
    Mbsl* second = SlaveOf(*port, 1);
    EXPECT_FALSE(second->DoReadFile(*cut));
    // A failed read does not roll back. The partial record is already in the list with the address
    // it got, so a caller has to look at the result and not at the list.
    ASSERT_EQ(second->GetRecords().size(), 2u) << "the record read and the partial one";
    EXPECT_EQ(second->GetRecords()[1]->addr, 2);
}

TEST_F(EthernetMbslTest, Image_CountsAndNamesBeyondTheBytesAreRefused)
{
    auto port = NewPort();
    SlaveOf(*port, 0)->GetRecords().push_back(new zemModbusEntry(Record(1)));
    const Bytes good = Image(*port);
    // Entry 3 of the offset table is slave 0. The record count follows its 14 settings bytes and
    // the name length follows the four bytes of the count.
    const uint32_t entry = zemGetBE32(&good[16 + 3 + 4 * 3]);
    const size_t countAt = 16 + entry + 14, nameAt = countAt + 4;
    // 0x00100000 is 1048576 records, at 26 bytes each far more than the image holds, and 0xFFFE
    // asks for a name of 65534 bytes. Both must be refused against the bytes that are left.
    struct
    {
        size_t at;
        Bytes bytes;
    } cases[] = {
        {countAt, {0x00, 0x10, 0x00, 0x00}}, // a million records
        {nameAt, {0xFF, 0xFE}},              // a name longer than the payload
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadErrorOfPatched(good, c.at, c.bytes), "Read failed!") << c.at;
}

TEST_F(EthernetMbslTest, Print_OnlySlavesWithRecords)
{
    auto port = NewPort();
    Mbsl* slave = SlaveOf(*port, 1);
    slave->SetEnabled(true);
    zemReportPtr empty(zemReport::Create());
    slave->Print(*empty, 0);
    EXPECT_EQ(empty->GetElementCount(), 0) << "enabled but without records";

    slave->SetName("Line A");
    slave->GetRecords().push_back(new zemModbusEntry(Record(40001)));
    zemReportPtr report(zemReport::Create());
    slave->Print(*report, 0);
    std::vector<wxString> texts;
    int breaks = 0, tables = 0;
    for (int i = 0; i < report->GetElementCount(); ++i)
    {
        const zemReportElement& e = report->GetElement(i);
        if (e.kind == zemRK_Text && !e.text.empty())
            texts.push_back(e.text);
        // Tables are counted before breaks within the same pass, so a break is counted only while
        // fewer than three tables have begun. Swapping the two lines would not matter for one
        // element, but dropping the limit would let breaks inside the register map count.
        tables += e.kind == zemRK_TableBegin;
        breaks += e.kind == zemRK_LineBreak && tables < 3; // before the map's table
    }
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "Modbus Slave Setup: Line A");
    EXPECT_EQ(texts[1], "Modbus ID: 255");
    // Slave 1 keeps its default port, 501 + 1.
    EXPECT_EQ(texts[2], "Ethernet Port: 502");
    EXPECT_EQ(texts[3], "Add") << "the register map follows";
    EXPECT_EQ(breaks, 1);
    EXPECT_EQ(tables, 3);
}
