/*
 * Exercises folder pages that show a list of child pages, either as a tree or as a row of toggle
 * buttons. A folder's BuildPageList hands out records that carry a factory, and selecting a record
 * makes the folder leave its current child and build the next one. The child pages here report
 * into globals (g_pages, g_storedTexts), which have to be reset before a folder is hosted, because
 * hosting already builds the first page. The lock tests fill in the security block first and host
 * the folder afterwards, since the lock is worked out at that moment.
 */
#include <gtest/gtest.h>

#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "pages/zemButtonFolderPage.h"
#include "pages/zemPageSupport.h"
#include "setup/zemSetupTag.h"
#include "setup/zemWindowsSecuityBlock.h"
#include "ui/page/zemPageList.h"
#include "zemGridTyping.h"
#include "zemPageTestSupport.h"

namespace
{
// Totals over all counting pages. Assigning a fresh Counters() sets the counts to zero and lets
// Validate succeed again.
struct Counters
{
    int created = 0, validated = 0, stored = 0, destroyed = 0;
    bool valid = true;
};
// Global because the factory is a plain function without context, and because the counts must
// outlive the pages a folder destroys.
Counters g_pages;

class CountingPage : public zemBasePage
{
public:
    // The count is raised here and not in a constructor, so pages a test puts on the stack are not
    // counted as created, though their destruction is counted.
    static zemBasePage* Make()
    {
        ++g_pages.created;
        return new CountingPage();
    }
    ~CountingPage() override { ++g_pages.destroyed; }
    // Answers with the global flag, so a test can make the page on display refuse to be left.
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
    // Only top-level records are returned; Third and Fourth are reached through Second. The folder
    // therefore reports 4 page infos although 6 records exist.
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
        // Must come before zemHostPage, which already shows the first page and raises created to
        // 1.
        g_pages = Counters();
        t.reset(new zemPageTestUnit());
        record.reset(new zemTestRecord(1000, "TestFolder"));
        folder = new TestFolder();
        zemHostPage(folder, *t, record->info);
        tree = folder->GetPageTree();
    }
    // Reads the tree's selection and not the folder's child, so a test sees whether the
    // highlighted row went back after a refused change.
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
    // Hosting showed First and built nothing else: a page is made when it is selected, not when
    // the list is.
    EXPECT_EQ(g_pages.created, 1);
    zemPageClassInfo* first = folder->FindPageInfo(1);
    zemPageClassInfo* second = folder->FindPageInfo(2);
    EXPECT_EQ(Shown(), first);

    // Selecting the page on display builds nothing.
    folder->SelectPage(first);
    EXPECT_EQ(g_pages.created, 1);

    // A refused change must leave everything as it was: the selection returns to First, which is
    // neither stored nor destroyed.
    g_pages.valid = false;
    folder->SelectPage(second);
    EXPECT_EQ(Shown(), first);
    EXPECT_EQ(g_pages.stored, 0);
    EXPECT_EQ(g_pages.destroyed, 0);
    // How often a refusal asks is left open (at least once), so the count so far is the base. If
    // the refusal asked once, the accepted change below must end at 2.
    const int validated = g_pages.validated;
    EXPECT_GE(validated, 1);

    g_pages.valid = true;
    folder->SelectPage(second);
    EXPECT_EQ(Shown(), second);
    EXPECT_EQ(g_pages.validated, validated + 1); // not asked again when stored
    EXPECT_EQ(g_pages.stored, 1);
    EXPECT_EQ(g_pages.destroyed, 1);
    // First and Second: the refused attempt built no page that was then thrown away.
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

    // Only Second is switched off by the test. Third hangs below it and Fourth below Third, so the
    // removal has to reach two levels down.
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
    // The item returns to its place in the list, right after First, and is not appended behind the
    // two records numbered 10.
    EXPECT_EQ(tree->GetPrevSibling(item), tree->GetPageItem(folder->FindPageInfo(1)));
    third->SetChecked(true, false);
    fourth->SetChecked(true, false);
    folder->RefreshPageTree();
    EXPECT_TRUE(tree->GetPageItem(fourth).IsOk());
    // Compared with the item taken before the last refresh: refreshing must keep Second's item and
    // add Third below it, not build Second anew.
    EXPECT_EQ(tree->GetItemParent(tree->GetPageItem(third)), item);
}

