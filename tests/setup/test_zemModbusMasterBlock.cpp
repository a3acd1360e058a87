/*
 * Exercises the setup block tagged MBMA, which holds serial port settings, a master type key,
 * named parameters and a Lua script. Blocks are filled through setters, written as a binary image
 * or a keyword file, read into a fresh block and compared, or printed and searched for their
 * texts. Read errors are kept by the zemSetupData behind a block, so the tests ask that object
 * whether a read went wrong. Image layouts are spelled out as bytes and offsets, so a layout
 * change has to be carried through here too.
 */
#include <algorithm>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "common/files/zemTextCodec.h"
#include "report/zemReport.h"
#include "setup/zemModbusMasterBlock.h"
#include "zemBlockTestHelpers.h"
#include "zemFakeMainCallback.h"
#include "zemSetupDictionary.h"

namespace
{
class ModbusMasterBlockTest : public zemBlockTest::SetupTestOf<zemDictionarySetupUnit>
{
protected:
    std::unique_ptr<zemModbusMasterBlock> NewBlock() { return NewOf<zemModbusMasterBlock>("MBMA"); }
    // The cached size is dropped first, so the image is measured from the block's present
    // contents. The 16 bytes cut off are the header: tag, size, checksum and version, four bytes
    // each.
    static Bytes Payload(zemModbusMasterBlock& block)
    {
        block.ResetCachedSize();
        const Bytes image = zemBlockImage(block);
        return Bytes(image.begin() + 16, image.end());
    }
    // Keeps the text elements only, in printing order, so table and row marks do not shift the
    // positions the tests index. A report made by Create goes back through Delete, and the texts
    // are copied out before that.
    static std::vector<wxString> PrintTexts(zemModbusMasterBlock& block)
    {
        zemReport* report = zemReport::Create();
        block.Print(*report, 0);
        std::vector<wxString> texts;
        for (int i = 0; i < report->GetElementCount(); ++i)
            if (report->GetElement(i).kind == zemRK_Text)
                texts.push_back(report->GetElement(i).text);
        zemReport::Delete(report);
        return texts;
    }

    // Declared before the scope object, which takes its address. Members are destroyed in reverse
    // order, so the fake outlives the scope that refers to it.
    zemFakeMainCallback m_host;
    zemScopedMainCallback m_hostScope{&m_host};
};
} // namespace

TEST_F(ModbusMasterBlockTest, Defaults_AndTheGoldenPayload)
{
    auto block = NewBlock();
    ASSERT_NE(block, nullptr);
    block->SetDefaults();
    EXPECT_EQ(block->GetUserCode(), "function run()\nend\n");
    EXPECT_EQ(block->zemModbusMasterBase::GetTypeName(), "Unknown");
    EXPECT_EQ(block->GetTitle(), "Modbus Master: Unknown");
    block->SetParity(2);
    block->SetWordSize(0);
    block->SetMasterType("GC1");
    const Bytes payload = Payload(*block);
    const std::string script = zemToCp1252(block->GetScript());
    // The settings take ten bytes: two zeros, the baud rate 0x00004B00 = 19200, word size 0 ahead
    // of parity 2, and two more single bytes.
    Bytes expected = {0x00, 0x00, 0x00, 0x00, 0x4B, 0x00, 0x00, 0x02, 0x00, 0x01};
    // The 12 covers what lies between the length fields and the script: two bytes of key length,
    // eight of key and two of parameter count. The script length after it leaves out the closing
    // zero byte.
    zemPutBE(expected, 10 + 2, 4);
    zemPutBE(expected, script.size(), 4);
    // The key length 8 counts bytes and includes the terminator: G, C, 1 and a zero, each two
    // bytes wide with the high byte first. The last two zeros are the parameter count.
    expected.insert(expected.end(), {0x00, 0x08, 0x00, 'G', 0x00, 'C', 0x00, '1', 0x00, 0x00, 0x00, 0x00});
    expected.insert(expected.end(), script.begin(), script.end());
    expected.push_back(0);
    EXPECT_EQ(payload, expected);
    // 26 + 15 + 6 = 47, which is the 16 header bytes plus 31 payload bytes around the script: 10
    // settings, 8 lengths, 10 for the key, 2 for the parameter count and 1 closing zero.
    EXPECT_EQ(block->GetCachedSize(), 26u + 15 + 6 + script.size());
    EXPECT_NE(script.find("function run()\nend\n"), std::string::npos) << "a held type keeps the user code";
}

