/*
 * Drives a zemCustomCalcGrid inside the fixture's window and checks what it does with keys, menu
 * commands, mouse drags, timer ticks, scrolling and painting. Input goes either straight to a
 * handler such as OnKeyDown or through the event handler, and results are read from the fixture's
 * recorded commands, its host, the sheet with its undo entries, or rendered pixels. Tests that
 * need the sheet really changed by clear, paste, undo or redo first switch the grid to its own
 * sheet commands with SetCommands. Painting tests draw into bitmaps and compare images, or wrap
 * the renderer to count its calls. Order matters in the drag tests: a motion must arm the handle
 * or start the move before later motions and the release have an effect.
 */
#include <algorithm>
#include <functional>
#include <map>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "customcalc/sheet/zemCustomCalcCellRenderer.h"
#include "customcalc/sheet/zemCustomCalcGridTable.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "zemCustomCalcGridFixture.h"
#include "zemFakeMainCallback.h"

namespace
{
// Adds nothing to the fixture and just gives the tests their suite name; grid, host, commands,
// unit and helpers such as Put, Mouse and Settle are inherited.
class zemCustomCalcGridTest : public zemCustomCalcGridFixture
{
};

} // namespace

TEST_F(zemCustomCalcGridTest, Construction_SettingsAndTheRWBufferFlag)
{
    EXPECT_EQ(zemCustomCalcGrid::ID_GRID, grid->GetId());
    EXPECT_EQ(100, grid->GetNumberRows());
    EXPECT_EQ(26, grid->GetNumberCols());
    EXPECT_EQ(40, grid->GetRowLabelSize());
    EXPECT_EQ(24, grid->GetColLabelSize());
    EXPECT_FALSE(grid->GridLinesEnabled());
    EXPECT_TRUE(grid->GetFillCursor().IsOk());
    // The flag is taken once: a buffer block added later does not change it.
    EXPECT_FALSE(grid->HasRWBuffers());
    // The buffer block goes in after the fixture's grid was built, so that grid must keep
    // answering false while one built afterwards answers true.
    zemSetupData* setup = unit->GetSetupData();
    if (zemSetupBlock* buffers = setup->CreateBlock(zemMakeTag("RWBF")))
        setup->AddBlock(buffers);
    EXPECT_FALSE(grid->HasRWBuffers());
    // The second grid gets its own engine over the same unit, so the setup block added above is
    // the difference that its constructor sees.
    zemCustomCalcEngine otherEngine(unit);
    zemCustomCalcGrid later(frame, &host, unit, otherEngine);
    EXPECT_TRUE(later.HasRWBuffers());
}

TEST_F(zemCustomCalcGridTest, Keys_DeleteKindsAndWhatIsPassedOn)
{
    // Modifiers are matched as a whole: Ctrl+C copies but Ctrl+Shift+C is passed on. Delete is
    // looser, as Shift alone gives the same clear as no modifier. The lower-case 'v' row expects
    // paste just as an upper-case letter would.
    const struct
    {
        int code;
        int modifiers;
        const char* call; // empty: passed on
    } cases[] = {
        {WXK_DELETE, wxMOD_CONTROL | wxMOD_SHIFT, "clear 3"},
        {WXK_DELETE, wxMOD_SHIFT, "clear 1"},
        {WXK_DELETE, wxMOD_NONE, "clear 1"},
        {WXK_DELETE, wxMOD_CONTROL, "clear 2"},
        {'C', wxMOD_CONTROL, "copy"},
        {'v', wxMOD_CONTROL, "paste"},
        {'Z', wxMOD_CONTROL, "undo"},
        {'Y', wxMOD_CONTROL, "redo"},
        {'R', wxMOD_CONTROL, ""},
        {'C', wxMOD_CONTROL | wxMOD_SHIFT, ""},
        {'L', wxMOD_CONTROL, ""}, // not a Log Data cell: taken, nothing done
        {'A', wxMOD_NONE, ""},
    };
    for (const auto& c : cases)
    {
        // Emptied for each row, so the size check below counts the calls of one key.
        commands.calls.clear();
        wxKeyEvent event = Key(c.code, c.modifiers);
        // Called directly, so the result does not depend on which window has the keyboard focus.
        grid->OnKeyDown(event);
        const wxString expected(c.call);
        if (expected.empty())
            EXPECT_TRUE(commands.calls.empty()) << c.code << " " << c.modifiers;
        else
        {
            // An ASSERT rather than an EXPECT, because calls[0] on the next line must not be read
            // from an empty list.
            ASSERT_EQ(1u, commands.calls.size()) << c.code << " " << c.modifiers;
            EXPECT_EQ(expected, commands.calls[0]);
            // A key that became a command must not be skipped, or wxWidgets would go on to process
            // it a second time.
            EXPECT_FALSE(event.GetSkipped());
        }
        // Ctrl+L is left out because the grid takes that key even when it sends no command, so its
        // event need not be skipped.
        if (expected.empty() && c.code != 'L')
        {
            EXPECT_TRUE(event.GetSkipped()) << c.code;
        }
    }
    // Cut is one command: its paste can tell it from a copy.
    commands.calls.clear();
    wxKeyEvent cut = Key('X', wxMOD_CONTROL);
    grid->OnKeyDown(cut);
    EXPECT_EQ((std::vector<wxString>{"cut"}), commands.calls);
    // Ctrl+L on a Log Data cell asks for its block.
    Put(0, 0, "Time/Date", zemCustomCalcCell::KIND_LOG_DATA);
    // Ctrl+L goes by the cell under the grid cursor, so the cursor must stand on the Log Data cell
    // before the key is sent.
    grid->SetGridCursor(0, 0);
    commands.calls.clear();
    wxKeyEvent log = Key('L', wxMOD_CONTROL);
    grid->OnKeyDown(log);
    EXPECT_EQ((std::vector<wxString>{"log setup"}), commands.calls);
}

