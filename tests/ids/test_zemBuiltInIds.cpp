/*
 * Pins the table of built-in ids that zemFCIdManager::RegisterBuiltInIds installs to literal
 * figures: counts per column, byte offsets, flags, labels, units, choices and a few complete rows.
 * The fixture fills one manager for the whole suite and caches the ids by number, so tests reach
 * one id through Row or go through the list in s_ids. Free helpers turn that list into histograms,
 * copy zero-terminated text lists into comparable contents, and split names and labels into words.
 * The ids are shared between tests, so the test that writes selector values sets them back to 0.
 * One changed row usually moves figures in several tests, because the same ids are counted by many
 * columns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdValue.h"
#include "ids/zemTextTable.h"
#include "zemIdFormatFixture.h"
#include "zemTestSupport.h"

namespace
{
// Totals for one run of Walk. The caller starts with a fresh object and the whole recursion adds
// to it by reference, so reusing an object would add a second run to the first.
struct Tree
{
    // Counts groups met as children, so the group the walk starts from is not included.
    size_t groups = 0;
    size_t idObjects = 0;
    // Level of the deepest group, with the children of the starting group at level 1 when the walk
    // begins with depth 0. Ids do not raise it.
    size_t maxDepth = 0;
    // Groups with equal names in different places fall together here, which is why the tree test
    // expects 152 names for 665 groups.
    std::set<wxString> groupNames;
};

// Visits the children in order and descends into a group as soon as it meets it. The depth passed
// in is the level of g itself, so a child group is recorded at depth + 1. Ids are counted per
// membership: one listed in two groups would count twice.
void Walk(const zemGroupId* g, size_t depth, Tree& t)
{
    for (const zemBaseIdType* c : g->Children())
    {
        if (c->IsGroup())
        {
            ++t.groups;
            t.groupNames.insert(c->GetName());
            t.maxDepth = std::max(t.maxDepth, depth + 1);
            // The cast has no run-time check; it relies on IsGroup answering true only for
            // zemGroupId objects.
            Walk(static_cast<const zemGroupId*>(c), depth + 1, t);
        }
        else
            ++t.idObjects;
    }
}

// Looks at direct children only and returns the first group whose name matches exactly, case and
// blanks included. The result is nullptr when there is none, so callers assert on it before they
// use it.
const zemGroupId* SubGroup(const zemGroupId* g, const wxString& name)
{
    for (const zemBaseIdType* c : g->Children())
        if (c->IsGroup() && c->GetName() == name)
            return static_cast<const zemGroupId*>(c);
    return nullptr;
}

// One dictionary for the whole suite: the table is constant.
class zemBuiltInIds : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite. The loop appends id n at index n - 1, the
    // order Row depends on, so it has to start at 1 and leave no number out.
    static void SetUpTestSuite()
    {
        // The recorder must exist before registration starts, or boxes raised by it would go
        // uncounted. It lives only inside this function, so its count is copied to s_boxes for the
        // first test to check.
        zemMessageRecorder recorder;
        s_manager = new zemFCIdManager();
        s_manager->RegisterBuiltInIds();
        s_boxes = recorder.Boxes().size();
        for (uint16_t n = 1; n <= 6101; ++n)
            s_ids.push_back(s_manager->FindById(n, 0));
    }
    static void TearDownTestSuite()
    {
        // The cached pointers came from this manager, so they are dropped along with it. Clearing
        // also matters when the suite is repeated in one process: the set-up appends, and
        // leftovers would shift the index of each id.
        delete s_manager;
        s_manager = nullptr;
        s_ids.clear();
    }

    // The registered row of id n (element 0 for the Min/Max value ids).
    static zemIdType* Row(uint16_t n) { return s_ids.at(n - 1u); }

    // Static because googletest builds a new fixture object for each test, while the filled
    // manager has to outlive them until the suite is torn down.
    static zemFCIdManager* s_manager;
    // Position i holds id number i + 1, with element 0 for ids that have several elements.
    static std::vector<zemIdType*> s_ids;
    // Number of message boxes recorded while the ids were registered.
    static size_t s_boxes;
};

zemFCIdManager* zemBuiltInIds::s_manager = nullptr;
std::vector<zemIdType*> zemBuiltInIds::s_ids;
size_t zemBuiltInIds::s_boxes = 0;

// Builds a histogram of key(id). Key appears only in the return type, so callers must name it,
// while F is deduced. A missing entry starts at 0 before the increment. Values that no id has are
// absent from the map, so comparing with a complete expected map also proves that no other value
// occurs.
template <typename Key, typename F> std::map<Key, int> CountBy(const std::vector<zemIdType*>& ids, F key)
{
    std::map<Key, int> counts;
    for (zemIdType* id : ids)
        ++counts[key(id)];
    return counts;
}
} // namespace

// Establishes what the other tests build on: number n sits at position n - 1 and names are unique.
// The name check works by set size, since a repeated name would leave fewer than 6101 entries.
TEST_F(zemBuiltInIds, Registration_EveryNumberOnceInOrderWithoutWarnings)
{
    EXPECT_EQ(s_boxes, 0u);
    std::set<wxString> names;
    for (uint16_t n = 1; n <= 6101; ++n)
    {
        zemIdType* id = Row(n);
        // An assertion that stops the test, because a shifted list would make each later check in
        // the loop compare the wrong id.
        ASSERT_EQ(id->GetIdNumber(), n);
        const wxString base = id->GetBaseName();
        EXPECT_TRUE(base.StartsWith("id_")) << base;
        // find_first_not_of gives npos only when each character belongs to the listed set, so
        // blanks, brackets and markup are refused in base names.
        EXPECT_EQ(base.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"),
                  wxString::npos)
            << base;
        names.insert(base);
        // The base name carries no element index, yet the lookup must lead back to the very object
        // in the list. For the ids with 20 elements this means element 0.
        EXPECT_EQ(s_manager->FindByName(base, false), id) << base;
    }
    EXPECT_EQ(names.size(), 6101u);
    EXPECT_EQ(Row(1)->GetUniqueName(), "id_pci_string0");
    // One past the last number yields the manager's None id, not a null pointer.
    EXPECT_EQ(s_manager->FindById(6102, 0), s_manager->GetNoneId());
    // Objects rather than numbers: 6101 ids plus the further elements 1 to 19 of the twelve
    // Min/Max ids, 6101 + 19 * 12 = 6329. The tree test reaches the same sum by walking the
    // groups.
    EXPECT_EQ(s_manager->GetIdPoolCount() + s_manager->GetOverflowCount(), 6329u);
}

// Walks the whole tree for its totals, then checks which top group holds the first and last id of
// each number range, and finally the order of children where ids and sub-groups are mixed.
TEST_F(zemBuiltInIds, GroupTree_TopGroupsDepthNamesAndRepeats)
{
    Tree t;
    Walk(s_manager->GetRootGroup(), 0, t);
    // The 19 extra groups are the repeats of the "Min/Max value" group, which stands 20 times
    // under "Min/Max values". Each repeat brings 12 id objects, hence the 19 * 12 in the next
    // figure.
    EXPECT_EQ(t.groups, 646u + 19u);
    EXPECT_EQ(t.idObjects, 6101u + 19u * 12u);
    EXPECT_EQ(t.maxDepth, 8u);
    EXPECT_EQ(t.groupNames.size(), 152u);
    // Group names are kept literally: markup, quotation marks and even the trailing blank of
    // "Ultrasonic Meter " belong to the name, so a lookup has to spell them the same way.
    EXPECT_TRUE(t.groupNames.count("Gas &rho;<sub>1</sub>"));
    EXPECT_TRUE(t.groupNames.count("\"15 Minutes\""));
    EXPECT_TRUE(t.groupNames.count("Ultrasonic Meter "));

    const zemGroupId* root = s_manager->GetRootGroup();
    // Stops the test on a different number of top groups, because the code below indexes the
    // children from 0 to 3 without looking again.
    ASSERT_EQ(root->Children().size(), 4u);
    // The ranges join without gaps: 1214 is followed by 1215, 5044 by 5045 and 5149 by 5150, up to
    // the last id 6101. Array order is also the expected order of the children under the root.
    const struct
    {
        const char* name;
        uint16_t first, last;
    } tops[] = {{"Preset", 1, 1214}, {"Active", 1215, 5044}, {"Local", 5045, 5149}, {"Totals", 5150, 6101}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(root->Children()[i]->GetName(), tops[i].name);
        // Only the two ends of each range are searched, not the ids between them.
        for (uint16_t n : {tops[i].first, tops[i].last})
        {
            // The top group of an id: walk up by membership.
            const zemGroupId* top = static_cast<const zemGroupId*>(root->Children()[i]);
            // A depth-first search with its own stack instead of recursion. The order of visits
            // does not matter, since only membership is asked and ids are compared by address. The
            // search ends after the group in which the id turned up.
            std::vector<const zemGroupId*> stack{top};
            bool found = false;
            while (!stack.empty() && !found)
            {
                const zemGroupId* g = stack.back();
                stack.pop_back();
                for (const zemBaseIdType* c : g->Children())
                {
                    if (c->IsGroup())
                        stack.push_back(static_cast<const zemGroupId*>(c));
                    else if (c == Row(n))
                        found = true;
                }
            }
            EXPECT_TRUE(found) << tops[i].name << " " << n;
        }
    }

    const zemGroupId* active = static_cast<const zemGroupId*>(root->Children()[1]);
    const zemGroupId* minMax = SubGroup(active, "Min/Max values");
    ASSERT_NE(minMax, nullptr);
    // One group per element of the Min/Max record, matching the element count of 20 that the
    // column test expects for twelve ids.
    ASSERT_EQ(minMax->Children().size(), 20u);
    for (const zemBaseIdType* c : minMax->Children())
        EXPECT_EQ(c->GetName(), "Min/Max value");
    const zemGroupId* stream = SubGroup(static_cast<const zemGroupId*>(root->Children()[0]), "Stream");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Children().front(), Row(67)); // direct id before the sub-groups
    const zemGroupId* gc = SubGroup(active, "Gas Chromatograph");
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->Children().back(), Row(2584)); // direct ids after the sub-groups
}

// Each map lists all values of a column with the number of ids that have them, so its counts add
// up to 6101. Several figures are tied together by arithmetic, and a change to one id should move
// them in step.
TEST_F(zemBuiltInIds, Columns_CountsPerValue)
{
    // The extra parentheses around both arguments are required: the preprocessor would otherwise
    // split EXPECT_EQ at the commas inside the template arguments and the braces.
    EXPECT_EQ((CountBy<int>(s_ids, [](zemIdType* id) { return int(id->GetType()); })), (std::map<int, int>{{1, 4483},
                                                                                                           {2, 83},
                                                                                                           {4, 847},
                                                                                                           {5, 549},
                                                                                                           {7, 20},
                                                                                                           {8, 25},
                                                                                                           {9, 22},
                                                                                                           {10, 2},
                                                                                                           {12, 22},
                                                                                                           {14, 26},
                                                                                                           {15, 2},
                                                                                                           {17, 20}}));
    EXPECT_EQ((CountBy<wxString>(s_ids, [](zemIdType* id) { return id->GetDataArea(); })),
              (std::map<wxString, int>{
                  {"battery_data", 2808}, {"active_data", 1974}, {"preset_data", 1214}, {"local_data", 105}}));
    EXPECT_EQ((CountBy<wxString>(s_ids, [](zemIdType* id) { return id->GetDimensionName(); })),
              (std::map<wxString, int>{{"MAX_STREAMS", 4508}, {"1", 1581}, {"NO_MINMAX_IDS", 12}}));
    // The strides split up the dimension counts above. 1658 + 1604 + 1148 + 98 = 4508 are the
    // MAX_STREAMS ids, stride 108 belongs to the 12 NO_MINMAX_IDS ids, and the 1581 single ids
    // have stride 0.
    EXPECT_EQ((CountBy<int>(s_ids, [](zemIdType* id) { return int(id->GetStride()); })),
              (std::map<int, int>{{10030, 1658}, {13032, 1604}, {8460, 1148}, {198, 98}, {108, 12}, {0, 1581}}));
    EXPECT_EQ((CountBy<int>(s_ids, [](zemIdType* id) { return int(id->GetElementCount()); })),
              (std::map<int, int>{{1, 6089}, {20, 12}}));
    EXPECT_EQ((CountBy<int>(s_ids, [](zemIdType* id) { return int(id->GetDisplayWords()->fieldWidth); })),
              (std::map<int, int>{{10, 5119}, {13, 952}, {15, 30}}));
    // Sizes follow from the types. For example the 4485 ids of 8 bytes are the 4483 of type 1 and
    // the 2 of type 10, and the 20 ids of 80 bytes are the strings of type 17.
    EXPECT_EQ((CountBy<int>(s_ids, [](zemIdType* id) { return int(id->GetSize()); })),
              (std::map<int, int>{{8, 4485}, {2, 867}, {4, 705}, {12, 22}, {80, 20}, {6, 2}}));

    EXPECT_EQ((CountBy<int>(s_ids, [](zemIdType* id) { return int(id->GetDisplayWords()->decimals); })),
              (std::map<int, int>{{5, 4465}, {4, 1137}, {0, 495}, {8, 4}}));
    // Display formats by type; doubles show as plain, with status or as totals.
    std::map<std::pair<int, int>, int> formats;
    // Doubles are left out here because their format also depends on status and totals; the loop
    // further down checks them one by one. The remaining pairs must still add up per type, as in
    // 92 + 1 + 754 = 847 for type 4.
    for (zemIdType* id : s_ids)
        if (id->GetType() != ZEM_TYPE_DOUBLE)
            ++formats[{id->GetType(), int(id->GetDisplayWords()->displayFormat)}];
    // Five 16-bit ids whose pages offer their choices show as choices (the
    // table's figures, as before: 97 plain, 749 choices).
    EXPECT_EQ(formats, (std::map<std::pair<int, int>, int>{{{2, 6}, 83},
                                                           {{4, 1}, 92},
                                                           {{4, 3}, 1},
                                                           {{4, 14}, 754},
                                                           {{5, 1}, 3},
                                                           {{5, 2}, 62},
                                                           {{5, 13}, 484},
                                                           {{7, 4}, 20},
                                                           {{8, 5}, 20},
                                                           {{8, 22}, 2},
                                                           {{8, 23}, 3},
                                                           {{9, 12}, 22},
                                                           {{10, 10}, 2},
                                                           {{12, 16}, 22},
                                                           {{14, 18}, 26},
                                                           {{15, 19}, 2},
                                                           {{17, 21}, 20}}));
    for (zemIdType* id : s_ids)
    {
        const zemDisplayWords* d = id->GetDisplayWords();
        if (id->GetType() == ZEM_TYPE_DOUBLE)
        {
            EXPECT_TRUE(d->displayFormat >= 7 && d->displayFormat <= 9) << id->GetUniqueName();
            // Comparing two bools states an equivalence: a double has format 9 exactly when its
            // field is 13 wide.
            EXPECT_EQ(d->displayFormat == 9, id->GetDisplayWords()->fieldWidth == 13) << id->GetUniqueName();
        }
        // Format 8 shows one status id, named by exactly one kind-2 rule.
        int statusRules = 0;
        // A rule list ends at the first entry of kind 0 and may be missing altogether, in which
        // case the id simply has no status rule.
        for (const zemUnitRule* r = d->unitRules; r && r->kind != 0; ++r)
        {
            if (r->kind == 2)
            {
                ++statusRules;
                // The value of a kind-2 rule is an id number. It has to resolve to a registered
                // id, since an unknown number would give the None id.
                EXPECT_FALSE(zemIdType::IsEmptyId(s_manager->FindById(uint16_t(r->value), 0)));
            }
        }
        // Applied to ids of each type, not just doubles: kind-2 rules may appear only with format
        // 8, and then exactly once. So the 343 kind-2 rules counted in the rule list test are also
        // the number of ids with format 8.
        EXPECT_EQ(statusRules, d->displayFormat == 8 ? 1 : 0) << id->GetUniqueName();
        if (d->unitTable)
        {
            // A selectable unit and a fixed unit exclude each other: an id with a unit table has
            // no unit text of its own.
            EXPECT_EQ(d->unitTextId, 0u);
        }
    }

    const uint64_t areaBits[] = {0x1, 0x2, 0x4, 0x8};
    // The figures add up to 6099. Ids 5145 and 5146, which have no flag at all, make up the
    // difference to 6101; that is also why the third figure is 103 although local_data holds 105
    // ids.
    const int perBit[] = {1214, 3830, 103, 952};
    for (size_t b = 0; b < 4; ++b)
        EXPECT_EQ(std::count_if(s_ids.begin(), s_ids.end(),
                                [&](zemIdType* id) { return (id->GetFlags() & areaBits[b]) != 0; }),
                  perBit[b]);
    EXPECT_EQ(Row(5145)->GetFlags(), 0u);
    EXPECT_EQ(Row(5146)->GetFlags(), 0u);
    for (zemIdType* id : s_ids)
    {
        EXPECT_EQ(id->GetDisplayWords()->displayWord2, 20u);
        EXPECT_EQ(id->GetEditWords().word[2], 0u);
        EXPECT_EQ(id->GetEditWords().word[3], 0u);
        // The size stored in the row has to agree with the size the manager gives for the type, so
        // changing an id's type also changes the space it takes in its area.
        EXPECT_EQ(id->GetSize(), zemFCIdManager::SizeOfType(id->GetType()));
        // Per-stream ids carry their area's stride; single ids none.
        EXPECT_EQ(id->GetDimensionName() == "1", id->GetStride() == 0) << id->GetUniqueName();
    }
}

// Collects the bytes each id occupies as half-open intervals per data area. It checks first that
// an interval lies in a permitted range, then that no two meet, and for preset_data also that
// nothing but the known gaps stays unused.
TEST_F(zemBuiltInIds, Offsets_InsideTheirRangesAndNeverOverlapping)
{
    // Half-open: first belongs to the range, end is the first byte after it.
    struct Range
    {
        uint32_t first, end;
    };
    // Per area, the ranges for single ids and Min/Max elements come first, those for per-stream
    // ids second. Each stream range is exactly one stride long: 10050 - 20 = 10030, 13032 - 0 =
    // 13032, 8502 - 42 = 8460 and 200 - 2 = 198. A changed stride therefore has to be carried into
    // these limits.
    const std::map<wxString, std::pair<std::vector<Range>, std::vector<Range>>> ranges = {
        {"active_data", {{{0, 20}, {10050, 11340}}, {{20, 10050}}}},
        {"battery_data", {{{13032, 13080}, {30600, 45920}, {13092, 13188}}, {{0, 13032}}}},
        {"preset_data", {{{0, 34}, {8502, 10260}}, {{42, 8502}}}},
        {"local_data", {{{0, 2}, {200, 226}}, {{2, 200}}}},
    };
    std::map<wxString, std::vector<std::pair<uint32_t, uint32_t>>> used;
    for (zemIdType* id : s_ids)
    {
        // at() throws for an area that is not in the map, so an id with an unexpected area name
        // fails the test instead of being passed over.
        const auto& r = ranges.at(id->GetDataArea());
        const auto& list = id->GetDimensionName() == "MAX_STREAMS" ? r.second : r.first;
        const uint32_t first = id->GetOffset(), end = first + id->GetSize();
        // The whole id has to fit inside one range. Two neighbouring ranges that each hold part of
        // it are not enough.
        EXPECT_TRUE(
            std::any_of(list.begin(), list.end(), [&](const Range& x) { return x.first <= first && end <= x.end; }))
            << id->GetUniqueName() << " at " << first;
        used[id->GetDataArea()].push_back({first, end});
    }
    // The 19 copies of the Min/Max value record.
    for (uint16_t n = 1228; n <= 1239; ++n)
        for (uint16_t e = 1; e < 20; ++e)
        {
            zemIdType* id = s_manager->FindById(n, e);
            // An element number beyond the last falls back to element 0. Without this check such a
            // fallback would enter the interval of element 0 again and show up as a puzzling
            // overlap.
            ASSERT_EQ(id->GetElementIndex(), e);
            used["battery_data"].push_back({id->GetOffset(), id->GetOffset() + id->GetSize()});
        }
    for (auto& [area, list] : used)
    {
        // Sorting by start makes the check of neighbours sufficient: when each interval ends no
        // later than the next one begins, no two intervals anywhere in the list can overlap.
        // Touching is allowed, because the end is exclusive.
        std::sort(list.begin(), list.end());
        for (size_t i = 1; i < list.size(); ++i)
            EXPECT_LE(list[i - 1].second, list[i].first) << area << " at " << list[i].first;
    }

    // The preset payload: every byte an id's except 34-41 and 348-367.
    std::vector<int> cover(10260, 0);
    // Counts how many ids claim each byte, so the comparison below can tell an unused byte (0)
    // from a doubly used one (2 or more).
    for (auto [first, end] : used["preset_data"])
        for (uint32_t b = first; b < end; ++b)
            ++cover[b];
    // The two gaps hold 8 + 20 = 28 bytes, which leaves 10260 - 28 = 10232 covered bytes. The
    // preset types give the same sum: 1034 * 8 + 140 * 2 + 20 * 4 + 20 * 80 = 10232.
    for (uint32_t b = 0; b < cover.size(); ++b)
        EXPECT_EQ(cover[b], ((b >= 34 && b < 42) || (b >= 348 && b < 368)) ? 0 : 1) << "byte " << b;
}

// Fixes the byte positions of selected preset fields, so that an inserted or resized id cannot
// silently move the rest. The offsets confirm each other: 20 strings of 80 bytes run from 8578 to
// 10178, where id_minmax_id0 starts, and its 20 slots of 4 bytes end at 10258, where the last
// field begins.
TEST_F(zemBuiltInIds, PresetLayout_FixedFields)
{
    const struct
    {
        const char* name;
        uint32_t offset;
        uint16_t type;
    } fields[] = {
        {"id_tpv_unit_type", 0, 4},           {"id_tpv_num_streams", 2, 4},        {"id_tpv_cycle_time", 4, 4},
        {"id_tpv_contract_time", 6, 4},       {"id_tpv_ctr_rolover", 8, 1},        {"id_tpv_pmm_low_flow", 16, 4},
        {"id_tpv_pmm_restore_preset", 28, 4}, {"id_tpv_energy_input_type", 30, 4}, {"id_tpv_energy_input_scale", 32, 4},
        {"id_spv_stream_type", 42, 4},        {"id_cpv_a_split_type", 8502, 4},    {"id_cpv_a_split_code", 8504, 4},
        {"id_cpv_a_C2_percent", 8506, 1},     {"id_cpv_a_C10_percent", 8570, 1},   {"id_pci_string0", 8578, 17},
        {"id_pci_string19", 10098, 17},       {"id_minmax_id0", 10178, 12},        {"id_minmax_id19", 10254, 12},
        {"id_Meter_Stats_Period", 10258, 4},
    };
    for (const auto& f : fields)
    {
        zemIdType* id = s_manager->FindByName(f.name, false);
        // Stops before the comparisons, since an unknown name yields an empty id whose columns
        // would only produce misleading failures.
        ASSERT_FALSE(zemIdType::IsEmptyId(id)) << f.name;
        EXPECT_EQ(id->GetOffset(), f.offset) << f.name;
        EXPECT_EQ(id->GetType(), f.type) << f.name;
        EXPECT_EQ(id->GetDataArea(), "preset_data");
    }
    // Works by position: ids 1 to 1214 are the first 1214 entries of the list.
    std::vector<zemIdType*> preset(s_ids.begin(), s_ids.begin() + 1214);
    EXPECT_EQ((CountBy<int>(preset, [](zemIdType* id) { return int(id->GetType()); })),
              (std::map<int, int>{{1, 1034}, {4, 140}, {12, 20}, {17, 20}}));
}

// Compares whole rows for a handful of ids of different types and areas, where the other tests
// only count values per column. Afterwards it follows the pointers of three of them to their
// choice texts, unit tables and rules.
TEST_F(zemBuiltInIds, TellingRows_AllColumns)
{
    const struct
    {
        uint16_t number;
        const char* name;
        uint16_t type;
        // label is the number of the label text, and edit1 and edit2 are the first two edit words.
        // The other two edit words are 0 for each id and are covered by the column test.
        uint32_t count, stride, label, offset, format, width, decimals, edit1, edit2;
        uint64_t flags;
        const char* dimension;
        const char* display;
        const char* area;
        uint32_t size;
    } rows[] = {
        {1, "id_pci_string0", 17, 1, 0, 6616, 8578, 21, 10, 5, 0x80000001, 1, 0x02010001, "1", "Preset Custom string 1",
         "preset_data", 80},
        {62, "id_tpv_contract_time", 4, 1, 0, 366, 6, 14, 10, 5, 0x80000001, 23, 0x04010001, "1", "Contract Time",
         "preset_data", 2},
        {127, "id_spv_pressure_num_sensors", 4, 1, 8460, 1242, 146, 14, 10, 5, 0x80000001, 4, 0x06038001, "MAX_STREAMS",
         "Number of pressure sensors", "preset_data", 2},
        {2840, "id_sav_pressure_input1", 1, 1, 10030, 1262, 4506, 8, 10, 5, 0, 0, 0x02039002, "MAX_STREAMS",
         "Pressure sensor 1 uncorrected value", "active_data", 8},
        {1228, "id_min_id_ch[0]", 1, 20, 108, 6656, 13092, 7, 10, 5, 0, 0, 0x10002038002ull, "NO_MINMAX_IDS",
         "Minimum value ID current hour", "battery_data", 8},
        {2524, "id_Ethernet1_ipaddress", 14, 1, 0, 6306, 10464, 18, 15, 0, 0, 0, 0x02038002, "1",
         "Ethernet1 IP address", "active_data", 4},
        {5150, "id_sbv_metric_ctr_pos_mmV_line", 1, 1, 13032, 4354, 4776, 9, 13, 4, 0, 0, 0x0531000002079008ull,
         "MAX_STREAMS", "Stream uncorrected volume flow positive maintenance counter", "battery_data", 8},
        {1215, "id_rtc_current_time", 10, 1, 0, 1, 10592, 10, 15, 0, 0x20, 0, 0x8000000002038002ull, "1",
         "Current system time", "active_data", 8},
    };
    for (const auto& r : rows)
    {
        // Adds the row's name to failure messages, since the comparisons below print only the two
        // differing values.
        SCOPED_TRACE(r.name);
        zemIdType* id = Row(r.number);
        // The unique name includes the element index for ids with several elements, as in
        // "id_min_id_ch[0]", and equals the base name for the others shown here.
        EXPECT_EQ(id->GetUniqueName(), r.name);
        EXPECT_EQ(id->GetType(), r.type);
        EXPECT_EQ(id->GetElementCount(), r.count);
        EXPECT_EQ(id->GetStride(), r.stride);
        EXPECT_EQ(id->GetTextId(), r.label);
        EXPECT_EQ(id->GetOffset(), r.offset);
        const zemDisplayWords* d = id->GetDisplayWords();
        EXPECT_EQ(d->displayFormat, r.format);
        EXPECT_EQ(d->displayWord2, 20u);
        EXPECT_EQ(d->fieldWidth, r.width);
        EXPECT_EQ(d->decimals, r.decimals);
        EXPECT_EQ(d->unitTextId, 0u);
        EXPECT_EQ(id->GetEditWords().word[0], r.edit1);
        EXPECT_EQ(id->GetEditWords().word[1], r.edit2);
        EXPECT_EQ(id->GetFlags(), r.flags);
        EXPECT_EQ(id->GetDimensionName(), r.dimension);
        EXPECT_EQ(id->GetDisplayName(), r.display);
        EXPECT_EQ(id->GetDataArea(), r.area);
        EXPECT_EQ(id->GetSize(), r.size);
    }

    const zemDisplayWords* contract = Row(62)->GetDisplayWords();
    ASSERT_NE(contract->choiceTexts, nullptr);
    // The 24 choices use consecutive text numbers, 372 to 395, and the list is closed by a 0 that
    // is not a choice.
    for (uint32_t i = 0; i < 24; ++i)
        EXPECT_EQ(contract->choiceTexts[i], 372 + i);
    EXPECT_EQ(contract->choiceTexts[24], 0u);

    const zemDisplayWords* pressure = Row(2840)->GetDisplayWords();
    ASSERT_NE(pressure->unitTable, nullptr);
    // A unit table is an array of row pointers closed by a null pointer, and each row is a list of
    // text numbers closed by 0. This table has a row of six units and a row of two.
    const std::vector<uint32_t> row0(pressure->unitTable[0], pressure->unitTable[0] + 6);
    EXPECT_EQ(row0, (std::vector<uint32_t>{332, 335, 336, 337, 338, 334}));
    EXPECT_EQ(pressure->unitTable[0][6], 0u);
    EXPECT_EQ(pressure->unitTable[1][0], 339u);
    EXPECT_EQ(pressure->unitTable[1][1], 340u);
    EXPECT_EQ(pressure->unitTable[2], nullptr);
    const zemUnitRule* rule = pressure->unitRules;
    ASSERT_NE(rule, nullptr);
    // The closing entry {0, 0} is compared as well. The two kind-1 rules belong to the rows by
    // order: 1162 picks from the first row and 1163 from the second.
    const std::vector<std::pair<int, int>> rules = {{2, 2839}, {3, 2842}, {1, 1162}, {1, 1163}, {0, 0}};
    for (size_t i = 0; i < rules.size(); ++i)
        EXPECT_EQ(std::make_pair(int(rule[i].kind), int(rule[i].value)), rules[i]);
    const zemDisplayWords* total = Row(5150)->GetDisplayWords();
    ASSERT_NE(total->unitRules, nullptr);
    EXPECT_EQ(total->unitRules[0].kind, 1);
    EXPECT_EQ(total->unitRules[0].value, 1180);
    // Dereferences the first row of the total's table directly, which only works because an id
    // with a kind-1 rule also has a unit table.
    EXPECT_EQ(total->unitTable[0][0], 131u);
}

// Shows how numbers, names and element indexes resolve to objects, including element indexes that
// an id does not have.
TEST_F(zemBuiltInIds, Lookups_ElementsOfTheMinMaxRecordAndStreamIds)
{
    zemIdType* e5 = s_manager->FindById(1228, 5);
    EXPECT_EQ(e5->GetUniqueName(), "id_min_id_ch[5]");
    // An element lies its index times the stride behind element 0: 13092 + 5 * 108 = 13632.
    EXPECT_EQ(e5->GetOffset(), 13092u + 5u * 108u);
    // Elements run from 0 to 19, so 20 is one too many, and the lookup answers with element 0
    // instead of an empty id.
    EXPECT_EQ(s_manager->FindById(1228, 20), Row(1228));
    // A name without brackets stands for element 0, whose own unique name does carry "[0]".
    EXPECT_EQ(s_manager->FindByName("id_min_id_ch", false), Row(1228));
    EXPECT_EQ(Row(1228)->GetUniqueName(), "id_min_id_ch[0]");
    EXPECT_EQ(s_manager->FindByName("id_max_id_pm[19]", false), s_manager->FindById(1239, 19));
    // For an id with a single element the element argument makes no difference.
    EXPECT_EQ(s_manager->FindById(2840, 3), Row(2840));

    std::set<zemIdType*> elements;
    for (uint16_t n = 1228; n <= 1239; ++n)
        for (uint16_t e = 0; e < 20; ++e)
            elements.insert(s_manager->FindByName(wxString::Format("%s[%d]", Row(n)->GetBaseName(), int(e)), false));
    // 12 ids with 20 elements each give 240 different objects. Names that were not found would all
    // yield the same None id and shrink the set, and the next check excludes even a single one.
    EXPECT_EQ(elements.size(), 240u);
    EXPECT_FALSE(elements.count(s_manager->GetNoneId()));
}

namespace
{
// Counts the entries before the closing 0. The pointer must not be null and the list must have its
// 0, as nothing else stops the loop. An empty list gives 0.
template <typename T> size_t ZeroTerminatedLength(const T* p)
{
    size_t n = 0;
    while (p[n] != 0)
        ++n;
    return n;
}

// The content of a unit table: its rows of text ids.
std::vector<std::vector<uint32_t>> UnitTableContent(const uint32_t* const* table)
{
    std::vector<std::vector<uint32_t>> rows;
    // The rows are copied, so two tables at different addresses compare equal when they hold the
    // same texts. The loop depends on the null pointer after the last row.
    for (; *table; ++table)
        rows.emplace_back(*table, *table + ZeroTerminatedLength(*table));
    return rows;
}

// Works on its own copy, so the caller's vector keeps its order. An ascending sort through reverse
// iterators leaves the largest value in front.
std::vector<int> SortedDescending(std::vector<int> v)
{
    std::sort(v.rbegin(), v.rend());
    return v;
}

// How many ids the contents serve in all, and how many each serves, most first.
template <class Contents> std::pair<int, std::vector<int>> Uses(const Contents& contents)
{
    // Expects a map from some content to the number of ids that have it. Only the counts are used,
    // so the result says how evenly the contents are spread but not which content has which count.
    int ids = 0;
    std::vector<int> uses;
    for (const auto& c : contents)
    {
        ids += c.second;
        uses.push_back(c.second);
    }
    return {ids, SortedDescending(uses)};
}
} // namespace

// Counts how many ids share a label text and how many have the same fixed unit. These are totals
// over the table; whether a label or unit suits its id is checked in later tests.
TEST_F(zemBuiltInIds, LabelTextsAndFixedUnits_CountsOfTheTable)
{
    const auto labels = CountBy<uint32_t>(s_ids, [](zemIdType* id) { return id->GetTextId(); });
    // Labels name the id's own quantity, so more ids share one (the figures
    // of the table give 5,187, 609 and 8); the labels the setup pages show
    // took texts of their own (before them: 4,839, 731 and 20), and the
    // labels that named another quantity or component took their id's own
    // (before: 4,976, 790 and 19); the families the unit's texts spell by rule
    // (averages, alarm words, flow rates, increments, run times) took the text
    // spelt from their names, so that no two ids of a folder read alike
    // (before: 4,965, 789 and 19).
    EXPECT_EQ(labels.size(), 5190u);
    // Maps are sorted by key, so the first and last entries are the smallest and largest text
    // number in use. A smallest key of 1 also proves that no id has label number 0.
    EXPECT_EQ(labels.begin()->first, 1u);
    EXPECT_EQ(labels.rbegin()->first, 6674u);
    int shared = 0, most = 0;
    for (const auto& l : labels)
    {
        // The comparison adds 1 for a text that several ids share. With 649 shared texts among
        // 5190, the other 4541 label one id each, and the remaining 1560 ids divide the shared
        // ones.
        shared += l.second > 1;
        most = std::max(most, l.second);
    }
    EXPECT_EQ(shared, 649);
    EXPECT_EQ(most, 7);

    const auto units = CountBy<uint32_t>(s_ids, [](zemIdType* id) { return id->GetDisplayWords()->unitTextId; });
    // Fixed units only where the name says the quantity (the table's figures:
    // 3,549 without, 167 units, 1,045 "%", 296 "m/s", 69 "kg/m3"), and where
    // a setup page names the id's unit or says it has none (before: 3,697
    // without, 22 units, 1,065 "%", 295 "m/s").
    EXPECT_EQ(units.at(0), 3712);
    // The 23 unit texts plus the entry for 0, which collects the ids without a fixed unit.
    EXPECT_EQ(units.size(), 23u + 1u);
    const std::pair<uint32_t, int> mostUsed[] = {{305, 1047}, {300, 504}, {128, 296}, {2961, 110},
                                                 {2969, 110}, {301, 40},  {303, 55},  {350, 55}};
    // at() throws when no id uses the text, so a vanished unit fails the test instead of being
    // read as 0.
    for (const auto& u : mostUsed)
        EXPECT_EQ(units.at(u.first), u.second) << u.first;
    for (const auto& u : units)
    {
        const bool listed = std::any_of(std::begin(mostUsed), std::end(mostUsed),
                                        [&](const std::pair<uint32_t, int>& m) { return m.first == u.first; });
        // Entry 0 is skipped because it means no fixed unit. For the units not listed this sets
        // only an upper limit, so small shifts among the rare ones are caught by the number of
        // units, not here.
        if (u.first != 0 && !listed)
        {
            EXPECT_LE(u.second, 55) << u.first << " is more common than the listed units";
        }
    }
}

// Counts the unit tables twice, by address and by content, and checks that the rules of an id name
// a fitting number of selectors. The set of selector ids found on the way must match the expected
// numbers exactly.
TEST_F(zemBuiltInIds, UnitTables_UsesContentsAndSelectors)
{
    // Keyed by address while contents is keyed by the texts. The figures differ, 57 arrays against
    // 54 contents, because some contents are stored more than once.
    std::map<const uint32_t* const*, int> tables;
    std::map<std::vector<std::vector<uint32_t>>, int> contents;
    std::set<int> selectors;
    for (zemIdType* id : s_ids)
    {
        const zemDisplayWords* d = id->GetDisplayWords();
        if (!d->unitTable)
            continue;
        ++tables[d->unitTable];
        ++contents[UnitTableContent(d->unitTable)];
        // Must stop here: the loop below reads the first rule without asking whether the list
        // exists.
        ASSERT_NE(d->unitRules, nullptr) << id->GetUniqueName() << " has a unit table but no rules";
        int kind1 = 0;
        for (const zemUnitRule* r = d->unitRules; r->kind != 0; ++r)
            if (r->kind == 1)
            {
                ++kind1;
                selectors.insert(r->value);
            }
        // One selector per row, or one for a table whose second row never changes.
        const size_t rows = UnitTableContent(d->unitTable).size();
        // Either each row has its selector, or a table with two rows has just one. A kind-1 rule
        // finds its row by order, so a missing rule can only concern the second row.
        EXPECT_TRUE(kind1 == int(rows) || (rows == 2 && kind1 == 1)) << id->GetUniqueName();
    }
    const auto [ids, uses] = Uses(contents);
    // Every id measuring a selectable quantity has its table (the table's
    // figures give 1,672 ids; density 111, temperature 65, pressure 33 + 31 + 1).
    // Four ids whose pages name a fixed unit and the twenty correction points
    // that have none left theirs (before: 1,716 ids; 26 on m3/hr or ft3/hr,
    // two on kg/kmol or lbs/kmol, no table of one id), and so did the counter
    // rollover limit, which has no unit (before: 1,692 ids, 234 on m3).
    EXPECT_EQ(ids, 1691);
    EXPECT_EQ(tables.size(), 57u);
    EXPECT_EQ(contents.size(), 54u);
    std::vector<int> expectedUses = {233, 228, 164, 110, 76, 76, 76, 76, 76, 76, 76, 44, 40, 36, 34, 34, 21,
                                     21,  20,  20,  9,   9,  9,  9,  7,  7,  7,  7,  7,  7,  7,  7,  4};
    // Pads the list, which up to here spells out 33 counts, to 50 entries with 17 threes. The four
    // counts added next bring it to 54, one per content, and the whole list adds up to the 1691
    // ids.
    expectedUses.resize(50, 3);
    expectedUses.insert(expectedUses.end(), {2, 2, 2, 1});
    EXPECT_EQ(uses, expectedUses);
    std::set<int> expected = {70, 1160};
    // The run from 1161 to 1214 holds 54 numbers, of which 1164, 1166 to 1168, 1176 and 1198 are
    // left out. The remaining 48 with 70 and 1160 make 50 selectors, the number the selector test
    // finds as well.
    for (int n = 1161; n <= 1214; ++n)
        if (n != 1164 && (n < 1166 || n > 1168) && n != 1176 && n != 1198)
            expected.insert(n);
    EXPECT_EQ(selectors, expected);
    for (int s : selectors)
        EXPECT_EQ(Row(uint16_t(s))->GetDataArea(), "preset_data") << s;
}

// Does for choice lists what the previous test does for unit tables, then names one id for each
// different list together with its length.
TEST_F(zemBuiltInIds, ChoiceLists_UsesContentsAndExamples)
{
    // Again by address and by content: 81 arrays hold 65 different lists.
    std::map<const uint32_t*, int> lists;
    std::map<std::vector<uint32_t>, int> contents;
    for (zemIdType* id : s_ids)
    {
        const uint32_t* c = id->GetDisplayWords()->choiceTexts;
        if (!c)
            continue;
        ++lists[c];
        ++contents[std::vector<uint32_t>(c, c + ZeroTerminatedLength(c))];
    }
    const auto [ids, uses] = Uses(contents);
    // The stream pages name the choices of their selectors and switches:
    // 37 ids left the status list for them, and the two HART unit
    // corrections gained "No", "Yes" (the table's figures, as before:
    // 1,085 ids; 602, 165, 111, 15, 14, 14, 12, 8, 8, 8, 8, 6, 6, 5 ...).
    EXPECT_EQ(ids, 1087);
    EXPECT_EQ(lists.size(), 81u); // one list per content and top group for the most used
    EXPECT_EQ(contents.size(), 65u);
    std::vector<int> expectedUses = {565, 165, 125, 15, 15, 14, 14, 12, 11, 8, 8, 8, 7, 7, 5, 5, 5, 5, 4,
                                     4,   4,   4,   4,  4,  4,  4,  4,  4,  4, 3, 3, 3, 3, 3, 2, 2, 2};
    // 37 counts are written out and 28 ones follow, one entry for each of the 65 contents.
    // Together they add up to the 1087 ids that have choices.
    expectedUses.resize(65, 1);
    EXPECT_EQ(uses, expectedUses);

    // One id of each list with the number of values the list names.
    const std::pair<const char*, size_t> examples[] = {{"id_sav_pressure_display_status1", 3},
                                                       {"id_sav_gas_used_val_C1H4", 8},
                                                       {"id_tpv_pmm_low_flow", 2},
                                                       {"id_hardware_digital_output_state", 2},
                                                       {"id_sav_pressure_status1", 3},
                                                       {"id_sav_rd_used_val_rd", 9},
                                                       {"id_tpv_energy_input_scale", 5},
                                                       {"id_spv_pressure_selection0", 5},
                                                       {"id_sav_pressure_lgv", 5},
                                                       {"id_sav_metric_line_density_serial_density", 4},
                                                       {"id_sav_metric_base_density_AGA8_density", 3},
                                                       {"id_spv_base_density_select0", 4},
                                                       {"id_spv_rd_select0_rd", 8},
                                                       {"id_spv_rho_air_select", 3},
                                                       {"id_spv_line_density_z_factor_table_x_samples", 10},
                                                       {"id_spv_metric_volume_sec_unit", 5},
                                                       {"id_spv_metric_std_volume_sec_unit", 5},
                                                       {"id_spv_metric_mass_sec_unit", 5},
                                                       {"id_spv_metric_co2_sec_unit", 5},
                                                       {"id_spv_imperial_volume_sec_unit", 5},
                                                       {"id_spv_imperial_std_volume_sec_unit", 5},
                                                       {"id_spv_imperial_mass_sec_unit", 5},
                                                       {"id_spv_imperial_co2_sec_unit", 5},
                                                       {"id_cav_a_abb8000_analysis", 2},
                                                       {"id_sav_metric_line_density_used", 6},
                                                       {"id_sav_metric_molar_mass_used", 3},
                                                       {"id_spv_line_density_select0", 6},
                                                       {"id_spv_rd_in_error_rd", 2},
                                                       {"id_spv_gas_select0_gas", 7},
                                                       {"id_spv_te_measurement", 3},
                                                       {"id_hardware_io_hart1_xmtr1_sfd_mfr_id", 200},
                                                       {"id_tpv_energy_input_type", 3},
                                                       {"id_spv_usm_units", 2},
                                                       {"id_spv_pressure_num_sensors", 2},
                                                       {"id_spv_line_density_z_factor_combustion", 6},
                                                       {"id_spv_rd_average_select_rd", 5},
                                                       {"id_cav_a_d2551_analyser", 3},
                                                       {"id_cpv_a_split_type", 8},
                                                       {"id_tpv_pmm_use_outputs", 3},
                                                       {"id_tpv_unit_type", 1},
                                                       {"id_tpv_cycle_time", 4},
                                                       {"id_tpv_contract_time", 24},
                                                       {"id_spv_stream_type", 2},
                                                       {"id_spv_usm_type", 2},
                                                       {"id_spv_usm_paths", 6},
                                                       {"id_spv_usm_RQM850_expansion", 2},
                                                       {"id_spv_flow_lin_setting", 20},
                                                       {"id_spv_flow_lin_type", 2},
                                                       {"id_spv_line_density_z_factor_select", 10},
                                                       {"id_spv_base_density_zn_factor_select", 11},
                                                       {"id_spv_rd_ref_temp", 3},
                                                       {"id_spv_hx_required_value_hx", 4},
                                                       {"id_spv_hx_ref_temp", 4},
                                                       {"id_spv_gas_average_select_gas", 4},
                                                       {"id_spv_normalise", 3},
                                                       {"id_spv_molar_mass_select", 3},
                                                       {"id_spv_density_unit", 2},
                                                       {"id_spv_pressure_unit", 6},
                                                       {"id_spv_abs_gau", 2},
                                                       {"id_spv_temperature_unit", 3},
                                                       {"id_spv_energy_input_type", 4},
                                                       {"id_spv_imperial_energy_calc_type", 1},
                                                       {"id_hardware_digital_output_function", 3},
                                                       {"id_cav_a_current_state", 3},
                                                       {"id_cav_a_last_read", 13}};
    std::set<std::vector<uint32_t>> seen;
    for (const auto& e : examples)
    {
        zemIdType* id = s_manager->FindByName(e.first, false);
        ASSERT_FALSE(zemIdType::IsEmptyId(id)) << e.first;
        const uint32_t* c = id->GetDisplayWords()->choiceTexts;
        // Stops the test because the length function would read through a null pointer.
        ASSERT_NE(c, nullptr) << e.first;
        EXPECT_EQ(ZeroTerminatedLength(c), e.second) << e.first;
        seen.insert(std::vector<uint32_t>(c, c + ZeroTerminatedLength(c)));
    }
    // 65 examples with 65 different lists, the same number as the contents counted above, so no
    // list is without an example. A new list needs both a new count and a new example.
    EXPECT_EQ(seen.size(), 65u) << "every example shows a list of its own";
    // Unit selectors name the units of their rows, value for value.
    EXPECT_EQ(Row(1162)->GetDisplayWords()->choiceTexts[0], Row(2840)->GetDisplayWords()->unitTable[0][0]);
    // The second choice of selector 1163 and the second unit of row 1 have the same text number,
    // 340. The match goes by position, because the selector's value is the index into the row.
    EXPECT_EQ(Row(1163)->GetDisplayWords()->choiceTexts[1], Row(2840)->GetDisplayWords()->unitTable[1][1]);
}

// Describes the rule lists by their entries, by the kinds they contain and by the order of those
// kinds.
TEST_F(zemBuiltInIds, RuleLists_KindsAndCombinations)
{
    std::map<std::vector<std::pair<int, int>>, int> lists;
    std::map<std::string, int> combos;
    std::map<int, int> kinds;
    int ids = 0;
    for (zemIdType* id : s_ids)
    {
        const zemUnitRule* r = id->GetDisplayWords()->unitRules;
        if (!r)
            continue;
        ++ids;
        std::vector<std::pair<int, int>> list;
        // One digit per rule in list order, so "32" and "23" are different combinations. A digit
        // is enough because the kinds are checked to lie between 1 and 3.
        std::string combo;
        for (; r->kind != 0; ++r)
        {
            list.emplace_back(r->kind, r->value);
            combo += char('0' + r->kind);
            ++kinds[r->kind];
            EXPECT_TRUE(r->kind >= 1 && r->kind <= 3) << id->GetUniqueName();
        }
        ++lists[list];
        ++combos[combo];
    }
    // Kind-1 rules follow the unit tables (the table's figures: 1,981 ids,
    // 338 lists, 2,059 kind-1 pairs, {1} 1,279, {1, 1} 359, {3, 2} 169); the
    // ids with a fixed unit or none from their pages have none (before: 1,953
    // ids, 2,112 pairs, {1} 1,243; and before the counter rollover limit lost
    // its table: 1,929 ids, 2,088 pairs, {1} 1,219).
    EXPECT_EQ(ids, 1928);
    EXPECT_EQ(lists.size(), 343u);
    // The 343 rules of kind 2 are spread over as many ids, since an id has at most one of them.
    // That this equals the number of different lists above is a coincidence of the figures.
    EXPECT_EQ(kinds, (std::map<int, int>{{1, 2087}, {2, 343}, {3, 210}}));
    const std::pair<const char*, int> named[] = {{"1", 1218}, {"11", 367},  {"32", 97}, {"2", 121},
                                                 {"23", 19},  {"3211", 18}, {"211", 8}};
    // Starts from all ids with rules and takes away the seven named combinations, which cover 1848
    // of 1928 and leave 80. As 263 of the 343 kind-2 rules fall on the named ones, each of the 80
    // contains such a rule.
    int others = ids;
    for (const auto& c : named)
    {
        // The index operator adds a missing combination with count 0, so a failure reports 0 found
        // and the test goes on.
        EXPECT_EQ(combos[c.first], c.second) << c.first;
        others -= c.second;
    }
    EXPECT_EQ(others, 80);
}

// Counts the first two edit words and their combinations, then looks at the display names. The
// column test already requires the third and fourth words to be 0.
TEST_F(zemBuiltInIds, EditWordsAndDisplayNames_CountsOfTheTable)
{
    EXPECT_EQ((CountBy<uint32_t>(s_ids, [](zemIdType* id) { return id->GetEditWords().word[0]; })),
              (std::map<uint32_t, int>{{0, 4789},
                                       {0x14, 705},
                                       {0x1C, 296},
                                       {0x80000001u, 256},
                                       {0x1E, 49},
                                       {0x16, 4},
                                       {0x20, 1},
                                       {0x80000004u, 1}}));
    // Holds only ids whose second word is not 0, keyed by both words. The counts with the choice
    // word add up to 256, the same as its count in the map above, so each id with that first word
    // has a second one too.
    std::map<std::pair<uint32_t, uint32_t>, int> second;
    for (zemIdType* id : s_ids)
        if (id->GetEditWords().word[1] != 0)
            ++second[{id->GetEditWords().word[0], id->GetEditWords().word[1]}];
    const uint32_t choice = 0x80000001u;
    EXPECT_EQ(second, (std::map<std::pair<uint32_t, uint32_t>, int>{{{choice, 1}, 144},
                                                                    {{choice, 12}, 48},
                                                                    {{choice, 2}, 26},
                                                                    {{choice, 6}, 13},
                                                                    {{choice, 10}, 7},
                                                                    {{choice, 3}, 4},
                                                                    {{choice, 4}, 4},
                                                                    {{choice, 9}, 4},
                                                                    {{choice, 8}, 3},
                                                                    {{choice, 20}, 2},
                                                                    {{choice, 23}, 1},
                                                                    {{0x80000004u, 255}, 1}}));
    for (zemIdType* id : s_ids)
    {
        if (id->GetType() == ZEM_TYPE_STRING)
        {
            // A one-way rule: strings have this edit word, but most ids with it are not strings,
            // as there are 20 strings and 256 such words.
            EXPECT_EQ(id->GetEditWords().word[0], choice) << id->GetUniqueName();
        }
    }

    int marked = 0;
    for (zemIdType* id : s_ids)
    {
        const wxString name = id->GetDisplayName();
        EXPECT_FALSE(name.empty()) << id->GetUniqueName();
        // Counts a name once even when it contains both characters, because the combined condition
        // adds at most 1.
        marked += name.Find('&') != wxNOT_FOUND || name.Find('<') != wxNOT_FOUND;
    }
    // The tool tips of the density pages read in words ("Line density keypad
    // value"), not after their group "Gas &rho;<sub>1</sub>" (the table's
    // figure, as before: 52), and the base density alarm words keep the names
    // of their alarm tables ("Live Base density accountable alarm"; before: 37).
    EXPECT_EQ(marked, 35);
}

// Counts the ids per flag bit and compares the complete map, so a bit that is not listed must be
// clear on each id. Then it ties some of the bits to particular ids or to the dimension.
TEST_F(zemBuiltInIds, Flags_IdsPerBit)
{
    // Bits that lists, trees and pages select by; no other bit is set.
    const std::map<int, int> perBit = {
        {0, 1214},  {1, 3830},  {2, 103},   {3, 952},   {8, 22},    {9, 22},   {10, 25},  {11, 21},
        {12, 1627}, {13, 112},  {15, 5726}, {16, 5772}, {17, 5730}, {18, 612}, {19, 532}, {20, 465},
        {24, 8},    {25, 5715}, {26, 1274}, {31, 2},    {32, 29},   {33, 29},  {39, 14},  {40, 32},
        {48, 793},  {52, 3417}, {53, 3720}, {54, 3060}, {55, 3051}, {56, 366}, {57, 178}, {58, 559},
        {59, 178},  {60, 1},    {62, 18},   {63, 289}}; // bit 60: the table's figure is 2
    std::map<int, int> counted;
    for (zemIdType* id : s_ids)
        for (int b = 0; b < 64; ++b)
            if ((id->GetFlags() >> b) & 1u)
                ++counted[b];
    EXPECT_EQ(counted, perBit);

    // Unit and selector conversions and stream kinds as the pages use them.
    const uint16_t converting[] = {60, 65, 1160, 1161, 1162, 1163, 1164, 1165};
    // The mask is bit 24. The map above expects that bit on 8 ids and this list has 8 numbers, so
    // together the two checks allow it on no other id.
    for (uint16_t n : converting)
        EXPECT_NE(Row(n)->GetFlags() & 0x1000000u, 0u) << n;
    EXPECT_NE(Row(1215)->GetFlags() & 0x8000000000000000ull, 0u);
    // Stream-kind bits on ids outside the streams: the chromatograph ids and
    // the unit type and cycle time of the station.
    const uint64_t streamKinds[] = {1ull << 52, 1ull << 53, 1ull << 54, 1ull << 55};
    // For each of bits 52 to 55 the same number, 47, of ids that carry the bit without being
    // per-stream ids.
    for (uint64_t bit : streamKinds)
        EXPECT_EQ(std::count_if(s_ids.begin(), s_ids.end(),
                                [&](zemIdType* id) {
                                    return (id->GetFlags() & bit) != 0 && id->GetDimensionName() != "MAX_STREAMS";
                                }),
                  47)
            << std::hex << bit;
    for (zemIdType* id : s_ids)
    {
        // The map above allows this bit on a single id; here that id must be a per-stream one.
        if ((id->GetFlags() & (1ull << 60)) != 0)
        {
            EXPECT_EQ(id->GetDimensionName(), "MAX_STREAMS") << id->GetUniqueName();
        }
    }
}

// Splits the 64 flag bits into two words and looks at complete values, where the previous test
// looks at single bits. This catches bits that change together in a way the counts per bit would
// hide.
TEST_F(zemBuiltInIds, Flags_ValuesOfEachHalf)
{
    std::map<uint32_t, int> low, high;
    for (zemIdType* id : s_ids)
    {
        // The cast keeps the lower 32 bits and the shift brings down the upper ones. For id 5150
        // with flags 0x0531000002079008 the low word is 0x02079008 and the high word 0x05310000.
        ++low[uint32_t(id->GetFlags())];
        ++high[uint32_t(id->GetFlags() >> 32)];
    }
    EXPECT_EQ(low.size(), 25u);
    EXPECT_EQ(high.size(), 29u);
    // Returns the n most frequent values as pairs of count and value. n must not exceed the number
    // of different values, since resize would then append pairs of zeros.
    auto mostCommon = [](const std::map<uint32_t, int>& counts, size_t n) {
        std::vector<std::pair<int, uint32_t>> byCount;
        for (const auto& c : counts)
            byCount.emplace_back(c.second, c.first);
        // Equal counts are ordered by value so that the result is fixed: 0x02079008 and 0x020B9008
        // both occur 476 times and have to appear in this order.
        std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        byCount.resize(n);
        return byCount;
    };
    const std::vector<std::pair<int, uint32_t>> expectedLow = {{2245, 0x02038002}, {1158, 0x06038001},
                                                               {675, 0x02039002},  {476, 0x02079008},
                                                               {476, 0x020B9008},  {415, 0x02138002}};
    // The unit type and cycle time no longer need two streams (the table's figure is 2,653).
    const std::vector<std::pair<int, uint32_t>> expectedHigh = {
        {2655, 0x00F00000}, {2167, 0}, {220, 0x00F10000}, {191, 0x04210000}};
    EXPECT_EQ(mostCommon(low, 6), expectedLow);
    // The most common high word, 0x00F00000, is exactly the four bits 52 to 55 of the full flags,
    // which the previous test examines one by one. The second most common is 0, for ids with
    // nothing in the upper half.
    EXPECT_EQ(mostCommon(high, 4), expectedHigh);
    // The next value of each half is rarer than the last one named.
    EXPECT_LT(mostCommon(low, 7).back().first, 415);
    // The list of the four most frequent values stays unambiguous only while the fifth is strictly
    // rarer.
    EXPECT_LT(mostCommon(high, 5).back().first, 191);
}

// Resolves text numbers to the texts a user reads and compares whole lists and tables, so a list
// with the right length but wrong entries is noticed.
TEST_F(zemBuiltInIds, UnitAndChoiceTexts_ReadAsTheUnitShowsThem)
{
    zemTextTable texts;
    // Joins the texts of a zero-terminated list with bars. The first entry gets no bar in front,
    // recognised by its address, so even an empty text in first place keeps its position visible.
    auto join = [&](const uint32_t* row) {
        wxString s;
        for (const uint32_t* t = row; *t; ++t)
            s << (t == row ? "" : "|") << texts.GetText(*t);
        return s;
    };
    auto choices = [&](const char* name) {
        // Works only for names that exist and have choices, which holds for the names used below;
        // nothing is checked on the way.
        return join(s_manager->FindByName(name, false)->GetDisplayWords()->choiceTexts);
    };
    const std::pair<const char*, const char*> lists[] = {
        {"id_spv_line_density_z_factor_combustion", "0 / 0|15 / 0|15 / 15|25 / 0|25 / 15|25 / 20"},
        {"id_cpv_a_split_type", "C2+|C3+|C4+|C5+|C6+|C7+|C8+|C9+"},
        {"id_spv_usm_paths", "1 Path|2 Path|3 Path|4 Path|5 Path|6 Path"},
        {"id_spv_hx_ref_temp", "0&deg;C|15&deg;C|20&deg;C|25&deg;C"},
        {"id_spv_hx_required_value_hx",
         "Use HS<sub>volume</sub>|Use HI<sub>volume</sub>|Use HS<sub>mass</sub>|Use HI<sub>mass</sub>"},
        {"id_spv_rd_in_error_rd", "Use other data|Ignore other data"},
        {"id_spv_normalise", "None|100%|Raw GC Data"},
        {"id_hardware_digital_output_function", "Off|Alarm|State"},
        {"id_sav_gas_used_val_C1H4", "None|Keypad|GC A|MOD|LGV|Last Hr Avg|Last Day Avg|Calc"},
    };
    for (const auto& l : lists)
        EXPECT_EQ(choices(l.first), wxString::FromUTF8(l.second)) << l.first;

    // Unit tables by their last row: the energy prefix row starts with the
    // text table's one empty text.
    std::map<wxString, std::set<wxString>> tables;
    // Groups the unit tables by the text of their last row. Each entry collects the complete
    // readings of the tables that end this way, so the checks below can demand that there is only
    // one.
    for (zemIdType* id : s_ids)
    {
        const uint32_t* const* t = id->GetDisplayWords()->unitTable;
        if (!t)
            continue;
        wxString rows;
        // Declared outside the loop because it is needed afterwards: it stops on the closing null
        // pointer, so row[-1] is the last row. This needs a table with at least one row.
        const uint32_t* const* row = t;
        for (; *row; ++row)
            rows << (row == t ? "" : " / ") << join(*row);
        tables[join(row[-1])].insert(rows);
    }
    const std::pair<const char*, const char*> units[] = {
        {"J|Wh|cal", "|k|M|G|T / J|Wh|cal"},
        {"cal/sec", ""},
        {"J/day|Wh/day|cal/day", "|k|M|G|T / J/day|Wh/day|cal/day"},
        {"kg/kmol|lbs/kmol", "kg/kmol|lbs/kmol"},
        {".a|.g", "bar|kPa|kg/cm<sup>2</sup>|psi|MPa|Pa / .a|.g"},
        {"ft<sup>3</sup>|kft<sup>3</sup>|Mft<sup>3</sup>|Gft<sup>3</sup>|Tft<sup>3</sup>",
         "ft<sup>3</sup>|kft<sup>3</sup>|Mft<sup>3</sup>|Gft<sup>3</sup>|Tft<sup>3</sup>"},
    };
    for (const auto& u : units)
    {
        const wxString last = wxString::FromUTF8(u.first);
        // When no reading is expected, the check is turned round: no table may end with this row
        // at all.
        if (!*u.second)
        {
            EXPECT_EQ(tables.count(last), 0u) << u.first;
            continue;
        }
        ASSERT_EQ(tables.count(last), 1u) << u.first;
        // The set must hold exactly this one reading. A second table with the same last row but
        // different rows before it would fail here.
        EXPECT_EQ(tables[last], std::set<wxString>{wxString::FromUTF8(u.second)}) << u.first;
    }

    // The HART maker list: one entry per code, the first reserved.
    const uint32_t* hart =
        s_manager->FindByName("id_hardware_io_hart1_xmtr1_sfd_mfr_id", false)->GetDisplayWords()->choiceTexts;
    // Counts how many codes show the same text. The expected counts add up to 200, the length that
    // the choice list test requires for this id, so no code is left without a text.
    std::map<wxString, int> makers;
    for (const uint32_t* t = hart; *t; ++t)
        ++makers[texts.GetText(*t)];
    EXPECT_EQ(texts.GetText(hart[0]), "Reserved");
    const std::map<wxString, int> expectedMakers = {{"Reserved", 1},     {"Daniel Industries", 1}, {"ABB", 3},
                                                    {"Micro Motion", 1}, {"Rosemount", 1},         {"Siemens", 1},
                                                    {"Yamatake", 1},     {"Yokogawa", 1},          {"Panametrics", 1},
                                                    {"QUELMA", 1},       {"TORVA KORLUN", 1},      {"Unknown", 187}};
    EXPECT_EQ(makers, expectedMakers);
    int hartIds = 0;
    // Compares addresses, so only ids that use this very array count, not ids with an equal copy.
    // The three found must be manufacturer ids by name.
    for (zemIdType* id : s_ids)
        if (id->GetDisplayWords()->choiceTexts == hart)
        {
            ++hartIds;
            EXPECT_NE(id->GetUniqueName().Find("_mfr_id"), wxNOT_FOUND) << id->GetUniqueName();
        }
    EXPECT_EQ(hartIds, 3);
}

namespace
{
// Copies a zero-terminated list so that its size and entries can be used with bounds known. It has
// the same needs as the length function: a pointer that is not null and a closing 0.
std::vector<uint32_t> Texts(const uint32_t* list)
{
    return std::vector<uint32_t>(list, list + ZeroTerminatedLength(list));
}

// How a selector's choice names the unit text it picks from a row: the
// choice is the unit itself (the start of "m3/hr" for "m3"), a scale or an
// energy kind, or the measuring system.
bool ChoiceNamesUnit(const wxString& choice, const wxString& unit)
{
    // Covers choices whose wording is not the beginning of the unit text. Static, so it is built
    // once although the function runs for each unit of each row. "Metric" fits "kg/kmol" but not
    // "lbs/kmol".
    static const std::map<wxString, std::set<wxString>> named = {
        {"Std", {""}},
        {"Kilo", {"k"}},
        {"Mega", {"M"}},
        {"Giga", {"G"}},
        {"Tera", {"T"}},
        {"Joules", {"J", "J/sec", "J/hr", "J/day", "J/m<sup>3</sup>", "J/kg"}},
        {"Watts", {"Wh", "Wh/sec", "Wh/hr", "Wh/day", "Wh/m<sup>3</sup>", "Wh/kg"}},
        {"Calories", {"cal", "cal/sec", "cal/hr", "cal/day", "cal/m<sup>3</sup>", "cal/kg"}},
        {"BTUs", {"BTU", "BTU/sec", "BTU/hr", "BTU/day", "BTU/ft<sup>3</sup>"}},
        {"Metric", {"m<sup>3</sup>/hr", "m/s", "m", "kg/kmol"}},
        {"Imperial", {"ft<sup>3</sup>/hr", "ft/s", "ft", "lbs/kmol"}},
    };
    // A choice listed in the table is judged by the table alone; the comparison of beginnings is
    // only for choices it does not mention.
    const auto it = named.find(choice);
    if (it != named.end())
        return it->second.count(unit) != 0;
    // The choice has to open the unit text, so "bar" would fit "bar". An empty choice is refused
    // first, because each string starts with the empty one.
    return !choice.empty() && unit.StartsWith(choice);
}
} // namespace

// Follows each kind-1 rule to its selector id and lays the selector's choices beside the units of
// the row it picks from. A choice and a unit at the same position must mean the same thing, or the
// displayed unit would not be the one the user selected.
TEST_F(zemBuiltInIds, UnitSelectors_ChoicesNameTheUnitsOfTheRowsTheyPick)
{
    // 34 selectors offered {N/A, OK, ALM}, and rule lists named selectors of
    // other quantities (pressure units on gas composition limits).
    zemTextTable texts;
    std::set<uint16_t> selectors;
    for (zemIdType* id : s_ids)
    {
        const zemDisplayWords* d = id->GetDisplayWords();
        // Advances with kind-1 rules only, so rules of other kinds in between do not disturb which
        // selector belongs to which row.
        size_t row = 0;
        for (const zemUnitRule* r = d->unitRules; r && r->kind != 0; ++r)
        {
            if (r->kind != 1)
                continue;
            SCOPED_TRACE(id->GetUniqueName() + " row " + std::to_string(row));
            ASSERT_NE(d->unitTable, nullptr);
            // The null pointer that closes the table catches a surplus selector. Rows are visited
            // one after another, so the test stops there and never reads past it.
            ASSERT_NE(d->unitTable[row], nullptr) << "more selectors than rows";
            zemIdType* selector = Row(uint16_t(r->value));
            selectors.insert(selector->GetIdNumber());
            ASSERT_NE(selector->GetDisplayWords()->choiceTexts, nullptr) << selector->GetUniqueName();
            const std::vector<uint32_t> choices = Texts(selector->GetDisplayWords()->choiceTexts);
            const std::vector<uint32_t> units = Texts(d->unitTable[row]);
            // Must hold before the loop, which uses one index for both lists. A selector with more
            // choices than units could otherwise point behind the end of the row.
            ASSERT_EQ(choices.size(), units.size()) << selector->GetUniqueName();
            for (size_t i = 0; i < units.size(); ++i)
                EXPECT_TRUE(ChoiceNamesUnit(texts.GetText(choices[i]), texts.GetText(units[i])))
                    << selector->GetUniqueName() << ": " << texts.GetText(choices[i]) << " for "
                    << texts.GetText(units[i]);
            ++row;
        }
    }
    // The same 50 ids that the unit table test lists by number, here counted after their choices
    // have been compared.
    EXPECT_EQ(selectors.size(), 50u);
}

// Requires a reason for each fixed unit: the id's name or its group path has to contain one of the
// words listed for that unit. A unit text that is not in the list fails as well, so a new unit
// needs an entry here.
TEST_F(zemBuiltInIds, FixedUnits_MatchTheQuantityWordsOfTheName)
{
    // A HART loop current showed "BTU/lb", velocities "dB".
    zemTextTable texts;
    // Keys are the unit texts including their markup. The words are searched in lower-case text
    // and must be written in lower case themselves. The 23 entries correspond to the 23 fixed
    // units of the counting test.
    const std::map<wxString, std::vector<const char*>> wordsOfUnit = {
        {"%",
         {"gas components", "percent", "reliability", "lin_yn", "info_", "co2_of", "compsum", "plus", "line_co2",
          "flow_hi_q", "flow_lo_q"}},
        {"Pa", {"iso17089_e"}},
        {"dB", {"gain", "snr"}},
        {"m/s", {"vog", "vos", "sos", "gravity"}},
        {"kg/m<sup>3</sup>", {"density"}},
        {"&deg;C", {"temperature"}},
        {"bar", {"pressure"}},
        {"cP", {"viscosity"}},
        {"BTU/ft<sup>3</sup>", {"heating value - volume"}},
        {"BTU/lb", {"heating value - mass"}},
        {"lb/lbmol", {"molar mass"}},
        {"psia<sup>-1</sup>", {"compressibility"}},
        {"s", {"runtime_s"}},
        {"min", {"runtime_m"}},
        {"h", {"runtime_h"}},
        {"days", {"runtime_d"}},
        {"kg/kmol", {"mco2", "mair"}},
        {"Mpa m<sup>3</sup>/kmol.K", {"rconst"}},
        {"x10<sup>-6</sup> /&deg;K", {"alpha"}},
        {"J/mol.K", {"cp_result", "cv_result"}},
        {"tCO<sub>2</sub>/m<sup>3</sup>", {"metric_co2_ef"}},
        {"tCO<sub>2</sub>/ft<sup>3</sup>", {"imperial_co2_ef"}},
        {"kgCO<sub>2</sub>/kWh", {"co2_ef_hx"}},
    };
    // The group path tells the quantity of the GPA 2145 and component tables.
    std::map<const zemBaseIdType*, wxString> pathOf;
    // Groups still to be visited, each with the path that leads to it. The root adds no name, so
    // the paths begin with a slash and the name of a top group.
    std::vector<std::pair<const zemGroupId*, wxString>> open{{s_manager->GetRootGroup(), ""}};
    while (!open.empty())
    {
        // A copy, not a reference: pop_back destroys the entry on the stack, while group and path
        // are still needed for the children.
        auto [group, path] = open.back();
        open.pop_back();
        for (const zemBaseIdType* c : group->Children())
        {
            if (c->IsGroup())
                open.emplace_back(static_cast<const zemGroupId*>(c), path + "/" + c->GetName());
            else
                pathOf[c] = path;
        }
    }
    for (zemIdType* id : s_ids)
    {
        const uint32_t unit = id->GetDisplayWords()->unitTextId;
        if (unit == 0)
            continue;
        const wxString text = texts.GetText(unit);
        const auto it = wordsOfUnit.find(text);
        // Stops the test because the iterator is dereferenced below and must not be the end of the
        // map.
        ASSERT_NE(it, wordsOfUnit.end()) << id->GetUniqueName() << " has the unit " << text;
        // Name and path are searched as one text, so a word may come from either. That is how an
        // id with a bare symbol as its name can get its quantity from the folder it lies in.
        const wxString where = (id->GetUniqueName() + " " + pathOf[id]).Lower();
        EXPECT_TRUE(std::any_of(it->second.begin(), it->second.end(),
                                [&](const char* w) { return where.Find(w) != wxNOT_FOUND; }))
            << id->GetUniqueName() << " in " << pathOf[id] << " has the unit " << text;
    }
}

namespace
{
// The words of a text as a user reads them: tags and entities dropped, split
// where a capital follows a small letter or digit, lower case, two letters or
// more; a word ending in digits also counts without them.
std::set<wxString> Words(const wxString& text, bool isName)
{
    // First pass, which removes the markup. The ends of a tag or an entity become blanks, so the
    // text on both sides does not run together: "H<sub>2</sub>O" falls into H, 2 and O, which are
    // too short to count as words.
    wxString plain;
    bool inTag = false, inEntity = false;
    for (wxUniChar c : text)
    {
        if (c == '<')
            inTag = true;
        else if (c == '>')
            inTag = false, c = ' ';
        else if (c == '&')
            inEntity = true;
        else if (c == ';' && inEntity)
            inEntity = false, c = ' ';
        // An opening character has already set its flag when control gets here, so it is not
        // copied but replaced by a blank. A closing one has cleared the flag and turned into a
        // blank, which is copied.
        if (!inTag && !inEntity)
            plain += c;
        else if (c == '<' || c == '&')
            plain += ' ';
    }
    std::vector<wxString> tokens;
    wxString cur;
    // Starts as a blank so that a capital at the very beginning does not count as a change from
    // small to large.
    wxUniChar prev = ' ';
    for (wxUniChar c : plain)
    {
        const bool alnum = wxIsalnum(c);
        if (!alnum || (wxIsupper(c) && (wxIslower(prev) || wxIsdigit(prev))))
        {
            if (!cur.empty())
                tokens.push_back(cur);
            cur.clear();
        }
        if (alnum)
            cur += c;
        prev = alnum ? c : wxUniChar(' ');
    }
    // The last token has no separator behind it and has to be stored separately.
    if (!cur.empty())
        tokens.push_back(cur);
    std::set<wxString> words;
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        wxString t = tokens[i].Lower();
        // a name's "id" and its area code ("spv", "sav" ...) say nothing of the value
        if (isName && i == 0 && t == "id")
            continue;
        // For "id_spv_pressure_unit" the first two tokens drop out and leave "pressure" and
        // "unit". The area code is recognised by position and form, so a word of three or four
        // letters ending in v counts normally further back.
        if (isName && i == 1 && (t == "pci" || t == "aci" || (t.length() >= 3 && t.length() <= 4 && t.Last() == 'v')))
            continue;
        // Both forms are kept: "sensor1" also gives "sensor", so a numbered name can match a text
        // without the number. For a token of digits alone the stem becomes empty and neither form
        // is stored.
        wxString stem = t;
        while (!stem.empty() && wxIsdigit(stem.Last()))
            stem.RemoveLast();
        for (const wxString& w : {t, stem})
            if (w.length() > 1 && !w.IsNumber())
                words.insert(w);
    }
    return words;
}
} // namespace

// Demands a common word between an id's name and its label, but only from ids for which the text
// table offers such a word at all. Ids whose labels follow the setup pages, and two others, are
// exempt by number.
TEST_F(zemBuiltInIds, Labels_ShareAWordWithTheNameWhereATextDoes)
{
    // A gas component's label read "Ethernet1 Connection SNTP".
    zemTextTable texts;
    // The words of all texts from 1 to 6716, whether or not an id uses them as a label. This is
    // the vocabulary a better label could have come from.
    std::set<wxString> textWords;
    for (uint32_t t = 1; t <= 6716; ++t)
        for (const wxString& w : Words(texts.GetText(t), false))
            textWords.insert(w);
    // Two of the complete rows keep labels spelt in the unit's short form, and
    // so do the labels the setup pages show ("Pr.max", "Te1,Pr1", "% QMax1").
    const std::set<uint16_t> fixedLabels = {2840, 5150};
    // Pairs of first and last id number, both included; a single id is written with equal ends.
    const std::pair<uint16_t, uint16_t> pageLabels[] = {
        {53, 53},   {64, 64},   {73, 81},   {83, 124},  {128, 129}, {135, 138},   {141, 141},   {146, 147},  {153, 156},
        {159, 159}, {167, 170}, {176, 295}, {298, 417}, {421, 424}, {1136, 1136}, {1161, 1162}, {1165, 1165}};
    auto onPage = [&](uint16_t n) {
        return std::any_of(std::begin(pageLabels), std::end(pageLabels),
                           [&](const std::pair<uint16_t, uint16_t>& r) { return n >= r.first && n <= r.second; });
    };
    for (zemIdType* id : s_ids)
    {
        if (fixedLabels.count(id->GetIdNumber()) || onPage(id->GetIdNumber()))
            continue;
        const std::set<wxString> name = Words(id->GetBaseName(), true);
        // No text contains any word of this name, so no label could meet the demand and the id is
        // passed over.
        if (std::none_of(name.begin(), name.end(), [&](const wxString& w) { return textWords.count(w) != 0; }))
            continue;
        const std::set<wxString> label = Words(texts.GetText(id->GetTextId()), false);
        // The unit's texts of a family run its parts together ("Counter PIu VN"
        // for a positive unhaltable N volume increment, "HSvol ISO6976Val"): a
        // name word within the label's letters names the id too.
        wxString letters;
        // Runs the letters and digits of the whole label together, so that "Counter PIu VN"
        // becomes "counterpiuvn" and a part of a name can be found across its blanks. Unlike
        // Words, it leaves the letters of tags in place.
        for (wxUniChar c : texts.GetText(id->GetTextId()).Lower())
            if (wxIsalnum(c))
                letters += c;
        // Splits at underscores only, unlike Words, so the parts keep the spelling of the name in
        // small letters. The first two parts are skipped below, with std::min guarding names that
        // have fewer.
        const wxArrayString parts = wxSplit(id->GetBaseName().Lower(), '_');
        EXPECT_TRUE(
            std::any_of(label.begin(), label.end(), [&](const wxString& w) { return name.count(w) != 0; }) ||
            std::any_of(parts.begin() + std::min<size_t>(2, parts.size()), parts.end(),
                        [&](const wxString& w) { return w.length() > 1 && !w.IsNumber() && letters.Contains(w); }))
            << id->GetUniqueName() << " is labelled " << texts.GetText(id->GetTextId());
    }
    // Custom strings count from 1 in their labels, as in their display names.
    // Regression: the labels read "custom string2" where the page shows "string 2".
    EXPECT_EQ(texts.GetText(Row(2)->GetTextId()), "string 2");
    EXPECT_EQ(texts.GetText(Row(20)->GetTextId()), "string 20");
    // The Min/Max value ids take the texts of their own symbols.
    // Regression: the current hour's maximum was labelled "minmax id1", a Min/Max ID slot's text.
    for (uint16_t n = 1228; n <= 1239; ++n)
    {
        const wxString name = Row(n)->GetBaseName();
        // Derives the symbol from the name by position: from "id_min_id_ch", Mid(3, 3) gives "min"
        // and Mid(10) gives "ch", which makes "TXT_min_ch_id". This works only while each of these
        // names begins with "id_", three letters and "_id_".
        EXPECT_EQ(texts.GetSymbol(Row(n)->GetTextId()), "TXT_" + name.Mid(3, 3) + "_" + name.Mid(10) + "_id") << name;
    }
}

// Switches a unit selector from choice 0 to choice 1 and compares the unit text of each preset id
// before and after. The text has to change for exactly those ids that name the selector in their
// rules, and their names have to fit its quantity.
TEST_F(zemBuiltInIds, UnitChange_OnAConvertedSelectorChangesOnlyIdsOfItsQuantity)
{
    // Changing the pressure unit multiplied gas composition limits by 14.5.
    const struct
    {
        uint16_t selector;
        // Words for the ids that may follow this selector, of which one is enough. Unused places
        // are null and have to be skipped when searching.
        const char* words[4];
    } selectors[] = {{1161, {"density", "rho", nullptr, nullptr}},
                     {1162, {"pressure", "p_base", "pr_atmos", "iso17089_"}},
                     {1165, {"temperature", "t_base", "iso17089_t0", nullptr}}};
    // The axes of the density and Z tables: x is the temperature, y the pressure.
    // Regression: the temperature axis followed the pressure unit.
    const char* const axis[] = {nullptr, "_table_y", "_table_x"};
    // Recognises the axis points of the tables, whose names do not mention the quantity. Both
    // endings are 8 characters long, so at + 8 is where the point number begins. Something like
    // "_table_y_samples" is no point, because a number must follow. The density selector has no
    // axis.
    auto onAxis = [&](const wxString& name, size_t k) {
        const int at = axis[k] ? name.Find(axis[k]) : wxNOT_FOUND;
        return at != wxNOT_FOUND && name.Mid(size_t(at) + 8).IsNumber();
    };
    std::vector<zemIdType*> preset;
    for (zemIdType* id : s_ids)
        if (id->GetFlags() & 0x1u)
            preset.push_back(id);
    for (size_t k = 0; k < 3; ++k)
    {
        const auto& s = selectors[k];
        zemIdType* selector = Row(s.selector);
        // Checked before the first write, so a failure here leaves the selector of this pass
        // untouched.
        ASSERT_NE(selector->GetFlags() & 0x1000000u, 0u);
        // Gives the comparison a known starting point, whatever value the selector had before.
        selector->GetValue()->SetUChar(0);
        std::vector<wxString> before;
        // Stores the texts in the order of the preset list, which the second loop uses to find the
        // matching entry by index.
        for (zemIdType* id : preset)
            before.push_back(zemIdFormat::GetUnitText(*id));
        selector->GetValue()->SetUChar(1);
        int converted = 0;
        for (size_t i = 0; i < preset.size(); ++i)
        {
            zemIdType* id = preset[i];
            const std::vector<zemIdType*> sel = zemIdFormat::GetUnitSelectorIds(*id);
            const bool dependent = std::find(sel.begin(), sel.end(), selector) != sel.end();
            // Works in both directions: dependent ids must change their text and the others must
            // not. For this the first two units in the selector's row have to read differently.
            EXPECT_EQ(zemIdFormat::GetUnitText(*id) != before[i], dependent) << id->GetUniqueName();
            if (!dependent)
                continue;
            ++converted;
            const wxString name = id->GetUniqueName().Lower();
            EXPECT_TRUE(onAxis(name, k) || std::any_of(std::begin(s.words), std::end(s.words),
                                                       [&](const char* w) { return w && name.Find(w) != wxNOT_FOUND; }))
                << id->GetUniqueName() << " follows " << selector->GetUniqueName();
        }
        // Without this the pass would also succeed if no id depended on the selector at all.
        EXPECT_GT(converted, 0) << s.selector;
        // The suite shares these ids, so the value is put back before the next selector is tried
        // and other tests run.
        selector->GetValue()->SetUChar(0);
    }
}

// Uses a manager of its own, because the one of the suite was made without a text unit and here
// the texts have to come from a known source.
TEST_F(zemBuiltInIds, Names_BuiltInIdsAnswerWithTheirTexts)
{
    // Built-in ids answered with the base's empty label.
    zemTextUnit unit;
    // The two texts have the label numbers of ids 62 and 1228, as the test of complete rows lists
    // them. The unit is declared before the manager and is therefore destroyed after it.
    unit.texts = {{366, "Contract time"}, {6656, "Min.ch ID"}};
    zemFCIdManager m(&unit);
    m.RegisterBuiltInIds();
    zemIdType* contract = m.FindById(62, 0);
    // Calls go through the base class, the way code that handles groups and ids alike sees an
    // entry.
    zemBaseIdType* asEntry = contract;
    EXPECT_EQ(asEntry->GetFullName(), "Contract time");
    EXPECT_EQ(asEntry->GetName(), "Contract time");
    zemBaseIdType* element = m.FindById(1228, 5);
    // The full name adds the element counted from 1, so element 5 reads ".6". The short name is
    // the same for all elements.
    EXPECT_EQ(element->GetFullName(), "Min.ch ID.6");
    EXPECT_EQ(element->GetName(), "Min.ch ID");
    // Pseudo ids keep the label they were made with.
    EXPECT_EQ(static_cast<zemBaseIdType*>(m.GetNoneId())->GetFullName(), "&lt; None &gt;");
}

namespace
{
// The gas components as the unique names spell them, with their formulas as
// the status texts write them.
struct ComponentSpelling
{
    // Spelling inside unique names, compared with case.
    const char* code;
    // Spelling in texts, with markup for the subscripts. For a few components such as CO it equals
    // the code.
    const char* formula;
};
// The order matters: the label test matches entry c with the c-th id of each block of 55
// constants, so entries cannot be sorted or inserted without regard to the table.
const ComponentSpelling kComponents[] = {
    {"C1H4", "CH<sub>4</sub>"},
    {"C2H6", "C<sub>2</sub>H<sub>6</sub>"},
    {"C3H8", "C<sub>3</sub>H<sub>8</sub>"},
    {"IC4H10", "iC<sub>4</sub>H<sub>10</sub>"},
    {"NC4H10", "nC<sub>4</sub>H<sub>10</sub>"},
    {"IC5H12", "iC<sub>5</sub>H<sub>12</sub>"},
    {"NC5H12", "nC<sub>5</sub>H<sub>12</sub>"},
    {"NEOC5H12", "neoC<sub>5</sub>H<sub>12</sub>"},
    {"NC6H14", "nC<sub>6</sub>H<sub>14</sub>"},
    {"NC7H16", "nC<sub>7</sub>H<sub>16</sub>"},
    {"NC8H18", "nC<sub>8</sub>H<sub>18</sub>"},
    {"NC9H20", "nC<sub>9</sub>H<sub>20</sub>"},
    {"NC10H22", "nC<sub>10</sub>H<sub>22</sub>"},
    {"H2", "H<sub>2</sub>"},
    {"H2O", "H<sub>2</sub>O"},
    {"H2S", "H<sub>2</sub>S"},
    {"CO", "CO"},
    {"HE", "He"},
    {"AR", "Ar"},
    {"N2", "N<sub>2</sub>"},
    {"O2", "O<sub>2</sub>"},
    {"CO2", "CO<sub>2</sub>"},
    {"IC6H14", "iC<sub>6</sub>H<sub>14</sub>"},
    {"MC6H14", "mC<sub>6</sub>H<sub>14</sub>"},
    {"NEOC6H14", "neoC<sub>6</sub>H<sub>14</sub>"},
    {"DC6H14", "dC<sub>6</sub>H<sub>14</sub>"},
    {"C2H4", "C<sub>2</sub>H<sub>4</sub>"},
    {"C3H6", "C<sub>3</sub>H<sub>6</sub>"},
    {"C4H8", "C<sub>4</sub>H<sub>8</sub>"},
    {"CC4H8", "cC<sub>4</sub>H<sub>8</sub>"},
    {"TC4H8", "tC<sub>4</sub>H<sub>8</sub>"},
    {"IC4H8", "iC<sub>4</sub>H<sub>8</sub>"},
    {"PC5H10", "pC<sub>5</sub>H<sub>10</sub>"},
    {"C3H4", "C<sub>3</sub>H<sub>4</sub>"},
    {"AC4H6", "aC<sub>4</sub>H<sub>6</sub>"},
    {"BC4H6", "bC<sub>4</sub>H<sub>6</sub>"},
    {"C2H2", "C<sub>2</sub>H<sub>2</sub>"},
    {"CC5H10", "cC<sub>5</sub>H<sub>10</sub>"},
    {"MC6H12", "mC<sub>6</sub>H<sub>12</sub>"},
    {"EC6H12", "eC<sub>6</sub>H<sub>12</sub>"},
    {"C6H12", "C<sub>6</sub>H<sub>12</sub>"},
    {"MC7H14", "mC<sub>7</sub>H<sub>14</sub>"},
    {"EC8H16", "eC<sub>8</sub>H<sub>16</sub>"},
    {"C6H6", "C<sub>6</sub>H<sub>6</sub>"},
    {"C7H8", "C<sub>7</sub>H<sub>8</sub>"},
    {"EC8H10", "eC<sub>8</sub>H<sub>10</sub>"},
    {"C8H10", "C<sub>8</sub>H<sub>10</sub>"},
    {"CH3OH", "CH<sub>3</sub>OH"},
    {"CH4S", "CH<sub>4</sub>S"},
    {"NH3", "NH<sub>3</sub>"},
    {"HCN", "HCN"},
    {"OCS", "OCS"},
    {"CS2", "CS<sub>2</sub>"},
    {"NE", "Ne"},
    {"SO2", "SO<sub>2</sub>"},
};

// A quantity a label can name, by a word of the label (whole or its start)
// and the parts of a unique name that say the same quantity.
struct QuantitySpelling
{
    // Compared with case, which is what separates "Hvid" from "hvid".
    const char* word;
    // True where the label word has to be equal, used for short symbols that might begin other
    // words. False where it is enough that the label word, or it and the next, begins this way.
    bool wholeWord;
    // One of these parts in the unique name is enough to justify the word.
    std::vector<const char*> nameParts;
};
// Quantities with several spellings have an entry for each, all with the same name parts. A new
// spelling in the texts needs its own entry, otherwise labels using it are not examined.
const QuantitySpelling kQuantities[] = {
    {"Mr", true, {"Mr"}},
    {"Gid", true, {"Gid"}},
    {"Hvid", true, {"Hvid"}},
    {"hvid", true, {"hvid"}},
    {"Hmid", true, {"Hmid"}},
    {"hmid", true, {"hmid"}},
    {"bi", true, {"bi"}},
    {"HS<sub>v</sub>", false, {"hsv", "HS_VOL", "HS_VO"}},
    {"HS<sub>volume</sub>", false, {"hsv", "HS_VOL", "HS_VO"}},
    {"HSvol", false, {"hsv", "HS_VOL", "HS_VO"}},
    {"HS VOL", false, {"hsv", "HS_VOL", "HS_VO"}},
    {"HS<sub>m</sub>", false, {"hsm", "HS_MASS"}},
    {"HS<sub>mass</sub>", false, {"hsm", "HS_MASS"}},
    {"HSmass", false, {"hsm", "HS_MASS"}},
    {"HS MASS", false, {"hsm", "HS_MASS"}},
    {"HI<sub>v</sub>", false, {"hiv", "HI_VOL", "HI_VO"}},
    {"HI<sub>volume</sub>", false, {"hiv", "HI_VOL", "HI_VO"}},
    {"HIvol", false, {"hiv", "HI_VOL", "HI_VO"}},
    {"HI VOL", false, {"hiv", "HI_VOL", "HI_VO"}},
    {"HI<sub>m</sub>", false, {"him", "HI_MASS"}},
    {"HI<sub>mass</sub>", false, {"him", "HI_MASS"}},
    {"HImass", false, {"him", "HI_MASS"}},
    {"HI MASS", false, {"him", "HI_MASS"}},
    {"d<sub>b</sub>", false, {"rd"}},
    {"RD", false, {"rd"}},
};

// Underscores around both strings make the part match whole segments only, also at the start and
// end of the name. "rd" is found in "id_spv_rd_ref_temp" but not inside a longer segment, and
// "HS_VOL" may span two segments.
bool NameHasPart(const wxString& uniqueName, const char* part)
{
    return ("_" + uniqueName + "_").Find("_" + wxString(part) + "_") != wxNOT_FOUND;
}

// What is wrong with a label for an id: each quantity or component the label
// names that the id's unique name does not, case included.
std::vector<wxString> ForeignWordsOfLabel(const wxString& uniqueName, const wxString& label)
{
    // The components the id is about, taken from whole segments of its name. The form with "comp"
    // in front, as in "compCO2", counts as well.
    std::set<wxString> components;
    for (const wxString& part : wxSplit(uniqueName, '_'))
        for (const ComponentSpelling& c : kComponents)
            if (part == c.code || part == wxString("comp") + c.code)
                components.insert(c.code);
    std::vector<wxString> foreign;
    const wxArrayString words = wxSplit(label, ' ');
    for (size_t i = 0; i < words.size(); ++i)
    {
        const wxString& w = words[i];
        for (const ComponentSpelling& c : kComponents)
        {
            // "He", "Ar" and "Ne" also start words spelt from symbols ("Ne Vline").
            const bool formula = w == c.formula && w.find('<') != wxString::npos;
            // The code always counts, the formula only when it contains markup. A plain "CO" is
            // still caught, since its code is spelt the same.
            if ((w == c.code || formula) && !components.count(c.code))
                foreign.push_back(w);
        }
        // Two words joined by a blank, for spellings such as "HS VOL" that the split has taken
        // apart. The last word has no successor and stands alone.
        const wxString pair = i + 1 < words.size() ? w + " " + words[i + 1] : w;
        for (const QuantitySpelling& q : kQuantities)
        {
            const wxString spelt = q.word;
            const bool named = q.wholeWord ? w == spelt : (w.StartsWith(spelt) || pair.StartsWith(spelt));
            if (named && std::none_of(q.nameParts.begin(), q.nameParts.end(),
                                      [&](const char* p) { return NameHasPart(uniqueName, p); }))
                foreign.push_back(spelt);
        }
    }
    return foreign;
}
} // namespace

// Applies the rule to each label and reports every foreign word separately, so one run shows the
// full list. Then it tries the rule on fixed examples and compares the block of constants text for
// text.
TEST_F(zemBuiltInIds, Labels_NameOnlyTheQuantityAndComponentOfTheirId)
{
    // The gross and net heating values carried each other's labels ("hvid
    // C1H4" on id_spv_gas_Hvid_C1H4), and summation factors read "d<sub>b</sub>
    // GPA 2172 minimum".
    zemTextTable texts;
    for (zemIdType* id : s_ids)
    {
        const wxString label = texts.GetText(id->GetTextId());
        for (const wxString& w : ForeignWordsOfLabel(id->GetBaseName(), label))
            ADD_FAILURE() << id->GetUniqueName() << " is labelled \"" << label << "\", which names " << w;
    }
    // The rule itself: it tells the quantity by case and the component by
    // its formula, and lets a label name what its id is about.
    EXPECT_TRUE(ForeignWordsOfLabel("id_spv_gas_Hvid_C1H4", "Hvid C1H4").empty());
    // The same letters in another case name another quantity, so this label has to be refused.
    EXPECT_FALSE(ForeignWordsOfLabel("id_spv_gas_Hvid_C1H4", "hvid C1H4").empty());
    EXPECT_FALSE(ForeignWordsOfLabel("id_spv_gas_hi_AR", "H<sub>2</sub> hi").empty());
    EXPECT_FALSE(ForeignWordsOfLabel("id_sav_hx_calc_val_hsv", "HIvol Used Val").empty());
    EXPECT_TRUE(ForeignWordsOfLabel("id_sav_ca_compCO2", "Alarm CO2").empty());
    EXPECT_TRUE(ForeignWordsOfLabel("id_sbv_metric_ctr_neg_eV_line", "Metric Counter Ne Vline").empty());

    // Every GPA 2145 constant reads its own quantity and component.
    const char* const groups[] = {"Mr", "Gid", "Hvid", "Hmid", "hvid", "hmid", "bi"};
    // Seven blocks of 55 ids follow one another from number 748 on, in the order of the two
    // arrays. With g = 2 and c = 0 the id is 748 + 110 = 858 and must read "Hvid C1H4"; the last
    // one is 1132.
    for (int g = 0; g < 7; ++g)
        for (int c = 0; c < 55; ++c)
        {
            zemIdType* id = Row(uint16_t(748 + 55 * g + c));
            EXPECT_EQ(texts.GetText(id->GetTextId()), wxString(groups[g]) + " " + kComponents[c].code)
                << id->GetUniqueName();
        }
}

// Compares the display names of the status ids word for word, because the alarm views use them as
// headings. Most are listed by number; the component alarms are put together in a loop.
TEST_F(zemBuiltInIds, StatusIds_DisplayNamesHeadTheirAlarmTables)
{
    // The alarm views and status-bit trees read "Sav ca acc general" and
    // "Hardware sdc alarm".
    const std::pair<uint16_t, const char*> named[] = {
        {2518, "Serial1 Alarms"},
        {2519, "Serial2 Alarms"},
        {2520, "Serial3 Alarms"},
        {2521, "Ethernet1 Alarms"},
        {2522, "Ethernet2 Alarms"},
        {2523, "SD Card Alarms"},
        {2585, "Live chromatograph alarm"},
        {4440, "Live stream flags"},
        {4441, "Live Chromatograph accountable alarm"},
        {4442, "Live Chromatograph non-accountable alarm"},
        {4443, "Live General accountable alarm"},
        {4444, "Live General non-accountable alarm"},
        {4445, "Live Ultrasonic accountable alarm"},
        {4446, "Live Ultrasonic non-accountable alarm"},
        {4447, "Live Gas Ultrasonic VELTRANOX T36 accountable alarm"},
        {4448, "Live Gas Ultrasonic VELTRANOX T36 non-accountable alarm"},
        {4449, "Live Gas Ultrasonic VELTRANOX T36 path 1 non-accountable alarm"},
        {4450, "Live Gas Ultrasonic VELTRANOX T36 path 2 non-accountable alarm"},
        {4451, "Live Gas Ultrasonic VELTRANOX T36 path 3 non-accountable alarm"},
        {4452, "Live Gas Ultrasonic VELTRANOX T36 path 4 non-accountable alarm"},
        {4453, "Live Gas Ultrasonic VELTRANOX T36 path 5 non-accountable alarm"},
        {4454, "Live Gas Ultrasonic VELTRANOX T36 path 6 non-accountable alarm"},
        {4455, "Live Pressure accountable alarm"},
        {4456, "Live Pressure non-accountable alarm"},
        {4457, "Live Temperature accountable alarm"},
        {4458, "Live Temperature non-accountable alarm"},
        {4459, "Live &rho;<sub>1</sub> accountable alarm"},
        {4460, "Live &rho;<sub>1</sub> non-accountable alarm"},
        {4467, "Live Base density accountable alarm"},
        {4468, "Live Base density non-accountable alarm"},
        {4469, "Live Relative density alarm"},
        {4470, "Live Superior heating value (volume based) alarm"},
        {4471, "Live Inferior heating value (volume based) alarm"},
        {4472, "Live Superior heating value (mass based) alarm"},
        {4473, "Live Inferior heating value (mass based) alarm"},
        {4529, "Live AGA10 accountable alarm"},
        {4530, "Live AGA10 non-accountable alarm"},
    };
    // The expected names contain entities instead of special characters and are compared with that
    // markup, not as rendered text.
    for (const auto& n : named)
        EXPECT_EQ(Row(n.first)->GetDisplayName(), wxString::FromUTF8(n.second)) << n.first;

    // One per gas component, "Live", the component's name, "alarm".
    const char* const components[] = {"Methane",
                                      "Ethane",
                                      "Propane",
                                      "iButane",
                                      "nButane",
                                      "iPentane",
                                      "nPentane",
                                      "neoPentane",
                                      "nHexane",
                                      "nHeptane",
                                      "nOctane",
                                      "nNonane",
                                      "nDecane",
                                      "Hydrogen",
                                      "Water",
                                      "Hydrogen Sulphide",
                                      "Carbon Monoxide",
                                      "Helium",
                                      "Argon",
                                      "Nitrogen",
                                      "Oxygen",
                                      "Carbon Dioxide",
                                      "2 Methylpentane",
                                      "3 Methylpentane",
                                      "2,2 Dimethylbutane",
                                      "2,3 Dimethylbutane",
                                      "Ethylene",
                                      "Propylene",
                                      "1 Butene",
                                      "cis 2 Butene",
                                      "trans 2 Butene",
                                      "2 Methylpropene",
                                      "1 Pentene",
                                      "Propadiene",
                                      "1,2 Butadiene",
                                      "1,3 Butadiene",
                                      "Acetylene",
                                      "Cyclopentane",
                                      "Methylcyclopentane",
                                      "Ethylcyclopentane",
                                      "Cyclohexane",
                                      "Methylcyclohexane",
                                      "Ethylcyclohexane",
                                      "Benzene",
                                      "Toluene",
                                      "Ethylbenzene",
                                      "0 Xylene",
                                      "Methanol",
                                      "Methanethiol",
                                      "Ammonia",
                                      "Hydrogen Cyanide",
                                      "Carbonyl sulphide",
                                      "Carbon disulphide",
                                      "Neon",
                                      "Sulfur Dioxide"};
    // The 55 ids lie in one block and n - 4474 is the index into the names, so 4487 takes entry 13
    // and must read "Live Hydrogen alarm". The array needs exactly one entry per id, in the order
    // of the numbers.
    for (uint16_t n = 4474; n <= 4528; ++n)
        EXPECT_EQ(Row(n)->GetDisplayName(), wxString("Live ") + components[n - 4474] + " alarm") << n;
}

// Checks a fixed selection of ids three ways: no fixed unit, no unit table, and nothing shown when
// the unit text is formatted. The last check covers the path a page takes, whatever the columns
// say.
TEST_F(zemBuiltInIds, GeneralPageIds_HaveNoUnit)
{
    // The counter rollover limit carried a volume unit table.
    zemTextTable texts;
    std::vector<uint16_t> numbers;
    for (uint16_t n = 1; n <= 41; ++n)
        numbers.push_back(n);
    // The gaps in this list are deliberate exclusions from the check. Number 60, for instance, is
    // among the ids that the flag test expects to carry the conversion bit.
    for (uint16_t n : {53, 54, 55, 56, 57, 58, 59, 61, 64})
        numbers.push_back(n);
    for (uint16_t n : numbers)
    {
        const zemDisplayWords* d = Row(n)->GetDisplayWords();
        EXPECT_EQ(d->unitTextId, 0u) << n;
        EXPECT_EQ(d->unitTable, nullptr) << n;
        EXPECT_TRUE(zemIdFormat::GetUnitText(*Row(n)).empty()) << n << " shows " << zemIdFormat::GetUnitText(*Row(n));
    }
}