TEST_F(ModbusMasterBlockTest, ImageAndFile_RoundTrips)
{
    auto block = NewBlock();
    block->SetPort(2);
    block->SetPortOption(1);
    block->SetBaudRate(9600);
    block->SetParity(2);
    block->SetWordSize(0);
    block->SetStopBits(1);
    block->SetProtocol(2);
    block->SetMasterType("USM");
    block->SetParameter("Meter", "north");
    block->SetParameterUInt("Slave", 17);
    block->SetUserCode("function run()\n\tzem.poll()\nend\n");

    const Bytes image = zemBlockImage(*block);
    auto fromImage = NewBlock();
    ASSERT_TRUE(fromImage->ReadImage(image.data(), image.size()));
    EXPECT_TRUE(fromImage->IsEqual(block.get()));

    for (int mode : {0, 1})
    {
        auto back = NewBlock();
        ASSERT_TRUE(zemFileRoundTrip(*block, *back, m_dir.File(wxString::Format("mbma%d", mode)), mode)) << mode;
        EXPECT_TRUE(back->IsEqual(block.get())) << mode;
        // The number set with SetParameterUInt is held as text, so it is read back as a string.
        EXPECT_EQ(back->GetParameter("Slave", ""), "17");
    }
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));

    // Parity before word size in the file, the other way round in the image.
    const wxString path = m_dir.File("order");
    // Mode 0 leaves the keywords readable in the file, which the searches below depend on. The
    // block read into is a temporary that lives until the end of this statement.
    ASSERT_TRUE(zemFileRoundTrip(*block, *NewBlock(), path, 0));
    const Bytes text = zemReadBytes(path);
    const std::string content(text.begin(), text.end());
    EXPECT_LT(content.find("PARITY"), content.find("WORDSIZE"));
    EXPECT_LT(content.find("PROTOCOL"), content.find("_MASTER"));
}

TEST_F(ModbusMasterBlockTest, File_AnyOrderMissingKeysAndACutSection)
{
    const wxString path = m_dir.File("mixed");
    {
        zemFileOutPtr out(CFileOut::Create());
        ASSERT_TRUE(out->Open(path, 0));
        out->WriteKey("BAUD");
        out->WriteUInt32(4800);
        out->WriteKey("SOCKET");
        out->WriteUInt8(1);
        // Ends the section early. The STOPBITS key behind it has no value and must not be reached
        // by the first read.
        out->WriteKey("_BLOCK_DATA_END");
        out->WriteKey("STOPBITS");
        ASSERT_TRUE(out->Close(false));
    }
    zemFileInPtr in(CFileIn::Create());
    ASSERT_TRUE(in->OpenFile(path));
    auto block = NewBlock();
    // The file has no key for this setting, so the 5 must survive the read: a missing key leaves
    // the value alone.
    block->SetPortOption(5);
    block->DoReadFile(*in);
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
    EXPECT_EQ(block->GetBaudRate(), 4800u);
    EXPECT_EQ(block->GetPort(), 1);
    EXPECT_EQ(block->GetPortOption(), 5);
    EXPECT_EQ(block->GetStopBits(), 0) << "nothing after the end key";

    // Only the lone STOPBITS key is left, so these reads run out of file before another end key.
    // The setup then holds an error naming the method.
    block->DoReadFile(*in);
    block->DoReadFile(*in);
    wxString message, detail;
    ASSERT_TRUE(m_setup.GetLastError(&message, &detail));
    EXPECT_EQ(message, "Internal File Error");
    EXPECT_EQ(detail, "pFile->Switch returned -2 (zemModbusMasterBlock::DoReadFile)");
}

