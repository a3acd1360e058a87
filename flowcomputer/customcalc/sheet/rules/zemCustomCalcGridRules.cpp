/*
 * Pure functions that compute what the sheet grid shows and where its gestures lead, without
 * touching a window or keeping state between calls. Selections are first flattened to ranges by
 * SelectedBlocks and then named by SelectionText, which walks that list backwards. Formula text is
 * cut into coloured pieces by ColourReferences, and MarkUpReferences turns those into HTML;
 * ReferenceEdges draws on the same palette for the outlines. CellContent picks a cell's text, in
 * emulation from the log records, buffer values or result behind it. The growth, fill and drop
 * functions answer with sizes and targets that the caller has to apply.
 */
#include "customcalc/sheet/rules/zemCustomCalcGridRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcRecords.h"

namespace zemCustomCalcGridRules
{
namespace
{
// GetReferenceColour takes its index modulo 16, so the length and that number must change
// together. No entry may be black, because MarkUpReferences reads black as "not a reference".
const Rgb kReferenceColours[16] = {
    {255, 0, 0},     {200, 200, 0},   {0, 0, 255},  {255, 0, 255}, {0, 255, 0},     {255, 128, 0},
    {0, 255, 255},   {160, 0, 160},   {0, 180, 0},  {0, 128, 255}, {128, 200, 128}, {180, 0, 0},
    {128, 128, 255}, {255, 160, 255}, {128, 64, 0}, {0, 180, 180},
};

bool IsWhite(wxUniChar c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
}

// Truncates instead of rounding: mixing 255 and 0 with f = 0.5 gives 127.5 and so 127. f has to
// lie within 0 to 1, or the sum may not fit the byte.
uint8_t Mix(uint8_t a, uint8_t b, float f)
{
    const double ff = f;
    return uint8_t(std::trunc(double(a) * (1.0 - ff) + double(b) * ff));
}

wxString Fixed5(double value)
{
    return wxString::FromCDouble(value, 5);
}

wxString Truncated(double value, const char* format)
{
    // Values beyond the integer range show as the range's end, never undefined.
    double t = std::trunc(value);
    // Written as a negated comparison so that NaN, for which every ordered comparison is false,
    // also ends at the lower limit instead of reaching the int conversion.
    if (!(t >= -2147483648.0))
        t = -2147483648.0;
    if (t > 2147483647.0)
        t = 2147483647.0;
    return wxString::Format(format, int(t));
}

// Log values are stored as the bits of doubles.
double LogValue(uint64_t bits)
{
    double value;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules, which a pointer
    // cast would do.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int FindReference(const std::vector<wxString>& list, const wxString& text)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].IsSameAs(text, false))
            return int(i);
    return -1;
}

// Works out which retrieved record and which of its values belong to a cell of a log block. The
// anchor row and blocks without an emulated log (0xFFFF) keep the cell's own text; a missing
// record shows a time placeholder in the anchor column and #Invalid in the others.
wxString LogCellText(const zemCustomCalcCell& cell, int row, int column, const wxString& own,
                     const CellContext& context)
{
    if (!context.logBlocks || cell.blockIndex >= context.logBlocks->size())
        return own;
    const zemCustomCalcLogBlock& block = (*context.logBlocks)[cell.blockIndex];
    if (row == block.anchorRow || block.emulatedLog == 0xFFFF)
        return own;
    // With anchorRow 4 and recordCount 10, order 1 gives row 5 the index 9 and row 14 the index 0,
    // while the other order gives row 5 the index 0.
    long r = block.recordOrder == 1 ? long(block.anchorRow) + block.recordCount - row : long(row) - block.anchorRow - 1;
    // The records form a ring, so the index is shifted by its start and wrapped once: with 10
    // records and ringStart 3, index 9 becomes 12 and then 2. A single subtraction is enough while
    // ringStart stays below recordCount.
    r += block.ringStart;
    if (r >= long(block.recordCount))
        r -= block.recordCount;
    const bool exists = r >= 0 && size_t(r) < block.retrieved.size();
    if (column == block.anchorColumn)
        return exists ? block.retrieved[size_t(r)].Text() : wxString("(-/-/-) --:--.--");
    // k counts the value columns from 1, since the anchor column holds the record's time; k = 1
    // reads values[0].
    const long k = long(column) - block.anchorColumn;
    if (!exists || k < 1 || block.retrieved[size_t(r)].values.size() < size_t(k))
        return "#Invalid";
    const double value = LogValue(block.retrieved[size_t(r)].values[size_t(k - 1)]);
    if (value == zemCustomCalcCell::INVALID_VALUE)
        return "#Invalid";
    // The added identifier column is always the first value column and shows as a whole number
    // padded to four digits, 7 as "0007".
    if (block.addIdentifierColumn && k == 1)
        return Truncated(value, "%04d");
    return Fixed5(value);
}

// Maps a cell of a buffer block to one value of the emulated buffer with the same number.
// Headings, index cells and blocks whose buffer is not found keep their own text; a position
// outside the column list or the held values shows the translated #Error.
wxString RWCellText(const zemCustomCalcCell& cell, int row, int column, const wxString& own, const CellContext& context)
{
    if (!context.rwBlocks || cell.blockIndex >= context.rwBlocks->size())
        return own;
    const zemCustomCalcRWBufBlock& block = (*context.rwBlocks)[cell.blockIndex];
    long a = long(row) - block.anchorRow;
    long b = long(column) - block.anchorColumn;
    // After the swap, a counts along the buffer's rows and b along its columns in either layout,
    // so the code below needs no second case.
    if (block.layout == zemCustomCalcRWBufBlock::LAYOUT_VERTICAL)
        std::swap(a, b);
    if (a == 0 || (block.columnIndexRow && a == 1) || (block.rowIndexColumn && b == 0))
        return own;
    const zemCustomCalcEmuRWBuffer* buffer = nullptr;
    if (context.emuBuffers)
        for (const zemCustomCalcEmuRWBuffer& candidate : *context.emuBuffers)
            if (candidate.bufferNumber == block.bufferNumber)
            {
                buffer = &candidate;
                break;
            }
    if (!buffer)
        return own;
    // Takes off the heading line and, if present, the index line before adding the first row
    // shown: with an index line and firstRow 20, a = 2 reads buffer row 20.
    const long bufferRow = a - 1 - (block.columnIndexRow ? 1 : 0) + long(block.firstRow);
    const long position = b - (block.rowIndexColumn ? 1 : 0);
    if (bufferRow < 0 || position < 0 || size_t(position) >= block.columnList.size())
        return zemTranslate("#Error");
    // The block may show the buffer's columns in another order or only some of them: with a
    // columnList of 3, 1 the first position reads buffer column 3.
    const size_t bufferColumn = block.columnList[size_t(position)];
    if (bufferColumn >= buffer->columns.size())
        return zemTranslate("#Error");
    const uint32_t type = buffer->columns[bufferColumn].kind;
    if (type == 0)
        return EscapeText("RAW DATA");
    // Values are held column by column, each column one value per buffer row.
    if (bufferColumn >= buffer->usedValues.size() || size_t(bufferRow) >= buffer->usedValues[bufferColumn].size())
        return zemTranslate("#Error");
    const double value = buffer->usedValues[bufferColumn][size_t(bufferRow)];
    // Kinds 1 and 2 show five decimals; the remaining kinds are cut to whole numbers.
    return EscapeText(type == 1 || type == 2 ? Fixed5(value) : Truncated(value, "%d"));
}
} // namespace

Rgb GetReferenceColour(int n)
{
    // The second modulo keeps negative numbers inside the table, since % keeps the sign in C++: -1
    // gives 15, and 17 gives 1.
    return kReferenceColours[((n % 16) + 16) % 16];
}

Rgb BlendColour(Rgb first, Rgb second, float f)
{
    return Rgb{Mix(first.r, second.r, f), Mix(first.g, second.g, f), Mix(first.b, second.b, f)};
}

// Walks the text once, remembering whether a tag is open. "x <= 5" becomes "x &lt;= 5", while
// "<b>x</b>" passes unchanged because a letter or slash follows each '<'. Line feeds and tabs are
// replaced inside tags as well, and '&' is copied as it is, so a typed entity keeps working.
wxString EscapeText(const wxString& text)
{
    wxString out;
    out.reserve(text.length() + 8);
    bool inTag = false;
    const size_t n = text.length();
    for (size_t i = 0; i < n; ++i)
    {
        const wxUniChar c = text[i];
        if (c == '<')
        {
            if (inTag)
                out += c;
            else if (i + 1 == n || text[i + 1] == '=' || IsWhite(text[i + 1]))
                out += "&lt;";
            else
            {
                out += c;
                inTag = true;
            }
        }
        else if (c == '>')
        {
            if (inTag)
            {
                out += c;
                inTag = false;
            }
            else
                out += "&gt;";
        }
        else if (c == '\n')
            out += "<br>";
        else if (c == '\t')
            out += "&nbsp;&nbsp;&nbsp;&nbsp;";
        else
            out += c;
    }
    return out;
}

wxString CellName(int row, int column)
{
    return zemCustomCalcTestMode::CellName(row, column);
}

// Built in reverse because SelectionText reads from the back: there the columns come first, then
// rows, blocks and single cells, each group in its original order. Whole rows and columns end at
// the grid's present size, not at the sheet's limit.
std::vector<zemCustomCalcRange> SelectedBlocks(const zemCustomCalcSelection& s)
{
    std::vector<zemCustomCalcRange> list;
    if (s.IsEmpty())
    {
        list.push_back({s.cursorRow, s.cursorColumn, s.cursorRow, s.cursorColumn});
        return list;
    }
    for (size_t i = s.cells.size(); i-- > 0;)
        list.push_back({s.cells[i].first, s.cells[i].second, s.cells[i].first, s.cells[i].second});
    for (size_t i = s.blocks.size(); i-- > 0;)
        list.push_back(s.blocks[i]);
    for (size_t i = s.rows.size(); i-- > 0;)
        list.push_back({s.rows[i], 0, s.rows[i], s.gridColumns - 1});
    for (size_t i = s.columns.size(); i-- > 0;)
        list.push_back({0, s.columns[i], s.gridRows - 1, s.columns[i]});
    return list;
}

// Works in two passes: the first groups single cells into rectangles, the second writes the names
// in display order. Ranges that already span several cells are written as they are and take no
// part in the grouping.
wxString SelectionText(const std::vector<zemCustomCalcRange>& blocks)
{
    // In the order shown, without the ranges that name no cell.
    std::vector<zemCustomCalcRange> shown;
    for (size_t i = blocks.size(); i-- > 0;)
    {
        const zemCustomCalcRange& b = blocks[i];
        if (b.firstRow != -1 && b.firstColumn != -1 && b.lastRow != -1 && b.lastColumn != -1)
            shown.push_back(b);
    }
    // Cells selected one by one (an undo selects its cells so) that fill a
    // rectangle together read as that range: "H20:I21", not "H20;I20;H21;I21".
    // Each such range stands where its first cell stood; a cell no range
    // takes stays where it was, and a cell listed twice is named once.
    auto single = [](const zemCustomCalcRange& b) { return b.firstRow == b.lastRow && b.firstColumn == b.lastColumn; };
    std::set<std::pair<int, int>> cells;
    for (const zemCustomCalcRange& b : shown)
        if (single(b))
            cells.insert({b.firstRow, b.firstColumn});
    std::map<std::pair<int, int>, zemCustomCalcRange> rangeOf; // each cell of a range of several
    std::set<std::pair<int, int>> used;
    // The set is sorted by row and then column, so the first unused cell is the top left corner of
    // its rectangle.
    for (const std::pair<int, int>& start : cells)
    {
        if (used.count(start))
            continue;
        // A cell already taken does not count as free, which keeps the rectangles from
        // overlapping.
        auto free = [&](int row, int column) { return cells.count({row, column}) && !used.count({row, column}); };
        int lastColumn = start.second;
        // Grows to the right as far as possible and only then downwards by full rows. H20, I20 and
        // H21 therefore read as "H20:I20;H21", because row 21 lacks I21.
        while (free(start.first, lastColumn + 1))
            ++lastColumn;
        int lastRow = start.first;
        for (bool whole = true; whole;)
        {
            for (int column = start.second; column <= lastColumn && whole; ++column)
                whole = free(lastRow + 1, column);
            if (whole)
                ++lastRow;
        }
        const zemCustomCalcRange range{start.first, start.second, lastRow, lastColumn};
        for (int row = start.first; row <= lastRow; ++row)
            for (int column = start.second; column <= lastColumn; ++column)
            {
                used.insert({row, column});
                if (!single(range))
                    rangeOf[{row, column}] = range;
            }
    }

    wxString text;
    std::set<std::pair<int, int>> named;
    auto add = [&](const zemCustomCalcRange& b) {
        if (!text.empty())
            text += ";";
        text += CellName(b.firstRow, b.firstColumn);
        if (!single(b))
            text += ":" + CellName(b.lastRow, b.lastColumn);
    };
    for (const zemCustomCalcRange& b : shown)
    {
        if (!single(b))
        {
            add(b);
            continue;
        }
        const auto found = rangeOf.find({b.firstRow, b.firstColumn});
        const zemCustomCalcRange range = found == rangeOf.end() ? b : found->second;
        // The top left cell identifies a rectangle, as no cell belongs to two of them. The first
        // of its cells to come up writes the name and the later ones add nothing.
        if (named.insert({range.firstRow, range.firstColumn}).second)
            add(range);
    }
    return text;
}

// Gives each distinct reference the colour of its index in result.references, so a repeat gets the
// colour of its first appearance: in "A1+B2*a1" both A1 and a1 take colour 0 and B2 takes colour
// 1. Stops at the first empty token, or at one that does not move the position on, so the loop
// cannot run forever.
ReferencePieces ColourReferences(zemCustomCalcValidation& validation, const wxString& text, bool withTail)
{
    ReferencePieces result;
    std::vector<zemCustomCalcRange>& parsed = validation.GetReferenceList();
    const size_t kept = parsed.size();
    const int n = int(text.length());
    int position = 0;
    int previousEnd = 0;
    while (position != zemCustomCalcValidation::END && position < n)
    {
        const int start = position;
        const wxString token = validation.GetNextToken(text, position, true, true);
        if (token.empty())
            break;
        // The tokenizer reports the end of the text with a marker value instead of an offset, so
        // it is turned into the length before offsets are compared or cut.
        const int end = position == zemCustomCalcValidation::END ? n : position;
        if (end <= start)
            break;
        ColouredPiece piece{text.Mid(size_t(previousEnd), size_t(end - previousEnd)), Rgb{}};
        const int kind = validation.ParseCellReference(token);
        // Parsing is used here just to classify the token. Cutting the validation's own list back
        // to its former length drops what the parse added, so this call leaves no references
        // behind.
        parsed.resize(kept);
        if (kind == zemCustomCalcValidation::SINGLE_CELL || kind == zemCustomCalcValidation::CELL_RANGE)
        {
            int index = FindReference(result.references, token);
            if (index < 0)
            {
                index = int(result.references.size());
                result.references.push_back(token);
            }
            piece.colour = GetReferenceColour(index);
        }
        result.pieces.push_back(piece);
        previousEnd = end;
    }
    if (withTail && previousEnd < n)
        result.pieces.push_back({text.Mid(size_t(previousEnd)), Rgb{}});
    return result;
}

wxString MarkUpReferences(zemCustomCalcValidation& validation, const wxString& text)
{
    const ReferencePieces coloured = ColourReferences(validation, text, true);
    wxString out;
    // 27 is the length of one opening tag with six hex digits (20) plus the closing tag (7). It is
    // just a size hint; a reference that occurs more than once makes the string grow further.
    out.reserve(text.length() + 27 * coloured.references.size());
    // Only references get a colour, and black is none of the reference colours.
    for (const ColouredPiece& piece : coloured.pieces)
    {
        if (piece.colour == Rgb{})
        {
            out += piece.text;
            continue;
        }
        out += wxString::Format("<font color=#%02x%02x%02x>", piece.colour.r, piece.colour.g, piece.colour.b);
        out += piece.text;
        out += "</font>";
    }
    return out;
}

// Position matters: the same references in another order count as different, as their colours
// would change too.
bool ReferenceListsDiffer(const std::vector<wxString>& a, const std::vector<wxString>& b)
{
    if (a.size() != b.size())
        return true;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].IsSameAs(b[i], false))
            return true;
    return false;
}

