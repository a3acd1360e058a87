#include <cstdlib>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "setup/zemKeptBlock.h"
#include "zemSetupTestSupport.h"
#include "zemTestSupport.h"

namespace
{
constexpr uint32_t TAG_CALC = zemMakeTag("CALC");
constexpr uint32_t TAG_CCAL = zemMakeTag("CCAL");

using Section = std::function<void(zemFileOut&)>;

// Sections with every kind of value and both layout keys, as the
// calculation classes might write them.
void CalcSection(zemFileOut& out)
{
    out.WriteKey("CODE");
    out.WriteString("function run()\n\tx = \"a\\b\"\nend\n");
    out.WriteKey("\n");
    out.WriteKeyBool("HASCHANGED", true);
    out.WriteKey("\n");
}

void SheetSection(zemFileOut& out)
{
    const unsigned char digest[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};
    out.WriteKeyUInt32("UNIQUEID", 7);
    out.WriteKeyString("SETUPNAME", wxString::FromUTF8("Sheet \xC3\xA4"));
    out.WriteKey("\n");
    out.WriteKey("CALC_SETUP");
    out.WriteUInt8(1);
    out.WriteUInt16(2);
    out.WriteInt32(-3);
    out.WriteUInt64(0x1122334455667788ull);
    out.WriteFloat(0.1f);
    out.WriteDouble(2.75);
    out.WriteBool(false);
    out.WriteKey("\t");
    out.WriteKey("CALC_SETUP_END");
    out.WriteKey("\n");
    out.WriteKeyBuffer("PASSWORD", digest, sizeof(digest));
    out.WriteKey("EMPTY");
    out.WriteString("");
}

class KeptBlockTest : public testing::Test
{
protected:
    // Both tags have classes of their own now; these cases check the keeper
    // on them, so it stands in for those classes while they run.
    KeptBlockTest()
        : m_sheetCreator(zemRegisterSetupBlock(
              TAG_CCAL, [](zemSetupData* owner) -> zemSetupBlock* { return new zemKeptBlock(owner, TAG_CCAL); })),
          m_calcCreator(zemRegisterSetupBlock(
              TAG_CALC, [](zemSetupData* owner) -> zemSetupBlock* { return new zemKeptBlock(owner, TAG_CALC); }))
    {
    }
    ~KeptBlockTest() override
    {
        zemRegisterSetupBlock(TAG_CCAL, m_sheetCreator);
        zemRegisterSetupBlock(TAG_CALC, m_calcCreator);
    }

    // A block image around a payload, with its CRC, as a unit gives it.
    static Bytes BlockImage(uint32_t tag, const Bytes& payload)
    {
        uint8_t t[4];
        zemTagToBytes(tag, t);
        Bytes image(t, t + 4);
        zemPutBE(image, 16 + payload.size(), 4);
        zemPutBE(image, zemZlibCrc(payload.data(), payload.size()), 4);
        zemPutBE(image, 0x00090000u, 4);
        image.insert(image.end(), payload.begin(), payload.end());
        return image;
    }

    static Bytes Image(zemSetupData& setup)
    {
        uint32_t size = 0;
        std::unique_ptr<uint8_t, decltype(&free)> image(setup.BuildImage(&size), &free);
        EXPECT_NE(image, nullptr);
        return image ? Bytes(image.get(), image.get() + size) : Bytes();
    }

    // A setup file holding a CALC and a CCAL section written by hand.
    wxString HandMadeFile(int mode)
    {
        const wxString path = m_dir.File(wxString::Format("hand%d", mode));
        zemFileOutPtr out(CFileOut::Create());
        out->SetTyped(mode == 1);
        EXPECT_TRUE(out->Open(path, mode));
        out->WriteKeyString("_WINVER", "0.9.0.10");
        uint32_t slot = 0;
        for (const auto& block :
             {std::make_pair(TAG_CCAL, Section(&SheetSection)), std::make_pair(TAG_CALC, Section(&CalcSection))})
        {
            uint8_t tag[4];
            zemTagToBytes(block.first, tag);
            out->WriteKeyUInt32("_BLOCK", slot++);
            out->WriteKeyBuffer("_BLOCK_TYPE", tag, 4);
            out->WriteKey("_BLOCK_DATA_BEGIN");
            out->WriteKey("\n");
            block.second(*out);
            out->WriteKey("_BLOCK_DATA_END");
            out->WriteKey("_END_BLOCK");
            out->WriteKey("\n");
        }
        out->WriteKey("_END_SETUP");
        EXPECT_TRUE(out->Close(false));
        return path;
    }

