/*
 * Checks the grid list window, its cell renderer and the column dialog built on it. The grid takes
 * texts and ticks from a model owned by the test, while it keeps the row selection itself, apart
 * from the wxGrid's own. Tests send clicks and keys straight to the grid's handlers, then look at
 * the selection, the cursor cell and the model. The dialog test works the same way on a list of
 * columns, which the dialog copies.
 */
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "ui/idwidgets/zemGridListWndw.h"
#include "ui/idwidgets/zemIdColumnDialog.h"
#include "zemFakeMainCallback.h"
#include "zemTestSupport.h"

namespace
{
// Rows of plain texts in text columns, the first column optionally a tick column.
class TextModel : public zemGridInfo
{
public:
    // Indexed by row first, then column, while the interface passes the column first. There is one
    // tick for a row, so ticks must be as long as rows.
    std::vector<std::vector<wxString>> rows;
    std::vector<bool> ticks;

    wxString GetCellText(int column, int row) override { return rows[size_t(row)][size_t(column)]; }
    int GetRowCount() override { return int(rows.size()); }
    void SetCellText(const wxString&, int, int) override {}
    void GetEditText(wxString&, int, int) override {}
    void OnCellSelected(int, int) override {}
    void ReservedHook() override {}
    bool IsRowChecked(int, int row) override { return ticks[size_t(row)]; }
    void ToggleRowCheck(int, int row) override { ticks[size_t(row)] = !ticks[size_t(row)]; }
};

class zemGridListWndwTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "grid", wxPoint(0, 0), wxSize(640, 480));
    }
    void TearDown() override
    {
        if (frame)
        {
            // The test body's model is already gone here, and the frame itself is not deleted
            // until idle time. Destroying the children at once keeps a grid from being painted
            // from a dead model in between.
            frame->DestroyChildren();
            frame->Destroy();
            wxTheApp->ProcessIdle();
        }
    }
    // The frame owns the grid, but the model is passed by address and must outlive its use. Layout
    // comes before Rebuild, so the columns are built when the grid has its real size.
    zemGridListWndw* MakeGrid(TextModel& model, bool fixed)
    {
        auto* grid = new zemGridListWndw(frame, wxID_ANY, &model, true, fixed);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(grid, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        grid->Rebuild();
        return grid;
    }
    // Builds rows of "a0", "b0" and so on under the titles A and B, both 120 wide. Returned by
    // value: keep it in a local before handing it to MakeGrid.
    static TextModel Model(int rows, uint8_t firstKind = zemGRID_TEXT_COLUMN)
    {
        TextModel model;
        for (const char* title : {"A", "B"})
        {
            zemGridColumnInfo column;
            column.title = title;
            column.width = 120;
            model.columns.push_back(column);
        }
        model.columns[0].kind = firstKind;
        for (int r = 0; r < rows; ++r)
            model.rows.push_back({wxString::Format("a%d", r), wxString::Format("b%d", r)});
        model.ticks.assign(size_t(rows), false);
        return model;
    }

    zemFakeMainCallback host;
    zemScopedMainCallback scoped{&host};
    wxFrame* frame = nullptr;
};
} // namespace

TEST_F(zemGridListWndwTest, Click_CtrlTogglesARowAndTheTickBoxItsTick)
{
    TextModel model = Model(5, zemGRID_TICK_COLUMN);
    zemGridListWndw* grid = MakeGrid(model, true);
    ASSERT_EQ(5, grid->GetGrid()->GetNumberRows());
    ASSERT_EQ(2, grid->GetGrid()->GetNumberCols());
    EXPECT_EQ("A", grid->GetGrid()->GetColLabelValue(0));
    EXPECT_EQ(120, grid->GetGrid()->GetColSize(1)) << "fixed widths in pixels";

    // Arguments are row, column and the x position inside the cell; the fourth is the Ctrl key. In
    // a tick column x = 40 falls on the title and x = 5 on the tick box.
    grid->ClickCell(1, 0, 40, false, false);
    grid->ClickCell(3, 0, 40, true, false);
    EXPECT_EQ((std::vector<int>{1, 3}), grid->GetSelection().GetSelectedRows());
    grid->ClickCell(1, 0, 40, true, false);
    EXPECT_EQ((std::vector<int>{3}), grid->GetSelection().GetSelectedRows()) << "ctrl+click unselects";
    EXPECT_EQ((std::vector<bool>(5, false)), model.ticks) << "the title only selects";

    grid->ClickCell(2, 0, 5, false, false);
    EXPECT_EQ((std::vector<bool>{false, false, true, false, false}), model.ticks);
    grid->ClickCell(2, 1, 5, false, false);
    EXPECT_EQ((std::vector<bool>{false, false, true, false, false}), model.ticks) << "a text column has no tick";

    // The grid's own selection is not used.
    EXPECT_TRUE(grid->GetGrid()->GetSelectedRows().IsEmpty());
}

TEST_F(zemGridListWndwTest, Keys_DownAndShiftDownExtendFromTheCurrentCell)
{
    TextModel model = Model(5);
    zemGridListWndw* grid = MakeGrid(model, true);
    grid->ClickCell(1, 1, 40, false, false);
    auto press = [grid](int key, int modifiers) {
        // The fields are set by hand and the handler is called directly, so the test needs neither
        // keyboard focus nor real key presses.
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        grid->OnKeyDown(event);
    };
    // Starting at row 1, column 1: Down selects row 2, Shift+Down extends to rows 2 and 3, and
    // Left goes to column 0 and cuts the selection back to the cursor row 3.
    press(WXK_DOWN, 0);
    EXPECT_EQ((std::vector<int>{2}), grid->GetSelection().GetSelectedRows());
    press(WXK_DOWN, wxMOD_SHIFT);
    EXPECT_EQ((std::vector<int>{2, 3}), grid->GetSelection().GetSelectedRows());
    EXPECT_EQ(3, grid->GetGrid()->GetGridCursorRow());
    EXPECT_EQ(1, grid->GetGrid()->GetGridCursorCol());
    press(WXK_LEFT, 0);
    EXPECT_EQ(0, grid->GetGrid()->GetGridCursorCol());
    EXPECT_EQ((std::vector<int>{3}), grid->GetSelection().GetSelectedRows());
}

