/*
 * Runs the custom id model against a real setup and dictionary, checking how a page's tree becomes
 * stored records and back. A test builds nodes, sets the working copy that gives each id number
 * its record position, and calls Store, which writes the records and their texts and registers the
 * ids in the dictionary. Extract goes the other way. Blocks are looked up again after a store,
 * because storing may put another block in place. Further tests cover exact block images, a setup
 * with no room, the printed report and the first edit word of each record.
 */
#include <memory>
#include <string>

#include <zlib.h>

#include <gtest/gtest.h>

#include "ids/zemFCIdManager.h"
#include "report/zemReport.h"
#include "setup/zemCustomIdModel.h"
#include "setup/zemCustomIdReport.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemCustomIdsBlock.h"
#include "setup/zemSetupData.h"
#include "zemDictionaryTestUnit.h"
#include "zemReportRows.h"
#include "zemTestSupport.h"

namespace
{
constexpr uint32_t F_BATTERY = zemCustomIdEntry::BATTERY_BACKED;
constexpr uint32_t F_START = zemCustomIdEntry::GROUP_START;
constexpr uint32_t F_END = zemCustomIdEntry::GROUP_END;
constexpr uint32_t F_ALARM = zemCustomIdEntry::ALARM;

// The page's side of a tree: id objects and alarm definitions it owns.
struct PageTree
{
    // Nodes point into ids and alarms without owning them, so the model and this tree both have to
    // live until the last Store that uses its nodes.
    explicit PageTree(zemCustomIdModel& m) : model(m) {}

    // Returns the node's index, which children pass as their parent. A group therefore has to be
    // added before anything inside it.
    int Group(const wxString& name, int parent = -1)
    {
        zemCustomIdNode node;
        node.parent = parent;
        node.group = true;
        node.groupName = name;
        nodes.push_back(node);
        return int(nodes.size()) - 1;
    }
    // The returned reference stays valid while more ids are added, since the vector holds pointers
    // and the objects themselves do not move. Each id gets an alarm object without bits, and
    // alarms.back() belongs to the id added last.
    zemIdEditType& Id(const wxString& unique, const wxString& label, int parent = -1)
    {
        ids.push_back(model.NewCustomId());
        ids.back()->SetUniqueName(unique);
        ids.back()->SetLabel(label);
        alarms.push_back(std::make_unique<zemCustomAlarm>());
        zemCustomIdNode node;
        node.parent = parent;
        node.id = ids.back().get();
        node.alarm = alarms.back().get();
        nodes.push_back(node);
        return *ids.back();
    }

    zemCustomIdModel& model;
    std::vector<zemCustomIdNode> nodes;
    std::vector<std::unique_ptr<zemIdEditType>> ids;
    std::vector<std::unique_ptr<zemCustomAlarm>> alarms;
};

class CustomIdModelTest : public testing::Test
{
protected:
    // Looks the block up on each call and gives null when the setup has none. The cast relies on
    // the tag alone to tell the block's type.
    zemCustomIdsBlock* IdsBlock() { return static_cast<zemCustomIdsBlock*>(setup.FindBlock(zemMakeTag("IDS "))); }
    zemCustomIdTextBlock* TextBlock()
    {
        return static_cast<zemCustomIdTextBlock*>(setup.FindBlock(zemMakeTag("TEXT")));
    }
    zemFCIdManager& Dict() { return *unit.manager; }
    // An unknown number gives the dictionary's none id, not a null pointer, so that is what the
    // result is compared with.
    bool Registered(uint16_t number) { return Dict().FindById(number, 0) != Dict().GetNoneId(); }

