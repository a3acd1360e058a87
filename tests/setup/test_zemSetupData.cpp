/*
 * Tests a setup container through its two stored forms: the binary image exchanged with a unit and
 * the sectioned file in text or binary mode. The first suite swaps small test blocks into the
 * block factory, fills numbered slots, builds images and reads them back, so that offsets,
 * checksums, reference copies and error texts can be stated exactly. The second suite uses the
 * factory's real blocks and checks that images, files, audit records and cut texts agree with one
 * another. A setup read from an image holds reference blocks beside its current ones, and much of
 * what is tested here depends on how those two lists differ. Blocks are owned by the setup from a
 * successful AddBlock until RemoveBlock, after which the test has to delete them.
 */
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "customcalc/zemCalcBlock.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "setup/zemActiveDataReportBlock.h"
#include "setup/zemAuditBlock.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemDateTimeBlock.h"
#include "setup/zemDefaultSetup.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemTextBlock.h"
#include "setup/zemUnitNameBlock.h"
#include "unit/zemSendAuditRecord.h"
#include "zemCustomIdSeed.h"
#include "zemDictionaryTestUnit.h"
#include "zemSetupTestSupport.h"
#include "zemTestSupport.h"

namespace
{
constexpr uint32_t TAG_NAME = zemMakeTag("NAME");
constexpr uint32_t TAG_HARD = zemMakeTag("HARD");
constexpr uint32_t TAG_TIME = zemMakeTag("TIME");
constexpr uint32_t TAG_PRST = zemMakeTag("PRST");
constexpr uint32_t TAG_TEXT = zemMakeTag("TEXT");
// A tag is four bytes long, so the three-letter one is padded with a blank. Leaving out the blank
// would give a different tag, and the section or directory entry would not match.
constexpr uint32_t TAG_IDS = zemMakeTag("IDS ");
constexpr uint32_t TAG_NET1 = zemMakeTag("NET1");
constexpr uint32_t TAG_MBMA = zemMakeTag("MBMA");
constexpr uint32_t TAG_MBSL = zemMakeTag("MBSL");
constexpr uint32_t TAG_CCAL = zemMakeTag("CCAL");

// BuildImage hands over a buffer that has to be released with free. The default deleter of
// unique_ptr would call delete on it, which is undefined behaviour for memory from malloc.
struct ImageDeleter
{
    void operator()(uint8_t* p) const { free(p); }
};
using ImagePtr = std::unique_ptr<uint8_t, ImageDeleter>;

// Gives its tests one fake unit and a factory in which eight tags make zemTestBlock objects with a
// plain value and label. TEXT and IDS are left out of that replacement, so these two tags still
// produce the factory's own blocks and must not be passed to Add.
class SetupDataTest : public testing::Test
{
protected:
    // Creates a block through the factory, fills it and hands it to the setup. The returned
    // pointer is for later edits in a test; the setup owns the block unless it is removed again.
    // The label is the tag's own text, which makes the payload predictable: NAME yields the value
    // followed by the string "NAME".
    zemTestBlock* Add(zemSetupData& setup, uint32_t tag, uint32_t value = 0)
    {
        // The unchecked cast holds just for tags listed in m_blocks. A real block, such as the one
        // TEXT makes, would be written through the wrong type here.
        auto* block = static_cast<zemTestBlock*>(setup.CreateBlock(tag));
        block->value = value;
        block->label = zemTagText(tag);
        EXPECT_TRUE(setup.AddBlock(block));
        return block;
    }

    // Builds the image and copies it into a vector, so that tests can patch, cut and compare it
    // without caring about the original buffer. It also checks on each use that GetImageSize,
    // which computes the size separately, agrees with the size that BuildImage reports.
    Bytes Build(zemSetupData& setup)
    {
        uint32_t size = 0;
        ImagePtr image(setup.BuildImage(&size));
        EXPECT_TRUE(image);
        EXPECT_EQ(size, setup.GetImageSize());
        return Bytes(image.get(), image.get() + size);
    }

    // Lists the slots in order, with the null tag for an empty one. Keeping the gaps matters: a
    // block that moved from slot 3 to slot 2 would go unnoticed in a list of blocks alone.
    std::vector<uint32_t> Tags(const zemSetupData& setup)
    {
        std::vector<uint32_t> tags;
        for (int i = 0; i < setup.GetSlotCount(); ++i)
            tags.push_back(setup.GetBlock(i) ? setup.GetBlock(i)->GetType() : ZEM_TAG_NULL);
        return tags;
    }

    // This number is the version that the image tests expect in the last header word of a block,
    // and the one that the incompatible-version case departs from.
    zemTestSetupUnit m_unit{0x00090000u};
    // Replaces the factory's entries for the lifetime of the fixture. The suite further down casts
    // the TIME block to zemDateTimeBlock, so the replacement must not outlast a test of this
    // class.
    zemScopedTestBlocks m_blocks =
        zemScopedTestBlocks::Make<TAG_NAME, TAG_HARD, TAG_TIME, TAG_PRST, TAG_NET1, TAG_MBMA, TAG_MBSL, TAG_CCAL>();
};
} // namespace

// A slot counts as free when neither the current list nor the reference list has a block in it.
// Otherwise a new block would be compared with the reference of the block that was removed, and
// the removal itself would no longer show as a change of its own.
TEST_F(SetupDataTest, AddBlock_ReusesOnlySlotsEmptyInBothLists)
{
    zemSetupData setup(&m_unit);
    for (uint32_t tag : {TAG_NAME, TAG_HARD, TAG_TIME, TAG_PRST})
        Add(setup, tag);
    // RemoveBlock empties the slot but does not destroy the block, hence the delete. This setup
    // was never read from an image, so it has no reference in slot 3 and the next block lands
    // there.
    zemSetupBlock* fourth = setup.GetBlock(3);
    setup.RemoveBlock(fourth);
    delete fourth;
    Add(setup, TAG_NET1);
    EXPECT_EQ(setup.GetBlock(3)->GetType(), TAG_NET1) << "slot 3 is empty in both lists";

    // After a read from the unit the removed slot keeps its reference block.
    const Bytes image = Build(setup);
    zemSetupData read(&m_unit);
    read.ReadTheSetup(image.data(), image.size(), false);
    zemSetupBlock* removed = read.GetBlock(3);
    read.RemoveBlock(removed);
    delete removed;
    // An empty slot with a reference differs from that reference, so the removal is reported as a
    // change. The result has 200 entries, as many as the image's directory, however few slots are
    // in use.
    EXPECT_TRUE(read.GetChangedSlots()[3]);
    EXPECT_EQ(read.GetChangedSlots().size(), 200u);
    // Slot 3 is empty but still has its reference, so the new block goes to slot 4 and the setup
    // grows to five slots.
    Add(read, TAG_MBMA);
    EXPECT_EQ(read.GetBlock(3), nullptr);
    EXPECT_EQ(read.GetBlock(4)->GetType(), TAG_MBMA);

    // The directory has 200 entries and one of them is needed for the end mark, which leaves 199
    // slots for blocks. The 200th AddBlock has to fail without changing the slot count.
    zemSetupData full(&m_unit);
    for (int i = 0; i < 199; ++i)
        Add(full, TAG_TIME);
    // A refused block stays with the caller, so the unique_ptr keeps it and frees it at the end of
    // the test.
    std::unique_ptr<zemSetupBlock> extra(full.CreateBlock(TAG_NAME));
    EXPECT_FALSE(full.AddBlock(extra.get()));
    EXPECT_EQ(full.GetSlotCount(), 199);
}

// Covers the small rules that other code builds on: which tags the factory refuses, the order in
// which searches give their results, which of several errors is kept, and what an offline unit
// means for the changed slots.
TEST_F(SetupDataTest, FactoryFindAndErrors)
{
    zemSetupData setup(&m_unit);
    // The null and end tags are marks of the directory and have no block behind them. They give a
    // null pointer just as an unknown tag does.
    for (uint32_t tag : {ZEM_TAG_NULL, ZEM_TAG_END, zemMakeTag("XXXX")})
        EXPECT_EQ(setup.CreateBlock(tag), nullptr);
    std::unique_ptr<zemSetupBlock> text(setup.CreateBlock(TAG_TEXT));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetType(), TAG_TEXT);

    zemSetupBlock* master1 = Add(setup, TAG_MBMA);
    zemSetupBlock* slave = Add(setup, TAG_MBSL);
    Add(setup, TAG_NAME);
    zemSetupBlock* master2 = Add(setup, TAG_MBMA);
    // The tag list ends at ZEM_TAG_END. The result follows the slots and not the list of tags: the
    // slave in slot 1 comes between the two masters in slots 0 and 3.
    EXPECT_EQ(setup.FindBlocks({TAG_MBMA, TAG_MBSL, ZEM_TAG_END}),
              (std::vector<zemSetupBlock*>{master1, slave, master2}));
    // With the end mark in front the search list is empty, so the master tag behind it is not
    // looked at.
    EXPECT_TRUE(setup.FindBlocks({ZEM_TAG_END, TAG_MBMA}).empty());
    EXPECT_EQ(setup.FindBlock(TAG_MBMA), master1);
    EXPECT_EQ(setup.FindBlock(ZEM_TAG_END), nullptr);
    EXPECT_EQ(setup.CountBlocks(), 4);

    // The first error wins. A later one is often just a consequence of the first, and replacing it
    // would hide the cause.
    setup.SetError("first", "one");
    setup.SetError("second", "two");
    wxString message, detail;
    EXPECT_TRUE(setup.GetLastError(&message, &detail));
    EXPECT_EQ(message + detail, "firstone");
    // Once Validate has passed, no error is left. GetLastError then returns false and also empties
    // the message it is given, so the earlier "first" does not linger in the caller's string; a
    // null detail pointer is accepted.
    EXPECT_TRUE(setup.Validate());
    EXPECT_FALSE(setup.GetLastError(&message, nullptr));
    EXPECT_EQ(message, "");

    // With the unit offline, the unused slots count as changed too, so 200 entries are true
    // although the setup holds four blocks.
    m_unit.offline = true;
    const auto changed = setup.GetChangedSlots();
    EXPECT_EQ(std::count(changed.begin(), changed.end(), true), 200);
}

