/*
 * Checks how the grid presents a sheet: selection text, escaped text, colours, cell contents in
 * and out of emulation, fill and drop extents, growth and scrolling. The tests build selections,
 * cells and block lists by hand, pass them to the functions of zemCustomCalcGridRules and compare
 * exact text, colours or counts. Rows and columns are zero-based in the data and turn into names
 * such as A1 in the text. The content tests keep one context that points at a local block list,
 * then change that list between calls to show which field decides the result. Many tests run a
 * table of cases through one loop.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/rules/zemCustomCalcGridRules.h"
#include "customcalc/zemCustomCalcRecords.h"
#include "zemCalcSheetCells.h"

using namespace zemCustomCalcGridRules;

namespace
{
// Gives the raw 64 bits of a double, the form in which a log row holds its values. A cast would
// convert the number instead, so 7.9 would become 7. memcpy copies the bytes without breaking the
// aliasing rules.
uint64_t Bits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Builds a cell at row 0, column 0. The content tests pass the row and column to CellContent
// separately, so one cell can stand for many positions. Status and value are set afterwards
// because zemSheetCell is not given them here.
zemCustomCalcCell Cell(uint32_t kind, const wxString& text, uint8_t status = 0, double value = 0)
{
    zemCustomCalcCell cell = zemSheetCell(0, 0, text, kind);
    cell.status = status;
    cell.value = value;
    return cell;
}
} // namespace

TEST(zemCustomCalcGridRules, SelectedBlocks_WholeRowCursorAndGroupOrder)
{
    zemCustomCalcSelection row;
    // Row index 2 reads as row 3, and the block runs to the last of the 26 columns, index 25 or Z,
    // which gives A3:Z3.
    row.rows = {2};
    row.gridRows = 100;
    row.gridColumns = 26;
    const auto rowBlocks = SelectedBlocks(row);
    ASSERT_EQ(1u, rowBlocks.size());
    EXPECT_EQ((zemCustomCalcRange{2, 0, 2, 25}), rowBlocks[0]);
    EXPECT_EQ("A3:Z3", SelectionText(rowBlocks));

    // With no rows, columns, blocks or cells selected, the cursor's cell becomes the one block, so
    // the result still has an entry.
    zemCustomCalcSelection none;
    none.cursorRow = 1;
    none.cursorColumn = 1;
    const auto cursor = SelectedBlocks(none);
    ASSERT_EQ(1u, cursor.size());
    EXPECT_EQ((zemCustomCalcRange{1, 1, 1, 1}), cursor[0]);
    EXPECT_EQ("B2", SelectionText(cursor));

    // Columns first, then rows, blocks and single cells; a block of one cell
    // names that cell.
    zemCustomCalcSelection mixed;
    // The grid's 10 rows bound the whole column: column 2 becomes C1:C10. The block {7, 4, 7, 4}
    // has equal corners and reads E8, and the single cell {4, 3} comes last as D5, although the
    // cells are filled in first here.
    mixed.gridRows = 10;
    mixed.gridColumns = 5;
    mixed.cells = {{4, 3}};
    mixed.blocks = {{0, 0, 1, 1}, {7, 4, 7, 4}};
    mixed.columns = {2};
    EXPECT_EQ("C1:C10;A1:B2;E8;D5", SelectionText(SelectedBlocks(mixed)));
    // The second block starts at row -1 and is left out of the text, so B1 stands alone without a
    // separator.
    EXPECT_EQ("B1", SelectionText({{0, 1, 0, 1}, {-1, 0, 2, 2}}));
}

TEST(zemCustomCalcGridRules, SelectionText_CellsThatFillARectangleReadAsItsRange)
{
    // Corners are inclusive, so a single cell has the same row and column at both ends.
    auto cell = [](int row, int column) { return zemCustomCalcRange{row, column, row, column}; };
    const struct
    {
        // Because the list is read from its end, the first name in the expected text belongs to
        // the last block. In the final case C1 and B1 join into B1:C1 although A1:A10 lies between
        // them in the list, while the block itself is neither merged nor split.
        std::vector<zemCustomCalcRange> blocks; // shown from the last to the first
        const char* text;
    } cases[] = {
        // Regression: an undo's cells one by one read "H20;I20;H21;I21".
        {{cell(20, 8), cell(20, 7), cell(19, 8), cell(19, 7)}, "H20:I21"},
        {{cell(2, 0), cell(1, 0), cell(0, 0)}, "A1:A3"},
        {{cell(0, 1), cell(0, 0), cell(1, 0)}, "A2;A1:B1"},                      // no rectangle: a range and a cell
        {{cell(0, 0), cell(5, 5), cell(0, 0)}, "A1;F6"},                         // a cell listed twice is named once
        {{cell(0, 1), {4, 4, 6, 6}, cell(0, 0)}, "A1:B1;E5:G7"},                 // the range where its first cell was
        {{cell(3, 3), cell(0, 1), {0, 0, 9, 0}, cell(0, 2)}, "B1:C1;A1:A10;D4"}, // blocks stay as they are
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, SelectionText(c.blocks)) << c.text;
}

TEST(zemCustomCalcGridRules, EscapeText_TagsStayComparisonsShowAsTyped)
{
    // A less-than sign stays raw when a closing sign follows that makes the pair read as a tag, as
    // in A1<B2>C. Without such a partner, either sign is written as an entity. A tab becomes four
    // non-breaking spaces and a newline becomes a break, while a carriage return passes through
    // unchanged.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"=A1<=B2", "=A1&lt;=B2"},
        {"=A1<B2>C", "=A1<B2>C"},
        {"a>b", "a&gt;b"},
        {"a<", "a&lt;"},
        {"a < b", "a &lt; b"},
        {"<b>x</b>", "<b>x</b>"},
        {"x\ty", "x&nbsp;&nbsp;&nbsp;&nbsp;y"},
        {"x\ny\r", "x<br>y\r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wxString(c.out), EscapeText(c.in)) << c.in;
}

TEST(zemCustomCalcGridRules, BlendColour_TruncatesPerChannel)
{
    // Half of 255 is 127.5, which must give 127; rounding would give 128.
    EXPECT_EQ((Rgb{127, 127, 127}), BlendColour({0, 0, 0}, {255, 255, 255}, 0.5f));
    // The weight belongs to the second colour. In the 0.15 case below, red is 230 * 0.85 = 195.5,
    // green adds 18 for 213.5 and blue adds 32.25 for 227.75, which truncate to 195, 213 and 227.
    EXPECT_EQ((Rgb{127, 187, 235}), BlendColour({255, 255, 255}, {0, 120, 215}, 0.5f));
    // The float 0.15 is computed in double precision, then truncated.
    EXPECT_EQ((Rgb{195, 213, 227}), BlendColour({230, 230, 230}, {0, 120, 215}, 0.15f));
    const CellColours plain = ColoursOf(zemCustomCalcCell(), false, {240, 240, 240}, {0, 120, 215});
    EXPECT_EQ((Rgb{255, 255, 255}), plain.cell);
    // Selection blends cell, text and grid line alike, half and half with the highlight colour.
    // White gives 127, 187, 235, black text gives 0, 60, 107, and the grid line of 240 gives 120,
    // 180, 227.
    const CellColours selected = ColoursOf(zemCustomCalcCell(), true, {240, 240, 240}, {0, 120, 215});
    EXPECT_EQ((Rgb{127, 187, 235}), selected.cell);
    EXPECT_EQ((Rgb{0, 60, 107}), selected.text);
    EXPECT_EQ((Rgb{120, 180, 227}), selected.gridLine);
}

TEST(zemCustomCalcGridRules, MarkUpReferences_BothSpellingsOneColour)
{
    zemCustomCalcValidation validation(nullptr);
    // Colours are handed out per distinct reference, not per occurrence. A1 takes the first
    // colour, a1 finds that same entry because case is ignored, and B2 therefore takes the second
    // colour, not the third.
    EXPECT_EQ("=<font color=#ff0000>A1</font>+<font color=#ff0000>a1</font>+<font color=#c8c800>B2</font>",
              MarkUpReferences(validation, "=A1+a1+B2"));
    EXPECT_TRUE(validation.GetReferenceList().empty()) << "parsing for colours leaves the checker's list alone";

    // White space before a reference goes inside its tag; the 17th reference wraps.
    wxString formula = "=SUM(";
    // Builds =SUM(C1; C2; and so on up to C17), so each reference after the first has a blank in
    // front of it.
    for (int i = 1; i <= 17; ++i)
        formula += wxString::Format("%sC%d", i > 1 ? "; " : "", i);
    formula += ")";
    const ReferencePieces pieces = ColourReferences(validation, formula, true);
    ASSERT_EQ(17u, pieces.references.size());
    const ColouredPiece* last = nullptr;
    // No other reference contains the text C17, so the search finds one piece. Searching for C1
    // would match C10 to C17 as well. The pointer refers into pieces, which must stay unchanged
    // while it is used.
    for (const ColouredPiece& p : pieces.pieces)
        if (p.text.Contains("C17"))
            last = &p;
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(" C17", last->text);
    // The 17th reference has index 16, which wraps to colour 0. Index 15 is the last one before
    // the wrap.
    EXPECT_EQ(GetReferenceColour(0), last->colour);
    EXPECT_EQ((Rgb{0, 180, 180}), GetReferenceColour(15));

    // A range is one reference; the trailing blanks are a last black piece.
    const ReferencePieces range = ColourReferences(validation, "=A1:B2 + x  ", true);
    ASSERT_EQ(1u, range.references.size());
    EXPECT_EQ("  ", range.pieces.back().text);
    // Lists are compared entry by entry without regard to case, and a different length counts as a
    // difference.
    EXPECT_FALSE(ReferenceListsDiffer({"A1", "b2"}, {"a1", "B2"}));
    EXPECT_TRUE(ReferenceListsDiffer({"A1"}, {"A1", "B2"}));
}

TEST(zemCustomCalcGridRules, CellContent_EmulationShowsValuesAndErrors)
{
    CellContext off;
    CellContext on;
    on.emulation = true;
    // A calculated value is shown once these bits are set. The case with the same formula and
    // status 0 keeps its own content even in emulation.
    const uint8_t compiled = zemCustomCalcCell::STATUS_COMPILED | zemCustomCalcCell::STATUS_VALIDATED;
    const struct
    {
        // Each case gives the cell, then the text expected without and with emulation. Kind 3
        // keeps its own content although it holds the value 2. A value of 1e38 reads #INVALID, and
        // the validation error status gives #Error. Kind 6 has no block list in this context and
        // returns its content without the trailing blank.
        zemCustomCalcCell cell;
        const char* off;
        const char* on;
    } cases[] = {
        {Cell(0, "x"), "x ", "x "},
        {Cell(3, "=SETIDVAL(a;1)", compiled, 2), "own ", "own "},
        {Cell(4, "=A1", 0), "own ", "own "},
        {Cell(4, "=A1", compiled, 1e38), "own ", "#INVALID "},
        {Cell(1, "2.5", compiled, 2.5), "own ", "2.50000 "},
        {Cell(2, "=x", zemCustomCalcCell::STATUS_VALIDATION_ERROR), "own ", "#Error "},
        {Cell(6, "t"), "own ", "own"},
    };
    for (const auto& c : cases)
    {
        // The content passed in differs from the cell's text for kinds other than 0. A result of
        // own therefore shows that CellContent fell back to its argument and did not read
        // cell.text.
        const wxString own = c.cell.kind == 0 ? wxString("x") : wxString("own");
        EXPECT_EQ(wxString(c.off), CellContent(c.cell, 0, 0, own, off)) << c.cell.text;
        EXPECT_EQ(wxString(c.on), CellContent(c.cell, 0, 0, own, on)) << c.cell.text;
    }
}

TEST(zemCustomCalcGridRules, CellContent_LogDataBlockNewestFirst)
{
    std::vector<zemCustomCalcLogBlock> blocks(1);
    // The reference stays valid because the vector is not resized later. The context points at the
    // same vector, so each change to block shows in the next call.
    zemCustomCalcLogBlock& block = blocks[0];
    block.anchorRow = 4;
    block.anchorColumn = 1;
    block.recordCount = 3;
    // With this order, sheet row 5, the first below the anchor, shows record 2 and row 7 shows
    // record 0.
    block.recordOrder = 1;
    block.emulatedLog = 0;
    // The identifier takes a column of its own after the date. From anchor column 1, the date is
    // in column 1, the identifier in column 2 and the next value in column 3.
    block.addIdentifierColumn = 1;
    for (int i = 0; i < 3; ++i)
    {
        zemCustomCalcLogBlock::Row row;
        // Packed: seconds, minutes, hours, spare, day, month, year - 2000, hundredths.
        const uint8_t packed[8] = {uint8_t(i), 30, 10, 0, 5, 6, 12, 0};
        std::memcpy(row.dateTime, packed, sizeof packed);
        // The first value is the identifier: record 2 holds 9.9, which is cut to 9 and padded to
        // 0009. The second is 0.25 * 2 = 0.5 for that record, while record 1 holds 1e38, which
        // reads #Invalid.
        row.values = {Bits(7.9 + i), Bits(i == 1 ? 1e38 : 0.25 * i)};
        block.retrieved.push_back(row);
    }
    CellContext on;
    on.emulation = true;
    on.logBlocks = &blocks;
    zemCustomCalcCell cell = Cell(5, "label");
    EXPECT_EQ("own", CellContent(cell, 4, 1, "own", on)) << "the anchor row keeps its labels";
    EXPECT_EQ("(05/06/12) 10:30.02", CellContent(cell, 5, 1, "own", on));
    EXPECT_EQ("(05/06/12) 10:30.01", CellContent(cell, 6, 1, "own", on));
    EXPECT_EQ("(05/06/12) 10:30.00", CellContent(cell, 7, 1, "own", on));
    block.retrieved[1].placeholder = true;
    EXPECT_EQ("(--/--/--) --:--.--", CellContent(cell, 6, 1, "own", on)) << "a row past the records";
    EXPECT_EQ("0009", CellContent(cell, 5, 2, "own", on)) << "the identifier column, truncated";
    EXPECT_EQ("0.50000", CellContent(cell, 5, 3, "own", on));
    EXPECT_EQ("#Invalid", CellContent(cell, 6, 3, "own", on));
    EXPECT_EQ("#Invalid", CellContent(cell, 5, 4, "own", on)) << "past the values of the row";
    // One record is left while recordCount still says three. Row 5 asks for record 2, which is no
    // longer held, and gets a dashed text that differs from the one of a placeholder row.
    block.retrieved.resize(1);
    EXPECT_EQ("(-/-/-) --:--.--", CellContent(cell, 5, 1, "own", on));
    // This value of emulatedLog turns the block's display off, so the cell returns to its own
    // content.
    block.emulatedLog = 0xFFFF;
    EXPECT_EQ("own", CellContent(cell, 5, 1, "own", on));
    cell.blockIndex = 9;
    EXPECT_EQ("own", CellContent(cell, 5, 1, "own", on)) << "an index past the list is no block";
}

TEST(zemCustomCalcGridRules, CellContent_RWBufferByColumnType)
{
    std::vector<zemCustomCalcRWBufBlock> blocks(1);
    zemCustomCalcRWBufBlock& block = blocks[0];
    block.bufferNumber = 2;
    block.anchorRow = 0;
    block.anchorColumn = 0;
    block.firstRow = 1;
    // Maps shown columns to buffer columns. The row index takes sheet column 0, so sheet column 1
    // shows buffer column 2, column 2 shows buffer column 0 and column 3 shows buffer column 1.
    block.columnList = {2, 0, 1};
    block.rowIndexColumn = 1;
    std::vector<zemCustomCalcEmuRWBuffer> buffers(1);
    buffers[0].bufferNumber = 2;
    // The number after each name is the column's type and decides the format: 0 shows RAW DATA, 1
    // shows five decimals and 5 shows a whole number.
    buffers[0].columns = {{"raw", 0}, {"f", 1}, {"i", 5}};
    // By column, each column by buffer row.
    buffers[0].usedValues = {{0, 0, 0}, {0, 15.3, -1.5}, {0, 15.7, -2.9}};
    CellContext on;
    on.emulation = true;
    on.rwBlocks = &blocks;
    on.emuBuffers = &buffers;
    const zemCustomCalcCell cell = Cell(6, "t");
    EXPECT_EQ("t", CellContent(cell, 0, 1, "t", on)) << "title row";
    EXPECT_EQ("t", CellContent(cell, 1, 0, "t", on)) << "row index column";
    // Sheet row 1 is the first data row and firstRow is 1, so it reads buffer row 1. The value
    // 15.7 is cut to 15; below, -2.9 is cut towards zero and gives -2.
    EXPECT_EQ("15", CellContent(cell, 1, 1, "t", on));
    EXPECT_EQ("RAW DATA", CellContent(cell, 1, 2, "t", on));
    EXPECT_EQ("15.30000", CellContent(cell, 1, 3, "t", on));
    EXPECT_EQ("-2", CellContent(cell, 2, 1, "t", on));
    EXPECT_EQ("#Error", CellContent(cell, 1, 4, "t", on)) << "past the shown columns";
    EXPECT_EQ("#Error", CellContent(cell, 5, 1, "t", on)) << "past the buffer's rows";
    block.layout = zemCustomCalcRWBufBlock::LAYOUT_VERTICAL;
    EXPECT_EQ("-1.50000", CellContent(cell, 3, 2, "t", on)) << "vertical: rows and columns swap";
    // A block finds its buffer by number, not by position. No buffer has number 2 now, so the cell
    // shows its own content again.
    buffers[0].bufferNumber = 7;
    EXPECT_EQ("t", CellContent(cell, 3, 2, "t", on));
}

TEST(zemCustomCalcGridRules, ReferenceEdges_OuterEdgesOfFirstRangeHolding)
{
    // The third range repeats the first. Cell (0, 0) lies in both and must take colour 0, the
    // colour of the first range that holds it.
    const zemCustomCalcRangeList refs = {{0, 0, 1, 1}, {2, 2, 2, 2}, {0, 0, 1, 1}};
    Rgb colour;
    EXPECT_EQ(EDGE_LEFT | EDGE_TOP, ReferenceEdges(refs, 0, 0, colour));
    EXPECT_EQ(GetReferenceColour(0), colour);
    EXPECT_EQ(EDGE_RIGHT | EDGE_BOTTOM, ReferenceEdges(refs, 1, 1, colour));
    // A range of one cell is its own border on each side, so all four edges are set.
    EXPECT_EQ(EDGE_LEFT | EDGE_RIGHT | EDGE_TOP | EDGE_BOTTOM, ReferenceEdges(refs, 2, 2, colour));
    EXPECT_EQ(GetReferenceColour(1), colour);
    EXPECT_EQ(0, ReferenceEdges(refs, 5, 5, colour));
}

TEST(zemCustomCalcGridRules, FillExtent_DirectionFromDistances)
{
    // Source B2 at pixels (80, 24), 81 x 25 with the extra pixel.
    FillSource s;
    s.row = 1;
    s.column = 1;
    s.x = 80;
    s.y = 24;
    s.width = 81;
    s.height = 25;
    s.centreX = 120;
    s.centreY = 36;
    // The pointer at (100, 30) is still inside the source, so nothing is filled, yet the highlight
    // covers the source cell itself.
    const FillExtent inside = ComputeFillExtent(s, 100, 30, 1, 1);
    EXPECT_EQ(0, inside.rows);
    EXPECT_EQ(0, inside.columns);
    EXPECT_EQ(1, inside.highlightRows);

    // Pointer row 4 less source row 1 gives 3 rows to fill. The highlight counts the source too,
    // hence 4 rows from row 1, while FillTargets leaves the source out.
    const FillExtent down = ComputeFillExtent(s, 120, 100, 4, 1);
    EXPECT_TRUE(down.vertical);
    EXPECT_TRUE(down.forward);
    EXPECT_EQ(3, down.rows);
    EXPECT_EQ(1, down.highlightRow);
    EXPECT_EQ(4, down.highlightRows);
    const auto targets = FillTargets(1, 1, down);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{2, 1}, {3, 1}, {4, 1}}), targets);

    // When filling backwards, the highlight starts at the far end, column 0, and reaches back over
    // the source in column 1.
    const FillExtent left = ComputeFillExtent(s, 10, 40, 1, 0);
    EXPECT_FALSE(left.vertical);
    EXPECT_FALSE(left.forward);
    EXPECT_EQ(1, left.columns);
    EXPECT_EQ(0, left.highlightColumn);
    EXPECT_EQ(2, left.highlightColumns);

    // Diagonal: the nearer axis loses.
    EXPECT_TRUE(ComputeFillExtent(s, 170, 200, 8, 2).vertical);
    // The pointer is 280 pixels from the centre across and 24 down, so the fill goes sideways.
    EXPECT_FALSE(ComputeFillExtent(s, 400, 60, 2, 5).vertical);

    // Targets off the sheet: nothing is filled.
    FillExtent up;
    // Three rows up from row 1 would be rows 0, -1 and -2. The whole fill is dropped and not cut
    // down to row 0.
    up.vertical = true;
    up.forward = false;
    up.rows = 3;
    EXPECT_TRUE(FillTargets(1, 1, up).empty());
    // An index of -1 means that the pointer is over no cell. Its coordinate then decides: below
    // zero gives the first index, far beyond the end gives the last. A valid index is returned
    // whatever the coordinate.
    EXPECT_EQ(0, ClampPointerIndex(-1, -5, 100));
    EXPECT_EQ(99, ClampPointerIndex(-1, 5000, 100));
    EXPECT_EQ(7, ClampPointerIndex(7, 5000, 100));
}

TEST(zemCustomCalcGridRules, DropPreview_BlocksOfTheDraggedItems)
{
    // The expected block has a row per dragged item and a column per ticked bit: 3 items with 0x03
    // give 3 by 2. Bit 0x10 is not counted but swaps the two, so 0x13 gives 2 by 3. Log data adds
    // one column to the saved ones, so 4 become 5. DROP_NONE has no columns.
    const struct
    {
        int mode, count, saved;
        uint32_t ids, bits;
        int rows, columns;
    } cases[] = {
        {DROP_IDS, 3, 0, 0x03, 0, 3, 2},
        {DROP_IDS, 3, 0, 0x13, 0, 2, 3},
        {DROP_LOG_DATA, 6, 4, 0, 0, 6, 5},
        {DROP_STATUS_BITS, 1, 0, 0, 0x03, 1, 2},
        {DROP_STATUS_BITS, 2, 0, 0x10, 0x17, 3, 2},
        {DROP_NONE, 4, 0, 0x0F, 0x07, 4, 0},
    };
    for (const auto& c : cases)
    {
        const PreviewSize size = DropPreviewBlock(c.mode, c.count, c.saved, c.ids, c.bits);
        EXPECT_EQ(c.rows, size.rows) << c.mode << " " << c.ids;
        EXPECT_EQ(c.columns, size.columns) << c.mode << " " << c.ids;
    }
}

TEST(zemCustomCalcGridRules, Growth_PreviewAndScroll)
{
    // Blocks past the end grow the sheet so that they fit.
    EXPECT_EQ(0, PreviewRowGrowth(90, 5, 100).append);
    // Five rows from row 98 end at 103, which is 3 past the 100 present.
    EXPECT_EQ(3, PreviewRowGrowth(98, 5, 100).append);
    EXPECT_EQ(61, PreviewRowGrowth(98, 62, 100).append);
    // The sheet stops at 1000 rows. Rows 996 to 999 are left, so the height is cut from 6 to 4 and
    // nothing is appended.
    const RowGrowth cut = PreviewRowGrowth(996, 6, 1000);
    EXPECT_EQ(4, cut.height);
    EXPECT_EQ(0, cut.append);
    // One column stays free behind the block: 24 + 2 + 1 is 27, one more than the 26 present. At
    // the limit of 1000 the block keeps its width and moves left instead, to 1000 - 5 - 1 = 994.
    EXPECT_EQ(1, PreviewColumnGrowth(24, 2, 26).append);
    const ColumnGrowth shifted = PreviewColumnGrowth(997, 5, 1000);
    EXPECT_EQ(994, shifted.column);
    EXPECT_EQ(0, shifted.append);

    // 100 rows to 150 and back to 100 with row 11 the highest used.
    EXPECT_EQ(50, ScrollEndAppend(false, 100));
    EXPECT_EQ(100, ScrollStartKeep(false, 150, 10));
    // Taking off 50 rows would leave 150, too few for used row index 150, so the sheet keeps 152.
    // With -1, nothing used, the full step of 13 columns comes off: 39 becomes 26.
    EXPECT_EQ(152, ScrollStartKeep(false, 200, 150));
    EXPECT_EQ(13, ScrollEndAppend(true, 26));
    EXPECT_EQ(26, ScrollStartKeep(true, 39, -1));
    // The step is cut at the limit: from 998 rows, 2 are left to append, and from 1000 none.
    EXPECT_EQ(2, ScrollEndAppend(false, 998));
    EXPECT_EQ(0, ScrollEndAppend(true, 1000));
}

TEST(zemCustomCalcGridRules, AutoScroll_TowardsTheEdgeOnly)
{
    // A scroll needs the pointer at an edge and either a movement towards it or a request that
    // already runs that way. Movement away from the edge ends a running request, as in the second
    // case, where -1 becomes 0.
    const struct
    {
        bool low, high;
        int direction, request;
        int expected, directionAfter;
    } cases[] = {
        {true, false, -1, 0, -1, 0}, {true, false, 1, -1, 0, 1},  {true, false, 0, -1, -1, 0},
        {false, true, 1, 0, 1, 0},   {false, true, -1, 1, 0, -1}, {false, false, 1, 1, 0, 1},
    };
    for (const auto& c : cases)
    {
        // The direction is passed by reference and set to 0 once it has led to a scroll, otherwise
        // it keeps its value. The copy is needed because the case is const.
        int direction = c.direction;
        EXPECT_EQ(c.expected, AutoScrollRequest(c.low, c.high, direction, c.request));
        EXPECT_EQ(c.directionAfter, direction);
    }
    // The result is the sign of the first position less the second.
    EXPECT_EQ(-1, PointerDirection(3, 9));
    EXPECT_EQ(0, PointerDirection(3, 3));
}
