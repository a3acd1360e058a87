/*
 * Drives the RW buffer view and its RAW cell dialog inside real wxWidgets windows and checks what
 * reaches the screen, clipboard, files and unit. The fixture swaps the base class's unit for one
 * that builds buffers on demand and records writes, so data runs from a test's factory through the
 * view's grid and back into those records. Synthetic keys, mouse and tool events stand in for the
 * user, while message boxes are recorded and compared as text. The views hold a pointer to the
 * fixture's unit, so they must be destroyed before it is.
 */
#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/weakref.h>

#include "common/plugin/zemRWBuffer.h"
#include "common/widgets/zemMenu.h"
#include "common/zemCommon.h"
#include "report/CPDFBuilder.h"
#include "report/zemReport.h"
#include "views/zemRAWCellDialog.h"
#include "views/zemRWBufferCells.h"
#include "views/zemRWBufferView.h"
#include "views/zemTabFrameDialog.h"
#include "views/zemUnitWindowSet.h"
#include "zemDialogAnswer.h"
#include "zemGridTyping.h"
#include "zemRunningCallback.h"
#include "zemTestSupport.h"
#include "zemViewsFixture.h"

namespace
{
// A unit whose buffers come from the test and whose writes are recorded.
class BufferUnit : public zemViewsUnit
{
public:
    using zemViewsUnit::zemViewsUnit;
    // Called once per read, so a factory that returns a new buffer makes each reload start from
    // the original values. The pointer goes to the caller of ReadRWBuffer, and nothing here
    // deletes it.
    std::function<zemRWBuffer*()> make;
    // Decides only the result of a write. A failing write is still recorded, so the records count
    // attempts, not successes.
    bool writeSucceeds = true;
    uint8_t dateFormat = 0;
    uint8_t GetDateTimeFormat() override { return dateFormat; }
    // Gains one entry per write attempt, in step with writtenSizes. A test that reuses the fixture
    // for several scenarios has to clear it between them.
    std::vector<std::vector<uint32_t>> writtenRows;
    std::vector<uint32_t> writtenSizes;

    bool ReadRWBuffer(uint16_t, zemRWBuffer*& buffer) override
    {
        // Calling an empty std::function would throw, so a test that sets no factory gets a failed
        // read and the buffer argument stays untouched.
        if (!make)
            return false;
        buffer = make();
        return true;
    }
    bool WriteRWBuffer(zemRWBuffer* changes, zemRWBuffer* current) override
    {
        // The view must hand over its changes as a separate buffer object, not the one it
        // displays.
        EXPECT_NE(changes, current);
        writtenRows.push_back(changes->GetChangedRows());
        writtenSizes.push_back(changes->GetTotalSize());
        return writeSucceeds;
    }
};

// Rows of UINT8 "a", INT16 "b" (bar), RAW "tag" of 8 bytes.
zemRWBuffer* Buffer(uint32_t rows)
{
    // A row takes 1 + 2 + 8 = 11 bytes, so three rows make 33 in total. The total, the row size
    // and the column sizes set below have to agree.
    auto* b = new zemRWBuffer(4, "Batches", rows * 11, rows, 3, 11, 0);
    b->SetColumns({{"a", "", ZEM_RW_UINT8, 1}, {"b", "bar", ZEM_RW_INT16, 2}, {"tag", "", ZEM_RW_RAW, 8}});
    // Everything starts at zero and only column "a" gets values: with three rows it reads 1, 2, 3,
    // while "b" is 0 and each RAW cell has a used length of 0.
    std::vector<uint8_t> bytes(rows * 11, 0);
    for (uint32_t r = 0; r < rows; ++r)
        bytes[r * 11] = uint8_t(r + 1);
    b->SetData(bytes.data());
    return b;
}

// A view whose report purpose the test sets, as save, print and preview do.
class PurposeView : public zemRWBufferView
{
public:
    using zemRWBufferView::zemRWBufferView;
    // Sets the protected members that BuildReport depends on, so it has to be called before each
    // BuildReport whose purpose differs from the last one.
    void For(bool saving, bool viewing, int format)
    {
        m_saving = saving;
        m_viewing = viewing;
        m_formatHint = format;
    }
};

// A key as GTK delivers it: the key down, then its character when nothing took the key.
void PressKey(wxStyledTextCtrl* hex, int key, int modifiers, int character)
{
    // The modifier mask is spread over the event's separate flags, and both events carry the same
    // flags. A handler of the character event can therefore still tell Ctrl+5 from 5.
    auto made = [&](wxEventType type, int code) {
        wxKeyEvent event(type);
        event.SetEventObject(hex);
        event.m_keyCode = code;
        event.m_uniChar = wxChar(code);
        event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        event.m_altDown = (modifiers & wxMOD_ALT) != 0;
        event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        return event;
    };
    wxKeyEvent down = made(wxEVT_KEY_DOWN, key);
    // ProcessEvent returns true only when a handler took the event without skipping it. In that
    // case no character event follows, so a key the dialog swallows cannot type anything.
    if (hex->GetEventHandler()->ProcessEvent(down))
        return;
    wxKeyEvent typed = made(wxEVT_CHAR, character);
    hex->GetEventHandler()->ProcessEvent(typed);
}

class RWBufferViewTest : public zemViewsTest
{
protected:
    // The base set-up runs first and may fail or skip. Returning then leaves buffers and frame
    // null, which TearDown has to cope with.
    void SetUp() override
    {
        zemViewsTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The pointer is cleared along with the delete, so later code that looks at the base
        // class's unit finds null rather than freed memory.
        delete unit; // this test's unit does what a buffer view asks
        unit = nullptr;
        buffers = new BufferUnit(counts);
        frame = new wxFrame(nullptr, wxID_ANY, "Sim FC", wxDefaultPosition, wxSize(800, 600));
        frame->Show();
    }
    // The order matters. Destroying a frame is deferred until idle time, so its children are
    // destroyed explicitly first; otherwise views would still point to the unit when it is
    // deleted. A null frame means that set-up stopped early, and deleting a null unit does
    // nothing.
    void TearDown() override
    {
        if (frame)
        {
            frame->DestroyChildren();
            frame->Destroy();
        }
        delete buffers;
        zemViewsTest::TearDown();
    }
    std::vector<wxString> Boxes() const { return Texts(); }
    // A view of one RAW cell of `size` bytes whose data is `text`, used as
    // far as it goes; null when the view refused the buffer.
    zemRWBufferView* RawCellView(uint32_t size, const std::string& text)
    {
        auto* view = new zemRWBufferView(buffers, 4, frame);
        auto* b = new zemRWBuffer(4, "Tags", size, 1, 1, size, 0);
        b->SetColumns({{"tag", "", ZEM_RW_RAW, size}});
        std::vector<uint8_t> bytes(size, 0);
        const uint32_t used = uint32_t(text.size());
        // A RAW cell starts with its used length as four bytes in host order, and the data follows
        // at offset 4. The caller must keep text.size() + 4 within size: 16 letters need 20 of 36
        // bytes, and 8 letters fill a 12-byte cell exactly.
        std::memcpy(bytes.data(), &used, 4);
        std::memcpy(bytes.data() + 4, text.data(), text.size());
        b->SetData(bytes.data());
        // A view that refused its buffer is not destroyed here; it stays a child of the frame and
        // goes with it in TearDown.
        return view->SetBuffer(b) ? view : nullptr;
    }