    // The bytes of a file holding only what `write` writes.
    Bytes FileOf(const Section& write, int mode, const char* name)
    {
        const wxString path = m_dir.File(wxString::Format("%s%d", name, mode));
        zemFileOutPtr out(CFileOut::Create());
        out->SetTyped(mode == 1);
        EXPECT_TRUE(out->Open(path, mode));
        write(*out);
        EXPECT_TRUE(out->Close(false));
        return zemReadBytes(path);
    }

    wxString SaveSetup(zemSetupData& setup, int mode, const char* name)
    {
        const wxString path = m_dir.File(wxString::Format("%s%d", name, mode));
        zemFileOutPtr out(CFileOut::Create());
        out->SetTyped(mode == 1);
        EXPECT_TRUE(out->Open(path, mode));
        EXPECT_TRUE(setup.WriteFile(*out));
        EXPECT_TRUE(out->Close(false));
        return path;
    }

    bool LoadSetup(zemSetupData& setup, const wxString& path)
    {
        zemFileInPtr in(CFileIn::Create());
        return in->OpenFile(path) && setup.ReadFile(*in);
    }

    zemSetupBlockCreator m_sheetCreator;
    zemSetupBlockCreator m_calcCreator;
    zemTestSetupUnit m_unit;
    zemTempDir m_dir;
};
} // namespace

TEST_F(KeptBlockTest, Image_CalculationBlocksReadCompareAndWriteBackUnchanged)
{
    // Regression: the factory knew neither tag, so a unit's setup holding
    // calculations stopped at "Unknown Module".
    const Bytes script = {0, 0, 0, 5, 'x', '=', '1', '\n', 0};
    Bytes sheet(3000);
    for (size_t i = 0; i < sheet.size(); ++i)
        sheet[i] = uint8_t(i * 7 + 3);
    zemSetupData source(&m_unit);
    for (const auto& block : {std::make_pair(TAG_CALC, script), std::make_pair(TAG_CCAL, sheet)})
    {
        zemSetupBlock* kept = source.CreateBlock(block.first);
        ASSERT_NE(kept, nullptr);
        const Bytes image = BlockImage(block.first, block.second);
        ASSERT_TRUE(kept->ReadImage(image.data(), image.size()));
        ASSERT_TRUE(source.AddBlock(kept));
    }
    const Bytes image = Image(source);

    zemSetupData read(&m_unit);
    read.ReadTheSetup(image.data(), image.size(), false);
    ASSERT_FALSE(read.GetLastError(nullptr, nullptr));
    ASSERT_EQ(read.GetSlotCount(), 2);
    auto* calc = dynamic_cast<zemKeptBlock*>(read.GetBlock(0));
    auto* ccal = dynamic_cast<zemKeptBlock*>(read.GetBlock(1));
    ASSERT_NE(calc, nullptr);
    ASSERT_NE(ccal, nullptr);
    EXPECT_EQ(calc->GetPayload(), script);
    EXPECT_EQ(ccal->GetPayload(), sheet);
    EXPECT_EQ(read.GetChangedSlots(), std::vector<bool>(200, false));
    EXPECT_TRUE(read.Validate());
    EXPECT_EQ(Image(read), image);

    // A changed payload is a change against the unit's copy.
    const Bytes other = BlockImage(TAG_CCAL, Bytes(sheet.begin(), sheet.end() - 1));
    std::unique_ptr<zemSetupBlock> changed(read.CreateBlock(TAG_CCAL));
    ASSERT_TRUE(changed->ReadImage(other.data(), other.size()));
    EXPECT_FALSE(changed->IsEqual(ccal));
    EXPECT_TRUE(ccal->IsEqual(read.GetReferenceBlock(1)));

    // Saved to a setup file and loaded again, the unit's form survives.
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        zemSetupData loaded(&m_unit);
        ASSERT_TRUE(LoadSetup(loaded, SaveSetup(read, mode, "device")));
        std::vector<zemSetupBlock*> blocks = loaded.FindBlocks({TAG_CALC, TAG_CCAL});
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(static_cast<zemKeptBlock*>(blocks[0])->GetPayload(), script);
        EXPECT_EQ(static_cast<zemKeptBlock*>(blocks[1])->GetPayload(), sheet);
        EXPECT_TRUE(blocks[0]->IsEqual(calc));
        EXPECT_TRUE(loaded.Validate());
    }
}