// Chooses the fill's axis and length from the pointer's pixel position and the cell under it.
// Inside the source cell the extent is 0 by 0, so FillTargets yields nothing and just the source
// stays highlighted.
FillExtent ComputeFillExtent(const FillSource& s, int px, int py, int row, int column)
{
    FillExtent e;
    if (px >= s.x && px < s.x + s.width && py >= s.y && py < s.y + s.height)
    {
        e.rows = 0;
        e.columns = 0;
        e.highlightRow = s.row;
        e.highlightColumn = s.column;
        return e;
    }
    const bool rightwards = px >= s.centreX;
    const bool downwards = py >= s.centreY;
    // Pixels beyond the nearer edge, where the first pixel outside counts as 1 on both sides: with
    // x = 100 and width = 50, pointer 150 gives 1, 160 gives 11 and 99 gives 1.
    const int horizontal = rightwards ? px - s.width - s.x + 1 : s.x - px;
    const int vertical = downwards ? py - s.height - s.y + 1 : s.y - py;
    // The source's own column always fills vertically and its own row horizontally. Off both, the
    // smaller horizontal distance makes it vertical, and a tie goes horizontal.
    e.vertical = column == s.column || (row != s.row && horizontal < vertical);
    if (e.vertical)
    {
        e.columns = 1;
        e.rows = std::abs(row - s.row);
        e.forward = row > s.row || (row == s.row && downwards);
        // The highlight includes the source: from row 5 back to row 2 there are 3 rows to fill,
        // and the highlight starts at row 2 with 4 rows.
        e.highlightRow = std::min(row, s.row);
        e.highlightColumn = s.column;
        e.highlightRows = e.rows + 1;
        e.highlightColumns = 1;
    }
    else
    {
        e.rows = 1;
        e.columns = std::abs(column - s.column);
        e.forward = column > s.column || (column == s.column && rightwards);
        e.highlightRow = s.row;
        e.highlightColumn = std::min(column, s.column);
        e.highlightRows = 1;
        e.highlightColumns = e.columns + 1;
    }
    return e;
}

