/*
 * Checks how a list of format entries, keyed by id and element, passes through a block's two
 * stored forms: the binary image and the keyed sections of a setup file. The tests fill or read
 * blocks and compare them with bytes or sections put together by hand, so a mistake shared by
 * writer and reader still shows. The two forms treat unknown ids differently: reading an image
 * drops the entry, while reading a file keeps it with the none id. Equality and the audit record
 * come last.
 */
#include <memory>

#include <gtest/gtest.h>

#include "setup/zemIdFormatModule.h"
#include "zemHandSections.h"
#include "zemSetupDictionary.h"

namespace
{
using Entry = zemIdFormatModule::zemIdFormatInfo;

class IdFormatTest : public testing::Test
{
protected:
    std::unique_ptr<zemIdFormatModule> NewBlock()
    {
        // CreateBlock picks the class from the tag, so the cast gives null if IDFM leads to
        // another class. The caller owns the block.
        return std::unique_ptr<zemIdFormatModule>(
            dynamic_cast<zemIdFormatModule*>(m_setup.CreateBlock(zemMakeTag("IDFM"))));
    }
    // A block image made by hand around a payload.
    Bytes ImageOf(const Bytes& payload)
    {
        // The 16-byte header is tag, total size, checksum and version, four bytes each. The size
        // counts the header too, so a 4-byte payload gives 20, while the checksum covers the
        // payload alone.
        Bytes image = {'I', 'D', 'F', 'M'};
        zemPutBE(image, 16 + payload.size(), 4);
        zemPutBE(image, zemZlibCrc(payload.data(), payload.size()), 4);
        zemPutBE(image, m_unit.version, 4);
        image.insert(image.end(), payload.begin(), payload.end());
        return image;
    }

    // m_setup is built with the address of m_unit, so m_unit has to be declared first: members are
    // constructed in this order and destroyed in reverse.
    zemDictionarySetupUnit m_unit;
    zemSetupData m_setup{&m_unit};
    zemTempDir m_dir;
};

Entry Make(uint16_t number, uint16_t element, bool all, uint8_t sig, uint8_t dec)
{
    Entry e;
    e.id = zemIdReference(number, element);
    e.affectAll = all;
    e.sigFigs = sig;
    e.decPlaces = dec;
    return e;
}
} // namespace

TEST_F(IdFormatTest, Image_CountThenSixBytesPerEntry)
{
    std::unique_ptr<zemIdFormatModule> block = NewBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->GetCachedSize(), 20u);
    EXPECT_EQ(zemBlockImage(*block), ImageOf({0, 0, 0, 0}));
    block->SetDefaults();
    EXPECT_TRUE(block->GetFormats().empty());

    block->GetFormats() = {Make(258, 3, true, 5, 2), Make(10, 0, false, 7, 3)};
    // The size was already asked for while the list was empty, and the list was then changed
    // through a reference, so the cached value is reset before 16 + 4 + 2 * 6 = 32 is expected.
    block->ResetCachedSize();
    EXPECT_EQ(block->GetCachedSize(), 32u);
    // 258 is 0x0102, high byte first. With affectAll set, 0xFF 0xFF takes the place of element 3;
    // the second entry has it clear and writes its element 0 as 0x00 0x00.
    const Bytes payload = {0, 0, 0, 2, 0x01, 0x02, 0xFF, 0xFF, 5, 2, 0x00, 0x0A, 0x00, 0x00, 7, 3};
    const Bytes image = zemBlockImage(*block);
    EXPECT_EQ(image, ImageOf(payload));

    // Every element: read back as element 0, which differs from element 3.
    std::unique_ptr<zemIdFormatModule> back = NewBlock();
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    ASSERT_EQ(back->GetFormats().size(), 2u);
    EXPECT_EQ(back->GetFormats()[0].id, zemIdReference(258, 0));
    EXPECT_TRUE(back->GetFormats()[0].affectAll);
    EXPECT_EQ(back->GetFormats()[1].id, zemIdReference(10, 0));
    EXPECT_EQ(back->GetFormats()[1].sigFigs, 7);
    EXPECT_EQ(back->GetFormats()[1].decPlaces, 3);
    EXPECT_FALSE(back->IsEqual(block.get()));
    // IsEqual compares the element even where affectAll is set, so the blocks match once the
    // element that the image could not carry is 0 here too.
    block->GetFormats()[0].id = zemIdReference(258, 0);
    EXPECT_TRUE(back->IsEqual(block.get()));
}