// The whole image of a small setup, encoded here without the code under test.
TEST_F(SetupDataTest, BuildImage_MatchesAnIndependentEncoding)
{
    // With an offline unit the header word at byte 12 is expected to be 1. The round-trip test
    // below finds the setup counter in that same word.
    m_unit.offline = true;
    zemSetupData setup(&m_unit);
    auto* text = static_cast<zemCustomIdTextBlock*>(setup.CreateBlock(TAG_TEXT));
    text->AddText("dummy");
    setup.AddBlock(text);
    // This block exists to leave a gap. NAME is added while TIME still holds slot 1, so after the
    // removal the directory must show a null entry between TEXT and NAME instead of closing up.
    zemSetupBlock* gap = Add(setup, TAG_TIME);
    Add(setup, TAG_NAME, 0xCAFE);
    setup.RemoveBlock(gap);
    delete gap;
    const Bytes image = Build(setup);

    Bytes textBlock = {'T', 'E', 'X', 'T'};
    // The payload is a count of texts in 4 bytes, then a field of 40 UTF-16 units in big-endian
    // order. "dummy" fills 10 of its 80 bytes and zeros fill the rest, so the payload is 84 bytes
    // and the block, with its 16-byte header, 100.
    Bytes textPayload;
    zemPutBE(textPayload, 1, 4);
    for (char c : std::string("dummy"))
        zemPutBE(textPayload, uint8_t(c), 2);
    textPayload.resize(4 + 80, 0);
    zemPutBE(textBlock, 16 + textPayload.size(), 4);
    // The checksum covers the payload alone. Tag, size, checksum and version, the 16 bytes in
    // front, are not part of it, while the size field does count them.
    zemPutBE(textBlock, zemZlibCrc(textPayload.data(), textPayload.size()), 4);
    zemPutBE(textBlock, 0x00090000u, 4);
    textBlock.insert(textBlock.end(), textPayload.begin(), textPayload.end());
    Bytes nameBlock = {'N', 'A', 'M', 'E'};
    Bytes namePayload;
    zemPutBE(namePayload, 0xCAFE, 4);
    // The string is preceded by its length in bytes, with the terminating zero unit included: four
    // letters and the zero are 5 units, so 10 bytes or 0x000A. With the 4-byte value this makes a
    // 16-byte payload and a 32-byte block.
    for (uint16_t u : std::initializer_list<uint16_t>{0x000A, 'N', 'A', 'M', 'E', 0})
        zemPutBE(namePayload, u, 2);
    zemPutBE(nameBlock, 16 + namePayload.size(), 4);
    zemPutBE(nameBlock, zemZlibCrc(namePayload.data(), namePayload.size()), 4);
    zemPutBE(nameBlock, 0x00090000u, 4);
    nameBlock.insert(nameBlock.end(), namePayload.begin(), namePayload.end());

    // The fixed part is a 20-byte header, 200 directory entries of 8 bytes and an 8-byte footer:
    // 20 + 1600 + 8 = 1628. With blocks of 100 and 32 bytes the total is 1760.
    const uint32_t total = 1628 + uint32_t(textBlock.size() + nameBlock.size());
    Bytes expected = {'S', 'E', 'T', 'P'};
    zemPutBE(expected, total, 4);
    zemPutBE(expected, 0, 4);
    zemPutBE(expected, 1, 4); // offline
    // The fifth header word is the sum of the directory's offsets. TEXT starts at 1620 and NAME at
    // 1720, and the null and end entries add 0, so it is 3340 here.
    zemPutBE(expected, 1620 + 1620 + textBlock.size(), 4);
    const auto entry = [&](const char* tag, uint32_t offset) {
        expected.insert(expected.end(), tag, tag + 4);
        zemPutBE(expected, offset, 4);
    };
    entry("TEXT", 1620);
    entry("NULL", 0);
    entry("NAME", 1620 + uint32_t(textBlock.size()));
    // The end mark follows the last slot in use, and the entries behind it are null again. Slots 0
    // to 2 and the mark take four entries, so the loop fills the other 196.
    entry("END ", 0);
    for (int k = 4; k < 200; ++k)
        entry("NULL", 0);
    expected.insert(expected.end(), textBlock.begin(), textBlock.end());
    expected.insert(expected.end(), nameBlock.begin(), nameBlock.end());
    // The footer's checksum covers everything before the FOOT tag, header and directory included,
    // so it has to be computed before the tag is appended.
    const uint32_t footer = zemZlibCrc(expected.data(), expected.size());
    expected.insert(expected.end(), {'F', 'O', 'O', 'T'});
    // Unlike the big-endian numbers elsewhere in the image, this checksum is stored with its
    // lowest byte first.
    for (int i = 0; i < 4; ++i)
        expected.push_back(uint8_t(footer >> (8 * i)));
    // Sizes are compared first, as the loop below indexes both buffers with one counter. A failing
    // byte stops the test and names its offset, which tells more than a single comparison of two
    // long buffers.
    ASSERT_EQ(image.size(), expected.size());
    for (size_t i = 0; i < image.size(); ++i)
        ASSERT_EQ(image[i], expected[i]) << "at " << i << " of " << image.size();
}

// Takes a setup with repeated tags and an empty last slot through an image and back. It first
// checks the directory and the checksums by reading the raw bytes, then the blocks, their
// references and how changes are found.
TEST_F(SetupDataTest, Image_OfThirteenBlocksRoundTripsWithReferences)
{
    zemSetupData setup(&m_unit);
    setup.SetSetupCounter(41);
    const uint32_t tags[] = {TAG_NAME, TAG_HARD, TAG_TIME, TAG_PRST, TAG_TEXT, TAG_NET1,
                             TAG_NET1, TAG_MBMA, TAG_MBSL, TAG_CCAL, TAG_MBSL, TAG_MBMA};
    for (uint32_t i = 0; i < 12; ++i)
    {
        // TEXT is not among the replaced tags, so its block is a real one and cannot go through
        // Add with its cast.
        if (tags[i] == TAG_TEXT)
            setup.AddBlock(setup.CreateBlock(TAG_TEXT));
        else
            Add(setup, tags[i], i * 1000);
    }
    setup.AddBlock(nullptr); // slot 12 stays empty
    const Bytes image = Build(setup);
    EXPECT_EQ(zemGetBE32(&image[12]), 41u);
    // Twelve blocks and the empty slot take entries 0 to 12, which puts the end mark at entry 13,
    // byte 20 + 8 * 13 = 124. Had the trailing empty slot been dropped, the mark would stand at
    // entry 12.
    EXPECT_EQ(std::string(&image[20 + 8 * 13], &image[20 + 8 * 13 + 4]), "END ");
    EXPECT_EQ(zemGetBE32(&image[20 + 8 * 13 + 4]), 0u);
    EXPECT_EQ(zemGetBE32(&image[20 + 4]), 1620u);
    uint32_t sum = 0;
    for (int k = 0; k < 200; ++k)
    {
        // The offset follows the 4-byte tag in an entry. Null and end entries hold 0, so adding up
        // the 200 offsets gives the same sum as adding those of the blocks alone.
        sum += zemGetBE32(&image[20 + 8 * k + 4]);
        if (k > 13 || k == 12)
        {
            EXPECT_EQ(std::string(&image[20 + 8 * k], &image[20 + 8 * k + 4]), "NULL");
        }
        if (k < 12)
        {
            // Follows the entry to its block: the size is at byte 4, the checksum at byte 8, and
            // the payload starts at byte 16 and is size - 16 bytes long.
            const uint32_t at = zemGetBE32(&image[20 + 8 * k + 4]);
            const uint32_t size = zemGetBE32(&image[at + 4]);
            EXPECT_EQ(zemGetBE32(&image[at + 8]), zemZlibCrc(&image[at + 16], size - 16)) << "block " << k;
        }
    }
    EXPECT_EQ(zemGetBE32(&image[16]), sum);

    zemSetupData read(&m_unit);
    read.ReadTheSetup(image.data(), image.size(), false);
    EXPECT_FALSE(read.GetLastError(nullptr, nullptr));
    // The trailing empty slot survives the image, because the end mark and not the last block says
    // how many slots there are.
    EXPECT_EQ(Tags(read), Tags(setup));
    EXPECT_EQ(read.GetSetupCounter(), 41u);
    for (int i = 0; i < 12; ++i)
    {
        ASSERT_TRUE(read.GetReferenceBlock(i)) << i;
        // The reference has to be an object of its own. If both lists shared one block, an edit
        // would change the reference with it and could not be detected.
        EXPECT_NE(read.GetReferenceBlock(i), read.GetBlock(i));
        EXPECT_TRUE(read.GetBlock(i)->IsEqual(setup.GetBlock(i))) << i;
    }
    EXPECT_EQ(read.GetReferenceBlock(12), nullptr);
    const auto changed = read.GetChangedSlots();
    EXPECT_EQ(std::count(changed.begin(), changed.end(), true), 0);

    // An edit shows as a change until the reference is refreshed.
    static_cast<zemTestBlock*>(read.GetBlock(2))->value = 7;
    EXPECT_TRUE(read.GetChangedSlots()[2]);
    // Makes the edited blocks the new reference, as after a successful transfer, so the value 7
    // that counted as a change a moment ago is now the basis for comparison.
    read.RefreshReference();
    const auto after = read.GetChangedSlots();
    EXPECT_EQ(std::count(after.begin(), after.end(), true), 0);
}

