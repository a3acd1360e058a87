/*
 * Checks the setup block tagged "IDS ", which stores custom ids, their groups and alarm bits and
 * registers the ids in the unit's dictionary. Entries are kept in tree order with markers for
 * group start and end; the index list holds the positions of the real ids, and an id's place in
 * that list gives its number from 6102 on. Tests fill the entries, rebuild the index list,
 * register, and then write or look up. Reading an image or a file section registers as well,
 * replacing the ids registered before. Labels come from the TEXT block of the same setup, which
 * has to be there first.
 */
#include <memory>

#include <gtest/gtest.h>

#include "ids/zemIdLists.h"
#include "ids/zemIdSearch.h"
#include "ids/zemStatusBits.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemCustomIdsBlock.h"
#include "setup/zemPresetDataBlock.h"
#include "zemBlockTestHelpers.h"
#include "zemDictionaryTestUnit.h"
#include "zemHandSections.h"
#include "zemSetupTestSupport.h"
#include "zemTestSupport.h"
#include "zemTypedForms.h"

namespace
{
using FileIn = zemFileInPtr;
using FileOut = zemFileOutPtr;

// In the hand-made bytes below these flags appear as plain numbers: F_BATTERY | F_ALARM is 0x9 and
// F_END is 0x4.
constexpr uint32_t F_BATTERY = zemCustomIdEntry::BATTERY_BACKED;
constexpr uint32_t F_START = zemCustomIdEntry::GROUP_START;
constexpr uint32_t F_END = zemCustomIdEntry::GROUP_END;
constexpr uint32_t F_ALARM = zemCustomIdEntry::ALARM;

zemCustomIdEntry Entry(uint32_t flags, const wxString& name, uint16_t type, uint32_t textId, uint32_t count = 1)
{
    zemCustomIdEntry e;
    e.flags = flags;
    e.SetUniqueName(name);
    e.id.SetType(type);
    e.id.SetTextId(textId);
    e.id.SetElementCount(count);
    // Battery and alarm are held twice, in the entry's flags and in the id's own flag bits. The
    // record stores both, so a helper that set just one of them would not match the expected
    // bytes.
    e.id.SetFlagBit0((flags & F_BATTERY) != 0);
    e.id.SetFlagBit3((flags & F_ALARM) != 0);
    return e;
}

zemCustomAlarm Alarm(const wxString& name, std::vector<zemCustomAlarmBit> bits)
{
    zemCustomAlarm a;
    a.SetUniqueName(name);
    a.bits = std::move(bits);
    return a;
}

// A unit whose setup holds a text block with "dummy" and a few names, so
// custom ids can be registered; the dictionary starts empty unless asked.
struct CustomSetup
{
    // The texts must be in the setup before any block registers ids. Passing withTexts = false
    // gives a setup in which registration has no labels to work with, or one where the test adds
    // its own TEXT block.
    explicit CustomSetup(bool builtIn = false, bool withTexts = true) : unit(builtIn)
    {
        if (withTexts)
        {
            auto* texts = static_cast<zemCustomIdTextBlock*>(setup.CreateBlock(zemMakeTag("TEXT")));
            // Numbers follow the order here: "dummy" is 6717, "Flows" 6718, "Ok" 6719, "Broken"
            // 6720 and "Battery" 6721. Inserting a text in front shifts the labels and group names
            // that the tests expect.
            for (const char* t : {"dummy", "Flows", "Ok", "Broken", "Battery"})
                texts->AddText(t);
            // From here on the setup holds the block, so it is not wrapped in a unique_ptr as the
            // blocks from New() are.
            setup.AddBlock(texts);
        }
    }
    zemCustomIdsBlock* New() { return static_cast<zemCustomIdsBlock*>(setup.CreateBlock(zemMakeTag("IDS "))); }
    zemFCIdManager& Dict() { return *unit.manager; }
    // Counts instead of searching, so that a second "Custom IDs" group left behind by a repeated
    // registration is noticed.
    size_t TopGroupsNamed(const wxString& name)
    {
        size_t n = 0;
        for (zemBaseIdType* c : Dict().GetRootGroup()->Children())
            n += c->IsGroup() && c->GetName() == name;
        return n;
    }

