/*
 * Checks the setup block tagged TEXT, a list of texts addressed by number, starting at 6717 and
 * counting up by position. The fixture supplies one setup, and the tests drive its blocks through
 * text access, the binary image, comparison and audit, and the setup file. Image and file are
 * written from one block and read into a second, which must equal the first. Damaged input is
 * covered too: a count that is too high, an unknown key and a file that ends early.
 */
#include <memory>

#include <gtest/gtest.h>

#include "setup/zemCustomIdTextBlock.h"
#include "zemHandSections.h"
#include "zemSetupTestSupport.h"
#include "zemTestSupport.h"

namespace
{

using RecordingAuditFactory = zemRecordingAuditFactory;

class CustomIdTextTest : public testing::Test
{
protected:
    // The setup does not keep the block it creates here, so the caller owns it and the tests wrap
    // it in a unique_ptr.
    zemCustomIdTextBlock* NewBlock()
    {
        return static_cast<zemCustomIdTextBlock*>(m_setup.CreateBlock(zemMakeTag("TEXT")));
    }

    // Declared before m_setup, which takes its address: members are built in this order and
    // destroyed in reverse, so the unit outlives the setup.
    zemTestSetupUnit m_unit;
    zemSetupData m_setup{&m_unit};
    zemTempDir m_dir;
};

const wxString kThirtyNine = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLM";
const wxString kFortyFive = "0123456789012345678901234567890123456789ABCDE";
} // namespace

TEST_F(CustomIdTextTest, TextIds_ArePositionalFrom6717)
{
    std::unique_ptr<zemCustomIdTextBlock> block(NewBlock());
    EXPECT_EQ(block->AddText("dummy"), 6717u);
    EXPECT_EQ(block->AddText(kFortyFive), 6718u);
    EXPECT_EQ(block->GetText(6717), "dummy");
    EXPECT_EQ(block->GetText(6718), kFortyFive.Left(40));
    for (uint32_t outside : {0u, 6716u, 6719u})
        EXPECT_EQ(block->GetText(outside), "") << outside;
    // With two texts the valid numbers are 6717 and 6718. Writes to the numbers just outside are
    // dropped: they neither fail nor make the list longer, as the count of 2 below shows.
    block->SetText(6716, "ignored");
    block->SetText(6719, "ignored");
    block->SetText(6717, "changed");
    EXPECT_EQ(block->GetText(6717), "changed");
    EXPECT_EQ(block->GetTextCount(), 2u);
    EXPECT_EQ(block->GetName(), "Custom ID Text");
}

TEST_F(CustomIdTextTest, Payload_IsCountAndFortyUnitTexts)
{
    std::unique_ptr<zemCustomIdTextBlock> block(NewBlock());
    block->AddText("dummy");
    block->AddText(kThirtyNine);
    block->AddText(kFortyFive);
    EXPECT_EQ(block->GetCachedSize(), 20u + 3 * 80);
    Bytes image(block->GetCachedSize(), 0);
    block->WriteImage(image.data());
    m_setup.ResolveFixups();

    // The expected payload is built by hand, without the block's own writer, so a layout mistake
    // shared by writer and reader still shows up.
    Bytes payload;
    zemPutBE(payload, 3, 4);
    for (const wxString& text : {wxString("dummy"), kThirtyNine, kFortyFive.Left(40)})
    {
        const size_t start = payload.size();
        for (wxUniChar c : text)
            zemPutBE(payload, c.GetValue(), 2);
        // Zeros fill each text to 80 bytes: "dummy" uses 10 and gets 70, while the text cut to 40
        // characters fills its field with no terminator.
        payload.resize(start + 80, 0);
    }
    EXPECT_EQ(Bytes(image.begin() + 16, image.end()), payload);
    EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(payload.data(), payload.size()));

    std::unique_ptr<zemCustomIdTextBlock> back(NewBlock());
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_TRUE(back->IsEqual(block.get()));
    EXPECT_EQ(back->GetText(6718), kThirtyNine);
    EXPECT_EQ(back->GetText(6719), kFortyFive.Left(40));

    // A count far beyond the payload reads only the texts that exist.
    zemSetBE32(&image[16], 0x7FFFFFFF);
    // The stored checksum belongs to the old count, so it is zeroed along with the change.
    zemSetBE32(&image[8], 0);
    std::unique_ptr<zemCustomIdTextBlock> bounded(NewBlock());
    bounded->ReadImage(image.data(), image.size());
    EXPECT_EQ(bounded->GetTextCount(), 3u);
}

