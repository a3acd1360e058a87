/*
 * Covers the additional data block, which holds four lists (attached files, counters, values and
 * FAT check items) and a type that decides which of them is written. The fixture's helpers build
 * blocks with some or all lists filled, so a test can show that only the chosen list travels.
 * Images are compared byte by byte with payloads composed by hand, and file sections are either
 * written by a block or put together key by key to bring in unknown ids, excessive counts and
 * oversized data. The last test checks the effect on another block: reading a section triggers a
 * rebuild of the calculation script.
 */
#include <cstring>

#include "ids/zemIdType.h"
#include "setup/zemAdditionalDataBlock.h"
#include "zemScriptBlockStandIn.h"
#include "zemSetupMiscFixture.h"

namespace
{
using Pair = std::unique_ptr<zemIdValuePair>;
using Block = zemAdditionalDataBlock;

class AdditionalDataTest : public zemSmallBlockFixture
{
protected:
    // The type is set apart from the lists: filling a list does not change it, and a list that
    // does not match it is left out of the output.
    std::unique_ptr<Block> Make(uint8_t type)
    {
        auto block = New<Block>("ADDD");
        block->SetDataType(type);
        return block;
    }
    // The name may carry an element, so "id_arr[2]" becomes id 30, element 2. The value is passed
    // as a double for every id, but the written width follows the id: id_count takes two bytes,
    // id_temp eight.
    Pair MakePair(const char* name, double value, bool set = false)
    {
        Pair pair(new zemIdValuePair);
        pair->id = zemIdReference(m_unit.Ids().FindByName(name, false));
        pair->value.SetDouble(value);
        pair->set = set;
        return pair;
    }
    static std::unique_ptr<Block::zemFile> MakeFile(const wxString& name, const Bytes& data)
    {
        std::unique_ptr<Block::zemFile> file(new Block::zemFile);
        file->name = name;
        file->data = data;
        return file;
    }
    // The argument becomes only the first of the eight time bytes. The check flags keep their
    // defaults, and the two pairs refer to a plain id and to an array element.
    std::unique_ptr<zemFatCheckItem> MakeItem(uint8_t second)
    {
        std::unique_ptr<zemFatCheckItem> item(new zemFatCheckItem);
        item->timeDate = {second, 2, 3, 4, 5, 6, 7, 50};
        item->values.push_back(MakePair("id_temp", 1.5));
        item->values.push_back(MakePair("id_arr[2]", 3));
        return item;
    }
    // Every list filled, so that each type has something to write.
    std::unique_ptr<Block> Filled(uint8_t type)
    {
        auto block = Make(type);
        block->GetFiles().push_back(MakeFile("abc", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        // This file has a name beyond ASCII and no data, so a round trip must keep an entry whose
        // size is 0.
        block->GetFiles().push_back(MakeFile(wxString::FromUTF8("b\xC3\xA9"), Bytes{}));
        block->GetCounters().push_back(MakePair("id_count", 0x1234));
        block->GetCounters().push_back(MakePair("id_arr[3]", 7));
        block->GetValues().push_back(MakePair("id_temp", -2.25));
        block->GetFatItems().push_back(MakeItem(1));
        block->GetFatItems().back()->checkMonth = false;
        block->GetFatItems().back()->resume = true;
        return block;
    }
};

void PutDouble(Bytes& b, double v)
{
    uint64_t bits;
    // The bits are copied with memcpy because reading a double through an integer pointer is
    // undefined in C++. The integer can then be written high byte first like the other numbers.
    std::memcpy(&bits, &v, 8);
    zemPutBE(b, bits, 8);
}
} // namespace

TEST_F(AdditionalDataTest, Payloads_ByType)
{
    Bytes emptyFiles = {0, 0};
    // Type 0, file count 1, name length 8 (three characters and a zero, two bytes each), the name,
    // the data size 10 in four bytes, then the data.
    Bytes oneFile = {0, 1, 0, 8, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0, 0, 0, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Type 1, a four-byte count, then id number 21, element 0 and the value in two bytes each: 1 +
    // 4 + 6 = 11, or 27 with the header.
    Bytes counters = {1};
    zemPutBE(counters, 1, 4);
    for (uint64_t v : {21, 0, 0x1234})
        zemPutBE(counters, v, 2);
    Bytes values = {3};
    zemPutBE(values, 1, 4);
    zemPutBE(values, 20, 2);
    zemPutBE(values, 0, 2);
    PutDouble(values, -2.25);
    // Type 2 and a four-byte item count, then per item eight time bytes, a flag byte, a four-byte
    // pair count and the pairs. A pair with a double takes 2 + 2 + 8 = 12 bytes, so the payload is
    // 1 + 4 + 8 + 1 + 4 + 24 = 42 and the image 58.
    Bytes fat = {2};
    zemPutBE(fat, 1, 4);
    for (uint8_t b : {1, 2, 3, 4, 5, 6, 7, 50})
        fat.push_back(b);
    fat.push_back(0xFE); // the default flags: every check, no resume
    zemPutBE(fat, 2, 4);
    for (uint64_t v : {20, 0})
        zemPutBE(fat, v, 2);
    PutDouble(fat, 1.5);
    for (uint64_t v : {30, 2})
        zemPutBE(fat, v, 2);
    PutDouble(fat, 3);

    // A type without a list writes its type byte and nothing more, even when the lists are filled.
    const Bytes otherType = {7};
    struct Case
    {
        const char* what;
        uint8_t type;
        bool fill;
        // A reference, so the payloads above must stay alive while the table is used.
        const Bytes& payload;
        uint32_t size;
    } cases[] = {
        {"no files", 0, false, emptyFiles, 18},     {"one file", 0, true, oneFile, 42},
        {"one u16 counter", 1, true, counters, 27}, {"one double value", 3, true, values, 33},
        {"one item, two pairs", 2, true, fat, 58},  {"other type", 7, false, otherType, 17},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto block = Make(c.type);
        // All four lists are filled whatever the type is; a payload that matches exactly therefore
        // proves that the other three were left out.
        if (c.fill)
        {
            block->GetFiles().push_back(MakeFile("abc", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
            block->GetCounters().push_back(MakePair("id_count", 0x1234));
            block->GetValues().push_back(MakePair("id_temp", -2.25));
            block->GetFatItems().push_back(MakeItem(1));
        }
        const Bytes image = ImageOf(*block);
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(PayloadOf(image), c.payload);
        EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(c.payload.data(), c.payload.size()));
    }
}

TEST_F(AdditionalDataTest, ImageAndFile_RoundTripEveryType)
{
    // An empty list writes nothing but the type.
    const Bytes text = zemReadBytes(WriteSection(*Make(0), 0, "empty"));
    const std::string section(text.begin(), text.end());
    EXPECT_NE(section.find("TYPE"), std::string::npos);
    for (const char* key : {"BEGINFILE", "CTR", "CVAR", "FAT"})
        EXPECT_EQ(section.find(key), std::string::npos) << key;

    // Type 9 has no list of its own. Its number must still survive both ways, with every list
    // empty afterwards.
    for (uint8_t type : {0, 1, 2, 3, 9})
    {
        SCOPED_TRACE(int(type));
        auto block = Filled(type);
        const Bytes image = ImageOf(*block);
        // The new block is given no type, so the right one can come only from the image.
        auto back = New<Block>("ADDD");
        ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
        EXPECT_TRUE(back->IsEqual(block.get()));
        // Only the type's list travels.
        EXPECT_EQ(back->GetFiles().size(), type == 0 ? 2u : 0u);
        EXPECT_EQ(back->GetCounters().size(), type == 1 ? 2u : 0u);
        EXPECT_EQ(back->GetFatItems().size(), type == 2 ? 1u : 0u);
        EXPECT_EQ(back->GetValues().size(), type == 3 ? 1u : 0u);

        for (int mode : {0, 1})
        {
            auto fromFile = New<Block>("ADDD");
            ASSERT_TRUE(ReadSection(*fromFile, WriteSection(*block, mode))) << mode;
            EXPECT_TRUE(fromFile->IsEqual(block.get())) << mode;
            EXPECT_EQ(fromFile->GetDataType(), type);
        }
    }
    // What the file keeps beyond the image: the set flag, the file name
    // outside the BMP, the second file's empty data.
    auto counters = Filled(1);
    // A pending set flag makes IsEqual return false even for identical blocks, so the fields are
    // compared one by one below.
    counters->GetCounters()[1]->set = true;
    auto back = New<Block>("ADDD");
    ASSERT_TRUE(ReadSection(*back, WriteSection(*counters, 1)));
    ASSERT_EQ(back->GetCounters().size(), 2u);
    EXPECT_FALSE(back->GetCounters()[0]->set);
    EXPECT_TRUE(back->GetCounters()[1]->set);
    EXPECT_EQ(back->GetCounters()[1]->id, zemIdReference(m_unit.Ids().FindById(30, 3)));
    EXPECT_EQ(back->GetCounters()[0]->value.GetUShort(), 0x1234u);

    auto files = Filled(0);
    // This character needs a surrogate pair in UTF-16, so a name handled as single 16-bit units
    // would come back damaged.
    files->GetFiles()[1]->name = wxString::FromUTF8("b\xF0\x9F\x98\x80");
    auto fileBack = New<Block>("ADDD");
    ASSERT_TRUE(ReadSection(*fileBack, WriteSection(*files, 1)));
    ASSERT_EQ(fileBack->GetFiles().size(), 2u);
    EXPECT_EQ(fileBack->GetFiles()[1]->name, wxString::FromUTF8("b\xF0\x9F\x98\x80"));
    EXPECT_EQ(fileBack->GetFiles()[0]->data, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
}

TEST_F(AdditionalDataTest, IsEqual_PendingPresetsAndFileBytes)
{
    auto a = Filled(1);
    auto b = Filled(1);
    EXPECT_TRUE(a->IsEqual(b.get()));
    a->GetCounters()[0]->set = true;
    EXPECT_FALSE(a->IsEqual(b.get()));
    EXPECT_FALSE(a->IsEqual(a.get())); // a pending preset is a change even against itself

    auto x = Filled(0);
    auto y = Filled(0);
    EXPECT_TRUE(x->IsEqual(y.get()));
    // Only the last of the ten bytes differs, so a comparison of sizes or of the leading bytes
    // would miss it.
    y->GetFiles()[0]->data[9] = 11;
    EXPECT_FALSE(x->IsEqual(y.get()));
    y->GetFiles()[0]->data[9] = 10;
    // The file lists are equal again at this point, so the type alone makes the difference.
    y->SetDataType(3);
    EXPECT_FALSE(x->IsEqual(y.get()));

    using Change = void (*)(zemFatCheckItem&);
    // Each change touches one part of an item: its time, a check flag, a pair's value or the
    // number of pairs.
    const Change changes[] = {
        [](zemFatCheckItem& i) { i.timeDate[7] = 75; },
        [](zemFatCheckItem& i) { i.checkYear = false; },
        [](zemFatCheckItem& i) { i.values[1]->value.SetDouble(4); },
        [](zemFatCheckItem& i) { i.values.pop_back(); },
    };
    for (Change change : changes)
    {
        // Both blocks are built anew for each change, so an earlier difference cannot hide one
        // that the comparison misses.
        auto f = Filled(2);
        auto g = Filled(2);
        EXPECT_TRUE(f->IsEqual(g.get()));
        change(*g->GetFatItems()[0]);
        EXPECT_FALSE(f->IsEqual(g.get()));
    }
    EXPECT_FALSE(Filled(2)->IsEqual(Filled(3).get()));
}

TEST_F(AdditionalDataTest, File_FatDefaultsUnknownNamesAndTwoFiles)
{
    auto block = New<Block>("ADDD");
    ReadHandMade(*block, [](zemFileOut& out) {
        out.WriteKeyUInt8("TYPE", 2);
        // No time or flag keys follow, so the item must keep the defaults it was created with.
        out.WriteKey("FAT");
        out.WriteKey("ID");
        // The unknown name is followed by a type byte, a length byte and eight data bytes. The
        // reader has to consume them all, or the keys after them would be read from the wrong
        // place.
        out.WriteString("id_not_there");
        uint8_t eight[8] = {};
        out.WriteUInt8(ZEM_TYPE_DOUBLE);
        out.WriteUInt8(8);
        out.WriteBuffer(eight, 8);
        out.WriteKey("\n");
        out.WriteKey("ENDFAT");
        for (const char* name : {"one", "two"})
        {
            out.WriteKey("BEGINFILE");
            // Regression: a zero inside a name made the image read back another name.
            out.WriteKeyString("NAME", name[1] == 'n' ? wxString("one\0x", 5) : wxString(name));
            // The first byte is the name's first letter, which ties each data buffer to its file.
            // The sizes differ too, 3 for "one" and 2 for "two".
            const uint8_t data[3] = {uint8_t(name[0]), 9, 8};
            out.WriteKeyUInt32("SIZE", name[1] == 'n' ? 3 : 2);
            out.WriteKeyBuffer("DATA", data, name[1] == 'n' ? 3 : 2);
            out.WriteKey("ENDFILE");
        }
        // A value is offered although the type is 2. Its id is unknown, so it is dropped without
        // an error.
        out.WriteKey("CVAR");
        out.WriteString("id_nothing");
        uint8_t four[4] = {};
        out.WriteUInt8(ZEM_TYPE_ULONG);
        out.WriteUInt8(4);
        out.WriteBuffer(four, 4);
    });
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
    ASSERT_EQ(block->GetFatItems().size(), 1u);
    const zemFatCheckItem& item = *block->GetFatItems()[0];
    EXPECT_EQ(item.GetFlagByte(), 0xFE);
    EXPECT_TRUE(item.values.empty());
    ASSERT_EQ(block->GetFiles().size(), 2u);
    // Five characters were written, "one", a zero and "x"; the name read back ends at the zero.
    EXPECT_EQ(block->GetFiles()[0]->name, "one");
    EXPECT_EQ(block->GetFiles()[0]->data, (Bytes{'o', 9, 8}));
    EXPECT_EQ(block->GetFiles()[1]->name, "two");
    EXPECT_EQ(block->GetFiles()[1]->data, (Bytes{'t', 9}));
    EXPECT_TRUE(block->GetValues().empty());
}

TEST_F(AdditionalDataTest, File_RefusesA256thFileAndDataBeyondTheFile)
{
    auto full = New<Block>("ADDD");
    ReadHandMade(*full, [](zemFileOut& out) {
        // One file more than allowed: f0 to f254 are kept and f255 raises the error.
        for (int i = 0; i < 256; ++i)
        {
            out.WriteKey("BEGINFILE");
            out.WriteKeyString("NAME", wxString::Format("f%d", i));
            out.WriteKey("ENDFILE");
        }
    });
    wxString message, detail;
    ASSERT_TRUE(m_setup.GetLastError(&message, &detail));
    EXPECT_EQ(message, "Too many attached files!");
    EXPECT_EQ(full->GetFiles().size(), 255u);
    EXPECT_EQ(full->GetFiles().back()->name, "f254");
    // Offset 17 follows the 16 header bytes and the type byte. The file count is a single byte
    // there, which is why 255 is the limit: 256 would be written as 0.
    EXPECT_EQ(ImageOf(*full)[17], 255);

    // Without this the check below could be met by the error of the first half.
    m_setup.ClearError();
    auto huge = New<Block>("ADDD");
    ReadHandMade(*huge, [](zemFileOut& out) {
        out.WriteKey("BEGINFILE");
        // The size claims nearly 2 GB while two bytes follow. The file must be refused as a whole,
        // not kept with the bytes that are there.
        out.WriteKeyUInt32("SIZE", 0x7FFFFFFF);
        const uint8_t data[2] = {1, 2};
        out.WriteKeyBuffer("DATA", data, 2);
        out.WriteKey("ENDFILE");
    });
    ASSERT_TRUE(m_setup.GetLastError(&message, &detail));
    EXPECT_EQ(message, "Internal File Error");
    EXPECT_TRUE(huge->GetFiles().empty());
}

TEST_F(AdditionalDataTest, Image_CountsAndSizesAreBoundedByThePayload)
{
    // One file that claims more bytes than the payload holds.
    Bytes files = {0, 3, 0, 4, 0, 'x', 0, 0};
    // The count says three files and this size says 1000 bytes, but the payload ends after three.
    // One file is expected, cut to those three bytes, and the two missing ones are not made up.
    zemPutBE(files, 1000, 4);
    files.insert(files.end(), {5, 6, 7});
    // Counters: a huge count with one real entry.
    Bytes counters = {1};
    zemPutBE(counters, 0xFFFFFFFF, 4);
    for (uint64_t v : {21, 0, 9})
        zemPutBE(counters, v, 2);
    Bytes fat = {2};
    zemPutBE(fat, 0xFFFFFFFF, 4);
    // Eight time bytes and a zero flag byte form one complete item; the pair count after it again
    // promises far more than the payload holds.
    fat.insert(fat.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0});
    zemPutBE(fat, 0xFFFFFFFF, 4);

    const Bytes* payloads[] = {&files, &counters, &fat};
    for (const Bytes* payload : payloads)
    {
        const Bytes image = ImageAround("ADDD", *payload);
        auto block = New<Block>("ADDD");
        ASSERT_TRUE(block->ReadImage(image.data(), image.size()));
        switch (block->GetDataType())
        {
        case 0:
            ASSERT_EQ(block->GetFiles().size(), 1u);
            EXPECT_EQ(block->GetFiles()[0]->data, (Bytes{5, 6, 7}));
            break;
        case 1:
            ASSERT_EQ(block->GetCounters().size(), 1u);
            EXPECT_EQ(block->GetCounters()[0]->value.GetUShort(), 9u);
            break;
        default:
            ASSERT_EQ(block->GetFatItems().size(), 1u);
            EXPECT_TRUE(block->GetFatItems()[0]->values.empty());
            // The flags come from the image here, so they are 0 and not the default 0xFE.
            EXPECT_EQ(block->GetFatItems()[0]->GetFlagByte(), 0);
        }
    }
}

TEST_F(AdditionalDataTest, File_EndRebuildsTheCalculationScript)
{
    zemScriptBlockStandIn calc;
    auto block = Filled(2);
    const wxString path = WriteSection(*block, 1);
    auto first = New<Block>("ADDD");
    ASSERT_TRUE(ReadSection(*first, path));
    EXPECT_EQ(calc.Rebuilds(), 0); // no calculation block in the setup yet

    ASSERT_TRUE(m_setup.AddBlock(m_setup.CreateBlock(zemMakeTag("CALC"))));
    // The second read starts from a new block and the same file, so the calculation block added
    // above is the only difference.
    auto second = New<Block>("ADDD");
    ASSERT_TRUE(ReadSection(*second, path));
    // One rebuild for the whole section, although its item holds two pairs.
    EXPECT_EQ(calc.Rebuilds(), 1);
}
