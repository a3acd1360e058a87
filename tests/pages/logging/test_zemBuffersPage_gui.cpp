/*
 * Works the RW buffers page through its controls and compares the fields, the grid, the stored
 * blocks, the printed rows and the message boxes. The first tests open the page by itself, often
 * on blocks prepared beforehand, because it reads them on opening. Edits stay in the controls
 * until a switch of number, Validate or the enable box stores them, and a failed check must leave
 * the block as it was. The last test hosts the page in the logging folder and follows input that
 * has no block through page changes and a reopened window.
 */
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "pages/logging/zemBuffersPage.h"
#include "pages/logging/zemLogSlots.h"
#include "pages/logging/zemLoggingTab.h"
#include "ui/setupwindow/zemPageView.h"
#include "zemBuffersPageFixture.h"
#include "zemTestSupport.h"

namespace
{
class zemBuffersPageTest : public zemBuffersPageFixture
{
};

// The enable box acts immediately: ticking it adds a block filled from the controls, and clearing
// it removes the block without waiting for Validate.
TEST_F(zemBuffersPageTest, Enable_AddsAndRemovesTheBlockAtOnce)
{
    zemMessageRecorder boxes;
    zemBuffersPage* page = Page();
    EXPECT_TRUE(Buffers().empty()) << "showing a number adds no block";
    EXPECT_FALSE(page->GetEnableBox()->GetValue());
    EXPECT_EQ("buffer\\1", page->GetNameField()->GetValue());
    EXPECT_EQ("100", page->GetReadField()->GetValue());
    EXPECT_EQ("0", page->GetWriteField()->GetValue());
    EXPECT_EQ("5", page->GetRowsList()->GetValue());
    EXPECT_EQ("5", page->GetColumnsList()->GetValue());
    // Five UINT32 columns of 4 bytes make a row of 20 bytes, the figure behind both totals below.
    // The size cell is locked because the type fixes the width.
    ASSERT_EQ(5, page->GetGrid()->GetNumberRows());
    EXPECT_EQ("4", page->GetGrid()->GetCellValue(4, zemBuffersPage::COL_SIZE));
    EXPECT_EQ("UINT32", page->GetGrid()->GetCellValue(4, zemBuffersPage::COL_TYPE));
    EXPECT_TRUE(page->GetGrid()->IsReadOnly(0, zemBuffersPage::COL_SIZE));
    EXPECT_EQ("0.000 MB", page->GetSdTotalLabel()->GetLabel());

    // Type and name change before the box is ticked, so the checks on the new block prove that it
    // takes what the controls show and not the defaults.
    Choose(page->GetTypeList(), 1);
    page->GetNameField()->ChangeValue("Batches");
    Check(page->GetEnableBox(), true);
    ASSERT_EQ(1u, Buffers().size());
    zemBuffersBlock* block = Buffers()[0];
    EXPECT_EQ("Batches", block->GetBufferName());
    EXPECT_TRUE(block->IsRamBased());
    EXPECT_EQ(0, block->GetBufferNumber());
    // 5 x (5 x 4 + 168) while on the page.
    EXPECT_EQ(940u, page->GetTotalMemory(true));
    // 940 / 1048576 is about 0.0009, shown as 0.001 MB, so a label still at its starting 0.000
    // would fail here.
    EXPECT_EQ(wxString::Format("%0.3f MB", 940 / 1048576.0), page->GetRamTotalLabel()->GetLabel());

    // Leaving buffer 0 stores it, and buffer 1 is not enabled and adds nothing, so the RAM total
    // changes from the page's estimate to the stored size.
    ASSERT_TRUE(page->SwitchTo(1));
    // Stored and counted from the block: 5 x 88 + 5 x 20.
    EXPECT_EQ(540u, page->GetTotalMemory(true));
    ASSERT_TRUE(page->SwitchTo(0));
    EXPECT_TRUE(page->GetEnableBox()->GetValue());
    Check(page->GetEnableBox(), false);
    EXPECT_TRUE(Buffers().empty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Choosing another number stores the current buffer first. If its check fails, the page stays on
// the old number, puts the list selection back and writes none of the edits, not even the valid
// ones.
TEST_F(zemBuffersPageTest, Switch_KeptOnAFailingCheckWhichWritesNothing)
{
    zemBuffersBlock* block = AddBuffer(0, "Old");
    zemMessageRecorder boxes;
    zemBuffersPage* page = Page();
    page->GetNameField()->ChangeValue("New");
    // The middle character is the letter O, so this is not an integer. The name and the column
    // count are valid, which shows whether anything is written ahead of the failing check.
    page->GetReadField()->ChangeValue("1O0");
    Choose(page->GetColumnsList(), 1);
    Choose(page->GetNumberList(), 2);
    EXPECT_EQ(0, page->GetCurrentNumber());
    EXPECT_EQ(0, page->GetNumberList()->GetSelection());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Read access is not an integer.", boxes.Boxes()[0].message);
    EXPECT_EQ("Non-integral read access", boxes.Boxes()[0].caption);
    // Regression: the name and the column count were written before the check failed.
    EXPECT_EQ("Old", block->GetBufferName());
    EXPECT_EQ(5u, block->GetColumns());
    EXPECT_EQ(5u, block->GetColumnList().size());

    // With the text corrected, the same switch goes through and stores the pending edits. List
    // entry 1 means 2 columns, and the block's column list shrinks from 5 to match.
    page->GetReadField()->ChangeValue("100");
    Choose(page->GetNumberList(), 2);
    EXPECT_EQ(2, page->GetCurrentNumber());
    EXPECT_EQ("New", block->GetBufferName());
    EXPECT_EQ(2u, block->GetColumns());
    EXPECT_EQ(2u, block->GetColumnList().size());
}

// The page reports an odd raw width when it opens but leaves the block alone; only the corrected
// width reaches the block, once Validate succeeds.
TEST_F(zemBuffersPageTest, OddRawWidthFromAFile_ToldAtOnceAndStoredOnlyOnceFixed)
{
    zemBuffersBlock* block = AddBuffer(0, "Raw");
    std::vector<zemBufferColumn> columns(2);
    columns[0] = {"a", "", 0, 7};
    block->SetColumnList(columns);
    block->SetColumns(2);
    block->SetRows(300); // beyond what the list offers
    // The recorder has to exist before Page(), because the message appears while the page opens.
    zemMessageRecorder boxes;
    zemBuffersPage* page = Page();
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Raw data types must have an even column width\n", boxes.Boxes()[0].message);
    EXPECT_EQ("Invalid width", boxes.Boxes()[0].caption);
    EXPECT_EQ("300", page->GetRowsList()->GetValue());
    EXPECT_EQ(7u, block->GetColumnSize(0));

    wxGrid* grid = page->GetGrid();
    EXPECT_FALSE(grid->IsReadOnly(0, zemBuffersPage::COL_SIZE));
    grid->SetGridCursor(0, zemBuffersPage::COL_SIZE);
    // SetCellValue sends no change event, unlike a user's edit, so the test sends one itself. The
    // page's handler then rounds the odd 9 up to 10.
    grid->SetCellValue(0, zemBuffersPage::COL_SIZE, "9");
    wxGridEvent changed(grid->GetId(), wxEVT_GRID_CELL_CHANGED, grid, 0, zemBuffersPage::COL_SIZE);
    grid->GetEventHandler()->ProcessEvent(changed);
    EXPECT_EQ("10", grid->GetCellValue(0, zemBuffersPage::COL_SIZE));
    // Validate stores as well as checks on this page: once it returns true, the block holds the 10
    // shown in the grid.
    EXPECT_TRUE(page->Validate());
    EXPECT_EQ(10u, block->GetColumnSize(0));
    EXPECT_EQ(300u, block->GetRows()) << "a row count out of the list's range comes back unchanged";
}

// The limit is inclusive. A second buffer is sized so that the SD total lands exactly on it, then
// grows by one row of one byte.
TEST_F(zemBuffersPageTest, Limits_ExactlyTheMaximumStoresOneByteMoreDoesNot)
{
    zemMessageRecorder boxes;
    zemBuffersPage* page = Page();
    // Once enabled, the page's buffer counts towards the SD total, so it must be ticked before the
    // remainder is worked out.
    Check(page->GetEnableBox(), true);
    // A stored SD buffer filling all but what the page's one needs.
    zemBuffersBlock* other = AddBuffer(5, "Other");
    std::vector<zemBufferColumn> bytes(1);
    bytes[0] = {"b", "", 3, 1}; // UINT8: one byte a row
    other->SetColumnList(bytes);
    other->SetColumns(1);
    const uint64_t shown = page->GetTotalMemory(false) - zemStoredBufferBytes(*other);
    // A stored buffer costs 88 bytes per column plus its rows times the row width. With a single
    // 1-byte column that is 88 + rows, so what remains after the 88 is directly the number of
    // rows, and rest + 1 rows pass the limit by one byte.
    const uint64_t rest = zemBUFFER_SD_LIMIT - shown - 88;
    other->SetRows(uint32_t(rest));
    EXPECT_EQ(zemBUFFER_SD_LIMIT, page->GetTotalMemory(false));
    EXPECT_TRUE(page->Validate());
    other->SetRows(uint32_t(rest + 1));
    EXPECT_FALSE(page->Validate());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Maximum total memory for SD RW Buffers Exceeded.", boxes.Boxes()[0].message);
}

TEST_F(zemBuffersPageTest, FullSetup_ToldAndNoBlockIsKept)
{
    // Fill every free slot of the setup.
    while (true)
    {
        zemSetupBlock* filler = Current().CreateBlock(zemMakeTag("RWBF"));
        // Number 1000 keeps the fillers apart from buffer 0, on which the page opens. That buffer
        // still has no block, so ticking the box has to add one.
        dynamic_cast<zemBuffersBlock*>(filler)->SetBufferNumber(1000);
        if (!Current().AddBlock(filler))
        {
            // The setup did not take the refused block over, so it is still the test's to delete.
            delete filler;
            break;
        }
    }
    const size_t before = Buffers().size();
    zemMessageRecorder boxes;
    zemBuffersPage* page = Page();
    Check(page->GetEnableBox(), true);
    EXPECT_FALSE(page->GetEnableBox()->GetValue());
    EXPECT_EQ(nullptr, page->GetCurrentBlock());
    EXPECT_EQ(before, Buffers().size());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Setup full", boxes.Boxes()[0].caption);
}

// The time index box puts two columns ahead of the user's own, and the column count includes them.
// While it is ticked the count cannot fall below 2.
TEST_F(zemBuffersPageTest, TimeIndex_OffWithOnlyTheTwoColumnsRefused)
{
    zemMessageRecorder boxes;
    zemBuffersPage* page = Page();
    Choose(page->GetColumnsList(), 0);
    ASSERT_EQ(1u, page->GetColumnList().GetCount());
    Check(page->GetTimeIndexBox(), true);
    EXPECT_EQ("Time", page->GetGrid()->GetCellValue(0, zemBuffersPage::COL_NAME));
    EXPECT_EQ("3", page->GetColumnsList()->GetValue());
    // The requested 1 is raised to 2, which drops the user's last column and leaves just the two
    // added ones.
    Choose(page->GetColumnsList(), 0); // "1" with the box on
    EXPECT_EQ("2", page->GetColumnsList()->GetValue());
    ASSERT_EQ(2u, page->GetColumnList().GetCount());
    // Clearing the box now would leave 2 - 2 = 0 columns, so the page ticks it again and keeps
    // both rows.
    Check(page->GetTimeIndexBox(), false);
    EXPECT_TRUE(page->GetTimeIndexBox()->GetValue());
    EXPECT_EQ(2, page->GetGrid()->GetNumberRows());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Cannot Delete all columns, RW Buffer must contain at least 1 Column.", boxes.Boxes()[0].message);
}

// The first click on a type cell only selects its row and moves the cursor. The menu opens when
// the row was already selected, and the choice goes to the whole selection, with the size
// following the type.
TEST_F(zemBuffersPageTest, TypeMenu_OnTheSecondClickOfASelectedTypeCellForEverySelectedRow)
{
    zemBuffersPage* page = Page();
    int shown = 0;
    wxString checked;
    // Presenting the menu through a callback lets the test inspect it and pick an entry without a
    // popup waiting for input.
    page->SetMenuPresenter([&](wxMenu& menu, const wxPoint&) {
        ++shown;
        ASSERT_EQ(9u, menu.GetMenuItemCount());
        for (wxMenuItem* item : menu.GetMenuItems())
            if (item->IsChecked())
                checked = item->GetItemLabelText();
        EXPECT_EQ(zemBuffersPage::ID_TYPE_MENU_FIRST, menu.FindItemByPosition(0)->GetId());
        // Sent after the check marks were read, so checked holds the type from before the change.
        wxCommandEvent choice(wxEVT_MENU, zemBuffersPage::ID_TYPE_MENU_FIRST + 1); // "Double"
        page->GetEventHandler()->ProcessEvent(choice);
    });
    Click(page, 1, zemBuffersPage::COL_TYPE);
    EXPECT_EQ(0, shown) << "the first click selects the row";
    EXPECT_TRUE(page->GetColumnList().IsSelected(1));
    EXPECT_EQ(1, page->GetGrid()->GetGridCursorRow());
    EXPECT_EQ(zemBuffersPage::COL_TYPE, page->GetGrid()->GetGridCursorCol());
    // Ctrl adds row 3 instead of replacing row 1, so the next click still finds row 1 selected.
    page->SelectRow(3, true, true, false); // Ctrl
    Click(page, 1, zemBuffersPage::COL_TYPE);
    EXPECT_EQ(1, shown);
    EXPECT_EQ("UINT32", checked);
    for (int row = 0; row < 5; ++row)
    {
        const bool chosen = row == 1 || row == 3;
        EXPECT_EQ(wxString(chosen ? "Double" : "UINT32"), page->GetGrid()->GetCellValue(row, zemBuffersPage::COL_TYPE))
            << row;
        EXPECT_EQ(wxString(chosen ? "8" : "4"), page->GetGrid()->GetCellValue(row, zemBuffersPage::COL_SIZE)) << row;
    }
}

// Compares painted pixels with a mix of the grey background and the highlight colour, which is
// read at run time because it depends on the desktop theme.
TEST_F(zemBuffersPageTest, Renderer_SelectedRowsTintedTowardsTheHighlight)
{
    zemBuffersPage* page = Page();
    page->SelectRow(1, true, false, false);
    page->GetGrid()->SetGridCursor(1, 0);
    const wxColour h = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    // The result is cut to a whole number, not rounded: grey 230 at 0.25 with a highlight channel
    // of 0 is 172.5 and becomes 172.
    auto blend = [&](int c, unsigned char hc, double t) { return int((unsigned char)(c * (1 - t) + hc * t)); };
    zemRWCOLListCellRenderer renderer(page);
    // Row 1 is selected and holds the cursor in column 0, where the tint is 0.4; its other cell
    // gets 0.25. Rows 0 and 2 are not selected and keep their plain grey.
    const struct
    {
        int row, col;
        int grey;
        double t;
    } cases[] = {{0, 0, 245, 0}, {1, 0, 230, 0.4}, {1, 1, 230, 0.25}, {2, 1, 245, 0}};
    for (const auto& c : cases)
    {
        wxBitmap bitmap(40, 20);
        wxMemoryDC dc(bitmap);
        // GetOrCreateCellAttr hands out a counted reference, which DecRef gives back after
        // drawing.
        wxGridCellAttr* attr = page->GetGrid()->GetOrCreateCellAttr(c.row, c.col);
        renderer.Draw(*page->GetGrid(), *attr, dc, wxRect(0, 0, 40, 20), c.row, c.col, false);
        attr->DecRef();
        wxColour pixel;
        dc.GetPixel(35, 10, &pixel);
        dc.SelectObject(wxNullBitmap);
        EXPECT_EQ(blend(c.grey, h.Red(), c.t), pixel.Red()) << c.row << "," << c.col;
        EXPECT_EQ(blend(c.grey, h.Blue(), c.t), pixel.Blue()) << c.row << "," << c.col;
    }
}

// Regression: the report headed buffer 0 "Buffer [1]", the number the list shows rather than the one stored.
TEST_F(zemBuffersPageTest, Print_EveryBufferWithItsStoredNumber)
{
    // Numbers 0 and 2 leave a gap, so a report that counted the buffers instead of using their
    // stored numbers would be caught.
    AddBuffer(0, "First");
    zemBuffersBlock* third = AddBuffer(2, "Third");
    third->SetAutoTimeIndexCols(true);
    zemBuffersPage* page = Page();
    const auto rows = PrintedRows(page);
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ((std::vector<wxString>{"Number of active R/W Buffers:", "2", " "}), rows[0]);
    std::vector<std::vector<wxString>> names;
    for (const auto& row : rows)
        if (!row.empty() && row[0].StartsWith("Buffer ["))
            names.push_back(row);
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ((std::vector<wxString>{"Buffer [0] Name:", "First", " "}), names[0]);
    EXPECT_EQ((std::vector<wxString>{"Buffer [2] Name:", "Third", " "}), names[1]);
    const auto column = std::find_if(rows.begin(), rows.end(), [](const std::vector<wxString>& row) {
        return row.size() >= 2 && row[row.size() - 2] == "UINT32" && row.back() == "4 bytes";
    });
    EXPECT_NE(rows.end(), column);
    // Only buffer 2 has the time index set, so this row must come from it.
    const auto flags = std::find(rows.begin(), rows.end(),
                                 std::vector<wxString>{"5 Rows", "5 Columns", "Time/Date & Index Columns Enabled"});
    EXPECT_NE(rows.end(), flags);
}
} // namespace

namespace
{
// The buffer page says what the data log editor says of an access level.
TEST_F(zemBuffersPageTest, Check_AnAccessLevelOutOfRangeIsRefusedWithTheLogsWords)
{
    AddBuffer(0, "Old");
    // Two fields times two texts, one with the letter O and one above 65535. A refused Validate
    // leaves buffer 0 as it was, so one block serves the four rounds.
    for (bool write : {false, true})
        for (const char* text : {"1O0", "70000"})
        {
            SCOPED_TRACE(text);
            zemMessageRecorder boxes;
            uint16_t read = 0, written = 0;
            // Called directly, the log check puts its message in box 0. The page's message follows
            // in box 1 and must match it.
            zemValidateAccessLevels(write ? "0" : text, write ? text : "0", read, written);
            ASSERT_EQ(1u, boxes.Boxes().size());
            zemBuffersPage* page = Page();
            (write ? page->GetWriteField() : page->GetReadField())->ChangeValue(text);
            EXPECT_FALSE(page->Validate());
            ASSERT_EQ(2u, boxes.Boxes().size());
            EXPECT_EQ(boxes.Boxes()[0].message, boxes.Boxes()[1].message);
            EXPECT_EQ(boxes.Boxes()[0].caption, boxes.Boxes()[1].caption);
            // The next round uses the same frame, so the sizer and this page go now, and wxYield
            // handles what is still pending.
            t->frame->SetSizer(nullptr);
            page->Destroy();
            wxYield();
        }
}
} // namespace

namespace
{
// What a user typed into a buffer that is not enabled, read back control by control.
struct Shown
{
    wxString name, read, write, rows, columns, names;
    int type;
    bool timeIndex, enabled, timeCellsFixed;

    static Shown Of(zemBuffersPage* page)
    {
        Shown s;
        s.name = page->GetNameField()->GetValue();
        s.read = page->GetReadField()->GetValue();
        s.write = page->GetWriteField()->GetValue();
        s.rows = page->GetRowsList()->GetValue();
        s.columns = page->GetColumnsList()->GetValue();
        wxGrid* grid = page->GetGrid();
        // A bar follows each name, so blank columns still count: five unnamed ones read as five
        // bars.
        for (int row = 0; row < grid->GetNumberRows(); ++row)
            s.names += grid->GetCellValue(row, zemBuffersPage::COL_NAME) + "|";
        s.type = page->GetTypeList()->GetSelection();
        s.timeIndex = page->GetTimeIndexBox()->GetValue();
        s.enabled = page->GetEnableBox()->GetValue();
        // The row count is tested first because an empty grid has no cell to ask about.
        s.timeCellsFixed = grid->GetNumberRows() > 0 && grid->IsReadOnly(0, zemBuffersPage::COL_NAME);
        return s;
    }
    bool operator==(const Shown& o) const
    {
        return name == o.name && read == o.read && write == o.write && rows == o.rows && columns == o.columns &&
               names == o.names && type == o.type && timeIndex == o.timeIndex && enabled == o.enabled &&
               timeCellsFixed == o.timeCellsFixed;
    }
};
std::ostream& operator<<(std::ostream& out, const Shown& s)
{
    return out << s.name << " " << s.read << " " << s.write << " " << s.rows << " " << s.columns << " " << s.names
               << " " << s.type << s.timeIndex << s.enabled << s.timeCellsFixed;
}

// Hosts the logging folder instead of the bare page, so a test can leave the buffers page by the
// folder's buttons or by replacing the whole folder.
class zemBuffersPageFolderTest : public zemBuffersPageFixture
{
protected:
    zemLoggingTab* HostFolder() { return Host<zemLoggingTab>(4, "zemLoggingTab", "Logging"); }
    // SetValue on a toggle button sends no event, so the click is sent by hand. ASSERT_NE leaves
    // only this function, so callers still have to check the page they get.
    static void Show(zemLoggingTab* folder, int button)
    {
        auto* toggle = dynamic_cast<wxToggleButton*>(folder->FindWindow(button));
        ASSERT_NE(nullptr, toggle);
        toggle->SetValue(true);
        wxCommandEvent click(wxEVT_TOGGLEBUTTON, button);
        click.SetEventObject(toggle);
        toggle->GetEventHandler()->ProcessEvent(click);
    }
    static zemBuffersPage* OpenBuffers(zemLoggingTab* folder)
    {
        Show(folder, 6003);
        return dynamic_cast<zemBuffersPage*>(folder->GetChildPage());
    }

public:
    // The setup window's change of page: the folder's view outlives it.
    zemLoggingTab* Reopen(zemLoggingTab* folder, bool keepView)
    {
        // The view must be saved while the folder still exists. Restoring it is what separates a
        // change of page from a window opened anew.
        const zemPageView view = zemSavePageView(folder);
        t->frame->SetSizer(nullptr);
        folder->BeforeDestroy();
        folder->DestroyPage();
        wxYield();
        zemLoggingTab* again = HostFolder();
        if (keepView)
            zemRestorePageView(again, view);
        return again;
    }
};

// Input for a buffer that is not enabled has no block to live in. For four ways of leaving and
// returning, the test checks what is shown, that no block has appeared, and that enabling then
// stores what is shown.
TEST_F(zemBuffersPageFolderTest, Disabled_WhatIsTypedStaysUntilTheWindowClosesAndEnableStoresIt)
{
    const Shown fresh{"buffer\\3", "100", "0", "5", "5", "|||||", 0, false, false, false};
    // Three chosen columns plus Time and Index make 5. Flow is typed in row 0 and moves to row 2
    // when the other two are put in front, followed by two blank names.
    const Shown typed{"Batch", "7", "3", "10", "5", "Time|Index|Flow|||", 1, true, false, true};
    struct Road
    {
        const char* name;
        // The folder is passed by reference because a road may replace it. The returned page
        // replaces the caller's pointer, which may have gone with the old folder.
        std::function<zemBuffersPage*(zemBuffersPageFolderTest&, zemLoggingTab*&, zemBuffersPage*)> away;
        Shown back;
    };
    // Every road back shows what was typed until the setup window closes.
    const Road roads[] = {
        {"another number and back",
         [](zemBuffersPageFolderTest&, zemLoggingTab*&, zemBuffersPage* page) {
             EXPECT_TRUE(page->SwitchTo(0));
             EXPECT_TRUE(page->SwitchTo(2));
             return page;
         },
         typed},
        {"another page of the folder and back",
         [](zemBuffersPageFolderTest&, zemLoggingTab*& folder, zemBuffersPage*) {
             Show(folder, 6000);
             return OpenBuffers(folder);
         },
         typed},
        {"another page of the setup window and back",
         [](zemBuffersPageFolderTest& test, zemLoggingTab*& folder, zemBuffersPage*) {
             folder = test.Reopen(folder, true);
             return OpenBuffers(folder);
         },
         typed},
        {"a setup window opened anew",
         [](zemBuffersPageFolderTest& test, zemLoggingTab*& folder, zemBuffersPage*) {
             folder = test.Reopen(folder, false);
             return OpenBuffers(folder);
         },
         fresh},
    };
    for (const Road& road : roads)
    {
        // gtest sets the fixture up once per test, so each road rebuilds it to start without the
        // previous road's block and window. The final TearDown is left to gtest.
        TearDown();
        SetUp();
        zemMessageRecorder boxes;
        zemLoggingTab* folder = HostFolder();
        zemBuffersPage* page = OpenBuffers(folder);
        ASSERT_NE(nullptr, page);
        ASSERT_TRUE(page->SwitchTo(2));
        ASSERT_EQ(fresh, Shown::Of(page)) << road.name;
        // SetValue sends the text event, as typing does, while ChangeValue would not.
        page->GetNameField()->SetValue("Batch");
        page->GetReadField()->SetValue("7");
        page->GetWriteField()->SetValue("3");
        Choose(page->GetTypeList(), 1);
        // Entries count from 0 and the lists start at 1, so 9 picks 10 rows and 2 picks 3 columns.
        Choose(page->GetRowsList(), 9);
        Choose(page->GetColumnsList(), 2);
        page->GetGrid()->SetCellValue(0, zemBuffersPage::COL_NAME, "Flow");
        wxGridEvent changed(page->GetGrid()->GetId(), wxEVT_GRID_CELL_CHANGED, page->GetGrid(), 0,
                            zemBuffersPage::COL_NAME);
        page->GetGrid()->GetEventHandler()->ProcessEvent(changed);
        Check(page->GetTimeIndexBox(), true);
        ASSERT_EQ(typed, Shown::Of(page)) << road.name;

        page = road.away(*this, folder, page);
        ASSERT_NE(nullptr, page) << road.name;
        // A page made anew opens on the first buffer: the user chooses the third again.
        if (page->GetCurrentNumber() != 2)
            Choose(page->GetNumberList(), 2);
        ASSERT_EQ(2, page->GetCurrentNumber()) << road.name;
        EXPECT_EQ(road.back, Shown::Of(page)) << road.name;
        EXPECT_TRUE(Buffers().empty()) << road.name << ": nothing is stored while it is not enabled";

        Check(page->GetEnableBox(), true);
        ASSERT_EQ(1u, Buffers().size()) << road.name;
        const zemBuffersBlock* block = Buffers()[0];
        EXPECT_EQ(2, block->GetBufferNumber());
        EXPECT_EQ(road.back.name, block->GetBufferName()) << road.name;
        EXPECT_EQ(road.back.type == 1, block->IsRamBased()) << road.name;
        EXPECT_EQ(road.back.read, wxString::Format("%u", block->GetReadAccess())) << road.name;
        EXPECT_EQ(road.back.rows, wxString::Format("%u", block->GetRows())) << road.name;
        EXPECT_EQ(road.back.columns, wxString::Format("%u", block->GetColumns())) << road.name;
        EXPECT_TRUE(boxes.Boxes().empty()) << road.name;
    }
}
} // namespace
