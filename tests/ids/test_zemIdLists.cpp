/*
 * Checks the lists built over the id dictionary: filtered collections, filled id trees with their
 * recorded fills, the word index for searching, and the ids that depend on a unit selector.
 * FakeTree plays the window: a first fill walks the groups and reports what it shows through the
 * cache hooks, and a later fill with the same key is replayed from that record. The fixture's
 * small dictionary has nested groups, a repeated group and an id outside any group. Several tests
 * also check that records, index and group items disappear once the ids they point to may be gone.
 */
#include <iterator>

#include <gtest/gtest.h>

#include "ids/zemIdFormat.h"
#include "ids/zemIdLists.h"
#include "ids/zemIdSearch.h"
#include "zemIdFormatFixture.h"

namespace
{
// An id tree that adds what passes the masks and records through the hooks,
// as the real window does.
class FakeTree : public zemIdTreeTarget
{
public:
    // Must be the same lists that fill this tree, because the hooks write into the record those
    // lists have begun.
    explicit FakeTree(zemIdLists& lists) : m_lists(lists) {}
    void SetUnit(zemIdTextSource* u) override { unit = u; }
    // Called for a walk, with a group or a single id. The four words are the include masks, low
    // and high, followed by the exclude masks.
    void AddIdGroup(zemBaseIdType* entry, uint32_t il, uint32_t ih, uint32_t el, uint32_t eh, uint32_t, uint32_t,
                    int32_t, const wxString& search, bool) override
    {
        ++walks;
        Walk(entry, zemIdFilter{il, ih, el, eh}, search);
    }
    // Called for a replay, with a recorded group that was filtered when it was recorded.
    void AddGroup(zemGroupId* group) override
    {
        ++replays;
        Shown(group);
    }
    // Becomes part of the cache key, so two windows share a record only if these are equal.
    std::vector<uint64_t> GetListSettings() const override { return settings; }

    std::vector<wxString> shown;
    std::vector<uint64_t> settings;
    int walks = 0, replays = 0;
    zemIdTextSource* unit = nullptr;

private:
    void Walk(zemBaseIdType* entry, const zemIdFilter& f, const wxString& search)
    {
        if (!entry->IsGroup())
        {
            auto* id = static_cast<zemIdType*>(entry);
            // The search is a case-sensitive part of the unique name, and an empty one lets
            // everything through that passes the masks.
            if (f.Passes(id->GetFlags()) && (search.empty() || id->GetUniqueName().Contains(search)))
            {
                shown.push_back(id->GetUniqueName());
                m_lists.CacheAddId(id);
            }
            return;
        }
        // Opened before the children and closed after them, so the record nests as the dictionary
        // does. A missing close would put later ids in the wrong group.
        m_lists.CacheOpenGroup(entry);
        for (zemBaseIdType* child : static_cast<zemGroupId*>(entry)->Children())
            Walk(child, f, search);
        m_lists.CacheCloseGroup();
    }
    // Neither filters nor calls the hooks, as the recorded group already holds only what was
    // shown.
    void Shown(zemGroupId* group)
    {
        for (zemBaseIdType* child : group->Children())
        {
            if (child->IsGroup())
                Shown(static_cast<zemGroupId*>(child));
            else
                shown.push_back(static_cast<zemIdType*>(child)->GetUniqueName());
        }
    }
    zemIdLists& m_lists;
};

class ListsFixture : public ::testing::Test
{
protected:
    void Add(uint32_t n, const std::string& name, uint32_t flags, const char* area = "preset_data", uint32_t stride = 0)
    {
        zemIdDefinition d = rows.Row(n, name, ZEM_TYPE_DOUBLE, 0, stride);
        d.flagsLow = flags;
        // The row store keeps the text, so the pointer in the definition stays valid as long as
        // the store does.
        d.dataArea = rows.Keep(area);
        m.AddId(d);
    }
    void SetUp() override
    {
        unit.texts = {{1, "Flow rate"},
                      {2, "Pressure sensor"},
                      {3, "Flow pressure"},
                      {4, "Temperature"},
                      {5, "Sensor flow flow"}};
        m.AddGroup("Active");
        Add(1, "id_flow_rate", 0x4);
        m.AddGroup("Min/Max values");
        Add(2, "id_pressure_sensor", 0x4, "battery_data");
        Add(3, "id_flow_pressure", 0x8);
        m.EndGroup();
        m.EndGroup();
        m.AddGroup("Stream");
        Add(4, "id_temperature", 0x8, "preset_data", 8);
        m.RepeatGroup(2);
        // Repeating has closed the stream group, so this id lies directly below the root; the
        // tests for replays and group paths rely on that.
        Add(5, "id_sensor_flow", 0x10000004);
    }
    std::vector<wxString> Names(const std::vector<zemIdType*>& ids)
    {
        std::vector<wxString> out;
        for (zemIdType* id : ids)
            out.push_back(id->GetUniqueName());
        return out;
    }
    zemIdRows rows;
    zemTextUnit unit;
    zemFCIdManager m{&unit};
    zemIdLists lists{m};
};
} // namespace