TEST_F(zemSetupWindowPageTest, FindPageById_FirstRecordOrPlaceholder)
{
    // Two records carry the number 10; the one earlier in the list wins.
    EXPECT_EQ(folder->FindPageInfo(10)->GetTitle(), "Ten A");
    zemPageClassInfo* missing = folder->FindPageInfo(999);
    // An unknown number yields the shared placeholder and not null, so the result can be used
    // without a null check, but must be compared with the placeholder to detect a miss.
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
    // Takes one right away: 0xFFFF without 0x2000 is 0xDFFF. With it missing, page 25 is expected
    // to be absent from the list below.
    t.host.rights = 0xFFFF & ~0x2000u;
    zemTestRecord record(1001, "zemGeneralPage");
    auto* general = static_cast<zemGeneralPage*>(zemGeneralPage::Create());
    zemHostPage(general, t, record.info);
    zemPageTreeCtrl* tree = general->GetPageTree();
    // The false counts direct children of the root only, not deeper descendants.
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
    // The frame is shown and pending events are run before measuring, so that the widths read
    // below come from a finished layout.
    t.frame->Show();
    wxYield();
    zemPageTreeCtrl* tree = general->GetPageTree();
    EXPECT_TRUE(tree->HasFlag(zemTR_HIDE_HEADER));
    // With the span flag a title may use the whole client width; without it, only the first
    // column.
    const int room = tree->HasFlag(zemTR_SPAN_COLUMN) ? tree->GetClientSize().x : tree->GetColumnWidth(0);
    wxTreeItemIdValue cookie;
    int titles = 0;
    for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
         item = tree->GetNextChild(tree->GetRootItem(), cookie), ++titles)
    {
        wxString title = tree->GetItemText(item, 0);
        // A title may break over several lines, and only its widest line needs room: "A<br>Longer"
        // is measured by "Longer".
        title.Replace("<br>", "\n");
        int widest = 0;
        for (const wxString& line : wxSplit(title, '\n'))
            widest = std::max(widest, tree->GetTextExtent(line).x);
        // With an indent of 20 and a widest line of 100 pixels, the room must be at least 20 + 48
        // + 100 = 168.
        EXPECT_GE(room, tree->GetIndent() + 48 + widest) << title;
    }
    // Without this the test would pass on an empty tree, as the loop would check nothing.
    EXPECT_GE(titles, 15);
}

namespace
{
// A page class the unit's security has no entry for, counted like the others.
class InnerFolder : public zemButtonFolderPage
{
public:
    InnerFolder() : zemButtonFolderPage("InnerFolder") {}
    // Does not touch g_pages itself; the children made through Record do.
    static zemBasePage* Make() { return new InnerFolder(); }
    std::vector<zemPageClassInfo*> BuildPageList() override { return {Record(20, "Inner A"), Record(21, "Inner B")}; }
};

// The tree folder's pages (Fourth below Third below Second) and a button
// folder among them.
class NestingFolder : public zemSetupWindowPage
{
public:
    static constexpr int INNER = 30;
    std::vector<zemPageClassInfo*> BuildPageList() override
    {
        zemPageClassInfo* second = Record(2, "Second");
        zemPageClassInfo* third = Record(3, "Third");
        third->AddChild(Record(4, "Fourth"));
        second->AddChild(third);
        return {Record(1, "First"), second,
                CPageClassInfo::Create(INNER, &InnerFolder::Make, "InnerFolder", "Inner", wxBitmap(), wxString(), 0,
                                       false)};
    }
};

class zemFolderLockTest : public ::testing::Test
{
protected:
    static constexpr int OUTER = 1000;
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        g_pages = Counters();
        t.reset(new zemPageTestUnit());
        zemMessageRecorder quiet; // no channel to read the setup through
        // An offline unit ignores the page entries, as the OFFLINE rows of the rule test show, so
        // the unit has to be connected for a lock to take effect.
        t->unit->Connect();
        ASSERT_FALSE(t->unit->IsOffline());
        t->unit->SetSecuritySwitches(0x04); // one switch: the levels apply
        security = dynamic_cast<zemWindowsSecuityBlock*>(zemFindOrAddBlock(t->unit, zemMakeTag("SECU")));
        ASSERT_NE(nullptr, security);
    }
    // Hosts the nesting folder as the setup window hosts a root page.
    void Open()
    {
        // Replaces the record the previous folder was hosted with, so a test that opens twice
        // destroys the old folder first. Access entries must be set before this call, because the
        // lock is computed here; the null folder marks a root page.
        record.reset(new zemTestRecord(OUTER, "NestingFolder"));
        folder = new NestingFolder();
        zemHostPage(folder, *t, record->info, zemIsPageLocked(t->unit, record->info, nullptr));
    }
    // Why the page does not open read-only with the banner; empty when it does.
    static wxString NotLockedBecause(zemPage* page)
    {
        // Returning the reason as text makes a failed comparison print which condition was
        // missing. The tests for editable pages expect "editable" itself.
        if (!page)
            return "no page";
        if (!page->IsReadOnly())
            return "editable";
        wxStaticText* banner = static_cast<zemBasePage*>(page)->GetReadOnlyBanner();
        return banner && banner->IsShown() ? wxString() : "no banner";
    }
    // The cast is unchecked: call this only while the record numbered INNER is selected.
    InnerFolder* Inner() { return static_cast<InnerFolder*>(folder->GetChildPage()); }
    static void Click(zemButtonFolderPage* page, int index)
    {
        for (wxToggleButton* button : page->GetButtons())
            if (button->GetId() == zemButtonFolderPage::ID_FIRST_BUTTON + index)
            {
                // Setting the value from code sends no event in wxWidgets. The button is put down
                // first, as a real click does, and the event is then sent by hand.
                button->SetValue(true);
                wxCommandEvent click(wxEVT_TOGGLEBUTTON, button->GetId());
                click.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(click);
                return;
            }
        ADD_FAILURE() << "no button " << index;
    }

