#include <gtest/gtest.h>
#include <wx/notebook.h>

#include "common/html/zemHtmlStaticText.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "pages/stream/zemDensityPages.h"
#include "pages/stream/zemStreamPageFactories.h"
#include "pages/stream/zemStreamPageList.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "zemStreamPagesFixture.h"

namespace
{
using Page = zemGenericPage;

class zemDensityPagesTest : public zemStreamPagesFixture
{
protected:
    // The page's tab control, from its rows: the windows of a rebuilt page
    // wait hidden for their events to end.
    static wxNotebook* TabsOf(zemGenericPage* page)
    {
        for (GenericPageRow* row : page->GetRows())
            if (auto* tabs = dynamic_cast<Page::zemGenericTabCtrl*>(row->valueControl))
                return tabs;
        return nullptr;
    }
    // The rows whose windows lie on tab `index` of the page's tab control.
    static std::vector<GenericPageRow*> RowsOnTab(zemGenericPage* page, size_t index)
    {
        wxNotebook* tabs = TabsOf(page);
        std::vector<GenericPageRow*> rows;
        if (!tabs || index >= tabs->GetPageCount())
            return rows;
        for (GenericPageRow* row : page->GetRows())
        {
            wxWindow* window = row->firstWindow ? row->firstWindow : row->valueControl;
            if (window && tabs->GetPage(index)->IsDescendant(window))
                rows.push_back(row);
        }
        return rows;
    }
    void SetSources(uint16_t first, std::initializer_list<int> values)
    {
        uint16_t number = first;
        for (int value : values)
            Id(number++)->GetValue()->SetUShort(uint16_t(value));
    }
    zemDensityPage* LineDensity() { return Host<zemDensityPage>(0x01000015, "zemDensityPage", "Line Density"); }
};

TEST_F(zemDensityPagesTest, LineDensity_ZEquationFollowsTheSourcesByRebuilding)
{
    SetSources(163, {1, 0, 0}); // Keypad, None, None
    zemDensityPage* page = LineDensity();
    std::vector<GenericPageRow*> zRows = RowsOnTab(page, 1);
    ASSERT_EQ(zRows.size(), 1u);
    auto* title = dynamic_cast<zemHtmlStaticText*>(zRows[0]->firstWindow);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetLabel(), "No configuration required.");
    EXPECT_EQ(RowOf(page, Id(171)), nullptr);

    Choose(RowOf(page, Id(163)), 3); // Calculated using PTZ
    zRows = RowsOnTab(page, 1);
    ASSERT_EQ(zRows.size(), 3u);
    EXPECT_EQ(zRows[0]->id, Id(171));
    EXPECT_EQ(zRows[1]->id, Id(172));
    EXPECT_EQ(zRows[2]->id, Id(173));
    // Back on the tab of the changed selection, the choice kept.
    wxNotebook* tabs = TabsOf(page);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetSelection(), 0);
    EXPECT_EQ(Id(163)->GetValue()->GetUShort(), 3);
    // The third source is never editable; the rest is.
    EXPECT_FALSE(RowOf(page, Id(165))->valueControl->IsEnabled());
    EXPECT_TRUE(RowOf(page, Id(164))->valueControl->IsEnabled());
    EXPECT_TRUE(RowOf(page, Id(173))->valueControl->IsEnabled());
}

// A new setup holds 8 in the first source, past its six choices: the list
// shows 8 as an entry of its own, and storing keeps it.
TEST_F(zemDensityPagesTest, LineDensity_ANewSetupsFirstSourceShowsItsEightAndKeepsIt)
{
    ASSERT_EQ(Id(163)->GetValue()->GetUShort(), 8);
    zemDensityPage* page = LineDensity();
    auto* list = dynamic_cast<Page::zemGenericComboBox*>(RowOf(page, Id(163))->valueControl);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetText(), "8");
    page->Store();
    EXPECT_EQ(Id(163)->GetValue()->GetUShort(), 8);
}

TEST_F(zemDensityPagesTest, CombustionServesOnlyTheSgergEquations)
{
    const struct
    {
        bool base;
        uint16_t source, select, combustion, keypad;
        int equations;
    } pages[] = {{false, 163, 171, 172, 173, 10}, {true, 418, 425, 426, 427, 11}};
    for (const auto& p : pages)
    {
        Id(p.source)->GetValue()->SetUShort(2);
        zemGenericPage* page = p.base ? static_cast<zemGenericPage*>(
                                            Host<zemBaseDensityPage>(0x01000016, "zemBaseDensityPage", "Base Density"))
                                      : LineDensity();
        for (int equation = 0; equation < p.equations; ++equation)
        {
            Choose(RowOf(page, Id(p.select)), equation);
            const bool sgerg = equation >= 2 && equation <= 6;
            EXPECT_EQ(RowOf(page, Id(p.combustion))->valueControl->IsEnabled(), sgerg) << p.select << "=" << equation;
            EXPECT_TRUE(RowOf(page, Id(p.keypad))->valueControl->IsEnabled());
        }
        page->DestroyPage();
    }
}

