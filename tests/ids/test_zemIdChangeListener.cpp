/*
 * Checks how a dictionary of ids tells its listeners that ids are about to be replaced and have
 * been replaced, and how a kept id is found again afterwards. A Recorder notes the calls in order,
 * so each test compares whole call sequences. Scopes and the dictionary's own removals open
 * changes, and only the outermost one speaks. The tests also end a listener or the dictionary
 * early to check that neither side keeps hold of the other.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdChangeListener.h"
#include "zemIdTestDictionary.h"

namespace
{
// Records what it was told; may end another listener as it lets go.
class Recorder : public zemIdChangeListener
{
public:
    // The call is noted before the other listener is destroyed, so the record is complete even
    // when the dictionary is in the middle of telling its listeners.
    void IdsReplacing() override
    {
        calls.push_back("replacing");
        if (endOnReplacing)
            endOnReplacing->reset();
    }
    void IdsReplaced() override { calls.push_back("replaced"); }

    std::vector<std::string> calls;
    // Borrowed address of the owner's pointer, so that resetting it destroys the listener and
    // leaves the owner holding null.
    std::unique_ptr<Recorder>* endOnReplacing = nullptr;
};

// Leaves the custom group open. Using number 7000 again is fine here because the tests remove the
// custom ids before adding the next one.
void AddCustom(zemFCIdManager& m, zemIdRows& rows, const char* name)
{
    m.OpenCustomIdGroup("Custom IDs");
    m.AddId(rows.Row(7000, name));
}
} // namespace

TEST(zemIdChangeListener, ToldOnceAsTheOuterChangeOpensAndOnceAsItCloses)
{
    zemIdRows rows;
    zemFCIdManager m;
    Recorder r;
    r.ListenToIds(&m);
    EXPECT_EQ(r.GetListenedIds(), &m);
    EXPECT_EQ(m.GetChangeListenerCount(), 1u);
    {
        zemIdChangeScope outer(&m);
        EXPECT_EQ(r.calls, (std::vector<std::string>{"replacing"}));
        EXPECT_TRUE(m.IsChangingIds());
        // What changes inside tells nobody again.
        AddCustom(m, rows, "cust_a");
        m.RemoveCustomIds();
        AddCustom(m, rows, "cust_b");
        EXPECT_EQ(r.calls.size(), 1u);
    }
    EXPECT_EQ(r.calls, (std::vector<std::string>{"replacing", "replaced"}));
    EXPECT_FALSE(m.IsChangingIds());

    // The dictionary's own changes open one of their own.
    r.calls.clear();
    m.RemoveCustomIds();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"replacing", "replaced"}));
    // Nothing to remove: nothing to tell.
    r.calls.clear();
    m.RemoveCustomIds();
    EXPECT_TRUE(r.calls.empty());
    // A scope over no dictionary must open and close quietly.
    zemIdChangeScope none(nullptr);
}

TEST(zemIdChangeListener, ListenersThatGoAreNotTold)
{
    zemFCIdManager m;
    auto first = std::make_unique<Recorder>();
    auto second = std::make_unique<Recorder>();
    first->ListenToIds(&m);
    second->ListenToIds(&m);
    first->ListenToIds(&m); // once only
    EXPECT_EQ(m.GetChangeListenerCount(), 2u);
    // The first ends the second as it lets go of its rows.
    first->endOnReplacing = &second;
    {
        zemIdChangeScope change(&m);
    }
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(first->calls, (std::vector<std::string>{"replacing", "replaced"}));
    // The destroyed listener took itself off the list while the change was being told.
    EXPECT_EQ(m.GetChangeListenerCount(), 1u);
    first->ListenToIds(nullptr);
    EXPECT_EQ(m.GetChangeListenerCount(), 0u);
    EXPECT_EQ(first->GetListenedIds(), nullptr);
}

TEST(zemIdChangeListener, ADictionaryThatGoesFirstTellsAndForgetsItsListeners)
{
    Recorder r;
    {
        zemFCIdManager m;
        r.ListenToIds(&m);
    }
    // No "replaced" follows, since no ids come after the dictionary is gone.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"replacing"}));
    EXPECT_EQ(r.GetListenedIds(), nullptr);
}

TEST(zemKeptId, FoundAgainByNameAfterTheIdsWereReplaced)
{
    zemIdRows rows;
    zemFCIdManager m;
    AddCustom(m, rows, "cust_kept");
    zemIdType* before = m.FindByName("cust_kept", false);
    ASSERT_NE(before, m.GetNoneId());
    const zemKeptId kept(before), none(m.GetNoneId()), null(m.GetNullId()), unset;
    const zemKeptId nothing(static_cast<zemIdType*>(nullptr));
    EXPECT_TRUE(kept.IsSet());
    EXPECT_FALSE(unset.IsSet());
    // Made from a null pointer it still counts as set, unlike the default-made one, yet Find gives
    // null.
    EXPECT_TRUE(nothing.IsSet());

    m.RemoveCustomIds();
    EXPECT_EQ(kept.Find(m), nullptr) << "an id that went is found nowhere";
    AddCustom(m, rows, "cust_kept");
    zemIdType* after = m.FindByName("cust_kept", false);
    // The match goes by name to the newly added id, not to the pointer kept from before the
    // removal.
    EXPECT_EQ(kept.Find(m), after);
    EXPECT_EQ(none.Find(m), m.GetNoneId());
    EXPECT_EQ(null.Find(m), m.GetNullId());
    EXPECT_EQ(nothing.Find(m), nullptr);
}