TEST_F(zemCustomCalcGridTest, Menu_CommandsOfTheCellMenu)
{
    // The clear numbers are those of the Delete key: 6007 sends what Ctrl+Shift+Delete does, 6008
    // what plain Delete does and 6009 what Ctrl+Delete does.
    const struct
    {
        int id;
        std::vector<wxString> calls;
    } cases[] = {
        {6001, {"cut"}},     {6006, {"paste"}},   {6007, {"clear 3"}},
        {6008, {"clear 1"}}, {6009, {"clear 2"}}, {6012, {"log setup"}},
    };
    for (const auto& c : cases)
    {
        commands.calls.clear();
        wxCommandEvent event(wxEVT_MENU, c.id);
        event.SetEventObject(grid);
        // Sent through the event handler rather than to a method, so the binding of each id to its
        // command is tested as well.
        grid->GetEventHandler()->ProcessEvent(event);
        // Comparing whole vectors also fails when a command is sent twice or another one comes
        // with it.
        EXPECT_EQ(c.calls, commands.calls) << c.id;
    }
}

TEST_F(zemCustomCalcGridTest, FillHandle_CursorOverTheCornerNoneOnAccessCells)
{
    Put(1, 1, "=A1");
    // The handle belongs to the cursor cell, so the cursor is set before the pointer moves to that
    // cell's corner.
    grid->SetGridCursor(1, 1);
    Mouse(wxEVT_MOTION, CellCorner(1, 1));
    EXPECT_TRUE(grid->IsFillHandleArmed());
    Mouse(wxEVT_MOTION, CellCentre(1, 1));
    EXPECT_FALSE(grid->IsFillHandleArmed()) << "the handle is only the corner's 6 pixels";

    // The same corner motion on a Log Data cell must leave the handle unarmed, so no fill can be
    // dragged out of it.
    Put(3, 3, "Time/Date", zemCustomCalcCell::KIND_LOG_DATA);
    grid->SetGridCursor(3, 3);
    Mouse(wxEVT_MOTION, CellCorner(3, 3));
    EXPECT_FALSE(grid->IsFillHandleArmed());
}

TEST_F(zemCustomCalcGridTest, FillHandle_DragThreeRowsDownIsOneEntry)
{
    Put(1, 1, "=A1");
    // Lies in the path of the fill, so the undo entry has an overwritten text to keep as well as
    // empty cells.
    Put(3, 1, "old");
    grid->SetGridCursor(1, 1);
    Mouse(wxEVT_MOTION, CellCorner(1, 1));
    ASSERT_TRUE(grid->IsFillHandleArmed());
    // The first motion with the button held turns the armed handle into a drag; the next one sets
    // how far it reaches.
    Mouse(wxEVT_MOTION, CellCorner(1, 1) + wxPoint(0, 2), true); // starts the fill drag
    Mouse(wxEVT_MOTION, CellCentre(4, 1), true);
    const auto& block = grid->GetHighlightBlock();
    // The highlight includes the source cell: rows 1 to 4 are four rows, although three cells get
    // filled.
    EXPECT_EQ(1, block.row);
    EXPECT_EQ(4, block.rows);
    Mouse(wxEVT_LEFT_UP, CellCentre(4, 1));

    zemCustomCalcSheet& sheet = grid->GetSheet();
    ASSERT_EQ(1u, sheet.GetUndoEntries().size());
    const zemCustomCalcUndoEntry& entry = sheet.GetUndoEntries()[0];
    EXPECT_EQ(uint32_t(zemCustomCalcUndoEntry::KIND_FILL_OR_PASTE), entry.kind);
    // One saved cell for each target in row order: index 0 is row 2, which was empty, index 1 is
    // row 3 with its old text, and index 2 is row 4.
    ASSERT_EQ(3u, entry.before.size());
    EXPECT_EQ("", entry.before[0].text);
    EXPECT_EQ("old", entry.before[1].text);
    // Each target gets the source text with its distance appended, so row 2 reads =A1+1 and row 4
    // reads =A1+3.
    for (int n = 1; n <= 3; ++n)
    {
        ASSERT_NE(nullptr, sheet.GetCell(1 + n, 1));
        EXPECT_EQ(wxString::Format("=A1+%d", n), sheet.GetCell(1 + n, 1)->text);
    }
    // The release must drop both the armed state and the highlight, or the next motion would carry
    // on with the finished fill.
    EXPECT_FALSE(grid->IsFillHandleArmed());
    EXPECT_EQ(0, grid->GetHighlightBlock().rows);

    // Back into the source: both extents 0, nothing filled.
    Mouse(wxEVT_MOTION, CellCorner(1, 1));
    Mouse(wxEVT_MOTION, CellCorner(1, 1) + wxPoint(0, 2), true);
    Mouse(wxEVT_MOTION, CellCentre(1, 1), true);
    Mouse(wxEVT_LEFT_UP, CellCentre(1, 1));
    // Still the single entry of the first drag.
    EXPECT_EQ(1u, sheet.GetUndoEntries().size());
}

TEST_F(zemCustomCalcGridTest, Fill_PastTheLastRowChangesNothing)
{
    // Three rows down from row 998 would be rows 999 to 1001. Row 999 staying without a cell shows
    // that the fill is refused as a whole, not cut to the part that fits.
    Put(998, 0, "x");
    zemCustomCalcGridRules::FillExtent extent;
    extent.vertical = true;
    extent.forward = true;
    extent.rows = 3;
    // The extent is set directly, without a mouse drag, so the limit is tested in FillCells
    // itself.
    grid->SetFill(998, 0, extent);
    grid->FillCells();
    EXPECT_TRUE(grid->GetSheet().GetUndoEntries().empty());
    EXPECT_EQ(nullptr, grid->GetSheet().GetCell(999, 0));
}

TEST_F(zemCustomCalcGridTest, Move_ReleaseWhereItBeganChangesNothing)
{
    Put(2, 2, "moved");
    grid->SelectBlock(2, 2, 2, 2);
    grid->SetGridCursor(2, 2);
    // Sets the grid's own record of the selected rectangle next to the wxGrid selection made
    // above.
    grid->SetSelectionBounds(2, 2, 2, 2);
    Mouse(wxEVT_MOTION, CellCentre(2, 2), true); // a drag on a selected cell starts a move
    ASSERT_TRUE(grid->IsMoveDragging());
    // Emptied after the move has started, so what is checked below is what the release alone
    // sends.
    commands.calls.clear();
    // The release falls on the cell where the drag began, so source and target are the same and
    // neither a clear nor a paste may follow.
    Mouse(wxEVT_LEFT_UP, CellCentre(2, 2));
    EXPECT_FALSE(grid->IsMoveDragging());
    EXPECT_TRUE(commands.calls.empty());
    EXPECT_TRUE(grid->GetSheet().GetUndoEntries().empty());
}

