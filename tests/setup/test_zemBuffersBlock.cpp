/*
 * Checks the read/write buffer block: its image layout, its file section, its size sums and its
 * comparison. Expected payloads are put together field by field, while file sections are written
 * key by key or as raw text to reach key orders and damaged content a normal save would not give.
 * The column count and the column list are separate, and several tests let them disagree. Texts of
 * columns stay whole when read from a file but are cut to 40 UTF-16 units in the image. Images
 * written from such a block must therefore read back and write out again unchanged.
 */
#include "setup/zemBuffersBlock.h"
#include "zemSetupMiscFixture.h"

#include <cstdio>
#include <string>

#include "common/files/zemTypedFileFormat.h"

namespace
{
class BuffersTest : public zemSmallBlockFixture
{
};

// A 40-unit field written unit by unit.
void PutField(Bytes& b, const std::u16string& units)
{
    // Always 80 bytes: short texts are filled up with zero units, and units from the 41st on are
    // left out.
    for (size_t i = 0; i < 40; ++i)
        zemPutBE(b, i < units.size() ? units[i] : 0, 2);
}

// Forty digits and then five letters, so a correct cut at 40 removes exactly "ABCDE".
const wxString kFortyFive = "0123456789012345678901234567890123456789ABCDE";

// A text-form file whose body is given byte for byte.
wxString TextFile(zemTempDir& dir, const std::string& body)
{
    // The name is fixed, so each call replaces the file of the call before.
    const wxString path = dir.File("raw.zem");
    // Binary mode keeps line ends as given, and writing by length below keeps zero bytes inside
    // the body.
    FILE* f = fopen(path.fn_str(), "wb");
    // Not an ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(f);
    if (f)
    {
        const std::string all = std::string(ZEM_TEXT_MAGIC) + "\n" + body;
        fwrite(all.data(), 1, all.size(), f);
        fclose(f);
    }
    return path;
}
} // namespace

TEST_F(BuffersTest, NewBlock_PayloadSizesAndMemory)
{
    auto block = New<zemBuffersBlock>("RWBF");
    ASSERT_TRUE(block);
    Bytes payload;
    // The fixed fields take 98 bytes: number 2, name 80, two flags 4, rows and columns 8, access
    // values 4. A column takes 168: two texts of 80 bytes, then type and size. With the 16-byte
    // header, five columns give 16 + 98 + 840 = 954.
    zemPutBE(payload, 0, 2);
    PutField(payload, u"");
    for (uint64_t v : {0, 0})
        zemPutBE(payload, v, 2);
    for (uint64_t v : {5, 5})
        zemPutBE(payload, v, 4);
    zemPutBE(payload, 100, 2);
    zemPutBE(payload, 0, 2);
    for (int c = 0; c < 5; ++c)
    {
        PutField(payload, u"");
        PutField(payload, u"");
        zemPutBE(payload, 5, 4);
        zemPutBE(payload, 4, 4);
    }
    const Bytes image = ImageOf(*block);
    EXPECT_EQ(image.size(), 954u);
    EXPECT_EQ(PayloadOf(image), payload);
    EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(payload.data(), payload.size()));

    // 5 rows of 5 columns of 4 bytes are 100 bytes. The memory size adds 88 for each column: 440 +
    // 100 = 540.
    EXPECT_EQ(block->CalcBufferSize(), 100u);
    EXPECT_EQ(block->GetBufferSize(), 100u);
    EXPECT_EQ(block->GetMemorySize(), 540u);
    // Five columns exist, so index 7 is out of range and must give an answer without failing.
    EXPECT_EQ(block->GetColumnType(7), 0u);
    EXPECT_EQ(block->GetColumnName(7), "");
    block->SetColumnSize(7, 99); // out of range: nothing
    EXPECT_EQ(block->CalcBufferSize(), 100u);
    // Only counted columns make up a row.
    block->SetColumns(3);
    // 5 rows of 3 columns of 4 bytes.
    EXPECT_EQ(block->CalcBufferSize(), 60u);
    EXPECT_EQ(block->GetMemorySize(), 3 * 88 + 60u);
}