    // The unit comes first because the setup is built with its address and must be destroyed
    // before it.
    zemDictionaryTestUnit unit;
    zemSetupData setup{&unit};
};

// Writing takes two steps, WriteImage and then ResolveFixups on the setup that made the block, so
// the block passed in has to belong to that setup.
Bytes ImageOf(zemSetupData& setup, zemSetupBlock& block)
{
    Bytes image(block.GetCachedSize(), 0);
    block.WriteImage(image.data());
    setup.ResolveFixups();
    return image;
}

class CustomIdsTest : public testing::Test
{
protected:
    zemTempDir m_dir;
    zemMessageRecorder m_boxes;
};
// A group start, two ids and a group end, every setting of each with a
// value of its own, and an alarm of two bits on the first id.
struct LaidOut
{
    explicit LaidOut(CustomSetup& s) : block(s.New())
    {
        auto& e = block->Entries();
        e.push_back(Entry(0x102, "", ZEM_TYPE_USHORT, 6720, 5));
        e.push_back(Entry(F_BATTERY | F_ALARM, wxString::FromUTF8("fl\xC3\xB6w"), ZEM_TYPE_DOUBLE, 6718));
        e.push_back(Entry(0, "arr", ZEM_TYPE_ULONG, 6721, 3));
        e.push_back(Entry(F_END, "", ZEM_TYPE_USHORT, 6722, 6));
        // The values differ within each row, so two display fields swapped by the writer or the
        // reader change the bytes.
        const uint32_t display[4][4] = {{11, 12, 13, 14}, {3, 2, 12, 4}, {1, 5, 6, 7}, {21, 22, 23, 24}};
        for (size_t i = 0; i < 4; ++i)
            e[i].id.SetDisplayWords(display[i][0], display[i][1], display[i][2], display[i][3]);
        // The image carries this word but the section built by LaidOutSection has no key for it,
        // so it is checked in the image test alone.
        e[1].id.SetEditWord(0, 0xAABBCCDDu);
        block->Alarms().push_back(Alarm(wxString::FromUTF8("fl\xC3\xB6w"), {{0x1, 6723, 1}, {0x80000000u, 6724, 3}}));
        block->RebuildIndexList();
        // The image names an alarm by the number of its id, looked up in the dictionary by name.
        // Without this call the alarm of "flöw" could not be written as 6102.
        block->RegisterCustomIds();
    }
    std::unique_ptr<zemCustomIdsBlock> block;
};

// One 154-byte record as the layout places its fields.
Bytes LaidOutRecord(uint32_t flags, uint8_t type, uint16_t count, uint32_t text, const uint8_t (&display)[4],
                    uint32_t edit0, uint8_t edit3, const std::u16string& name)
{
    // Offsets in the record: flags 0, type 4, element count 6, text number 20, display bytes from
    // 24, first edit word 32, the edit3 byte 52 and the name from 74. All numbers are big-endian.
    Bytes r;
    zemPutBE(r, flags, 4);
    r.insert(r.end(), {type, 0});
    zemPutBE(r, count, 2);
    zemPutBE(r, 4, 4);
    zemPutBE(r, 0, 8);
    zemPutBE(r, text, 4);
    r.insert(r.end(), {display[0], 0, 0, 0, display[1], display[2], display[3], 0});
    zemPutBE(r, edit0, 4);
    r.resize(r.size() + 16, 0);
    r.insert(r.end(), {edit3, 0});
    r.resize(r.size() + 20, 0);
    for (char16_t u : name)
        zemPutBE(r, u, 2);
    // The name field is 40 UTF-16 units, 74 + 80 = 154 bytes. A four-letter name fills 8 of the 80
    // and the rest stays zero.
    r.resize(154, 0);
    EXPECT_EQ(r.size(), 154u);
    return r;
}

// The order is entry count, records, alarm count, alarms and index list. An alarm takes 4 bytes
// for its id number and bit count and then 10 for each bit, so the total here is 4 + 616 + 4 + 24
// + 6 = 654 bytes.
Bytes LaidOutPayload(uint32_t edit0)
{
    Bytes p;
    zemPutBE(p, 4, 4);
    for (const Bytes& r : {LaidOutRecord(0x102, 4, 5, 6720, {11, 12, 13, 14}, 0, 0, u""),
                           LaidOutRecord(0x9, 1, 1, 6718, {3, 2, 12, 4}, edit0, 0x9, u"fl\u00F6w"),
                           LaidOutRecord(0x0, 5, 3, 6721, {1, 5, 6, 7}, 0, 0, u"arr"),
                           LaidOutRecord(0x4, 4, 6, 6722, {21, 22, 23, 24}, 0, 0, u"")})
        p.insert(p.end(), r.begin(), r.end());
    zemPutBE(p, 1, 4);
    zemPutBE(p, 6102, 2);
    zemPutBE(p, 2, 2);
    for (auto [mask, text, type] : {std::tuple<uint32_t, uint32_t, uint16_t>{0x1, 6723, 1}, {0x80000000u, 6724, 3}})
    {
        zemPutBE(p, mask, 4);
        zemPutBE(p, text, 4);
        zemPutBE(p, type, 2);
    }
    // First the length of the index list, then the entry positions 1 and 2: the markers at
    // positions 0 and 3 are no ids and are left out.
    for (uint16_t v : {2, 1, 2})
        zemPutBE(p, v, 2);
    return p;
}

// The file form says less than the image: a group start has just its flag and text, a group end
// just its flag, and display words are absent. The alarm is tied to its id by name, where the
// image uses the number.
void LaidOutSection(zemFileOut& f)
{
    const auto line = [&f](const char* key, uint32_t v) {
        f.WriteKey(key);
        f.WriteUInt32(v);
        f.WriteKey("\n");
    };
    const auto id = [&f](const wxString& name, uint16_t type, uint32_t text, uint32_t count) {
        f.WriteKey("CUSTOM_ID");
        f.WriteKey("UNIQUE_NAME");
        f.WriteString(name);
        f.WriteKey("TYPE");
        f.WriteUInt16(type);
        f.WriteKey("DISPNAME_TXTREF");
        f.WriteUInt32(text);
        f.WriteKey("ARR_SIZE");
        f.WriteUInt32(count);
    };
    line("NUM_CUSTOM_IDS", 4);
    line("CUSTOM_ID_FLAG", 0x102);
    line("CUSTOM_ID_GRP", 6720);
    line("CUSTOM_ID_FLAG", 0x9);
    id(wxString::FromUTF8("fl\xC3\xB6w"), 1, 6718, 1);
    line("CUSTOM_ID_FLAG", 0x0);
    id("arr", 5, 6721, 3);
    line("CUSTOM_ID_FLAG", 0x4);
    f.WriteKey("CUSTOM_ID_GRP_END");
    f.WriteKey("\n");
    f.WriteKey("NUM_CUSTOM_ALARMS");
    f.WriteUInt32(1);
    f.WriteKey("CUSTOM_ALARM");
    f.WriteKey("ALID_UNIQUE_NAME");
    f.WriteString(wxString::FromUTF8("fl\xC3\xB6w"));
    f.WriteKey("ALID_NUMBITS");
    f.WriteUInt16(2);
    for (auto [mask, text, type] : {std::tuple<uint32_t, uint32_t, uint16_t>{0x1, 6723, 1}, {0x80000000u, 6724, 3}})
    {
        f.WriteKey("ALID_BIT");
        f.WriteKey("ALID_MASK");
        f.WriteUInt32(mask);
        f.WriteKey("ALID_BITNAME");
        f.WriteUInt32(text);
        f.WriteKey("ALID_BITTYPE");
        f.WriteUInt16(type);
        f.WriteKey("ALID_BIT_END");
    }
    f.WriteKey("CUSTOM_ALARM_END");
    f.WriteKey("CID_NUM_INDEXES");
    for (uint16_t v : {2, 1, 2})
        f.WriteUInt16(v);
}
} // namespace

TEST_F(CustomIdsTest, Image_IsTheLayoutsPayloadBothWays)
{
    CustomSetup s;
    LaidOut laid(s);
    const Bytes image = zemBlockTest::WriteBlockImage(s.setup, *laid.block);
    // The word at offset 4 of the 16-byte header holds the size of the whole image, header
    // included.
    EXPECT_EQ(zemGetBE32(&image[4]), image.size());
    EXPECT_EQ(zemBlockTest::Payload(image), LaidOutPayload(0xAABBCCDDu));

    CustomSetup other;
    std::unique_ptr<zemCustomIdsBlock> back(other.New());
    // The word at offset 12 is taken from the written image, so the hand-made header matches what
    // the block itself writes and the test depends on the payload alone.
    const Bytes made = zemBlockTest::ImageOf("IDS ", zemGetBE32(&image[12]), LaidOutPayload(0xAABBCCDDu));
    ASSERT_TRUE(back->ReadImage(made.data(), made.size()));
    EXPECT_TRUE(back->IsEqual(laid.block.get()));
    // The payload holds just 6102 for the alarm, so the name can only come from the id that the
    // read registered under that number.
    EXPECT_EQ(back->Alarms()[0].GetUniqueName(), wxString::FromUTF8("fl\xC3\xB6w"));
    // The first edit word goes back as it came.
    EXPECT_EQ(zemBlockTest::Payload(zemBlockTest::WriteBlockImage(other.setup, *back)), LaidOutPayload(0xAABBCCDDu));
}

