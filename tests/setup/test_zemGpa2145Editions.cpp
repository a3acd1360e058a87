/*
 * Holds the gas property tables of the 1989 and 2003 editions to pinned figures and tests the fill
 * that writes an edition into a stream's ids. The first tests read the tables directly: which
 * cells an edition supplies, and whether the 1989 figures agree with one another. The factory
 * defaults are then compared with the 1989 table, and the fixture at the end applies an edition to
 * an id dictionary through a callback. Ids 748 to 1132 hold the figures, one run of components per
 * property group, with the stream as element index. An incomplete edition, as 2003 is, must be
 * refused before anything is written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "setup/zemGpa2145Editions.h"
#include "setup/zemPresetDataBlock.h"

namespace
{
// Counts the cells the edition's mask marks, whether or not a value is listed for them; for 2003
// the mask is ahead of the values.
int CountCells(zemGpaEdition edition)
{
    int cells = 0;
    for (int c = 0; c < zemGAS_COMPONENT_COUNT; ++c)
        for (int g = 0; g < zemGPA_GROUP_COUNT; ++g)
            cells += zemGpaEditionHasCell(edition, c, zemGpaGroup(g)) ? 1 : 0;
    return cells;
}

struct PinnedRow
{
    zemGpaEdition edition;
    int component;
    // Gross and net groups differ only in the case of one letter, zemGPA_Hmid against zemGPA_hmid.
    // Mass comes before volume here, while the id groups have volume first.
    double mr, gid, hmid, hvid, hmidNet, hvidNet, bi; // page column order
};

TEST(zemGpa2145EditionsTest, MasksAndPinnedRows)
{
    EXPECT_EQ(CountCells(zemGE_1989), 225);
    EXPECT_EQ(CountCells(zemGE_2003), 94);
    // 2003 supplies no net mass heating value and nothing for extended components.
    for (int c = 0; c < zemGAS_COMPONENT_COUNT; ++c)
    {
        EXPECT_FALSE(zemGpaEditionHasCell(zemGE_2003, c, zemGPA_hmid)) << c;
        // The component test sits in the loop condition, so the groups are walked only for
        // components from 22 on.
        for (int g = 0; g < zemGPA_GROUP_COUNT && c >= 22; ++g)
            EXPECT_FALSE(zemGpaEditionHasCell(zemGE_2003, c, zemGpaGroup(g))) << c;
    }
    // A zero means the edition gives no figure, as for the 2003 net mass heating value or the
    // heating values of component 19. The comparisons below are exact, so the numbers must be
    // written as the table has them.
    const PinnedRow rows[] = {
        {zemGE_1989, 0, 16.043, 0.55392, 23891, 1010, 21511, 909.4, 0.0116},
        {zemGE_1989, 1, 30.07, 1.0382, 22333, 1769.7, 20429, 1618.7, 0.0239},
        {zemGE_1989, 19, 28.0134, 0.96723, 0, 0, 0, 0, 0.0044},
        {zemGE_1989, 21, 44.01, 1.5196, 0, 0, 0, 0, 0.0197},
        {zemGE_2003, 0, 16.042, 0.55397, 23892, 1010, 0, 909, 0.0116},
        {zemGE_2003, 1, 30.069, 1.0383, 22334, 1769.7, 0, 1619, 0.0238},
        {zemGE_2003, 19, 28.013, 0.9673, 0, 0, 0, 0, 0.00442},
        {zemGE_2003, 21, 44.01, 1.5197, 0, 0, 0, 0, 0.0195},
    };
    for (const PinnedRow& r : rows)
    {
        const int c = r.component;
        EXPECT_EQ(zemGpaEditionCell(r.edition, c, zemGPA_Mr), r.mr) << r.edition << " " << c;
        EXPECT_EQ(zemGpaEditionCell(r.edition, c, zemGPA_Gid), r.gid) << r.edition << " " << c;
        EXPECT_EQ(zemGpaEditionCell(r.edition, c, zemGPA_Hmid), r.hmid) << r.edition << " " << c;
        EXPECT_EQ(zemGpaEditionCell(r.edition, c, zemGPA_Hvid), r.hvid) << r.edition << " " << c;
        EXPECT_EQ(zemGpaEditionCell(r.edition, c, zemGPA_hmid), r.hmidNet) << r.edition << " " << c;
        EXPECT_EQ(zemGpaEditionCell(r.edition, c, zemGPA_hvid), r.hvidNet) << r.edition << " " << c;
        EXPECT_EQ(zemGpaEditionCell(r.edition, c, zemGPA_bi), r.bi) << r.edition << " " << c;
    }
}

// Every value is listed once, in a cell its edition supplies, with a source;
// 1989 fills every cell of its mask, 2003 not yet.
TEST(zemGpa2145EditionsTest, ValuesFillTheMarkedCellsOnly)
{
    std::set<std::tuple<int, int, int>> seen;
    std::map<zemGpaEdition, int> counts;
    for (size_t i = 0; i < zemGpaEditionValueCount; ++i)
    {
        const zemGpaEditionValue& v = zemGpaEditionValues[i];
        EXPECT_TRUE(seen.insert({v.edition, v.component, v.group}).second) << i;
        EXPECT_TRUE(zemGpaEditionHasCell(v.edition, v.component, v.group)) << i;
        // A cell without a value reads as zero, so a listed zero could not be told from a gap.
        EXPECT_NE(v.value, 0) << i;
        EXPECT_STRNE(zemGpaSourceText(v.source), "") << i;
        ++counts[v.edition];
    }
    // These are 225 different cells, each inside a mask of 225 cells, so no marked cell is left
    // without a value.
    EXPECT_EQ(counts[zemGE_1989], 225);
    EXPECT_TRUE(zemIsGpaEditionComplete(zemGE_1989));
    EXPECT_FALSE(zemIsGpaEditionComplete(zemGE_2003));
    // The five molar masses a textbook quotes from the 2003 edition.
    EXPECT_EQ(zemGpaEditionCell(zemGE_2003, 2, zemGPA_Mr), 44.096);
    EXPECT_EQ(zemGpaEditionCell(zemGE_2003, 3, zemGPA_Mr), 58.122);
    EXPECT_EQ(zemGpaEditionCell(zemGE_2003, 4, zemGPA_Mr), 58.122);
    EXPECT_EQ(zemGpaEditionCell(zemGE_2003, 5, zemGPA_Mr), 72.149);
    EXPECT_EQ(zemGpaEditionCell(zemGE_2003, 6, zemGPA_Mr), 72.149);
}

// Regression: neopentane's molar mass read 72.015, which its own ideal
// relative density and heating values contradict. Each present row must
// agree with itself: Gid = Mr / M(air), Hm = Hv * V / Mr, net alike.
TEST(zemGpa2145EditionsTest, EveryRowOfThe1989EditionAgreesWithItself)
{
    const double airMolarMass = 28.9625, molarVolume = 379.49; // ft3/lbmol at 60 F, 14.696 psia
    for (int c = 0; c < zemGAS_COMPONENT_COUNT; ++c)
    {
        auto cell = [&](zemGpaGroup g) { return zemGpaEditionCell(zemGE_1989, c, g); };
        const double mr = cell(zemGPA_Mr);
        // A row without a molar mass is one the edition does not give, and the mass is a divisor
        // below.
        if (mr == 0)
            continue;
        // For component 0, 16.043 / 28.9625 is 0.553923 against the listed 0.55392, well within
        // the 0.02 percent allowed. A mass of 72.015 in place of 72.15 is off by 0.19 percent and
        // fails.
        EXPECT_NEAR(cell(zemGPA_Gid), mr / airMolarMass, 2e-4 * cell(zemGPA_Gid)) << c;
        for (auto pair : {std::make_pair(zemGPA_Hmid, zemGPA_Hvid), std::make_pair(zemGPA_hmid, zemGPA_hvid)})
        {
            if (cell(pair.first) != 0)
            {
                // For component 0 the gross pair gives 1010 * 379.49 / 16.043 = 23891.1 against
                // 23891, where 23.9 is allowed.
                EXPECT_NEAR(cell(pair.first), cell(pair.second) * molarVolume / mr, 1e-3 * cell(pair.first))
                    << c << " " << pair.first;
            }
        }
    }
    EXPECT_EQ(zemGpaEditionCell(zemGE_1989, 7, zemGPA_Mr), 72.15);
}

// The factory defaults are the 1989 edition, cell for cell.
TEST(zemGpa2145EditionsTest, FactoryDefaultsAreThe1989Edition)
{
    const zemPresetDefaultTable* gas = nullptr;
    // Kept in a local because gas points into it; looping over the returned vector directly would
    // leave gas dangling after the loop.
    const std::vector<zemPresetDefaultTable> tables = zemGetPresetDefaultTables();
    for (const zemPresetDefaultTable& table : tables)
        if (std::string(table.name) == "gas properties")
            gas = &table;
    ASSERT_NE(gas, nullptr);
    ASSERT_EQ(gas->count, size_t(zemGPA_ID_COUNT));
    std::set<uint16_t> numbers;
    for (size_t i = 0; i < gas->count; ++i)
    {
        const zemPresetDefault& row = gas->rows[i];
        // Undoes the id numbering, 748 + group * component count + component. With seven groups of
        // 55, id 803 has offset 55 and so is component 0 of group 1.
        const int c = (row.idNumber - 748) % zemGAS_COMPONENT_COUNT;
        const auto g = zemGpaGroup((row.idNumber - 748) / zemGAS_COMPONENT_COUNT);
        numbers.insert(row.idNumber);
        EXPECT_EQ(row.value, zemGpaEditionCell(zemGE_1989, c, g)) << row.uniqueName;
    }
    // As many different ids as rows means no id is repeated. The two ends checked next are the
    // range the fill tests below walk.
    EXPECT_EQ(numbers.size(), size_t(zemGPA_ID_COUNT));
    EXPECT_EQ(*numbers.begin(), 748);
    EXPECT_EQ(*numbers.rbegin(), 1132);
}

class zemGpaFillTest : public ::testing::Test
{
protected:
    void SetUp() override { ids.RegisterBuiltInIds(); }
    // Takes the formatted text of each id outside the gas range, at element 0, so that two
    // snapshots show whether a fill touched a neighbour. Empty ids and ids without a value are
    // left out.
    std::map<uint16_t, wxString> Others()
    {
        std::map<uint16_t, wxString> texts;
        for (uint16_t n = 1; n <= 6101; ++n)
        {
            zemIdType* id = ids.FindById(n, 0);
            if ((n < 748 || n > 1132) && !zemIdType::IsEmptyId(id) && id->GetValue())
                texts[n] = zemIdFormat::FormatValue(*id);
        }
        return texts;
    }
    // Counts at element 3 only, so it tells something just for fills of stream 3.
    int NonZero()
    {
        int count = 0;
        for (uint16_t n = 748; n <= 1132; ++n)
            count += ids.FindById(n, 3)->GetValue()->GetDouble() != 0 ? 1 : 0;
        return count;
    }
    // Writes as the page does: the id of the key, skipped when the dictionary lacks it.
    bool Apply(zemGpaEdition edition, int stream)
    {
        // The key carries the id number in its upper 16 bits and the element in the lower 16, so
        // stream 3 of id 748 is (748 << 16) | 3.
        return zemApplyGpaEdition(edition, stream, [this](uint32_t key, double value) {
            // Recorded before the lookup, so written also holds a key the dictionary lacks.
            written.push_back(key);
            zemIdType* id = ids.FindById(uint16_t(key >> 16), uint16_t(key & 0xFFFF));
            if (!zemIdType::IsEmptyId(id))
                id->GetValue()->SetDouble(value);
        });
    }
    zemFCIdManager ids;
    std::vector<uint32_t> written;
};

TEST_F(zemGpaFillTest, The1989FillSetsAll385AndNothingElse)
{
    // No id in the range starts at zero, so a cell the fill passed over would keep its old value
    // and raise the count below.
    for (uint16_t n = 748; n <= 1132; ++n)
        ids.FindById(n, 3)->GetValue()->SetDouble(n % 2 ? 1e38 : 5.5); // not set, or hand-entered
    const std::map<uint16_t, wxString> before = Others();
    ASSERT_TRUE(Apply(zemGE_1989, 3));
    // The other 160 of the 385 ids must have been overwritten with zero, not left at 1e38 or 5.5.
    EXPECT_EQ(NonZero(), 225);
    EXPECT_EQ(Others(), before);
    ASSERT_EQ(written.size(), 385u);
    // 385 calls with 385 different keys mean each id is written exactly once. The set sorts by id
    // number first, so its ends are the first and last id.
    std::set<uint32_t> keys(written.begin(), written.end());
    EXPECT_EQ(keys.size(), 385u);
    EXPECT_EQ(*keys.begin(), (748u << 16) | 3u);
    EXPECT_EQ(*keys.rbegin(), (1132u << 16) | 3u);
    for (uint32_t key : keys)
        EXPECT_EQ(key & 0xFFFFu, 3u);
    const double methane[] = {16.043, 0.55392, 1010, 23891, 909.4, 21511, 0.0116}; // id group order
    for (int g = 0; g < zemGPA_GROUP_COUNT; ++g)
        EXPECT_EQ(ids.FindById(zemGpaIdNumber(zemGpaGroup(g), 0), 3)->GetValue()->GetDouble(), methane[g]) << g;
    ASSERT_TRUE(Apply(zemGE_1989, 3));
    EXPECT_EQ(NonZero(), 225) << "filling twice is filling once";
}

TEST_F(zemGpaFillTest, AnIncomplete2003ChangesNothing)
{
    // One unset and one hand-entered value at the two ends of the range must both survive the
    // refusal.
    ids.FindById(748, 0)->GetValue()->SetDouble(1e38);
    ids.FindById(1132, 0)->GetValue()->SetDouble(4.25);
    EXPECT_FALSE(Apply(zemGE_2003, 0));
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(ids.FindById(748, 0)->GetValue()->GetDouble(), 1e38);
    EXPECT_EQ(ids.FindById(1132, 0)->GetValue()->GetDouble(), 4.25);
}
} // namespace