// Regression: every locked cell drew both notice lines wherever it stood, so
// each locked paint laid the texts out once per cell in view; the cells
// under the notice draw it, a cell elsewhere neither shows nor covers it.
TEST_F(zemCustomCalcGridTest, LockedSheet_Only3DLightAndTheNotice)
{
    Put(0, 0, "first");
    // This cell has text so that the plain cover found over it proves the text was held back, not
    // merely absent.
    Put(3, 3, "visible text");
    grid->SetSheetLocked(true);
    wxBitmap bitmap(400, 200);
    const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
    // The DC lives inside the lambda, so the bitmap is no longer selected into it when
    // ConvertToImage reads the pixels.
    auto draw = [&](const wxRect& rect, int row, int column) {
        wxMemoryDC dc(bitmap);
        dc.SetTextForeground(*wxBLACK);
        grid->GetRenderer().DrawCell(*grid, dc, rect, row, column, false);
    };
    // Counts the pixels that are not exactly the 3D-light colour. GetRight and GetBottom name the
    // last pixel inside the rectangle, so the loops stop one short of that edge.
    auto plainLight = [&](const wxImage& image, const wxRect& rect) {
        int other = 0;
        for (int y = rect.y; y < rect.GetBottom(); ++y)
            for (int x = rect.x; x < rect.GetRight(); ++x)
                if (image.GetRed(x, y) != light.Red() || image.GetGreen(x, y) != light.Green() ||
                    image.GetBlue(x, y) != light.Blue())
                    ++other;
        return other;
    };
    // Looks for dark pixels in x 10 to 189 and y 10 to 44, the area at the top left where the
    // notice text is expected. On the white ground, text is what makes the count rise.
    auto noticePixels = [](const wxImage& image) {
        int notice = 0;
        for (int y = 10; y < 45; ++y)
            for (int x = 10; x < 190; ++x)
                if (image.GetRed(x, y) < 128)
                    ++notice;
        return notice;
    };
    {
        // A new bitmap has undefined contents. White gives each later check a known ground, down
        // to the pixel at (350, 5), which no draw may touch.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
    }

    // This cell is drawn first, so the notice area is still untouched white when its dark pixels
    // are counted.
    const wxRect away(200, 100, 100, 60);
    draw(away, 3, 3);
    wxImage image = bitmap.ConvertToImage();
    EXPECT_EQ(0, plainLight(image, away)) << "the cell is plain 3D-light, its text is not drawn";
    EXPECT_EQ(0, noticePixels(image)) << "a cell away from the notice leaves it alone";

    const wxRect under(0, 0, 100, 60);
    draw(under, 0, 0);
    image = bitmap.ConvertToImage();
    EXPECT_GT(noticePixels(image), 20) << "the two notice lines stand at the top left";
    // Drawing the cell under the notice must not spill over the cell drawn before it.
    EXPECT_EQ(0, plainLight(image, away));
    // The pixel lies right of the 100 wide cell, so it must still have the white of the Clear.
    EXPECT_EQ(255, image.GetRed(350, 5));
}

TEST_F(zemCustomCalcGridTest, LockedSheet_OneCoverLooksAsItsCellsDrawnOneByOne)
{
    Put(0, 1, "first");
    grid->SetSheetLocked(true);
    const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
    // Cells of 60 x 40 tiling the top left of the sheet, and a block away from the notice.
    auto drawn = [&](const wxRect& block, bool oneCover) {
        // A fresh white bitmap for each call, so one drawing cannot leave pixels behind that hide
        // a difference in the next.
        wxBitmap bitmap(400, 240);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            dc.SetTextForeground(*wxBLACK);
            // Drawn cell by cell, the 360 x 120 block takes 3 rows of 6 cells. Row and column come
            // from the position, so the cell at x 120, y 160 is row 4, column 2.
            if (oneCover)
                grid->GetRenderer().DrawCover(dc, block);
            else
                for (int y = block.y; y < block.GetBottom(); y += 40)
                    for (int x = block.x; x < block.GetRight(); x += 60)
                        grid->GetRenderer().DrawCell(*grid, dc, wxRect(x, y, 60, 40), y / 40, x / 60, false);
        }
        return bitmap.ConvertToImage();
    };
    // Counts differing pixels over the whole bitmap except the skipped rectangle, so paint outside
    // the block is found too.
    auto differing = [](const wxImage& a, const wxImage& b, const wxRect& skip) {
        int n = 0;
        for (int y = 0; y < a.GetHeight(); ++y)
            for (int x = 0; x < a.GetWidth(); ++x)
                if (!skip.Contains(x, y) && (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                                             a.GetBlue(x, y) != b.GetBlue(x, y)))
                    ++n;
        return n;
    };
    auto dark = [](const wxImage& image) {
        int n = 0;
        for (int y = 10; y < 45; ++y)
            for (int x = 10; x < 190; ++x)
                if (image.GetRed(x, y) < 128)
                    ++n;
        return n;
    };
    const wxRect top(0, 0, 360, 120), away(120, 160, 240, 80);
    const wxImage cells = drawn(top, false), cover = drawn(top, true);
    // Each cell under the notice draws its lines again over the others: the
    // text's edges may differ, nothing else.
    EXPECT_EQ(0, differing(cells, cover, wxRect(0, 0, 360, 60)));
    // The comparison above skips the notice area, so this makes sure that the single cover draws
    // the notice at all.
    EXPECT_GT(dark(cover), 20) << "the notice";
    // The point (300, 100) is inside the 360 x 120 cover but below the notice, so it must be the
    // plain colour.
    EXPECT_EQ(light, wxColour(cover.GetRed(300, 100), cover.GetGreen(300, 100), cover.GetBlue(300, 100)));
    EXPECT_EQ(*wxWHITE, wxColour(cover.GetRed(380, 100), cover.GetGreen(380, 100), cover.GetBlue(380, 100)))
        << "nothing outside the area";
    const wxImage awayCells = drawn(away, false), awayCover = drawn(away, true);
    // An empty rectangle contains no point, so here every pixel is compared.
    EXPECT_EQ(0, differing(awayCells, awayCover, wxRect()));
    EXPECT_EQ(0, dark(awayCover)) << "an area away from the notice leaves it alone";
}