    // The order of these members matters: setup takes the address of unit, so unit has to be built
    // before it and destroyed after it.
    zemMessageRecorder boxes;
    zemDictionaryTestUnit unit{false};
    zemSetupData setup{&unit};
};

TEST_F(CustomIdModelTest, Store_RecordsOfNestedGroupsAndAlarmMasks)
{
    zemCustomIdModel model(&setup, &Dict());
    PageTree tree(model);
    // Custom IDs / Outer { a, Inner { b } }, c, Last { alarm }
    const int outer = tree.Group("Outer");
    tree.Id("cust_id_a", "A", outer);
    const int inner = tree.Group("Inner", outer);
    tree.Id("cust_id_b", "B", inner).SetElementCount(4);
    tree.Id("cust_id_c", "C");
    const int last = tree.Group("Last");
    zemIdEditType& alarm = tree.Id("cust_id_al", "Alarm", last);
    alarm.SetType(zemCustomIdModel::ALARM_TYPE);
    // Both bits are set on purpose. The stored record must carry F_ALARM alone, and bit 0 must
    // also be cleared in the page's own object.
    alarm.SetFlagBit0(true);
    alarm.SetFlagBit3(true);
    zemCustomAlarm& bits = *tree.alarms.back();
    // Three bits with the same mask 0x40 must come out as 0x1, 0x2 and 0x4.
    for (int i = 0; i < 3; ++i)
    {
        zemCustomAlarmBit bit = model.NewAlarmBit();
        bit.mask = 0x40; // masks follow the position, whatever they were
        bits.bits.push_back(bit);
    }
    // The four new ids took the numbers 6102 to 6105 at their record positions.
    model.WorkingCopy().Assign({1, 3, 6, 8});

    wxString message;
    ASSERT_TRUE(model.Store(tree.nodes, &message)) << message;
    zemCustomIdsBlock* ids = IdsBlock();
    ASSERT_TRUE(ids);
    // By position: 0 Outer, 1 a, 2 Inner, 3 b, 4 end of Inner, 5 end of Outer, 6 c, 7 Last, 8
    // alarm. The ids therefore sit at 1, 3, 6 and 8, the values given to the working copy.
    const uint32_t expected[] = {F_START, 0, F_START, 0, F_END, F_END, 0, F_START, F_ALARM};
    ASSERT_EQ(ids->Entries().size(), std::size(expected)) << "the last group has no end record";
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(ids->Entries()[i].flags, expected[i]) << i;
    EXPECT_EQ(ids->IndexList(), (std::vector<uint16_t>{1, 3, 6, 8}));
    EXPECT_FALSE(alarm.GetFlagBit0()) << "an alarm id keeps no battery bit in the page either";

    zemCustomIdTextBlock* texts = TextBlock();
    ASSERT_TRUE(texts);
    // Text number 6717 is the first of the block and holds the filler; the labels and group names
    // come after it.
    EXPECT_EQ(texts->GetText(6717), "dummy");
    EXPECT_EQ(texts->GetText(ids->Entries()[2].id.GetTextId()), "Inner");
    EXPECT_EQ(texts->GetText(ids->Entries()[3].id.GetTextId()), "B");
    EXPECT_EQ(ids->Entries()[3].id.GetElementCount(), 4u);
    EXPECT_EQ(ids->Entries()[3].GetUniqueName(), "cust_id_b");

    // All four ids came with an alarm object, but only the one flagged as an alarm is stored with
    // its bits.
    ASSERT_EQ(ids->Alarms().size(), 1u);
    ASSERT_EQ(ids->Alarms()[0].bits.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ids->Alarms()[0].bits[i].mask, 1u << i);
        EXPECT_EQ(texts->GetText(ids->Alarms()[0].bits[i].textId), "Alarm Bit");
        EXPECT_EQ(ids->Alarms()[0].bits[i].alarmType, 2u);
    }
    EXPECT_EQ(ids->Alarms()[0].GetUniqueName(), "cust_id_al");

    // Deleting the first bit moves the others down to 0x1 and 0x2.
    bits.bits.erase(bits.bits.begin());
    ASSERT_TRUE(model.Store(tree.nodes, &message));
    ASSERT_EQ(IdsBlock()->Alarms().size(), 1u);
    ASSERT_EQ(IdsBlock()->Alarms()[0].bits.size(), 2u);
    EXPECT_EQ(IdsBlock()->Alarms()[0].bits[0].mask, 0x1u);
    EXPECT_EQ(IdsBlock()->Alarms()[0].bits[1].mask, 0x2u);