// Starts one step from the source, which is never a target itself, and moves away from it: 3 rows
// backwards from row 5 gives 4, 3, 2. One cell off the sheet voids the whole list, so a fill is
// never done in part.
std::vector<std::pair<int, int>> FillTargets(int sourceRow, int sourceColumn, const FillExtent& extent)
{
    std::vector<std::pair<int, int>> targets;
    const int count = std::abs(extent.vertical ? extent.rows : extent.columns);
    const int step = extent.forward ? 1 : -1;
    for (int n = 1; n <= count; ++n)
    {
        const int row = extent.vertical ? sourceRow + step * n : sourceRow;
        const int column = extent.vertical ? sourceColumn : sourceColumn + step * n;
        if (!zemCustomCalcCell::IsOnSheet(row, column))
            return {};
        targets.emplace_back(row, column);
    }
    return targets;
}

// An index that is already valid passes unchanged. The pointer's sign tells which side a missing
// one lies on, and an empty grid gives 0.
int ClampPointerIndex(int index, int pointer, int count)
{
    if (index >= 0)
        return index;
    return pointer < 0 || count <= 0 ? 0 : count - 1;
}

PreviewSize DropPreviewCells(int dropMode, int draggedCount, int savedCount, uint32_t idOptions, uint32_t statusOptions)
{
    PreviewSize size;
    size.rows = draggedCount;
    // Counts the options set within the mask, so 0x15 under 0x0F gives 2. The mask must leave its
    // top bit clear, or the shifted bit would drop to 0 and the loop would not end.
    auto bits = [](uint32_t options, uint32_t mask) {
        int n = 0;
        for (uint32_t bit = 1; bit <= mask; bit <<= 1)
            if (options & mask & bit)
                ++n;
        return n;
    };
    switch (dropMode)
    {
    case DROP_IDS:
        size.columns = bits(idOptions, 0x0F);
        break;
    case DROP_LOG_DATA:
        size.columns = savedCount + 1;
        size.rows = 6;
        break;
    case DROP_STATUS_BITS:
        size.columns = bits(statusOptions, 0x07);
        break;
    default:
        size.columns = 0;
        break;
    }
    return size;
}