namespace
{
// The grid's renderer, counting the cells drawn through it.
class CountingRenderer : public wxGridCellRenderer
{
public:
    // Grid renderers are reference counted. The reference taken here keeps the inner renderer
    // alive when the grid lets go of it in exchange for this one, and the destructor gives it
    // back.
    explicit CountingRenderer(wxGridCellRenderer& inner) : m_inner(inner) { m_inner.IncRef(); }
    ~CountingRenderer() override { m_inner.DecRef(); }
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override
    {
        ++draws;
        // Runs before the inner renderer draws, so the hook sees the renderer's state as it is for
        // this very cell.
        if (onDraw)
            onDraw();
        m_inner.Draw(grid, attr, dc, rect, row, col, isSelected);
    }
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override
    {
        return m_inner.GetBestSize(grid, attr, dc, row, col);
    }
    // Returns this same object with one more reference instead of a copy, so draws made through a
    // clone still add to the one counter. The cast is needed because Clone is const and IncRef is
    // not.
    wxGridCellRenderer* Clone() const override
    {
        auto* self = const_cast<CountingRenderer*>(this);
        self->IncRef();
        return self;
    }

    int draws = 0;
    std::function<void()> onDraw;

private:
    // A plain reference is enough because the count taken in the constructor keeps the object
    // alive.
    wxGridCellRenderer& m_inner;
};
} // namespace

// Regression: every locked paint went through the renderer for each cell in
// view, each filling its own rectangle of the same plain cover.
TEST_F(zemCustomCalcGridTest, LockedSheet_PaintsItsCoverWithoutDrawingTheCells)
{
    Put(0, 0, "5");
    auto* counting = new CountingRenderer(grid->GetRenderer());
    // The grid takes over the reference from new; the raw pointer stays usable as long as the grid
    // keeps the renderer.
    grid->SetDefaultRenderer(counting);
    // Marks the whole window for repainting, paints at once where the platform allows it, and then
    // lets pending events run, so a paint that comes late is counted too.
    auto paint = [&] {
        counting->draws = 0;
        grid->GetGridWindow()->Refresh();
        grid->GetGridWindow()->Update();
        Settle();
        return counting->draws;
    };
    EXPECT_GT(paint(), 20) << "an unlocked paint draws the cells in view";
    // The same paint must now reach the renderer for no cell, and unlocking must bring the cell
    // draws back.
    grid->SetSheetLocked(true);
    EXPECT_EQ(0, paint());
    grid->SetSheetLocked(false);
    EXPECT_GT(paint(), 20);
}

// The grid's own paint has the renderer draw straight onto the window; a cell
// drawn so must look as one drawn through the renderer's bitmap and copied.
TEST_F(zemCustomCalcGridTest, Paint_CellsDrawnStraightLookAsThroughTheBitmap)
{
    Put(0, 0, "12.5", zemCustomCalcCell::KIND_NUMBER);
    // Carries markup, borders, colours and format flags together, so the two ways of drawing are
    // compared on a demanding cell as well as on simple ones.
    zemCustomCalcCell* framed = Put(1, 1, "<b>bold</b> text");
    framed->borderEdges = 0x01 | 0x04 | 0x08;
    framed->borderWidth = 3;
    framed->cellColour[0] = 200;
    framed->textColour[2] = 180;
    framed->formatFlags = 0x03 | 0x0C;
    Put(2, 0, "=A1*2", zemCustomCalcCell::KIND_FORMULA)->formatFlags = 0x02 | 0x08;
    // Makes the formula cell the cursor cell, so one of the three is compared in that state.
    grid->SetGridCursor(2, 0);
    zemCustomCalcCellRenderer& renderer = grid->GetRenderer();
    auto drawn = [&](bool direct, int row, int column) {
        // The cell of 100 x 50 at (30, 10) leaves a white margin on all sides, where paint outside
        // the cell would show.
        wxBitmap bitmap(160, 80);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            renderer.SetDirectDrawing(direct);
            // The cell in row 1 is drawn as selected, the other two are not.
            renderer.DrawCell(*grid, dc, wxRect(30, 10, 100, 50), row, column, row == 1);
            // The mode stays on the shared renderer, so it is put back before anything else draws.
            renderer.SetDirectDrawing(false);
        }
        return bitmap.ConvertToImage();
    };
    for (const wxGridCellCoords& cell : {wxGridCellCoords(0, 0), wxGridCellCoords(1, 1), wxGridCellCoords(2, 0)})
    {
        const wxImage copied = drawn(false, cell.GetRow(), cell.GetCol());
        const wxImage straight = drawn(true, cell.GetRow(), cell.GetCol());
        int differing = 0, written = 0;
        for (int y = 0; y < copied.GetHeight(); ++y)
            for (int x = 0; x < copied.GetWidth(); ++x)
            {
                const bool same = copied.GetRed(x, y) == straight.GetRed(x, y) &&
                                  copied.GetGreen(x, y) == straight.GetGreen(x, y) &&
                                  copied.GetBlue(x, y) == straight.GetBlue(x, y);
                // The round joins of a border blend with what lies under the
                // cell: the surface drawn on, where the bitmap held the cell
                // drawn before it.
                const bool corner = (x - 30 < 2 || 129 - x < 2) && (y - 10 < 2 || 59 - y < 2);
                differing += same || corner ? 0 : 1;
                const bool outside = x < 30 || x >= 130 || y < 10 || y >= 60;
                if (outside && (straight.GetRed(x, y) != 255 || straight.GetBlue(x, y) != 255))
                    ++written;
            }
        EXPECT_EQ(0, differing) << "cell " << cell.GetRow() << "," << cell.GetCol();
        EXPECT_EQ(0, written) << "nothing outside the cell, cell " << cell.GetRow() << "," << cell.GetCol();
    }

    // A paint of the window draws every cell straight, and leaves the
    // renderer drawing through its bitmap for everyone else.
    auto* counting = new CountingRenderer(renderer);
    grid->SetDefaultRenderer(counting);
    int straight = 0;
    // Adds one for each draw that finds the direct mode on, so the two totals agree only if no
    // cell was drawn through the bitmap.
    counting->onDraw = [&] { straight += renderer.IsDirectDrawing() ? 1 : 0; };
    grid->GetGridWindow()->Refresh();
    grid->GetGridWindow()->Update();
    Settle();
    EXPECT_GT(counting->draws, 20);
    EXPECT_EQ(counting->draws, straight);
    EXPECT_FALSE(renderer.IsDirectDrawing());
}