    // The registration follows the tree: 6102 a, 6103 b[0..3], 6104 c, 6105 alarm.
    EXPECT_EQ(Dict().FindById(6103, 2)->GetUniqueName(), "cust_id_b[2]");
    // An array takes a single number and its elements are told apart by the second argument. The
    // alarm is thus 6105, not 6108 as it would be if the four elements of b had numbers of their
    // own.
    EXPECT_EQ(Dict().FindById(6105, 0)->GetUniqueName(), "cust_id_al");
    ASSERT_TRUE(Dict().GetCustomIdGroup());
}

namespace
{
// A block's device image as the setup writes it: header, payload, CRC filled in.
std::vector<uint8_t> BlockImage(zemSetupData& setup, zemSetupBlock& block)
{
    // The cached size has to be dropped before it is read, because the buffer is allocated from it
    // and an old value need not match the block's present content.
    block.ResetCachedSize();
    std::vector<uint8_t> image(block.GetCachedSize(), 0);
    block.WriteImage(image.data());
    setup.ResolveFixups();
    return image;
}
// Reads four bytes, most significant first. The caller makes sure that at + 3 lies within the
// image; there is no check here.
uint32_t BE32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
} // namespace

TEST_F(CustomIdModelTest, EmptyTree_IntoASetupWithoutIdsBlock_AddsBothBlocksWithOnlyTheDummyText)
{
    // Storing an empty tree used to leave a setup without 'IDS ' block as it was.
    {
        zemCustomIdModel model(&setup, &Dict());
        EXPECT_TRUE(model.Extract().nodes.empty());
        ASSERT_TRUE(model.Store({}, nullptr));
    }
    ASSERT_TRUE(IdsBlock());
    ASSERT_TRUE(TextBlock());
    EXPECT_TRUE(boxes.Boxes().empty());

    // 'IDS ': 16-byte header, u32 0 records, u32 0 alarms, u16 0 index entries.
    const std::vector<uint8_t> ids = BlockImage(setup, *IdsBlock());
    // 16 + 4 + 4 + 2 = 26 bytes. The size field at offset 4 counts the header too.
    ASSERT_EQ(ids.size(), 26u);
    EXPECT_EQ(std::string(ids.begin(), ids.begin() + 4), "IDS ");
    EXPECT_EQ(BE32(ids, 4), 26u);
    // The checksum at offset 8 covers only the payload, the 10 bytes after the header.
    EXPECT_EQ(BE32(ids, 8), uint32_t(crc32(0, ids.data() + 16, 10)));
    EXPECT_EQ(std::vector<uint8_t>(ids.begin() + 16, ids.end()), std::vector<uint8_t>(10, 0));

    // 'TEXT': header, u32 count 1, then "dummy" in 40 big-endian UTF-16 units.
    const std::vector<uint8_t> text = BlockImage(setup, *TextBlock());
    // 16 + 4 + 40 * 2 = 100 bytes, and the checksum below covers the 84 after the header. A text
    // takes its full 40 units however short it is.
    ASSERT_EQ(text.size(), 100u);
    EXPECT_EQ(std::string(text.begin(), text.begin() + 4), "TEXT");
    EXPECT_EQ(BE32(text, 4), 100u);
    EXPECT_EQ(BE32(text, 8), uint32_t(crc32(0, text.data() + 16, 84)));
    EXPECT_EQ(BE32(text, 16), 1u);
    std::vector<uint8_t> dummy(80, 0);
    // The high byte of each unit stays zero and the letter goes to the odd offset: 'd' to 1, 'u'
    // to 3, up to 'y' at 9.
    for (size_t i = 0; i < 5; ++i)
        dummy[2 * i + 1] = uint8_t("dummy"[i]);
    EXPECT_EQ(std::vector<uint8_t>(text.begin() + 20, text.end()), dummy);

    // Read back, the image gives the same blocks.
    auto back = std::unique_ptr<zemSetupBlock>(setup.CreateBlock(zemMakeTag("TEXT")));
    ASSERT_TRUE(back->ReadImage(text.data(), text.size()));
    EXPECT_TRUE(back->IsEqual(TextBlock()));
    auto idsBack = std::unique_ptr<zemSetupBlock>(setup.CreateBlock(zemMakeTag("IDS ")));
    ASSERT_TRUE(idsBack->ReadImage(ids.data(), ids.size()));
    EXPECT_TRUE(idsBack->IsEqual(IdsBlock()));
    EXPECT_TRUE(static_cast<zemCustomIdsBlock*>(idsBack.get())->Entries().empty());
}