TEST_F(BuffersTest, Image_CarriesFieldsAndTheAutomaticTimeColumn)
{
    auto block = New<zemBuffersBlock>("RWBF");
    block->SetBufferNumber(0x0102);
    block->SetBufferName(wxString::FromUTF8("Tank \xF0\x9F\x98\x80")); // a unit pair outside the BMP
    block->SetRamBased(true);
    // With this set, the image carries type 10 for the first column instead of the stored 5, while
    // the second column keeps its type 1.
    block->SetAutoTimeIndexCols(true);
    block->SetRows(0x01020304);
    // The count has to be set as well, because SetColumnList does not change it.
    block->SetColumns(2);
    block->SetColumnList({{"Time", "s", 5, 8}, {"Level", "m", 1, 8}});
    block->SetReadAccess(3);
    block->SetWriteAccess(4);

    Bytes payload;
    zemPutBE(payload, 0x0102, 2);
    PutField(payload, u"Tank \U0001F600");
    zemPutBE(payload, 1, 2);
    zemPutBE(payload, 1, 2);
    zemPutBE(payload, 0x01020304, 4);
    zemPutBE(payload, 2, 4);
    zemPutBE(payload, 3, 2);
    zemPutBE(payload, 4, 2);
    PutField(payload, u"Time");
    PutField(payload, u"s");
    zemPutBE(payload, 10, 4); // the stored 5 goes as the time type
    zemPutBE(payload, 8, 4);
    PutField(payload, u"Level");
    PutField(payload, u"m");
    zemPutBE(payload, 1, 4);
    zemPutBE(payload, 8, 4);
    const Bytes image = ImageOf(*block);
    EXPECT_EQ(image.size(), 114u + 2 * 168);
    EXPECT_EQ(PayloadOf(image), payload);

    auto back = New<zemBuffersBlock>("RWBF");
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_EQ(back->GetBufferName(), block->GetBufferName());
    // Reading does not turn the type back, so a block read from an image holds 10 where the
    // original holds 5.
    EXPECT_EQ(back->GetColumnType(0), 10u);
    EXPECT_EQ(back->GetColumnUnits(1), "m");
    EXPECT_TRUE(back->IsRamBased());
    EXPECT_EQ(back->GetName(), wxString::FromUTF8("RW Buffer: \"Tank \xF0\x9F\x98\x80\""));

    // The file keeps the stored type. (The text form holds Windows-1252 only.)
    block->SetBufferName("Tank");
    for (int mode : {0, 1})
    {
        auto fromFile = New<zemBuffersBlock>("RWBF");
        ASSERT_TRUE(ReadSection(*fromFile, WriteSection(*block, mode)));
        EXPECT_EQ(fromFile->GetColumnType(0), 5u) << mode;
        EXPECT_TRUE(fromFile->IsEqual(block.get())) << mode;
        EXPECT_EQ(fromFile->GetColumnUnits(0), "s") << mode;
    }

    // A column count beyond the payload reads only the records there.
    Bytes big = payload;
    // Offset 90 is the column count, after number 2, name 80, flags 4 and rows 4. The payload has
    // room for two records, so both the count and the list must come out as 2 and not as a
    // million.
    zemSetBE32(&big[90], 1000000);
    const Bytes bad = ImageAround("RWBF", big);
    auto bounded = New<zemBuffersBlock>("RWBF");
    ASSERT_TRUE(bounded->ReadImage(bad.data(), bad.size()));
    EXPECT_EQ(bounded->GetColumns(), 2u);
    EXPECT_EQ(bounded->GetColumnList().size(), 2u);
}