TEST_F(zemCustomCalcGridTest, Paint_AChangedFontOverrideShowsAtTheNextPaint)
{
    // A paint reads the override once for all its cells; the paint after a
    // change must not draw in the face read before it.
    // Regression: a cell drawn again with the same text kept its earlier parse, and the face in it.
    Put(0, 0, "override 12.5");
    zemFakeMainCallback services;
    // Declared after services, so it is destroyed first and does not outlive the object it points
    // to.
    zemScopedMainCallback scope(&services);
    zemCustomCalcCellRenderer& renderer = grid->GetRenderer();
    // Changes the configuration first and then draws one cell between switching direct drawing on
    // and off, as a paint of the grid does. Each call thus counts as a new paint that has to read
    // the override again.
    auto painted = [&](const char* face) {
        services.config["Appearance/FontOverride"] = face;
        wxBitmap bitmap(160, 40);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            renderer.SetDirectDrawing(true);
            renderer.DrawCell(*grid, dc, wxRect(0, 0, 150, 30), 0, 0, false);
            renderer.SetDirectDrawing(false);
        }
        return bitmap.ConvertToImage();
    };
    // Sizes are compared first so that std::equal stays inside both buffers. wxImage holds three
    // bytes a pixel, which makes 19200 bytes for 160 x 40.
    auto same = [](const wxImage& a, const wxImage& b) {
        return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
               std::equal(a.GetData(), a.GetData() + 3 * a.GetWidth() * a.GetHeight(), b.GetData());
    };
    const wxImage plain = painted("");
    const wxImage mono = painted("DejaVu Sans Mono");
    EXPECT_FALSE(same(plain, mono)) << "the override's face shows at the paint after the change";
    EXPECT_TRUE(same(plain, painted(""))) << "and the default face at the paint after it is cleared";
    // Repeating a face must give the same bytes, which shows that the difference found above comes
    // from the face and not from drawing that varies.
    EXPECT_TRUE(same(mono, painted("DejaVu Sans Mono")));
}

// The cover shows while a password is asked for over the sheet; a sheet
// without one is shown in the same tick, and a cover painted at once for it
// was a paint of everything the window had pending, never seen.
TEST_F(zemCustomCalcGridTest, Opening_CoverPaintedAtOnceOnlyBeforeAPasswordQuestion)
{
    Put(0, 0, "5");
    // A paint is forced only onto a window on screen: on a loaded machine the
    // frame can still be on its way there after the fixture settled.
    bool painted = false;
    // Skip passes the event on, so the grid's own paint handler still runs.
    auto first = [&](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    };
    grid->GetGridWindow()->Bind(wxEVT_PAINT, first);
    grid->GetGridWindow()->Refresh();
    // Gives up after 200 rounds of at least 10 ms, about two seconds, so a window that never
    // appears fails the ASSERT below instead of hanging.
    for (int i = 0; i < 200 && !painted; ++i)
    {
        Settle();
        wxMilliSleep(10);
    }
    // wxWidgets finds a bound functor by its address, so the lambda is kept in a variable and the
    // same one is passed here. It must go before its captured locals do.
    grid->GetGridWindow()->Unbind(wxEVT_PAINT, first);
    ASSERT_TRUE(painted);
    for (const bool protectedSheet : {true, false})
    {
        // Lives for one round, so host.sheet is set back to null before the round ends.
        zemCustomCalcBlock block(unit->GetSetupData());
        block.passwordEnabled = protectedSheet;
        host.sheet = &block;
        host.openingPending = true;
        host.sheetShown = false;
        host.loaded.clear();
        // The -1 means that no question was asked. The check for at least 1 therefore fails both
        // without a question and with one that came before the cover was painted.
        int covers = 0, coversWhenAsked = -1;
        auto count = [&](wxPaintEvent& event) {
            // A paint counts as a cover when the sheet is locked at that moment; other paints are
            // let through uncounted.
            if (grid->IsSheetLocked())
                ++covers;
            event.Skip();
        };
        grid->GetGridWindow()->Bind(wxEVT_PAINT, count);
        // Takes the count at the moment of the question, since covers painted after it would prove
        // nothing.
        host.onPasswordAsked = [&] { coversWhenAsked = covers; };
        // The timer is never started. It only serves to build the event, so the opening runs
        // exactly when OnTimer is called.
        wxTimer timer;
        wxTimerEvent tick(timer);
        grid->OnTimer(tick);
        // Paints still waiting are handled while the counter is bound, so a late cover is counted
        // in the round that expects none.
        Settle();
        grid->GetGridWindow()->Unbind(wxEVT_PAINT, count);
        host.onPasswordAsked = nullptr;
        host.sheet = nullptr;
        EXPECT_EQ((std::vector<int>{0}), host.loaded);
        EXPECT_FALSE(grid->IsSheetLocked());
        if (protectedSheet)
            EXPECT_GE(coversWhenAsked, 1) << "the cover is on the window before the question";
        else
            EXPECT_EQ(0, covers) << "without a question nothing paints the cover";
    }
}

TEST_F(zemCustomCalcGridTest, Editor_MistypedFormulaShowsItsMessageUntilFixed)
{
    grid->SetGridCursor(2, 1);
    wxCommandEvent typed(wxEVT_TEXT);
    typed.SetString("=A1+");
    // Passes the text as the cell editor would, without opening an editor, for the cursor cell set
    // above.
    grid->OnEditorText(typed);
    EXPECT_FALSE(host.info.empty());
    // The error list must hold one entry before its message is read, and that message must be the
    // one the host shows.
    ASSERT_EQ(1u, grid->GetTestMode().GetCellErrors().size());
    EXPECT_EQ(host.info, grid->GetTestMode().GetCellErrors()[0].message);
    EXPECT_EQ(1, host.errorListRefreshed);
    EXPECT_EQ(nullptr, grid->GetSheet().GetCell(2, 1)) << "typing never changes the record";
    EXPECT_EQ("=A1+", host.box->GetValue()) << "the edit box mirrors the editor";

    // Correcting the text must remove both the message and the list entry, not just one of them.
    typed.SetString("=A1+1");
    grid->OnEditorText(typed);
    EXPECT_TRUE(host.info.empty());
    EXPECT_TRUE(grid->GetTestMode().GetCellErrors().empty());
}