TEST_F(CustomIdsTest, File_IsTheLayoutsSectionInEveryFormBothWays)
{
    CustomSetup s;
    LaidOut laid(s);
    const std::vector<Bytes> expected = zemTypedForms(m_dir, LaidOutSection);
    // The block's own writer has to give the same bytes as the hand-written section in each form
    // that zemTypedForms produces.
    EXPECT_EQ(zemTypedForms(m_dir, [&](zemFileOut& f) { laid.block->DoWriteFile(f); }), expected);
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        CustomSetup other;
        std::unique_ptr<zemCustomIdsBlock> back(other.New());
        zemBlockTest::ReadSectionBody(m_dir.File("section"), *back, LaidOutSection, mode);
        EXPECT_FALSE(other.setup.GetLastError(nullptr, nullptr));
        // Equality holds although the group markers came back different: the start has type 0
        // instead of USHORT, and the end has type ULONG, count 3 and text 6721 instead of USHORT,
        // 6 and 6722. A comparison of those fields on markers would report a change after each
        // file read.
        EXPECT_TRUE(back->IsEqual(laid.block.get()));
        EXPECT_EQ(zemTypedForms(m_dir, [&](zemFileOut& f) { back->DoWriteFile(f); }), expected);
        // The group start takes the type and count the file leaves it, those
        // of the section's start; the group end those of the id before it.
        EXPECT_EQ(back->Entries()[0].id.GetType(), 0);
        EXPECT_EQ(back->Entries()[3].id.GetType(), ZEM_TYPE_ULONG);
        EXPECT_EQ(back->Entries()[3].id.GetElementCount(), 3u);
        EXPECT_EQ(back->Entries()[3].id.GetTextId(), 6721u);
    }
}

TEST_F(CustomIdsTest, Payload_GoldenBytesAndReadBack)
{
    CustomSetup s;
    std::unique_ptr<zemCustomIdsBlock> empty(s.New());
    EXPECT_EQ(empty->GetType(), zemMakeTag("IDS "));
    EXPECT_EQ(empty->GetName(), "Custom IDs");
    const Bytes none = ImageOf(s.setup, *empty);
    // A block without ids still writes its three counts: 16 bytes of header, 4 for entries, 4 for
    // alarms and 2 for the index list.
    ASSERT_EQ(none.size(), 26u);
    EXPECT_EQ(Bytes(none.begin() + 16, none.end()), Bytes(10, 0));

    std::unique_ptr<zemCustomIdsBlock> block(s.New());
    zemCustomIdEntry flow = Entry(F_BATTERY | F_ALARM, "flow", ZEM_TYPE_DOUBLE, 6718);
    flow.id.SetDisplayWords(3, 2, 12, 4);
    flow.id.SetEditWord(0, 0xAABBCCDDu);
    block->Entries().push_back(flow);
    block->Alarms().push_back(Alarm("flow", {{0x1, 6719, 1}, {0x4, 6720, 3}}));
    block->RebuildIndexList();
    block->RegisterCustomIds();
    const Bytes image = ImageOf(s.setup, *block);
    // 16 header + 4 entry count + 154 record + 4 alarm count + 24 for the alarm with two bits + 4
    // for the index list = 206.
    ASSERT_EQ(image.size(), 206u);

    Bytes p;
    zemPutBE(p, 1, 4);
    zemPutBE(p, 0x9, 4);
    p.insert(p.end(), {0x01, 0x00, 0x00, 0x01});
    zemPutBE(p, 4, 4);
    zemPutBE(p, 0, 8);
    zemPutBE(p, 6718, 4);
    p.insert(p.end(), {0x03, 0x00, 0x00, 0x00, 0x02, 0x0C, 0x04, 0x00, 0xAA, 0xBB, 0xCC, 0xDD});
    p.resize(p.size() + 16, 0);
    p.insert(p.end(), {0x09, 0x00});
    p.resize(p.size() + 20, 0);
    for (char c : std::string("flow"))
        zemPutBE(p, uint8_t(c), 2);
    // "flow" took 8 bytes of the 80-byte name field, which leaves 72.
    p.resize(p.size() + 72, 0);
    zemPutBE(p, 1, 4);
    zemPutBE(p, 6102, 2);
    zemPutBE(p, 2, 2);
    for (auto [mask, text, type] : {std::tuple<uint32_t, uint32_t, uint16_t>{1, 6719, 1}, {4, 6720, 3}})
    {
        zemPutBE(p, mask, 4);
        zemPutBE(p, text, 4);
        zemPutBE(p, type, 2);
    }
    zemPutBE(p, 1, 2);
    zemPutBE(p, 0, 2);
    ASSERT_EQ(p.size(), 190u);
    EXPECT_EQ(Bytes(image.begin() + 16, image.end()), p);
    // The checksum at offset 8 covers the 190 payload bytes and leaves the header out.
    EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(p.data(), p.size()));

    // Another unit reads it, registers "flow" and names the alarm after it.
    CustomSetup other;
    std::unique_ptr<zemCustomIdsBlock> back(other.New());
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_TRUE(back->IsEqual(block.get()));
    zemIdType* id = other.Dict().FindByName("flow", false);
    EXPECT_EQ(id->GetIdNumber(), 6102);
    EXPECT_EQ(back->Alarms()[0].GetUniqueName(), "flow");
    EXPECT_EQ(back->Entries()[0].id.GetEditWords().word[0], 0xAABBCCDDu);
    EXPECT_EQ(back->Entries()[0].id.GetEditWords().word[3], 0x9u);
    const zemDisplayWords* display = back->Entries()[0].id.GetDisplayWords();
    EXPECT_EQ(
        (std::vector<uint32_t>{display->displayFormat, display->displayWord2, display->fieldWidth, display->decimals}),
        (std::vector<uint32_t>{3, 2, 12, 4}));

    // A listed order of the unit's is replaced by the entry order.
    block->IndexList() = {5, 1};
    // The writer puts the list out as it stands, even though position 5 does not exist in a block
    // with one entry. It is the reader that ignores it and derives {0} from the entries.
    const Bytes listed = ImageOf(s.setup, *block);
    std::unique_ptr<zemCustomIdsBlock> rebuilt(other.New());
    ASSERT_TRUE(rebuilt->ReadImage(listed.data(), listed.size()));
    EXPECT_EQ(rebuilt->IndexList(), (std::vector<uint16_t>{0}));

    // Counts far beyond the payload read only what exists.
    Bytes bad = image;
    // The checksum no longer fits the changed count, so it is cleared. After the count one whole
    // record of 154 bytes follows, and the 32 bytes behind it are too few for a second, which
    // gives the single entry expected below.
    zemSetBE32(&bad[8], 0);
    zemSetBE32(&bad[16], 0x7FFFFFFF);
    std::unique_ptr<zemCustomIdsBlock> bounded(other.New());
    bounded->ReadImage(bad.data(), bad.size());
    EXPECT_EQ(bounded->Entries().size(), 1u);
    EXPECT_LE(bounded->Alarms().size(), 1u);
}

