/*
 * Checks a log definition block: its fixed-size binary payload, its keyed file section, the memory
 * its records need, and its comparison, audit and error texts. Expected payloads are built field
 * by field apart from the block's own writer, then read back into a second block. The forms have
 * different limits: the payload cuts the name at 40 characters and the ids at 30, while the file
 * keeps a longer id list but stores ids by name and so loses those the dictionary does not know.
 * Read errors are recorded in the setup that owns the block's context, so the tests look for them
 * there.
 */
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "setup/zemLogBlock.h"
#include "zemHandSections.h"
#include "zemSetupDictionary.h"

namespace
{
class LogBlockTest : public testing::Test
{
protected:
    std::unique_ptr<zemLogBlock> NewBlock()
    {
        return std::unique_ptr<zemLogBlock>(dynamic_cast<zemLogBlock*>(m_setup.CreateBlock(zemMakeTag("LOGS"))));
    }

    zemDictionarySetupUnit m_unit;
    zemSetupData m_setup{&m_unit};
    zemTempDir m_dir;
};

// This is 45 characters, five more than the payload has room for, so a cut name loses exactly
// ABCDE.
const wxString kFortyFive = "0123456789012345678901234567890123456789ABCDE";

// The payload as the unit expects it, written out field by field.
Bytes Payload(uint16_t reference, const wxString& name, uint16_t read, uint16_t write, uint8_t type, uint8_t option,
              zemIdReference onChange, uint32_t records, const std::vector<zemIdReference>& ids)
{
    // The sizes add up to 216 bytes: 2 for the reference, 80 for the name, 2 + 2 for access, 1 + 1
    // for the interval, 4 for the on-change id, 4 for the record count and 30 * 4 for the ids. The
    // id list therefore starts at offset 96. Values too long for their room are cut, and unused
    // room is zero.
    Bytes p;
    zemPutBE(p, reference, 2);
    for (size_t i = 0; i < 40; ++i)
        zemPutBE(p, i < name.length() ? name[i].GetValue() : 0, 2);
    zemPutBE(p, read, 2);
    zemPutBE(p, write, 2);
    p.push_back(type);
    p.push_back(option);
    zemPutBE(p, onChange.GetIdNumber(), 2);
    zemPutBE(p, onChange.GetElementIndex(), 2);
    zemPutBE(p, records, 4);
    for (size_t i = 0; i < 30; ++i)
    {
        zemPutBE(p, i < ids.size() ? ids[i].GetIdNumber() : 0, 2);
        zemPutBE(p, i < ids.size() ? ids[i].GetElementIndex() : 0, 2);
    }
    return p;
}
} // namespace

TEST_F(LogBlockTest, NewBlock_HasTheDefaultPayload)
{
    std::unique_ptr<zemLogBlock> block = NewBlock();
    ASSERT_TRUE(block);
    EXPECT_EQ(block->GetType(), zemMakeTag("LOGS"));
    // The tag comes from creation through the setup; a block constructed directly has the null
    // tag.
    EXPECT_EQ(zemLogBlock(&m_setup).GetType(), ZEM_TAG_NULL);
    EXPECT_EQ(block->GetCachedSize(), 232u);

    // Read access takes offsets 82 and 83, high byte first, so the default 100 lands in the second
    // of them. The other defaults are all zero.
    Bytes expected(216, 0);
    expected[83] = 0x64; // read access 100 right after the 80-byte name
    const Bytes image = zemBlockImage(*block);
    EXPECT_EQ(Bytes(image.begin() + 16, image.end()), expected);
    EXPECT_EQ(zemGetBE32(&image[4]), 232u);
    EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(expected.data(), expected.size()));
}