    BufferUnit* buffers = nullptr;
    wxFrame* frame = nullptr;
};
} // namespace

// Compares whole id lists, separators included. With a unit, flags 2 drops 6000 and flags 3 drops
// 5123 as well, together with the separator of the group that is now empty. Without a unit 5123,
// 6000, 6001 and 6002 all go, but 5009 stays.
TEST_F(RWBufferViewTest, Toolbar_ToolsFollowTheFlagsAndTheUnit)
{
    struct Case
    {
        bool withUnit;
        uint32_t flags;
        std::vector<int> tools;
    } cases[] = {
        {true, 0, {5003, SEP, 5010, 5013, SEP, 5123, 6000, SEP, 6001, 6002, 5009}},
        {true, 3, {5003, SEP, 5010, 5013, SEP, 6001, 6002, 5009}},
        {true, 2, {5003, SEP, 5010, 5013, SEP, 5123, SEP, 6001, 6002, 5009}},
        {false, 0, {5003, SEP, 5010, 5013, SEP, 5009}},
    };
    for (const Case& c : cases)
    {
        auto* view = new zemRWBufferView(c.withUnit ? buffers : nullptr, 4, frame, wxID_ANY, wxDefaultPosition,
                                         wxDefaultSize, 0, wxPanelNameStr, c.flags);
        wxToolBar* bar = new wxToolBar(frame, wxID_ANY);
        view->CreateToolBar(bar, frame);
        EXPECT_EQ(c.tools, ToolIds(bar)) << c.withUnit << " " << c.flags;
        // Both are removed in each round so that the next case starts with a frame that has
        // neither a view nor a toolbar.
        bar->Destroy();
        view->Destroy();
    }
}

TEST_F(RWBufferViewTest, Write_SendsOnlyChangedRowsAndClearsTheirHighlightOnSuccess)
{
    auto* view = new zemRWBufferView(buffers, 4, frame);
    wxCommandEvent none;
    // No buffer has been loaded yet. Writing must then give the message and not reach the unit,
    // which is why the records later hold only the two real attempts.
    view->WriteToUnit(none);
    EXPECT_EQ((std::vector<wxString>{"RW Buffer Data has not changed, nothing to write."}), Boxes());

    buffers->make = [] { return Buffer(3); };
    // Reload asks the unit for its buffer and so runs the factory set just above.
    ASSERT_TRUE(view->Reload());
    wxGrid* grid = view->GetGrid();
    ASSERT_EQ(3, grid->GetNumberRows());
    EXPECT_EQ("b\nbar (2 bytes, INT16)", grid->GetColLabelValue(1));
    EXPECT_TRUE(grid->IsReadOnly(0, 2)) << "RAW cells are edited in their dialog";
    EXPECT_FALSE(grid->IsReadOnly(0, 1));

    // Typed into the grid: a rejected text shows the old value again.
    grid->GetTable()->SetValue(2, 1, "-5");
    // A number out of range is not rejected but limited: 300 in a UINT8 cell becomes 255, which
    // counts as a change. Text that is no number, like the "x" below, leaves the old 2 and no
    // change mark.
    grid->GetTable()->SetValue(0, 0, "300");
    grid->GetTable()->SetValue(1, 0, "x");
    EXPECT_EQ("-5", grid->GetCellValue(2, 1));
    EXPECT_EQ("255", grid->GetCellValue(0, 0));
    EXPECT_EQ("2", grid->GetCellValue(1, 0));
    EXPECT_FALSE(view->IsCellChanged(1, 0));

    // The failed attempt goes first so that the second one can show that the changes survived it:
    // both attempts must list the same rows, 0 and 2.
    buffers->writeSucceeds = false;
    view->WriteToUnit(none);
    EXPECT_TRUE(view->IsCellChanged(2, 1)) << "a failed write keeps the highlight";
    buffers->writeSucceeds = true;
    view->WriteToUnit(none);
    // Column by column, each from its first row.
    EXPECT_EQ((std::vector<std::vector<uint32_t>>{{0, 2}, {0, 2}}), buffers->writtenRows);
    // The change buffer keeps the full size of 3 rows of 11 bytes, although only two rows are
    // listed as changed.
    EXPECT_EQ(33u, buffers->writtenSizes.back());
    EXPECT_FALSE(view->AnyCellChanged());
    view->WriteToUnit(none);
    // With the highlight cleared by the successful write, a further write is refused and the count
    // of attempts stays at two.
    EXPECT_EQ(2u, buffers->writtenRows.size());
    EXPECT_EQ("RW Buffer Data has not changed, nothing to write.", Boxes().back());

    // Reload drops unwritten edits and their highlight.
    grid->GetTable()->SetValue(1, 0, "9");
    // The factory builds a new buffer here, so row 1 must show its initial 2 again instead of the
    // typed 9.
    ASSERT_TRUE(view->Reload());
    EXPECT_EQ("2", view->GetGrid()->GetCellValue(1, 0));
    EXPECT_FALSE(view->AnyCellChanged());
    view->Destroy();
}

