/*
 * Checks the tables that turn the bits of a status id into alarm entries. GetStatusMasks picks the
 * rows by the id's number, from a built-in table or, for a custom id, from the unit given to the
 * manager, and returns a new zemStatusMask for each. The first test goes through the raw tables;
 * the others register ids in a manager and check the masks made for them, also for ids repeated
 * per stream. The caller owns the masks, so non-empty results are passed through Take.
 */
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "ids/zemStatusBits.h"
#include "zemIdFormatFixture.h"

namespace
{
using Masks = std::vector<std::unique_ptr<zemStatusMask>>;

// Takes over the raw pointers so that the masks are deleted when the test ends, also after a
// failed ASSERT.
Masks Take(std::vector<zemStatusMask*> raw)
{
    Masks out;
    for (zemStatusMask* m : raw)
        out.emplace_back(m);
    return out;
}

// A unit that supplies alarm bits of its own through its second base, zemCustomAlarmSource. The
// mask is made with new and passes to whoever called GetStatusMasks.
class CustomUnit : public zemTextUnit, public zemCustomAlarmSource
{
public:
    std::vector<zemStatusMask*> GetAlarmBits(zemIdType* id) override
    {
        return {new zemStatusMask(id, 0x4, 6800, ZEM_ALARM_TYPE_WARNING)};
    }
};
} // namespace

TEST(zemStatusMask, BuiltInTables_CountsAndRules)
{
    size_t count = 0;
    const zemStatusBitTable* tables = zemStatusMask::GetBuiltInTables(count);
    size_t nonEmpty = 0, records = 0;
    // A set, so an id number listed in two tables would leave it smaller than count.
    std::set<uint16_t> numbers;
    for (size_t i = 0; i < count; ++i)
    {
        numbers.insert(tables[i].idNumber);
        nonEmpty += tables[i].count ? 1 : 0;
        records += tables[i].count;
        for (size_t r = 0; r < tables[i].count; ++r)
        {
            const zemStatusBitRow& row = tables[i].rows[r];
            EXPECT_NE(row.mask, 0u);
            EXPECT_GE(row.alarmType, -1);
            EXPECT_LE(row.alarmType, 3);
            EXPECT_GT(row.textId, 5400u);
            EXPECT_LE(row.textId, 6716u);
        }
    }
    EXPECT_EQ(count, 92u);
    EXPECT_EQ(numbers.size(), 92u);
    // One of the 92 tables has no rows: an id can be listed and still have no bits.
    EXPECT_EQ(nonEmpty, 91u);
    EXPECT_EQ(records, 630u);

    // Gas components: eight rows from 5588 + 8 (N - 4474) on.
    for (uint16_t n = 4474; n <= 4528; ++n)
    {
        const zemStatusBitTable* t = zemStatusMask::FindBuiltInTable(n);
        ASSERT_NE(t, nullptr) << n;
        ASSERT_EQ(t->count, 8u);
        for (size_t r = 0; r < 8; ++r)
            EXPECT_EQ(t->rows[r].textId, 5588u + 8u * (n - 4474u) + r);
        EXPECT_EQ(t->rows[4].mask, 0x10000u);
        EXPECT_EQ(t->rows[7].alarmType, ZEM_ALARM_TYPE_NON_ACCOUNTABLE);
    }
    const struct
    {
        uint16_t n;
        // The bases do not rise with the id number: 4471 starts at 5568 but 4472 at 5558. No
        // formula fits, so they are listed one by one.
        uint32_t base;
    } quantities[] = {{4469, 5538}, {4470, 5548}, {4471, 5568}, {4472, 5558}, {4473, 5578}};
    for (const auto& q : quantities)
    {
        const zemStatusBitTable* t = zemStatusMask::FindBuiltInTable(q.n);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->count, 10u);
        EXPECT_EQ(t->rows[0].textId, q.base);
        EXPECT_EQ(t->rows[9].textId, q.base + 9);
        EXPECT_EQ(t->rows[9].mask, 0x20000000u);
    }
}

TEST(zemStatusMask, GetStatusMasks_IrregularTables)
{
    zemIdRows rows;
    zemTextUnit unit;
    zemFCIdManager m(&unit);
    for (uint32_t n : {4442u, 4444u, 4448u, 4459u, 4461u, 2523u, 100u})
        m.AddId(rows.Row(n, "id_status_" + std::to_string(n), ZEM_TYPE_ULONG));

    // Null, the none and null ids, and ids without bits give an empty list rather than an error.
    EXPECT_TRUE(zemStatusMask::GetStatusMasks(nullptr).empty());
    EXPECT_TRUE(zemStatusMask::GetStatusMasks(m.GetNoneId()).empty());
    EXPECT_TRUE(zemStatusMask::GetStatusMasks(m.GetNullId()).empty());
    EXPECT_TRUE(zemStatusMask::GetStatusMasks(m.FindById(4442, 0)).empty());
    EXPECT_TRUE(zemStatusMask::GetStatusMasks(m.FindById(4461, 0)).empty());
    EXPECT_TRUE(zemStatusMask::GetStatusMasks(m.FindById(100, 0)).empty());

    Masks general = Take(zemStatusMask::GetStatusMasks(m.FindById(4444, 0)));
    ASSERT_EQ(general.size(), 13u);
    // The first two rows share text 5503 and differ in mask, so a text number alone does not
    // identify a bit.
    EXPECT_EQ(general[0]->GetTextId(), 5503u);
    EXPECT_EQ(general[1]->GetTextId(), 5503u);
    EXPECT_EQ(general[1]->GetMask(), 0x2u);
    EXPECT_EQ(general[2]->GetAlarmType(), ZEM_ALARM_TYPE_NONE);
    EXPECT_EQ(general[12]->GetMask(), 0x80000u);
    EXPECT_EQ(general[0]->GetId(), m.FindById(4444, 0));
    EXPECT_EQ(general[0]->GetWord1(), 0u);
    EXPECT_EQ(general[0]->GetStatusGroup(), nullptr);

    Masks velt = Take(zemStatusMask::GetStatusMasks(m.FindById(4448, 0)));
    ASSERT_EQ(velt.size(), 4u);
    // Text 6039 is left out, so the texts cannot be counted up from the first.
    const uint32_t veltTexts[] = {6038, 6040, 6041, 6042};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(velt[i]->GetTextId(), veltTexts[i]);

    Masks density = Take(zemStatusMask::GetStatusMasks(m.FindById(4459, 0)));
    ASSERT_EQ(density.size(), 10u);
    // Masks come in the order of the table, not of the bits: 0x4000 stands before 0x40.
    EXPECT_EQ(density[0]->GetMask(), 0x20u);
    EXPECT_EQ(density[1]->GetMask(), 0x4000u);
    EXPECT_EQ(density[2]->GetMask(), 0x40u);

    Masks sd = Take(zemStatusMask::GetStatusMasks(m.FindById(2523, 0)));
    ASSERT_EQ(sd.size(), 8u);
    EXPECT_EQ(sd[7]->GetMask(), 0x2000u);
    EXPECT_EQ(sd[7]->GetTextId(), 6305u);
    EXPECT_EQ(sd[7]->GetAlarmType(), ZEM_ALARM_TYPE_WARNING);
}