TEST_F(ListsFixture, CollectIds_MasksAndDataArea)
{
    // An id needs at least one bit in common with the include masks, so zero masks collect
    // nothing.
    EXPECT_TRUE(lists.CollectIds({0, 0, 0, 0}, "").empty());
    const std::vector<wxString> all = Names(lists.CollectIds({0xFFFFFFFF, 0xFFFFFFFF, 0, 0}, ""));
    const std::vector<wxString> expected = {"id_flow_rate",      "id_pressure_sensor", "id_flow_pressure",
                                            "id_temperature[0]", "id_temperature[1]",  "id_sensor_flow"};
    EXPECT_EQ(all, expected);
    EXPECT_EQ(Names(lists.CollectIds({0x8, 0, 0, 0}, "")),
              (std::vector<wxString>{"id_flow_pressure", "id_temperature[0]", "id_temperature[1]"}));
    // Ids 1, 2 and 5 share bit 0x4, but id 5 also carries the excluded 0x10000000.
    EXPECT_EQ(Names(lists.CollectIds({0x4, 0, 0x10000000, 0}, "")),
              (std::vector<wxString>{"id_flow_rate", "id_pressure_sensor"}));
    EXPECT_EQ(Names(lists.CollectIds({0xFFFFFFFF, 0xFFFFFFFF, 0, 0}, "battery_data")),
              (std::vector<wxString>{"id_pressure_sensor"}));
}

TEST_F(ListsFixture, FillIdTree_SecondFillReplaysTheCache)
{
    FakeTree first(lists);
    lists.FillIdTree(first, {0x8, 0, 0, 0}, 0x1, 0, "", false);
    EXPECT_EQ(first.unit, &unit);
    // The none id is shown although its flags fail the masks; custom ids pass every fill.
    const std::vector<wxString> expected = {"id_temperature[0]", "id_temperature[1]", "id_flow_pressure",
                                            "id_sensor_flow"};
    // The none id comes first and is checked by itself. The rest is sorted, because the order of
    // the other ids is not what this test settles.
    std::vector<wxString> withoutNone(first.shown.begin() + 1, first.shown.end());
    EXPECT_EQ(first.shown.front(), m.GetNoneId()->GetUniqueName());
    std::sort(withoutNone.begin(), withoutNone.end());
    std::vector<wxString> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(withoutNone, sorted);
    EXPECT_EQ(first.replays, 0);
    ASSERT_EQ(lists.GetCachedFillCount(), 1u);

    FakeTree second(lists);
    // The argument after the masks was 0x1 in the first fill and is 0 here. The record is used all
    // the same, so it is not part of the key.
    lists.FillIdTree(second, {0x8, 0, 0, 0}, 0, 0, "", false);
    EXPECT_EQ(second.walks, 0);
    EXPECT_EQ(second.replays, 3); // Active and the two stream groups
    std::vector<wxString> replayed = second.shown;
    std::sort(replayed.begin(), replayed.end());
    // Only ids inside groups are recorded: the custom id below the root is not.
    sorted.erase(std::find(sorted.begin(), sorted.end(), "id_sensor_flow"));
    EXPECT_EQ(replayed, sorted);

    // A search text neither records nor replays.
    FakeTree searched(lists);
    // A fill narrowed by a search would be an incomplete record for these masks, so the cache is
    // left alone in both directions.
    lists.FillIdTree(searched, {0x8, 0, 0, 0}, 0, 0, "temp", false);
    EXPECT_EQ(searched.replays, 0);
    EXPECT_EQ(searched.shown, (std::vector<wxString>{"id_temperature[0]", "id_temperature[1]"}));
    EXPECT_EQ(lists.GetCachedFillCount(), 1u);

    lists.ClearIdListCache();
    FakeTree third(lists);
    lists.FillIdTree(third, {0x8, 0, 0, 0}, 0, 0, "", false);
    EXPECT_EQ(third.replays, 0);
    EXPECT_GT(third.walks, 0);
    // Asking for a key that was never recorded returns false, which tells the caller to walk
    // instead.
    EXPECT_FALSE(lists.ReplayIdListCache(third, {{1, 2, 3, 4}, {}}));
}

