/*
 * Tests the custom statistics page without a connection, on a setup supplied by the fixture. The
 * tests act through the page's buttons and choosers, then compare its item list, its grid and the
 * "STAT" block. Store carries the item list into that block, while Validate is a separate step
 * that can refuse it. Opening the page for editing already adds a missing block, but opening it
 * for printing does not, so the order of opening, storing and looking for the block matters.
 * Further tests cover the cell drawing and the bytes of the written block.
 */
#include <memory>
#include <string>

#include <zlib.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/rawbmp.h>

#include "pages/general/zemCustomStatsPage.h"
#include "pages/general/zemVarStatsGridRenderer.h"
#include "setup/zemCustomStatsBlock.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "zemCustomIdSeed.h"
#include "zemGeneralPagesFixture.h"
#include "zemTestSupport.h"

namespace
{
class zemCustomStatsPageTest : public zemGeneralPagesFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, since the current setup and the id dictionary
        // used for seeding come from it. The ids are then there before a test opens the page.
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
        // The event goes directly into the button's handler chain and up to the page, so it does
        // not depend on the button being enabled.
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
    // The block is looked up on each call, so the result follows its creation; it is null while
    // the setup has no "STAT" block.
    zemCustomStatsBlock* Block() { return Find<zemCustomStatsBlock>("STAT"); }

    // Collects the message boxes shown during a test, so that their number and text can be
    // checked.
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
    // SetSelection sends no event, so the discard choice needs one built by hand, as in Choose.
    page->GetDiscardChoice()->SetSelection(2);
    wxCommandEvent discard(wxEVT_COMBOBOX, zemCustomStatsPage::ID_DISCARD);
    discard.SetEventObject(page->GetDiscardChoice());
    page->GetEventHandler()->ProcessEvent(discard);
    // This refers to the item inside the page's list. It is last used before the next Add, which
    // may move the list's storage.
    const zemCustomStatItem& item = page->GetItems()[0];
    EXPECT_EQ(item.input, input->GetReference());
    EXPECT_EQ(item.outputs[size_t(zemCustomStatItem::OutputIndex(2, 0))], zemIdReference(6102, 0));
    EXPECT_EQ(item.discard, 2);

    // Two more items make rows 0 to 2 with row 2 selected. Two deletes take away rows 2 and 1,
    // which leaves the first item, the one with the choices, to be stored.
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
    // Index 8 is where OutputIndex(2, 0) put the output; using the plain number here pins the
    // position in the stored item.
    EXPECT_EQ(Block()->GetItems()[0].outputs[8], zemIdReference(6102, 0));
}

TEST_F(zemCustomStatsPageTest, Add_RefusedAtFortyItemsWithItsMessage)
{
    auto* page = Open();
    for (int i = 0; i < 40; ++i)
        Click(page, zemCustomStatsPage::ID_ADD);
    // The limit is inclusive: the fortieth item is accepted without a message and the next one is
    // refused.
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
    // The two items use 6102 at different positions, (0, 0) and (4, 3), so the duplicate has to be
    // found across items and positions alike.
    Choose(page, page->GetOutputChooser(4, 3), t->Ids().FindById(6102, 0));
    // Row 1 is selected on purpose before Validate, so that the move to row 0 can be seen.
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
    // GetOrCreateCellAttr hands out a counted reference, which the DecRef at the end of the test
    // gives back.
    wxGridCellAttr* attr = page->GetGrid()->GetOrCreateCellAttr(0, 2);
    wxBitmap bitmap(100, 30, 24);
    {
        // The inner scope ends the DC and so releases the bitmap, which must not be selected into
        // a DC when it is converted to an image.
        wxMemoryDC dc(bitmap);
        // Black differs from the colours expected below, so a spot the renderer leaves out would
        // be noticed.
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        renderer.Draw(*page->GetGrid(), *attr, dc, wxRect(0, 0, 100, 30), 0, 2, false);
        // Row -1 is no row of the grid. It is drawn over row 0 in the same rectangle, so the pixel
        // checks also require that it leaves those spots as they were.
        renderer.Draw(*page->GetGrid(), *attr, dc, wxRect(0, 0, 100, 30), -1, 2, false);
    }
    const wxImage image = bitmap.ConvertToImage();
    auto pixel = [&](int x, int y) { return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)); };
    // Content 98 wide: boxes of 19 from x = 2; box 2 spans 40 to 58.
    EXPECT_EQ(pixel(49, 25), wxColour(90, 240, 90)) << "the hourly box";
    // Box n starts at 2 + 19 * n. Box 0 spans 2 to 20 with its middle at 11, and box 4 spans 78 to
    // 96 with its middle at 87; both are empty here.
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
    // Inputs run from 64 to 108, but the items share one output. Validate refuses duplicate
    // outputs, so this test calls Store directly.
    std::vector<zemCustomStatItem> items(45);
    for (size_t i = 0; i < items.size(); ++i)
        items[i].outputs[0] = zemIdReference(6102, 0), items[i].input = zemIdReference(uint16_t(64 + i), 0);
    block->SetItems(items);
    // From here on the setup holds the block. It has to be added before the page opens, since the
    // page takes its items from it.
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

