#pragma once

#include <memory>
#include <vector>

#include "report/zemReport.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemIDTree.h"
#include "zemPageTestSupport.h"
#include "zemReportRows.h"

// A unit created offline, so its setup is the default one, with a record per
// page class and the cells of printed tables read back as rows.
class zemGeneralPagesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        t.reset(new zemPageTestUnit());
        t->unit->NewOffline(zemVersionNumber(0x00090000, 0));
    }
    void TearDown() override
    {
        records.clear();
        t.reset();
    }

    zemSetupData& Current() { return *t->unit->GetSetupData(); }
    template <class Block> Block* Find(const char (&tag)[5])
    {
        return dynamic_cast<Block*>(Current().FindBlock(zemMakeTag(tag)));
    }
    // Hosts a page of that class under a record of its own.
    template <class Page>
    Page* Host(int number, const wxString& className, const wxString& title = "Page", bool readOnly = false)
    {
        records.emplace_back(
            CPageClassInfo::Create(number, &Page::Create, className, title, wxBitmap(), wxString(), 0, false));
        auto* page = static_cast<Page*>(Page::Create());
        zemHostPage(page, *t, records.back().get(), readOnly);
        return page;
    }

    // The text cells of every table row, in order.
    static std::vector<std::vector<wxString>> Rows(const zemReport& report) { return zemReportRows(report); }
    // Rows printed into a setup report the page did not create.
    template <class Page> static std::vector<std::vector<wxString>> PrintedRows(Page* page)
    {
        std::unique_ptr<zemReport, void (*)(zemReport*)> report(zemReport::Create(), &zemReport::Delete);
        page->Print(report.get(), nullptr);
        return Rows(*report);
    }

    // The tree's first row is as wide as the tree, not its one column's first
    // 100 pixels.
    static void ExpectRowsSpanTheTree(wxWindow* page, zemIDTree* tree)
    {
        page->GetParent()->Layout();
        tree->SetSize(wxSize(400, 300));
        wxSizeEvent sized(tree->GetSize(), tree->GetId());
        sized.SetEventObject(tree);
        tree->GetEventHandler()->ProcessEvent(sized);
        ASSERT_GT(tree->GetClientSize().x, 150);
        wxTreeItemIdValue cookie;
        const wxTreeItemId first = tree->GetFirstChild(tree->GetRootItem(), cookie);
        ASSERT_TRUE(first.IsOk());
        wxRect row;
        ASSERT_TRUE(tree->GetBoundingRect(first, row));
        EXPECT_GE(row.width, tree->GetClientSize().x - 30);
    }

    std::unique_ptr<zemPageTestUnit> t;
    struct Release
    {
        void operator()(zemPageClassInfo* info) const { info->Release(); }
    };
    std::vector<std::unique_ptr<zemPageClassInfo, Release>> records;
};