TEST_F(CustomIdsTest, Registration_NumbersOffsetsAndGroups)
{
    CustomSetup s;
    std::unique_ptr<zemCustomIdsBlock> block(s.New());
    auto& e = block->Entries();
    // Markers take part in the entry positions but not in the numbering: the start at 0 and the
    // end at 3 are skipped, giving the list {1, 2, 4, 5, 6} and the numbers 6102 to 6106.
    e.push_back(Entry(F_START, "", 0, 6718));
    e.push_back(Entry(0, "first", ZEM_TYPE_DOUBLE, 6719));
    e.push_back(Entry(F_BATTERY, "second", ZEM_TYPE_DOUBLE, 6720));
    e.push_back(Entry(F_END, "", 0, 0));
    e.push_back(Entry(0, "third", ZEM_TYPE_USHORT, 6719));
    e.push_back(Entry(0, "counts", ZEM_TYPE_LONG, 6719, 3));
    e.push_back(Entry(0, "after", ZEM_TYPE_LONG, 6719));
    block->RebuildIndexList();
    EXPECT_EQ(block->IndexList(), (std::vector<uint16_t>{1, 2, 4, 5, 6}));
    // Nothing is registered yet; unregistering must cope with that, since callers do it before
    // each registration.
    block->UnregisterCustomIds();
    block->RegisterCustomIds();

    struct Expect
    {
        const char* name;
        uint16_t number, element;
        uint32_t offset;
    };
    // Battery-backed ids have offsets of their own, so "second" starts at 0 again. The others are
    // packed without alignment: the double "first" ends at 8, the two-byte "third" at 10, and the
    // three four-byte elements of "counts" at 22. The elements share number 6105 and differ by
    // index.
    const Expect expected[] = {{"first", 6102, 0, 0},      {"second", 6103, 0, 0},     {"third", 6104, 0, 8},
                               {"counts[0]", 6105, 0, 10}, {"counts[1]", 6105, 1, 14}, {"counts[2]", 6105, 2, 18},
                               {"after", 6106, 0, 22}};
    for (const Expect& x : expected)
    {
        SCOPED_TRACE(x.name);
        zemIdType* id = s.Dict().FindByName(x.name, false);
        ASSERT_FALSE(zemIdType::IsEmptyId(id));
        EXPECT_EQ(id->GetIdNumber(), x.number);
        EXPECT_EQ(id->GetElementIndex(), x.element);
        EXPECT_EQ(id->GetOffset(), x.offset);
        EXPECT_EQ(s.Dict().FindById(x.number, x.element), id);
        // The shift binds before the or, so the value is 0x8000000010000000, the same for plain
        // ids, battery-backed ones and array elements.
        EXPECT_EQ(id->GetFlags(), uint64_t(0x80000000u) << 32 | 0x10000000u);
        EXPECT_EQ(id->GetDisplayWords()->decimals, 5u);
    }
    EXPECT_EQ(s.Dict().FindByName("third", false)->GetDisplayWords()->displayFormat, 1u);
    EXPECT_EQ(s.Dict().FindByName("second", false)->GetEditWords().word[3] & 1, 1u);
    // The block's own records learn their numbers and labels.
    EXPECT_EQ(e[2].id.GetIdNumber(), 6103);
    // Its text number 6720 is the fourth text of the setup, counting "dummy" as the first.
    EXPECT_EQ(e[2].id.GetLabel(), "Broken");

    // "Custom IDs" > "Flows" > first, second; then third, the array, after.
    zemGroupId* custom = s.Dict().GetCustomIdGroup();
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->GetName(), "Custom IDs");
    EXPECT_EQ(s.Dict().GetRootGroup()->Children().back(), custom);
    // Array elements are children in their own right: "Flows", "third", three of "counts" and
    // "after" make six.
    ASSERT_EQ(custom->Children().size(), 6u);
    ASSERT_TRUE(custom->Children()[0]->IsGroup());
    EXPECT_EQ(custom->Children()[0]->GetName(), "Flows");
    EXPECT_EQ(static_cast<zemGroupId*>(custom->Children()[0])->Children().size(), 2u);

    // Registering again (or from another block) replaces, never duplicates.
    const size_t pool = s.Dict().GetIdPoolCount();
    for (int i = 0; i < 2; ++i)
    {
        // The clone dies at the end of each pass while the ids stay in the dictionary: the checks
        // after the loop still find "third". So the lifetime of a block does not decide whether
        // its ids are registered.
        std::unique_ptr<zemSetupBlock> copy(block->Clone());
        EXPECT_EQ(s.TopGroupsNamed("Custom IDs"), 1u);
        EXPECT_EQ(s.Dict().GetIdPoolCount(), pool);
        EXPECT_EQ(s.Dict().FindByName("counts[2]", false)->GetIdNumber(), 6105);
    }

    // The registered ids are found by the dictionary's search, which its
    // users build when they find none; a recorded fill of the id lists does
    // not outlive them.
    EXPECT_EQ(s.Dict().GetSearchIndex(), nullptr);
    // Search gives back pointers to ids. An index built now would name ids that are gone after the
    // next registration, which is why the index and the recorded list fills have to be dropped
    // together with the ids.
    s.Dict().RebuildSearchIndex();
    ASSERT_NE(s.Dict().GetSearchIndex(), nullptr);
    EXPECT_EQ(s.Dict().GetSearchIndex()->Search("third", nullptr, false),
              (std::vector<zemIdType*>{s.Dict().FindByName("third", false)}));
    s.Dict().GetIdLists().BeginIdListCache({{1, 0, 0, 0}, {}});
    ASSERT_EQ(s.Dict().GetIdLists().GetCachedFillCount(), 1u);

    // A block without ids removes them, group included.
    std::unique_ptr<zemCustomIdsBlock> none(s.New());
    const Bytes empty = ImageOf(s.setup, *none);
    std::unique_ptr<zemCustomIdsBlock> read(s.New());
    // Reading replaces the registered ids even when the new block has none, so an empty block is
    // the way to clear them through a read.
    ASSERT_TRUE(read->ReadImage(empty.data(), empty.size()));
    EXPECT_EQ(s.Dict().GetIdLists().GetCachedFillCount(), 0u);
    EXPECT_EQ(s.Dict().GetSearchIndex(), nullptr) << "the index named the removed ids";
    EXPECT_EQ(s.Dict().GetCustomIdGroup(), nullptr);
    EXPECT_EQ(s.TopGroupsNamed("Custom IDs"), 0u);
    EXPECT_EQ(s.Dict().GetIdPoolCount(), 0u);
    for (uint16_t n = 6102; n <= 6106; ++n)
        EXPECT_EQ(s.Dict().FindById(n, 0), s.Dict().GetNoneId()) << n;
    EXPECT_TRUE(zemIdType::IsEmptyId(s.Dict().FindByName("first", false)));
}

TEST_F(CustomIdsTest, Registration_UnbalancedGroupsStayInside)
{
    CustomSetup s;
    std::unique_ptr<zemCustomIdsBlock> block(s.New());
    auto& e = block->Entries();
    // An end with no start is ignored, so "a" lands directly in the custom group. The start
    // further down is never closed in the entries; registration closes it.
    e.push_back(Entry(F_END, "", 0, 0));
    e.push_back(Entry(0, "a", ZEM_TYPE_DOUBLE, 6719));
    e.push_back(Entry(F_START, "", 0, 6718));
    e.push_back(Entry(0, "b", ZEM_TYPE_DOUBLE, 6719));
    block->RebuildIndexList();
    block->RegisterCustomIds();
    zemGroupId* root = s.Dict().GetRootGroup();
    ASSERT_EQ(root->Children().size(), 1u);
    ASSERT_EQ(s.Dict().GetCustomIdGroup()->Children().size(), 2u);
    EXPECT_EQ(s.Dict().GetCustomIdGroup()->Children()[0], s.Dict().FindByName("a", false));
    // Registration ends at the root again.
    s.Dict().AddGroup("later");
    // If registration had left a group open, "later" would land inside it and the root would still
    // have one child.
    s.Dict().EndGroup();
    EXPECT_EQ(root->Children().size(), 2u);
    block->UnregisterCustomIds();
    EXPECT_EQ(root->Children().size(), 1u);
    // The custom group is taken out of the root alone; a group added after it stays.
    EXPECT_EQ(root->Children()[0]->GetName(), "later");
    EXPECT_EQ(s.Dict().GetIdPoolCount(), 0u);
}