PreviewSize DropPreviewBlock(int dropMode, int draggedCount, int savedCount, uint32_t idOptions, uint32_t statusOptions)
{
    PreviewSize size = DropPreviewCells(dropMode, draggedCount, savedCount, idOptions, statusOptions);
    if ((dropMode == DROP_IDS && (idOptions & 0x10)) || (dropMode == DROP_STATUS_BITS && (statusOptions & 0x10)))
        std::swap(size.rows, size.columns);
    return size;
}

namespace
{
// Cells to append for a block d past the end, in steps of the given size;
// at least d, so the block fits.
int GrowthFor(int d, int step)
{
    // Below one step the result is d itself: 30 rows with step 50 give 30. From one step on it is
    // normally d + 1, so 60 gives 61; the maximum covers a quotient that float rounding made
    // slightly too small.
    const float quotient = float(double(d) / double(step));
    const int formula = quotient < 1 ? 1 : int(double(quotient) * step + 1);
    return std::max(d, formula);
}
} // namespace

// A block that fits appends nothing. With 100 rows, a block of 10 at row 95 needs 5 more and gets
// 5. One that reaches the sheet's end is cut at the grid's present last row instead.
RowGrowth PreviewRowGrowth(int row, int height, int rows)
{
    RowGrowth g{height, 0};
    if (row + height <= rows)
        return g;
    if (row + height >= zemCustomCalcCell::SHEET_ROWS)
    {
        g.height = rows - row;
        return g;
    }
    g.append = std::min(GrowthFor(row + height - rows, 50), zemCustomCalcCell::SHEET_ROWS - rows);
    return g;
}

