/*
 * Exercises the id report block through its uid counter, binary image, file section, comparison
 * and audit text. Blocks come from the fixture's setup data, which works on the test dictionary,
 * so an id is known only if that dictionary holds it. The image tests build the expected bytes by
 * hand and then read them back, while the file tests write a section into a temporary folder and
 * compare the block that returns. The uid counter is shared by all blocks, so tests that depend on
 * exact numbers set it first.
 */
#include <memory>

#include <gtest/gtest.h>

#include "setup/zemActiveDataReportBlock.h"
#include "zemSetupDictionary.h"

namespace
{
class ActiveDataReportTest : public testing::Test
{
protected:
    // The caller owns the block, which is not added to the setup. The cast gives null if the setup
    // creates another type for the tag.
    std::unique_ptr<zemActiveDataReportBlock> NewBlock()
    {
        return std::unique_ptr<zemActiveDataReportBlock>(
            dynamic_cast<zemActiveDataReportBlock*>(m_setup.CreateBlock(zemMakeTag("ACTD"))));
    }
    zemIdReference Id(uint16_t number, uint16_t element = 0)
    {
        return zemIdReference(m_unit.ids.FindById(number, element));
    }

    zemDictionarySetupUnit m_unit;
    zemSetupData m_setup{&m_unit};
    zemTempDir m_dir;
};
} // namespace

TEST_F(ActiveDataReportTest, Uids_CountUpFromTheReset)
{
    // The counter outlives a single test, so without the reset the numbers would depend on which
    // tests ran before.
    zemActiveDataReportBlock::ResetUidCounter();
    std::unique_ptr<zemActiveDataReportBlock> first = NewBlock(), second = NewBlock();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->uid, 0u);
    EXPECT_EQ(second->uid, 1u);
    EXPECT_EQ(first->GetType(), zemMakeTag("ACTD"));
}

TEST_F(ActiveDataReportTest, Image_UidNameCountAndReferences)
{
    struct Case
    {
        wxString name;
        std::vector<zemIdReference> ids;
        Bytes payload;
    };
    zemActiveDataReportBlock::ResetUidCounter(0x01020304);
    // The payload is the uid in four bytes, the name's length in two, the name as UTF-16 with a
    // closing zero, the id count in four, then number and element in two bytes each. The length
    // counts bytes and includes the zero: "Flow" gives (4 + 1) * 2 = 10, an empty name 2.
    const Case cases[] = {
        {"", {}, {1, 2, 3, 4, 0, 2, 0, 0, 0, 0, 0, 0}},
        {"Flow", {Id(10), Id(258, 2)}, {1, 2, 3, 4, 0, 10, 0, 'F', 0, 'l', 0,    'o',  0, 'w',
                                        0, 0, 0, 0, 0, 2,  0, 10,  0, 0,   0x01, 0x02, 0, 2}},
        // Outside the BMP a character takes two units.
        {wxString::FromUTF8("A\xF0\x9D\x84\x9E"), {Id(11)}, {1,    2, 3, 4, 0, 8, 0, 'A', 0xD8, 0x34, 0xDD,
                                                             0x1E, 0, 0, 0, 0, 0, 1, 0,   11,   0,    0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<zemActiveDataReportBlock> block = NewBlock();
        block->uid = 0x01020304;
        block->setupName = c.name;
        block->ids = c.ids;
        EXPECT_EQ(block->GetCachedSize(), 16u + c.payload.size());
        const Bytes image = zemBlockImage(*block);
        EXPECT_EQ(Bytes(image.begin() + 16, image.end()), c.payload);
        // The checksum at offset 8 covers the payload alone, not the 16 header bytes.
        EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(c.payload.data(), c.payload.size()));

        std::unique_ptr<zemActiveDataReportBlock> back = NewBlock();
        ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
        EXPECT_TRUE(back->IsEqual(block.get()));
    }
    std::unique_ptr<zemActiveDataReportBlock> four = NewBlock();
    four->setupName = "Abcd";
    four->ids = {Id(10), Id(11)};
    // 16 header + 4 uid + 2 length + 10 name + 4 count + 2 * 4 ids = 44.
    EXPECT_EQ(four->GetCachedSize(), 44u);
}

TEST_F(ActiveDataReportTest, Image_DropsUnknownIdsAndBoundsTheCount)
{
    Bytes payload = {0, 0, 0, 9, 0, 2, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF};
    // The shift puts the number in the upper two bytes and leaves element 0. The count above
    // claims 0x7FFFFFFF ids but only four follow; 999 and 0 are unknown, so 10 and 12 remain.
    for (uint16_t number : {10, 999, 0, 12})
        zemPutBE(payload, uint32_t(number) << 16, 4);
    Bytes image = {'A', 'C', 'T', 'D'};
    zemPutBE(image, 16 + payload.size(), 4);
    // The checksum field stays zero, and the image is still expected to be read.
    zemPutBE(image, 0, 4);
    zemPutBE(image, m_unit.version, 4);
    image.insert(image.end(), payload.begin(), payload.end());
    std::unique_ptr<zemActiveDataReportBlock> block = NewBlock();
    ASSERT_TRUE(block->ReadImage(image.data(), image.size()));
    EXPECT_EQ(block->uid, 9u);
    EXPECT_EQ(block->ids, (std::vector<zemIdReference>{Id(10), Id(12)}));
}

TEST_F(ActiveDataReportTest, File_RoundTripAndUnknownNames)
{
    std::unique_ptr<zemActiveDataReportBlock> block = NewBlock();
    block->uid = 77;
    block->setupName = "Daily \"report\"";
    // Id 10 appears twice on purpose: the list keeps duplicates and their order.
    block->ids = {Id(10), Id(258, 3), Id(10), Id(300)};
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        std::unique_ptr<zemActiveDataReportBlock> back = NewBlock();
        back->ids.clear();
        ASSERT_TRUE(zemFileRoundTrip(*block, *back, m_dir.File("actd"), mode));
        EXPECT_TRUE(back->IsEqual(block.get()));
    }

    // An id that is no longer in the dictionary is dropped without an error.
    block->ids.insert(block->ids.begin() + 1, zemIdReference(999, 0));
    std::unique_ptr<zemActiveDataReportBlock> back = NewBlock();
    ASSERT_TRUE(zemFileRoundTrip(*block, *back, m_dir.File("actd2"), 0));
    EXPECT_EQ(back->ids, (std::vector<zemIdReference>{Id(10), Id(258, 3), Id(10), Id(300)}));
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
}

TEST_F(ActiveDataReportTest, Equality_AndAudit)
{
    std::unique_ptr<zemActiveDataReportBlock> a = NewBlock(), b = NewBlock();
    a->setupName = "Report";
    a->ids = {Id(10), Id(11)};
    // Each new block gets its own uid and the comparison includes it, so it must be copied before
    // the two can be equal.
    b->uid = a->uid;
    b->setupName = "Report";
    b->ids = a->ids;
    EXPECT_TRUE(a->IsEqual(b.get()));
    b->setupName = "report";
    EXPECT_FALSE(a->IsEqual(b.get()));
    b->setupName = "Report";
    b->ids = {Id(11), Id(10)};
    EXPECT_FALSE(a->IsEqual(b.get()));
    b->ids = a->ids;
    b->uid++;
    EXPECT_FALSE(a->IsEqual(b.get()));

    zemRecordingAuditFactory factory;
    EXPECT_EQ(a->GetAuditRecords(factory).size(), 1u);
    EXPECT_EQ(factory.texts, std::vector<wxString>{"Report \"Report\" changed."});
    EXPECT_EQ(factory.users, std::vector<wxString>{""});
}
