/*
 * Checks the language block, which holds a name, a hidden and a used flag, and texts found by id.
 * Images are compared byte by byte with payloads built by PutWide, and setup file sections are
 * written and read in both modes. The unit of the fixture supplies the text table whose symbols
 * name the texts in a file, so a test can add a symbol before writing. Further tests cover damaged
 * offsets, truncated sections, equality, and how the hidden flag changes the defaults and the
 * audit.
 */
#include <memory>

#include <gtest/gtest.h>

#include "ids/zemTextTable.h"
#include "setup/zemTextBlock.h"
#include "zemBlockTestHelpers.h"

using namespace zemBlockTest;

namespace
{
// A unit that lends the language block its text table.
class TextTableUnit : public zemTestSetupUnit, public zemSetupTextTableSource
{
public:
    // Hands out the unit's own member, so a symbol that a test adds to `table` is seen by the
    // block at once.
    const zemTextTable* GetTextTable() override { return &table; }
    zemTextTable table;
};

class LanguageTest : public SetupTestOf<TextTableUnit>
{
protected:
    std::unique_ptr<zemTextBlock> New() { return NewOf<zemTextBlock>("LANG"); }
    // Reads a block from hand-made payload bytes, which lets a test offer flags and offsets that
    // the writer itself would not produce.
    std::unique_ptr<zemTextBlock> FromPayload(const Bytes& payload)
    {
        return FromPayloadOf<zemTextBlock>("LANG", payload);
    }
};

// Writes a string as a 16-bit byte count, big-endian UTF-16 units and a zero unit. The count
// includes the zero: "EN" has count 6 and takes 8 bytes in all.
void PutWide(Bytes& bytes, const std::u16string& units)
{
    zemPutBE(bytes, 2 * units.size() + 2, 2);
    for (char16_t u : units)
        zemPutBE(bytes, u, 2);
    zemPutBE(bytes, 0, 2);
}

// The second character lies outside the 16-bit range and becomes a surrogate pair, so this text
// takes three units.
const wxString kSmiley = wxString::FromUTF8("g\xF0\x9F\x98\x80");
} // namespace

TEST_F(LanguageTest, Image_OffsetsCountFromThePayload)
{
    auto block = New();
    Bytes image = WriteBlockImage(m_setup, *block);
    // An empty block takes 16 bytes in front plus 13: the flag byte, the name offset 9, the id
    // count 0, and an empty name of count 2 with its zero unit.
    ASSERT_EQ(image.size(), 29u);
    EXPECT_EQ(Payload(image), Bytes({0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 2, 0, 0}));

    block->SetLanguageName("EN");
    block->SetText(3, "c");
    block->SetText(7, kSmiley);
    Bytes expected = {0};
    // The name follows the offset table: 9 + 4 * 7 = 37. The table runs up to the highest id in
    // use, here 7, not the number of texts.
    zemPutBE(expected, 37, 4);
    zemPutBE(expected, 7, 4);
    // Entry n belongs to id n + 1, and 0 means no text. "EN" takes 8 bytes from 37, so "c" is at
    // 45; "c" takes 6, so the next text is at 51.
    for (uint32_t entry : {0u, 0u, 45u, 0u, 0u, 0u, 51u})
        zemPutBE(expected, entry, 4);
    PutWide(expected, u"EN");
    PutWide(expected, u"c");
    PutWide(expected, u"g\xD83D\xDE00");
    image = WriteBlockImage(m_setup, *block);
    EXPECT_EQ(image.size(), 16 + expected.size());
    EXPECT_EQ(Payload(image), expected);
    EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(expected.data(), expected.size()));

    auto back = New();
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_TRUE(back->IsEqual(block.get()));
    EXPECT_EQ(back->GetText(7), kSmiley);
    EXPECT_EQ(back->GetText(4), "");
    EXPECT_EQ(back->GetLanguageName(), "EN");
}