TEST_F(BuffersTest, Names_KeepFortyUnits)
{
    auto block = New<zemBuffersBlock>("RWBF");
    block->SetBufferName(kFortyFive);
    // The buffer name is cut as soon as it is set, before any image is written.
    EXPECT_EQ(block->GetBufferName(), kFortyFive.Left(40));
    block->SetColumnName(0, kFortyFive);
    const Bytes image = ImageOf(*block);
    auto back = New<zemBuffersBlock>("RWBF");
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_EQ(back->GetBufferName(), kFortyFive.Left(40));
    EXPECT_EQ(back->GetColumnName(0), kFortyFive.Left(40));
    EXPECT_TRUE(back->IsEqual(block.get()));
}

TEST_F(BuffersTest, File_KeysInAnyOrderAndOlderKeys)
{
    struct Case
    {
        const char* what;
        bool unitsFirst;
        bool olderKeys;
    } cases[] = {
        {"columns then units", false, false}, {"units before columns", true, false}, {"with size keys", false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The setup is shared by the cases, so an error left by one would fail the check in the
        // next.
        m_setup.ClearError();
        auto block = New<zemBuffersBlock>("RWBF");
        block->SetRamBased(true); // a file read starts from RAM-based 0
        ReadHandMade(*block, [&c](zemFileOut& out) {
            // The key is followed by one text per column, without a count in front.
            auto units = [&out] {
                out.WriteKey("COLM_UNITS_STRINGS");
                out.WriteString("kg");
                out.WriteString("bar");
            };
            if (c.unitsFirst)
                units();
            if (c.olderKeys)
            {
                // Nothing in the block is checked against these two values. The reader has to pass
                // over them without an error and still find the columns behind them.
                out.WriteKeyUInt32("BUFFER_SIZE", 1234);
                out.WriteKeyUInt32("BUFFER_HEADER_SIZE", 56);
            }
            out.WriteKey("BUFFER_COLUMNS");
            out.WriteUInt32(2);
            for (const char* name : {"Mass", "Pressure"})
            {
                out.WriteString(name);
                out.WriteUInt32(8);
                out.WriteUInt32(1);
            }
            if (!c.unitsFirst)
                units();
            // Written last, so a reader that lost its place in the columns or units would miss the
            // 12 rows.
            out.WriteKeyUInt32("BUFFER_ROWS", 12);
        });
        EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
        EXPECT_FALSE(block->IsRamBased());
        EXPECT_EQ(block->GetColumns(), 2u);
        EXPECT_EQ(block->GetRows(), 12u);
        EXPECT_EQ(block->GetColumnName(1), "Pressure");
        // "kg" and "bar" are expected only if the columns were read first, since the units go to
        // columns already listed.
        EXPECT_EQ(block->GetColumnUnits(0), c.unitsFirst ? "" : "kg");
        EXPECT_EQ(block->GetColumnUnits(1), c.unitsFirst ? "" : "bar");
    }
}

TEST_F(BuffersTest, File_KeepsWhatTheSectionHolds)
{
    // Regression: the file reader set the column count to 0 when the section
    // had no "BUFFER_COLUMNS" and cut column names and units to 40 units.
    const wxString sixty = kFortyFive + "FGHIJKLMNOPQRST";
    auto withoutColumns = New<zemBuffersBlock>("RWBF");
    ReadHandMade(*withoutColumns, [](zemFileOut& out) {
        out.WriteKeyUInt32("BUFFER_ROWS", 7);
        out.WriteKey("COLM_UNITS_STRINGS"); // five columns counted, none listed
        out.WriteString("kg");
        // Follows a unit text that has no column to go to, and shows that the reader steps over
        // the text to the next key.
        out.WriteKeyUInt16("READACCESS", 9);
    });
    // 5 is the count of a new block, kept because the section does not mention columns.
    EXPECT_EQ(withoutColumns->GetColumns(), 5u);
    EXPECT_EQ(withoutColumns->GetRows(), 7u);
    EXPECT_EQ(withoutColumns->GetReadAccess(), 9u);
    EXPECT_EQ(withoutColumns->GetColumnUnits(0), "");

    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        const wxString path = m_dir.File(wxString::Format("long%d", mode));
        {
            // The writer lives in its own scope, so it is closed and gone before the file is
            // opened for reading.
            zemFileOutPtr out(CFileOut::Create());
            out->SetTyped(mode == 1);
            ASSERT_TRUE(out->Open(path, mode));
            out->WriteKey("BUFFER_COLUMNS");
            out->WriteUInt32(1);
            out->WriteString(sixty);
            out->WriteUInt32(4);
            out->WriteUInt32(5);
            out->WriteKey("COLM_UNITS_STRINGS");
            // The extra letter tells the units from the name in the checks below. As the 61st
            // character it is lost in the image, where both texts end up the same.
            out->WriteString(sixty + "u");
            out->WriteKey("_BLOCK_DATA_END");
            ASSERT_TRUE(out->Close(false));
        }
        zemFileInPtr in(CFileIn::Create());
        ASSERT_TRUE(in->OpenFile(path));
        auto read = New<zemBuffersBlock>("RWBF");
        read->DoReadFile(*in);
        EXPECT_EQ(read->GetColumns(), 1u);
        EXPECT_EQ(read->GetColumnName(0), sixty);
        EXPECT_EQ(read->GetColumnUnits(0), sixty + "u");
        // The unit's form still holds 40 units.
        const Bytes image = ImageOf(*read);
        auto back = New<zemBuffersBlock>("RWBF");
        ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
        EXPECT_EQ(back->GetColumnName(0), sixty.Left(40));
        EXPECT_EQ(back->GetColumnUnits(0), sixty.Left(40));
    }
}