TEST_F(zemDensityPagesTest, BaseDensity_ThreeGroupsAndTheSecondSourceIsNeverEditable)
{
    auto* page = Host<zemBaseDensityPage>(0x01000016, "zemBaseDensityPage", "Base Density");
    std::vector<uint16_t> bound;
    for (GenericPageRow* row : page->GetRows())
        if (row->id && row->valueControl)
            bound.push_back(row->id->GetIdNumber());
    EXPECT_EQ(bound, (std::vector<uint16_t>{418, 419, 420, 421, 422, 423, 424, 425, 426, 427}));
    EXPECT_TRUE(RowOf(page, Id(418))->valueControl->IsEnabled());
    EXPECT_FALSE(RowOf(page, Id(419))->valueControl->IsEnabled());
    // Any number is accepted, a minimum above the maximum too.
    auto* maximum = dynamic_cast<Page::zemGenericNumEdit*>(RowOf(page, Id(421))->valueControl);
    auto* minimum = dynamic_cast<Page::zemGenericNumEdit*>(RowOf(page, Id(422))->valueControl);
    maximum->ChangeValue("1");
    minimum->ChangeValue("900");
    ASSERT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(Id(422)->GetValue()->GetDouble(), 900);
    EXPECT_EQ(PrintedRows(page).size(), 10u);
}

TEST_F(zemDensityPagesTest, LineDensity_BadNumbersAreRefusedAndNothingIsStored)
{
    Id(166)->GetValue()->SetDouble(1.5);
    zemDensityPage* page = LineDensity();
    auto* keypad = dynamic_cast<Page::zemGenericNumEdit*>(RowOf(page, Id(166))->valueControl);
    ASSERT_NE(keypad, nullptr);
    keypad->ChangeValue("1..2");
    zemMessageRecorder boxes;
    EXPECT_FALSE(page->Validate());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "Please enter a valid number!");
    EXPECT_EQ(Id(166)->GetValue()->GetDouble(), 1.5);
}

// In the stream folder of a setup window, the shown page switches the
// folder's tables and stays the one shown.
class zemDensityFolderTest : public zemDensityPagesTest
{
protected:
    void SetUp() override
    {
        zemDensityPagesTest::SetUp();
        zemRegisterStreamPageFactories();
        t->unit->SetStreamConfiguration(0x01, 0);
    }
    void TearDown() override
    {
        if (t)
            t->unit->SetSetupWindow(nullptr);
        zemDensityPagesTest::TearDown();
    }
    zemStreamPageList* OpenFolder()
    {
        window = new zemFlowComputerSetupWnd(t->unit, zemSetupTabWnd::MODE_OFFLINE, t->frame);
        t->unit->SetSetupWindow(window);
        window->SetSize(900, 700);
        t->frame->Show();
        wxYield();
        wxNotebook* book = window->GetNotebook();
        for (size_t to = 0; to < book->GetPageCount(); ++to)
            if (book->GetPageText(to) == "Stream 1")
            {
                const int from = book->GetSelection();
                wxBookCtrlEvent changing(wxEVT_NOTEBOOK_PAGE_CHANGING, book->GetId(), int(to), from);
                changing.SetEventObject(book);
                book->GetEventHandler()->ProcessEvent(changing);
                book->ChangeSelection(to);
                wxBookCtrlEvent changed(wxEVT_NOTEBOOK_PAGE_CHANGED, book->GetId(), int(to), from);
                changed.SetEventObject(book);
                book->GetEventHandler()->ProcessEvent(changed);
            }
        return dynamic_cast<zemStreamPageList*>(window->GetCurrentPage());
    }
    bool Listed(zemStreamPageList* folder, uint32_t pageNumber)
    {
        zemPageClassInfo* info = folder->FindPageInfo(pageNumber);
        return info && folder->GetPageTree()->GetPageItem(info).IsOk();
    }
    // The line density page of a stream whose density is calculated using
    // AGA8, shown read-only in its folder.
    zemDensityPage* OpenReadOnlyLineDensity(zemStreamPageList*& folder)
    {
        SetSources(163, {2, 0, 0}); // Calculated using AGA8
        Id(171)->GetValue()->SetUShort(1);
        folder = OpenFolder();
        zemPageClassInfo* info = folder ? folder->FindPageInfo(0x01000015) : nullptr;
        if (!info)
            return nullptr;
        folder->SelectPage(info);
        auto* page = dynamic_cast<zemDensityPage*>(folder->GetChildPage());
        if (page)
            page->SetReadOnly(true);
        return page;
    }
    zemFlowComputerSetupWnd* window = nullptr;
};

