#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/rawbmp.h>

#include "../zemGeneralPagesFixture.h"
#include "pages/general/zemCustomStatsPage.h"
#include "pages/general/zemVarStatsGridRenderer.h"
#include "../../setup/zemCustomIdSeed.h"
#include "setup/zemCustomStatsBlock.h"
#include "ui/zemIDComboBox.h"
#include "zemTestSupport.h"

namespace
{
class zemCustomStatsPageTest : public zemGeneralPagesFixture
{
protected:
    void SetUp() override
    {
        zemGeneralPagesFixture::SetUp();
        // Two custom ids to choose as outputs: 6102 "hour_min", 6103 "spare".
        ASSERT_TRUE(zemSeedCustomIds(Current(), t->Ids(), {"hour_min", "spare"}));
    }
    zemCustomStatsPage* Open() { return Host<zemCustomStatsPage>(104, "zemCustomStatsPage", "Custom Stats"); }
    static void Click(zemCustomStatsPage* page, int id)
    {
        auto* button = dynamic_cast<wxButton*>(page->FindWindow(id));
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    // The user picks an id in a chooser: it announces the choice as a combo selection.
    static void Choose(zemCustomStatsPage* page, zemIDComboBox* chooser, zemIdType* id)
    {
        chooser->SetSelectedId(id);
        wxCommandEvent event(wxEVT_COMBOBOX, chooser->GetId());
        event.SetEventObject(chooser);
        page->GetEventHandler()->ProcessEvent(event);
    }
    zemCustomStatsBlock* Block() { return Find<zemCustomStatsBlock>("STAT"); }

    zemMessageRecorder boxes;
};

TEST_F(zemCustomStatsPageTest, AddChooseDeleteAndStore)
{
    ASSERT_EQ(Block(), nullptr);
    auto* page = Open();
    EXPECT_EQ(page->GetGrid()->GetNumberRows(), 0);
    EXPECT_FALSE(page->GetInputChooser()->IsEnabled());
    Click(page, zemCustomStatsPage::ID_DELETE); // nothing to delete

    Click(page, zemCustomStatsPage::ID_ADD);
    ASSERT_EQ(page->GetItems().size(), 1u);
    EXPECT_EQ(page->GetSelectedRow(), 0);
    EXPECT_TRUE(page->GetInputChooser()->IsEnabled());
    EXPECT_EQ(page->GetDiscardChoice()->GetStringSelection(), "No Discard");
    EXPECT_EQ(page->GetOutputChooser(2, 0)->GetSelectedId(), t->Ids().GetNoneId());

    zemIdType* input = t->Ids().FindById(64, 0);
    Choose(page, page->GetInputChooser(), input);
    Choose(page, page->GetOutputChooser(2, 0), t->Ids().FindById(6102, 0));
    page->GetDiscardChoice()->SetSelection(2);
    wxCommandEvent discard(wxEVT_COMBOBOX, zemCustomStatsPage::ID_DISCARD);
    discard.SetEventObject(page->GetDiscardChoice());
    page->GetEventHandler()->ProcessEvent(discard);
    const zemCustomStatItem& item = page->GetItems()[0];
    EXPECT_EQ(item.input, input->GetReference());
    EXPECT_EQ(item.outputs[size_t(zemCustomStatItem::OutputIndex(2, 0))], zemIdReference(6102, 0));
    EXPECT_EQ(item.discard, 2);

    Click(page, zemCustomStatsPage::ID_ADD);
    Click(page, zemCustomStatsPage::ID_ADD);
    EXPECT_EQ(page->GetSelectedRow(), 2);
    Click(page, zemCustomStatsPage::ID_DELETE);
    EXPECT_EQ(page->GetSelectedRow(), 1) << "deleting the last row selects the new last row";
    Click(page, zemCustomStatsPage::ID_DELETE);
    EXPECT_EQ(page->GetGrid()->GetNumberRows(), 1);

    ASSERT_TRUE(page->Validate());
    page->Store();
    ASSERT_NE(Block(), nullptr);
    ASSERT_EQ(Block()->GetItems().size(), 1u);
    EXPECT_EQ(Block()->GetItems()[0].outputs[8], zemIdReference(6102, 0));
}

TEST_F(zemCustomStatsPageTest, Add_RefusedAtFortyItemsWithItsMessage)
{
    auto* page = Open();
    for (int i = 0; i < 40; ++i)
        Click(page, zemCustomStatsPage::ID_ADD);
    EXPECT_TRUE(boxes.Boxes().empty());
    Click(page, zemCustomStatsPage::ID_ADD);
    EXPECT_EQ(page->GetItems().size(), 40u);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "Cannot add new items, 40 Custom Stat items maximum reached.");
}

TEST_F(zemCustomStatsPageTest, Validate_SelectsTheFaultyRowAndShowsTheError)
{
    auto* page = Open();
    Click(page, zemCustomStatsPage::ID_ADD);
    Choose(page, page->GetInputChooser(), t->Ids().FindById(64, 0));
    Choose(page, page->GetOutputChooser(0, 0), t->Ids().FindById(6102, 0));
    Click(page, zemCustomStatsPage::ID_ADD);
    Choose(page, page->GetInputChooser(), t->Ids().FindById(65, 0));
    Choose(page, page->GetOutputChooser(4, 3), t->Ids().FindById(6102, 0));
    page->SelectRow(1, true);
    EXPECT_FALSE(page->Validate());
    EXPECT_EQ(page->GetSelectedRow(), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].message.StartsWith("Error, Duplicate Output ID! The ID \"hour_min\""));
}

