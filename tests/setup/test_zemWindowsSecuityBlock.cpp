/*
 * Checks the block that maps page ids to access levels, stored as a count with id and level pairs
 * in an image and as PAGEID and VALUE keys in a file. Most tests keep their blocks in smart
 * pointers and compare a written block with one read back. One test instead hands blocks over to
 * the setup, to see that replacing a block marks its slot as changed.
 */
#include <memory>

#include <gtest/gtest.h>

#include "setup/zemWindowsSecuityBlock.h"
#include "zemBlockTestHelpers.h"

using namespace zemBlockTest;

namespace
{
class SecurityTest : public SetupTestOf<zemTestSetupUnit>
{
protected:
    std::unique_ptr<zemWindowsSecuityBlock> New() { return NewOf<zemWindowsSecuityBlock>("SECU"); }
};
} // namespace

TEST_F(SecurityTest, Image_IsCountAndPairsInAnyOrder)
{
    auto block = New();
    // A page without an entry reads as level 0, the same value an entry with level 0 would give.
    EXPECT_EQ(block->GetPageAccess(17), 0u);
    Bytes image = WriteBlockImage(m_setup, *block);
    // 16 header bytes plus the 4-byte count; an empty block has no pairs.
    EXPECT_EQ(image.size(), 20u);
    EXPECT_EQ(Payload(image), Bytes(4, 0));

    block->SetPageAccess(0x01020304, zemWindowsSecuityBlock::ACCESS_HIDDEN);
    block->SetPageAccess(5, zemWindowsSecuityBlock::ACCESS_READ_ONLY);
    // Setting a page again replaces its entry, so the count below stays 2. The odd value shows
    // that all 32 bits of a level are kept.
    block->SetPageAccess(5, 0xDEADBEEF);
    image = WriteBlockImage(m_setup, *block);
    ASSERT_EQ(image.size(), 36u);
    const Bytes payload = Payload(image);
    EXPECT_EQ(zemGetBE32(&payload[0]), 2u);
    EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(payload.data(), payload.size()));
    // The order of the pairs in the image is not fixed, so they are gathered in a map before
    // comparing.
    std::map<uint32_t, uint32_t> pairs;
    for (size_t i = 0; i < 2; ++i)
        pairs[zemGetBE32(&payload[4 + 8 * i])] = zemGetBE32(&payload[8 + 8 * i]);
    EXPECT_EQ(pairs, (std::map<uint32_t, uint32_t>{{5, 0xDEADBEEF}, {0x01020304, 2}}));

    // Hand-made: a page twice keeps its later level; a count beyond the payload reads what exists.
    Bytes hand;
    // The count, then the pairs (9, 1), (9, 2) and (4, 1). Reading must stop after these three
    // pairs, however large the count is.
    for (uint32_t v : {0x7FFFFFFFu, 9u, 1u, 9u, 2u, 4u, 1u})
        zemPutBE(hand, v, 4);
    auto back = New();
    ASSERT_TRUE(back->ReadImage(ImageOf("SECU", m_unit.version, hand).data(), 16 + hand.size()));
    EXPECT_EQ(back->GetPageAccess(9), 2u);
    EXPECT_EQ(back->GetPageAccess(4), 1u);
    // Writing it again gives two entries, one for page 9 and one for page 4, and a count that
    // matches them.
    EXPECT_EQ(WriteBlockImage(m_setup, *back).size(), 20u + 2 * 8);

    auto copy = New();
    ASSERT_TRUE(copy->ReadImage(image.data(), image.size()));
    EXPECT_TRUE(copy->IsEqual(block.get()));
    EXPECT_EQ(copy->GetPageAccess(5), 0xDEADBEEFu);
}

TEST_F(SecurityTest, Equality_CountsAddedChangedAndRemovedEntries)
{
    auto current = New();
    auto unitCopy = New();
    for (auto* b : {current.get(), unitCopy.get()})
    {
        b->SetPageAccess(1, 1);
        b->SetPageAccess(2, 2);
    }
    EXPECT_TRUE(current->IsEqual(unitCopy.get()));

    struct Case
    {
        const char* what;
        uint32_t page, level;
    };
    // In the last case page 4 gets an entry with level 0. GetPageAccess would return 0 with or
    // without it, but equality compares the entries and must see the difference.
    const Case cases[] = {{"changed", 2, 1}, {"added", 3, 1}, {"added as editable", 4, 0}};
    for (const Case& c : cases)
    {
        auto changed = New();
        changed->SetPageAccess(1, 1);
        changed->SetPageAccess(2, 2);
        changed->SetPageAccess(c.page, c.level);
        EXPECT_FALSE(changed->IsEqual(unitCopy.get())) << c.what;
        // Checked in both directions, because a comparison that walked only one block's entries
        // would miss those found only in the other.
        EXPECT_FALSE(unitCopy->IsEqual(changed.get())) << c.what;
    }

    // Lifting a restriction removes its entry: that is a change too.
    auto lifted = New();
    lifted->SetPageAccess(1, 1);
    EXPECT_FALSE(lifted->IsEqual(unitCopy.get()));
    EXPECT_FALSE(New()->IsEqual(unitCopy.get()));

    RecordingAuditFactory factory;
    EXPECT_EQ(lifted->GetAuditRecords(factory).size(), 1u);
    EXPECT_EQ(factory.texts, std::vector<wxString>{"Configuration security changed."});
    EXPECT_EQ(lifted->GetName(), "Block type \"SECU\"");
    EXPECT_EQ(ErrorLines(*lifted, 0x100), std::vector<wxString>{"Error code 0x00000100"});
}

