/*
 * Tests the records that describe plugin pages: the registered data, the checked state and the
 * tree of parents and children. Records are made by a factory function and given up through
 * Release, not delete. AddChild hands a child over to its parent, so releasing a root takes the
 * whole tree with it. A second implementation of the interface writes its release to a log, which
 * makes the order visible.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/plugin/zemPageClassInfo.h"

namespace
{
// Only its address matters: the tests compare it with GetFactory to see that the pointer was kept.
zemBasePage* NoPage()
{
    return nullptr;
}

// A record of another implementation that logs its release.
class LoggingRecord : public zemPageClassInfo
{
public:
    // The log is borrowed and must outlive the record, which writes to it on release.
    LoggingRecord(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    // The name is logged before the object deletes itself, since m_name is gone afterwards. Such a
    // record must therefore come from new.
    void Release() override
    {
        m_log->push_back(m_name);
        delete this;
    }
    wxString GetTitle() override { return m_name; }
    wxString GetClassName() override { return wxString(); }
    wxString GetText3() override { return wxString(); }
    int GetValue() override { return 0; }
    int GetPageNumber() override { return 0; }
    zemPageFactory GetFactory() override { return nullptr; }
    zemPageClassInfo* GetParent() override { return nullptr; }
    std::vector<zemPageClassInfo*> GetChildren() override { return {}; }
    // Ownership passes to the callee, and as this record keeps no list, it lets the child go at
    // once.
    void AddChild(zemPageClassInfo* child) override { child->Release(); }
    wxBitmap GetBitmap(int, int) override { return wxBitmap(); }
    bool IsChecked() override { return false; }
    bool IsEnabled() override { return false; }
    void SetChecked(bool, bool) override {}
    void Apply() override {}

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// The caller owns the result until it is passed to AddChild, and must otherwise call Release.
zemPageClassInfo* MakeRecord(int number, bool initiallyUnchecked = false)
{
    return CPageClassInfo::Create(number, NoPage, "zemPage" + std::to_string(number), "Page " + std::to_string(number),
                                  wxNullBitmap, "", 0, initiallyUnchecked);
}

// Lets a unique_ptr give up a record by Release, so that a failed assertion does not leak it.
struct RecordDeleter
{
    void operator()(zemPageClassInfo* p) const { p->Release(); }
};
using RecordPtr = std::unique_ptr<zemPageClassInfo, RecordDeleter>;
} // namespace

TEST(zemPageClassInfo, Create_KeepsWhatWasRegistered)
{
    RecordPtr r(
        CPageClassInfo::Create(0x01000007, NoPage, "zemGeneralPage", "General", wxNullBitmap, "third", 3, false));
    EXPECT_EQ(r->GetPageNumber(), 0x01000007);
    EXPECT_EQ(r->GetFactory(), &NoPage);
    EXPECT_EQ(r->GetClassName(), "zemGeneralPage");
    EXPECT_EQ(r->GetTitle(), "General");
    EXPECT_EQ(r->GetText3(), "third");
    EXPECT_EQ(r->GetValue(), 3);
    EXPECT_EQ(r->GetParent(), nullptr);
    EXPECT_TRUE(r->GetChildren().empty());
}

// Throughout this test IsEnabled keeps the value set at creation, while IsChecked changes only
// when Apply is called.
TEST(zemPageClassInfo, CheckedState_PendingTakesEffectAtApply)
{
    // Switched on at creation: shown at once, applied only by Apply.
    RecordPtr on(MakeRecord(1, false));
    EXPECT_FALSE(on->IsChecked());
    EXPECT_TRUE(on->IsEnabled());
    on->Apply();
    EXPECT_TRUE(on->IsChecked());

    // Switching off without apply shows the applied state until Apply.
    on->SetChecked(false, false);
    EXPECT_TRUE(on->IsEnabled());
    EXPECT_TRUE(on->IsChecked());
    on->Apply();
    EXPECT_FALSE(on->IsChecked());
    EXPECT_TRUE(on->IsEnabled());

    RecordPtr off(MakeRecord(2, true));
    EXPECT_FALSE(off->IsChecked());
    EXPECT_FALSE(off->IsEnabled());
    off->Apply();
    EXPECT_FALSE(off->IsChecked());
    off->SetChecked(true, false);
    EXPECT_FALSE(off->IsEnabled());
    off->Apply();
    EXPECT_TRUE(off->IsChecked());
    off->SetChecked(false, true);
    EXPECT_FALSE(off->IsEnabled());
    EXPECT_TRUE(off->IsChecked());
}

TEST(zemPageClassInfo, AddChild_LinksParentAndKeepsOrder)
{
    RecordPtr root(MakeRecord(1));
    // Held as plain pointers because the root releases them. An owning pointer here would release
    // them twice.
    zemPageClassInfo* a = MakeRecord(2);
    zemPageClassInfo* b = MakeRecord(3);
    root->AddChild(a);
    root->AddChild(b);
    EXPECT_EQ(a->GetParent(), root.get());
    EXPECT_EQ(b->GetParent(), root.get());
    std::vector<zemPageClassInfo*> children = root->GetChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], a);
    EXPECT_EQ(children[1], b);
    // A copy: changing it leaves the record's list alone.
    children.clear();
    EXPECT_EQ(root->GetChildren().size(), 2u);
}

TEST(zemPageClassInfo, Release_ReleasesTheWholeSubtreeLastChildFirst)
{
    std::vector<std::string> log;
    // The root's children are added as first, middle, last and released backwards. Middle writes
    // no entry of its own, but its grandchild is logged between "last" and "first", so its subtree
    // is finished before the next sibling.
    zemPageClassInfo* root = MakeRecord(1);
    zemPageClassInfo* middle = MakeRecord(2);
    root->AddChild(new LoggingRecord("first", &log));
    root->AddChild(middle);
    middle->AddChild(new LoggingRecord("grandchild", &log));
    root->AddChild(new LoggingRecord("last", &log));
    root->Release();
    EXPECT_EQ(log, (std::vector<std::string>{"last", "grandchild", "first"}));
}