namespace
{
uint32_t BE32(const std::vector<uint8_t>& b, size_t at)
{
    // The high byte comes first. The casts keep the shifts unsigned, and the caller must have four
    // bytes from the given offset on.
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST_F(zemCustomStatsPageTest, Store_AnEmptyListWritesABlockWithACountOfZero)
{
    // Leaving the page with no items used to write no 'STAT' block.
    ASSERT_EQ(Block(), nullptr);
    auto* page = Open();
    ASSERT_TRUE(page->Validate());
    page->Store();
    ASSERT_NE(Block(), nullptr);
    EXPECT_TRUE(boxes.Boxes().empty());

    // 16-byte header {tag, size, CRC of the payload, unit version}, then u32 count 0.
    auto image = [this] {
        // The cached size is reset first because the buffer is sized from it; an old size would
        // not fit a list that has changed since.
        Block()->ResetCachedSize();
        std::vector<uint8_t> bytes(Block()->GetCachedSize(), 0);
        Block()->WriteImage(bytes.data());
        Current().ResolveFixups();
        return bytes;
    };
    std::vector<uint8_t> bytes = image();
    // The 16 header bytes and the 4 bytes of the count make 20. The size field counts the header
    // too, while the CRC covers just the 4 bytes from offset 16.
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "STAT");
    EXPECT_EQ(BE32(bytes, 4), 20u);
    EXPECT_EQ(BE32(bytes, 8), uint32_t(crc32(0, bytes.data() + 16, 4)));
    EXPECT_EQ(BE32(bytes, 16), 0u);
    // This block is not added to the setup, so the unique_ptr has to free it.
    std::unique_ptr<zemSetupBlock> back(Current().CreateBlock(zemMakeTag("STAT")));
    ASSERT_TRUE(back->ReadImage(bytes.data(), bytes.size()));
    EXPECT_TRUE(static_cast<zemCustomStatsBlock*>(back.get())->GetItems().empty());

    // A block that held an item is cleared to a count of 0 when its last item goes.
    Click(page, zemCustomStatsPage::ID_ADD);
    // Store is called without Validate, so the new item is written although nothing was chosen for
    // it.
    page->Store();
    EXPECT_EQ(BE32(image(), 16), 1u);
    Click(page, zemCustomStatsPage::ID_DELETE);
    page->Store();
    bytes = image();
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(BE32(bytes, 16), 0u);
}
} // namespace

namespace
{
TEST_F(zemCustomStatsPageTest, Visit_ToASetupWithoutTheBlock_IsNoEdit)
{
    // The block an unedited page leaves behind is there once the page is
    // shown, so the setup window's unedited mark still holds after leaving.
    ASSERT_EQ(Block(), nullptr);
    auto* page = Open();
    // The digest is taken after the page opened, since opening adds the block. Taken earlier, it
    // would differ even without an edit.
    const wxString shown = Current().GetContentDigest();
    ASSERT_FALSE(shown.empty());
    ASSERT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(Current().GetContentDigest().utf8_string(), shown.utf8_string());
    ASSERT_NE(Block(), nullptr);
    EXPECT_TRUE(Block()->GetItems().empty());
}

TEST_F(zemCustomStatsPageTest, Print_OfASetupWithoutTheBlock_AddsNothing)
{
    // Printing built the page editable, so it added the block it never stores.
    records.emplace_back(CPageClassInfo::Create(104, &zemCustomStatsPage::Create, "zemCustomStatsPage", "Custom Stats",
                                                wxBitmap(), wxString(), 0, false));
    auto* page = static_cast<zemCustomStatsPage*>(zemCustomStatsPage::Create());
    // Printing mode has to be set before the page is hosted, because hosting is when an editable
    // page adds the missing block. That is why Open is not used here.
    page->SetPrinting();
    zemHostPage(page, *t, records.back().get());
    EXPECT_EQ(Block(), nullptr);
}
} // namespace