TEST_F(LogBlockTest, Payload_CarriesThirtyIdsAndFortyCharacters)
{
    std::unique_ptr<zemLogBlock> block = NewBlock();
    block->reference = 7;
    block->setupName = kFortyFive;
    block->readAccess = 5;
    // The bytes of this value differ, as do those of numberOfRecords below, so a swapped byte
    // order would show in the image.
    block->writeAccess = 0x0106;
    block->intervalType = 3;
    block->intervalOption = 2;
    block->onChangeId = zemIdReference(11, 0);
    block->numberOfRecords = 0x01020304;
    // 35 ids overfill the 30 places. They run from 0x100 to 0x122, so none is the 0/0 pair that
    // would end the list early on reading.
    for (uint16_t i = 0; i < 35; ++i)
        block->ids.push_back(zemIdReference(uint16_t(0x100 + i), uint16_t(i % 3)));

    const Bytes image = zemBlockImage(*block);
    ASSERT_EQ(image.size(), 232u);
    EXPECT_EQ(Bytes(image.begin() + 16, image.end()),
              Payload(7, kFortyFive.Left(40), 5, 0x0106, 3, 2, zemIdReference(11, 0), 0x01020304, block->ids));

    std::unique_ptr<zemLogBlock> back = NewBlock();
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_EQ(back->setupName, kFortyFive.Left(40));
    EXPECT_EQ(back->ids, std::vector<zemIdReference>(block->ids.begin(), block->ids.begin() + 30));
    EXPECT_EQ(back->onChangeId, zemIdReference(11, 0));
    EXPECT_EQ(back->numberOfRecords, 0x01020304u);
    EXPECT_EQ(back->readAccess, 5);
    EXPECT_EQ(back->writeAccess, 0x0106);
    EXPECT_EQ(back->intervalType, 3);
    EXPECT_EQ(back->intervalOption, 2);
    EXPECT_EQ(back->reference, 7);

    // The first 0/0 reference ends the list, whatever follows it.
    Bytes cut = image;
    // 16 header bytes, 96 payload bytes before the ids and two 4-byte ids give offset 120.
    // Clearing four bytes there turns the third id into 0/0 while 27 nonzero ids still follow it.
    const size_t third = 16 + 96 + 2 * 4;
    std::fill(cut.begin() + third, cut.begin() + third + 4, 0);
    // The stored checksum no longer fits the edited payload. The field is set to zero, and the
    // image must still be read.
    zemSetBE32(&cut[8], 0);
    std::unique_ptr<zemLogBlock> two = NewBlock();
    ASSERT_TRUE(two->ReadImage(cut.data(), cut.size()));
    EXPECT_EQ(two->ids.size(), 2u);

    // A raw payload of the card decodes alike; a short one stops at its end.
    zemLogBlock card(&m_setup);
    // ReadPayload takes the bytes after the 16-byte header. The card block has the null tag and
    // back has LOGS, so the match below also shows that IsEqual does not compare tags.
    card.ReadPayload(image.data() + 16, 216);
    EXPECT_TRUE(card.IsEqual(back.get()));
    zemLogBlock shortCard(&m_setup);
    // Ten bytes hold the reference and the first four characters of the name, and end long before
    // the ids.
    shortCard.ReadPayload(image.data() + 16, 10);
    EXPECT_EQ(shortCard.reference, 7);
    EXPECT_TRUE(shortCard.ids.empty());
}

TEST_F(LogBlockTest, File_KeepsEveryKnownIdAndDropsUnknownNames)
{
    std::unique_ptr<zemLogBlock> block = NewBlock();
    block->reference = 4;
    block->setupName = "Hourly \"main\"";
    block->intervalType = 9;
    block->intervalOption = 1;
    block->numberOfRecords = 500;
    block->readAccess = 3;
    block->writeAccess = 2;
    block->onChangeId = zemIdReference(12, 0);
    // Repeating these five gives a list with duplicates and with two elements of id 258; the file
    // has to keep each of them, in order, past the payload's limit of 30.
    const zemIdReference known[] = {{10, 0}, {11, 0}, {258, 2}, {300, 0}, {258, 0}};
    for (int i = 0; i < 35; ++i)
        block->ids.push_back(known[i % 5]);
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        std::unique_ptr<zemLogBlock> back = NewBlock();
        ASSERT_TRUE(zemFileRoundTrip(*block, *back, m_dir.File("log"), mode));
        EXPECT_TRUE(back->IsEqual(block.get()));
        EXPECT_EQ(back->ids.size(), 35u);
    }

    // An id the dictionary does not hold is written by no name and dropped on
    // reading; an unknown on-change id leaves the one the block had.
    block->ids.insert(block->ids.begin() + 1, zemIdReference(999, 0));
    block->onChangeId = zemIdReference(998, 0);
    std::unique_ptr<zemLogBlock> back = NewBlock();
    // A value different from the one written shows whether the reader leaves the field alone or
    // overwrites it.
    back->onChangeId = zemIdReference(13, 0);
    ASSERT_TRUE(zemFileRoundTrip(*block, *back, m_dir.File("log2"), 0));
    EXPECT_EQ(back->ids.size(), 35u);
    EXPECT_EQ(back->ids[1], zemIdReference(11, 0));
    EXPECT_EQ(back->onChangeId, zemIdReference(13, 0));
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
}

TEST_F(LogBlockTest, MemorySize_CountsResolvedIds)
{
    struct Case
    {
        std::vector<zemIdReference> ids;
        uint32_t records, bytes;
    };
    // A record takes 16 bytes plus the sizes of the ids that resolve: 8 for 10/0, 4 for 11/0 and 8
    // for 258/3. Id 999 adds nothing, and with no resolved id the result is 0 rather than 16 per
    // record. In the last case 24 * 0x10000000 is 0x180000000, which wraps to 0x80000000.
    const Case cases[] = {
        {{{10, 0}, {11, 0}}, 100, (8 + 4 + 16) * 100},
        {{}, 100, 0},
        {{{999, 0}}, 100, 0},
        {{{10, 0}, {999, 0}, {258, 3}}, 10, (8 + 8 + 16) * 10},
        {{{10, 0}}, 0, 0},
        // Computed in 32 bits, as the unit does.
        {{{10, 0}}, 0x10000000, uint32_t(24u * 0x10000000u)},
    };
    for (const Case& c : cases)
    {
        zemLogDataInfo info;
        info.ids = c.ids;
        info.numberOfRecords = c.records;
        EXPECT_EQ(info.GetMemorySize(&m_unit), c.bytes) << c.ids.size() << " " << c.records;
    }
}