TEST_F(zemDensityFolderTest, LineDensity_SwitchesTheTablesWhileItStaysShown)
{
    SetSources(163, {2, 0, 0}); // Calculated using AGA8
    Id(171)->GetValue()->SetUShort(1);
    zemStreamPageList* folder = OpenFolder();
    ASSERT_NE(folder, nullptr);
    zemPageClassInfo* info = folder->FindPageInfo(0x01000015);
    ASSERT_NE(info, nullptr);
    folder->SelectPage(info);
    auto* page = dynamic_cast<zemDensityPage*>(folder->GetChildPage());
    ASSERT_NE(page, nullptr);
    const uint32_t zTable = 0x0100001C, densityTable = 0x0100004D;
    EXPECT_FALSE(Listed(folder, zTable));

    const struct
    {
        uint16_t id;
        int item;
        bool zListed, densityListed;
    } steps[] = {
        // clang-format off
        {171, 8, true, false},  // Z Select: Z Table
        {171, 1, false, false}, // AGA 8
        {171, 8, true, false},
        {164, 5, true, true},   // source 2: Table
        {163, 1, false, true},  // source 1: Keypad; no source computes any more
        {164, 0, false, false}, // no source is a table
        {163, 5, false, true},  // source 1: Table
        {163, 0, false, false},
        // clang-format on
    };
    for (const auto& step : steps)
    {
        Choose(RowOf(page, Id(step.id)), step.item);
        wxYield();
        EXPECT_EQ(Listed(folder, zTable), step.zListed) << step.id << "=" << step.item;
        EXPECT_EQ(Listed(folder, densityTable), step.densityListed) << step.id << "=" << step.item;
        ASSERT_EQ(folder->GetChildPage(), page) << step.id << "=" << step.item;
        EXPECT_EQ(folder->GetPageTree()->GetItemPage(folder->GetPageTree()->GetSelection()), info);
    }
}
// Regression: a read-only page switched the tables with the choices it shows but cannot store.
TEST_F(zemDensityFolderTest, LineDensity_ReadOnlyLeavesTheTablesAsStored)
{
    zemStreamPageList* folder = nullptr;
    auto* page = OpenReadOnlyLineDensity(folder);
    ASSERT_NE(page, nullptr);
    const uint32_t zTable = 0x0100001C, densityTable = 0x0100004D;
    const struct
    {
        uint16_t id;
        int item;
    } steps[] = {{171, 8}, {164, 5}, {163, 5}};
    for (const auto& step : steps)
    {
        page = dynamic_cast<zemDensityPage*>(folder->GetChildPage());
        ASSERT_NE(page, nullptr);
        Choose(RowOf(page, Id(step.id)), step.item);
        wxYield();
        EXPECT_FALSE(Listed(folder, zTable)) << step.id << "=" << step.item;
        EXPECT_FALSE(Listed(folder, densityTable)) << step.id << "=" << step.item;
    }
    EXPECT_EQ(Id(171)->GetValue()->GetUShort(), 1);
    EXPECT_EQ(Id(164)->GetValue()->GetUShort(), 0);
}

// A choice a read-only list puts back at once never reached the folder: this
// one stays shown when the page is left, and the page itself must switch nothing.
TEST_F(zemDensityFolderTest, ReadOnly_LeavingWithAChoiceShownButNotStoredSwitchesNoEntry)
{
    zemStreamPageList* folder = nullptr;
    auto* page = OpenReadOnlyLineDensity(folder);
    ASSERT_NE(page, nullptr);
    const uint32_t zTable = 0x0100001C;
    ASSERT_FALSE(Listed(folder, zTable));
    auto* list = dynamic_cast<zemGenericPage::zemGenericComboBox*>(RowOf(page, Id(171))->valueControl);
    ASSERT_NE(list, nullptr);
    list->SetSelection(8); // the Z table, which the writable page lists at once
    page->Store();
    wxYield();
    EXPECT_FALSE(Listed(folder, zTable));
    EXPECT_EQ(Id(171)->GetValue()->GetUShort(), 1);
}
} // namespace