// The bulk ways of entering cells, paste and import, have to skip RAW cells and report it while
// still storing the cells they can.
TEST_F(RWBufferViewTest, PasteAndImport_LeaveRawCellsAloneAndWarn)
{
    auto* view = new zemRWBufferView(buffers, 4, frame);
    ASSERT_TRUE(view->SetBuffer(Buffer(2)));
    wxGrid* grid = view->GetGrid();
    // Gives the RAW cell contents other than zero, so that a paste which cleared it would be
    // noticed as well. "keep" takes the four bytes left after the length, and the snapshot below
    // includes that length.
    ASSERT_TRUE(zemRWStoreCellText(const_cast<zemRWBuffer*>(view->GetBuffer()), 0, 2, "keep"));
    const std::vector<uint8_t> raw(view->GetBuffer()->GetCell(0, 2), view->GetBuffer()->GetCell(0, 2) + 8);

    // The cursor is where the paste starts, so 7 goes to column 0, -8 to column 1 and "gone" meets
    // the RAW column.
    grid->SetGridCursor(0, 0);
    view->PasteText("7\t-8\tgone\n");
    EXPECT_EQ((std::vector<wxString>{"Warning Failed to paste some/all Cells from Clipboard."}), Boxes());
    EXPECT_EQ("7", grid->GetCellValue(0, 0));
    EXPECT_EQ("-8", grid->GetCellValue(0, 1));
    EXPECT_EQ(raw, std::vector<uint8_t>(view->GetBuffer()->GetCell(0, 2), view->GetBuffer()->GetCell(0, 2) + 8));

    // Export, change, import: every typed cell back, the RAW column warned about.
    zemTempDir dir;
    // Exported while cell (1, 1) still holds 0. Changing it to 123 afterwards makes the 0 found
    // after the import proof that the file was read back.
    ASSERT_TRUE(view->ExportTSVTo(dir.File("b.tsv")));
    grid->GetTable()->SetValue(1, 1, "123");
    view->ImportTSVFrom(dir.File("b.tsv"), true, true);
    EXPECT_EQ("0", grid->GetCellValue(1, 1));
    EXPECT_EQ("Warning Failed to import some/all Cells from file.", Boxes().back());
    view->ImportTSVFrom(dir.File("missing.tsv"), true, true);
    EXPECT_EQ("Unable to open file!", Boxes().back());
    // Regression: an 8-bit or UTF-8 file was read as UTF-16 and stored nothing.
    zemWriteBytes(dir.File("utf8.tsv"), {'R', '\t', 'a', '\t', 'b', '\n', '1', '\t', '5', '\t', '9', '\n'});
    // The file written above ends before the RAW column, so its import has nothing to warn about
    // and the number of boxes must not grow. Its header line and the leading 1 of its data line
    // are not cells: 5 lands in column 0 and 9 in column 1.
    const size_t told = Boxes().size();
    view->ImportTSVFrom(dir.File("utf8.tsv"), true, true);
    EXPECT_EQ("5", grid->GetCellValue(0, 0));
    EXPECT_EQ("9", grid->GetCellValue(0, 1));
    EXPECT_EQ(told, Boxes().size());
    // The byte 0xB0 is a UTF-8 continuation byte with no lead byte before it, so the file cannot
    // be UTF-8. The import must give up as a whole, and the 5 from the previous file stays.
    zemWriteBytes(dir.File("latin1.tsv"), {'R', '\n', '1', '\t', 0xB0, '\n'});
    view->ImportTSVFrom(dir.File("latin1.tsv"), true, true);
    EXPECT_EQ("The file is neither UTF-16 nor UTF-8 text: nothing was imported.", Boxes().back());
    EXPECT_EQ("5", grid->GetCellValue(0, 0));
    // The parent directory does not exist, so creating the file fails whatever rights the test
    // runs with. Both the result and the message are checked.
    EXPECT_FALSE(view->ExportTSVTo(dir.Path() + "/no/such/dir/b.tsv"));
    EXPECT_EQ("Unable to create file!", Boxes().back());
    view->Destroy();
}

TEST_F(RWBufferViewTest, Report_SplitsColumnsIntoPagesOfTwelveForPagedOutput)
{
    auto* view = new PurposeView(buffers, 4, frame);
    std::vector<zemRWBufferColumn> columns;
    for (int c = 0; c < 24; ++c)
        columns.push_back({wxString::Format("c%d", c), "", ZEM_RW_UINT8, 1});
    // Two rows of 24 one-byte columns give the 48 bytes, enough columns to need more than one
    // page.
    auto* b = new zemRWBuffer(4, "Wide", 48, 2, 24, 24, 0);
    b->SetColumns(columns);
    std::vector<uint8_t> bytes(48, 3);
    b->SetData(bytes.data());
    ASSERT_TRUE(view->SetBuffer(b));

    // Header cells of each column table (the first table is the title).
    auto headers = [](zemReport* report) {
        // Holds one count per table, in report order. Only the cells before a table's first row
        // end are counted, so data rows do not add to it.
        std::vector<int> cells;
        bool inHeader = false;
        for (int i = 0; i < report->GetElementCount(); ++i)
        {
            const uint32_t kind = report->GetElement(i).kind;
            if (kind == zemRK_TableBegin)
            {
                cells.push_back(0);
                inHeader = true;
            }
            else if (kind == zemRK_RowEnd)
                inHeader = false;
            else if (kind == zemRK_CellBegin && inHeader)
                ++cells.back();
        }
        // Drops the count of the title table. The report has to contain at least one table, since
        // erasing from an empty vector is undefined.
        cells.erase(cells.begin());
        return cells;
    };
    // The three counts add up to 27, which is the 24 columns plus one extra cell for each table:
    // 11 + 1, 12 + 1 and 1 + 1. HTML is not paged and gives a single table of 24 + 1.
    view->For(true, false, zemRF_Pdf);
    EXPECT_EQ((std::vector<int>{12, 13, 2}), headers(view->BuildReport()));
    view->For(true, false, zemRF_Html);
    EXPECT_EQ((std::vector<int>{25}), headers(view->BuildReport()));
    // Viewing with no format hint has to be split like PDF, so three column tables are expected
    // again.
    view->For(false, true, -1);
    EXPECT_EQ(3u, headers(view->BuildReport()).size());
    view->Destroy();
}

// Pins the exact separators of each kind of selection, because a block, a whole column and a whole
// row each end differently.
TEST_F(RWBufferViewTest, Copy_TakesTheOneSelectionAsTabSeparatedText)
{
    auto* view = new zemRWBufferView(buffers, 4, frame);
    ASSERT_TRUE(view->SetBuffer(Buffer(3)));
    wxGrid* grid = view->GetGrid();
    grid->GetTable()->SetValue(1, 1, "-4");
    // A block: no separator after its last cell.
    grid->SelectBlock(0, 0, 1, 1);
    EXPECT_EQ("1\t0\n2\t-4", view->CopySelectedCells());
    // One column: a line feed after every cell; one row: a tab after every cell.
    grid->ClearSelection();
    grid->SelectCol(0);
    EXPECT_EQ("1\n2\n3\n", view->CopySelectedCells());
    grid->ClearSelection();
    grid->SelectRow(1);
    // The empty RAW cell still adds its tab: "2", "-4" and an empty text, each followed by one,
    // give two tabs at the end.
    EXPECT_EQ("2\t-4\t\t", view->CopySelectedCells());
    view->Destroy();
}