TEST_F(ModbusMasterBlockTest, File_TextsEndAtAZeroAsTheImageEndsThem)
{
    // Regression: a zero inside the key, a parameter or the script of a file
    // stayed in the description; the image carried the text past it and read
    // back shorter, so two names that differ only after a zero became one.
    auto zero = [](const char* before, const char* after) { return wxString(before) + wxUniChar(0) + after; };
    auto from = NewBlock();
    from->SetDefaults();
    from->SetMasterType(zero("OLD_MASTER_7", "x"));
    from->SetUserCode(zero("function run()\nend\n", "junk"));
    from->SetParameter(zero("RATE", "a"), "1.5");
    // The two names differ only after the zero. Cut there, both are RATE, so the second value
    // replaces the first and one parameter with 2.5 remains.
    from->SetParameter(zero("RATE", "b"), zero("2.5", "z"));
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        auto read = NewBlock();
        ASSERT_TRUE(zemFileRoundTrip(*from, *read, m_dir.File(wxString::Format("zero%d", mode)), mode));
        EXPECT_EQ(read->GetTypeKey(), "OLD_MASTER_7");
        ASSERT_EQ(read->GetParameters().size(), 1u);
        EXPECT_EQ(read->GetParameters()[0].name, "RATE");
        EXPECT_EQ(read->GetParameters()[0].value, "2.5");
        EXPECT_EQ(read->GetScript().Find(wxUniChar(0)), wxNOT_FOUND);

        const Bytes image = zemBlockImage(*read);
        auto again = NewBlock();
        ASSERT_TRUE(again->ReadImage(image.data(), image.size()));
        EXPECT_EQ(Payload(*again), Payload(*read));
    }
}

TEST_F(ModbusMasterBlockTest, CompareAndCopy)
{
    // Each entry moves one setting away from its starting value; an entry that set the starting
    // value again would have no difference to detect. A newly compared setting needs its own
    // entry.
    const std::vector<std::function<void(zemModbusMasterBlock&)>> changes = {
        [](zemModbusMasterBlock& b) { b.SetPort(1); },
        [](zemModbusMasterBlock& b) { b.SetPortOption(1); },
        [](zemModbusMasterBlock& b) { b.SetBaudRate(1200); },
        [](zemModbusMasterBlock& b) { b.SetParity(1); },
        [](zemModbusMasterBlock& b) { b.SetWordSize(0); },
        [](zemModbusMasterBlock& b) { b.SetStopBits(1); },
        [](zemModbusMasterBlock& b) { b.SetProtocol(2); },
        [](zemModbusMasterBlock& b) { b.SetUserCode("function run()\nend\n-- other\n"); },
        [](zemModbusMasterBlock& b) { b.SetParameter("X", "1"); },
    };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        SCOPED_TRACE(i);
        auto a = NewBlock(), b = NewBlock();
        a->SetMasterType("GC1");
        a->SetDefaults();
        zemBlockTest::ExpectCopyTellsChange(*a, *b, changes[i]);
    }
    // SetDefaults was not called on either block, so this holds only if the compared fields start
    // from fixed values.
    EXPECT_TRUE(NewBlock()->IsEqual(NewBlock().get())) << "two new blocks";
}

TEST_F(ModbusMasterBlockTest, Texts_ChangeLineErrorReasonsAndPrint)
{
    auto block = NewBlock();
    zemRecordingAuditFactory audit;
    EXPECT_EQ(block->GetAuditRecords(audit).size(), 1u);
    EXPECT_EQ(audit.texts, std::vector<wxString>{"Modbus Master Changed."});

    struct
    {
        uint32_t code;
        // The code comes first, then one line for each set bit that has a text: 0x00101200 has
        // three bits set and gives three reasons, while the two bits of 0x00200100 give none.
        std::vector<wxString> lines;
    } cases[] = {
        {0x00080800, {"Error code 0x00080800", " -> Bad port number", " -> Lua script fail"}},
        {0x00101200,
         {"Error code 0x00101200", " -> Size incorrect", " -> Port failed (Module)", " -> Port failed (Resource)"}},
        {0x00200100, {"Error code 0x00200100"}},
    };
    for (const auto& c : cases)
    {
        zemRecordingMonitor monitor;
        block->GetErrorText(&monitor, c.code);
        EXPECT_EQ(monitor.Texts(), c.lines) << c.code;
    }

    block->SetProtocol(0);
    block->SetPortOption(1);
    const std::vector<wxString> rows = {"Protocol:", "",           "Baud Rate:", "19.2 kbps",  "Parity:",
                                        "None",      "Stop bits:", "1 Stop bit", "Word Size:", "8 bits"};
    // Ports count from 0 inside and from 1 in print, so port 0 reads "Port 1". The RS485 line
    // appears for port 0 and is gone for port 2 below.
    std::vector<wxString> expected = {"Modbus Master: Port 1: Modbus Master: Unknown", "Meter RS485 control: Enabled"};
    expected.insert(expected.end(), rows.begin(), rows.end());
    EXPECT_EQ(PrintTexts(*block), expected);
    block->SetPortOption(0);
    EXPECT_EQ(PrintTexts(*block)[1], "Meter RS485 control: Disabled");
    block->SetPort(2);
    expected = {"Modbus Master: Port 3: Modbus Master: Unknown"};
    expected.insert(expected.end(), rows.begin(), rows.end());
    EXPECT_EQ(PrintTexts(*block), expected);
}