// Reading into a setup that already holds blocks is a refresh: a slot whose checksum is the same
// keeps its object, along with pointers held to it, and a slot with a new checksum gets a new
// block and a new reference.
TEST_F(SetupDataTest, ReadTheSetup_RefreshReplacesOnlyChangedBlocks)
{
    zemSetupData setup(&m_unit);
    Add(setup, TAG_NAME, 1);
    Add(setup, TAG_TIME, 2);
    const Bytes first = Build(setup);
    zemSetupData read(&m_unit);
    read.ReadTheSetup(first.data(), first.size(), false);
    // The pointers are kept to tell whether the second read leaves the objects in place; equal
    // contents would not show that.
    zemSetupBlock* keptName = read.GetBlock(0);
    zemSetupBlock* oldTime = read.GetBlock(1);

    static_cast<zemTestBlock*>(setup.GetBlock(1))->value = 3;
    const Bytes second = Build(setup);
    read.ReadTheSetup(second.data(), second.size(), false);
    EXPECT_EQ(read.GetBlock(0), keptName) << "an unchanged CRC keeps the block";
    EXPECT_NE(read.GetBlock(1), oldTime);
    EXPECT_EQ(static_cast<zemTestBlock*>(read.GetBlock(1))->value, 3u);
    EXPECT_TRUE(read.GetReferenceBlock(1)->IsEqual(read.GetBlock(1)));

    // A corrupt block in a refresh keeps what the setup holds.
    Bytes bad = second;
    static_cast<zemTestBlock*>(setup.GetBlock(1))->value = 4;
    const Bytes third = Build(setup);
    bad = third;
    // Byte 32 holds the offset of slot 1, and 16 bytes further on its payload begins. Flipping
    // that first payload byte leaves size and directory valid, so the fault is first seen when the
    // block's checksum is tested.
    bad[zemGetBE32(&bad[20 + 8 + 4]) + 16] ^= 0xFF;
    zemSetupBlock* before = read.GetBlock(1);
    // The image offers value 4 in a damaged block. The setup must go on holding the same object
    // with value 3, neither losing the block nor taking over part of the new one.
    read.ReadTheSetup(bad.data(), bad.size(), false);
    EXPECT_EQ(read.GetBlock(1), before);
    EXPECT_EQ(static_cast<zemTestBlock*>(read.GetBlock(1))->value, 3u);
}

TEST_F(SetupDataTest, RevertToReference_DropsEveryEditAndNoRefreshBringsOneBack)
{
    // Regression: edits that were dropped without the cached image stayed in
    // the blocks, and the next read kept them as its checksums still matched.
    zemSetupData unitSetup(&m_unit);
    Add(unitSetup, TAG_NAME, 1);
    // The block is handed over to the unique_ptr from the start, yet the setup also holds it until
    // RemoveBlock below. The removal must therefore come before the end of the test, or both would
    // delete it.
    std::unique_ptr<zemSetupBlock> gone(Add(unitSetup, TAG_NET1));
    Add(unitSetup, TAG_TIME, 2);
    Add(unitSetup, TAG_HARD, 3);
    unitSetup.RemoveBlock(gone.get()); // an empty slot in the image
    const Bytes image = Build(unitSetup);

    // Makes one edit of each kind: a changed value in slot 0, a removed block in slot 3 and an
    // added one. The new block takes slot 1, which is empty in both lists; slot 3 would not do, as
    // its reference is still there.
    const auto edit = [&](zemSetupData& setup) {
        static_cast<zemTestBlock*>(setup.GetBlock(0))->value = 9;
        zemSetupBlock* removed = setup.GetBlock(3);
        setup.RemoveBlock(removed);
        delete removed;
        Add(setup, TAG_MBMA, 5);
    };
    // Shows a setup as one number per slot, with -1 for an empty slot, so that a single comparison
    // covers values, gaps and the number of slots. The cast needs a setup made of test blocks
    // alone.
    const auto values = [](zemSetupData& setup) {
        std::vector<int> found;
        for (int i = 0; i < setup.GetSlotCount(); ++i)
            found.push_back(setup.GetBlock(i) ? int(static_cast<zemTestBlock*>(setup.GetBlock(i))->value) : -1);
        return found;
    };

    // Edits kept (an open window's): a refresh keeps the edited block whose
    // checksum the unit still has.
    zemSetupData kept(&m_unit);
    kept.ReadTheSetup(image.data(), image.size(), false);
    edit(kept);
    // The same image is read a second time. Slot 0 keeps its 9 as the unit's checksum has not
    // changed, and the removed block does not come back into slot 3.
    kept.ReadTheSetup(image.data(), image.size(), false);
    EXPECT_EQ((std::vector<int>{9, 5, 2, -1}), values(kept)) << "the added block took the empty slot";

    zemSetupData dropped(&m_unit);
    dropped.ReadTheSetup(image.data(), image.size(), false);
    edit(dropped);
    dropped.RevertToReference();
    // Each kind of edit is undone in its slot: 9 becomes 1 again, the added block goes and slot 1
    // is empty, and the removed block is back in slot 3.
    EXPECT_EQ((std::vector<int>{1, -1, 2, 3}), values(dropped)) << "edited, removed and added slots";
    EXPECT_EQ((std::vector<uint32_t>{TAG_NAME, ZEM_TAG_NULL, TAG_TIME, TAG_HARD}), Tags(dropped));
    const std::vector<bool> changed = dropped.GetChangedSlots();
    EXPECT_EQ(std::vector<bool>(changed.size(), false), changed);
    // Comparing the whole image goes further than the values: it would also show a wrong label,
    // version, counter or directory entry.
    EXPECT_EQ(image, Build(dropped));

    // The unit changed one block meanwhile: the next read shows the unit's.
    static_cast<zemTestBlock*>(unitSetup.GetBlock(2))->value = 7;
    const Bytes changedImage = Build(unitSetup);
    // This is the step that used to go wrong. Slot 0 has an unchanged checksum and is kept, so it
    // must already hold 1 and not the dropped 9, while slot 2 is replaced and shows the unit's 7.
    dropped.ReadTheSetup(changedImage.data(), changedImage.size(), false);
    EXPECT_EQ((std::vector<int>{1, -1, 7, 3}), values(dropped));
    EXPECT_EQ(changedImage, Build(dropped));

    // A setup loaded from a file has no reference blocks: dropping its edits
    // empties it, so that the next read is a fresh one and not a refresh
    // that skips every slot.
    zemSetupData loaded(&m_unit);
    Add(loaded, TAG_NAME, 9);
    Add(loaded, TAG_TIME, 8);
    loaded.RevertToReference();
    // Without references there is nothing to go back to, so even the slots have to go. Two empty
    // slots left behind would make the following read a refresh.
    EXPECT_EQ(0, loaded.GetSlotCount());
    loaded.ReadTheSetup(changedImage.data(), changedImage.size(), false);
    EXPECT_EQ(changedImage, Build(loaded));
}