TEST_F(CustomIdsTest, Registration_KeepsBuiltInIdsAndNeedsTheTextBlock)
{
    CustomSetup s(true);
    const size_t topGroups = s.Dict().GetRootGroup()->Children().size();
    const size_t pool = s.Dict().GetIdPoolCount();
    zemIdType* cycle = s.Dict().FindByName("id_tpv_cycle_time", false);
    std::unique_ptr<zemCustomIdsBlock> block(s.New());
    block->Entries().push_back(Entry(0, "extra", ZEM_TYPE_FLOAT, 6718));
    block->RebuildIndexList();
    for (int i = 0; i < 3; ++i)
    {
        block->UnregisterCustomIds();
        block->RegisterCustomIds();
        // One group and one id more than the built-in ones after each of the three rounds:
        // anything left over from a round would add up here.
        EXPECT_EQ(s.Dict().GetRootGroup()->Children().size(), topGroups + 1);
        EXPECT_EQ(s.Dict().GetIdPoolCount(), pool + 1);
    }
    EXPECT_EQ(s.Dict().FindById(6102, 0)->GetUniqueName(), "extra");
    // A group named like the custom one is not mistaken for it.
    block->UnregisterCustomIds();
    s.Dict().AddGroup("Custom IDs");
    s.Dict().EndGroup();
    // The custom group is already gone, so this call has nothing to remove. Were the group found
    // by its name, the look-alike added above would vanish.
    block->UnregisterCustomIds();
    EXPECT_EQ(s.TopGroupsNamed("Custom IDs"), 1u);
    EXPECT_EQ(s.Dict().FindByName("id_tpv_cycle_time", false), cycle);
    EXPECT_EQ(s.Dict().GetIdPoolCount(), pool);

    CustomSetup bare(false, false);
    std::unique_ptr<zemCustomIdsBlock> lone(bare.New());
    lone->Entries().push_back(Entry(0, "extra", ZEM_TYPE_FLOAT, 6718));
    lone->RebuildIndexList();
    lone->RegisterCustomIds();
    // Labels and group names need the TEXT block, so without it registration does nothing at all:
    // not even an empty group is made.
    EXPECT_EQ(bare.Dict().GetCustomIdGroup(), nullptr);
    EXPECT_TRUE(zemIdType::IsEmptyId(bare.Dict().FindById(6102, 0)));
}

// Numbers from 32768 on shared the dictionary's keys of the built-in ids:
// custom id 32769 was found for id 1.
TEST_F(CustomIdsTest, Registration_StopsBeforeNumbersPassTheKeys)
{
    CustomSetup s(true);
    zemIdType* first = s.Dict().FindById(1, 0);
    ASSERT_FALSE(zemIdType::IsEmptyId(first));
    std::unique_ptr<zemCustomIdsBlock> block(s.New());
    const uint32_t fit = zemCustomIdsBlock::MAX_CUSTOM_IDS;
    // Numbers run from 6102 to 32767, which makes 26666 ids. The next one would be 32768, where
    // the keys begin to collide with those of built-in ids.
    ASSERT_EQ(fit, 32768u - 6102u);
    block->Entries().reserve(fit + 2);
    for (uint32_t i = 0; i < fit + 2; ++i)
        block->Entries().push_back(Entry(0, wxString::Format("c%u", i), ZEM_TYPE_USHORT, 6718));
    block->RebuildIndexList();
    // The two ids too many are already missing from the index list, so they get no number, though
    // they stay among the entries.
    EXPECT_EQ(block->IndexList().size(), fit);
    block->RegisterCustomIds();
    EXPECT_EQ(s.Dict().FindById(32767, 0)->GetUniqueName(), wxString::Format("c%u", fit - 1));
    EXPECT_EQ(s.Dict().FindById(1, 0), first);
    EXPECT_TRUE(zemIdType::IsEmptyId(s.Dict().FindByName(wxString::Format("c%u", fit), false)));
    EXPECT_TRUE(zemIdType::IsEmptyId(s.Dict().FindByName(wxString::Format("c%u", fit + 1), false)));
    wxString message, detail;
    ASSERT_TRUE(s.setup.GetLastError(&message, &detail));
    EXPECT_EQ(message, "Too many custom IDs!");
    // The message names the first id left out, "c26666", so the user can tell where the numbering
    // stopped.
    EXPECT_NE(detail.Find(wxString::Format("\"c%u\"", fit)), wxNOT_FOUND);
    block->UnregisterCustomIds();
    // Removing the custom ids must not take a built-in id along, which could happen if two ids had
    // shared a key.
    EXPECT_EQ(s.Dict().FindById(1, 0), first);
    EXPECT_EQ(s.Dict().GetOverflowCount(), 0u);
}

// An IDS block of 26,668 ids (4.2 MB) was read and registered, and looking
// id 1 up by number gave custom id 32,769; nothing was said.
TEST_F(CustomIdsTest, Read_ABlockOfMoreIdsThanNumbersIsRefusedAndTheIdsOfBeforeStay)
{
    const uint32_t fit = zemCustomIdsBlock::MAX_CUSTOM_IDS;
    CustomSetup source;
    std::unique_ptr<zemCustomIdsBlock> big(source.New());
    for (uint32_t i = 0; i < fit + 1; ++i)
        big->Entries().push_back(Entry(0, wxString::Format("c%u", i), ZEM_TYPE_USHORT, 6718));
    for (bool fromFile : {false, true})
        for (uint32_t count : {fit, fit + 1})
        {
            SCOPED_TRACE(testing::Message() << (fromFile ? "file " : "image ") << count);
            // The first count drops the last entry, and growing again for the second adds a blank
            // one in its place. The refused block therefore holds 26666 named entries and an
            // unnamed one, which is counted like the rest.
            big->Entries().resize(count);
            big->RebuildIndexList();
            CustomSetup other(true);
            zemIdType* first = other.Dict().FindById(1, 0);
            std::unique_ptr<zemCustomIdsBlock> before(other.New());
            before->Entries().push_back(Entry(0, "kept", ZEM_TYPE_USHORT, 6718));
            before->RebuildIndexList();
            // "kept" stands for the ids in use before the read. A read that succeeds replaces it,
            // a refused one has to leave it registered.
            before->RegisterCustomIds();

            std::unique_ptr<zemCustomIdsBlock> back(other.New());
            if (fromFile)
            {
                const wxString path = m_dir.File("ids.zem");
                ASSERT_NO_FATAL_FAILURE(
                    zemBlockTest::WriteTypedFile(path, 1, [&](zemFileOut& out) { big->WriteFileSection(out); }));
                FileIn in = zemOpenSectionData(path);
                ASSERT_NE(in, nullptr);
                back->InitReadFile(*in);
            }
            else
            {
                const Bytes image = ImageOf(source.setup, *big);
                back->ReadImage(image.data(), image.size());
            }
            const bool fits = count == fit;
            wxString message, detail;
            ASSERT_EQ(other.setup.GetLastError(&message, &detail), !fits);
            EXPECT_EQ(other.Dict().FindById(1, 0), first);
            // A block that is too large must be turned down before the old ids are removed;
            // otherwise the unit would end up with neither set.
            EXPECT_EQ(zemIdType::IsEmptyId(other.Dict().FindByName("kept", false)), fits);
            if (fits)
            {
                EXPECT_EQ(other.Dict().FindById(32767, 0)->GetUniqueName(), wxString::Format("c%u", fit - 1));
                continue;
            }
            EXPECT_EQ(message, "Too many custom IDs!");
            // The numbers are written out here and follow from the limit: 6102 + 26666 - 1 =
            // 32767.
            EXPECT_EQ(detail, "The block holds 26667 custom ids; at most 26666 can be numbered (6102 to 32767), so "
                              "none of them is read.");
            EXPECT_TRUE(back->Entries().empty());
            EXPECT_TRUE(zemIdType::IsEmptyId(other.Dict().FindByName("c0", false)));
        }
}