// The count is 5, then come id 0, 0x03E7 = 999, 258 with element 9, 11 with element 0 and 258 with
// element 1. The last two survive in their order, and the size afterwards follows the kept
// entries, not the five in the image.
TEST_F(IdFormatTest, Image_DropsUnknownIdsAndBoundsTheCount)
{
    // Id 0, an unknown id and a missing element between two known ones.
    const Bytes payload = {0,    0, 0, 5, 0, 0, 0,  0, 1, 1, 0x03, 0xE7, 0,    0, 2, 2, 0x01,
                           0x02, 0, 9, 3, 3, 0, 11, 0, 0, 4, 4,    0x01, 0x02, 0, 1, 6, 6};
    std::unique_ptr<zemIdFormatModule> block = NewBlock();
    const Bytes image = ImageOf(payload);
    ASSERT_TRUE(block->ReadImage(image.data(), image.size()));
    ASSERT_EQ(block->GetFormats().size(), 2u);
    EXPECT_EQ(block->GetFormats()[0].id, zemIdReference(11, 0));
    EXPECT_EQ(block->GetFormats()[1].id, zemIdReference(258, 1));
    EXPECT_EQ(block->GetCachedSize(), 32u);

    // A count of entries the payload cannot hold reads only what is there.
    Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF, 0, 11, 0, 0, 4, 4, 0, 10};
    // Eight bytes follow the count: one whole 6-byte entry for id 11 and two left over, which make
    // no entry.
    std::unique_ptr<zemIdFormatModule> bounded = NewBlock();
    const Bytes hugeImage = ImageOf(huge);
    ASSERT_TRUE(bounded->ReadImage(hugeImage.data(), hugeImage.size()));
    EXPECT_EQ(bounded->GetFormats().size(), 1u);
}

TEST_F(IdFormatTest, File_SectionsRoundTripAndUnknownNamesStay)
{
    std::unique_ptr<zemIdFormatModule> block = NewBlock();
    block->GetFormats() = {Make(258, 2, true, 5, 2), Make(10, 0, false, 7, 3), Make(300, 0, false, 0, 255)};
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        std::unique_ptr<zemIdFormatModule> back = NewBlock();
        ASSERT_TRUE(zemFileRoundTrip(*block, *back, m_dir.File("idfm"), mode));
        EXPECT_TRUE(back->IsEqual(block.get()));
    }

    struct Case
    {
        bool cut;
        const char* message;
        const char* detail;
    };
    const Case cases[] = {
        {false, "", ""},
        {true, "Very Internal File Error", "pFile->Switch returned -2 (zemIdFormatModule::DoReadFile, 2)"},
    };
    for (const Case& c : cases)
    {
        const wxString path = m_dir.File("hand");
        ASSERT_TRUE(zemWriteHandSection(path, "IDFM", [&c](zemFileOut& out) {
            out.WriteKey("IDFMT");
            out.WriteKey("ID");
            out.WriteString("id_nothing");
            out.WriteKey("SIGFIGS");
            out.WriteUInt8(4);
            out.WriteKey("ENDIDFMT");
            out.WriteKey("IDFMT");
            out.WriteKey("ID");
            out.WriteString("id_count");
            // Without these keys the data ends inside the second IDFMT group, so the reader runs
            // out before the ENDIDFMT that completes an entry.
            if (!c.cut)
            {
                out.WriteKey("ENDIDFMT");
                out.WriteKey("_BLOCK_DATA_END");
                out.WriteKey("_END_BLOCK");
            }
        }));
        // A separate setup for each case keeps an error recorded by one from showing up in the
        // next.
        zemSetupData setup(&m_unit);
        zemIdFormatModule back(&setup);
        zemFileInPtr in = zemOpenSectionData(path);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(back.InitReadFile(*in), !c.cut);
        wxString message, detail;
        EXPECT_EQ(setup.GetLastError(&message, &detail), c.cut);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(detail, c.detail);
        // The entry for a name no id has keeps the none id; a cut entry is dropped.
        ASSERT_EQ(back.GetFormats().size(), c.cut ? 1u : 2u);
        EXPECT_EQ(back.GetFormats()[0].id, zemIdReference());
        EXPECT_EQ(back.GetFormats()[0].sigFigs, 4);
        EXPECT_FALSE(back.GetFormats()[0].affectAll);
    }
}

TEST_F(IdFormatTest, Equality_OrderAndAudit)
{
    std::unique_ptr<zemIdFormatModule> a = NewBlock(), b = NewBlock();
    a->GetFormats() = {Make(10, 0, false, 1, 2), Make(11, 0, false, 3, 4)};
    b->GetFormats() = {Make(11, 0, false, 3, 4), Make(10, 0, false, 1, 2)};
    EXPECT_FALSE(a->IsEqual(b.get()));
    b->GetFormats() = a->GetFormats();
    EXPECT_TRUE(a->IsEqual(b.get()));
    // Each pass changes one field of the second entry, so a comparison that skips a field or stops
    // after the first entry fails here.
    for (int field = 0; field < 4; ++field)
    {
        std::unique_ptr<zemIdFormatModule> c = NewBlock();
        c->GetFormats() = a->GetFormats();
        Entry& e = c->GetFormats()[1];
        if (field == 0)
            e.id = zemIdReference(11, 1);
        if (field == 1)
            e.affectAll = true;
        if (field == 2)
            e.sigFigs++;
        if (field == 3)
            e.decPlaces++;
        EXPECT_FALSE(a->IsEqual(c.get())) << field;
    }
    // b was equal to a and is now a shorter prefix of it, so the lengths must count as well.
    b->GetFormats().pop_back();
    EXPECT_FALSE(a->IsEqual(b.get()));

    zemRecordingAuditFactory factory;
    EXPECT_EQ(a->GetAuditRecords(factory).size(), 1u);
    EXPECT_EQ(factory.texts, std::vector<wxString>{"ID Formatting was changed."});
    EXPECT_EQ(factory.users, std::vector<wxString>{""});
    EXPECT_EQ(a->GetName(), "Block type \"IDFM\"");
}