TEST_F(zemGridListWndwTest, EmptyModel_LabelsOnlyAndClicksChangeNothing)
{
    TextModel model = Model(0);
    zemGridListWndw* grid = MakeGrid(model, true);
    EXPECT_EQ(0, grid->GetGrid()->GetNumberRows());
    EXPECT_EQ(2, grid->GetGrid()->GetNumberCols());
    // Row 0 does not exist here; the click must neither select it nor ask the model for it.
    grid->ClickCell(0, 0, 40, false, false);
    grid->Redraw(-1);
    EXPECT_TRUE(grid->GetSelection().GetSelectedRows().empty());
}

TEST_F(zemGridListWndwTest, Renderer_MarksTextThatDoesNotFitItsCell)
{
    TextModel model = Model(1);
    model.rows[0][1] = "a text far too long for a column of forty pixels";
    zemGridListWndw* grid = MakeGrid(model, true);
    zemGridListRenderer renderer(grid->GetGrid(), grid);
    // Hands over a counted reference, which the DecRef at the end gives back.
    wxGridCellAttr* attr = grid->GetGrid()->GetOrCreateCellAttr(0, 1);
    const wxColour red(250, 20, 20);
    // Draws the cell into a bitmap of the given width and returns the colour of one pixel near the
    // bottom right of the text area, where the overflow mark goes.
    auto corner = [&](int width) {
        wxBitmap bitmap(width, 30);
        wxMemoryDC dc(bitmap);
        const wxRect cell(0, 0, width, 30);
        renderer.Draw(*grid->GetGrid(), *attr, dc, cell, 0, 1, false);
        // The bitmap must be released from the DC before it is converted to an image.
        dc.SelectObject(wxNullBitmap);
        const wxRect area = zemGridListRenderer::TextArea(cell, 1);
        const wxImage image = bitmap.ConvertToImage();
        const int x = area.GetRight() - 2, y = area.GetBottom() - 2;
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    };
    EXPECT_EQ(red, corner(40));
    // Tells about the latest Draw, so it has to be read before the next call of corner.
    EXPECT_TRUE(renderer.LastCellOverflowed());
    EXPECT_NE(red, corner(1200)) << "wide enough: no mark";
    EXPECT_FALSE(renderer.LastCellOverflowed());
    attr->DecRef();
}

TEST_F(zemGridListWndwTest, ColumnDialog_MovesTicksAndHandsBackItsCopy)
{
    std::vector<zemIDListColumn> original = zemDefaultIdListColumns();
    // Five entries, of kinds 0 to 4 in this order, keep the moves below easy to follow.
    original.resize(5);
    id_list_col_config_dlg dialog(frame, wxID_ANY, original, "ID List Column Config");
    dialog.Show();
    dialog.Layout();
    zemGridListWndw* grid = dialog.GetGridWindow();
    wxGrid* table = grid->GetGrid();
    ASSERT_EQ(5, table->GetNumberRows());
    ASSERT_EQ(1, table->GetNumberCols());
    EXPECT_EQ("Columns (Selection/Order):", table->GetColLabelValue(0));
    EXPECT_GE(table->GetColSize(0), 85) << "a weight-1 column is at least the minimum";
    EXPECT_EQ(85, grid->minimumColumnWidth);

    // Rows 2 and 3 of 5 moved down twice end at 3 and 4.
    grid->ClickCell(2, 0, 40, false, false);
    grid->ClickCell(3, 0, 40, true, false);
    wxCommandEvent click;
    dialog.OnMoveDown(click);
    // The first move brings 4 above the pair, giving 0, 1, 4, 2, 3. The second finds the pair at
    // the bottom already and changes nothing.
    dialog.OnMoveDown(click);
    std::vector<int> kinds;
    for (const zemIDListColumn& column : dialog.GetColumns())
        kinds.push_back(column.kind);
    EXPECT_EQ((std::vector<int>{0, 1, 4, 2, 3}), kinds);
    EXPECT_EQ((std::vector<int>{3, 4}), grid->GetSelection().GetSelectedRows());
    EXPECT_EQ(4, table->GetGridCursorRow()) << "the current row moves with its entry";

    // The first row cannot go up.
    grid->ClickCell(0, 0, 40, false, false);
    dialog.OnMoveUp(click);
    EXPECT_EQ(0, dialog.GetColumns()[0].kind);

    // The tick box flips the shown flag; Clear Selection and Select All set them all.
    grid->ClickCell(0, 0, 5, false, false);
    EXPECT_FALSE(dialog.GetColumns()[0].shown);
    dialog.OnClearSelection(click);
    for (const zemIDListColumn& column : dialog.GetColumns())
        EXPECT_FALSE(column.shown);
    dialog.OnSelectAll(click);
    for (const zemIDListColumn& column : dialog.GetColumns())
        EXPECT_TRUE(column.shown);
    // Entry 2 is hidden by default and Select All has just shown it in the dialog, so a shared
    // list would give true here.
    EXPECT_FALSE(original[2].shown) << "the caller's list is not touched";
}