TEST_F(CustomIdTextTest, Equality_AuditAndOrder)
{
    std::unique_ptr<zemCustomIdTextBlock> a(NewBlock()), b(NewBlock());
    a->AddText("one");
    a->AddText("two");
    b->AddText("two");
    b->AddText("one");
    // The same texts in another order are a difference, because the position decides the number by
    // which other blocks refer to a text.
    EXPECT_FALSE(a->IsEqual(b.get()));
    b->SetText(6717, "one");
    b->SetText(6718, "two");
    EXPECT_TRUE(a->IsEqual(b.get()));
    b->AddText("three");
    EXPECT_FALSE(a->IsEqual(b.get()));
    zemSetupBlock other(&m_setup);
    EXPECT_FALSE(a->IsEqual(&other));

    RecordingAuditFactory factory;
    EXPECT_EQ(a->GetAuditRecords(factory).size(), 1u);
    ASSERT_EQ(factory.texts.size(), 1u);
    EXPECT_EQ(factory.texts[0], "Custom ID Text changed.");
    EXPECT_EQ(factory.users[0], "");
}

TEST_F(CustomIdTextTest, File_RoundTripsAndTheCountIsOnlyAHint)
{
    std::unique_ptr<zemCustomIdTextBlock> block(NewBlock());
    block->AddText("dummy");
    block->AddText(kThirtyNine);
    // The text form last, for the cut-off file below.
    for (int mode : {1, 0})
    {
        SCOPED_TRACE(mode);
        std::unique_ptr<zemCustomIdTextBlock> back(NewBlock());
        // Both passes write the same file, so the one left on disk is that of mode 0.
        ASSERT_TRUE(zemFileRoundTrip(*block, *back, m_dir.File("text"), mode));
        EXPECT_TRUE(back->IsEqual(block.get()));
    }

    // NUM_CUSTOM_ID_TEXT says 5, three texts follow, an unknown key between them.
    const wxString path = m_dir.File("hint.zem");
    {
        zemFileOutPtr out(CFileOut::Create());
        out->SetTyped(true);
        ASSERT_TRUE(out->Open(path, 1));
        out->WriteKey("NUM_CUSTOM_ID_TEXT");
        out->WriteUInt32(5);
        for (const char* text : {"a", "b", "c"})
        {
            out->WriteKey("CUSTOM_ID_TEXT");
            out->WriteString(text);
            out->WriteKeyUInt32("SOMETHING_NEW", 1);
        }
        out->WriteKey("_BLOCK_DATA_END");
        ASSERT_TRUE(out->Close(false));
    }
    zemFileInPtr in(CFileIn::Create());
    ASSERT_TRUE(in->OpenFile(path));
    std::unique_ptr<zemCustomIdTextBlock> back(NewBlock());
    back->DoReadFile(*in);
    EXPECT_EQ(back->GetTextCount(), 3u);
    EXPECT_EQ(back->GetText(6719), "c");
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));

    // Cut off inside the section: the texts read so far stay.
    const Bytes whole = zemReadBytes(m_dir.File("text"));
    // Dropping the last 40 bytes removes the section's end, so the reader runs out of input before
    // it meets the closing key.
    zemWriteBytes(m_dir.File("cut"), Bytes(whole.begin(), whole.end() - 40));
    zemFileInPtr again = zemOpenSectionData(m_dir.File("cut"));
    ASSERT_NE(again, nullptr);
    std::unique_ptr<zemCustomIdTextBlock> cut(NewBlock());
    EXPECT_FALSE(cut->InitReadFile(*again));
    wxString message, detail;
    m_setup.GetLastError(&message, &detail);
    EXPECT_EQ(message, "Internal File Error");
    EXPECT_EQ(detail, "pFile->Switch returned -2 (zemCustomIdTextBlock::DoReadFile)");
}