// Each way of selecting is checked twice, for the state of the menu's Copy entry and for the text.
// The cell values name their place, with the row as the tens digit and the column as the units, so
// 23 is the second row's third cell.
TEST_F(RWBufferViewTest, Copy_EverySelectionRoadGivesTheMenuAndTheTextOfOneRule)
{
    auto* view = new zemRWBufferView(buffers, 4, frame);
    auto* b = new zemRWBuffer(4, "Grid", 9, 3, 3, 3, 0);
    b->SetColumns({{"a", "", ZEM_RW_UINT8, 1}, {"b", "", ZEM_RW_UINT8, 1}, {"c", "", ZEM_RW_UINT8, 1}});
    const uint8_t values[9] = {11, 12, 13, 21, 22, 23, 31, 32, 33};
    b->SetData(values);
    ASSERT_TRUE(view->SetBuffer(b));
    wxGrid* grid = view->GetGrid();
    struct Case
    {
        const char* what;
        std::function<void()> select;
        // The menu state and the text are independent. With nothing selected, Copy is enabled but
        // yields an empty text; with a row plus a block it is disabled, yet CopySelectedCells
        // called directly still returns the block's "32\t33".
        bool enabled;
        const char* text;
    } const cases[] = {
        {"nothing", [] {}, true, ""},
        {"one cell", [&] { grid->SelectBlock(1, 1, 1, 1); }, true, "22"},
        {"a block inside", [&] { grid->SelectBlock(0, 0, 1, 1); }, true, "11\t12\n21\t22"},
        {"a block over every row", [&] { grid->SelectBlock(0, 1, 2, 2); }, true, "12\t13\n22\t23\n32\t33"},
        {"a block over every column", [&] { grid->SelectBlock(1, 0, 2, 2); }, true, "21\t22\t23\n31\t32\t33"},
        {"the whole grid", [&] { grid->SelectAll(); }, true, "11\t12\t13\n21\t22\t23\n31\t32\t33"},
        {"two columns by their labels", [&] { grid->SelectCol(0), grid->SelectCol(1, true); }, false, ""},
        {"columns by a label and Shift", [&] { grid->SelectBlock(0, 0, 2, 1); }, true, "11\t12\n21\t22\n31\t32"},
        {"one column by its label", [&] { grid->SelectCol(1); }, true, "12\n22\n32\n"},
        {"one row by its label", [&] { grid->SelectRow(2); }, true, "31\t32\t33\t"},
        {"two cells apart", [&] { grid->SelectBlock(0, 0, 0, 0), grid->SelectBlock(2, 2, 2, 2, true); }, false, ""},
        {"two columns apart", [&] { grid->SelectCol(0), grid->SelectCol(2, true); }, false, ""},
        {"a row and a block", [&] { grid->SelectRow(0), grid->SelectBlock(2, 1, 2, 2, true); }, false, "32\t33"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Selections outlive a case, so without this the "nothing" case and those that add to a
        // selection would depend on the order of the table.
        grid->ClearSelection();
        c.select();
        zemMenu menu;
        view->BuildContextMenu(menu);
        EXPECT_EQ(c.enabled, menu.IsEnabled(zemID_RW_COPY));
        EXPECT_EQ(wxString(c.text), view->CopySelectedCells());
    }
    view->Destroy();
}

TEST_F(RWBufferViewTest, Copy_Sweep_EveryOneRectangleOfEveryShapeCopiesItsCellsInReadingOrder)
{
    // The shapes include a single cell, a single row and a single column, where a block is at the
    // same time a whole row or column and may get that kind's trailing separator.
    for (const auto& [rows, cols] : std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {3, 1}, {3, 3}, {4, 2}})
    {
        auto* view = new zemRWBufferView(buffers, 4, frame);
        auto* b = new zemRWBuffer(4, "Grid", uint32_t(rows * cols), uint32_t(rows), uint32_t(cols), uint32_t(cols), 0);
        std::vector<zemRWBufferColumn> columns;
        std::vector<uint8_t> values;
        for (int c = 0; c < cols; ++c)
            columns.push_back({wxString::Format("c%d", c), "", ZEM_RW_UINT8, 1});
        // Row and column are both readable from the value, for example 32 for the third row's
        // second column. The largest here is 42, so all of them fit a byte and are distinct within
        // a grid.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                values.push_back(uint8_t(10 * (r + 1) + c + 1));
        b->SetColumns(columns);
        b->SetData(values.data());
        ASSERT_TRUE(view->SetBuffer(b));
        wxGrid* grid = view->GetGrid();
        // Starting bottom at top and right at left visits each rectangle exactly once. A 3 by 3
        // grid has 6 row ranges times 6 column ranges, which makes 36 blocks.
        for (int top = 0; top < rows; ++top)
            for (int bottom = top; bottom < rows; ++bottom)
                for (int left = 0; left < cols; ++left)
                    for (int right = left; right < cols; ++right)
                    {
                        SCOPED_TRACE(testing::Message() << rows << "x" << cols << " grid, block " << top << "," << left
                                                        << "-" << bottom << "," << right);
                        grid->ClearSelection();
                        grid->SelectBlock(top, left, bottom, right);
                        zemMenu menu;
                        view->BuildContextMenu(menu);
                        EXPECT_TRUE(menu.IsEnabled(zemID_RW_COPY));
                        // Its cells, rows by line feeds, cells by tabs; a
                        // whole column or row may end with its separator.
                        std::vector<std::vector<wxString>> expected;
                        for (int r = top; r <= bottom; ++r)
                        {
                            expected.emplace_back();
                            for (int c = left; c <= right; ++c)
                                expected.back().push_back(wxString::Format("%d", 10 * (r + 1) + c + 1));
                        }
                        std::vector<std::vector<wxString>> copied;
                        wxString text = view->CopySelectedCells();
                        // Removes at most one trailing separator. A second one would survive as an
                        // extra empty piece and fail the comparison.
                        if (text.EndsWith("\n"))
                            text.RemoveLast();
                        // The escape character 0 turns off wxSplit's escaping, whose default would
                        // treat a backslash specially.
                        for (const wxString& line : wxSplit(text, '\n', 0))
                        {
                            wxString cells = line;
                            if (cells.EndsWith("\t"))
                                cells.RemoveLast();
                            copied.emplace_back();
                            for (const wxString& cell : wxSplit(cells, '\t', 0))
                                copied.back().push_back(cell);
                        }
                        EXPECT_EQ(expected, copied);
                    }
        view->Destroy();
    }
}

TEST_F(RWBufferViewTest, RawCellDialog_ChangesTheCellOnOkOnly)
{
    auto* view = new zemRWBufferView(buffers, 4, frame);
    ASSERT_TRUE(view->SetBuffer(Buffer(2)));
    auto* buffer = const_cast<zemRWBuffer*>(view->GetBuffer());
    {
        // The inner scope ends the dialog's life before the buffer is checked, so the check below
        // also covers anything its destructor might do.
        zemRAWCellViewEditDlg dialog(view, buffer, 1, 2);
        EXPECT_EQ("Used Size: 0000 bytes", dialog.GetUsedLabel()->GetLabel());
        // Offset 4 skips the used length. Of the cell's 8 bytes, 4 are left to show, even though
        // none counts as used yet.
        EXPECT_EQ(zemRAWCellEdit::LineText(buffer->GetCell(1, 2) + 4, 0, 4), dialog.GetHexView()->GetText());
        // The position after the first text character stands for data byte 1, which lies at offset
        // 4 + 1 = 5 of the cell. That is the byte checked below.
        dialog.GetEdit().TypeChar(zemRAWCellEdit::kFirstText + 1, 'k');
        // Closed without OK: the buffer is untouched.
    }
    EXPECT_EQ(0, buffer->GetCell(1, 2)[5]);
    {
        zemRAWCellViewEditDlg dialog(view, buffer, 1, 2);
        dialog.GetEdit().TypeChar(zemRAWCellEdit::kFirstText + 1, 'k');
        // The OK button's event is sent straight to the dialog, so no modal loop has to run.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog.GetEventHandler()->ProcessEvent(ok);
    }
    EXPECT_EQ('k', buffer->GetCell(1, 2)[5]);
    uint32_t used = 0;
    std::memcpy(&used, buffer->GetCell(1, 2), 4);
    // Typing at data byte 1 stretches the used length to 2, although byte 0 was never typed and is
    // still 0.
    EXPECT_EQ(2u, used);
    EXPECT_EQ("2 bytes used", zemRWCellShownText(buffer, 1, 2, 0));
    view->Destroy();
}