TEST_F(ListsFixture, FillIdTree_ReplaysOnlyUnderTheSameMasksAndWindowSettings)
{
    // Regression: the key was the four mask words alone, so a window whose
    // own settings decide otherwise got another window's list.
    struct Fill
    {
        zemIdFilter masks;
        // Compared in order and by length: {1}, {1, 0} and {0, 1} are three different keys.
        std::vector<uint64_t> settings;
        bool replayed;
        size_t recorded; // cached fills afterwards
    } fills[] = {
        {{0x8, 0, 0, 0}, {}, false, 1},    {{0x8, 0, 0, 0}, {}, true, 1},        {{0x8, 0, 0, 0}, {1}, false, 2},
        {{0x8, 0, 0, 0}, {1}, true, 2},    {{0x8, 0, 0, 0}, {1, 0}, false, 3},   {{0x8, 0, 0, 0}, {0, 1}, false, 4},
        {{0x4, 0, 0, 0}, {1}, false, 5},   {{0x8, 0, 0, 0}, {}, true, 5},        {{0x4, 0, 0, 0}, {1}, true, 5},
        {{0x8, 0, 0, 0}, {0, 1}, true, 5}, {{0x8, 0, 0, 0x1}, {0, 1}, false, 6},
    };
    // The fills share one set of lists, so the order of the rows matters. The eleven fills have
    // six distinct keys, and the count rises only when a key is seen for the first time.
    for (size_t i = 0; i < std::size(fills); ++i)
    {
        // A new tree each time, since the walk and replay counters only ever grow.
        FakeTree tree(lists);
        tree.settings = fills[i].settings;
        lists.FillIdTree(tree, fills[i].masks, 0, 0, "", false);
        EXPECT_EQ(tree.replays > 0, fills[i].replayed) << i;
        EXPECT_EQ(tree.walks > 0, !fills[i].replayed) << i;
        EXPECT_EQ(lists.GetCachedFillCount(), fills[i].recorded) << i;
    }
}

TEST_F(ListsFixture, CacheHooks_IgnoredWithoutAFill)
{
    // Without a fill begun, the hooks have no record to write to and must do nothing.
    lists.CacheOpenGroup(m.GetRootGroup());
    lists.CacheAddId(m.FindById(1, 0));
    lists.CacheCloseGroup();
    EXPECT_EQ(lists.GetCachedFillCount(), 0u);

    // Ids outside any open group are not recorded; empty groups are dropped.
    lists.BeginIdListCache({{7, 0, 0, 0}, {}});
    lists.CacheAddId(m.FindById(1, 0));
    lists.CacheOpenGroup(m.GetRootGroup());
    lists.CacheCloseGroup();
    FakeTree tree(lists);
    // True only says that a record with this key exists. This one is empty, so the tree is given
    // no groups.
    EXPECT_TRUE(lists.ReplayIdListCache(tree, {{7, 0, 0, 0}, {}}));
    EXPECT_EQ(tree.replays, 0);
}