TEST_F(zemCustomCalcGridTest, EditBox_ReferencesColouredAndEmptyPositionClears)
{
    Put(0, 0, "1", zemCustomCalcCell::KIND_NUMBER);
    // Names A1 twice, once in lower case, so the colouring has to treat both spellings as one
    // reference.
    Put(1, 0, "=A1+a1+B2", zemCustomCalcCell::KIND_FORMULA);
    grid->ShowCellInEditBox(host.box, 1, 0);
    EXPECT_EQ("=A1+a1+B2", host.box->GetValue());
    wxTextAttr style;
    // Positions 2, 5 and 8 fall into A1, a1 and B2. The first two share the first colour and B2
    // gets the next one.
    ASSERT_TRUE(host.box->GetStyle(2, style));
    EXPECT_EQ(wxColour(255, 0, 0), style.GetTextColour());
    ASSERT_TRUE(host.box->GetStyle(5, style));
    EXPECT_EQ(wxColour(255, 0, 0), style.GetTextColour());
    ASSERT_TRUE(host.box->GetStyle(8, style));
    EXPECT_EQ(wxColour(200, 200, 0), style.GetTextColour());
    // Two, not three: A1 and a1 count as the same reference.
    EXPECT_EQ(2u, grid->GetReferenceTexts().size());

    // No cell was put here, so the text of the formula shown before must not stay in the box.
    grid->SetGridCursor(5, 5);
    grid->UpdateEditBox();
    EXPECT_EQ("", host.box->GetValue());
}

TEST_F(zemCustomCalcGridTest, SelectCell_AccessCellsRelabelAndLockTheEditBox)
{
    grid->GetSheet().LogBlocks().resize(1);
    // Makes row 4 the first row of the log block, so the cell at row 5 belongs to the block
    // without being its anchor.
    grid->GetSheet().LogBlocks()[0].anchorRow = 4;
    Put(4, 0, "Time/Date", zemCustomCalcCell::KIND_LOG_DATA);
    Put(5, 0, "---", zemCustomCalcCell::KIND_LOG_DATA);
    // Below the anchor the box is hidden and the grid is read-only; on the anchor itself both come
    // back.
    grid->SetGridCursor(5, 0);
    EXPECT_EQ("Log Setup", host.buttonLabel);
    EXPECT_FALSE(host.boxShown);
    EXPECT_FALSE(grid->IsEditable());
    grid->SetGridCursor(4, 0);
    EXPECT_TRUE(host.boxShown);
    EXPECT_TRUE(grid->IsEditable());
    // Leaving the block for an ordinary position must undo the relabelling, or the button would
    // still offer the log setup.
    grid->SetGridCursor(8, 8);
    EXPECT_EQ("Equation", host.buttonLabel);
    EXPECT_EQ(0, grid->GetCursorKindShown());
}

TEST_F(zemCustomCalcGridTest, Opening_RefusedPasswordHidesButKeepsTheRecords)
{
    Put(0, 0, "secret");
    host.sheetShown = false;
    host.openingPending = true;
    host.passwordAccepted = false;
    // OnTimer is called by hand with a timer that never runs, so each opening happens at a known
    // point.
    wxTimer timer;
    wxTimerEvent tick(timer);
    grid->OnTimer(tick);
    EXPECT_EQ(1, host.passwordAsked);
    // A refused password must load nothing, yet the opening counts as done, so the next tick does
    // not ask again by itself.
    EXPECT_TRUE(host.loaded.empty());
    EXPECT_FALSE(host.openingPending);
    EXPECT_FALSE(host.sheetShown);
    EXPECT_FALSE(host.controlsEnabled);
    // The chooser stays usable while the other controls are off, so another sheet can still be
    // picked.
    EXPECT_TRUE(host.chooserEnabled);
    EXPECT_FALSE(grid->IsEnabled());
    // The table and CellAt hide the record although the sheet still holds it, as the checks below
    // show.
    EXPECT_EQ("", grid->GetTable()->GetValue(0, 0));
    EXPECT_EQ(nullptr, grid->CellAt(0, 0));
    ASSERT_NE(nullptr, grid->GetSheet().GetCell(0, 0)) << "the grid's clear must not empty the sheet";
    EXPECT_EQ("secret", grid->GetSheet().GetCell(0, 0)->text);
    EXPECT_EQ(1u, grid->GetSheet().GetUsedCount());

    // The right password shows the same records again.
    host.openingPending = true;
    host.passwordAccepted = true;
    // The same event is used again; the pending flag and the accepted password make this tick show
    // the sheet.
    grid->OnTimer(tick);
    EXPECT_EQ((std::vector<int>{0}), host.loaded);
    EXPECT_TRUE(host.sheetShown);
    EXPECT_FALSE(grid->IsSheetLocked());
    EXPECT_TRUE(grid->IsEnabled());
    EXPECT_EQ("secret", grid->GetTable()->GetValue(0, 0));
}

TEST_F(zemCustomCalcGridTest, Mouse_ClickAndDragNameTheSelection)
{
    Mouse(wxEVT_LEFT_DOWN, CellCentre(0, 0), true);
    Mouse(wxEVT_MOTION, CellCentre(2, 1), true);
    Mouse(wxEVT_LEFT_UP, CellCentre(2, 1));
    // Rows count from 0 in the grid but from 1 in the name: the drag from (0, 0) to (2, 1) is
    // A1:B3, and the click on (4, 3) below is D5.
    EXPECT_EQ("A1:B3", host.selection);
    Mouse(wxEVT_LEFT_DOWN, CellCentre(4, 3), true);
    Mouse(wxEVT_LEFT_UP, CellCentre(4, 3));
    EXPECT_EQ("D5", host.selection);
    EXPECT_EQ(4, grid->GetGridCursorRow());
    EXPECT_EQ(3, grid->GetGridCursorCol());
}

