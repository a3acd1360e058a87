/*
 * Checks a Modbus slave setup block in its binary image, its two file forms, comparison and
 * copying, audit and error texts, and the printed report. The fixture creates blocks against a
 * dictionary-backed setup and a fake host callback, while small helpers add records and cut the
 * header off an image. Tests fill one block, send it through a form, then compare exact bytes or
 * texts, or a second block read back from the result. The last test stands apart and checks the
 * functions that turn serial setting codes into names.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "report/zemReport.h"
#include "setup/zemModbusSlaveBlock.h"
#include "setup/zemSerialSettingNames.h"
#include "zemBlockTestHelpers.h"
#include "zemFakeMainCallback.h"
#include "zemSetupDictionary.h"

namespace
{
zemModbusEntry Record(uint16_t addr)
{
    zemModbusEntry r;
    r.flags = 1;
    r.addr = addr;
    r.id = zemIdReference(0x0102, 2);
    r.type = 5;
    r.size = 2;
    return r;
}

class ModbusSlaveBlockTest : public zemBlockTest::SetupTestOf<zemDictionarySetupUnit>
{
protected:
    std::unique_ptr<zemModbusSlaveBlock> NewBlock() { return NewOf<zemModbusSlaveBlock>("MBSL"); }
    // The records are allocated here and no test deletes them, so their release is left to the
    // block. Being static, this can also be called from lambdas that capture nothing.
    static void AddRecords(zemModbusSlaveBlock& block, std::initializer_list<uint16_t> addrs)
    {
        for (uint16_t addr : addrs)
            block.GetRecords().push_back(new zemModbusEntry(Record(addr)));
    }
    // Returns the image without its 16-byte header. The cached size is dropped first so that the
    // image is measured from the present settings and records, not from an earlier GetCachedSize
    // call.
    static Bytes Payload(zemModbusSlaveBlock& block)
    {
        block.ResetCachedSize();
        const Bytes image = zemBlockImage(block);
        return Bytes(image.begin() + 16, image.end());
    }

    // Declared before the scope object that holds its address, so the scope is destroyed first,
    // while the host still exists.
    zemFakeMainCallback m_host;
    zemScopedMainCallback m_hostScope{&m_host};
};
} // namespace

TEST_F(ModbusSlaveBlockTest, NewBlockOnSecondPort_DefaultsAndGoldenPayload)
{
    auto block = NewBlock();
    ASSERT_NE(block, nullptr);
    // Ports count from zero but default names from one, so port 1 gives "Serial Port 2". The port
    // is set first so that the defaults can use it.
    block->SetPort(1);
    block->SetDefaults();
    EXPECT_EQ(block->GetSetupName(), "Serial Port 2");
    EXPECT_EQ(block->GetTitle(), "Modbus: Serial Port 2");
    EXPECT_EQ(block->GetSlaveId(), 1);
    EXPECT_EQ(block->GetSetupData(), &m_setup);
    // 16 header bytes, 15 fixed bytes, a 2-byte name length, 13 characters of 2 bytes and a 2-byte
    // terminator make 61.
    EXPECT_EQ(block->GetCachedSize(), 61u);
    // In order: port 1, baud rate 0x4B00 = 19200 in four bytes, word size 1, parity 0, stop bits
    // 0, protocol 1, Modbus id 1 in two bytes and a four-byte record count of 0.
    Bytes expected = {0x01, 0x00, 0x00, 0x4B, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    const std::string name = "Serial Port 2";
    // The length counts bytes, not characters, and includes the terminator: 2 * 13 + 2 = 28.
    zemPutBE(expected, 2 * name.size() + 2, 2);
    for (char c : name)
        zemPutBE(expected, uint8_t(c), 2);
    zemPutBE(expected, 0, 2);
    EXPECT_EQ(Payload(*block), expected);
}

TEST_F(ModbusSlaveBlockTest, Payload_RecordsBeforeTheNameWordSizeBeforeParity)
{
    auto block = NewBlock();
    block->SetBaudRate(0x00012C00); // 76800
    // Three distinct values show which byte each setting lands in. A round trip alone would still
    // pass if writer and reader swapped two of these fields in the same way.
    block->SetWordSize(0xA1);
    block->SetParity(0xB2);
    block->SetStopBits(0xC3);
    block->SetProtocol(2);
    block->SetModbusId(0x0102);
    AddRecords(*block, {40001, 40003, 40005});
    // A record takes 26 bytes, so 16 + 15 + 3 * 26 + 4 for the empty name = 113, or 97 without the
    // header.
    EXPECT_EQ(block->GetCachedSize(), 113u);
    const Bytes payload = Payload(*block);
    ASSERT_EQ(payload.size(), 97u);
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 15),
              (Bytes{0x00, 0x00, 0x01, 0x2C, 0x00, 0xA1, 0xB2, 0xC3, 0x02, 0x01, 0x02, 0x00, 0x00, 0x00, 0x03}));
    // The second record's address, then the empty name.
    EXPECT_EQ(payload[15 + 26 + 4], 0x9C);
    // With the byte before it this gives 0x9C43 = 40003, high byte first, at offset 4 of the
    // second record.
    EXPECT_EQ(payload[15 + 26 + 5], 0x43);
    // An empty name still takes four bytes: a length of 2, which covers the terminator alone, and
    // the terminator.
    EXPECT_EQ(Bytes(payload.end() - 4, payload.end()), (Bytes{0x00, 0x02, 0x00, 0x00}));

    const Bytes image = zemBlockImage(*block);
    auto back = NewBlock();
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_TRUE(back->IsEqual(block.get()));

    // A count beyond the bytes keeps the whole records there are and no more.
    Bytes lying = image;
    // Payload byte 14 is the low byte of the record count, so the count rises from 3 to 255 with
    // only three records behind it.
    lying[16 + 14] = 0xFF;
    // Header bytes 8 to 11 hold the payload's checksum, which no longer fits the altered count, so
    // they are zeroed.
    std::fill(lying.begin() + 8, lying.begin() + 12, 0);
    auto lied = NewBlock();
    lied->ReadImage(lying.data(), lying.size());
    EXPECT_LE(lied->GetRecords().size(), 3u);
}

TEST_F(ModbusSlaveBlockTest, File_RoundTripsInBothForms)
{
    auto block = NewBlock();
    block->SetPort(2);
    block->SetDefaults();
    block->SetSetupName("Line \"2\"");
    block->SetBaudRate(9600);
    block->SetParity(2);
    block->SetWordSize(0);
    block->SetStopBits(1);
    block->SetProtocol(2);
    block->SetModbusId(247);
    // Not in address order: the reader has to keep the order of the file, so the first record must
    // come back as 3.
    AddRecords(*block, {3, 1, 2});
    for (int mode : {0, 1})
    {
        auto back = NewBlock();
        ASSERT_TRUE(zemFileRoundTrip(*block, *back, m_dir.File(wxString::Format("mbsl%d", mode)), mode)) << mode;
        EXPECT_TRUE(back->IsEqual(block.get())) << mode;
        EXPECT_EQ(back->GetRecords()[0]->addr, 3);
    }
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
}

// One full record is followed by one that ends after its address. The reader reports the failure
// through the setup's last error, yet keeps the Modbus id, the full record and the partial one.
TEST_F(ModbusSlaveBlockTest, File_CutRecordReportsAndKeepsWhatWasRead)
{
    const wxString path = m_dir.File("cut");
    {
        zemFileOutPtr out(CFileOut::Create());
        ASSERT_TRUE(out->Open(path, 0));
        out->WriteKey("MODBUSID");
        out->WriteUInt16(9);
        Record(5).WriteFile(*out, &m_unit.ids);
        out->WriteKey("MBREC");
        out->WriteKey("ADDR");
        out->WriteUInt16(6);
        ASSERT_TRUE(out->Close(false));
    }
    zemFileInPtr in(CFileIn::Create());
    ASSERT_TRUE(in->OpenFile(path));
    auto block = NewBlock();
    block->DoReadFile(*in);
    wxString message, detail;
    ASSERT_TRUE(m_setup.GetLastError(&message, &detail));
    EXPECT_EQ(message, "Internal File Error");
    EXPECT_EQ(detail, "pFile->Switch returned -2");
    EXPECT_EQ(block->GetModbusId(), 9);
    ASSERT_EQ(block->GetRecords().size(), 2u);
    EXPECT_EQ(block->GetRecords()[0]->addr, 5);
    EXPECT_EQ(block->GetRecords()[1]->addr, 6);
}

TEST_F(ModbusSlaveBlockTest, CompareAndCopy_EverySettingAndTheMap)
{
    // Each change has to differ from the default or the blocks would stay equal. The new name
    // differs from the default "Serial Port 1" only in case, so the comparison must be
    // case-sensitive.
    const std::vector<std::function<void(zemModbusSlaveBlock&)>> changes = {
        [](zemModbusSlaveBlock& b) { b.SetPort(3); },
        [](zemModbusSlaveBlock& b) { b.SetSetupName("serial port 1"); },
        [](zemModbusSlaveBlock& b) { b.SetBaudRate(9600); },
        [](zemModbusSlaveBlock& b) { b.SetParity(1); },
        [](zemModbusSlaveBlock& b) { b.SetWordSize(0); },
        [](zemModbusSlaveBlock& b) { b.SetStopBits(1); },
        [](zemModbusSlaveBlock& b) { b.SetProtocol(2); },
        [](zemModbusSlaveBlock& b) { b.SetModbusId(2); },
        [](zemModbusSlaveBlock& b) { b.GetRecords()[4]->mask = 1; },
        [](zemModbusSlaveBlock& b) { AddRecords(b, {9}); },
    };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        auto source = NewBlock(), target = NewBlock();
        source->SetDefaults();
        AddRecords(*source, {1, 2, 3, 4, 5});
        // The target already holds two records; the copy must replace them, giving 5 records and
        // not 7.
        AddRecords(*target, {7, 8});
        target->CopyFrom(source.get());
        ASSERT_EQ(target->GetRecords().size(), 5u);
        ASSERT_TRUE(target->IsEqual(source.get())) << i;
        EXPECT_NE(target->GetRecords()[0], source->GetRecords()[0]) << "copies, not shared records";
        changes[i](*target);
        // Compared both ways because the last change makes one list longer: 6 records against 5
        // must be unequal whichever block does the comparing.
        EXPECT_FALSE(target->IsEqual(source.get())) << i;
        EXPECT_FALSE(source->IsEqual(target.get())) << i;
    }
}

TEST_F(ModbusSlaveBlockTest, Texts_ChangeLineAndErrorReasons)
{
    auto block = NewBlock();
    block->SetSetupName("Line A");
    zemRecordingAuditFactory audit;
    const zemAuditRecordList records = block->GetAuditRecords(audit);
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(audit.texts, std::vector<wxString>{"Modbus Setup: Line A changed."});
    EXPECT_EQ(audit.users, std::vector<wxString>{wxString()});

    // Bits 9 to 15 add one line each, lowest bit first: 0x3000 is bits 12 and 13, hence the fourth
    // and fifth reasons of 0xFE00. Bits 8 and 16, set in 0x00010100, add no line.
    struct
    {
        uint32_t code;
        std::vector<wxString> lines;
    } cases[] = {
        {0x00003000, {"Error code 0x00003000", " -> Zero records", " -> Invalid ID"}},
        {0x0000FE00,
         {"Error code 0x0000FE00", " -> Size incorrect", " -> Hardware block not configured", " -> Bad port number",
          " -> Zero records", " -> Invalid ID", " -> Port Failed (Module)", " -> Port Failed (Resource)"}},
        {0x00010100, {"Error code 0x00010100"}},
    };
    for (const auto& c : cases)
    {
        zemRecordingMonitor monitor;
        block->GetErrorText(&monitor, c.code);
        EXPECT_EQ(monitor.Texts(), c.lines) << c.code;
    }
}

TEST_F(ModbusSlaveBlockTest, Print_HeadingSixRowsTwoBreaksThenTheMap)
{
    auto block = NewBlock();
    block->SetDefaults();
    block->SetBaudRate(115200);
    block->SetParity(1);
    // A protocol code without a name still gets its row, with an empty value.
    block->SetProtocol(7);
    AddRecords(*block, {1});
    zemReport* report = zemReport::Create();
    block->Print(*report, 3);
    std::vector<wxString> texts;
    int breaks = 0, mapTableAt = -1, tables = 0, bold = 0;
    for (int i = 0; i < report->GetElementCount(); ++i)
    {
        const zemReportElement& e = report->GetElement(i);
        if (e.kind == zemRK_Text)
            texts.push_back(e.text);
        if (e.kind == zemRK_LineBreak && tables < 2) // before the map's table
            ++breaks;
        if (e.kind == zemRK_StyleBegin && e.value == 1)
            ++bold;
        // The first table holds the settings, the second the map. The number of texts before the
        // second must be the heading plus six label and value pairs: 1 + 6 * 2 = 13.
        if (e.kind == zemRK_TableBegin && ++tables == 2)
            mapTableAt = int(texts.size());
    }
    // The texts are already copied, so releasing the report here means that a failing ASSERT below
    // cannot leak it.
    zemReport::Delete(report);
    const std::vector<wxString> settings = {"Modbus Slave: Port 1: Modbus: Serial Port 1",
                                            "Modbus ID:",
                                            "1",
                                            "Protocol:",
                                            "",
                                            "Baud Rate:",
                                            "115.2 kbps",
                                            "Parity:",
                                            "Even",
                                            "Stop bits:",
                                            "1 Stop bit",
                                            "Word Size:",
                                            "8 bits"};
    ASSERT_GT(texts.size(), settings.size());
    EXPECT_EQ(std::vector<wxString>(texts.begin(), texts.begin() + long(settings.size())), settings);
    EXPECT_EQ(mapTableAt, int(settings.size()));
    EXPECT_EQ(texts[settings.size()], "Add");
    EXPECT_EQ(breaks, 2);
    EXPECT_EQ(bold, 1);
}

TEST(zemSerialSettingNames, Names_OfEveryCodeAndUnknownOnes)
{
    using namespace zemSerialSettingNames;
    // Rates from 19200 up are shown in kbps with one decimal, lower ones in bps. 20050 and 20450
    // are halfway cases; the expected texts match single precision, where 20.05 lies just below
    // the half and 20.45 just above.
    struct
    {
        uint32_t rate;
        const char* text;
    } rates[] = {{0, "0 bps"},           {9600, "9600 bps"},   {19199, "19199 bps"}, {19200, "19.2 kbps"},
                 {115200, "115.2 kbps"}, {20050, "20.0 kbps"}, {20450, "20.5 kbps"}};
    for (const auto& r : rates)
        EXPECT_EQ(GetBaudRateName(r.rate), r.text);
    const std::vector<wxString> parity = {"None", "Even", "Odd", "Mark", "Space", "Unknown"};
    // The index is the code, so 5, the first code past the named ones, must give "Unknown".
    for (uint8_t code = 0; code < parity.size(); ++code)
        EXPECT_EQ(GetParityName(code), parity[code]);
    EXPECT_EQ(GetStopBitsName(0), "1 Stop bit");
    EXPECT_EQ(GetStopBitsName(1), "2 Stop bits");
    EXPECT_EQ(GetStopBitsName(2), "Unknown");
    EXPECT_EQ(GetWordSizeName(0), "7 bits");
    EXPECT_EQ(GetWordSizeName(1), "8 bits");
    EXPECT_EQ(GetWordSizeName(255), "Unknown");
}