    std::unique_ptr<zemPageTestUnit> t;
    zemWindowsSecuityBlock* security = nullptr;
    std::unique_ptr<zemTestRecord> record;
    NestingFolder* folder = nullptr;
};
} // namespace

TEST_F(zemFolderLockTest, Rule_APageIsReadOnlyWhenItsFolderIsOrItsOwnEntryLocksIt)
{
    // Regression: a read-only folder's children took only their own entries,
    // so a child without one opened editable under a locked folder.
    security->SetPageAccess(11, 1);
    // Levels 1 and 2 both count as locked in the table below; page 13 deliberately gets no entry.
    security->SetPageAccess(12, 2);
    zemPageRecord plain(13, &CountingPage::Make, "CountingPage", "No entry");
    zemPageRecord readOnly(11, &CountingPage::Make, "CountingPage", "Read only");
    zemPageRecord hidden(12, &CountingPage::Make, "CountingPage", "Hidden");
    zemPageRecord general(0, &CountingPage::Make, "CountingPage", "Page number 0");
    // These are never hosted; they only supply the folder state that zemIsPageLocked asks for.
    CountingPage editableFolder, lockedFolder, printedFolder;
    lockedFolder.PresetReadOnly(true);
    printedFolder.SetPrinting();
    struct Release
    {
        // The unit is given up through Release and not delete, hence the deleter of its own.
        void operator()(zemFlowComputer* unit) const { unit->Release(); }
    };
    std::unique_ptr<zemFlowComputer, Release> offline(new zemFlowComputer());
    ASSERT_TRUE(offline->IsOffline());
    enum Unit
    {
        ONE_SWITCH,
        NO_SWITCH,
        BOTH_SWITCHES,
        OFFLINE,
        NO_RIGHT, // the user may not edit setups
    };
    const struct
    {
        Unit unit;
        zemPage* folder;
        zemPageClassInfo* page;
        bool locked;
    } cases[] = {
        // Root pages: the unit decides.
        {ONE_SWITCH, nullptr, plain.info, false},
        {ONE_SWITCH, nullptr, readOnly.info, true},
        {ONE_SWITCH, nullptr, hidden.info, true},
        {ONE_SWITCH, nullptr, general.info, false},
        {NO_SWITCH, nullptr, readOnly.info, false},
        {BOTH_SWITCHES, nullptr, plain.info, true},
        {BOTH_SWITCHES, nullptr, general.info, false},
        {OFFLINE, nullptr, readOnly.info, false},
        {NO_RIGHT, nullptr, plain.info, true},
        // In an editable folder the page's own entry decides.
        {ONE_SWITCH, &editableFolder, plain.info, false},
        {ONE_SWITCH, &editableFolder, readOnly.info, true},
        {NO_SWITCH, &editableFolder, plain.info, false},
        // A read-only or printed folder locks everything below it.
        {ONE_SWITCH, &lockedFolder, plain.info, true},
        {ONE_SWITCH, &lockedFolder, general.info, true},
        {ONE_SWITCH, &lockedFolder, readOnly.info, true},
        {NO_SWITCH, &lockedFolder, plain.info, true},
        {OFFLINE, &printedFolder, plain.info, true},
        {ONE_SWITCH, &printedFolder, general.info, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "unit " << int(c.unit) << ", page " << c.page->GetTitle() << ", folder "
                                        << (c.folder == &lockedFolder    ? "locked"
                                            : c.folder == &printedFolder ? "printed"
                                            : c.folder                   ? "editable"
                                                                         : "none"));
        // Switches and rights are set anew for each row, so no row depends on the one before. 0
        // means neither switch, 0x04 one, and 0x0C (0x04 + 0x08) both. With both, even a page
        // without an entry is locked, but not page number 0.
        t->unit->SetSecuritySwitches(c.unit == NO_SWITCH ? 0 : c.unit == BOTH_SWITCHES ? 0x0C : 0x04);
        t->host.rights = c.unit == NO_RIGHT ? 0xFFFFFFFFu & ~0x80u : 0xFFFFFFFFu;
        // The offline rows ask a second unit; the switches just set on the connected one do not
        // reach it.
        EXPECT_EQ(c.locked, zemIsPageLocked(c.unit == OFFLINE ? offline.get() : t->unit, c.page, c.folder));
    }
}