TEST_F(CustomIdsTest, Registration_BoundsTheElementsOfArrays)
{
    // Element counts come from outside: together they may not make more
    // dictionary entries than the bound.
    CustomSetup s;
    std::unique_ptr<zemCustomIdsBlock> block(s.New());
    block->Entries().push_back(Entry(0, "big", ZEM_TYPE_USHORT, 6718, 60000));
    // 60000 + 5537 = 65537, one entry more than the bound of 65536. An array is taken whole or not
    // at all, so not even "next[0]" is made.
    block->Entries().push_back(Entry(0, "next", ZEM_TYPE_USHORT, 6718, 5537));
    block->Entries().push_back(Entry(0, "small", ZEM_TYPE_USHORT, 6718));
    block->RebuildIndexList();
    block->RegisterCustomIds();
    EXPECT_EQ(s.Dict().FindByName("big[59999]", false)->GetElementIndex(), 59999);
    EXPECT_TRUE(zemIdType::IsEmptyId(s.Dict().FindByName("next[0]", false)));
    // "small" would still fit behind the 60000 elements. Registration stops at the first id that
    // does not fit, so the numbers in use have no gap.
    EXPECT_TRUE(zemIdType::IsEmptyId(s.Dict().FindByName("small", false)));
    wxString message, detail;
    ASSERT_TRUE(s.setup.GetLastError(&message, &detail));
    EXPECT_EQ(message, "Too many custom IDs!");
    EXPECT_EQ(detail, "Custom ids take at most 65536 entries of the dictionary; \"next\" and the ids after it are "
                      "not registered.");
    block->UnregisterCustomIds();
    EXPECT_EQ(s.Dict().GetIdPoolCount(), 0u);
}

TEST_F(CustomIdsTest, Registration_LeavesTheSearchIndexToItsUsers)
{
    // Regression: every read of a block rebuilt the word index of the whole
    // dictionary; with one array of 65,535 elements a read under the
    // sanitizers took half a minute.
    // The payload by its layout: the entry count; one 154-byte entry with
    // flags, type, a byte, the element count, its label text at 20 and its
    // unique name (40 UTF-16 units) at 74; no alarms; an index list of one.
    const uint16_t elements = 0xFFFF;
    Bytes p;
    zemPutBE(p, 1, 4);
    zemPutBE(p, 0, 4);
    zemPutBE(p, ZEM_TYPE_USHORT, 1);
    zemPutBE(p, 0, 1);
    zemPutBE(p, elements, 2);
    // 12 bytes are written so far, the count and the first 8 of the record. Another 12 bring the
    // text number to offset 20 of the record.
    p.resize(p.size() + 12, 0);
    zemPutBE(p, 6718, 4);
    p.resize(4 + 74, 0);
    for (char c : std::string("wide"))
        zemPutBE(p, uint8_t(c), 2);
    p.resize(4 + 154, 0);
    zemPutBE(p, 0, 4);
    zemPutBE(p, 1, 2);
    zemPutBE(p, 0, 2);
    Bytes image;
    for (char c : std::string("IDS "))
        image.push_back(uint8_t(c));
    zemPutBE(image, 16 + p.size(), 4);
    // The checksum field stays zero, and the read below still has to return true: a zero there
    // does not make ReadImage fail.
    zemPutBE(image, 0, 4);
    zemPutBE(image, 0x00090000, 4);
    image.insert(image.end(), p.begin(), p.end());

    // An index built before the read does not survive it either.
    CustomSetup s;
    s.Dict().RebuildSearchIndex();
    std::unique_ptr<zemCustomIdsBlock> block(s.New());
    ASSERT_TRUE(block->ReadImage(image.data(), image.size()));
    // The elements count from 0, so the last of 65535 is wide[65534]. The subtraction gives an
    // int, as %d requires.
    const wxString last = wxString::Format("wide[%d]", elements - 1);
    zemIdType* id = s.Dict().FindByName(last, false);
    ASSERT_FALSE(zemIdType::IsEmptyId(id));
    EXPECT_EQ(id->GetIdNumber(), 6102);
    EXPECT_EQ(id->GetElementIndex(), elements - 1);
    EXPECT_EQ(id->GetOffset(), 2u * (elements - 1));
    // Null although an index was built before the read: the read drops it and leaves building a
    // new one to whoever searches next.
    EXPECT_EQ(s.Dict().GetSearchIndex(), nullptr) << "the index was built at the read";

    // The id window's way: none found, one built, the elements in it.
    s.Dict().RebuildSearchIndex();
    ASSERT_NE(s.Dict().GetSearchIndex(), nullptr);
    EXPECT_EQ(s.Dict().GetSearchIndex()->Search(last, nullptr, false), (std::vector<zemIdType*>{id}));
}

