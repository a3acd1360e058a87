/*
 * Checks the custom statistics block in its three forms: the binary image, the comparison of two
 * blocks and the section of a setup file. Item builds a sample in memory and ItemBytes spells out
 * the same sample as bytes, so the image test compares the block's output with an independent
 * layout. The file tests write a section and read it into a second block, where references are
 * found by id name. What such a read yields therefore depends on the ids registered in the unit at
 * that moment.
 */
#include "setup/zemCustomStatsBlock.h"
#include "zemSetupMiscFixture.h"

namespace
{
class CustomStatsTest : public zemSmallBlockFixture
{
protected:
    // Fills slots 0, 11 and 17, since OutputIndex(period, statistic) is period * 4 + statistic.
    // The other 17 outputs stay default references. ItemBytes must be changed together with these
    // three.
    static zemCustomStatItem Item(uint16_t input, uint8_t discard)
    {
        zemCustomStatItem item;
        item.input = zemIdReference(input, 0);
        item.discard = discard;
        item.outputs[zemCustomStatItem::OutputIndex(0, 0)] = zemIdReference(10, 0);
        item.outputs[zemCustomStatItem::OutputIndex(2, 3)] = zemIdReference(30, 2);
        item.outputs[zemCustomStatItem::OutputIndex(4, 1)] = zemIdReference(11, 0);
        return item;
    }
};

// The 85 bytes of Item(input, discard), written field by field.
Bytes ItemBytes(uint16_t input, uint8_t discard)
{
    Bytes b;
    zemPutBE(b, input, 2);
    zemPutBE(b, 0, 2);
    b.push_back(discard);
    // 5 bytes of input and rule plus 20 outputs of 4 bytes give 85. The zero fill stands for the
    // outputs that are not set.
    b.resize(85, 0);
    auto put = [&b](size_t at, uint16_t id, uint16_t element) {
        b[at] = uint8_t(id >> 8);
        b[at + 1] = uint8_t(id);
        b[at + 2] = uint8_t(element >> 8);
        b[at + 3] = uint8_t(element);
    };
    put(5, 10, 0);                  // minute minimum
    put(5 + 16 * 2 + 4 * 3, 30, 2); // hourly standard deviation
    put(5 + 16 * 4 + 4 * 1, 11, 0); // variable maximum
    return b;
}
} // namespace

TEST_F(CustomStatsTest, Payload_IsCountAndEightyFiveByteItems)
{
    auto block = New<zemCustomStatsBlock>("STAT");
    ASSERT_TRUE(block);
    Bytes image = ImageOf(*block);
    // A 16-byte block header and the 4-byte item count. With two items it becomes 16 + 4 + 2 * 85
    // = 190.
    EXPECT_EQ(image.size(), 20u);
    EXPECT_EQ(PayloadOf(image), (Bytes{0, 0, 0, 0}));

    block->SetItems({Item(20, 1), Item(21, 2)});
    Bytes payload = {0, 0, 0, 2};
    for (const Bytes& item : {ItemBytes(20, 1), ItemBytes(21, 2)})
        payload.insert(payload.end(), item.begin(), item.end());
    image = ImageOf(*block);
    EXPECT_EQ(image.size(), 190u);
    EXPECT_EQ(PayloadOf(image), payload);
    EXPECT_EQ(zemGetBE32(&image[8]), zemZlibCrc(payload.data(), payload.size()));

    auto back = New<zemCustomStatsBlock>("STAT");
    ASSERT_TRUE(back->ReadImage(image.data(), image.size()));
    EXPECT_TRUE(back->IsEqual(block.get()));

    // A count beyond the payload reads only the items there; unknown ids keep their numbers.
    Bytes big = payload;
    // The count now claims 268435456 items while only 170 bytes of items follow, so the reader has
    // to stop at the payload's end and not trust the count.
    zemSetBE32(&big[0], 0x10000000);
    big[4] = 0x7F; // input id 0x7F14, not in the dictionary
    const Bytes bad = ImageAround("STAT", big);
    auto bounded = New<zemCustomStatsBlock>("STAT");
    ASSERT_TRUE(bounded->ReadImage(bad.data(), bad.size()));
    ASSERT_EQ(bounded->GetItems().size(), 2u);
    EXPECT_EQ(bounded->GetItems()[0].input, zemIdReference(0x7F14, 0));

    EXPECT_EQ(block->GetName(), "Custom Stats");
    zemRecordingAuditFactory factory;
    // One record covers the whole block, although it holds two items here.
    EXPECT_EQ(block->GetAuditRecords(factory).size(), 1u);
    EXPECT_EQ(factory.texts.at(0), "Custom Stats module changed.");
}