// Regression: in the text column the hex view's own shortcuts changed what it
// showed but not the copy OK writes (Ctrl+X shifted every later column, Ctrl+U
// showed lower case, Ctrl+Z emptied the view), and so did its context menu,
// the middle button's paste and dropped text.
TEST_F(RWBufferViewTest, RawCellDialog_TheHexViewShowsTheCopyOkWritesOnEveryRoad)
{
    // The cell has 32 data bytes, of which the 16 letters use half. A road that lengthens or
    // shortens the contents therefore has room to show it.
    zemRWBufferView* view = RawCellView(36, "ABCDEFGHIJKLMNOP");
    ASSERT_NE(nullptr, view);
    auto* buffer = const_cast<zemRWBuffer*>(view->GetBuffer());

    auto press = PressKey;
    // Turns a text position into pixels, because the control works out the target from the mouse
    // coordinates. The 2 pixels move the point off the character's corner and into it.
    auto mouse = [](wxStyledTextCtrl* hex, wxEventType type, int position) {
        wxMouseEvent event(type);
        event.SetEventObject(hex);
        const wxPoint at = hex->PointFromPosition(position);
        event.m_x = at.x + 2;
        event.m_y = at.y + 2;
        hex->GetEventHandler()->ProcessEvent(event);
    };
    // Whether the control offers its own menu; one that opens is closed at once.
    auto offersMenu = [](wxStyledTextCtrl* hex) {
        bool opened = false;
        auto close = [&](wxMenuEvent& event) {
            opened = true;
            // GTK's own call, which wxWidgets does not offer.
            using Popdown = void (*)(void*);
            if (wxMenu* menu = event.GetMenu())
                if (auto popdown = reinterpret_cast<Popdown>(dlsym(RTLD_DEFAULT, "gtk_menu_popdown")))
                {
                    // Copied into a local because the lambda queued below runs after this handler
                    // has returned, when the event is gone.
                    void* shown = menu->m_menu;
                    // Queued rather than called at once, because the open event is still being
                    // handled here and the menu can only be popped down once it is up.
                    wxTheApp->CallAfter([popdown, shown] { popdown(shown); });
                }
            event.Skip();
        };
        hex->Bind(wxEVT_MENU_OPEN, close);
        // A context menu event carries screen coordinates, so the client point is converted first.
        wxContextMenuEvent event(wxEVT_CONTEXT_MENU, hex->GetId(), hex->ClientToScreen(wxPoint(5, 5)));
        event.SetEventObject(hex);
        hex->GetEventHandler()->ProcessEvent(event);
        // The handler refers to locals of this function and must not stay bound after it returns.
        // It is a named object because Unbind has to be given the same functor that was bound.
        hex->Unbind(wxEVT_MENU_OPEN, close);
        return opened;
    };

    const int text = zemRAWCellEdit::kFirstText + 2; // on "C"
    struct Road
    {
        const char* what;
        std::function<void(wxStyledTextCtrl*)> act;
        // The copy's bytes 0 to 3 afterwards: only typing changes them.
        const char* copy;
    };
    const Road roads[] = {
        {"typing x", [&](wxStyledTextCtrl* hex) { press(hex, 'X', 0, 'x'); }, "ABxD"},
        {"Ctrl+X", [&](wxStyledTextCtrl* hex) { press(hex, 'X', wxMOD_CONTROL, 24); }, "ABCD"},
        {"Ctrl+U", [&](wxStyledTextCtrl* hex) { press(hex, 'U', wxMOD_CONTROL, 21); }, "ABCD"},
        {"Ctrl+Z", [&](wxStyledTextCtrl* hex) { press(hex, 'Z', wxMOD_CONTROL, 26); }, "ABCD"},
        {"Ctrl+V",
         [&](wxStyledTextCtrl* hex) {
             // Fills the clipboard first. With an empty one a paste would change nothing, and the
             // road would pass without testing anything.
             hex->CopyText(3, "xyz");
             press(hex, 'V', wxMOD_CONTROL, 22);
         },
         "ABCD"},
        {"Ctrl+D", [&](wxStyledTextCtrl* hex) { press(hex, 'D', wxMOD_CONTROL, 4); }, "ABCD"},
        {"Ctrl+L", [&](wxStyledTextCtrl* hex) { press(hex, 'L', wxMOD_CONTROL, 12); }, "ABCD"},
        {"Ctrl+Q", [&](wxStyledTextCtrl* hex) { press(hex, 'Q', wxMOD_CONTROL, 17); }, "ABCD"},
        {"Alt+Q", [&](wxStyledTextCtrl* hex) { press(hex, 'Q', wxMOD_ALT, 'q'); }, "ABCD"},
        {"middle button",
         [&](wxStyledTextCtrl* hex) {
             mouse(hex, wxEVT_MIDDLE_DOWN, text);
             mouse(hex, wxEVT_MIDDLE_UP, text);
         },
         "ABCD"},
        {"dropped text",
         [&](wxStyledTextCtrl* hex) {
             // What the control's drop target does with a drop.
             const wxPoint at = hex->PointFromPosition(text);
             // Calls the control's drag functions directly, in the order a drop uses them, and
             // drops only if the drag is not refused. This works without a drop target being
             // attached.
             hex->DoDragEnter(at.x, at.y, wxDragCopy);
             if (hex->DoDragOver(at.x, at.y, wxDragCopy) != wxDragNone)
                 hex->DoDropText(at.x, at.y, "dropped");
         },
         "ABCD"},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.what);
        // A new dialog for each road takes its copy from the cell again. OK is never pressed, so
        // typing "x" in the first road does not reach the others.
        zemRAWCellViewEditDlg dialog(view, buffer, 0, 0);
        dialog.Show();
        wxStyledTextCtrl* hex = dialog.GetHexView();
        // Selects exactly the "C". Cut and delete then have something to remove, and a typed
        // character has one to replace.
        hex->SetSelection(text, text + 1);
        road.act(hex);
        const std::vector<uint8_t>& copy = dialog.GetEdit().GetCopy();
        // The copy includes the length, so data bytes 0 to 3 are at offsets 4 to 7.
        EXPECT_EQ(std::string(road.copy), std::string(copy.begin() + 4, copy.begin() + 8));
        // Compares the screen with text rebuilt from the copy. The byte check above would miss a
        // change that touched the control's text alone.
        EXPECT_EQ(dialog.GetEdit().HexText(), hex->GetText());
        dialog.Hide();
    }
    {
        // Every other Ctrl or Alt letter and digit too, in the hex part and
        // the text column, whatever the control makes of it.
        zemRAWCellViewEditDlg dialog(view, buffer, 0, 0);
        dialog.Show();
        wxStyledTextCtrl* hex = dialog.GetHexView();
        const std::vector<uint8_t> before = dialog.GetEdit().GetCopy();
        std::vector<int> keys;
        for (int key = 'A'; key <= 'Z'; ++key)
            keys.push_back(key);
        for (int key = '0'; key <= '9'; ++key)
            keys.push_back(key);
        // Both digits of byte 0 and the text column are tried with four modifier combinations and
        // 36 keys, 432 presses in all. One dialog serves them all, since none may change anything.
        for (int caret : {zemRAWCellEdit::kFirstDigit, zemRAWCellEdit::kFirstDigit + 1, text})
            for (int modifiers :
                 {int(wxMOD_CONTROL), int(wxMOD_ALT), wxMOD_CONTROL | wxMOD_SHIFT, wxMOD_CONTROL | wxMOD_ALT})
                for (int key : keys)
                {
                    // The digits' codes lie below 'A', so this one comparison separates the two
                    // groups.
                    const bool letter = key >= 'A';
                    hex->SetSelection(caret, caret + 1);
                    // Builds the character that goes with the key. With Ctrl a letter gives its
                    // control code, so C is 67 - 65 + 1 = 3; with Alt alone it gives the
                    // lower-case letter, so Q is 81 + 32 = 113. Digits stay as they are.
                    press(hex, key, modifiers,
                          modifiers & wxMOD_CONTROL && letter ? key - 'A' + 1
                          : letter                            ? key + 32
                                                              : key);
                    // Stops at the first difference, because later presses would start from a
                    // changed copy and only repeat the failure.
                    ASSERT_EQ(before, dialog.GetEdit().GetCopy())
                        << char(key) << " with modifiers " << modifiers << " at " << caret;
                    ASSERT_EQ(dialog.GetEdit().HexText(), hex->GetText())
                        << char(key) << " with modifiers " << modifiers << " at " << caret;
                }
        dialog.Hide();
    }
    {
        zemRAWCellViewEditDlg dialog(view, buffer, 0, 0);
        dialog.Show();
        EXPECT_FALSE(offersMenu(dialog.GetHexView())) << "the control's own Undo, Cut, Paste and Delete";
        EXPECT_EQ(nullptr, dialog.GetHexView()->GetDropTarget());
        dialog.Hide();
    }
    view->Destroy();
}