TEST_F(ListsFixture, RebuildSearchIndex_GroupPathsAndSearch)
{
    EXPECT_EQ(lists.GetSearchIndex(), nullptr);
    lists.RebuildSearchIndex();
    ASSERT_NE(lists.GetSearchIndex(), nullptr);
    // The paths come from the group items that the rebuild has just attached to the ids. Repeated
    // groups are numbered from 1, so element 1 lies in "Stream.2".
    EXPECT_EQ(zemIdFormat::GetGroupPath(*m.FindById(2, 0)), "Active :: Min/Max values");
    EXPECT_EQ(zemIdFormat::GetGroupPath(*m.FindById(4, 1)), "Stream.2");
    EXPECT_EQ(zemIdFormat::GetGroupPath(*m.FindById(5, 0)), "");
    ASSERT_EQ(lists.GetTopGroupItems().size(), 3u);
    EXPECT_EQ(lists.GetTopGroupItems()[0]->firstChild->name, "Min/Max values");

    zemIdSearchIndex& index = *lists.GetSearchIndex();
    // Packs number and element into one figure: 41 is element 1 of id 4.
    const auto numbers = [](const std::vector<zemIdType*>& ids) {
        std::vector<int> out;
        for (zemIdType* id : ids)
            out.push_back(id->GetIdNumber() * 10 + id->GetElementIndex());
        return out;
    };
    // Ids with both words when there are any; else every id with either.
    EXPECT_EQ(numbers(index.Search("pressure sensor", nullptr, false)), (std::vector<int>{20}));
    // With the last argument true one matching word is enough, which adds id 3 for "pressure" and
    // id 5 for "sensor".
    EXPECT_EQ(numbers(index.Search("pressure sensor", nullptr, true)), (std::vector<int>{20, 30, 50}));
    EXPECT_EQ(numbers(index.Search("rate temperature", nullptr, false)), (std::vector<int>{10, 40, 41}));
    // The query's case is not changed, while the index holds lower-case words, so callers have to
    // pass lower case. Parts of words, as in the next query, do not match either.
    EXPECT_EQ(numbers(index.Search("Pressure", nullptr, true)), (std::vector<int>{}));
    EXPECT_EQ(numbers(index.Search("press", nullptr, true)), (std::vector<int>{}));
    EXPECT_EQ(index.GetResultCount(), 0u);
    // The unique name is split at underscores; "flow" is indexed once per id.
    EXPECT_EQ(numbers(index.Search("id_sensor_flow", nullptr, false)), (std::vector<int>{50}));
    index.Search("flow flow", nullptr, true);
    // Repeated words in a query stay separate, each with its own hits, yet an id appears only once
    // in the results.
    ASSERT_EQ(index.GetQueryWords().size(), 2u);
    EXPECT_EQ(index.GetQueryWords()[0].hits, 3); // ids 1, 3 and 5
    EXPECT_EQ(index.GetQueryWords()[1].hits, 3);
    EXPECT_EQ(numbers(index.GetResults()), (std::vector<int>{10, 30, 50}));
}

TEST(zemIdSearchIndex, HashWord_FnvOverUtf16Units)
{
    EXPECT_EQ(zemIdSearchIndex::HashWord(""), 2166136261u % 2500u);
    // 2166136261 is 2500 * 866454 + 1261. The remainder keeps every hash below 2500.
    EXPECT_EQ(zemIdSearchIndex::HashWord(""), 1261u);
    EXPECT_EQ(zemIdSearchIndex::HashWord("flow"), 1805u);
    // Independent FNV-1a over the UTF-16 units of a text with a surrogate pair.
    const char16_t units[] = {u'a', 0xD83D, 0xDE00, u'z'};
    // The same starting value as above, in hexadecimal. Each 16-bit unit is mixed in whole, not
    // byte by byte, and the product wraps at 32 bits.
    uint32_t h = 0x811C9DC5u;
    for (char16_t u : units)
        h = (h ^ u) * 16777619u;
    // The four bytes are one character outside the BMP, so the hash must split it into its
    // surrogate pair even where a wide character could hold it whole.
    EXPECT_EQ(zemIdSearchIndex::HashWord(wxString::FromUTF8("a\xF0\x9F\x98\x80z")), h % 2500u);
}