TEST_F(CustomIdModelTest, AddMissing_PutsInTheEmptyBlocksAndTheFirstStoreNumbersByTheWorkingCopy)
{
    // The ids block added while the page is shown counts as none at the first
    // store: the page's index copy numbers the ids, not the tree order.
    zemCustomIdModel model(&setup, &Dict(), true);
    // With true as the third constructor argument, both blocks are present before any Store.
    ASSERT_TRUE(IdsBlock());
    ASSERT_TRUE(TextBlock());
    EXPECT_TRUE(IdsBlock()->Entries().empty());
    EXPECT_EQ(TextBlock()->GetTextCount(), 1u);
    EXPECT_EQ(TextBlock()->GetText(6717), "dummy");

    PageTree tree(model);
    tree.Id("cust_id_a", "A");
    tree.Id("cust_id_b", "B");
    model.WorkingCopy().Assign({1, 0}); // b was made first, then moved behind a
    ASSERT_TRUE(model.Store(tree.nodes, nullptr));
    // Slot 0 holds position 1, so b gets 6102 and a gets 6103, although a comes first in the tree.
    EXPECT_EQ(IdsBlock()->IndexList(), (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(Dict().FindById(6102, 0)->GetUniqueName(), "cust_id_b");
    EXPECT_EQ(Dict().FindById(6103, 0)->GetUniqueName(), "cust_id_a");

    // From then on the setup holds an ids block with ids: tree order.
    ASSERT_TRUE(model.Store(tree.nodes, nullptr));
    // The numbers swap here: the working copy is no longer what counts, and the id at position 0
    // gets 6102.
    EXPECT_EQ(IdsBlock()->IndexList(), (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(Dict().FindById(6102, 0)->GetUniqueName(), "cust_id_a");
}

TEST_F(CustomIdModelTest, DeletingAllIds_LeavesAnEmptyIdsBlockAndADummyText)
{
    {
        zemCustomIdModel model(&setup, &Dict());
        PageTree tree(model);
        tree.Id("cust_id_x", "X", -1);
        model.WorkingCopy().Assign({1});
        ASSERT_TRUE(model.Store(tree.nodes, nullptr));
        ASSERT_TRUE(IdsBlock());
    }
    // A second model over the stored setup plays a later visit to the page. The setup already has
    // its blocks, so this store has to empty the ids block, not add one.
    zemCustomIdModel model(&setup, &Dict());
    model.Extract();
    ASSERT_TRUE(model.Store({}, nullptr));
    ASSERT_TRUE(IdsBlock());
    ASSERT_TRUE(TextBlock());
    EXPECT_TRUE(IdsBlock()->Entries().empty());
    // A count of 1 shows that the label "X" left the text block together with its id.
    EXPECT_EQ(TextBlock()->GetTextCount(), 1u);
    EXPECT_EQ(TextBlock()->GetText(6717), "dummy");
}

TEST_F(CustomIdModelTest, EmptyTree_OnAFullSetup_LosesNothingAndSaysNothing)
{
    // Nothing the user made is dropped, so leaving the page stays quiet.
    std::vector<zemSetupBlock*> filler;
    while (true)
    {
        zemSetupBlock* block = setup.CreateBlock(zemMakeTag("STAT"));
        // Adding goes on until the setup refuses. A refused block still belongs to the caller and
        // is deleted here, while accepted ones are left to the setup.
        if (!setup.AddBlock(block))
        {
            delete block;
            break;
        }
    }
    zemCustomIdModel model(&setup, &Dict());
    wxString message;
    // Success is expected although no ids block could be added: with no ids in the tree, nothing
    // is lost. A tree with ids on a full setup has to fail instead.
    EXPECT_TRUE(model.Store({}, &message));
    EXPECT_TRUE(message.empty()) << message;
    EXPECT_FALSE(IdsBlock());
}

TEST_F(CustomIdModelTest, ExtractAfterStore_GivesTheSameTree)
{
    {
        zemCustomIdModel model(&setup, &Dict());
        PageTree tree(model);
        const int g = tree.Group("G");
        tree.Id("cust_id_x", "X", g);
        zemIdEditType& y = tree.Id("cust_id_y", "Y", g);
        y.SetFlagBit0(true);
        const int h = tree.Group("H", g);
        tree.Id("cust_id_z", "Z", h).SetFlagBit3(true);
        // This has to follow the Id call for Z directly, as back() means the alarm of the id added
        // last.
        tree.alarms.back()->bits.push_back(model.NewAlarmBit());
        model.WorkingCopy().Assign({1, 2, 4});
        ASSERT_TRUE(model.Store(tree.nodes, nullptr));
    }
    zemCustomIdModel model(&setup, &Dict());
    zemCustomIdModel::Tree tree = model.Extract();
    ASSERT_EQ(tree.nodes.size(), 5u);
    // G is node 0, and X, Y and H lie in it; Z lies in H, which is node 3. End records shape the
    // nesting and give no nodes of their own.
    const int parents[] = {-1, 0, 0, 0, 3};
    const char* names[] = {"G", "X", "Y", "H", "Z"};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(tree.nodes[i].parent, parents[i]) << i;
        EXPECT_EQ(tree.nodes[i].group ? tree.nodes[i].groupName : tree.nodes[i].id->GetLabel(), names[i]) << i;
    }
    // Numbers follow the ids and skip the groups: X is 6102, Y 6103 and Z 6104, which leaves 6105
    // as the next free one.
    EXPECT_EQ(tree.nodes[1].id->GetIdNumber(), 6102);
    EXPECT_EQ(tree.nodes[4].id->GetIdNumber(), 6104);
    EXPECT_TRUE(tree.nodes[2].id->GetFlagBit0());
    EXPECT_EQ(tree.nodes[2].id->GetUniqueName(), "cust_id_y");
    // The id stored with SetFlagBit0 must have the top bit of its 64-bit flags set after reading.
    EXPECT_EQ(tree.nodes[2].id->GetFlags() >> 63, 1u);
    ASSERT_EQ(tree.nodes[4].alarm->bits.size(), 1u);
    EXPECT_EQ(model.Texts()->GetText(tree.nodes[4].alarm->bits[0].textId), "Alarm Bit");
    EXPECT_EQ(model.GetNextNumber(), 6105);
    EXPECT_EQ(model.WorkingCopy().Entries(), (std::vector<uint16_t>{1, 2, 4}));
}

TEST_F(CustomIdModelTest, Store_LeavesNoUnregisteredIdInTheDictionary)
{
    zemCustomIdModel model(&setup, &Dict());
    PageTree tree(model);
    tree.Id("cust_id_one", "One");
    tree.Id("cust_id_two", "Two");
    tree.Id("cust_id_three", "Three");
    // The working copy grows as it does on the page, one entry for each new id, giving {0, 1, 2}.
    for (uint16_t p : {0, 1, 2})
        model.WorkingCopy().InsertId(p);
    ASSERT_TRUE(model.Store(tree.nodes, nullptr));
    ASSERT_TRUE(Registered(6104));

    // The first id leaves the tree: the others move up to 6102 and 6103.
    tree.nodes.erase(tree.nodes.begin());
    // The node and its index entry have to go together, or the working copy would describe a tree
    // that no longer exists.
    model.WorkingCopy().Remove(0, 1);
    ASSERT_TRUE(model.Store(tree.nodes, nullptr));
    EXPECT_EQ(Dict().FindById(6102, 0)->GetUniqueName(), "cust_id_two");
    EXPECT_EQ(Dict().FindById(6103, 0)->GetUniqueName(), "cust_id_three");
    EXPECT_FALSE(Registered(6104));
    EXPECT_EQ(Dict().FindByName("cust_id_one", false), Dict().GetNoneId());
    // Counts the groups with this name under the root. A second store has to replace the
    // registered group; adding another would leave the old ids reachable.
    size_t customGroups = 0;
    for (zemBaseIdType* c : Dict().GetRootGroup()->Children())
        customGroups += c->IsGroup() && c->GetName() == "Custom IDs";
    EXPECT_EQ(customGroups, 1u);
    ASSERT_TRUE(Dict().GetCustomIdGroup());
    EXPECT_EQ(Dict().GetCustomIdGroup()->Children().size(), 2u);

    // An empty tree takes every custom id out again.
    ASSERT_TRUE(model.Store({}, nullptr));
    EXPECT_FALSE(Registered(6102));
    EXPECT_EQ(Dict().FindByName("cust_id_two", false), Dict().GetNoneId());
}

TEST_F(CustomIdModelTest, StoreTwiceUnchanged_KeepsTheTextBlockAndTheNumbers)
{
    zemCustomIdModel model(&setup, &Dict());
    PageTree tree(model);
    tree.Id("cust_id_a", "A");
    tree.Id("cust_id_b", "B");
    model.WorkingCopy().InsertId(0);
    model.WorkingCopy().InsertId(1);
    ASSERT_TRUE(model.Store(tree.nodes, nullptr));
    zemCustomIdTextBlock* texts = TextBlock();
    ASSERT_TRUE(model.Store(tree.nodes, nullptr));
    // The same pointer shows that an unchanged tree does not replace the text block.
    EXPECT_EQ(TextBlock(), texts);
    // The model's texts are a copy: a read of the setup may free the block.
    ASSERT_NE(model.Texts(), texts);
    EXPECT_TRUE(model.Texts()->IsEqual(texts));
    // Unlike the texts, the ids are not copied: the model gives out the block that is in the
    // setup.
    EXPECT_EQ(model.Ids(), IdsBlock());
    EXPECT_EQ(Dict().FindById(6103, 0)->GetUniqueName(), "cust_id_b");
}

TEST_F(CustomIdModelTest, FullSetup_RefusesTheNewBlocksWithAMessage)
{
    // Fill every slot of the setup with blocks of a kind not involved here.
    for (int i = 0; i < setup.GetMaxBlocks(); ++i)
    {
        zemSetupBlock* block = setup.CreateBlock(zemMakeTag("STAT"));
        if (!setup.AddBlock(block))
        {
            delete block;
            break;
        }
    }
    // Taken after filling and before the store, so the comparison below shows that a refused store
    // adds neither of the two blocks.
    const int before = setup.CountBlocks();
    zemCustomIdModel model(&setup, &Dict());
    PageTree tree(model);
    tree.Id("cust_id_a", "A");
    wxString message;
    EXPECT_FALSE(model.Store(tree.nodes, &message));
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(setup.CountBlocks(), before);
    EXPECT_FALSE(TextBlock());
    EXPECT_FALSE(IdsBlock());
    // The refusal also has to leave the dictionary alone, or it would know an id that the setup
    // does not hold.
    EXPECT_FALSE(Registered(6102));
}
} // namespace

namespace
{
using ReportPtr = std::unique_ptr<zemReport, void (*)(zemReport*)>;

// Only typed names are checked: a name read from a setup stays as it is.
TEST_F(CustomIdModelTest, NamesFromTheSetup_AreKeptAsTheyAre)
{
    // The blocks are built by hand, as names like these cannot come from typing: the unique name
    // has '-' and a space, and the label is over the limit of 39.
    auto* texts = static_cast<zemCustomIdTextBlock*>(setup.CreateBlock(zemMakeTag("TEXT")));
    texts->AddText("dummy");
    // Forty characters, one more than typing allows.
    const wxString forty = "A label of exactly forty characters: 40!";
    ASSERT_EQ(forty.length(), 40u);
    const uint32_t label = texts->AddText(forty);
    ASSERT_TRUE(setup.AddBlock(texts));
    auto* ids = static_cast<zemCustomIdsBlock*>(setup.CreateBlock(zemMakeTag("IDS ")));
    zemCustomIdEntry entry;
    entry.SetUniqueName("cust_id_a-b c");
    entry.id.SetType(1);
    entry.id.SetTextId(label);
    entry.id.SetElementCount(1);
    ids->Entries().push_back(entry);
    // The entry was pushed straight into the list, so the index has to be built from the entries
    // before the block is used.
    ids->RebuildIndexList();
    ASSERT_TRUE(setup.AddBlock(ids));

    zemCustomIdModel model(&setup, &Dict());
    zemCustomIdModel::Tree tree = model.Extract();
    ASSERT_EQ(tree.nodes.size(), 1u);
    EXPECT_EQ(tree.nodes[0].id->GetUniqueName(), "cust_id_a-b c");
    EXPECT_EQ(tree.nodes[0].id->GetLabel(), forty);
    // Storing the extracted tree unchanged has to write both names back without cutting or
    // replacing a character.
    ASSERT_TRUE(model.Store(tree.nodes, nullptr));
    EXPECT_EQ(IdsBlock()->Entries()[0].GetUniqueName(), "cust_id_a-b c");
    EXPECT_EQ(TextBlock()->GetText(IdsBlock()->Entries()[0].id.GetTextId()), forty);
}

TEST_F(CustomIdModelTest, Print_TheStoredIdsAndAlarms)
{
    {
        // Given no report, the function makes one and returns it, and the caller has to release
        // it. Given a report, as further down, it adds its rows to that one.
        ReportPtr empty(zemPrintCustomIds(nullptr, "zemCustomIdPage", setup, nullptr), &zemReport::Delete);
        const auto rows = zemReportRows(*empty);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], std::vector<wxString>{"Non configured."});
        EXPECT_EQ(empty->GetElement(1).value, zemRS_Bold | zemRS_Underline);
    }
    zemCustomIdModel model(&setup, &Dict());
    PageTree tree(model);
    tree.Group("G");
    tree.Id("cust_id_flow", "Flow", 0).SetElementCount(4);
    tree.ids.back()->SetFlagBit0(true);
    zemIdEditType& alarm = tree.Id("cust_id_al", "Al", 0);
    alarm.SetType(zemCustomIdModel::ALARM_TYPE);
    alarm.SetFlagBit3(true);
    // Type 0 is printed as "Fault"; 9 has no name of its own and gives "None".
    for (uint32_t type : {0u, 9u})
    {
        zemCustomAlarmBit bit = model.NewAlarmBit();
        bit.alarmType = type;
        tree.alarms.back()->bits.push_back(bit);
    }
    model.WorkingCopy().Assign({1, 2});
    ASSERT_TRUE(model.Store(tree.nodes, nullptr));

    ReportPtr report(zemReport::Create(), &zemReport::Delete);
    // The added "!" marks each text fetched through the callback. In the rows below only the alarm
    // bit texts carry it, so the id labels come from elsewhere.
    zemPrintCustomIds(report.get(), "unused", setup, [&](uint32_t id) { return TextBlock()->GetText(id) + "!"; });
    const auto rows = zemReportRows(*report);
    // The group G gets no row. The alarm id is listed among the ids first and then again with its
    // bits, whose masks 0x1 and 0x2 follow their position.
    const std::vector<std::vector<wxString>> expected = {
        {"ID Name", "Unique name", "Extra Info:"},
        {"Flow", "cust_id_flow", "#6102, Double, Array Size 4, Battery backed"},
        {"Al", "cust_id_al", "#6103, Alarm ID (UINT32), Array Size 1"},
        {"Alarm ID:", "Al", ""},
        {"cust_id_al", "6103", " "},
        {"Alarms:", " ", "Alarm Bit!", "Fault", "0x1", " "},
        {" ", " ", "Alarm Bit!", "None", "0x2", " "},
        {" "},
    };
    EXPECT_EQ(rows, expected);
}
} // namespace