// Damages a good image in one place per case and checks the message, the slots that are left and
// the setup counter. The cases also fix the order of the checks: damage to the directory or to a
// block's size is found before the first block is added, while a wrong payload checksum is noticed
// when its block's turn comes.
TEST_F(SetupDataTest, ReadTheSetup_CorruptImagesChangeNothing)
{
    zemSetupData setup(&m_unit);
    Add(setup, TAG_PRST, 5);
    Add(setup, TAG_TIME, 6);
    Add(setup, TAG_NAME, 7);
    setup.SetSetupCounter(12);
    const Bytes good = Build(setup);
    // The offset of slot 1 is taken from the directory, so that the cases can change that block's
    // header and payload. Slot 0 in front of it is intact and shows how far a read got.
    const uint32_t second = zemGetBE32(&good[20 + 8 + 4]);
    // Writes the offsets' sum again after a case has changed an offset. Without it the sum would
    // already give the image away, and the range check on the offset itself would not be reached.
    const auto fixSum = [](Bytes& b) {
        uint32_t sum = 0;
        for (int k = 0; k < 200; ++k)
            sum += zemGetBE32(&b[20 + 8 * k + 4]);
        zemSetBE32(&b[16], sum);
    };
    // One row of damage: a change made in place, then a cut at the end, since some faults are
    // about missing bytes. slotsLeft is the number of slots the setup must report after the failed
    // read.
    struct Case
    {
        const char* what;
        std::function<void(Bytes&)> change;
        size_t cut; // bytes removed from the end
        const char* message;
        int slotsLeft;
    };
    // The checksum case leaves one slot, as PRST in slot 0 was read before the fault in slot 1. A
    // size of 8 is below the 16 bytes a block's header takes. Cutting 30 bytes removes the 8-byte
    // footer and 22 bytes of the last block. The version word lies outside the payload, so
    // changing it does not disturb the block's checksum.
    const std::vector<Case> cases = {
        {"flipped payload byte of slot 1", [&](Bytes& b) { b[second + 16] ^= 0x40; }, 0, "CRC Check Failed!", 1},
        {"changed directory offset", [](Bytes& b) { zemSetBE32(&b[20 + 4], 1624); }, 0, "Corrupted setup!", 0},
        {"offset past the end, checksum fixed",
         [&](Bytes& b) {
             zemSetBE32(&b[20 + 4], 0x7FFFFFF0);
             fixSum(b);
         },
         0, "Corrupted setup!", 0},
        {"block size larger than the image", [&](Bytes& b) { zemSetBE32(&b[second + 4], 0x00100000); }, 0,
         "Corrupted setup!", 0},
        {"block size below its header", [&](Bytes& b) { zemSetBE32(&b[second + 4], 8); }, 0, "Corrupted setup!", 0},
        {"image cut inside the last block", [](Bytes&) {}, 30, "Corrupted setup!", 0},
        {"image shorter than its directory", [](Bytes&) {}, good.size() - 100, "Corrupted setup!", 0},
        {"unknown first tag", [](Bytes& b) { memcpy(&b[20], "XXXX", 4); }, 0, "Unknown Module", 0},
        {"incompatible version", [](Bytes& b) { zemSetBE32(&b[1620 + 12], 0x00090100); }, 0,
         "Incompatible versions! Setup must be recreated!", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy, so that one damage cannot add to the next. The
        // change runs before the cut, since it writes at fixed places that a shortened image might
        // lack.
        Bytes image = good;
        c.change(image);
        image.resize(image.size() - c.cut);
        zemSetupData read(&m_unit);
        // A counter different from the image's 12 shows afterwards whether the header was taken
        // over. Of these cases just the one cut down to 100 bytes is shorter than header and
        // directory, and there the 77 has to stay.
        read.SetSetupCounter(77);
        read.ReadTheSetup(image.data(), image.size(), false);
        wxString message;
        EXPECT_TRUE(read.GetLastError(&message, nullptr));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(read.GetSlotCount(), c.slotsLeft);
        // Regression: the counter used to be kept only after the checksum and
        // directory checks passed, so a failing image left it unread.
        EXPECT_EQ(read.GetSetupCounter(), image.size() < zemSetupData::FIRST_BLOCK_OFFSET ? 77u : 12u);
    }
    // Checks over all the cases at once that the others failed before PRST in slot 0 was read. A
    // second call would mean that a faulty image got as far as creating blocks.
    EXPECT_EQ(m_unit.machineTypeCalls, 1) << "only the CRC case read the preset block";
}

// A fixup notes a field that is to receive a pointer, and a target says where the thing with a
// given address now lies. Here a and b serve as such addresses and nothing else. Naming the target
// for a twice gives the first error; b gets no target and is the one left for ResolveFixups to
// report.
TEST_F(SetupDataTest, Fixups_ReportDoubleTargetsAndMissingTargets)
{
    zemSetupData setup(&m_unit);
    uint8_t field[4] = {0, 0, 0, 0};
    int a = 0, b = 0;
    setup.AddPointerFixup(field, &a);
    setup.AddPointerFixup(field, &b);
    setup.AddPointerTarget(nullptr, &a);
    setup.AddPointerTarget(nullptr, &a);
    wxString message, detail;
    setup.GetLastError(&message, &detail);
    EXPECT_EQ(message + "|" + detail, "Internal Error #2|Pointer already resolved!");
    // The first error is the one kept, so without this call the message about the unresolved
    // pointer would not show.
    setup.ClearError();
    setup.ResolveFixups();
    setup.GetLastError(&message, &detail);
    EXPECT_EQ(message + "|" + detail, "Internal Error #1|1 unresolved pointers!");
    // The fixup for b is still open at this point and refers to local variables of the test, so
    // the list is emptied before they go out of scope.
    setup.ClearFixups();
}

// ---- Setup file form ----

namespace
{
// Writes a setup file with its VERSION entry in front; mode 1 is the binary form with typed values
// and mode 0 the text form. It returns void because ASSERT_TRUE needs that, and a failed ASSERT
// here leaves this function but not the test that called it.
void WriteSetupFile(zemSetupData& setup, const wxString& path, int mode)
{
    zemFileOutPtr out(CFileOut::Create());
    out->SetTyped(mode == 1);
    ASSERT_TRUE(out->Open(path, mode));
    out->WriteKey("VERSION");
    out->WriteUInt32(3);
    EXPECT_TRUE(setup.WriteFile(*out));
    ASSERT_TRUE(out->Close(false));
}

// Starts with the blocks at once, so it is meant for files without a VERSION entry. Where
// WriteSetupFile made the file, the caller has to read key and number first.
bool ReadSetupFile(zemSetupData& setup, const wxString& path)
{
    zemFileInPtr in(CFileIn::Create());
    EXPECT_TRUE(in->OpenFile(path));
    return setup.ReadFile(*in);
}
} // namespace

// Writes one setup in both forms and expects the same blocks from each. The blocks are added in a
// mixed order with a gap between them, and come back without the gap and in the order a file's
// blocks are arranged in.
TEST_F(SetupDataTest, File_TextAndBinaryFormsReadBackEqualInFixedOrder)
{
    zemTempDir dir;
    zemSetupData setup(&m_unit);
    Add(setup, TAG_NET1, 1);
    Add(setup, TAG_CCAL, 2);
    Add(setup, TAG_TIME, 3);
    setup.AddBlock(nullptr);
    auto* text = static_cast<zemCustomIdTextBlock*>(setup.CreateBlock(TAG_TEXT));
    text->AddText("dummy");
    // The text form holds Windows-1252 only.
    text->AddText(wxString::FromUTF8("Tr\xC3\xA4gheit"));
    setup.AddBlock(text);
    // The label holds a quote and a tab, which the text form has to write in such a way that they
    // are neither taken for the end of the string nor lost.
    Add(setup, TAG_NAME, 4)->label = "quote \" tab \t end";
    Add(setup, TAG_MBSL, 5);

    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        const wxString path = dir.File(mode ? "setup.zem" : "setup.t36");
        WriteSetupFile(setup, path, mode);
        zemSetupData read(&m_unit);
        zemFileInPtr in(CFileIn::Create());
        ASSERT_TRUE(in->OpenFile(path));
        // ReadFile expects to start behind the VERSION entry, so the key and its number have to be
        // consumed here first.
        EXPECT_EQ(in->ReadKey(), "VERSION");
        uint32_t version = 0;
        in->ReadUInt32(version);
        ASSERT_TRUE(read.ReadFile(*in));
        // A file without "IDS " gets an empty one in its fixed place.
        EXPECT_EQ(Tags(read),
                  (std::vector<uint32_t>{TAG_NAME, TAG_TIME, TAG_TEXT, TAG_IDS, TAG_NET1, TAG_MBSL, TAG_CCAL}));
        // The setup that was written has no IDS block to compare with, so a freshly created one
        // stands for the empty block that reading adds.
        std::unique_ptr<zemSetupBlock> noIds(setup.CreateBlock(TAG_IDS));
        for (int i = 0; i < read.GetSlotCount(); ++i)
        {
            zemSetupBlock* source = setup.FindBlock(read.GetBlock(i)->GetType());
            EXPECT_TRUE(read.GetBlock(i)->IsEqual(source ? source : noIds.get())) << i;
            // A file says nothing about what the unit holds, so its blocks come without
            // references.
            EXPECT_EQ(read.GetReferenceBlock(i), nullptr);
        }
    }
    const std::vector<uint8_t> textForm = zemReadBytes(dir.File("setup.t36"));
    const std::string asText(textForm.begin(), textForm.end());
    EXPECT_NE(asText.find("_WINVER"), std::string::npos);
    EXPECT_NE(asText.find("\"0.9.0.10\""), std::string::npos);
}

TEST_F(SetupDataTest, File_EmptyAndUnknownSlotsDisappearAndTextIsAdded)
{
    zemTempDir dir;
    zemSetupData setup(&m_unit);
    Add(setup, TAG_NAME, 1);
    setup.AddBlock(nullptr);
    Add(setup, TAG_MBMA, 9);
    Add(setup, TAG_NET1, 2);
    const wxString path = dir.File("a.t36");
    WriteSetupFile(setup, path, 0);

    // Take MBMA out of the factory: its section must be skipped.
    zemSetupBlockCreator saved = zemRegisterSetupBlock(TAG_MBMA, nullptr);
    zemSetupData read(&m_unit);
    zemFileInPtr in(CFileIn::Create());
    ASSERT_TRUE(in->OpenFile(path));
    in->ReadKey();
    uint32_t version;
    in->ReadUInt32(version);
    EXPECT_TRUE(read.ReadFile(*in));
    // The creator goes back before the checks below, some of which end the test at once when they
    // fail.
    zemRegisterSetupBlock(TAG_MBMA, saved);
    EXPECT_FALSE(read.GetLastError(nullptr, nullptr));
    // Four slots were written and four come back, but not the same ones: the empty slot and MBMA
    // are gone, and TEXT and IDS were added as the file had neither. NET1 therefore moves to slot
    // 3, and the skipped section has not disturbed the reading of what follows it.
    EXPECT_EQ(Tags(read), (std::vector<uint32_t>{TAG_NAME, TAG_TEXT, TAG_IDS, TAG_NET1}));
    auto* text = dynamic_cast<zemCustomIdTextBlock*>(read.GetBlock(1));
    ASSERT_TRUE(text);
    // The added text block is not empty; it comes with one text of its own.
    EXPECT_EQ(text->GetTextCount(), 1u);
    EXPECT_EQ(text->GetText(6717), "dummy");
    EXPECT_EQ(static_cast<zemTestBlock*>(read.GetBlock(3))->value, 2u);
}