TEST_F(LanguageTest, Flags_UnitLetsUsedWinTheFileHidden)
{
    struct Case
    {
        uint8_t hidden, used;
        uint8_t flagByte;
        bool imageHidden, imageUsed, fileHidden, fileUsed;
    };
    // The last row is the one that matters: with both flags set, the image stores only used, as 2,
    // while a file read ends up with hidden only.
    const Case cases[] = {
        {0, 0, 0, false, false, false, false},
        {1, 0, 1, true, false, true, false},
        {0, 1, 2, false, true, false, true},
        {1, 1, 2, false, true, true, false},
    };
    for (const Case& c : cases)
    {
        // The hidden flag is added because two cases share flag byte 2; they show as 20 and 21.
        SCOPED_TRACE(int(c.flagByte) * 10 + c.hidden);
        auto block = New();
        block->m_hidden = c.hidden;
        block->m_used = c.used;
        const Bytes image = WriteBlockImage(m_setup, *block);
        EXPECT_EQ(image[16], c.flagByte);
        auto fromImage = New();
        ASSERT_TRUE(fromImage->ReadImage(image.data(), image.size()));
        EXPECT_EQ(fromImage->m_hidden != 0, c.imageHidden);
        EXPECT_EQ(fromImage->m_used != 0, c.imageUsed);
        for (int mode : {0, 1})
        {
            auto fromFile = New();
            ASSERT_TRUE(SectionRoundTrip(m_dir.File("flags"), mode, *block, *fromFile));
            EXPECT_EQ(fromFile->m_hidden != 0, c.fileHidden) << mode;
            EXPECT_EQ(fromFile->m_used != 0, c.fileUsed) << mode;
        }
    }
    // Any other flag byte clears both.
    auto odd = FromPayload({3, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(odd->m_hidden + odd->m_used, 0);
    // The payload has a name offset of 0, which is read as no name and gives this placeholder.
    EXPECT_EQ(odd->GetLanguageName(), "UNDEFINED LANGUAGE NAME");
}

TEST_F(LanguageTest, Image_BadOffsetsAndCountsReadOnlyWhatExists)
{
    zemMessageRecorder boxes;
    // The flag byte, two 32-bit fields and four entries take 25 bytes, so "one" starts at 25. It
    // takes 10 bytes, which puts the last string at 35 and the end at 41.
    Bytes payload = {0};
    zemPutBE(payload, 0x7FFFFFF0u, 4); // name outside the payload
    zemPutBE(payload, 0xFFFFFFFFu, 4); // far more ids than the table or the payload hold
    zemPutBE(payload, 25, 4);          // id 1: the text below
    zemPutBE(payload, 0xFFFFFF00u, 4); // id 2: outside
    zemPutBE(payload, 0, 4);           // id 3: none
    zemPutBE(payload, 35, 4);          // id 4: a string whose count runs past the end
    Bytes text;
    PutWide(text, u"one");
    payload.insert(payload.end(), text.begin(), text.end());
    payload.insert(payload.end(), {0x7F, 0xFE, 0x00, 0x41, 0x00, 0x42});
    ASSERT_EQ(payload.size(), 41u);
    auto block = FromPayload(payload);
    EXPECT_EQ(block->GetLanguageName(), "UNDEFINED LANGUAGE NAME");
    EXPECT_EQ(block->GetText(1), "one");
    EXPECT_EQ(block->GetText(2), "");
    // The count claims 0x7FFE bytes but only four are left, so the reader takes those two units
    // and stops.
    EXPECT_EQ(block->GetText(4), "AB");
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));

    // Ids beyond the built-in text table are never held.
    block->SetText(zemTextTable::COUNT + 1, "custom");
    block->SetText(0, "zero");
    EXPECT_EQ(block->GetText(zemTextTable::COUNT + 1), "");
    block->SetText(zemTextTable::COUNT, "last");
    // The terms are 16 bytes in front, 9 fixed, a table up to the highest id COUNT, the
    // 23-character placeholder name, then "one" 10, "AB" 8 and "last" 12. Nothing is left over for
    // id 0 or COUNT + 1, so neither was stored.
    EXPECT_EQ(block->DoGetSize(), 16 + 9 + 4 * zemTextTable::COUNT + (2 * 23 + 4) + 10 + 8 + 12);
}

TEST_F(LanguageTest, File_NamesTextsBySymbolOfTheUnitsTable)
{
    // Gives id 3 a symbol that only this unit's table has, so finding it in the file proves that
    // the writer asked the unit.
    m_unit.table.Add(3, u"TXT_MINE_THREE", u"three");
    auto block = New();
    block->SetLanguageName("Deutsch");
    block->SetText(3, "drei");
    // The text form holds Windows-1252 only.
    block->SetText(7, wxString::FromUTF8("gr\xC3\xB6\xC3\x9F"
                                         "er"));
    // The text form last, for the look at its symbols below.
    for (int mode : {1, 0})
    {
        auto back = New();
        // The written block has no text 9, so this one must be gone after the read: a file read
        // replaces the texts.
        back->SetText(9, "dropped first");
        ASSERT_TRUE(SectionRoundTrip(m_dir.File("lang"), mode, *block, *back)) << mode;
        EXPECT_TRUE(back->IsEqual(block.get())) << mode;
        EXPECT_EQ(back->GetText(9), "");
    }
    const Bytes text = zemReadBytes(m_dir.File("lang"));
    EXPECT_NE(std::string(text.begin(), text.end()).find("TXT_MINE_THREE"), std::string::npos);

    const wxString sevenSymbol = m_unit.table.GetSymbol(7);
    auto hand = New();
    hand->SetLanguageName("kept");
    // A section written by hand without a language name: the name set before stays, unlike the
    // texts. Ids out of range and unknown symbols must be skipped together with their string, or
    // the entries behind them would be misread.
    ReadSectionBody(m_dir.File("hand"), *hand, [&](zemFileOut& out) {
        out.WriteKeyInt32("TEXTID", 5);
        out.WriteString("five");
        out.WriteKeyInt32("TEXTID", 70000);
        out.WriteString("too high");
        out.WriteKeyInt32("TEXTID", -1);
        out.WriteString("negative");
        out.WriteKeyString("TEXTIDTXT", sevenSymbol);
        out.WriteString("seven");
        out.WriteKeyString("TEXTIDTXT", "TXT_UNKNOWN_6717");
        out.WriteString("custom");
        out.WriteKeyString("TEXTIDTXT", "TXT_NO_SUCH_SYMBOL");
        out.WriteString("lost");
        out.WriteKey("USED");
    });
    EXPECT_EQ(hand->GetLanguageName(), "kept");
    EXPECT_EQ(hand->GetText(5), "five");
    EXPECT_EQ(hand->GetText(7), "seven");
    EXPECT_EQ(hand->m_used, 1);
    // The size shows that nothing else was stored: a table up to id 7, then "kept" 12, "five" 12
    // and "seven" 14 bytes.
    EXPECT_EQ(WriteBlockImage(m_setup, *hand).size(), 16 + 9 + 4 * 7 + 12 + 12 + 14u);

    auto cut = New();
    // The section breaks off after HIDDEN. The error is reported, but what was read before the
    // break stays in the block.
    EXPECT_EQ(ReadCutSection(m_dir.File("cut"), *cut,
                             [](zemFileOut& out) {
                                 out.WriteKeyString("LANGUAGENAME", "half");
                                 out.WriteKey("HIDDEN");
                             }),
              "pFile->Switch returned -2 (zemTextBlock::DoReadFile)");
    EXPECT_EQ(cut->GetLanguageName(), "half");
    EXPECT_EQ(cut->m_hidden, 1);
}