TEST_F(zemCustomCalcGridTest, DropPreview_GrowsTheSheetUnderThePointer)
{
    grid->SetDropOptions(0x03, 0x03);
    zemIdDragEvent begin(zemEVT_ID_DRAG_BEGIN);
    // The pointers are null because the preview is judged here by the number of ids, three of
    // them, and not by what they are.
    begin.SetIds(std::vector<zemIdType*>(3, nullptr));
    // The drag begins outside the grid's client area, so the highlight checked later comes from
    // the move over the cell.
    begin.SetPosition(grid->ClientToScreen(wxPoint(-5, -5)));
    grid->OnIdDragBegin(begin);
    const wxRect cell = grid->CellToRect(1, 1);
    // CellToRect measures from the window that holds the cells, so the label sizes are added to
    // get a point in the whole grid's client area.
    const wxPoint inside(grid->GetRowLabelSize() + cell.x + 5, grid->GetColLabelSize() + cell.y + 5);
    zemIdDragEvent over(zemEVT_ID_DRAG_OVER);
    // The drag events carry screen positions, while UpdateDropPreview below takes client
    // coordinates directly.
    over.SetPosition(grid->ClientToScreen(inside));
    grid->OnIdDragOver(over);
    EXPECT_TRUE(over.IsAllowed());
    EXPECT_EQ(3, grid->GetHighlightBlock().rows);
    EXPECT_EQ(2, grid->GetHighlightBlock().columns);

    // With 0x13 in place of 0x03 the same three ids turn the preview from 3 rows by 2 columns into
    // 2 rows by 3 columns.
    grid->SetDropOptions(0x13, 0x03);
    grid->UpdateDropPreview(inside.x, inside.y);
    EXPECT_EQ(2, grid->GetHighlightBlock().rows);
    EXPECT_EQ(3, grid->GetHighlightBlock().columns);

    // A cancelled drag ends in the same handler and must take the preview away.
    zemIdDragEvent end(zemEVT_ID_DRAG_CANCEL);
    grid->OnIdDragEnd(end);
    EXPECT_EQ(0, grid->GetHighlightBlock().rows);
}

TEST_F(zemCustomCalcGridTest, Move_OneUndoAndOneRedoWithTheSheetCommands)
{
    // The fixture's commands only record calls here; the sheet commands make the clear and the
    // paste change cells and write undo entries.
    grid->SetCommands(&grid->GetSheetCommands());
    Put(2, 2, "moved");
    grid->SelectBlock(2, 2, 2, 2);
    grid->SetGridCursor(2, 2);
    Mouse(wxEVT_MOTION, CellCentre(2, 2), true);
    ASSERT_TRUE(grid->IsMoveDragging());
    Mouse(wxEVT_MOTION, CellCentre(5, 4), true);
    EXPECT_EQ(5, grid->GetHighlightBlock().row);
    EXPECT_EQ(4, grid->GetHighlightBlock().column);
    Mouse(wxEVT_LEFT_UP, CellCentre(5, 4));

    zemCustomCalcSheet& sheet = grid->GetSheet();
    // Treats a missing cell as empty text, so the checks hold whether a cleared cell is removed or
    // kept without text.
    auto text = [&sheet](int row, int column) {
        const zemCustomCalcCell* cell = sheet.GetCell(row, column);
        return cell ? cell->text : wxString();
    };
    EXPECT_EQ("moved", text(5, 4));
    EXPECT_EQ("", text(2, 2));
    // The clear of the source and the paste at the target are an entry each. The chain on the
    // first makes a single Ctrl+Z take back both, which brings the position to -1.
    ASSERT_EQ(2u, sheet.GetUndoEntries().size());
    EXPECT_TRUE(sheet.GetUndoEntries()[0].chained) << "the clear and the paste are one step";

    wxKeyEvent undo = Key('Z', wxMOD_CONTROL);
    grid->OnKeyDown(undo);
    EXPECT_EQ("moved", text(2, 2));
    EXPECT_EQ("", text(5, 4));
    EXPECT_EQ(-1, sheet.GetUndoPosition());
    wxKeyEvent redo = Key('Y', wxMOD_CONTROL);
    grid->OnKeyDown(redo);
    EXPECT_EQ("moved", text(5, 4));
    EXPECT_EQ("", text(2, 2));
}

TEST_F(zemCustomCalcGridTest, Move_ACtrlSelectionStaysSelectedCellByCell)
{
    // The whole rectangle A1:C3 used to be selected at the new place, so a
    // following Delete cleared nine cells.
    grid->SetCommands(&grid->GetSheetCommands());
    Put(0, 0, "a");
    Put(2, 2, "c");
    Put(1, 1, "between");
    grid->SelectBlock(0, 0, 0, 0);
    // The last argument adds this cell to the selection, leaving A1 and C3 selected without the
    // cells between them.
    grid->SelectBlock(2, 2, 2, 2, true);
    grid->SetGridCursor(0, 0);
    Mouse(wxEVT_MOTION, CellCentre(0, 0), true);
    ASSERT_TRUE(grid->IsMoveDragging());
    // The drag from (0, 0) to (4, 3) shifts the selection by 4 rows and 3 columns, so C3 at (2, 2)
    // lands on (6, 5).
    Mouse(wxEVT_MOTION, CellCentre(4, 3), true);
    Mouse(wxEVT_LEFT_UP, CellCentre(4, 3));
    zemCustomCalcSheet& sheet = grid->GetSheet();
    ASSERT_NE(nullptr, sheet.GetCell(4, 3));
    ASSERT_NE(nullptr, sheet.GetCell(6, 5));
    EXPECT_EQ("a", sheet.GetCell(4, 3)->text);
    EXPECT_EQ("c", sheet.GetCell(6, 5)->text);
    std::vector<std::pair<int, int>> selected;
    // Scans one cell beyond the target rectangle on each side, rows 3 to 7 and columns 2 to 6, so
    // a cell selected by mistake next to it is found too.
    for (int row = 3; row <= 7; ++row)
        for (int column = 2; column <= 6; ++column)
            if (grid->IsInSelection(row, column))
                selected.emplace_back(row, column);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{4, 3}, {6, 5}}), selected);
    EXPECT_EQ("between", sheet.GetCell(1, 1)->text) << "a cell between the two stays";
}

