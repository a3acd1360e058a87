/*
 * Checks the list of general pages, the page factory registry, the search for a page record and
 * the visibility rule, all without creating a window. The records form trees through AddChild, and
 * the tests release only the roots. The factory registry is shared state, so its test resets it
 * before and after use.
 */
#include <gtest/gtest.h>

#include "ui/page/zemPageList.h"

namespace
{
std::vector<int> Numbers(const std::vector<zemGeneralPageEntry>& entries)
{
    std::vector<int> numbers;
    for (const zemGeneralPageEntry& e : entries)
        numbers.push_back(e.pageNumber);
    return numbers;
}

// Create takes the reverse of on as its last argument, so the default passes false.
zemPageClassInfo* Record(int number, bool on = true)
{
    return CPageClassInfo::Create(number, nullptr, "zemTestPage", "Test", wxBitmap(), wxString(), 0, !on);
}
} // namespace

TEST(zemGeneralPageEntries, List_ByRightsAndSecuritySwitches)
{
    // Page 10 is listed twice on purpose of the comparison, which covers order and duplicates. The
    // second list lacks page 25, the third lacks page 27.
    const std::vector<int> all = {50, 5, 6, 10, 10, 25, 85, 104, 52, 27, 34, 51, 62, 76, 79, 84};
    const std::vector<int> noScripts = {50, 5, 6, 10, 10, 85, 104, 52, 27, 34, 51, 62, 76, 79, 84};
    const std::vector<int> noSecurity = {50, 5, 6, 10, 10, 25, 85, 104, 52, 34, 51, 62, 76, 79, 84};
    struct Case
    {
        unsigned int rights;
        bool offline;
        uint8_t switches;
        const std::vector<int>& expected;
    };
    // Clearing right 0x2000 drops page 25 and clearing 0x20 drops page 27; with no rights both go.
    // The last list is a temporary, kept alive as long as the array because it is bound in brace
    // initialization.
    const Case cases[] = {
        {0xFFFF, true, 0x0C, all},  // offline: the switches do not matter
        {0xFFFF, false, 0x00, all}, // connected, no switch set
        {0xFFFF & ~0x2000u, true, 0, noScripts},
        {0xFFFF, false, 0x04, noSecurity}, // one switch of a connected unit hides it
        {0xFFFF, false, 0x08, noSecurity},
        {0xFFFF & ~0x20u, true, 0, noSecurity},
        {0x0000, true, 0, {50, 5, 6, 10, 10, 85, 104, 52, 34, 51, 62, 76, 79, 84}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Numbers(zemGeneralPageEntries(c.rights, c.offline, c.switches)), c.expected)
            << std::hex << c.rights << " offline " << c.offline << " switches " << int(c.switches);

    // Index 4 is the second entry with number 10, told apart from index 3 by its title and class
    // name.
    const std::vector<zemGeneralPageEntry> entries = zemGeneralPageEntries(0xFFFF, true, 0);
    EXPECT_STREQ(entries[4].title, "Meter Stats<br>variable frequency");
    EXPECT_STREQ(entries[4].className, "zemVariableMeterStatsPage");
    EXPECT_STREQ(entries[1].icon, "datetime.gif");
}

TEST(zemPageFactories, Registry_FindsWhatWasRegistered)
{
    zemResetPageFactories();
    EXPECT_EQ(zemFindPageFactory("zemDateTimePage"), nullptr);
    // Only compared, never called in this test.
    zemPageFactory factory = []() -> zemBasePage* { return nullptr; };
    zemRegisterPageFactory("zemDateTimePage", factory);
    EXPECT_EQ(zemFindPageFactory("zemDateTimePage"), factory);
    zemResetPageFactories();
    EXPECT_EQ(zemFindPageFactory("zemDateTimePage"), nullptr);
}

TEST(zemFindPageInfo, Search_DepthFirstFirstMatchAndPlaceholder)
{
    // Page 12 exists twice: a11 on the third level under a, and b1 on the second under b. Depth
    // first finds a11, where a search level by level would find b1.
    zemPageClassInfo* a = Record(10);
    zemPageClassInfo* a1 = Record(11);
    zemPageClassInfo* a11 = Record(12);
    a1->AddChild(a11);
    a->AddChild(a1);
    zemPageClassInfo* b = Record(10);
    zemPageClassInfo* b1 = Record(12);
    b->AddChild(b1);
    const std::vector<zemPageClassInfo*> roots = {a, b};

    EXPECT_EQ(zemFindPageInfo(roots, 10), a); // the first of two records with the same number
    EXPECT_EQ(zemFindPageInfo(roots, 12), a11);
    EXPECT_EQ(zemFindPageInfo(roots, 999), nullptr);
    EXPECT_EQ(zemFindPageInfo({}, 10), nullptr);

    // Both calls must return the same record, and the test does not release it.
    zemPageClassInfo* placeholder = zemGetPlaceholderPageInfo();
    EXPECT_EQ(placeholder, zemGetPlaceholderPageInfo());
    EXPECT_EQ(placeholder->GetPageNumber(), 0);
    EXPECT_EQ(placeholder->GetFactory(), nullptr);
    a->Release();
    b->Release();
}

TEST(zemIsPageVisible, Visibility_NeedsEveryAncestorSwitchedOn)
{
    zemPageClassInfo* parent = Record(1);
    zemPageClassInfo* child = Record(2);
    parent->AddChild(child);
    EXPECT_FALSE(zemIsPageVisible(child)); // nothing applied yet
    parent->Apply();
    child->Apply();
    EXPECT_TRUE(zemIsPageVisible(child));
    // Only the parent changes. The child stays switched on itself, yet is hidden once the parent's
    // request is applied.
    parent->SetChecked(false, false);
    EXPECT_TRUE(zemIsPageVisible(child)); // requested, not applied
    parent->Apply();
    EXPECT_FALSE(zemIsPageVisible(child));
    EXPECT_FALSE(zemIsPageVisible(nullptr));
    parent->Release();
}
