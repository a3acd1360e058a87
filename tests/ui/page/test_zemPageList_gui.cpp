#include <gtest/gtest.h>

#include "ui/page/zemPageList.h"
#include "zemPageTestSupport.h"

namespace
{
struct Counters
{
    int created = 0, validated = 0, stored = 0, destroyed = 0;
    bool valid = true;
};
Counters g_pages;

class CountingPage : public zemBasePage
{
public:
    static zemBasePage* Make()
    {
        ++g_pages.created;
        return new CountingPage();
    }
    ~CountingPage() override { ++g_pages.destroyed; }
    bool Validate() override
    {
        ++g_pages.validated;
        return g_pages.valid;
    }
    void Store() override { ++g_pages.stored; }
};

zemPageClassInfo* Record(int number, const wxString& title)
{
    return CPageClassInfo::Create(number, &CountingPage::Make, "CountingPage", title, wxBitmap(), wxString(), 0, false);
}

// 1, 2 (with 3, which holds 4), and two records numbered 10.
class TestFolder : public zemSetupWindowPage
{
public:
    std::vector<zemPageClassInfo*> BuildPageList() override
    {
        zemPageClassInfo* second = Record(2, "Second");
        zemPageClassInfo* third = Record(3, "Third");
        third->AddChild(Record(4, "Fourth"));
        second->AddChild(third);
        return {Record(1, "First"), second, Record(10, "Ten A"), Record(10, "Ten B")};
    }
};

class zemSetupWindowPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        g_pages = Counters();
        t.reset(new zemPageTestUnit());
        record.reset(new zemTestRecord(1000, "TestFolder"));
        folder = new TestFolder();
        zemHostPage(folder, *t, record->info);
        tree = folder->GetPageTree();
    }
    zemPageClassInfo* Shown() { return tree->GetItemPage(tree->GetSelection()); }

    std::unique_ptr<zemPageTestUnit> t;
    std::unique_ptr<zemTestRecord> record;
    TestFolder* folder = nullptr;
    zemPageTreeCtrl* tree = nullptr;
};
} // namespace

TEST_F(zemSetupWindowPageTest, Selection_ChildIsValidatedOnceBeforeItIsReplaced)
{
    ASSERT_NE(folder->GetChildPage(), nullptr);
    EXPECT_EQ(g_pages.created, 1);
    zemPageClassInfo* first = folder->FindPageInfo(1);
    zemPageClassInfo* second = folder->FindPageInfo(2);
    EXPECT_EQ(Shown(), first);

    // Selecting the page on display builds nothing.
    folder->SelectPage(first);
    EXPECT_EQ(g_pages.created, 1);

    g_pages.valid = false;
    folder->SelectPage(second);
    EXPECT_EQ(Shown(), first);
    EXPECT_EQ(g_pages.stored, 0);
    EXPECT_EQ(g_pages.destroyed, 0);
    const int validated = g_pages.validated;
    EXPECT_GE(validated, 1);

    g_pages.valid = true;
    folder->SelectPage(second);
    EXPECT_EQ(Shown(), second);
    EXPECT_EQ(g_pages.validated, validated + 1); // not asked again when stored
    EXPECT_EQ(g_pages.stored, 1);
    EXPECT_EQ(g_pages.destroyed, 1);
    EXPECT_EQ(g_pages.created, 2);
    EXPECT_EQ(folder->GetChildPage()->GetClassInfo(), second);

    // Leaving the folder ends its child without storing it.
    folder->BeforeDestroy();
    EXPECT_EQ(folder->GetChildPage(), nullptr);
    EXPECT_EQ(g_pages.stored, 1);
    EXPECT_EQ(g_pages.destroyed, 2);
}