TEST_F(zemFolderLockTest, Nested_EveryPageBelowALockedFolderOpensReadOnlyAndNoRoadOutStoresIt)
{
    // Regression: leaving the child of a read-only folder by the folder's own
    // buttons or its tree stored the child's edits.
    security->SetPageAccess(OUTER, 1);
    Open();
    ASSERT_TRUE(folder->IsReadOnly());
    zemPageTreeCtrl* tree = folder->GetPageTree();
    // Jumps from First straight to Fourth, two levels down, then up to its parent Third: depth in
    // the tree must not weaken the lock.
    for (const auto& s : {std::make_pair(1, "First"), std::make_pair(4, "Fourth"), std::make_pair(3, "Third")})
    {
        folder->SelectPage(folder->FindPageInfo(s.first));
        ASSERT_NE(nullptr, folder->GetChildPage()) << s.second;
        EXPECT_EQ(s.second, folder->GetChildPage()->GetClassInfo()->GetTitle());
        EXPECT_EQ(wxString(), NotLockedBecause(folder->GetChildPage())) << s.second;
    }
    // A folder shows no banner of its own; its pages do.
    folder->SelectPage(folder->FindPageInfo(NestingFolder::INNER));
    ASSERT_NE(nullptr, folder->GetChildPage());
    EXPECT_TRUE(Inner()->IsReadOnly());

    // The button folder inside: locked too, and each of its children.
    ASSERT_NE(nullptr, Inner()->GetChildPage());
    EXPECT_EQ(wxString(), NotLockedBecause(Inner()->GetChildPage())) << "Inner A";
    Click(Inner(), 1);
    ASSERT_NE(nullptr, Inner()->GetChildPage());
    EXPECT_EQ("Inner B", Inner()->GetChildRecord()->GetTitle());
    EXPECT_EQ(wxString(), NotLockedBecause(Inner()->GetChildPage())) << "Inner B";
    Click(Inner(), 0);
    // Called directly, not through a change of page: a locked folder must skip its child here too
    // and still report itself valid.
    folder->Store();
    EXPECT_TRUE(folder->Validate());
    tree->SelectPage(folder->FindPageInfo(1));
    EXPECT_EQ("First", folder->GetChildPage()->GetClassInfo()->GetTitle());
    folder->BeforeDestroy();
    // Nothing has reset the counters since SetUp, so these zeros cover every change of page above,
    // in the tree and among the buttons.
    EXPECT_EQ(0, g_pages.stored);
    EXPECT_EQ(0, g_pages.validated);

    // An editable folder leaves each page to its own entry, and stores those
    // it may when they are left.
    folder->DestroyPage();
    g_pages = Counters();
    security->SetPageAccess(OUTER, 0);
    // Locks Inner B alone; Inner A has no entry and stays editable beside it.
    security->SetPageAccess(21, 1);
    Open();
    ASSERT_FALSE(folder->IsReadOnly());
    EXPECT_EQ("editable", NotLockedBecause(folder->GetChildPage()));
    folder->SelectPage(folder->FindPageInfo(NestingFolder::INNER));
    EXPECT_EQ(1, g_pages.stored) << "First";
    EXPECT_FALSE(Inner()->IsReadOnly());
    EXPECT_EQ("editable", NotLockedBecause(Inner()->GetChildPage())) << "Inner A";
    Click(Inner(), 1);
    EXPECT_EQ(2, g_pages.stored) << "Inner A";
    EXPECT_EQ(wxString(), NotLockedBecause(Inner()->GetChildPage())) << "Inner B";
    Click(Inner(), 0);
    // Leaving the locked Inner B adds no store, so the count stays at 2: First and the first visit
    // to Inner A.
    EXPECT_EQ(2, g_pages.stored) << "Inner B";
}