TEST(zemIdSearchIndex, Search_ProgressAndSupport)
{
    class Progress : public zemSearchProgress
    {
    public:
        void Start(double t) override { total = t; }
        void Step(double a) override { steps += a; }
        double total = 0, steps = 0;
    } progress;
    // Turns down id 2, so the search must leave it out although its text matches.
    class PickyUnit : public zemTextUnit, public zemIdSupport
    {
    public:
        bool IsIdSupported(zemIdType* id) override { return id->GetIdNumber() != 2; }
    } unit;
    zemIdRows rows;
    zemFCIdManager m(&unit);
    m.AddId(rows.Row(1, "id_a"));
    m.AddId(rows.Row(2, "id_b"));
    zemIdSearchIndex index(&m);
    index.AddText("flow flow rate", m.FindById(1, 0));
    index.AddText("flow", m.FindById(2, 0));
    EXPECT_EQ(index.Search("flow", &progress, true).size(), 1u);
    EXPECT_DOUBLE_EQ(progress.total, 3 * 2 * 1.03);
    // The steps add up to 7 while the announced total is 6.18, so a progress display has to put up
    // with being stepped past its end.
    EXPECT_DOUBLE_EQ(progress.steps, 3 * 2 + 1);
    // Ids the unit does not support are not counted as hits either.
    EXPECT_EQ(index.GetQueryWords()[0].hits, 1);
}

TEST(zemIdSearchIndex, AddText_EachWordOfEverySeparatorOnce)
{
    zemTextUnit unit;
    zemIdRows rows;
    zemFCIdManager m(&unit);
    m.AddId(rows.Row(1, "id_a"));
    m.AddId(rows.Row(2, "id_b"));
    zemIdSearchIndex index(&m);
    const wxString smile = wxString::FromUTF8("\xF0\x9F\x98\x80");
    // Mixes runs of separators with a repeated word. The character outside the BMP is no
    // separator, so it stays joined to the q.
    index.AddText("x..<y>/z,_x " + smile + "q", m.FindById(1, 0));
    index.AddText("y", m.FindById(2, 0));
    const auto count = [&](const wxString& word) { return index.Search(word, nullptr, true).size(); };
    EXPECT_EQ(count("x"), 1u);
    EXPECT_EQ(count("y"), 2u);
    EXPECT_EQ(count("z"), 1u);
    EXPECT_EQ(count(smile + "q"), 1u);
    EXPECT_EQ(count("q"), 0u);
    // Searched again because the query words belong to the latest search, which was for "q".
    index.Search("x", nullptr, true);
    EXPECT_EQ(index.GetQueryWords()[0].hits, 1); // "x" twice in one text is one entry
}

TEST_F(ListsFixture, GoneLists_LeaveNoIdPointingAtTheirGroupItems)
{
    // Ids kept the items of a freed group-item pool once their lists were gone.
    {
        // A second set of lists over the same dictionary. Its group items die with it while the
        // ids live on, so it must clear the ids' pointers as it goes.
        zemIdLists other(m);
        other.RebuildSearchIndex();
        ASSERT_NE(m.FindById(2, 0)->GetParentGroupItem(), nullptr);
    }
    for (uint16_t n = 1; n <= 5; ++n)
        EXPECT_EQ(m.FindById(n, 0)->GetParentGroupItem(), nullptr) << n;
    EXPECT_EQ(zemIdFormat::GetGroupPath(*m.FindById(2, 0)), "");
}

TEST_F(ListsFixture, DictionaryLists_OneSharedSetWhoseCacheCustomIdsClear)
{
    EXPECT_EQ(&m.GetIdLists(), &m.GetIdLists());
    EXPECT_EQ(m.GetSearchIndex(), nullptr);
    m.RebuildSearchIndex();
    ASSERT_NE(m.GetSearchIndex(), nullptr);
    EXPECT_EQ(m.GetSearchIndex(), m.GetIdLists().GetSearchIndex());
    // Tied to the dictionary's own lists and not to the fixture's, since the fill below records
    // there.
    FakeTree tree(m.GetIdLists());
    m.GetIdLists().FillIdTree(tree, {0x4, 0, 0, 0}, 0, 0, "", false);
    EXPECT_EQ(m.GetIdLists().GetCachedFillCount(), 1u);

    // Custom ids come and go: recorded fills and the index go with them.
    m.OpenCustomIdGroup("Custom IDs");
    zemIdDefinition custom = rows.Row(6102, "id_custom", ZEM_TYPE_DOUBLE);
    m.AddId(custom);
    m.EndGroup();
    // After this fill a record for these masks exists, whether replayed or newly made, so the
    // removal has something to clear.
    m.GetIdLists().FillIdTree(tree, {0x4, 0, 0, 0}, 0, 0, "", false);
    m.RemoveCustomIds();
    EXPECT_EQ(m.GetIdLists().GetCachedFillCount(), 0u);
    EXPECT_EQ(m.GetSearchIndex(), nullptr);
    EXPECT_EQ(m.FindById(2, 0)->GetParentGroupItem(), nullptr);
}