// Covers the boundary between typing and shortcuts in both parts of the view, using the same byte
// throughout so that the result shows which part took the key.
TEST_F(RWBufferViewTest, RawCellDialog_OnlyKeysWithoutCtrlOrAltTypeIntoEitherPart)
{
    zemRWBufferView* view = RawCellView(12, "ABCDEFGH");
    ASSERT_NE(nullptr, view);
    auto* buffer = const_cast<zemRWBuffer*>(view->GetBuffer());

    // In the hex part a key replaces one digit, so 5 on the first digit turns 0x41 into 0x51 and C
    // turns it into 0xC1. In the text column it replaces the whole byte.
    const int digit = zemRAWCellEdit::kFirstDigit, text = zemRAWCellEdit::kFirstText;
    struct Case
    {
        const char* what;
        int caret; // byte 0's first digit or its character
        int key, modifiers, character;
        // Some refused cases, such as Alt+5 and Ctrl with keypad 5, still deliver the character
        // '5'. They pass only if the modifiers are looked at, not just the character.
        uint8_t byte0; // the copy's byte 0 afterwards ('A' = 0x41 untouched)
    } const cases[] = {
        {"hex 5", digit, '5', 0, '5', 0x51},
        {"hex keypad 5", digit, WXK_NUMPAD5, 0, '5', 0x51},
        {"hex Shift+C", digit, 'C', wxMOD_SHIFT, 'C', 0xC1},
        {"hex Ctrl+C", digit, 'C', wxMOD_CONTROL, 3, 0x41},
        {"hex Ctrl+A", digit, 'A', wxMOD_CONTROL, 1, 0x41},
        {"hex Alt+5", digit, '5', wxMOD_ALT, '5', 0x41},
        {"hex Ctrl+Shift+F", digit, 'F', wxMOD_CONTROL | wxMOD_SHIFT, 6, 0x41},
        {"hex Ctrl+keypad 5", digit, WXK_NUMPAD5, wxMOD_CONTROL, '5', 0x41},
        {"text x", text, 'X', 0, 'x', 'x'},
        {"text Shift+X", text, 'X', wxMOD_SHIFT, 'X', 'X'},
        {"text Ctrl+C", text, 'C', wxMOD_CONTROL, 3, 0x41},
        {"text Alt+5", text, '5', wxMOD_ALT, '5', 0x41},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        zemRAWCellViewEditDlg dialog(view, buffer, 0, 0);
        dialog.Show();
        wxStyledTextCtrl* hex = dialog.GetHexView();
        hex->SetSelection(c.caret, c.caret + 1);
        PressKey(hex, c.key, c.modifiers, c.character);
        // Index 4 is data byte 0, right after the used length.
        EXPECT_EQ(c.byte0, dialog.GetEdit().GetCopy()[4]);
        EXPECT_EQ(dialog.GetEdit().HexText(), hex->GetText());
        dialog.Hide();
    }
    view->Destroy();
}

TEST_F(RWBufferViewTest, TimeCells_DrawInTheUnitsDateFormatAtEachDraw)
{
    // Regression: a buffer handed over with SetBuffer drew TIME cells with
    // format 0 whatever the unit's date format.
    auto* view =
        new zemRWBufferView(buffers, -1, frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxPanelNameStr, 3);
    auto* b = new zemRWBuffer(0, "Times", 8, 1, 1, 8, 0);
    b->SetColumns({{"at", "", ZEM_RW_TIME, 8}});
    // 13:14:15 on 24 December 2026: second, minute, hour, weekday, day, month, year - 2000, 0.
    const uint8_t bytes[8] = {15, 14, 13, 4, 24, 12, 26, 0};
    b->SetData(bytes);
    buffers->dateFormat = 4;
    ASSERT_TRUE(view->SetBuffer(b));
    // GetCellRenderer returns a counted reference, which the DecRef at the end gives back. The
    // cast is needed because GetShownText belongs to the view's own renderer class.
    wxGridCellRenderer* base = view->GetGrid()->GetCellRenderer(0, 0);
    auto* renderer = dynamic_cast<zemRWBuffCellRenderer*>(base);
    ASSERT_NE(nullptr, renderer);
    const wxDateTime at(24, wxDateTime::Dec, 2026, 13, 14, 15);
    EXPECT_EQ(zemFormatDateTime(at, 4), renderer->GetShownText(0, 0));
    // Shows that formats 4 and 0 differ for this time, without which the check above could not
    // tell them apart.
    EXPECT_NE(zemFormatDateTime(at, 0), renderer->GetShownText(0, 0));
    buffers->dateFormat = 2; // the unit's format changes while the view is open
    // The same renderer object is asked again without a reload, so the format has to be fetched
    // from the unit for each draw and not kept from SetBuffer.
    EXPECT_EQ(zemFormatDateTime(at, 2), renderer->GetShownText(0, 0));
    base->DecRef();
}