namespace
{
// A page with a grid whose cell-changed handling takes the typed text, as
// the R/W buffers page does; each store notes what it found.
std::vector<wxString> g_storedTexts;
class GridPage : public zemBasePage
{
public:
    static zemBasePage* Make() { return new GridPage(); }
    void CreateControls() override
    {
        grid = new wxGrid(this, wxID_ANY);
        grid->CreateGrid(2, 2);
        // The text reaches taken only through this event. A page stored while the cell editor is
        // still open would therefore note an empty string.
        grid->Bind(wxEVT_GRID_CELL_CHANGED,
                   [this](wxGridEvent& event) { taken = grid->GetCellValue(event.GetRow(), event.GetCol()); });
    }
    void Store() override { g_storedTexts.push_back(taken); }
    wxGrid* grid = nullptr;
    wxString taken;
};
zemPageClassInfo* GridRecord(int number)
{
    return CPageClassInfo::Create(number, &GridPage::Make, "GridPage", "Grid", wxBitmap(), wxString(), 0, false);
}
class GridTree : public zemSetupWindowPage
{
public:
    std::vector<zemPageClassInfo*> BuildPageList() override { return {GridRecord(1), Record(2, "Other")}; }
};
class GridButtons : public zemButtonFolderPage
{
public:
    GridButtons() : zemButtonFolderPage("GridButtons") {}
    std::vector<zemPageClassInfo*> BuildPageList() override { return {GridRecord(20), Record(21, "Other")}; }
};
} // namespace

TEST(zemFolderPages, AnotherPageChosenTakesTheEditStillInTheGridsCellEditor)
{
    // Regression: the tree and the buttons stored the page, then destroyed
    // it, before its grid's editor closed on losing the focus: the edit went.
    ZEM_REQUIRE_GUI();
    zemPageTestUnit t;
    for (bool tree : {true, false})
    {
        SCOPED_TRACE(tree ? "tree" : "buttons");
        // The list is global and would otherwise carry the tree pass's text into the buttons pass.
        g_storedTexts.clear();
        zemTestRecord record(1000, tree ? "GridTree" : "GridButtons");
        // Exactly one of list and buttons is set in each pass; folder points to the same object
        // for the calls both kinds share.
        GridTree* list = tree ? new GridTree() : nullptr;
        GridButtons* buttons = tree ? nullptr : new GridButtons();
        zemBasePage* folder = tree ? static_cast<zemBasePage*>(list) : buttons;
        zemHostPage(folder, t, record.info);
        auto* page = static_cast<GridPage*>(tree ? list->GetChildPage() : buttons->GetChildPage());
        ASSERT_NE(nullptr, page);
        ASSERT_TRUE(zemTypeLeftOpen(page->grid, 1, 1, "typed"));
        if (tree)
            folder->SelectPage(folder->FindPageInfo(2));
        else
        {
            wxToggleButton* other = buttons->GetButtons().at(1);
            other->SetValue(true);
            wxCommandEvent click(wxEVT_TOGGLEBUTTON, other->GetId());
            click.SetEventObject(other);
            other->GetEventHandler()->ProcessEvent(click);
        }
        // Compares the whole list: one store, holding the typed text. An empty text or a second
        // store fails. It is checked before BeforeDestroy, so only the change of page can have
        // stored it.
        EXPECT_EQ(std::vector<wxString>{"typed"}, g_storedTexts);
        folder->BeforeDestroy();
        folder->DestroyPage();
    }
}