// A file that ends too early must be refused, even when the blocks read up to that point were
// complete. The first part cuts a finished file, and the second writes one whose section is left
// open, to check which of the possible error details is reported.
TEST_F(SetupDataTest, File_TruncatedGivesInternalFileError)
{
    zemTempDir dir;
    zemSetupData setup(&m_unit);
    Add(setup, TAG_NAME, 1);
    Add(setup, TAG_TIME, 2);
    const wxString path0 = dir.File("t.t36");
    WriteSetupFile(setup, path0, 0);
    const Bytes whole = zemReadBytes(path0);
    // Cut inside the second block's section, and just before "_END_SETUP".
    for (size_t keep : {whole.size() * 2 / 3, whole.size() - 12})
    {
        SCOPED_TRACE(keep);
        zemWriteBytes(path0, Bytes(whole.begin(), whole.begin() + long(keep)));
        zemSetupData read(&m_unit);
        zemFileInPtr in(CFileIn::Create());
        ASSERT_TRUE(in->OpenFile(path0));
        in->ReadKey();
        uint32_t version;
        in->ReadUInt32(version);
        EXPECT_FALSE(read.ReadFile(*in));
        wxString message;
        EXPECT_TRUE(read.GetLastError(&message, nullptr));
        EXPECT_EQ(message, "Internal File Error");
    }

    // A file that stops in the middle of a section.
    zemFileOutPtr out(CFileOut::Create());
    out->SetTyped(true);
    const wxString path = dir.File("cut.zem");
    ASSERT_TRUE(out->Open(path, 1));
    // Writes the section key by key, as WriteFileSection would also finish it. There is no VERSION
    // entry, which is why ReadSetupFile can be used on this file.
    out->WriteKey("_BLOCK");
    out->WriteUInt32(0);
    out->WriteKey("_BLOCK_TYPE");
    const uint8_t tag[4] = {'N', 'A', 'M', 'E'};
    out->WriteBuffer(tag, 4);
    out->WriteKey("_BLOCK_DATA_BEGIN");
    out->WriteKey("VALUE");
    out->WriteUInt32(5);
    ASSERT_TRUE(out->Close(false));
    zemSetupData read(&m_unit);
    EXPECT_FALSE(ReadSetupFile(read, path));
    wxString message, detail;
    read.GetLastError(&message, &detail);
    EXPECT_EQ(message, "Internal File Error");
    // The block notices the end of the file first, and the reader around it then fails as well.
    // Since the first error is kept, the detail names the place where reading really stopped.
    EXPECT_EQ(detail, "pFile->Switch returned -2 (zemTestBlock::DoReadFile)") << "the block's own error comes first";
    EXPECT_EQ(read.GetSlotCount(), 0);
}

// A file can describe more slots than an image holds: such a setup is refused
// on load instead of producing an image without its end mark.
TEST_F(SetupDataTest, File_WithTooManySlotsIsRefused)
{
    zemTempDir dir;
    zemSetupData setup(&m_unit);
    // This setup is valid in itself, as 199 blocks are just what fits. It is the blocks added on
    // reading that push it over the limit.
    for (int i = 0; i < 199; ++i)
        Add(setup, TAG_MBMA, uint32_t(i));
    const wxString path = dir.File("big.zem");
    WriteSetupFile(setup, path, 1);
    zemFileInPtr in(CFileIn::Create());
    ASSERT_TRUE(in->OpenFile(path));
    in->ReadKey();
    uint32_t version;
    in->ReadUInt32(version);
    zemSetupData read(&m_unit);
    EXPECT_FALSE(read.ReadFile(*in)) << "199 blocks and the added text block make 200";
    wxString message;
    read.GetLastError(&message, nullptr);
    EXPECT_EQ(message, "Internal File Error");
}

// 200,000 empty NET1 sections (4 MB) were all read and held, 601 MB and
// 42.6 s, before the slot count was refused.
TEST_F(SetupDataTest, File_IsRefusedAtTheSlotThatPassesWhatASetupHolds)
{
    zemTempDir dir;
    zemSetupData probe(&m_unit);
    // A file without them gets a text and an ids block: 199 slots remain
    // for the rest.
    const int added = (std::unique_ptr<zemSetupBlock>(probe.CreateBlock(TAG_TEXT)) ? 1 : 0) +
                      (std::unique_ptr<zemSetupBlock>(probe.CreateBlock(TAG_IDS)) ? 1 : 0);
    const int room = 199 - added;
    // Sections of one tag, their values counting up, after `empties` empty slots.
    auto write = [&](const wxString& path, uint32_t tag, int count, int empties) {
        zemFileOutPtr out(CFileOut::Create());
        out->SetTyped(true);
        ASSERT_TRUE(out->Open(path, 1));
        uint8_t none[4];
        zemTagToBytes(ZEM_TAG_NULL, none);
        std::unique_ptr<zemTestBlock> block(static_cast<zemTestBlock*>(probe.CreateBlock(tag)));
        // The number written counts empty slots and blocks alike, and a block's value is that same
        // number. This lets the checks below tell which of many equal sections was kept and at
        // which one the reading stopped.
        for (int i = 0; i < empties + count; ++i)
        {
            out->WriteKey("_BLOCK");
            out->WriteUInt32(uint32_t(i));
            if (i < empties)
            {
                out->WriteKey("_BLOCK_TYPE");
                out->WriteBuffer(none, 4);
                out->WriteKey("_END_BLOCK");
                continue;
            }
            block->value = uint32_t(i);
            block->WriteFileSection(*out);
        }
        out->WriteKey("_END_SETUP");
        ASSERT_TRUE(out->Close(false));
    };
    // The rows with 197 and 198 blocks stand on the two sides of the limit. Those with 20000 show
    // that the file is not read to its end and that a fixed tag can be repeated freely, and those
    // with 5000 empty slots in front separate the slots that count from those that do not.
    const struct
    {
        uint32_t tag;
        int count, empties;
        bool read;
    } cases[] = {
        {TAG_NET1, room, 0, true},         {TAG_NET1, room + 1, 0, false},
        {TAG_NET1, 20000, 0, false},       {TAG_NET1, room, 5000, true}, // empty slots leave none
        {TAG_HARD, 20000, 0, true},                                      // the last of one fixed tag stays
        {TAG_NET1, room + 1, 5000, false},                               // the empty slots count in the block's number
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << zemTagText(c.tag) << " " << c.count << " after " << c.empties);
        const wxString path = dir.File("many.zem");
        write(path, c.tag, c.count, c.empties);
        zemFileInPtr in(CFileIn::Create());
        ASSERT_TRUE(in->OpenFile(path));
        zemSetupData read(&m_unit);
        EXPECT_EQ(read.ReadFile(*in), c.read);
        wxString message, detail;
        EXPECT_EQ(read.GetLastError(&message, &detail), !c.read);
        if (c.read)
        {
            const std::vector<uint32_t> tags = Tags(read);
            // Of the 20000 HARD sections one block remains, so with the two added blocks there are
            // three slots. Its value must be 19999, the number of the last section.
            EXPECT_EQ(int(tags.size()), c.tag == TAG_HARD ? 1 + added : c.count + added);
            if (c.tag == TAG_HARD)
                EXPECT_EQ(static_cast<zemTestBlock*>(read.GetBlock(0))->value, uint32_t(c.empties + c.count - 1));
            continue;
        }
        // The number in the message counts from 0 and includes empty slots: behind 5000 of them
        // the first block too many is number 5000 + 197 = 5197.
        EXPECT_EQ(message, "Internal File Error");
        EXPECT_EQ(detail, wxString::Format("Block %d of the file is one more than the 199 that fit into a setup",
                                           c.empties + room));
        // Block 197 of 20000 lies at about one hundredth of the file, so a tenth leaves room for
        // buffered reading and still fails if the whole file is gone through. The small files are
        // left out, as their limit lies at the very end.
        if (c.count > 1000)
            EXPECT_LT(in->Tell(), long(wxFileName::GetSize(path).GetValue() / 10)) << "the rest is not read";
    }

    // A restored copy keeps every slot: one past the image's directory is refused.
    zemSetupData setup(&m_unit);
    Add(setup, TAG_NAME, 7);
    const wxString copy = dir.File("copy.zem");
    write(copy, TAG_NET1, 0, 201);
    zemFileInPtr in(CFileIn::Create());
    // The file holds 201 empty slots and no blocks, so here the number of slots alone is the
    // reason for the refusal. The NAME block from before must still be there: a failed restore may
    // not leave the setup half replaced.
    ASSERT_TRUE(in->OpenFile(copy));
    EXPECT_FALSE(setup.RestoreCurrentBlocks(*in));
    EXPECT_EQ(Tags(setup), (std::vector<uint32_t>{TAG_NAME}));
}

