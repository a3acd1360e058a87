#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcSelection.h"

class zemCustomCalcValidation;
struct zemCustomCalcEmuRWBuffer;

// The rules of the visible sheet grid that need no window: naming the
// selection, the fill extent, drop previews, growth and auto-scroll, and
// what the cell renderer shows. The grid and its renderer call them.
namespace zemCustomCalcGridRules
{
struct Rgb
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};
inline Rgb RgbOf(const uint8_t c[3])
{
    return Rgb{c[0], c[1], c[2]};
}

// Colour of the n-th distinct reference of a formula (n modulo 16).
Rgb GetReferenceColour(int n);
// first x (1 - f) + second x f per channel, in double precision, truncated.
Rgb BlendColour(Rgb first, Rgb second, float f);

// The HTML fragment of a cell text: tags typed into a cell stay tags, while
// comparisons ("<=", "< ", a lone '>') show as typed.
wxString EscapeText(const wxString& text);

// Cell names and the text of a selection.
wxString CellName(int row, int column);

// Single cells, blocks, whole rows and whole columns, each group from its
// last element to its first; the cursor cell alone when nothing is selected.
std::vector<zemCustomCalcRange> SelectedBlocks(const zemCustomCalcSelection& selection);
// From the last entry to the first: "B3" or "A1:C4", joined by ";"; single
// cells that fill a rectangle together are named as that range.
wxString SelectionText(const std::vector<zemCustomCalcRange>& blocks);

// The ranges of one formula's references, in order, and the parts of the
// text coloured for the formula edit box.
struct ColouredPiece
{
    wxString text;
    Rgb colour;
};
struct ReferencePieces
{
    std::vector<ColouredPiece> pieces;
    // Distinct reference texts in order of first appearance (case ignored).
    std::vector<wxString> references;
};
// Cuts the text into tokens; each piece runs from the end of the previous
// token to the end of this one. With the tail, white space after the last
// token is a last black piece.
ReferencePieces ColourReferences(zemCustomCalcValidation& validation, const wxString& text, bool withTail);
// Each reference wrapped in a font tag of its colour.
wxString MarkUpReferences(zemCustomCalcValidation& validation, const wxString& text);
// Whether two lists of reference texts differ (length, or an entry, case ignored).
bool ReferenceListsDiffer(const std::vector<wxString>& a, const std::vector<wxString>& b);

// The fill handle while it is dragged.
struct FillSource
{
    int row = 0;
    int column = 0;
    // The source cell's rectangle (one pixel larger) and its centre.
    int x = 0, y = 0, width = 0, height = 0;
    int centreX = 0, centreY = 0;
};
struct FillExtent
{
    int rows = 0;
    int columns = 0;
    bool vertical = true;
    bool forward = true;
    // The block the renderer highlights.
    int highlightRow = 0;
    int highlightColumn = 0;
    int highlightRows = 1;
    int highlightColumns = 1;
};
FillExtent ComputeFillExtent(const FillSource& source, int pointerX, int pointerY, int row, int column);
// The cells a fill writes, in order; empty when any would fall off the sheet.
std::vector<std::pair<int, int>> FillTargets(int sourceRow, int sourceColumn, const FillExtent& extent);

// A pointer cell of -1 beside or below the cells becomes the last row or
// column of the grid, left of or above them 0; so fill and move targets stay on the sheet.
int ClampPointerIndex(int index, int pointer, int count);

// Drop previews: rows x columns of the block a drag would place.
enum DropMode
{
    DROP_NONE = 1,
    DROP_IDS = 2,
    DROP_LOG_DATA = 3,
    DROP_STATUS_BITS = 4,
};
struct PreviewSize
{
    int rows = 0;
    int columns = 0;
};
// Before transposing: h the dragged count (6 for Log Data), w the cells per item.
PreviewSize DropPreviewCells(int dropMode, int draggedCount, int savedCount, uint32_t idOptions,
                             uint32_t statusOptions);
// The block as highlighted: transposed for horizontal id and status-bit drops.
PreviewSize DropPreviewBlock(int dropMode, int draggedCount, int savedCount, uint32_t idOptions,
                             uint32_t statusOptions);

// Growth for a preview block of h rows at row on a grid of rows rows.
struct RowGrowth
{
    int height = 0; // the block's rows, cut at the sheet's end
    int append = 0; // rows to append
};
RowGrowth PreviewRowGrowth(int row, int height, int rows);
struct ColumnGrowth
{
    int column = 0; // the block's first column, moved left near the sheet's end
    int append = 0;
};
ColumnGrowth PreviewColumnGrowth(int column, int width, int columns);

// Scrolling to the end appends (13 columns, 50 rows); back at the start the
// grid keeps one spare after the used extent and at least 26 x 100.
int ScrollEndAppend(bool horizontal, int count);
int ScrollStartKeep(bool horizontal, int count, int highestUsed);

// Auto-scroll per axis: -1, 0 or +1 from whether the pointer lies in the
// low or the high band and where it moves (direction -1, 0, +1; cleared
// when it starts a scroll).
int AutoScrollRequest(bool inLowBand, bool inHighBand, int& direction, int request);
// Pointer direction per axis: the sign of the move.
inline int PointerDirection(int now, int last)
{
    return now == last ? 0 : (now < last ? -1 : 1);
}

// What the renderer writes into a cell (before the bold/italic prefix).
struct CellContext
{
    bool emulation = false;
    const std::vector<zemCustomCalcLogBlock>* logBlocks = nullptr;
    const std::vector<zemCustomCalcRWBufBlock>* rwBlocks = nullptr;
    const std::vector<zemCustomCalcEmuRWBuffer>* emuBuffers = nullptr;
};
// ownText is the cell's fragment (escaped, and marked up for the reference-display cell).
wxString CellContent(const zemCustomCalcCell& cell, int row, int column, const wxString& ownText,
                     const CellContext& context);

// The working colours of one cell.
struct CellColours
{
    Rgb cell;
    Rgb text;
    Rgb border;
    Rgb gridLine;
};
CellColours ColoursOf(const zemCustomCalcCell& cell, bool selected, Rgb gridLine, Rgb highlight);

// The reference edges of a drawn cell: bits 1 left, 2 right, 4 top, 8
// bottom of the first range of the display cell that holds it.
constexpr int EDGE_LEFT = 1;
constexpr int EDGE_RIGHT = 2;
constexpr int EDGE_TOP = 4;
constexpr int EDGE_BOTTOM = 8;
int ReferenceEdges(const zemCustomCalcRangeList& references, int row, int column, Rgb& colour);
} // namespace zemCustomCalcGridRules