ColumnGrowth PreviewColumnGrowth(int column, int width, int columns)
{
    ColumnGrowth g{column, 0};
    // Unlike the row test this one is strict, so a block ending exactly in the last column still
    // appends one column and leaves a free one beside it.
    if (column + width < columns)
        return g;
    if (column + width >= zemCustomCalcCell::SHEET_COLUMNS)
    {
        // Shifted left so that one column stays free to its right; a block too wide for that
        // starts at column 0.
        g.column = std::max(0, columns - width - 1);
        return g;
    }
    g.append = std::min(GrowthFor(column + width - columns, 26), zemCustomCalcCell::SHEET_COLUMNS - columns);
    return g;
}

// Close to the sheet's limit only the remainder is appended, and at the limit nothing.
int ScrollEndAppend(bool horizontal, int count)
{
    const int limit = horizontal ? zemCustomCalcCell::SHEET_COLUMNS : zemCustomCalcCell::SHEET_ROWS;
    if (count >= limit)
        return 0;
    return std::min(horizontal ? 13 : 50, limit - count);
}

int ScrollStartKeep(bool horizontal, int count, int highestUsed)
{
    const int floor = horizontal ? 26 : 100;
    if (count <= floor)
        return count;
    // highestUsed is an index from 0, so + 2 means the used count plus one spare: with 300 rows
    // and highest used row 149, 151 stay. The result never exceeds count, so this can only shrink
    // the grid.
    return std::min(count, std::max(floor, highestUsed + 2));
}