// The shown rows are limited by the bytes. In the second case a row takes 2 * 4 = 8 bytes, so 80
// bytes hold 10 of the 100 claimed rows; in the third, 1000000 rows of 40 bytes fit exactly.
// Columns of size 0 give no row size to divide by, and there the limit is one cell per byte:
// 12582912 / 65535 gives 192 rows.
TEST_F(RWBufferViewTest, LargeOrFalseClaims_TheGridShowsOnlyCellsTheBytesHold)
{
    // Regression: 1,048,576 rows of 65,535 empty columns made the view zero-fill
    // a flag per cell (64 GiB) and measure every cell.
    struct Case
    {
        uint32_t rows, columns, columnSize, totalSize;
        int shownRows, shownColumns;
    } const cases[] = {
        {1048576, 65535, 0, 12u << 20, int((12u << 20) / 65535), 65535},
        {100, 2, 4, 80, 10, 2},                  // more rows claimed than bytes hold
        {1000000, 10, 4, 40000000, 1000000, 10}, // a legitimate large buffer
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rows);
        auto* view =
            new zemRWBufferView(buffers, -1, frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxPanelNameStr, 3);
        auto* b = new zemRWBuffer(1, "Big", c.totalSize, c.rows, c.columns, c.columnSize * c.columns, 0);
        b->SetColumns(std::vector<zemRWBufferColumn>(c.columns, {"v", "", ZEM_RW_UINT32, c.columnSize}));
        b->SetData(std::vector<uint8_t>(c.totalSize, 0).data());
        ASSERT_TRUE(view->SetBuffer(b));
        wxGrid* grid = view->GetGrid();
        EXPECT_EQ(c.shownRows, grid->GetNumberRows());
        EXPECT_EQ(c.shownColumns, grid->GetNumberCols());
        // Multiplied in 64 bits so that a grid with far too many cells cannot overflow into a
        // small number and pass.
        EXPECT_LE(uint64_t(grid->GetNumberRows()) * uint64_t(grid->GetNumberCols()), uint64_t(c.totalSize));
        // A change is marked like any other.
        const int last = grid->GetNumberRows() - 1;
        // A column of size 0 has no bytes to store a value in, so that case skips the edit and
        // must end with no changed cell.
        if (c.columnSize)
        {
            ASSERT_TRUE(view->SetCellFromText(last, 1, "7"));
            EXPECT_EQ("7", view->GetCellText(last, 1));
            EXPECT_TRUE(view->IsCellChanged(last, 1));
            EXPECT_FALSE(view->IsCellChanged(last, 0));
        }
        // The row count itself is the first invalid row index, the closest a caller can be to the
        // valid range.
        view->MarkCellChanged(grid->GetNumberRows(), 0); // past the grid: ignored
        EXPECT_FALSE(view->IsCellChanged(grid->GetNumberRows(), 0));
        // True only where the edit above was made, so the mark past the grid must not have been
        // counted either.
        EXPECT_EQ(c.columnSize != 0, view->AnyCellChanged());
        view->Destroy();
    }
}

namespace
{
// Host services that keep the rows of the report they are asked to print.
class PrintingHost : public zemRunningCallback
{
public:
    std::vector<wxString> printed; // every text of the report
    void PrintReport(zemReport* report) override
    {
        // Starts afresh with each report, so the texts are those of the latest print. They are
        // kept as strings for the test to search after the call.
        printed.clear();
        for (int i = 0; i < report->GetElementCount(); ++i)
        {
            const zemReportElement& e = report->GetElement(i);
            if (e.kind == zemRK_Text || e.kind == zemRK_PlainText)
                printed.push_back(e.text);
        }
    }
};
// The view whose report is previewed, and its cell as the viewer opened.
zemRWBufferView* g_previewed = nullptr;
wxString g_previewedCell;
// Takes the place of the program that opens a PDF. It ignores the path and reads cell (1, 0) at
// the moment of opening; the view comes through a global because the function receives only the
// path. Returning true reports that the file was opened.
bool RecordPreview(const wxString&)
{
    g_previewedCell = g_previewed ? g_previewed->GetCellText(1, 0) : wxString();
    return true;
}
// In one byte a character or in UTF-16 (the TSV export).
bool FileHolds(const wxString& path, const std::string& text)
{
    // The second form puts a zero byte after each character, which is little-endian UTF-16 for
    // ASCII text: "77" is searched for as 37 00 37 00. Other characters would need a real
    // conversion.
    const std::vector<unsigned char> bytes = zemReadBytes(path);
    std::string wide;
    for (char c : text)
        wide += std::string{c, '\0'};
    for (const std::string& form : {text, wide})
        if (std::search(bytes.begin(), bytes.end(), form.begin(), form.end()) != bytes.end())
            return true;
    return false;
}
} // namespace

TEST_F(RWBufferViewTest, AnEditLeftOpenInTheGridArrivesOnEveryToolsRoad)
{
    // Regression: with the cell's editor still open, Write said "RW Buffer
    // Data has not changed, nothing to write." and Save, Print, Preview and
    // Export took the cell as it was.
    buffers->make = [] { return Buffer(3); };
    // Declared before the scoped callback that points to it, so it is destroyed after it.
    PrintingHost printing;
    printing.rights = ZEM_ROLE_SUPER_USER;
    zemScopedMainCallback scopedHost(&printing);
    zemSetPdfOpeners(&RecordPreview, &RecordPreview);
    zemTempDir dir;
    wxString path;
    // The answer refers to the path variable rather than a copy, so each road's assignment in the
    // loop below decides which file the dialog returns.
    zemDialogAnswer<wxFileDialog> files([&](wxFileDialog& d) {
        zemSetFileDialogPath(d, path);
        return int(wxID_OK);
    });
    struct Road
    {
        const char* what;
        int tool;
        const char* file; // what the tool's file dialog is given
        std::function<bool()> arrived;
    };
    const Road roads[] = {
        {"Write", zemID_RW_WRITE, "", [&] { return !buffers->writtenRows.empty(); }},
        {"Save", zemID_TOOL_SAVE, "saved.csv", [&] { return FileHolds(path, "77"); }},
        {"Print", zemID_TOOL_PRINT, "",
         [&] { return std::find(printing.printed.begin(), printing.printed.end(), "77") != printing.printed.end(); }},
        {"Preview", zemID_TOOL_PREVIEW, "", [&] { return g_previewedCell == "77"; }},
        {"Export", zemID_RW_EXPORT, "export.tsv", [&] { return FileHolds(path, "77"); }},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.what);
        buffers->writtenRows.clear();
        printing.printed.clear();
        g_previewedCell.clear();
        path = dir.File(road.file);
        // The weak reference becomes null once the window is deleted, so it cannot dangle after
        // the close at the end of the round.
        wxWeakRef<zemTabFrameDialog> window(new zemTabFrameDialog(zemUnitRef(), nullptr, wxID_ANY, "unit"));
        auto* view = new zemRWBufferView(buffers, 4, window.get());
        g_previewed = view;
        ASSERT_TRUE(view->Reload());
        window->AddPage("04: Batches", view, 0);
        window->Show();
        // Leaves the text in the cell's open editor instead of storing it. The cell itself holds
        // 2, and no cell of the buffer holds 77, so finding 77 means that the tool took the
        // editor's text first.
        ASSERT_TRUE(zemTypeLeftOpen(view->GetGrid(), 1, 0, "77"));
        // The event goes to the toolbar's own handler and carries the toolbar as its source, so it
        // travels up to the window as a click on a tool would.
        wxCommandEvent tool(wxEVT_TOOL, road.tool);
        tool.SetEventObject(window->GetTools());
        window->GetTools()->GetEventHandler()->ProcessEvent(tool);
        EXPECT_TRUE(road.arrived());
        // The road ran: it wrote or said why not, saved, printed or showed.
        const bool ran = road.tool == zemID_RW_WRITE       ? !buffers->writtenRows.empty() || !Boxes().empty()
                         : road.tool == zemID_TOOL_PRINT   ? !printing.printed.empty()
                         : road.tool == zemID_TOOL_PREVIEW ? g_previewedCell != wxString()
                                                           : wxFileExists(path);
        // Tells two failures apart: a tool that did nothing at all, and one that ran but used the
        // old cell value.
        EXPECT_TRUE(ran);
        // Cleared before the window is closed, because the view goes with it and the preview
        // function would otherwise follow a dangling pointer.
        g_previewed = nullptr;
        // A forced close cannot be vetoed, so unwritten edits do not hold it up. The idle call
        // after it carries out the deferred deletion before the next round.
        window->Close(true);
        wxTheApp->ProcessIdle();
    }
    // The openers would otherwise outlast this test and still point at RecordPreview in later
    // ones.
    zemSetPdfOpeners(nullptr, nullptr);
}