TEST_F(LanguageTest, Equality_SeesAddedChangedAndRemovedTranslations)
{
    auto current = New();
    auto unitCopy = New();
    for (auto* b : {current.get(), unitCopy.get()})
    {
        b->SetLanguageName("FR");
        b->SetText(10, "dix");
        b->SetText(11, "onze");
    }
    EXPECT_TRUE(current->IsEqual(unitCopy.get()));
    struct Change
    {
        const char* what;
        void (*apply)(zemTextBlock&);
    };
    const Change changes[] = {
        {"removed", [](zemTextBlock& b) { b.SetText(11, ""); }},
        {"added", [](zemTextBlock& b) { b.SetText(12, "douze"); }},
        {"changed", [](zemTextBlock& b) { b.SetText(10, "DIX"); }},
        {"name", [](zemTextBlock& b) { b.SetLanguageName("fr"); }},
        {"used", [](zemTextBlock& b) { b.m_used = 1; }},
        {"hidden", [](zemTextBlock& b) { b.MarkHidden(); }},
        {"cleared", [](zemTextBlock& b) { b.ClearTexts(); }},
    };
    for (const Change& c : changes)
    {
        c.apply(*current);
        EXPECT_FALSE(current->IsEqual(unitCopy.get())) << c.what;
        // Compared from both sides, because a text held by only one block is missed if a
        // comparison walks only the other block's texts.
        EXPECT_FALSE(unitCopy->IsEqual(current.get())) << c.what;
        c.apply(*unitCopy);
        EXPECT_TRUE(current->IsEqual(unitCopy.get())) << c.what;
    }
}

TEST_F(LanguageTest, Texts_NameAuditAndErrorsFollowTheHiddenFlag)
{
    auto block = New();
    block->SetLanguageName("Polski");
    // SetDefaults leaves the name of a visible language alone; once the block is hidden, the same
    // call below resets it to "Default".
    block->SetDefaults();
    EXPECT_EQ(block->GetLanguageName(), "Polski");
    EXPECT_EQ(block->GetName(), "Language: Polski");
    RecordingAuditFactory factory;
    EXPECT_EQ(block->GetAuditRecords(factory).size(), 1u);
    EXPECT_EQ(factory.texts, std::vector<wxString>{"Language \"Polski\" configuration changed."});

    block->MarkHidden();
    block->SetDefaults();
    EXPECT_EQ(block->GetLanguageName(), "Default");
    EXPECT_EQ(block->GetName(), "Language: Default");
    EXPECT_TRUE(block->GetAuditRecords(factory).empty());
    // The count is still 1 from the earlier call: a hidden language adds no audit text.
    EXPECT_EQ(factory.texts.size(), 1u);

    struct Case
    {
        uint32_t code;
        std::vector<wxString> lines;
    };
    // Only the first two codes have an explanation line. The last shares its low 16 bits with the
    // first but gets none, so the whole code counts, not just its lower part.
    const Case cases[] = {
        {0x100, {"Error code 0x00000100", " -> Too many languages!"}},
        {0x2FF, {"Error code 0x000002FF", " -> Bad pointer: 0"}},
        {0x300, {"Error code 0x00000300"}},
        {0x10100, {"Error code 0x00010100"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorLines(*block, c.code), c.lines) << std::hex << c.code;
}
