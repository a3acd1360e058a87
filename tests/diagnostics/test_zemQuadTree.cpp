/*
 * Checks the time-range tree that holds pointers to thread activities and finds those overlapping
 * a period. Tree splits a root into 256 leaves, Insert puts an activity into each leaf it touches,
 * and Query gathers from the leaves a range meets without repeating an activity. Comparisons are
 * closed, so periods that share only an end point overlap. Leaves and Holders expose where an
 * activity was stored, and the last test compares queries with a plain scan of the same data.
 */
#include <set>

#include <gtest/gtest.h>

#include "diagnostics/zemProcessMonData.h"
#include "diagnostics/zemQuadTree.h"

namespace
{
using Result = std::vector<const zemProcessThreadActivity*>;

zemProcessThreadActivity Activity(uint32_t start, uint32_t end)
{
    zemProcessThreadActivity a;
    a.start = start;
    a.end = end;
    return a;
}

std::unique_ptr<zemQuadTree> Tree(double start, double end)
{
    auto tree = std::make_unique<zemQuadTree>(start, end);
    // Each Split call deepens the whole tree by one level, so four calls give 4 * 4 * 4 * 4 = 256
    // leaves.
    for (int i = 0; i < 4; ++i)
        tree->Split();
    return tree;
}

// The leaves in time order.
void Leaves(const zemQuadTree& node, std::vector<const zemQuadTree*>& out)
{
    if (!node.IsSplit())
    {
        out.push_back(&node);
        return;
    }
    for (int i = 0; i < 4; ++i)
        Leaves(*node.GetChild(i), out);
}

std::vector<const zemQuadTree*> Leaves(const zemQuadTree& root)
{
    std::vector<const zemQuadTree*> out;
    Leaves(root, out);
    return out;
}

// Which leaves hold the activity, as indices.
std::vector<size_t> Holders(const zemQuadTree& root, const zemProcessThreadActivity* a)
{
    std::vector<size_t> out;
    const auto leaves = Leaves(root);
    // An activity stored twice in one leaf yields that index twice, so comparing with an expected
    // list also catches double storage.
    for (size_t i = 0; i < leaves.size(); ++i)
        for (const auto* item : leaves[i]->GetItems())
            if (item == a)
                out.push_back(i);
    return out;
}

std::vector<size_t> Range(size_t from, size_t to)
{
    std::vector<size_t> out;
    for (size_t i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}
} // namespace

TEST(zemQuadTree, Split_FourTimesGivesContiguous256Leaves)
{
    auto tree = Tree(0, 1024);
    const auto leaves = Leaves(*tree);
    ASSERT_EQ(256u, leaves.size());
    double expected = 0;
    for (const auto* leaf : leaves)
    {
        // Exact comparison works because the widths on the way down, 256, 64, 16 and 4, are whole
        // numbers.
        EXPECT_EQ(expected, leaf->GetStart());
        EXPECT_EQ(expected + 4, leaf->GetEnd());
        expected = leaf->GetEnd();
    }
    EXPECT_EQ(1024.0, leaves.back()->GetEnd());
}

TEST(zemQuadTree, Split_LastChildEndsExactlyAtParent)
{
    // A width a quarter of which does not add up exactly in doubles.
    auto tree = Tree(0.1, 1000.3);
    const auto leaves = Leaves(*tree);
    // If the last end were summed up from quarters, rounding could leave it short of 1000.3, and
    // an activity touching the root's end could find no leaf.
    EXPECT_EQ(1000.3, leaves.back()->GetEnd());
    for (size_t i = 1; i < leaves.size(); ++i)
        EXPECT_EQ(leaves[i - 1]->GetEnd(), leaves[i]->GetStart()) << i;
}

TEST(zemQuadTree, Insert_LandsInEveryOverlappedLeaf)
{
    auto tree = Tree(0, 1024);
    struct Case
    {
        uint32_t start, end;
        std::vector<size_t> leaves;
    } cases[] = {
        {4, 4, {0, 1}},                               // touching ends overlap
        {5, 7, {1}},                                  // inside one leaf
        {0, 0, {0}},                                  // at the root's start
        {1024, 1024, {255}},                          // at the root's end
        {1000, zemProcessTimeUnset, Range(249, 255)}, // not ended: to the root's end; 249 touches at 1000
        {zemProcessTimeUnset, 8, {}},                 // no start: nowhere
        {2000, 3000, {}},                             // after the root
        {0, 1024, Range(0, 255)},
    };
    std::vector<zemProcessThreadActivity> activities;
    for (const auto& c : cases)
        activities.push_back(Activity(c.start, c.end));
    // The tree keeps addresses, so the vector must be complete by now; a later push_back could
    // move its elements.
    for (const auto& a : activities)
        tree->Insert(&a);
    for (size_t i = 0; i < activities.size(); ++i)
        EXPECT_EQ(cases[i].leaves, Holders(*tree, &activities[i])) << cases[i].start << ".." << cases[i].end;
}

TEST(zemQuadTree, Insert_UnsplitRootTakesEverything)
{
    zemQuadTree root(10, 20);
    const auto a = Activity(zemProcessTimeUnset, zemProcessTimeUnset);
    // A root without children does no range test: it stores even an activity with neither start
    // nor end.
    root.Insert(&a);
    ASSERT_EQ(1u, root.GetItems().size());
}

TEST(zemQuadTree, Query_ReturnsEachOverlapOnceInStartOrder)
{
    auto tree = Tree(0, 1024);
    std::vector<zemProcessThreadActivity> activities = {Activity(4, 4),
                                                        Activity(6, 300),
                                                        Activity(100, 110),
                                                        Activity(500, zemProcessTimeUnset),
                                                        Activity(zemProcessTimeUnset, 50),
                                                        Activity(1020, 1024)};
    for (const auto& a : activities)
        tree->Insert(&a);
    struct Case
    {
        double from, to;
        std::vector<size_t> expected;
    } cases[] = {
        {0, 8, {0, 1}},     {4, 4, {0}}, {101, 105, {1, 2}}, {0, 1024, {0, 1, 2, 3, 5}},
        {300, 500, {1, 3}}, // touching both ends
        {1025, 5000, {}},   // after the root, even for the one not ended
        {111, 299, {1}},
    };
    // For 111..299 the first leaf met, 108 to 112, also holds the activity 100..110, so Query has
    // to test the activity's own period to leave it out. The one without a start is in no leaf and
    // is never expected.
    for (const auto& c : cases)
    {
        Result result;
        tree->Query(c.from, c.to, result);
        Result expected;
        for (size_t i : c.expected)
            expected.push_back(&activities[i]);
        EXPECT_EQ(expected, result) << c.from << ".." << c.to;
    }
}

TEST(zemQuadTree, Query_AppendsToWhatTheListHolds)
{
    auto tree = Tree(0, 100);
    const auto a = Activity(10, 20);
    const auto held = Activity(0, 0);
    tree->Insert(&a);
    // held isn't in the tree, so it stays in the result only if Query leaves earlier entries
    // alone.
    Result result = {&held};
    tree->Query(0, 100, result);
    EXPECT_EQ((Result{&held, &a}), result);
}

TEST(zemQuadTree, ZeroWidthRoot_ItemInAllLeavesReturnedOnce)
{
    auto tree = Tree(77, 77);
    const auto a = Activity(77, 90);
    tree->Insert(&a);
    // Each leaf runs from 77 to 77 and the activity touches it, so the query below meets the same
    // pointer 256 times.
    EXPECT_EQ(Range(0, 255), Holders(*tree, &a));
    Result result;
    tree->Query(0, 1000, result);
    EXPECT_EQ(Result{&a}, result);
}

TEST(zemQuadTree, NoStartAtAll_RootReversedHoldsNothing)
{
    // A thread that never started: first start unset, last start 0.
    auto tree = Tree(4294967295.0, 0);
    std::vector<zemProcessThreadActivity> activities = {Activity(zemProcessTimeUnset, 10),
                                                        Activity(zemProcessTimeUnset, zemProcessTimeUnset)};
    for (const auto& a : activities)
        tree->Insert(&a);
    // The leaves run backwards and each ends below 4294967295, so an unset start lies past them
    // all.
    for (const auto& a : activities)
        EXPECT_TRUE(Holders(*tree, &a).empty());
    for (double to : {0.0, 1e6, 4294967295.0})
    {
        Result result;
        tree->Query(0, to, result);
        EXPECT_TRUE(result.empty()) << to;
    }
}

TEST(zemQuadTree, Query_MatchesAScanOfTheSameActivities)
{
    // Long and short periods, some without an end, over fixed pseudo-random queries.
    std::vector<zemProcessThreadActivity> activities;
    uint32_t seed = 12345;
    // The fixed seed repeats the same figures on each run. The low eight bits are shifted out
    // because in this kind of generator they repeat after short cycles.
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    for (int i = 0; i < 400; ++i)
    {
        const uint32_t start = next(10000);
        // One activity in ten may last up to 5999 ticks, the others at most 39, so both many-leaf
        // and few-leaf storage occur.
        const uint32_t length = i % 10 == 0 ? next(6000) : next(40);
        activities.push_back(Activity(start, i % 37 == 0 ? zemProcessTimeUnset : start + length));
    }
    // The roots cover the span of all starts, a single instant, and a range that stops short of
    // the later starts.
    for (const auto& root :
         {std::make_pair(0.0, 9999.0), std::make_pair(2500.0, 2500.0), std::make_pair(-50.0, 7000.0)})
    {
        auto tree = Tree(root.first, root.second);
        for (const auto& a : activities)
            tree->Insert(&a);
        for (int q = 0; q < 200; ++q)
        {
            const double from = next(12000);
            const double to = from + next(q % 4 == 0 ? 12000 : 300);
            Result result;
            tree->Query(from, to, result);
            std::set<const zemProcessThreadActivity*> got(result.begin(), result.end());
            EXPECT_EQ(got.size(), result.size()) << "duplicate in " << from << ".." << to;
            // Handed out when some leaf meets both the period and the range.
            auto meets = [](double a0, double a1, double b0, double b1) { return !(a0 > b1 || b0 > a1); };
            // With the root at 2500 alone, an activity from 2550 to 2560 overlaps the query
            // 2400..2600 but meets no leaf, so it isn't expected; a plain overlap test would
            // demand it.
            std::set<const zemProcessThreadActivity*> expected;
            for (const auto* leaf : Leaves(*tree))
                for (const auto& a : activities)
                    if (meets(leaf->GetStart(), leaf->GetEnd(), a.start, a.end) &&
                        meets(leaf->GetStart(), leaf->GetEnd(), from, to) && meets(from, to, a.start, a.end))
                        expected.insert(&a);
            EXPECT_EQ(expected, got) << root.first << " " << from << ".." << to;
        }
    }
}