TEST_F(zemCustomCalcGridTest, Fill_TemplatesOfTheSheetCommands)
{
    grid->SetCommands(&grid->GetSheetCommands());
    Put(1, 0, "1", zemCustomCalcCell::KIND_NUMBER);
    // Holds the three kinds of reference: A1 moves with the fill, $B$2 is fixed, and C$3 keeps its
    // row. One row down gives A2 and three rows down A4, with the other two unchanged.
    Put(0, 1, "=A1+$B$2+C$3", zemCustomCalcCell::KIND_FORMULA);
    zemCustomCalcGridRules::FillExtent extent;
    extent.vertical = true;
    extent.forward = true;
    extent.rows = 3;
    grid->SetFill(0, 1, extent);
    grid->FillCells();
    ASSERT_NE(nullptr, grid->GetSheet().GetCell(1, 1));
    EXPECT_EQ("=A2+$B$2+C$3", grid->GetSheet().GetCell(1, 1)->text);
    EXPECT_EQ("=A4+$B$2+C$3", grid->GetSheet().GetCell(3, 1)->text);
    // The three filled cells share one entry, so the single undo below clears them together.
    ASSERT_EQ(1u, grid->GetSheet().GetUndoEntries().size());
    wxKeyEvent undo = Key('Z', wxMOD_CONTROL);
    grid->OnKeyDown(undo);
    EXPECT_EQ("", grid->GetSheet().GetCell(1, 1)->text);
}

TEST_F(zemCustomCalcGridTest, Scroll_GrowsAtTheEndAndShrinksBackAtTheStart)
{
    Put(10, 0, "row 11");
    // Sends the scroll event through the grid's handler and then lets pending events run, so the
    // new size is in place before it is read.
    auto scroll = [this](wxEventType type, int orientation) {
        wxScrollWinEvent event(type, 0, orientation);
        event.SetEventObject(grid);
        grid->GetEventHandler()->ProcessEvent(event);
        Settle();
    };
    scroll(wxEVT_SCROLLWIN_BOTTOM, wxVERTICAL);
    // Scrolling to the end adds half the size again, 50 rows to 100 here and 13 columns to 26
    // below. Scrolling back to the start returns to the first size.
    EXPECT_EQ(150, grid->GetNumberRows());
    scroll(wxEVT_SCROLLWIN_TOP, wxVERTICAL);
    EXPECT_EQ(100, grid->GetNumberRows());
    scroll(wxEVT_SCROLLWIN_BOTTOM, wxHORIZONTAL);
    EXPECT_EQ(39, grid->GetNumberCols());
    scroll(wxEVT_SCROLLWIN_TOP, wxHORIZONTAL);
    EXPECT_EQ(26, grid->GetNumberCols());
}

// Random fills and moves through the grid, each undone and redone as one
// step: every undo gives back the sheet as it was before that step.
TEST_F(zemCustomCalcGridTest, UndoProperty_FillsAndMovesStepByStep)
{
    grid->SetCommands(&grid->GetSheetCommands());
    zemCustomCalcSheet& sheet = grid->GetSheet();
    // Maps position to text for the cells that have text, so a record left empty by an undo
    // compares equal to one that was never there.
    auto snapshot = [&sheet]() {
        std::map<std::pair<int, int>, wxString> cells;
        for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        {
            const zemCustomCalcCell& cell = sheet.GetUsedCell(i);
            if (!cell.text.empty())
                cells[{cell.row, cell.column}] = cell.text;
        }
        return cells;
    };
    for (int r = 0; r < 6; ++r)
        Put(r, r % 4, wxString::Format("=A%d+%d", r + 1, r), zemCustomCalcCell::KIND_FORMULA);
    // states[0] is the sheet before the first step and states[s] the sheet after step s; the undo
    // and redo loops below rely on this numbering.
    std::vector<std::map<std::pair<int, int>, wxString>> states{snapshot()};
    // A fixed seed makes each run take the same steps, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        // Unsigned overflow wraps by definition. The upper half of the value is used because the
        // low bits of such a generator repeat after a short time.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(n));
    };
    int steps = 0, moves = 0;
    for (int i = 0; i < 12; ++i)
    {
        const int row = next(8), column = next(5);
        // Kept to tell after the action whether it recorded anything.
        const int entries = sheet.GetUndoPosition();
        if (next(2) == 0)
        {
            zemCustomCalcGridRules::FillExtent extent;
            extent.vertical = next(2) == 0;
            extent.forward = true;
            // The fill goes along one axis for one to three cells, and the other extent stays at
            // 1.
            extent.rows = extent.vertical ? 1 + next(3) : 1;
            extent.columns = extent.vertical ? 1 : 1 + next(3);
            grid->SetFill(row, column, extent);
            grid->FillCells();
        }
        else
        {
            // Drops what the previous move left selected, so the drag carries just the cell chosen
            // here.
            grid->ClearSelection();
            grid->SelectBlock(row, column, row, column);
            grid->SetGridCursor(row, column);
            Mouse(wxEVT_MOTION, CellCentre(row, column), true);
            // Where no move starts there is nothing to release or record, so the round is left
            // out.
            if (!grid->IsMoveDragging())
                continue;
            Mouse(wxEVT_MOTION, CellCentre(row + 2, column + 1), true);
            Mouse(wxEVT_LEFT_UP, CellCentre(row + 2, column + 1));
            ++moves;
        }
        // An action that recorded nothing gets no state. Otherwise the list would run ahead of the
        // undo steps and the comparisons would be off by one.
        if (sheet.GetUndoPosition() == entries)
            continue;
        states.push_back(snapshot());
        ++steps;
    }
    // Guards against a run in which nearly nothing happened and the loops below would pass without
    // testing much.
    ASSERT_GT(steps, 4);
    ASSERT_GT(moves, 1);
    wxKeyEvent undo = Key('Z', wxMOD_CONTROL);
    // Undoing step s must give the state before it, states[s - 1]. A move has to go back with one
    // key press for this to hold.
    for (int s = steps; s > 0; --s)
    {
        grid->OnKeyDown(undo);
        EXPECT_EQ(states[size_t(s - 1)], snapshot()) << "undo of step " << s;
    }
    wxKeyEvent redo = Key('Y', wxMOD_CONTROL);
    // Redo runs forward through the same states, so after step s the sheet must equal states[s].
    for (int s = 1; s <= steps; ++s)
    {
        grid->OnKeyDown(redo);
        EXPECT_EQ(states[size_t(s)], snapshot()) << "redo of step " << s;
    }
}