namespace
{
struct ImageFreer
{
    void operator()(uint8_t* p) const { free(p); }
};

// A new setup with a block of every tag the factory makes.
void AddEveryBlock(zemSetupData& made)
{
    zemNewSetup(made, nullptr);
    for (uint32_t tag : zemRegisteredSetupTags())
        if (!made.FindBlock(tag))
        {
            zemSetupBlock* block = made.CreateBlock(tag);
            ASSERT_NE(nullptr, block) << zemTagText(tag);
            ASSERT_TRUE(made.AddBlock(block)) << zemTagText(tag);
        }
}

// What a block says and what an Upload would record of it: its comparable
// file form, its audit records' bytes and whether it equals its reference.
struct BlockState
{
    uint32_t tag = 0;
    Bytes comparable, records;
    bool equal = false;
    // Neither the tag nor equal takes part. Whether a block equals its reference may rightly
    // change when the references are made again, so the test compares that flag separately.
    bool operator==(const BlockState& o) const { return comparable == o.comparable && records == o.records; }
};

// Collects the state of the occupied slots. The result is numbered by block and not by slot, so
// two results can be compared by index just as long as no slot was filled or emptied in between.
// The scratch file is written anew for each block.
std::vector<BlockState> StateOf(zemSetupData& setup, const wxString& scratch)
{
    std::vector<BlockState> states;
    zemSendAuditFactory factory;
    for (int slot = 0; slot < setup.GetSlotCount(); ++slot)
    {
        zemSetupBlock* block = setup.GetBlock(slot);
        if (!block)
            continue;
        BlockState state;
        state.tag = block->GetType();
        zemFileOutPtr out(CFileOut::Create());
        out->SetTyped(true);
        EXPECT_TRUE(out->Open(scratch, 1));
        block->WriteComparable(*out);
        EXPECT_TRUE(out->Close(false));
        state.comparable = zemReadBytes(scratch);
        for (zemSendAuditRecord* record : block->GetAuditRecords(factory))
        {
            // The vector starts out zeroed, so bytes that Write leaves alone compare equal from
            // one call to the next instead of holding chance values.
            Bytes bytes(record->GetSize() + 8);
            record->Write(bytes.data(), 0);
            state.records.insert(state.records.end(), bytes.begin(), bytes.end());
            // GetAuditRecords creates the records for its caller, who has to delete them.
            delete record;
        }
        zemSetupBlock* reference = setup.GetReferenceBlock(slot);
        // A block without a reference counts as not equal, the same answer as for an edited one.
        state.equal = reference && block->IsEqual(reference);
        states.push_back(state);
    }
    return states;
}
} // namespace

// A block of every tag the factory makes, read as from a unit, one preset
// edited: no road that builds an image changes what any block says or what
// an Upload would record of it, and only the reference copies made again
// change what equals its reference.
TEST(SetupDataImageRoads, EveryBlock_StaysAsItWasWhateverBuildsAnImage)
{
    zemTempDir dir;
    zemDictionaryTestUnit unit;
    zemSetupData made(&unit);
    ASSERT_NO_FATAL_FAILURE(AddEveryBlock(made));
    // Gives the ids their values from the new setup before its image is built, so that the keypad
    // value raised below starts from what the blocks hold.
    made.ApplyIdValues();
    uint32_t size = 0;
    std::unique_ptr<uint8_t, ImageFreer> image(made.BuildImage(&size));
    ASSERT_TRUE(image);
    zemSetupData setup(&unit);
    setup.ReadTheSetup(image.get(), size, false);
    ASSERT_FALSE(setup.GetLastError(nullptr, nullptr));
    ASSERT_EQ(made.CountBlocks(), setup.CountBlocks());
    zemIdType* keypad = unit.manager->FindByName("id_spv_pressure_keypad", false);
    // The edit goes to the id's value and not to the block that stores it. A road that moved id
    // values into the blocks, or the other way round, would change the file form or the audit
    // records and so be found.
    keypad->GetValue()->SetDouble(keypad->GetValue()->GetDouble() + 1.5);

    // The roads run one after another on the same setup and are compared with the state before the
    // first one. The row that makes new references has to stay last: it changes which blocks equal
    // their reference, and a later row would be blamed for that.
    const struct
    {
        const char* what;
        std::function<void()> road;
        bool newReference;
    } roads[] = {
        {"the image's size", [&] { setup.GetImageSize(); }, false},
        {"the image", [&] { free(setup.BuildImage()); }, false},
        {"a copy of every block",
         [&] {
             for (int slot = 0; slot < setup.GetSlotCount(); ++slot)
                 if (zemSetupBlock* block = setup.GetBlock(slot))
                     delete block->Clone();
         },
         false},
        {"a copy of the setup read from its image",
         [&] {
             uint32_t n = 0;
             std::unique_ptr<uint8_t, ImageFreer> again(setup.BuildImage(&n));
             zemSetupData copy(&unit);
             copy.ReadTheSetup(again.get(), n, false);
         },
         false},
        {"the content digest", [&] { setup.GetContentDigest(); }, false},
        {"the file form",
         [&] {
             zemFileOutPtr out(CFileOut::Create());
             ASSERT_TRUE(out->Open(dir.File("setup.t36"), 1));
             setup.SaveCurrentBlocks(*out);
             ASSERT_TRUE(out->Close(false));
         },
         false},
        {"the reference copies made again", [&] { setup.RefreshReference(); }, true},
    };
    const std::vector<BlockState> before = StateOf(setup, dir.File("state"));
    size_t recordsBefore = 0;
    for (const BlockState& state : before)
        recordsBefore += state.records.size();
    // Guards the test against passing for no reason. If the edit left no audit record, the
    // comparison of records would be one of empty buffers.
    ASSERT_GT(recordsBefore, 0u) << "the edit is recorded";
    for (const auto& r : roads)
    {
        SCOPED_TRACE(r.what);
        r.road();
        const std::vector<BlockState> after = StateOf(setup, dir.File("state"));
        // The loop pairs the two lists by index, so a block lost or added on the way has to end
        // the test first.
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i)
        {
            EXPECT_TRUE(before[i] == after[i]) << zemTagText(before[i].tag);
            if (!r.newReference)
                EXPECT_EQ(before[i].equal, after[i].equal) << zemTagText(before[i].tag);
        }
    }
}

TEST(SetupDataImageRoads, EveryBlock_ReadAgainWritesTheFileFormItWroteButForTheDateOfTheReading)
{
    // Reading the unit's setup again changes the file form only in the date
    // block's date, which no image holds: a block read from an image keeps
    // the time it was made at. Every block of the factory, a log with ids.
    zemTestClock clock;
    zemTempDir dir;
    zemDictionaryTestUnit unit;
    zemSetupData made(&unit);
    ASSERT_NO_FATAL_FAILURE(AddEveryBlock(made));
    auto* log = static_cast<zemLogBlock*>(made.FindBlock(zemMakeTag("LOGS")));
    ASSERT_NE(nullptr, log);
    log->setupName = "Hourly";
    // A log that is set up with two ids, one of them an element, makes its section hold a list. An
    // empty log would leave the writing and reading of that list untested.
    log->numberOfRecords = 10;
    log->ids.push_back(zemIdReference(44, 0));
    log->ids.push_back(zemIdReference(1228, 2)); // an element
    made.ApplyIdValues();
    uint32_t size = 0;
    std::unique_ptr<uint8_t, ImageFreer> image(made.BuildImage(&size));
    ASSERT_TRUE(image);
    const Bytes original(image.get(), image.get() + size);

    // Each block's section of the typed file form, by tag and place.
    auto sections = [&](zemSetupData& setup) {
        std::map<wxString, Bytes> all;
        for (int slot = 0; slot < setup.GetSlotCount(); ++slot)
            if (zemSetupBlock* block = setup.GetBlock(slot))
            {
                zemFileOutPtr out(CFileOut::Create());
                out->SetTyped(true);
                EXPECT_TRUE(out->Open(dir.File("section"), 1));
                block->WriteFileSection(*out);
                EXPECT_TRUE(out->Close(false));
                // The slot is part of the key because a tag can occur more than once; the tag
                // alone would let the last such block replace the earlier ones in the map.
                all[wxString::Format("%s#%d", zemTagText(block->GetType()), slot)] = zemReadBytes(dir.File("section"));
            }
        return all;
    };
    zemSetupData first(&unit), again(&unit), later(&unit);
    first.ReadTheSetup(original.data(), original.size(), false);
    again.ReadTheSetup(original.data(), original.size(), false);
    // 3,600,000 + 120,000 + 3,000 milliseconds. An offset with hours, minutes and seconds in it
    // changes each part of the time, so a part that was not taken over would show.
    clock.Advance(3723000); // an hour, two minutes and three seconds on
    const wxDateTime readLater = clock.Now();
    later.ReadTheSetup(original.data(), original.size(), false);
    for (zemSetupData* setup : {&first, &again, &later})
        ASSERT_FALSE(setup->GetLastError(nullptr, nullptr));

    const std::map<wxString, Bytes> form = sections(first);
    ASSERT_EQ(form.size(), size_t(made.CountBlocks()));
    EXPECT_TRUE(form == sections(again)) << "read twice at one time";
    std::map<wxString, Bytes> laterForm = sections(later);
    std::vector<wxString> differing;
    // Gathers the tags of the sections that differ instead of stopping at the first, so that a
    // failure names the blocks concerned.
    for (const auto& section : form)
        if (laterForm[section.first] != section.second)
            differing.push_back(section.first.BeforeFirst('#'));
    EXPECT_EQ(differing, std::vector<wxString>{"TIME"});
    auto* time = static_cast<zemDateTimeBlock*>(later.FindBlock(zemMakeTag("TIME")));
    ASSERT_NE(nullptr, time);
    EXPECT_EQ(time->GetDateTime().FormatISOCombined(), readLater.FormatISOCombined());
    // A date block that came from an image is marked not to be sent, so that the time of reading
    // is not written to the unit as if the user had set it.
    EXPECT_EQ(time->GetSource(), zemDateTimeBlock::SOURCE_DONT_SEND);
    // With the first reading's date the sections are the same.
    time->SetDateTime(static_cast<zemDateTimeBlock*>(first.FindBlock(zemMakeTag("TIME")))->GetDateTime(),
                      time->GetSource());
    EXPECT_TRUE(form == sections(later));

    // The file form read back gives the blocks of the image it came from
    // (in the order a file's blocks are arranged in).
    {
        zemFileOutPtr out(CFileOut::Create());
        out->SetTyped(true);
        ASSERT_TRUE(out->Open(dir.File("setup.zem"), 1));
        ASSERT_TRUE(first.WriteFile(*out));
        ASSERT_TRUE(out->Close(false));
    }
    zemSetupData fromFile(&unit);
    zemFileInPtr in(CFileIn::Create());
    ASSERT_TRUE(in->OpenFile(dir.File("setup.zem")));
    ASSERT_TRUE(fromFile.ReadFile(*in));
    uint32_t backSize = 0;
    std::unique_ptr<uint8_t, ImageFreer> back(fromFile.BuildImage(&backSize));
    ASSERT_TRUE(back);
    // Each block's bytes behind its tag, size and checksum, by tag and place.
    auto blocks = [](const Bytes& image) {
        auto be32 = [&](size_t at) {
            return uint32_t(image[at]) << 24 | uint32_t(image[at + 1]) << 16 | uint32_t(image[at + 2]) << 8 |
                   uint32_t(image[at + 3]);
        };
        std::map<wxString, Bytes> all;
        std::map<wxString, int> seen;
        // Goes through the directory entries behind the 20-byte header up to the end mark. The
        // bounds on the image's size keep a damaged directory from leading the test outside the
        // buffer.
        for (size_t entry = 20; entry + 8 <= image.size(); entry += 8)
        {
            const wxString tag(reinterpret_cast<const char*>(&image[entry]), 4);
            if (tag == "END ")
                break;
            const uint32_t offset = be32(entry + 4);
            if (tag == "NULL" || offset + 12 > image.size() || offset + be32(offset + 4) > image.size())
                continue;
            // Numbers blocks by how often their tag has come up and not by slot, since a file
            // rearranges the slots. The copy starts at byte 12, so it compares the version word
            // and the payload.
            all[tag + wxString::Format("#%d", seen[tag]++)] =
                Bytes(image.begin() + offset + 12, image.begin() + offset + be32(offset + 4));
        }
        return all;
    };
    const std::map<wxString, Bytes> was = blocks(original), now = blocks(Bytes(back.get(), back.get() + backSize));
    // The loop below looks for each old block among the new ones. It would not notice a block that
    // has been added, which the comparison of the two sizes does.
    EXPECT_EQ(was.size(), now.size());
    for (const auto& block : was)
        EXPECT_TRUE(now.count(block.first) && now.at(block.first) == block.second) << block.first;
}