// Moving towards the edge starts a scroll and clears the direction, so the same move does not
// start another. A resting pointer keeps the current request, moving back or leaving the bands
// cancels it, and the low band wins if both apply.
int AutoScrollRequest(bool inLowBand, bool inHighBand, int& direction, int request)
{
    if (inLowBand)
    {
        if (direction < 0)
        {
            direction = 0;
            return -1;
        }
        return direction > 0 ? 0 : request;
    }
    if (inHighBand)
    {
        if (direction > 0)
        {
            direction = 0;
            return 1;
        }
        return direction < 0 ? 0 : request;
    }
    return 0;
}

// Outside emulation the cell's own text is shown, with a trailing space for every kind but log
// data. In emulation a formula or number cell with status 0 still shows its own text, one with the
// compiled bit shows its value, and any other status shows an error.
wxString CellContent(const zemCustomCalcCell& cell, int row, int column, const wxString& ownText,
                     const CellContext& context)
{
    switch (cell.kind)
    {
    case zemCustomCalcCell::KIND_LOG_DATA:
        return context.emulation ? LogCellText(cell, row, column, ownText, context) : ownText;
    case zemCustomCalcCell::KIND_RW_BUFFER:
        return context.emulation ? RWCellText(cell, row, column, ownText, context) : ownText + " ";
    case zemCustomCalcCell::KIND_NUMBER:
    case zemCustomCalcCell::KIND_INPUT_FORMULA:
    case zemCustomCalcCell::KIND_FORMULA:
        if (!context.emulation || cell.status == 0)
            return ownText + " ";
        if (cell.status & zemCustomCalcCell::STATUS_COMPILED)
            return (cell.value == zemCustomCalcCell::INVALID_VALUE ? wxString("#INVALID") : Fixed5(cell.value)) + " ";
        return "#Error ";
    default:
        return ownText + " ";
    }
}