TEST(zemStatusMask, GetStatusMasks_StreamsAndCustomIds)
{
    zemIdRows rows;
    CustomUnit unit;
    zemFCIdManager m(&unit);
    m.AddGroup("Stream");
    m.AddId(rows.Row(4455, "id_sav_ca_acc_pressure", ZEM_TYPE_ULONG, 0, 4));
    m.RepeatGroup(2);
    m.AddId(rows.Row(6102, "id_custom_alarm", ZEM_TYPE_ULONG));

    // Both streams use the table of 4455, but each mask points to the id element it was asked for.
    Masks s0 = Take(zemStatusMask::GetStatusMasks(m.FindById(4455, 0)));
    Masks s1 = Take(zemStatusMask::GetStatusMasks(m.FindById(4455, 1)));
    ASSERT_EQ(s0.size(), 9u);
    ASSERT_EQ(s1.size(), 9u);
    for (size_t i = 0; i < s0.size(); ++i)
    {
        EXPECT_EQ(s0[i]->GetMask(), s1[i]->GetMask());
        EXPECT_EQ(s0[i]->GetTextId(), s1[i]->GetTextId());
        EXPECT_EQ(s0[i]->GetId(), m.FindById(4455, 0));
        EXPECT_EQ(s1[i]->GetId(), m.FindById(4455, 1));
    }

    // The manager's unit supplies this mask, so the same id number gives nothing under a plain
    // unit below.
    Masks custom = Take(zemStatusMask::GetStatusMasks(m.FindById(6102, 0)));
    ASSERT_EQ(custom.size(), 1u);
    EXPECT_EQ(custom[0]->GetTextId(), 6800u);

    // A unit without custom alarms gives no bits for custom ids.
    zemTextUnit plain;
    zemFCIdManager pm(&plain);
    pm.AddId(rows.Row(6102, "id_custom_alarm", ZEM_TYPE_ULONG));
    EXPECT_TRUE(zemStatusMask::GetStatusMasks(pm.FindById(6102, 0)).empty());
}

TEST(zemStatusMask, GetStatusMasks_AStreamOfAnIdRegisteredOnce)
{
    zemIdRows rows;
    zemTextUnit unit;
    zemFCIdManager m(&unit);
    // As the built-in table registers them: once, whatever the stream count.
    m.AddGroup("Stream");
    m.AddId(rows.Row(4455, "id_sav_ca_acc_pressure", ZEM_TYPE_ULONG, 0, 4));
    m.RepeatGroup(1);
    m.AddGroup("Min/Max");
    m.AddId(rows.Row(4457, "id_sav_ca_acc_temperature", ZEM_TYPE_ULONG, 0, 4));
    m.RepeatGroup(3);
    // This group was repeated once, so element 0 stands for all streams; 4457 has an element for
    // each of three.
    zemIdType* pressure = m.FindById(4455, 0);

    Masks plain = Take(zemStatusMask::GetStatusMasks(pressure));
    // The second argument names the stream. The masks still point to element 0, and just their
    // reference carries the 2.
    Masks third = Take(zemStatusMask::GetStatusMasks(pressure, 2));
    ASSERT_EQ(third.size(), plain.size());
    for (size_t i = 0; i < third.size(); ++i)
    {
        EXPECT_EQ(third[i]->GetId(), pressure);
        EXPECT_EQ(third[i]->GetMask(), plain[i]->GetMask());
        EXPECT_EQ(plain[i]->GetReference(), zemIdReference(4455, 0));
        EXPECT_EQ(third[i]->GetReference(), zemIdReference(4455, 2));
    }
    // An id registered per element keeps its own index.
    Masks element = Take(zemStatusMask::GetStatusMasks(m.FindById(4457, 1), 2));
    ASSERT_FALSE(element.empty());
    EXPECT_EQ(element[0]->GetReference(), zemIdReference(4457, 1));
    // A mask without an id has an empty reference.
    EXPECT_EQ(zemStatusMask(nullptr, 1, 0, 0).GetReference(), zemIdReference());
}