// Regression: a view with a cell not yet written lost it without a word at
// Close Tab and at Exit, where the setup tab asks.
TEST_F(RWBufferViewTest, EveryWayOfClosingAsksBeforeDroppingUnwrittenEdits)
{
    buffers->make = [] { return Buffer(3); };
    enum Way
    {
        CLOSE_TAB,
        CLOSE_BOX,
        UNDOCKED_CLOSE_BOX,
        EXIT,
    };
    const struct
    {
        Way way;
        const char* name;
    } ways[] = {{CLOSE_TAB, "Close Tab"},
                {CLOSE_BOX, "the unit window's close box"},
                {UNDOCKED_CLOSE_BOX, "the undocked view's close box"},
                {EXIT, "Exit"}};
    enum Edit
    {
        NONE,
        TAKEN, // the grid has taken the cell's text
        OPEN,  // still in the cell's editor
    };
    // Runs 4 ways, 3 edit states and 2 answers, 24 rounds in all, each with its own window and
    // view because a Yes may destroy them.
    for (const auto& w : ways)
        for (Edit edit : {TAKEN, NONE, OPEN})
            for (int answer : {wxNO, wxYES})
            {
                SCOPED_TRACE(std::string(w.name) +
                             (edit == TAKEN  ? ", edited"
                              : edit == OPEN ? ", edited in the open editor"
                                             : ", unedited") +
                             (answer == wxYES ? ", Yes" : ", No"));
                // Regression: an edit still in the editor was not seen, and went.
                const bool edited = edit != NONE;
                // Closing may delete the window and the view, so both are held weakly and tested
                // before use.
                wxWeakRef<zemTabFrameDialog> window(new zemTabFrameDialog(zemUnitRef(), nullptr, wxID_ANY, "unit"));
                wxWeakRef<zemRWBufferView> view(new zemRWBufferView(buffers, 4, window.get()));
                ASSERT_TRUE(view->Reload());
                window->AddPage("04: Batches", view.get(), 0);
                wxWeakRef<zemUndockedFrame> undocked;
                if (w.way == UNDOCKED_CLOSE_BOX)
                {
                    // The last tab stays docked.
                    window->AddPage("05: Other", new zemRWBufferView(buffers, 5, window.get()), 0);
                    // Selects the view under test before the undock tool runs, since the page
                    // added last could otherwise be the one that leaves.
                    window->GetNotebook()->SetSelection(0);
                    wxCommandEvent undock(wxEVT_TOOL, zemID_TOOL_UNDOCK);
                    window->GetEventHandler()->ProcessEvent(undock);
                    // The undock event returns no window, so the new frame is found among all
                    // top-level windows by the page it holds. The fixture's own frame is in that
                    // list too, hence the cast.
                    for (wxWindow* top : wxTopLevelWindows)
                        if (auto* frame = dynamic_cast<zemUndockedFrame*>(top))
                            if (frame->GetPage() == view.get())
                                undocked = frame;
                    ASSERT_TRUE(undocked);
                }
                if (edit == TAKEN)
                    view->GetGrid()->GetTable()->SetValue(1, 0, "9");
                else if (edit == OPEN)
                    ASSERT_TRUE(zemTypeLeftOpen(view->GetGrid(), 1, 0, "9"));
                // Created only after the set-up steps, so it records just the boxes of the closing
                // itself and answers each with the round's button.
                zemMessageRecorder boxes(answer);
                bool goes = false;
                switch (w.way)
                {
                case CLOSE_TAB: {
                    wxCommandEvent close(wxEVT_TOOL, zemID_TOOL_CLOSE_TAB);
                    window->GetEventHandler()->ProcessEvent(close);
                    // The tool event has no result to read. The tab counts as closed when the weak
                    // reference to its view has become null.
                    goes = !view;
                    break;
                }
                case CLOSE_BOX:
                    // Without force the window may refuse, and Close returns false when it does.
                    // That is how a No is seen here and for the undocked frame.
                    goes = window->Close(false);
                    break;
                case UNDOCKED_CLOSE_BOX:
                    goes = undocked->Close(false);
                    break;
                case EXIT:
                    // Only the question is run here and nothing is closed, so the result alone
                    // tells whether Exit may go on.
                    goes = zemGetUnitWindowSet()->ConfirmDiscardAll();
                    break;
                }
                wxTheApp->ProcessIdle();
                const std::vector<zemMessageRecorder::Box> asked = boxes.Boxes();
                if (edited)
                {
                    // Exactly one box: the close boxes must ask about the edits instead of their
                    // usual question, not in addition to it. The round stops here otherwise, as
                    // the next lines read the first entry.
                    ASSERT_EQ(1u, asked.size());
                    EXPECT_EQ("Discard changes?", asked[0].caption);
                    EXPECT_EQ(zemRWBufferView::DiscardQuestion(), asked[0].message);
                    EXPECT_EQ(answer == wxYES, goes);
                    if (!goes)
                    {
                        ASSERT_TRUE(view);
                        // After a No this must hold for the open editor as well, so by then its
                        // text has to be in the cell and marked as changed.
                        EXPECT_TRUE(view->IsCellChanged(1, 0)) << "the edit stays";
                        EXPECT_EQ("9", view->GetGrid()->GetCellValue(1, 0));
                    }
                }
                else
                {
                    // Close Tab and Exit ask nothing of a view without edits;
                    // a close box asks its usual question.
                    const bool box = w.way == CLOSE_BOX || w.way == UNDOCKED_CLOSE_BOX;
                    ASSERT_EQ(box ? 1u : 0u, asked.size());
                    if (box)
                        EXPECT_EQ("Are you sure you wish to close this view?", asked[0].message);
                }
                // Frames left over after a No, or after a way that closes nothing, are closed by
                // force so that they do not add to the next round's list of top-level windows.
                if (undocked)
                    undocked->Close(true);
                // A window that has accepted its close may still exist while waiting for deletion.
                // It must not be closed a second time, so only one that is not yet on the pending
                // list is.
                if (window && !wxPendingDelete.Member(window.get()))
                    window->Close(true);
                // Carries out the deferred deletions now, while the unit the views point to still
                // exists.
                wxTheApp->ProcessIdle();
            }
}