CellColours ColoursOf(const zemCustomCalcCell& cell, bool selected, Rgb gridLine, Rgb highlight)
{
    CellColours c{RgbOf(cell.cellColour), RgbOf(cell.textColour), RgbOf(cell.borderColour), gridLine};
    if (selected)
    {
        c.cell = BlendColour(c.cell, highlight, 0.5f);
        c.text = BlendColour(c.text, highlight, 0.5f);
        c.border = BlendColour(c.border, highlight, 0.5f);
        c.gridLine = BlendColour(c.gridLine, highlight, 0.5f);
    }
    return c;
}

// The first range holding the cell decides both edges and colour. A single-cell range gives all
// four bits, 15, while a cell inside a range gives 0 but still sets the colour; colour stays
// untouched when no range matches.
int ReferenceEdges(const zemCustomCalcRangeList& references, int row, int column, Rgb& colour)
{
    std::vector<zemCustomCalcRange> seen;
    for (const zemCustomCalcRange& range : references)
    {
        if (range.Contains(row, column))
        {
            int n = 0;
            // An equal range earlier in the list would have held the cell and returned already, so
            // n ends as the number of distinct ranges before this one.
            while (size_t(n) < seen.size() && !(seen[size_t(n)] == range))
                ++n;
            colour = GetReferenceColour(n);
            int edges = 0;
            if (column == range.firstColumn)
                edges |= EDGE_LEFT;
            if (column == range.lastColumn)
                edges |= EDGE_RIGHT;
            if (row == range.firstRow)
                edges |= EDGE_TOP;
            if (row == range.lastRow)
                edges |= EDGE_BOTTOM;
            return edges;
        }
        if (std::find(seen.begin(), seen.end(), range) == seen.end())
            seen.push_back(range);
    }
    return 0;
}
} // namespace zemCustomCalcGridRules