// Regression: a text cut to the units its field holds could keep the first
// half of a pair of surrogates, which the unit's copy then showed as U+FFFD.
// Every writer that cuts a text to a count of units, with a pair across
// its cut: the text as the unit keeps it, read back from the image.
TEST(SetupDataImageRoads, EveryCutToAUnitCount_KeepsNoHalfOfAPair)
{
    zemDictionaryTestUnit unit;
    zemSetupData setup(&unit);
    // One character outside the 16-bit range, which takes two units in UTF-16. A cut between the
    // two leaves a lone half that stands for no character.
    const wxString pair = wxString::FromUTF8("\xF0\x9F\x98\x80");
    const size_t counted = zemDataBlock::MAX_WIDE_STRING_UNITS;
    // The block of `tag` through its image, as the unit reads it.
    auto through = [&](const char(&tag)[5], const std::function<void(zemSetupBlock&)>& set,
                       const std::function<wxString(zemSetupBlock&)>& get) {
        // Clone stands for the way to the unit and back, because the copy is made from the block's
        // image form. What the getter returns is therefore the text after it was cut and decoded,
        // not the one that was set.
        std::unique_ptr<zemSetupBlock> block(setup.CreateBlock(zemMakeTag(tag)));
        set(*block);
        std::unique_ptr<zemSetupBlock> copy(block->Clone());
        return copy ? get(*copy) : wxString("no copy");
    };
    // In each row the text before the pair is one unit shorter than the limit. The tag name holds
    // 31 units: 30 letters leave room for one more, which would be the first half of the pair.
    // Correct cutting gives up that last unit and keeps the 30 letters.
    const struct
    {
        const char* what;
        size_t before; // units before the pair: the pair crosses the cut
        std::function<wxString(const wxString&)> kept;
        wxString expected; // behind the units before the pair
    } rows[] = {
        {"the tag name's 31 units", 30,
         [&](const wxString& text) {
             return through(
                 "NAME", [&](zemSetupBlock& b) { static_cast<zemUnitNameBlock&>(b).m_unitName = text; },
                 [](zemSetupBlock& b) { return static_cast<zemUnitNameBlock&>(b).m_unitName; });
         },
         ""},
        {"a 40-unit id string", 39,
         [](const wxString& text) {
             char16_t units[ZEM_ID_STRING_UNITS];
             MakeIdString(text, units);
             return zemIdStringToText(units);
         },
         ""},
        {"a log's name", 39,
         [&](const wxString& text) {
             return through(
                 "LOGS", [&](zemSetupBlock& b) { static_cast<zemLogBlock&>(b).setupName = text; },
                 [](zemSetupBlock& b) { return static_cast<zemLogBlock&>(b).setupName; });
         },
         ""},
        {"an R/W buffer's column name", 39,
         [&](const wxString& text) {
             return through(
                 "RWBF", [&](zemSetupBlock& b) { static_cast<zemBuffersBlock&>(b).SetColumnName(0, text); },
                 [](zemSetupBlock& b) { return static_cast<zemBuffersBlock&>(b).GetColumnName(0); });
         },
         ""},
        {"an id report's counted name", counted - 1,
         [&](const wxString& text) {
             return through(
                 "ACTD", [&](zemSetupBlock& b) { static_cast<zemActiveDataReportBlock&>(b).setupName = text; },
                 [](zemSetupBlock& b) { return static_cast<zemActiveDataReportBlock&>(b).setupName; });
         },
         ""},
        {"a translation, measured apart from its writing", counted - 1,
         [&](const wxString& text) {
             return through(
                 "LANG",
                 [&](zemSetupBlock& b) {
                     static_cast<zemTextBlock&>(b).SetText(1, text);
                     // A second text follows the one that is cut. If measuring counted a unit more
                     // or less than writing puts out, the second would be read from the wrong
                     // place and "next" would not come back.
                     static_cast<zemTextBlock&>(b).SetText(2, "next");
                 },
                 [](zemSetupBlock& b) {
                     return static_cast<zemTextBlock&>(b).GetText(1) + "|" + static_cast<zemTextBlock&>(b).GetText(2);
                 });
         },
         "|next"},
        {"a sheet's name, measured apart from its writing", counted - 1,
         [&](const wxString& text) {
             return through(
                 "CCAL", [&](zemSetupBlock& b) { static_cast<zemCustomCalcBlock&>(b).name = text; },
                 [](zemSetupBlock& b) { return static_cast<zemCustomCalcBlock&>(b).name; });
         },
         ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const wxString before('a', row.before);
        // The letters behind the pair make the text too long in any case, so that it has to be cut
        // and does not merely end with the pair.
        const wxString kept = row.kept(before + pair + "zz");
        ASSERT_TRUE(kept.StartsWith(before)) << kept.Left(60);
        // Compares what is left behind the known letters. A half pair, a replacement character or
        // one of the z letters would show up here, and an empty rest means that the whole pair was
        // dropped.
        EXPECT_EQ(row.expected.utf8_string(), kept.Mid(row.before).utf8_string());
    }
}

namespace
{
// A reader of a setup file that gives every string value it reads as `wide`
// (but for names the dictionary knows, so the blocks keep their ids), or
// with `wide` empty gives each as it is; `read` holds what it gave.
class WideningFileIn : public zemFileIn
{
public:
    WideningFileIn(zemFileIn& in, zemFCIdManager& ids, const wxString& wide) : m_in(in), m_ids(ids), m_wide(wide) {}
    // Does nothing, as the object lives on the stack and does not own the reader it wraps. That
    // reader has to outlive it.
    void Release() override {}
    int GetMode() override { return m_in.GetMode(); }
    bool Open(wxString path, int mode) override { return m_in.Open(path, mode); }
    bool ReadChar(char& c) override { return m_in.ReadChar(c); }
    bool OpenFile(wxString path) override { return m_in.OpenFile(path); }
    void Close() override { m_in.Close(); }
    void Seek(int origin, long offset) override { m_in.Seek(origin, offset); }
    long Tell() override { return m_in.Tell(); }
    wxString ReadKey() override { return m_in.ReadKey(); }
    int ReadKeyChoice(const char* const* candidates) override { return m_in.ReadKeyChoice(candidates); }
    bool ReadString(wxString& text) override { return Given(m_in.ReadString(text), text); }
    bool ReadBuffer(unsigned char* bytes, uint32_t length) override { return m_in.ReadBuffer(bytes, length); }
    bool ReadDouble(double& value) override { return m_in.ReadDouble(value); }
    bool ReadFloat(float& value) override { return m_in.ReadFloat(value); }
    bool ReadUInt64(uint64_t& value) override { return m_in.ReadUInt64(value); }
    bool ReadUInt32(uint32_t& value) override { return m_in.ReadUInt32(value); }
    bool ReadUInt16(uint16_t& value) override { return m_in.ReadUInt16(value); }
    bool ReadUInt8(uint8_t& value) override { return m_in.ReadUInt8(value); }
    bool ReadInt64(int64_t& value) override { return m_in.ReadInt64(value); }
    bool ReadInt32(int32_t& value) override { return m_in.ReadInt32(value); }
    bool ReadInt16(int16_t& value) override { return m_in.ReadInt16(value); }
    bool ReadInt8(int8_t& value) override { return m_in.ReadInt8(value); }
    bool ReadBool(bool& value) override { return m_in.ReadBool(value); }
    bool ReadKeyString(const wxString& key, wxString& text) override
    {
        return Given(m_in.ReadKeyString(key, text), text);
    }
    bool ReadKeyBuffer(const wxString& key, unsigned char* bytes, uint32_t length) override
    {
        return m_in.ReadKeyBuffer(key, bytes, length);
    }
    bool ReadKeyDouble(const wxString& key, double& value) override { return m_in.ReadKeyDouble(key, value); }
    bool ReadKeyFloat(const wxString& key, float& value) override { return m_in.ReadKeyFloat(key, value); }
    bool ReadKeyUInt64(const wxString& key, uint64_t& value) override { return m_in.ReadKeyUInt64(key, value); }
    bool ReadKeyUInt32(const wxString& key, uint32_t& value) override { return m_in.ReadKeyUInt32(key, value); }
    bool ReadKeyUInt16(const wxString& key, uint16_t& value) override { return m_in.ReadKeyUInt16(key, value); }
    bool ReadKeyUInt8(const wxString& key, uint8_t& value) override { return m_in.ReadKeyUInt8(key, value); }
    bool ReadKeyInt64(const wxString& key, int64_t& value) override { return m_in.ReadKeyInt64(key, value); }
    bool ReadKeyInt32(const wxString& key, int32_t& value) override { return m_in.ReadKeyInt32(key, value); }
    bool ReadKeyInt16(const wxString& key, int16_t& value) override { return m_in.ReadKeyInt16(key, value); }
    bool ReadKeyInt8(const wxString& key, int8_t& value) override { return m_in.ReadKeyInt8(key, value); }
    bool ReadKeyBool(const wxString& key, bool& value) override { return m_in.ReadKeyBool(key, value); }

    std::vector<wxString> read;

private:
    // Exchanges a string after a successful read and notes what the block is given, not what the
    // file held. A failed read leaves the text alone and is not noted, and its result is passed
    // on, so errors reach the block as they would without the wrapper.
    bool Given(bool ok, wxString& text)
    {
        // A name that the dictionary resolves is kept. Widened, it would name no id, the block
        // would lose its reference, and the lists that the test wants to be long would shrink.
        if (ok && !m_wide.empty() && zemIdType::IsEmptyId(m_ids.FindByName(text, false)))
            text = m_wide;
        if (ok)
            read.push_back(text);
        return ok;
    }
    zemFileIn& m_in;
    zemFCIdManager& m_ids;
    wxString m_wide;
};

// The setup file of `setup` (binary, so texts keep every unit), read back
// into `into` through a reader that gives every string as `wide`.
std::vector<wxString> ReadFileBack(zemSetupData& setup, zemSetupData& into, zemFCIdManager& ids, const wxString& wide,
                                   const wxString& path)
{
    zemFileOutPtr out(CFileOut::Create());
    out->SetTyped(true);
    EXPECT_TRUE(out->Open(path, 1));
    EXPECT_TRUE(setup.WriteFile(*out));
    EXPECT_TRUE(out->Close(false));
    zemFileInPtr file(CFileIn::Create());
    EXPECT_TRUE(file->OpenFile(path));
    WideningFileIn in(*file, ids, wide);
    const bool read = into.ReadFile(in);
    // The error is fetched before the check so that a failure can show the block's own words. The
    // strings are returned even then, and the caller's checks on their number decide what they are
    // worth.
    wxString title, detail;
    into.GetLastError(&title, &detail);
    EXPECT_TRUE(read) << title << ": " << detail;
    return in.read;
}

// Wider than every field of the image: a pair across the 31st and 32nd
// units and one across the 40th and 41st; or one across the counted text's
// last unit and the next.
std::vector<wxString> WideTexts()
{
    const wxString pair = wxString::FromUTF8("\xF0\x9F\x98\x80");
    // With the pair counted as two units, the first text has 30 letters, the pair in units 31 and
    // 32, seven letters in 33 to 39 and the second pair in 40 and 41. It thus crosses the 31-unit
    // and the 40-unit limit at once. The second text does the same at the limit of the counted
    // strings.
    return {wxString('w', 30) + pair + wxString('x', 7) + pair + wxString('y', 20),
            wxString('l', zemDataBlock::MAX_WIDE_STRING_UNITS - 1) + pair + wxString('z', 9)};
}

// A block of every tag the factory makes, with lists in those that keep
// some (a log's 35 ids, the fixed logs' 12, custom ids, an id report's ids,
// a changed script), read from its file with every string value `wide`;
// nothing is told in a box.
void ReadWidened(zemDictionaryTestUnit& unit, zemSetupData& setup, const wxString& wide, const wxString& path)
{
    zemSetupData made(&unit);
    ASSERT_NO_FATAL_FAILURE(AddEveryBlock(made));
    ASSERT_TRUE(zemSeedCustomIds(made, *unit.manager, {"flow", "level"}));
    std::vector<zemIdReference> many;
    for (uint16_t n = 0; n < 35; ++n)
        many.push_back(zemIdReference(uint16_t(40 + n), 0));
    for (int slot = 0; slot < made.GetSlotCount(); ++slot)
    {
        zemSetupBlock* block = made.GetBlock(slot);
        // A cast of an empty slot's null pointer gives null again, so such slots fall through the
        // whole chain. The ids run from 40 to 74, more of them than the image has room for in a
        // log.
        if (auto* log = dynamic_cast<zemLogBlock*>(block))
            log->ids = many;
        else if (auto* fixed = dynamic_cast<zemFixedLogBlock*>(block))
            fixed->m_ids = many;
        else if (auto* calc = dynamic_cast<zemCalcBlock*>(block))
            calc->SetUserCode("x = 1\n");
        else if (auto* report = dynamic_cast<zemActiveDataReportBlock*>(block))
            report->ids = {zemIdReference(44, 0), zemIdReference(45, 0)};
    }
    made.ApplyIdValues();
    // Has to exist before the file is read, to catch message boxes that the reading brings up.
    // Each one caught is reported as a failure at the end.
    zemMessageRecorder boxes;
    const std::vector<wxString> given = ReadFileBack(made, setup, *unit.manager, wide, path);
    // Makes sure the widening took place. Without enough replaced strings the tests built on this
    // setup would pass while proving nothing.
    ASSERT_GT(std::count(given.begin(), given.end(), wide), 50);
    for (const zemMessageRecorder::Box& box : boxes.Boxes())
        ADD_FAILURE() << box.message;
}
} // namespace

// Beyond the named cuts: a block of every tag, every string it reads from a
// file wider than its field with pairs across the cuts. What the unit gets
// in the image, read back, holds no half of a pair.
TEST(SetupDataImageRoads, EveryBlock_WithPairsAcrossItsCuts_SendsNoHalfOfOne)
{
    zemTempDir dir;
    for (const wxString& wide : WideTexts())
    {
        SCOPED_TRACE(wide.length());
        zemDictionaryTestUnit unit;
        zemSetupData setup(&unit);
        ASSERT_NO_FATAL_FAILURE(ReadWidened(unit, setup, wide, dir.File("setup.zem")));
        uint32_t size = 0;
        std::unique_ptr<uint8_t, ImageFreer> image(setup.BuildImage(&size));
        ASSERT_TRUE(image);
        zemSetupData unitsCopy(&unit), scratch(&unit);
        unitsCopy.ReadTheSetup(image.get(), size, false);
        ASSERT_FALSE(unitsCopy.GetLastError(nullptr, nullptr));
        const std::vector<wxString> texts =
            ReadFileBack(unitsCopy, scratch, *unit.manager, wxString(), dir.File("back.zem"));
        ASSERT_GT(texts.size(), 50u);
        for (const wxString& text : texts)
            EXPECT_EQ(wxString::npos, text.find(wxUniChar(0xFFFD))) << text.Left(60);
    }
}

// Beyond the named blocks: a block of every tag, every string it reads from
// a file wider than its field, its lists longer than its slots. Once the
// unit stored the setup, no block counts as changed: each is compared as
// its image keeps it.
TEST(SetupDataImageRoads, EveryBlock_HoldingMoreThanItsImageKeeps_IsUnchangedOnceTheUnitStoredIt)
{
    zemTempDir dir;
    for (const wxString& wide : WideTexts())
    {
        SCOPED_TRACE(wide.length());
        zemDictionaryTestUnit unit;
        zemSetupData setup(&unit);
        ASSERT_NO_FATAL_FAILURE(ReadWidened(unit, setup, wide, dir.File("setup.zem")));
        // Stands for the end of a successful transfer: from here on the references describe what
        // the unit has stored. The blocks still hold their long texts and lists, so comparing
        // those with the shortened copies directly would report changes that no further transfer
        // could remove.
        setup.RefreshAfterStore();
        const std::vector<bool> changed = setup.GetChangedSlots();
        // The changed list has 200 entries whatever the setup holds, so the number of slots is
        // checked first. With few or no blocks the loop would pass without having compared
        // anything.
        ASSERT_GT(setup.GetSlotCount(), 20);
        for (int slot = 0; slot < setup.GetSlotCount(); ++slot)
            if (zemSetupBlock* block = setup.GetBlock(slot))
                EXPECT_FALSE(changed[size_t(slot)]) << zemTagText(block->GetType()) << " in slot " << slot;
    }
}