TEST_F(SecurityTest, Changes_ReachTheSetupsChangedSlots)
{
    // AddBlock takes a plain pointer, so the smart pointer must let go of the block first.
    auto* block = New().release();
    block->SetPageAccess(7, 2);
    ASSERT_TRUE(m_setup.AddBlock(block));
    const Bytes image = [&] {
        uint32_t size = 0;
        uint8_t* built = m_setup.BuildImage(&size);
        // The built image is a malloc buffer that the caller has to free, so its bytes are copied
        // before that.
        Bytes bytes(built, built + size);
        free(built);
        return bytes;
    }();
    // Reading back the image just built gives the setup a unit state to compare with, so slot 0
    // starts as unchanged.
    m_setup.ReadTheSetup(image.data(), image.size(), false);
    ASSERT_FALSE(m_setup.GetLastError(nullptr, nullptr));
    // Looked up again after the read instead of relying on the earlier pointer.
    auto* current = dynamic_cast<zemWindowsSecuityBlock*>(m_setup.FindBlock(zemMakeTag("SECU")));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetPageAccess(7), 2u);
    EXPECT_FALSE(m_setup.GetChangedSlots()[0]);

    // The page restriction lifted: the slot must be sent as changed.
    zemWindowsSecuityBlock* lifted = New().release();
    m_setup.ReplaceBlock(current, lifted);
    // ReplaceBlock leaves the old block to the caller, so it is deleted here, once the setup no
    // longer holds it.
    delete current;
    EXPECT_TRUE(m_setup.GetChangedSlots()[0]);
}

TEST_F(SecurityTest, File_RoundTripsAndPairsValuesWithTheLastPage)
{
    auto block = New();
    block->SetPageAccess(0, 1);
    block->SetPageAccess(0xFFFFFFFF, 2);
    block->SetPageAccess(300, 1);
    for (int mode : {0, 1})
    {
        auto back = New();
        // An entry the file does not contain; it must be gone after reading, which shows that a
        // read replaces the old entries instead of adding to them.
        back->SetPageAccess(999, 1);
        ASSERT_TRUE(SectionRoundTrip(m_dir.File("secu"), mode, *block, *back)) << mode;
        EXPECT_TRUE(back->IsEqual(block.get())) << mode;
        EXPECT_EQ(back->GetPageAccess(999), 0u);
    }

    auto hand = New();
    ReadSectionBody(m_dir.File("hand"), *hand, [](zemFileOut& out) {
        // A VALUE before any PAGEID goes to page 0. The two after PAGEID 12 both go to page 12,
        // where the later one wins, and OTHER is skipped. That leaves two entries: 16 + 4 + 2 * 8
        // = 36 bytes.
        out.WriteKeyUInt32("VALUE", 2);
        out.WriteKeyUInt32("PAGEID", 12);
        out.WriteKeyUInt32("VALUE", 1);
        out.WriteKeyUInt32("VALUE", 2);
        out.WriteKeyUInt32("OTHER", 1);
    });
    EXPECT_EQ(hand->GetPageAccess(0), 2u);
    EXPECT_EQ(hand->GetPageAccess(12), 2u);
    EXPECT_EQ(WriteBlockImage(m_setup, *hand).size(), 36u);

    auto cut = New();
    // The body ends without its end marker: the error is reported, and the pair read before it
    // stays in the block.
    EXPECT_EQ(ReadCutSection(m_dir.File("cut"), *cut,
                             [](zemFileOut& out) {
                                 out.WriteKeyUInt32("PAGEID", 3);
                                 out.WriteKeyUInt32("VALUE", 1);
                             }),
              "pFile->Switch returned -2 (zemWindowsSecuityBlock::DoReadFile)");
    EXPECT_EQ(cut->GetPageAccess(3), 1u);
}
