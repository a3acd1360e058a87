/*
 * Checks that zemInstallUiWindows connects the id combo box, the HTML drag image, the multi-select
 * list and the setup window to the code that asks for them. The installed makers are shared by the
 * whole process, so the fixture installs them before each test and clears them afterwards. The
 * tests then go through the ordinary callers, such as a generic page or the unit, and check the
 * class of what comes back.
 */
#include <gtest/gtest.h>

#include "ui/controls/zemHtmlControls.h"
#include "ui/controls/zemMultiSelectListDlg.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "ui/statusbits/zemStatusBitPicker.h"
#include "ui/zemUiWindows.h"
#include "unit/zemFlowComputerWindows.h"
#include "zemPageTestSupport.h"

namespace
{
// Installs the folder's windows for one test and takes them away after it.
class zemUiWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        zemInstallUiWindows();
        t.reset(new zemPageTestUnit());
        record.reset(new zemTestRecord(10));
    }
    // The unit goes first, while the makers are still installed. googletest calls this even if
    // SetUp stopped early; reset on an empty pointer does nothing.
    void TearDown() override
    {
        t.reset();
        zemSetIdChooserMaker(nullptr);
        zemIDTree::SetHtmlDragImageMaker(nullptr);
        zemStatusBitTree::SetHtmlDragImageMaker(nullptr);
        zemSetAlarmBitPickerMaker(nullptr);
        // A default-constructed set replaces the installed one, so the next test in the process
        // does not inherit these windows.
        zemSetFlowComputerWindows(zemFlowComputerWindows());
    }
    std::unique_ptr<zemPageTestUnit> t;
    std::unique_ptr<zemTestRecord> record;
};
} // namespace

TEST_F(zemUiWindowsTest, Install_GenericPagesPickIdsWithTheIdComboBox)
{
    zemIdType* chosen = t->AddId(7201, "id_ui_chosen");
    zemIdType* other = t->AddId(7203, "id_ui_other");
    // This id's value is itself an id. It is set to the chosen one before the page is built, so
    // the combo box has to show it from the start.
    zemIdType* bound = t->AddId(7202, "id_ui_pick", ZEM_TYPE_ID);
    bound->GetValue()->SetId(chosen);
    GenericPageRow* row = nullptr;
    auto* page = new zemTestGenericPage();
    // The lambda only stores the build step; row stays null until the page is built during
    // zemHostPage, so it is checked after that call.
    page->build = [&](zemTestGenericPage& p) { row = p.AddIDComboBox(0, 0, bound, "", 6, 1, ~uint64_t(0), 0, 0, 0); };
    zemHostPage(page, *t, record->info, false);
    ASSERT_NE(nullptr, row) << "with the id widgets installed the row exists";
    auto* combo = dynamic_cast<zemIDComboBox*>(row->valueControl);
    ASSERT_NE(nullptr, combo);
    EXPECT_EQ(chosen, combo->GetSelectedId());
    EXPECT_EQ(zemIdFormat::GetFullName(*chosen), combo->GetValue());

    // The user's pick is stored at once.
    combo->GetPopup()->ShowId(other);
    // The handler is called directly in place of a mouse click. The new id is then read from the
    // bound value, not from the combo box.
    combo->OnPopupSelection();
    EXPECT_EQ(other, bound->GetValue()->GetId());
}

TEST_F(zemUiWindowsTest, Install_DragImageAndTheUnitsMultiSelectList)
{
    EXPECT_NE(nullptr, dynamic_cast<zemMultiSelectListChooser*>(zemGetFlowComputerWindows().multiSelect.get()));

    auto* tree = new zemIDTree(t->frame, wxID_ANY, wxDefaultPosition, wxSize(200, 200), wxTR_HIDE_ROOT);
    tree->Fill(t->Ids(), ~uint64_t(0), 0);
    const wxTreeItemId first = tree->GetFirstVisibleItem();
    ASSERT_TRUE(first.IsOk());
    // The drag event is made by hand and needs a real item, hence the check on the first visible
    // one.
    wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, tree->GetId());
    begin.SetItem(first);
    std::unique_ptr<wxDragImage> image(tree->CreateDragImage(begin));
    EXPECT_NE(nullptr, dynamic_cast<zemHtmlDragImage*>(image.get()));
    tree->SetHtmlDragImage(false);
    // With the HTML image switched off, the same event yields no image at all.
    EXPECT_EQ(nullptr, tree->CreateDragImage(begin));
}

TEST_F(zemUiWindowsTest, Install_TheUnitsSetupWindow)
{
    zemTabPageWnd* window = t->unit->CreateSetupWindow(zemSetupTabWnd::MODE_OFFLINE, t->frame);
    EXPECT_NE(nullptr, dynamic_cast<zemFlowComputerSetupWnd*>(window));

    // Without the window's maker the unit says so instead of showing nothing.
    zemSetFlowComputerWindows(zemFlowComputerWindows());
    // Must exist before the call below, so that the message box is recorded.
    zemMessageRecorder boxes;
    EXPECT_EQ(nullptr, t->unit->CreateSetupWindow(zemSetupTabWnd::MODE_OFFLINE, t->frame));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("This function is not available in this version.", boxes.Boxes()[0].message);
}