TEST_F(BuffersTest, File_WhatWasReadGoesToTheImageAndBackUnchanged)
{
    // Regression: a column text kept whole from the file wrote bytes after a
    // zero unit into the image (or half a pair at the 40th unit), which a read
    // of the image dropped, so the image written again differed.
    using std::string_literals::operator""s;
    // The bodies need the s suffix: a plain literal turned into a string would end at its first
    // zero byte. In the first case the text breaks off inside the second of three columns, so only
    // one is counted. In the third, RAM_BASED comes where a second unit could stand and must still
    // be read as a key.
    const struct Case
    {
        const char* what;
        std::string body;
        uint32_t columns;
        std::string units0; // kept whole, as the file holds it
        bool ramBased;      // the key after the units is still read
    } cases[] = {
        {"a zero inside a name, a column cut short",
         "BWS \t\"5\"\t\nBUFFER_COLUMNS \t\"3\"\t\t\"Ti\0me\"\t\t\"4\"\t\t\"5\"\t\t\"Lev"s, 1, "", false},
        {"a zero inside units", "BUFFER_COLUMNS \"1\" \"a\" \"4\" \"5\"\nCOLM_UNITS_STRINGS \"k\0g\"\n_BLOCK_DATA_END"s,
         1, "k\0g"s, false},
        {"fewer units than columns",
         "BUFFER_COLUMNS \"2\" \"a\" \"4\" \"5\" \"b\" \"4\" \"5\"\n"
         "COLM_UNITS_STRINGS \"kg\"\nRAM_BASED \"1\"\n_BLOCK_DATA_END"s,
         2, "kg", true},
        {"units before the columns",
         "COLM_UNITS_STRINGS \"kg\" \"bar\"\nBUFFER_COLUMNS \"1\" \"a\" \"4\" \"5\"\n"
         "_BLOCK_DATA_END"s,
         1, "", false},
    };
    // Compares the bytes of two images rather than two blocks, since the block from the file may
    // hold text the image drops. A failed ASSERT leaves only this lambda, and the test goes on.
    auto roundTrip = [this](zemBuffersBlock& read) {
        const Bytes image = ImageOf(read);
        auto back = New<zemBuffersBlock>("RWBF");
        ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
        EXPECT_EQ(ImageOf(*back), image);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        zemFileInPtr in(CFileIn::Create());
        ASSERT_TRUE(in->OpenFile(TextFile(m_dir, c.body)));
        auto read = New<zemBuffersBlock>("RWBF");
        read->DoReadFile(*in);
        EXPECT_EQ(read->GetColumns(), c.columns);
        // Widens the expected text byte by byte, which is enough for its plain ASCII. Comparing
        // whole strings makes the zero and the "g" after it count.
        EXPECT_EQ(read->GetColumnUnits(0).ToStdWstring(), std::wstring(c.units0.begin(), c.units0.end()));
        EXPECT_EQ(read->IsRamBased(), c.ramBased);
        roundTrip(*read);
    }
    {
        SCOPED_TRACE("a pair at the 40th unit");
        auto read = New<zemBuffersBlock>("RWBF");
        // 39 characters and then a pair in units 40 and 41. A plain cut at 40 would leave half a
        // pair, which does not read back as it was written.
        const wxString split = kFortyFive.Left(39) + wxString::FromUTF8("\xF0\x9F\x98\x80");
        ReadHandMade(*read, [&split](zemFileOut& out) {
            out.WriteKey("BUFFER_COLUMNS");
            out.WriteUInt32(1);
            out.WriteString(split);
            out.WriteUInt32(4);
            out.WriteUInt32(5);
        });
        EXPECT_EQ(read->GetColumnName(0), split);
        roundTrip(*read);
    }
}