TEST_F(ModbusMasterBlockTest, Print_SpellsTheBaudRateAsTheSerialPortPageShowsIt)
{
    // Regression: the printout had a copy of the page's spelling that divided
    // in double precision, so 20050 printed "20.1 kbps" where the page showed "20.0 kbps".
    // Expected texts: the page divides in single precision, 20.05f being
    // 20.0499992..., 20.45f 20.4500007...
    const struct
    {
        // Rates below 19200 print in bps, the others in kbps with one decimal. 20250 gives exactly
        // 20.25, a tie that goes to the even digit, 20.2. Near 4294967 single precision moves in
        // steps of 0.5, so 4294967.295 becomes 4294967.5.
        uint32_t rate;
        const char* text;
    } rates[] = {{0, "0 bps"},           {9600, "9600 bps"},
                 {19199, "19199 bps"},   {19200, "19.2 kbps"},
                 {20050, "20.0 kbps"},   {20450, "20.5 kbps"},
                 {20250, "20.2 kbps"},   {38400, "38.4 kbps"},
                 {115200, "115.2 kbps"}, {4294967295u, "4294967.5 kbps"}};
    auto block = NewBlock();
    block->SetDefaults();
    for (const auto& r : rates)
    {
        block->SetBaudRate(r.rate);
        const std::vector<wxString> texts = PrintTexts(*block);
        const auto label = std::find(texts.begin(), texts.end(), "Baud Rate:");
        ASSERT_NE(label, texts.end());
        ASSERT_NE(label + 1, texts.end());
        EXPECT_EQ(label[1], wxString(r.text)) << r.rate;
    }
}

TEST_F(ModbusMasterBlockTest, Image_ShortOrLyingPayloadIsReported)
{
    auto block = NewBlock();
    block->SetMasterType("GC1");
    block->SetParameter("Name", "x");
    const Bytes good = zemBlockImage(*block);
    struct
    {
        size_t keep; // bytes of the payload kept
        // Ten settings bytes and eight bytes of lengths put the key length at 18. Its two bytes
        // and the eight bytes of GC1 put the parameter count at 28.
        size_t at;   // where `bytes` go, from the payload's start
        Bytes bytes;
    } cases[] = {
        {9, 0, {}},                            // settings cut short
        {SIZE_MAX, 10 + 8 + 10, {0xFF, 0xFF}}, // 65535 parameters
        {SIZE_MAX, 10 + 8, {0xFF, 0xFE}},      // a key longer than the block
    };
    for (const auto& c : cases)
    {
        Bytes image = good;
        if (c.keep != SIZE_MAX)
            image.resize(16 + c.keep);
        std::copy(c.bytes.begin(), c.bytes.end(), image.begin() + long(16 + c.at));
        // The size field must follow the cut, or the header would disagree with the buffer:
        // keeping 9 payload bytes gives 16 + 9 = 25.
        image[4] = uint8_t(image.size() >> 24);
        image[5] = uint8_t(image.size() >> 16);
        image[6] = uint8_t(image.size() >> 8);
        image[7] = uint8_t(image.size());
        // The old checksum no longer fits the altered payload. With zero in its place the read
        // gets as far as the payload itself.
        std::fill(image.begin() + 8, image.begin() + 12, 0);
        // A new setup for each case, so an error left by an earlier case cannot satisfy the check.
        zemSetupData setup(&m_unit);
        std::unique_ptr<zemSetupBlock> back(setup.CreateBlock(zemMakeTag("MBMA")));
        back->ReadImage(image.data(), image.size());
        wxString message;
        EXPECT_TRUE(setup.GetLastError(&message, nullptr)) << c.at;
        EXPECT_EQ(message, "Read failed!") << c.at;
    }
}