TEST_F(CustomIdsTest, Registration_SaysASizeWarningOncePerRead)
{
    // Regression: one 164-byte payload of a 65,535-element id of no known
    // type raised a box per element.
    CustomSetup s;
    std::unique_ptr<zemCustomIdsBlock> wide(s.New());
    // Type 0 has no known size. With "odd" the block comes to 65535 + 1 = 65536 entries, exactly
    // the bound, so the sole messages to expect are those about the size.
    wide->Entries().push_back(Entry(0, "wide", 0, 6718, 0xFFFF));
    wide->Entries().push_back(Entry(0, "odd", 0, 6718));
    wide->RebuildIndexList();
    const Bytes image = ImageOf(s.setup, *wide);
    ASSERT_EQ(image.size(), 16u + 4 + 2 * 154 + 4 + 2 + 4);

    CustomSetup other;
    std::unique_ptr<zemCustomIdsBlock> back(other.New());
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    std::vector<wxString> texts;
    for (const auto& box : m_boxes.Boxes())
        texts.push_back(box.message);
    // Two boxes in all for 65536 entries: each kind of warning comes up for the first element and
    // is then held back for the rest of the read, "odd" included.
    EXPECT_EQ(texts, (std::vector<wxString>{"UNHANDLED TYPE - ALERT A DEV (zemFCIdManager::SizeOfType) !",
                                            "Potential problem: wide[0] size less then 2"}));
    EXPECT_EQ(other.Dict().FindByName("odd", false)->GetIdNumber(), 6103);

    // The next read says it again, once.
    std::unique_ptr<zemCustomIdsBlock> again(other.New());
    ASSERT_TRUE(again->ReadImage(image.data(), image.size()));
    // Two from the first read and two from this one. What was already said is remembered per read,
    // so a later block with the same trouble is not passed over in silence.
    EXPECT_EQ(m_boxes.Boxes().size(), 4u);
}

TEST_F(CustomIdsTest, File_RoundTripRebasesTextsAndRebuildsTheIndexList)
{
    CustomSetup s;
    std::unique_ptr<zemCustomIdsBlock> block(s.New());
    auto& e = block->Entries();
    e.push_back(Entry(F_START, "", 0, 7000));
    e.push_back(Entry(F_ALARM, wxString::FromUTF8("st\xC3\xA4tus"), ZEM_TYPE_ULONG, 7001));
    e.push_back(Entry(F_END, "", 0, 7000));
    e.push_back(Entry(F_BATTERY, "kept", ZEM_TYPE_SHORT, 7002, 2));
    e[3].id.SetDisplayWords(1, 2, 3, 4);
    block->Alarms().push_back(Alarm(wxString::FromUTF8("st\xC3\xA4tus"), {{0x10, 7003, 2}}));
    // Deliberately not in entry order; the read has to come back with {1, 3}.
    block->IndexList() = {3, 1};
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(mode);
        const wxString path = m_dir.File(mode ? "ids.zem" : "ids.t36");
        CustomSetup other;
        std::unique_ptr<zemCustomIdsBlock> back(other.New());
        ASSERT_TRUE(zemFileRoundTrip(*block, *back, path, mode));
        EXPECT_FALSE(other.setup.GetLastError(nullptr, nullptr));

        ASSERT_EQ(back->Entries().size(), 4u);
        // A group end takes the working text id, the one of the id before it.
        const uint32_t texts[] = {6718, 6719, 6719, 6720};
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(back->Entries()[i].flags, e[i].flags) << i;
            EXPECT_EQ(back->Entries()[i].id.GetTextId(), texts[i]) << i;
        }
        EXPECT_EQ(back->Entries()[1].GetUniqueName(), e[1].GetUniqueName());
        EXPECT_EQ(back->Entries()[3].id.GetElementCount(), 2u);
        EXPECT_EQ(back->Entries()[3].id.GetType(), ZEM_TYPE_SHORT);
        ASSERT_EQ(back->Alarms().size(), 1u);
        EXPECT_EQ(back->Alarms()[0].bits[0].textId, 6721u);
        EXPECT_EQ(back->Alarms()[0].bits[0].alarmType, 2u);
        EXPECT_EQ(back->IndexList(), (std::vector<uint16_t>{1, 3}));
        // Registered: the alarm id first, the array after it.
        EXPECT_EQ(other.Dict().FindByName(e[1].GetUniqueName(), false)->GetIdNumber(), 6102);
        // Both elements of "kept" share one number; the index tells them apart.
        EXPECT_EQ(other.Dict().FindByName("kept[1]", false)->GetIdNumber(), 6103);
        EXPECT_EQ(other.Dict().GetCustomIdGroup()->Children()[0]->GetName(), "Flows");
    }

    // Equality ignores display words; a changed index list is a change. The
    // copies name their alarm after the registered id of the payload.
    block->IndexList() = {1, 3};
    block->UnregisterCustomIds();
    // The alarm name has to be found in the dictionary when the block is copied. Registration uses
    // the index list, so the list is put in order before this call.
    block->RegisterCustomIds();
    std::unique_ptr<zemSetupBlock> copy(block->Clone());
    auto* same = static_cast<zemCustomIdsBlock*>(copy.get());
    same->IndexList() = block->IndexList();
    same->Entries()[3].id.SetDisplayWords(9, 9, 9, 9);
    EXPECT_TRUE(same->IsEqual(block.get()));
    using Edit = void (*)(zemCustomIdsBlock&);
    // Each edit is a single change that equality must notice. The alarm type 0x10002 differs from
    // the original 2 just above the low 16 bits, so a comparison cut to the two bytes of the image
    // would miss it.
    const Edit edits[] = {
        [](zemCustomIdsBlock& b) { b.Entries()[0].id.SetTextId(1); },
        [](zemCustomIdsBlock& b) { b.Entries()[1].SetUniqueName("Status"); },
        [](zemCustomIdsBlock& b) { b.Entries()[3].id.SetElementCount(3); },
        [](zemCustomIdsBlock& b) { b.Entries()[3].id.SetFlagBit3(true); },
        [](zemCustomIdsBlock& b) { b.Alarms()[0].bits[0].alarmType = 0x10002; },
        [](zemCustomIdsBlock& b) { b.IndexList().push_back(0); },
    };
    for (size_t i = 0; i < sizeof edits / sizeof edits[0]; ++i)
    {
        std::unique_ptr<zemSetupBlock> changed(block->Clone());
        auto* c = static_cast<zemCustomIdsBlock*>(changed.get());
        // The lists are made the same first, so that the edit is the one difference and a failing
        // index names the field that was overlooked.
        c->IndexList() = block->IndexList();
        edits[i](*c);
        EXPECT_FALSE(c->IsEqual(block.get())) << i;
    }
}

TEST_F(CustomIdsTest, File_UnreadableKeyStopsWithoutRegistering)
{
    CustomSetup s;
    const wxString path = m_dir.File("cut.t36");
    {
        FileOut out(CFileOut::Create());
        out->SetTyped(false);
        ASSERT_TRUE(out->Open(path, 0));
        out->WriteKey("CUSTOM_ID_FLAG");
        out->WriteUInt32(0);
        out->WriteKey("CUSTOM_ID");
        out->WriteKey("UNIQUE_NAME");
        out->WriteString("lost");
        out->WriteKey("TYPE");
        out->WriteUInt16(ZEM_TYPE_DOUBLE);
        out->WriteKey("DISPNAME_TXTREF");
        out->WriteUInt32(6718);
        out->WriteKey("ARR_SIZE");
        out->WriteUInt32(1);
        // The file closes right after a complete id, with no key to end the section, so the reader
        // fails when it asks for the next key.
        ASSERT_TRUE(out->Close(false));
    }
    FileIn in(CFileIn::Create());
    ASSERT_TRUE(in->OpenFile(path));
    std::unique_ptr<zemCustomIdsBlock> block(s.New());
    block->DoReadFile(*in);
    wxString message, detail;
    ASSERT_TRUE(s.setup.GetLastError(&message, &detail));
    EXPECT_EQ(message, "Internal File Error");
    EXPECT_EQ(detail, "pFile->Switch returned -2 (zemCustomIdsBlock::DoReadFile)");
    EXPECT_EQ(block->Entries().size(), 1u);
    // Registration waits for the end of a successful read. The entry read so far stays in the
    // block, but the dictionary does not get half a set of ids.
    EXPECT_EQ(s.Dict().GetCustomIdGroup(), nullptr);
}