TEST_F(CustomIdModelTest, FirstEditWord_EveryRoadFromAnImageWritesItAsTheImageHeldIt)
{
    // Regression: the block's reader dropped the first edit word and the page
    // gave every id it showed the 28 of a new one, so leaving it changed the
    // block. An ids block as another writer leaves it: a group with an id
    // inside, whose records' first edit words (record offset 32) are not 28.
    {
        zemCustomIdModel model(&setup, &Dict());
        PageTree tree(model);
        const int group = tree.Group("Group");
        tree.Id("cust_id_a", "A", group);
        model.WorkingCopy().Assign({1});
        ASSERT_TRUE(model.Store(tree.nodes, nullptr));
    }
    // Records start after the 16-byte header and the 4-byte count, at offset 20. The edit word of
    // record r is therefore at 20 + r * 154 + 32.
    constexpr size_t RECORDS = 16 + 4, RECORD = 154, WORD = 32;
    // The first edit word of every record, group starts as "g", ids as "i".
    auto words = [&](const std::vector<uint8_t>& image) {
        wxString all;
        for (size_t r = 0; r < BE32(image, 16); ++r)
        {
            const uint32_t flags = BE32(image, RECORDS + r * RECORD);
            all += wxString::Format("%s%u ",
                                    flags & F_START ? "g"
                                    : flags & F_END ? "e"
                                                    : "i",
                                    BE32(image, RECORDS + r * RECORD + WORD));
        }
        // Trimming drops the space after the last record, so that results can be compared as whole
        // strings, such as "g0 i28" for a group and one id.
        return all.Trim();
    };
    // The second value has four different bytes, so a wrong byte order would show; zero tells a
    // kept word from one replaced by 28.
    for (const uint32_t stored : {0u, 0x0102A55Au})
    {
        SCOPED_TRACE(stored);
        std::vector<uint8_t> image = BlockImage(setup, *IdsBlock());
        for (size_t r = 0; r < BE32(image, 16); ++r)
            for (size_t i = 0; i < 4; ++i)
                image[RECORDS + r * RECORD + WORD + i] = uint8_t(stored >> (24 - 8 * i));
        // The payload was changed by hand, so the checksum has to be worked out again over
        // everything after the header and written to offset 8, high byte first.
        const uint32_t crc = uint32_t(crc32(0, image.data() + 16, uInt(image.size() - 16)));
        for (size_t i = 0; i < 4; ++i)
            image[8 + i] = uint8_t(crc >> (24 - 8 * i));
        // The same records with these words: group starts `g`, ids `i`, and
        // `added` ids behind them.
        const wxString shape = words(image);
        // The expected text is built from the records present, not fixed, because the second pass
        // starts from a block that already holds the id added in the first.
        auto with = [&](uint32_t g, uint32_t i, int more = 0) {
            wxString all;
            for (const wxString& record : wxSplit(shape, ' '))
                all += wxString::Format("%c%u ", char(record[0]), record[0] == 'g' ? g : i);
            for (int n = 0; n < more; ++n)
                all += "i28 ";
            return all.Trim();
        };
        // Makes sure that the patch reached each record before the reader is tested with the
        // image.
        ASSERT_EQ(shape, with(stored, stored));

        auto* read = static_cast<zemCustomIdsBlock*>(setup.CreateBlock(zemMakeTag("IDS ")));
        ASSERT_TRUE(read->ReadImage(image.data(), image.size()));
        // The old block is fetched before the swap, since afterwards the lookup finds the new one.
        // The setup then owns read, and the old block is deleted here.
        zemSetupBlock* was = IdsBlock();
        setup.ReplaceBlock(was, read);
        delete was;

        // What each road writes.
        const wxString written = words(BlockImage(setup, *read));
        // A clone has to carry the edit words too, so it is written out on its own and compared
        // like the original.
        std::unique_ptr<zemSetupBlock> copy(read->Clone());
        const wxString copied = words(BlockImage(setup, *copy));
        wxString left, added;
        {
            // The page shown and left: extracted, stored unchanged.
            zemCustomIdModel model(&setup, &Dict());
            zemCustomIdModel::Tree tree = model.Extract();
            ASSERT_TRUE(model.Store(tree.nodes, nullptr));
            left = words(BlockImage(setup, *IdsBlock()));
            // A new id made in the group.
            auto fresh = model.NewCustomId();
            fresh->SetLabel("New");
            zemCustomIdNode node;
            node.parent = 0;
            node.id = fresh.get();
            tree.nodes.push_back(node);
            ASSERT_TRUE(model.Store(tree.nodes, nullptr));
            added = words(BlockImage(setup, *IdsBlock()));
        }
        EXPECT_EQ(written, with(stored, stored)) << "read and written";
        EXPECT_EQ(copied, with(stored, stored)) << "copied";
        // The page writes its group starts anew, as this program always has.
        EXPECT_EQ(left, with(0, stored)) << "the page shown and left";
        // For the second value the first edit words read "g0 i16950618 i16950618 i28": the group
        // start is written as 0, the two ids already there keep their word, and only the new one
        // gets 28.
        EXPECT_EQ(added, with(0, stored, 1)) << "the page with a new id";
    }
}