TEST_F(BuffersTest, IsEqual_EveryFieldCounts)
{
    using Change = void (*)(zemBuffersBlock&);
    // Unlike in a running series of changes, each case starts from a fresh block, so a difference
    // can come only from its own change. The values differ from those of a new block, for example
    // 6 rows against 5 and column size 8 against 4. The last two cases keep the count at 5: a
    // sixth column is ignored, but a list of four lacks a counted one.
    struct Case
    {
        const char* what;
        Change change;
        bool equal;
    } cases[] = {
        {"nothing", [](zemBuffersBlock&) {}, true},
        {"name case", [](zemBuffersBlock& b) { b.SetBufferName("TANK"); }, false},
        {"number", [](zemBuffersBlock& b) { b.SetBufferNumber(2); }, false},
        {"RAM based", [](zemBuffersBlock& b) { b.SetRamBased(true); }, false},
        {"automatic columns", [](zemBuffersBlock& b) { b.SetAutoTimeIndexCols(true); }, false},
        {"rows", [](zemBuffersBlock& b) { b.SetRows(6); }, false},
        {"read access", [](zemBuffersBlock& b) { b.SetReadAccess(1); }, false},
        {"write access", [](zemBuffersBlock& b) { b.SetWriteAccess(1); }, false},
        {"column units", [](zemBuffersBlock& b) { b.SetColumnUnits(4, "x"); }, false},
        {"column type", [](zemBuffersBlock& b) { b.SetColumnType(2, 1); }, false},
        {"column size", [](zemBuffersBlock& b) { b.SetColumnSize(0, 8); }, false},
        {"uncounted column", [](zemBuffersBlock& b) { b.SetColumnList(std::vector<zemBufferColumn>(6)); }, true},
        {"missing column", [](zemBuffersBlock& b) { b.SetColumnList(std::vector<zemBufferColumn>(4)); }, false},
    };
    auto base = New<zemBuffersBlock>("RWBF");
    base->SetBufferName("tank");
    for (const Case& c : cases)
    {
        auto other = New<zemBuffersBlock>("RWBF");
        other->SetBufferName("tank");
        c.change(*other);
        EXPECT_EQ(base->IsEqual(other.get()), c.equal) << c.what;
    }
    zemRecordingAuditFactory factory;
    EXPECT_EQ(base->GetAuditRecords(factory).size(), 1u);
    // at() throws if no text was recorded, so an empty list fails the test instead of being read
    // out of range.
    EXPECT_EQ(factory.texts.at(0), "R/W buffer settings changed");
}