TEST_F(CustomIdsTest, AlarmBits_ForScalarAndArrayAlarmIds)
{
    CustomSetup s;
    std::unique_ptr<zemCustomIdsBlock> block(s.New());
    block->Entries().push_back(Entry(F_ALARM, "single", ZEM_TYPE_ULONG, 6718));
    block->Entries().push_back(Entry(F_ALARM, "many", ZEM_TYPE_ULONG, 6718, 3));
    block->Entries().push_back(Entry(0, "plain", ZEM_TYPE_ULONG, 6718));
    block->Alarms().push_back(Alarm("single", {{0x1, 6719, 0}}));
    block->Alarms().push_back(Alarm("many", {{0x2, 6720, 1}, {0x8, 6721, 4}}));
    block->RebuildIndexList();
    block->RegisterCustomIds();

    // The alarm named after an array id is found for each element; DoWrite
    // finds no id of the plain name.
    zemIdType* element = s.Dict().FindByName("many[2]", false);
    // The caller owns the returned masks and has to delete them, as the loop below does. They come
    // in the order of the alarm's bits and point at the element asked for, not at the array's
    // first one.
    std::vector<zemStatusMask*> bits = block->GetAlarmBits(element);
    ASSERT_EQ(bits.size(), 2u);
    EXPECT_EQ(bits[0]->GetId(), element);
    EXPECT_EQ(bits[0]->GetMask(), 0x2u);
    EXPECT_EQ(bits[1]->GetTextId(), 6721u);
    EXPECT_EQ(bits[1]->GetAlarmType(), 4);
    for (zemStatusMask* m : bits)
        delete m;
    std::vector<zemStatusMask*> one = block->GetAlarmBits(s.Dict().FindByName("single", false));
    ASSERT_EQ(one.size(), 1u);
    delete one[0];
    EXPECT_TRUE(block->GetAlarmBits(s.Dict().FindByName("plain", false)).empty());
    const Bytes image = ImageOf(s.setup, *block);
    const size_t alarms = 16 + 4 + 3 * 154;
    EXPECT_EQ(zemGetBE32(&image[alarms]), 2u);
    EXPECT_EQ(zemGetBE32(&image[alarms + 4]) >> 16, 6102u);
    // The first alarm takes 14 bytes, 4 for number and bit count and 10 for its one bit. The
    // second is written with number 0, because the dictionary knows "many[0]" to "many[2]" but no
    // plain "many".
    EXPECT_EQ(zemGetBE32(&image[alarms + 4 + 14]) >> 16, 0u);

    // Without the text block no bits are described.
    CustomSetup bare(false, false);
    std::unique_ptr<zemCustomIdsBlock> lone(bare.New());
    lone->Alarms().push_back(Alarm("single", {{0x1, 6719, 0}}));
    EXPECT_TRUE(lone->GetAlarmBits(element).empty());
}

TEST_F(CustomIdsTest, Setup_ImageAndFileReadsRegisterOnceWithPresets)
{
    // A unit's setup with presets, texts and custom ids, read by another unit.
    CustomSetup s(true, false);
    auto* presets = static_cast<zemPresetDataBlock*>(s.setup.CreateBlock(zemMakeTag("PRST")));
    s.setup.AddBlock(presets);
    auto* texts = static_cast<zemCustomIdTextBlock*>(s.setup.CreateBlock(zemMakeTag("TEXT")));
    // The placeholder takes 6717, so that "Meter temperature" gets 6718, the number the custom id
    // refers to.
    texts->AddText("dummy");
    texts->AddText("Meter temperature");
    s.setup.AddBlock(texts);
    zemCustomIdsBlock* ids = s.New();
    ids->Entries().push_back(Entry(0, "id_meter_temp", ZEM_TYPE_DOUBLE, 6718));
    ids->RebuildIndexList();
    s.setup.AddBlock(ids);
    // A value on a built-in id, which the other unit must show after its read: the custom ids must
    // not disturb the ids that were there before.
    s.Dict().FindByName("id_tpv_cycle_time", false)->GetValue()->SetInt(25);

    uint32_t size = 0;
    // The image is handed over as a malloc buffer, so the pointer releases it with free, not
    // delete.
    std::unique_ptr<uint8_t, void (*)(void*)> image(s.setup.BuildImage(&size), &free);
    ASSERT_TRUE(image);
    const wxString path = m_dir.File("setup.zem");
    {
        FileOut out(CFileOut::Create());
        out->SetTyped(true);
        ASSERT_TRUE(out->Open(path, 1));
        ASSERT_TRUE(s.setup.WriteFile(*out));
        ASSERT_TRUE(out->Close(false));
    }

    for (bool fromFile : {false, true})
    {
        SCOPED_TRACE(fromFile ? "file" : "image");
        CustomSetup other(true, false);
        const size_t pool = other.Dict().GetIdPoolCount();
        if (fromFile)
        {
            FileIn in(CFileIn::Create());
            ASSERT_TRUE(in->OpenFile(path));
            ASSERT_TRUE(other.setup.ReadFile(*in));
            // ReadFile does not finish the job here: the id values are applied in a second step,
            // which the image path needs no separate call for.
            other.setup.ApplyIdValues();
        }
        else
        {
            // A fresh read reads every block twice: current and reference.
            other.setup.ReadTheSetup(image.get(), size, false);
            ASSERT_FALSE(other.setup.GetLastError(nullptr, nullptr));
            ASSERT_NE(other.setup.GetReferenceBlock(2), nullptr);
        }
        EXPECT_EQ(other.TopGroupsNamed("Custom IDs"), 1u);
        // One id more, even though the image path reads the block twice: the second registration
        // replaces the first.
        EXPECT_EQ(other.Dict().GetIdPoolCount(), pool + 1);
        zemIdType* custom = other.Dict().FindById(6102, 0);
        EXPECT_EQ(custom->GetUniqueName(), "id_meter_temp");
        EXPECT_EQ(custom->GetFlags() & 1, 0u);
        EXPECT_EQ(other.Dict().FindByName("id_tpv_cycle_time", false)->GetValue()->GetUShort(), 25);
        auto* read = dynamic_cast<zemCustomIdsBlock*>(other.setup.FindBlock(zemMakeTag("IDS ")));
        ASSERT_NE(read, nullptr);
        // The label is not in the IDS block itself. It is looked up in the TEXT block under 6718,
        // so this also shows that the texts were in place when the ids were registered.
        EXPECT_EQ(read->Entries()[0].id.GetLabel(), "Meter temperature");
    }
}