TEST_F(CustomStatsTest, IsEqual_EveryReferenceAndTheRule)
{
    using Change = void (*)(zemCustomStatItem&);
    struct Case
    {
        const char* what;
        Change change;
    } cases[] = {
        {"input", [](zemCustomStatItem& i) { i.input = zemIdReference(21, 0); }},
        {"input element", [](zemCustomStatItem& i) { i.input = zemIdReference(20, 1); }},
        {"rule", [](zemCustomStatItem& i) { i.discard = 2; }},
        {"output element",
         [](zemCustomStatItem& i) { i.outputs[zemCustomStatItem::OutputIndex(2, 3)] = zemIdReference(30, 1); }},
        {"last output", [](zemCustomStatItem& i) { i.outputs[19] = zemIdReference(10, 0); }},
    };
    auto base = New<zemCustomStatsBlock>("STAT");
    base->SetItems({Item(20, 1)});
    for (const Case& c : cases)
    {
        // A fresh copy for every case keeps the changes from adding up, so a failure points at a
        // single field.
        auto other = New<zemCustomStatsBlock>("STAT");
        other->SetItems({Item(20, 1)});
        EXPECT_TRUE(base->IsEqual(other.get())) << c.what;
        // GetItems gives access to the stored items, so the change acts on the block itself.
        c.change(other->GetItems()[0]);
        EXPECT_FALSE(base->IsEqual(other.get())) << c.what;
    }
    // Its first item equals the only one in base, so just the number of items can tell the two
    // apart.
    auto two = New<zemCustomStatsBlock>("STAT");
    two->SetItems({Item(20, 1), Item(20, 1)});
    EXPECT_FALSE(base->IsEqual(two.get()));
}

TEST_F(CustomStatsTest, File_NamesIdsAndFollowsRegistration)
{
    m_unit.AddId(6102, "id_custom_1", ZEM_TYPE_DOUBLE);
    auto block = New<zemCustomStatsBlock>("STAT");
    zemCustomStatItem item = Item(6102, 2);
    // Slot 7 is OutputIndex(1, 3), which Item leaves empty. The custom id is thus tested both as
    // an input and as an output.
    item.outputs[7] = zemIdReference(6102, 0);
    block->SetItems({item, Item(21, 0)});

    for (int mode : {0, 1})
    {
        auto back = New<zemCustomStatsBlock>("STAT");
        ASSERT_TRUE(ReadSection(*back, WriteSection(*block, mode))) << mode;
        EXPECT_TRUE(back->IsEqual(block.get())) << mode;
    }

    // Read before the custom id is registered, its references are empty.
    const wxString path = WriteSection(*block, 1, "custom");
    // A second unit with its own dictionary, which lacks id 6102 although m_unit has it. Only the
    // references to that id are lost; the built-in ids are still found.
    zemDictSetupUnit fresh;
    zemSetupData other(&fresh);
    std::unique_ptr<zemCustomStatsBlock> early(
        static_cast<zemCustomStatsBlock*>(other.CreateBlock(zemMakeTag("STAT"))));
    early->SetSetupData(&other);
    ASSERT_TRUE(ReadSection(*early, path));
    ASSERT_EQ(early->GetItems().size(), 2u);
    EXPECT_EQ(early->GetItems()[0].input, zemIdReference());
    EXPECT_EQ(early->GetItems()[0].outputs[7], zemIdReference());
    EXPECT_EQ(early->GetItems()[0].outputs[zemCustomStatItem::OutputIndex(2, 3)], zemIdReference(30, 2));
    fresh.AddId(6102, "id_custom_1", ZEM_TYPE_DOUBLE);
    // The second read of the same file replaces the items, so the references left empty by the
    // first read are filled in.
    ASSERT_TRUE(ReadSection(*early, path));
    EXPECT_TRUE(early->IsEqual(block.get()));
}

TEST_F(CustomStatsTest, File_CountIsOnlyAHint)
{
    auto block = New<zemCustomStatsBlock>("STAT");
    block->SetItems({Item(1, 1)}); // a file read replaces the items
    // The section announces two entries but holds one. The reader must keep the single item and
    // raise no error.
    ReadHandMade(*block, [](zemFileOut& out) {
        out.WriteKeyUInt32("NUM_ENTRIES", 2);
        out.WriteKey("VAR_STAT_ITEM");
        out.WriteString("id_temp");
        out.WriteUInt8(1);
        for (int i = 0; i < 20; ++i)
            out.WriteString(i == 3 ? "id_arr[1]" : "");
    });
    EXPECT_FALSE(m_setup.GetLastError(nullptr, nullptr));
    ASSERT_EQ(block->GetItems().size(), 1u);
    EXPECT_EQ(block->GetItems()[0].input, zemIdReference(20, 0));
    EXPECT_EQ(block->GetItems()[0].outputs[3], zemIdReference(30, 1));
    // Drops any size worked out earlier, so that the next call counts the item just read: 16 + 4 +
    // 85 = 105.
    block->ResetCachedSize();
    EXPECT_EQ(block->GetCachedSize(), 105u);
}