TEST_F(LogBlockTest, Equality_NameAuditAndErrorText)
{
    std::unique_ptr<zemLogBlock> a = NewBlock();
    a->setupName = "Daily";
    a->ids = {{10, 0}, {11, 0}};
    // Each entry alters one thing from the common start. The name differs in case alone, and the
    // id lists differ by order, by length and by one element index.
    const std::vector<std::function<void(zemLogBlock&)>> changes = {
        [](zemLogBlock& b) { b.reference = 1; },
        [](zemLogBlock& b) { b.setupName = "daily"; },
        [](zemLogBlock& b) { b.intervalType = 1; },
        [](zemLogBlock& b) { b.intervalOption = 1; },
        [](zemLogBlock& b) { b.numberOfRecords = 1; },
        [](zemLogBlock& b) { b.readAccess = 99; },
        [](zemLogBlock& b) { b.writeAccess = 1; },
        [](zemLogBlock& b) { b.onChangeId = zemIdReference(10, 1); },
        [](zemLogBlock& b) {
            b.ids = {{11, 0}, {10, 0}};
        },
        [](zemLogBlock& b) {
            b.ids.push_back({12, 0});
        },
        [](zemLogBlock& b) { b.ids[1] = zemIdReference(11, 1); },
    };
    for (size_t i = 0; i < changes.size(); ++i)
    {
        std::unique_ptr<zemLogBlock> b = NewBlock();
        b->setupName = "Daily";
        b->ids = a->ids;
        // Equality is confirmed before the change, so the inequality after it can come from that
        // change alone.
        EXPECT_TRUE(a->IsEqual(b.get()));
        changes[i](*b);
        EXPECT_FALSE(a->IsEqual(b.get())) << i;
    }

    EXPECT_EQ(a->GetName(), "Log: Daily");
    zemRecordingAuditFactory factory;
    EXPECT_EQ(a->GetAuditRecords(factory).size(), 1u);
    EXPECT_EQ(factory.texts, std::vector<wxString>{"Log \"Daily\" changed."});
    EXPECT_EQ(factory.users, std::vector<wxString>{""});

    struct Case
    {
        uint32_t code;
        std::vector<wxString> lines;
    };
    // 0x600 sets two bits and gives two reason lines; 0x3F00 sets six and gives six. The bits of
    // 0xC0FF lie outside that range, so just the line with the code remains.
    const Case cases[] = {
        {0x600, {"Error code 0x00000600", " -> Invalid log number", " -> 0 records entered"}},
        {0x3F00,
         {"Error code 0x00003F00", " -> Structure size differs", " -> Invalid log number", " -> 0 records entered",
          " -> 0 ids to log", " -> Unknown ID", " -> Out of memory"}},
        {0xC0FF, {"Error code 0x0000C0FF"}},
    };
    for (const Case& c : cases)
    {
        zemRecordingMonitor monitor;
        a->GetErrorText(&monitor, c.code);
        EXPECT_EQ(monitor.Texts(), c.lines) << c.code;
    }
}

TEST_F(LogBlockTest, File_CutOffSectionKeepsWhatWasRead)
{
    const wxString path = m_dir.File("cut");
    // The section stops after an id, with no end key. UNKNOWNKEY has no value after it and must be
    // passed over without disturbing the ID key that follows.
    ASSERT_TRUE(zemWriteHandSection(path, "LOGS", [](zemFileOut& out) {
        out.WriteKey("SETUPNAME");
        out.WriteString("Cut");
        out.WriteKey("UNKNOWNKEY");
        out.WriteKey("ID");
        out.WriteString("id_pressure");
    }));
    zemFileInPtr in = zemOpenSectionData(path);
    ASSERT_NE(in, nullptr);
    std::unique_ptr<zemLogBlock> block = NewBlock();
    EXPECT_FALSE(block->InitReadFile(*in));
    wxString message, detail;
    ASSERT_TRUE(m_setup.GetLastError(&message, &detail));
    EXPECT_EQ(message, "Internal File Error");
    EXPECT_EQ(detail, "pFile->Switch returned -2 (zemLogBlock::DoReadFile)");
    EXPECT_EQ(block->setupName, "Cut");
    // The failed read does not roll back: id_pressure had already been resolved to 10/0 and stays
    // in the list.
    EXPECT_EQ(block->ids, std::vector<zemIdReference>{zemIdReference(10, 0)});
}
