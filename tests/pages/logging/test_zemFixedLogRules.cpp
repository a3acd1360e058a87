/*
 * Checks how ticked status bits and previously stored triggers merge into one list, and how one
 * alarm entry becomes printable rows of name and text. Both tests feed hand-made masks to free
 * functions and compare order as well as content. The first needs no unit; the second takes a real
 * status id and its built-in bit table from a test unit.
 */
#include <gtest/gtest.h>

#include "ids/zemStatusBits.h"
#include "pages/logging/zemFixedLogRules.h"
#include "ui/statusbits/zemStatusBitModel.h"
#include "zemLoggingTestUnit.h"

namespace
{
TEST(zemFixedLogRules, Triggers_TickedBitsOfAnIdOredThenEntriesTheTreeDoesNotShow)
{
    // s1 is ticked twice, so its masks join at its first position: 0x1 | 0x10 = 0x11. The
    // predicate answers true for an id the tree shows; shownOld has no tick and is dropped, while
    // hidden is carried over.
    const zemIdReference s1(300, 0), s2(301, 2), shownOld(302, 0), hidden(9999, 0);
    zemStatusBitSelection t1(s1, 0x1), t2(s2, 0x4), t3(s1, 0x10);
    zemAlarmTrigger oldShown{shownOld, 0x8}, oldHidden{hidden, 0x20};
    const auto merged = zemMergeTriggers({&t1, &t2, &t3}, {&oldShown, &oldHidden},
                                         [&](const zemIdReference& ref) { return !(ref == hidden); });
    ASSERT_EQ(3u, merged.size());
    EXPECT_EQ(s1, merged[0].reference);
    EXPECT_EQ(0x11u, merged[0].mask);
    EXPECT_EQ(s2, merged[1].reference); // the stream keeps its element
    EXPECT_EQ(0x4u, merged[1].mask);
    EXPECT_EQ(hidden, merged[2].reference);
    EXPECT_EQ(0x20u, merged[2].mask);
    EXPECT_TRUE(zemMergeTriggers({}, {&oldShown}, [](const zemIdReference&) { return true; }).empty());
}

TEST(zemFixedLogRules, PrintedAlarmRows_DescribedBitsThenOneUnknownRow)
{
    zemLoggingTestUnit t;
    zemFCIdManager& ids = *t.unit->GetIdManager();
    // A built-in status id with at least two described bits.
    size_t count = 0;
    const zemStatusBitTable* tables = zemStatusMask::GetBuiltInTables(count);
    const zemStatusBitTable* table = nullptr;
    for (size_t i = 0; i < count && !table; ++i)
        if (tables[i].count >= 2 && !zemIdType::IsEmptyId(ids.FindById(tables[i].idNumber, 0)))
            table = &tables[i];
    ASSERT_NE(nullptr, table);
    zemIdType* status = ids.FindById(table->idNumber, 0);
    uint32_t described = 0;
    for (size_t i = 0; i < table->count; ++i)
        described |= table->rows[i].mask;
    // Finds the lowest bit no table row describes: with described 0x7 it is 0x8. The shift ends at
    // zero after the top bit.
    uint32_t uncovered = 0;
    for (uint32_t bit = 1; bit && !uncovered; bit <<= 1)
        if (!(described & bit))
            uncovered = bit;
    ASSERT_NE(0u, uncovered);
    auto text = [](uint32_t id) { return wxString::Format("T%u", id); };

    const zemAlarmTrigger entry{zemIdReference(status), table->rows[0].mask | table->rows[1].mask | uncovered};
    const auto rows = zemAlarmEntryRows(entry, ids, text);
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(status->GetFullName(), rows[0].first);
    EXPECT_EQ(text(table->rows[0].textId), rows[0].second);
    // A space in place of the name marks a further row of the same entry.
    EXPECT_EQ(" ", rows[1].first);
    EXPECT_EQ(text(table->rows[1].textId), rows[1].second);
    EXPECT_EQ(" ", rows[2].first);
    EXPECT_EQ(wxString::Format("Unknown: 0x%08X", uncovered), rows[2].second);

    // Only bits no described bit covers: one row, with the name.
    const auto unknown = zemAlarmEntryRows(zemAlarmTrigger{zemIdReference(status), uncovered}, ids, text);
    ASSERT_EQ(1u, unknown.size());
    EXPECT_EQ(status->GetFullName(), unknown[0].first);
}
} // namespace