TEST_F(zemSetupWindowPageTest, RefreshPages_SwitchingOffRemovesTheDescendants)
{
    zemPageClassInfo* second = folder->FindPageInfo(2);
    zemPageClassInfo* third = folder->FindPageInfo(3);
    zemPageClassInfo* fourth = folder->FindPageInfo(4);
    ASSERT_TRUE(tree->GetPageItem(fourth).IsOk());

    second->SetChecked(false, false);
    folder->RefreshPageTree();
    EXPECT_FALSE(tree->GetPageItem(second).IsOk());
    EXPECT_FALSE(tree->GetPageItem(third).IsOk());
    EXPECT_FALSE(tree->GetPageItem(fourth).IsOk());
    EXPECT_TRUE(tree->GetPageItem(folder->FindPageInfo(1)).IsOk());

    // Back on, it shows alone; the pages below wait to be switched on again.
    second->SetChecked(true, false);
    folder->RefreshPageTree();
    const wxTreeItemId item = tree->GetPageItem(second);
    ASSERT_TRUE(item.IsOk());
    EXPECT_FALSE(tree->GetPageItem(third).IsOk());
    EXPECT_EQ(tree->GetPrevSibling(item), tree->GetPageItem(folder->FindPageInfo(1)));
    third->SetChecked(true, false);
    fourth->SetChecked(true, false);
    folder->RefreshPageTree();
    EXPECT_TRUE(tree->GetPageItem(fourth).IsOk());
    EXPECT_EQ(tree->GetItemParent(tree->GetPageItem(third)), item);
}

TEST_F(zemSetupWindowPageTest, FindPageById_FirstRecordOrPlaceholder)
{
    EXPECT_EQ(folder->FindPageInfo(10)->GetTitle(), "Ten A");
    zemPageClassInfo* missing = folder->FindPageInfo(999);
    EXPECT_EQ(missing, zemGetPlaceholderPageInfo());
    EXPECT_EQ(missing->GetPageNumber(), 0);
    // Selecting a record without an item does nothing.
    zemPageClassInfo* shown = Shown();
    folder->SelectPage(missing);
    EXPECT_EQ(Shown(), shown);
    EXPECT_EQ(folder->GetPageInfos().size(), 4u);
}

TEST(zemGeneralPage, PageList_ShowsTheGeneralPagesOfTheUser)
{
    ZEM_REQUIRE_GUI();
    zemPageTestUnit t;
    t.host.rights = 0xFFFF & ~0x2000u;
    zemTestRecord record(1001, "zemGeneralPage");
    auto* general = static_cast<zemGeneralPage*>(zemGeneralPage::Create());
    zemHostPage(general, t, record.info);
    zemPageTreeCtrl* tree = general->GetPageTree();
    EXPECT_EQ(tree->GetChildrenCount(tree->GetRootItem(), false), 15u);
    EXPECT_EQ(general->FindPageInfo(10)->GetTitle(), "Settings");
    EXPECT_EQ(general->FindPageInfo(25), zemGetPlaceholderPageInfo());
    // No page class is registered here: the first page shows nothing.
    EXPECT_EQ(general->GetChildPage(), nullptr);
}

TEST(zemGeneralPage, PageList_ShowsEveryTitleWholeWithoutAnEmptyHeader)
{
    // Regression: names were cut after nine characters ("Unit Iden") under an
    // empty header, each row marked with the red corner of a cut text.
    ZEM_REQUIRE_GUI();
    zemPageTestUnit t;
    zemTestRecord record(1001, "zemGeneralPage");
    auto* general = static_cast<zemGeneralPage*>(zemGeneralPage::Create());
    zemHostPage(general, t, record.info);
    t.frame->Show();
    wxYield();
    zemPageTreeCtrl* tree = general->GetPageTree();
    EXPECT_TRUE(tree->HasFlag(zemTR_HIDE_HEADER));
    const int room = tree->HasFlag(zemTR_SPAN_COLUMN) ? tree->GetClientSize().x : tree->GetColumnWidth(0);
    wxTreeItemIdValue cookie;
    int titles = 0;
    for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
         item = tree->GetNextChild(tree->GetRootItem(), cookie), ++titles)
    {
        wxString title = tree->GetItemText(item, 0);
        title.Replace("<br>", "\n");
        int widest = 0;
        for (const wxString& line : wxSplit(title, '\n'))
            widest = std::max(widest, tree->GetTextExtent(line).x);
        EXPECT_GE(room, tree->GetIndent() + 48 + widest) << title;
    }
    EXPECT_GE(titles, 15);
}