TEST_F(zemCustomStatsPageTest, Renderer_DrawsTheHourlyMinimumAsTheMiddleBox)
{
    auto* page = Open();
    Click(page, zemCustomStatsPage::ID_ADD);
    Choose(page, page->GetOutputChooser(2, 0), t->Ids().FindById(6102, 0));
    page->SelectRow(0, false);
    // Row 0 unselected for the colours: a second row takes the selection.
    Click(page, zemCustomStatsPage::ID_ADD);

    zemVarStatsGridRenderer renderer(page->GetGrid(), page);
    wxGridCellAttr* attr = page->GetGrid()->GetOrCreateCellAttr(0, 2);
    wxBitmap bitmap(100, 30, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        renderer.Draw(*page->GetGrid(), *attr, dc, wxRect(0, 0, 100, 30), 0, 2, false);
        renderer.Draw(*page->GetGrid(), *attr, dc, wxRect(0, 0, 100, 30), -1, 2, false);
    }
    const wxImage image = bitmap.ConvertToImage();
    auto pixel = [&](int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };
    // Content 98 wide: boxes of 19 from x = 2; box 2 spans 40 to 58.
    EXPECT_EQ(pixel(49, 25), wxColour(90, 240, 90)) << "the hourly box";
    EXPECT_EQ(pixel(11, 25), wxColour(245, 245, 245)) << "no minute output: the background of row 0";
    EXPECT_EQ(pixel(87, 25), wxColour(245, 245, 245));
    EXPECT_EQ(pixel(50, 0), wxColour(150, 150, 150)) << "the separator along the top";
    wxMemoryDC sizing;
    EXPECT_EQ(renderer.GetBestSize(*page->GetGrid(), *attr, sizing, 0, 0), wxSize(50, 50));
    attr->DecRef();
}
} // namespace

namespace
{
// A setup may hold more items than may be added: all are shown and stored.
TEST_F(zemCustomStatsPageTest, ASetupOverTheLimit_KeepsEveryItemAndOnlyRefusesAdd)
{
    auto* block = static_cast<zemCustomStatsBlock*>(Current().CreateBlock(zemMakeTag("STAT")));
    std::vector<zemCustomStatItem> items(45);
    for (size_t i = 0; i < items.size(); ++i)
        items[i].outputs[0] = zemIdReference(6102, 0), items[i].input = zemIdReference(uint16_t(64 + i), 0);
    block->SetItems(items);
    ASSERT_TRUE(Current().AddBlock(block));
    auto* page = Open();
    EXPECT_EQ(page->GetGrid()->GetNumberRows(), 45);
    EXPECT_EQ(page->GetSelectedRow(), 0);
    Click(page, zemCustomStatsPage::ID_ADD);
    EXPECT_EQ(page->GetItems().size(), 45u);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    page->Store();
    EXPECT_EQ(Block()->GetItems().size(), 45u);
}
} // namespace
