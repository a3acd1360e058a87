/*
 * Checks which pages a stream's folder lists, hides and prints. The records come from
 * BuildPageList, which marks an entry enabled or not by the selections stored in the unit, so a
 * test must write those ids before it builds the list or hosts the folder. The same outcome is
 * then followed into the page tree and into the parts offered for printing. With the three
 * optional pages hidden, 14 of the 17 entries remain.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "pages/stream/zemStreamPageFactories.h"
#include "pages/stream/zemStreamPageList.h"
#include "report/zemReport.h"
#include "ui/setupwindow/zemPrintSelectDialog.h"
#include "ui/setupwindow/zemPrintable.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "zemGeneralPagesFixture.h"

namespace
{
class zemStreamPageListTest : public zemGeneralPagesFixture
{
protected:
    // The folder's records for stream s, read from the unit's stored selections.
    std::vector<zemPageClassInfo*> Build(int stream)
    {
        // The folder's own record is kept in records as well, because the folder holds a pointer
        // to it while the list is built.
        records.emplace_back(CPageClassInfo::Create(0, &zemStreamPageList::Create, "zemStreamPageList", "Stream",
                                                    wxBitmap(), wxString(), stream, false));
        zemStreamPageList folder;
        folder.SetUnit(t->unit);
        folder.SetClassInfo(records.back().get());
        std::vector<zemPageClassInfo*> list = folder.BuildPageList();
        // records takes ownership of the new entries, so the returned pointers stay valid after
        // the local folder is gone.
        for (zemPageClassInfo* info : list)
            records.emplace_back(info);
        return list;
    }
    void SetSelection(uint16_t number, uint16_t value)
    {
        zemIdType* id = t->unit->GetIdManager()->FindById(number, 0);
        // A failed ASSERT leaves this helper and not the calling test, which then goes on with the
        // selection unset.
        ASSERT_NE(id, nullptr);
        id->GetValue()->SetUShort(value);
    }
};

TEST_F(zemStreamPageListTest, StreamSevenListsSeventeenPagesUnderItsOwnNumbers)
{
    const std::vector<zemPageClassInfo*> list = Build(7);
    ASSERT_EQ(list.size(), 17u);
    // Streams count from 0 and the high byte is one more: stream 7 gives 0x08, followed by the
    // page's own number 0x0C.
    EXPECT_EQ(uint32_t(list.front()->GetPageNumber()), 0x0800000Cu);
    EXPECT_EQ(list.front()->GetClassName(), "zemUnitsPage");
    EXPECT_EQ(uint32_t(list.back()->GetPageNumber()), 0x08000025u);
    EXPECT_EQ(list.back()->GetTitle(), "Preset Counters");
    int shown = 0;
    for (zemPageClassInfo* info : list)
    {
        // Each record carries the stream's index, which tells its page whose ids to use.
        EXPECT_EQ(info->GetValue(), 7) << info->GetTitle();
        shown += info->IsEnabled() ? 1 : 0;
    }
    EXPECT_EQ(shown, 14);
}

// The hidden flags come from the stored selections of the unit.
TEST_F(zemStreamPageListTest, StoredSelectionsShowTheirPages)
{
    SetSelection(165, 2); // line density selection 3: AGA8
    SetSelection(171, 8); // Z factor: Z table
    SetSelection(430, 7); // relative density selection 3: GPA 2172
    int shown = 0;
    for (zemPageClassInfo* info : Build(0))
    {
        shown += info->IsEnabled() ? 1 : 0;
        if (info->GetTitle() == "Line Density Table")
        {
            EXPECT_FALSE(info->IsEnabled());
        }
        if (info->GetTitle() == "Z Table" || info->GetTitle() == "GPA 2145")
        {
            EXPECT_TRUE(info->IsEnabled()) << info->GetTitle();
        }
    }
    // The 14 fixed pages plus "Z Table" and "GPA 2145"; none of the selections set here asks for
    // the line density table.
    EXPECT_EQ(shown, 16);
}

// A hidden entry stays out of the folder's tree; a class not built yet is listed all the same.
TEST_F(zemStreamPageListTest, TheTreeShowsTheFourteenEntries)
{
    auto* folder = Host<zemStreamPageList>(0, "zemStreamPageList", "Stream 1");
    ASSERT_NE(folder->GetPageTree(), nullptr);
    int items = 0;
    for (zemPageClassInfo* info : folder->GetPageTree()->GetPageList())
    {
        const bool optional =
            info->GetTitle() == "Z Table" || info->GetTitle() == "Line Density Table" || info->GetTitle() == "GPA 2145";
        // The list holds hidden entries too, so being in it says nothing about the tree: a valid
        // item does.
        EXPECT_EQ(folder->GetPageTree()->GetPageItem(info).IsOk(), !optional) << info->GetTitle();
        items += folder->GetPageTree()->GetPageItem(info).IsOk() ? 1 : 0;
    }
    EXPECT_EQ(items, 14);
}

// Printing a one-stream setup offers "Stream 1" with its built pages, and
// they write their rows into the report.
TEST_F(zemStreamPageListTest, PrintingListsTheStreamWithItsBuiltPages)
{
    zemRegisterStreamPageFactories();
    // Sets every right, so that no page is left out for want of one.
    t->host.rights = 0xFFFFFFFFu;
    t->unit->SetStreamConfiguration(0x01, 0);
    auto* window = new zemFlowComputerSetupWnd(t->unit, zemSetupTabWnd::MODE_OFFLINE, t->frame);
    // The dialog is not run; its selected parts are read just as it preselects them.
    zemPrintSelectDialog dialog(t->frame, window->GetPrintableParts(), t->unit, false);
    std::vector<wxString> stream;
    // Top parts have no parent and are passed over; the stream's pages are recognised by their
    // parent's caption.
    for (zemPrintable* part : dialog.GetSelectedParts())
        if (part->GetParent() && part->GetParent()->GetCaption() == "Stream 1")
        {
            stream.push_back(part->GetCaption());
            // The report is released through its own Delete function, hence the custom deleter.
            std::unique_ptr<zemReport, void (*)(zemReport*)> report(zemReport::Create(), &zemReport::Delete);
            part->WriteContent(report.get(), nullptr);
            EXPECT_FALSE(Rows(*report).empty()) << part->GetCaption();
        }
    // Compares the order as well as the names, so the printed sequence is fixed here along with
    // the 14 pages.
    EXPECT_EQ(stream,
              (std::vector<wxString>{"Units", "Ultrasonic", "Flow Rate and Totals", "Pressure", "Temperature",
                                     "Line Density", "Base Density", "Relative Density", "Heating Value", "Gas Data",
                                     "General Calculations", "Constants", "Options", "Preset Counters"}));
    dialog.Hide();
}

TEST_F(zemStreamPageListTest, RegisteredUnderItsClassName)
{
    zemRegisterStreamPageFactories();
    // Compares function pointers: the name must lead to this very Create function.
    EXPECT_EQ(zemFindPageFactory("zemStreamPageList"), &zemStreamPageList::Create);
}
} // namespace