TEST_F(KeptBlockTest, File_SectionsReadCompareAndSaveUnchangedInEveryForm)
{
    // Regression: a setup file's calculation sections were dropped without
    // an error, so the next save lost them.
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        zemSetupData setup(&m_unit);
        ASSERT_TRUE(LoadSetup(setup, HandMadeFile(mode)));
        std::vector<zemSetupBlock*> blocks = setup.FindBlocks({TAG_CALC, TAG_CCAL});
        ASSERT_EQ(blocks.size(), 2u);
        // Sheets go last, in file order.
        EXPECT_EQ(setup.GetBlock(setup.GetSlotCount() - 1)->GetType(), TAG_CCAL);

        // Each section, written alone, gives the bytes the hand wrote.
        EXPECT_EQ(FileOf([&](zemFileOut& out) { blocks[0]->DoWriteFile(out); }, mode, "calc"),
                  FileOf(&CalcSection, mode, "calcHand"));
        EXPECT_EQ(FileOf([&](zemFileOut& out) { blocks[1]->DoWriteFile(out); }, mode, "sheet"),
                  FileOf(&SheetSection, mode, "sheetHand"));

        // Saving and loading again keeps the whole file as it was saved.
        const wxString first = SaveSetup(setup, mode, "first");
        zemSetupData again(&m_unit);
        ASSERT_TRUE(LoadSetup(again, first));
        EXPECT_EQ(zemReadBytes(SaveSetup(again, mode, "second")), zemReadBytes(first));
        for (int i = 0; i < setup.GetSlotCount(); ++i)
            EXPECT_TRUE(again.GetBlock(i)->IsEqual(setup.GetBlock(i))) << i;

        // The unit's form of a section needs the calculation classes: such a
        // setup is refused for sending instead of wiping the unit's calculations.
        EXPECT_FALSE(setup.Validate());
        wxString message;
        setup.GetLastError(&message, nullptr);
        EXPECT_EQ(message, "Calculations cannot be sent to the unit");
    }
}

TEST_F(KeptBlockTest, File_ASectionCutShortFailsTheRead)
{
    const wxString path = m_dir.File("cut");
    {
        zemFileOutPtr out(CFileOut::Create());
        ASSERT_TRUE(out->Open(path, 0));
        uint8_t tag[4];
        zemTagToBytes(TAG_CCAL, tag);
        out->WriteKeyUInt32("_BLOCK", 0);
        out->WriteKeyBuffer("_BLOCK_TYPE", tag, 4);
        out->WriteKey("_BLOCK_DATA_BEGIN");
        out->WriteKeyString("SETUPNAME", "cut");
        ASSERT_TRUE(out->Close(false));
    }
    zemSetupData setup(&m_unit);
    EXPECT_FALSE(LoadSetup(setup, path));
    wxString message, detail;
    setup.GetLastError(&message, &detail);
    EXPECT_EQ(message, "Internal File Error");
    EXPECT_EQ(detail, "pFile->Switch returned -2 (zemKeptBlock::DoReadFile)");
}