TEST_F(ListsFixture, UnitDependants_OneSweepForEverySelectorUntilTheIdsChange)
{
    // Static, so the rules outlast the fixture's dictionary, which is destroyed only after the
    // test body has returned.
    static const zemUnitRule onTen[] = {{1, 10}, {0, 0}};
    // Names selector 10 twice and 11 under another kind: the id must be listed once for 10, and
    // for 11 as well.
    static const zemUnitRule onTenAndEleven[] = {{1, 10}, {2, 11}, {1, 10}, {0, 0}};
    static const zemUnitRule onTwelve[] = {{1, 12}, {0, 0}};
    auto add = [this](uint32_t n, const std::string& name, uint32_t flags, const zemUnitRule* rules,
                      uint32_t stride = 0) {
        zemIdDefinition d = rows.Row(n, name, ZEM_TYPE_DOUBLE, 0, stride);
        d.flagsLow = flags;
        d.unitRules = rules;
        m.AddId(d);
    };
    m.AddGroup("Units");
    add(10, "id_unit", 0x1, nullptr);
    add(11, "id_scale", 0x1, nullptr);
    add(20, "id_follows", 0x1, onTen);
    // Follows selector 10 but has only flag 0x2, so it is absent under the 0x1 masks and is the
    // single answer under 0x2.
    add(21, "id_not_listed", 0x2, onTen);
    add(22, "id_follows_both", 0x1, onTenAndEleven);
    m.EndGroup();
    m.AddGroup("Per stream");
    add(12, "id_stream_unit", 0x1, nullptr, 8);
    add(23, "id_stream_follows", 0x1, onTwelve, 8);
    m.RepeatGroup(2);

    // Hides the fixture's member of the same name; from here on the dictionary's own lists are
    // meant.
    zemIdLists& lists = m.GetIdLists();
    const zemIdFilter preset{0x1, 0, 0, 0};
    auto dependants = [&](uint16_t selector, uint16_t element = 0) {
        return Names(lists.GetUnitDependants(preset, m.FindById(selector, element)));
    };
    // Each id once, in dictionary order, whatever its rules repeat; a stream's
    // ids follow the selector of their own stream.
    EXPECT_EQ(dependants(10), (std::vector<wxString>{"id_follows", "id_follows_both"}));
    EXPECT_EQ(dependants(11), (std::vector<wxString>{"id_follows_both"}));
    // Selector and dependant are paired by element: element 1 of id 12 governs only element 1 of
    // id 23.
    EXPECT_EQ(dependants(12, 1), (std::vector<wxString>{"id_stream_follows[1]"}));
    // An id that follows a unit but that no rule names has no dependants.
    EXPECT_TRUE(dependants(20).empty());
    EXPECT_EQ(Names(lists.GetUnitDependants({0x2, 0, 0, 0}, m.FindById(10, 0))),
              (std::vector<wxString>{"id_not_listed"}));

    // Ids registered or removed afterwards count without a word to the lists.
    m.OpenCustomIdGroup("Custom IDs");
    add(6102, "id_custom_follows", 0x1, onTen);
    m.EndGroup();
    // Had the earlier sweep been kept, the new id would be missing here, and after the removal
    // below the list would still name an id that is gone.
    EXPECT_EQ(dependants(10), (std::vector<wxString>{"id_follows", "id_follows_both", "id_custom_follows"}));
    m.RemoveCustomIds();
    EXPECT_EQ(dependants(10), (std::vector<wxString>{"id_follows", "id_follows_both"}));
}
