/*
 * Paints one sheet cell at a time, either straight onto the target or through a reused memory
 * bitmap that is then copied over. A locked sheet gets a plain cover and nothing of its cells.
 * Otherwise the cell's record gives colours, borders and text, while the grid gives the state
 * around it: reference display, highlight block, cursor, emulation. The layers go on in that order
 * of need: background, borders and grid lines, text, highlight, cursor, reference edges, so a
 * later one covers an earlier one. One HTML helper and one memory DC serve all cells, so their
 * settings are made anew for each.
 */
#include "customcalc/sheet/zemCustomCalcCellRenderer.h"

#include <algorithm>

#include <wx/settings.h>

#include "common/html/zemHtmlHelper.h"
#include "common/zemCommon.h"
#include "customcalc/sheet/rules/zemCustomCalcGridRules.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/zemCustomCalcSheet.h"

using namespace zemCustomCalcGridRules;

namespace
{
wxColour Wx(Rgb c)
{
    return wxColour(c.r, c.g, c.b);
}
Rgb RgbOfColour(const wxColour& c)
{
    return Rgb{c.Red(), c.Green(), c.Blue()};
}

// The transparent pen leaves no outline, so the fill covers w by h pixels, and a height or width
// of 1 gives a line. The DC keeps this pen and brush afterwards: callers that outline must set
// their own.
void Fill(wxDC& dc, const wxColour& colour, int x, int y, int w, int h)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(x, y, w, h);
}
} // namespace

zemCustomCalcCellRenderer::zemCustomCalcCellRenderer(zemCustomCalcGrid& grid) : m_grid(grid), m_html(new zemHtmlHelper)
{
    m_html->SetWrap(false);
    // Each parse measures the font's "H" and every word: a sheet's cells
    // share their fonts, most numbers and names, and many words.
    m_html->KeepTextSizes();
}

zemCustomCalcCellRenderer::~zemCustomCalcCellRenderer()
{
    // The bitmap is made and selected into the memory DC in one step, so a valid bitmap means the
    // DC holds it and must let it go before either is destroyed.
    if (m_bitmap.IsOk())
    {
        m_memory.SetFont(wxNullFont);
        m_memory.SetPen(wxNullPen);
        m_memory.SetBrush(wxNullBrush);
        m_memory.SelectObject(wxNullBitmap);
    }
    m_html->SetWrap(false);
}

// The font scope lives exactly as long as direct mode. Turning the mode on twice keeps the first
// scope; it must be turned off after the paint, or later cells keep bypassing the bitmap.
void zemCustomCalcCellRenderer::SetDirectDrawing(bool direct)
{
    m_direct = direct;
    if (!direct)
        m_paintFace.reset();
    else if (!m_paintFace)
        m_paintFace.reset(new zemHtmlHelper::FontFaceScope);
}

wxSize zemCustomCalcCellRenderer::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int)
{
    return wxSize(50, 50);
}

// The grid expects a counted reference it may release, so the count goes up before the same object
// is returned. The const cast is needed because counting changes the object.
wxGridCellRenderer* zemCustomCalcCellRenderer::Clone() const
{
    auto* self = const_cast<zemCustomCalcCellRenderer*>(this);
    self->IncRef();
    return self;
}

// Draw ignores the attribute, so cell (0, 0) merely supplies one for the signature; row and col
// still choose the record. The attribute arrives with a reference that must be released here.
void zemCustomCalcCellRenderer::DrawCell(wxGrid& grid, wxDC& dc, const wxRect& rect, int row, int col, bool isSelected)
{
    wxGridCellAttr* attr = grid.GetOrCreateCellAttr(0, 0);
    Draw(grid, *attr, dc, rect, row, col, isSelected);
    attr->DecRef();
}

void zemCustomCalcCellRenderer::Draw(wxGrid&, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col,
                                     bool isSelected)
{
    if (m_grid.IsSheetLocked())
    {
        DrawCover(dc, rect);
        return;
    }
    const bool offscreen = !m_direct && rect.width <= BITMAP_SIZE && rect.height <= BITMAP_SIZE;
    if (!offscreen)
    {
        // DrawOn reaches past the rectangle for missing border sides, so the clip keeps it off the
        // neighbours. It ends with this scope.
        wxDCClipper clip(dc, rect);
        DrawOn(dc, rect.x, rect.y, rect.width, rect.height, row, col, isSelected);
        return;
    }
    // Made at the first cell drawn through it: the grid's own paints draw
    // straight onto the window, and the bitmap's 800 x 800 pixels cost the
    // opening of a sheet a few milliseconds before its timer starts.
    if (!m_bitmap.IsOk())
    {
        m_bitmap.Create(BITMAP_SIZE, BITMAP_SIZE);
        m_memory.SelectObject(m_bitmap);
    }
    // The memory DC takes the target's font. The old clip is dropped first because a new region is
    // intersected with the one in force, and a small cell would otherwise crop the larger ones
    // after it.
    m_memory.SetFont(dc.GetFont());
    m_memory.DestroyClippingRegion();
    m_memory.SetClippingRegion(0, 0, rect.width, rect.height);
    DrawOn(m_memory, 0, 0, rect.width, rect.height, row, col, isSelected);
    m_memory.DestroyClippingRegion();
    dc.Blit(rect.x, rect.y, rect.width, rect.height, &m_memory, 0, 0);
}

void zemCustomCalcCellRenderer::DrawCover(wxDC& dc, const wxRect& area)
{
    Fill(dc, wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT), area.x, area.y, area.width, area.height);
    // The notice stands at fixed places of the drawing area, not in a cell.
    // Only a cover that meets it draws it: another neither shows it nor
    // paints over it, and laying the text out for each cell made every
    // locked paint slow.
    const wxString first = zemTranslate("Access to this page is password protected.");
    const wxString second = zemTranslate("Select the page to enter the password.");
    if (area.Intersects(NoticeArea(dc, first, second)))
    {
        dc.DrawText(first, 10, 10);
        dc.DrawText(second, 10, 28);
    }
}

wxRect zemCustomCalcCellRenderer::NoticeArea(wxDC& dc, const wxString& first, const wxString& second)
{
    const wxFont font = dc.GetFont();
    // The measured area is reused until the font or either text changes; an empty rectangle means
    // nothing has been measured yet.
    if (!m_noticeArea.IsEmpty() && font == m_noticeFont && first == m_noticeTexts[0] && second == m_noticeTexts[1])
        return m_noticeArea;
    wxCoord w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    dc.GetTextExtent(first, &w1, &h1);
    dc.GetTextExtent(second, &w2, &h2);
    // A line's height of room on every side, for glyphs that reach past
    // their extent.
    const int room = std::max(h1, h2);
    m_noticeArea = wxRect(10 - room, 10 - room, std::max(w1, w2) + 2 * room, 28 + h2 - 10 + 2 * room);
    m_noticeFont = font;
    m_noticeTexts[0] = first;
    m_noticeTexts[1] = second;
    return m_noticeArea;
}

void zemCustomCalcCellRenderer::DrawOn(wxDC& dc, int x, int y, int w, int h, int row, int col, bool isSelected)
{
    // A negative position, or a cell without a record, is drawn as the shared default cell.
    const zemCustomCalcCell* record = row >= 0 && col >= 0 ? m_grid.CellAt(row, col) : nullptr;
    const zemCustomCalcCell& cell = record ? *record : zemCustomCalcSheet::DefaultCell();
    const Rgb light = RgbOfColour(wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT));
    const Rgb highlight = RgbOfColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    wxString own = EscapeText(cell.text);

    // Reference edges of the reference-display cell.
    int edges = 0;
    Rgb edgeColour;
    const int refRow = m_grid.GetReferenceDisplayRow();
    const int refColumn = m_grid.GetReferenceDisplayColumn();
    // The reference-display cell has its own text marked up, after escaping, so that the added
    // markup still works. The other cells get a mask of edges instead, and edgeColour counts only
    // when that mask is not zero.
    if (refRow >= 0 && refColumn >= 0)
        if (const zemCustomCalcCell* display = m_grid.CellAt(refRow, refColumn))
        {
            if (refRow == row && refColumn == col)
                own = m_grid.MarkUpReferences(own);
            else
                edges = ReferenceEdges(display->references, row, col, edgeColour);
        }

    const CellColours colours = ColoursOf(cell, isSelected, light, highlight);
    const int right = x + w - 1;
    const int bottom = y + h - 1;
    int textX = x + 2, textY = y + 2, textW = w - 5, textH = h - 5;
    const bool enabled = m_grid.IsEnabled();
    if (enabled)
    {
        const int e = cell.borderEdges;
        // The border is one rectangle whose unwanted sides are pushed outside the clip. Bit 0x04
        // is the top, 0x01 the left, 0x08 or 0x10 the bottom, 0x02 or 0x20 the right. For a 100 by
        // 20 cell at 0, 0 with only a top edge of width 2, the rectangle starts at -1, 1 and
        // measures 103 by 21, so the left, right and bottom lines fall outside.
        if (e == 0)
            Fill(dc, Wx(colours.cell), x, y, w - 1, h - 1);
        else
        {
            const int W = cell.borderWidth;
            const int outside = std::max(1, (W + 1) / 2);
            int top = y + W / 2, height = h + 1;
            if (!(e & 0x04))
            {
                top = y - outside;
                height += W;
            }
            int left = x + W / 2, width = w + 1;
            if (!(e & 0x01))
            {
                left = x - outside;
                width += W;
            }
            if ((e & 0x08) || (e & 0x10))
                height -= W;
            if ((e & 0x02) || (e & 0x20))
                width -= W;
            // A pen of width 0 can still draw a hairline, hence the transparent one.
            dc.SetPen(W > 0 ? wxPen(Wx(colours.border), W, wxPENSTYLE_SOLID) : *wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(Wx(colours.cell)));
            dc.DrawRectangle(left, top, width, height);
            textX = left + 4;
            textY = top + 4;
            textW = width - 7;
            textH = height - 7;
        }
        // A cell draws only its bottom and right grid lines, and neither where a border takes that
        // side. They also stop short of adjoining borders: with a left border of 3 in a cell 100
        // wide, the bottom line starts at 3 and is 97 long.
        const int W = e ? cell.borderWidth : 0;
        if (!(e & 0x08) && !(e & 0x10))
        {
            int lx = x, lw = w;
            if (e & 0x01)
            {
                lx += W;
                lw -= W;
            }
            if ((e & 0x02) || (e & 0x20))
                lw -= W;
            Fill(dc, Wx(colours.gridLine), lx, y + h - 1, lw, 1);
        }
        if (!(e & 0x02) && !(e & 0x20))
        {
            int ly = y, lh = h;
            if (e & 0x04)
            {
                ly += W;
                lh -= W;
            }
            if ((e & 0x08) || (e & 0x10))
                lh -= W;
            Fill(dc, Wx(colours.gridLine), x + w - 1, ly, 1, lh);
        }
    }
    else
    {
        Fill(dc, wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT), x, y, w - 1, h - 1);
        const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
        Fill(dc, shadow, x, y + h - 1, w, 1);
        Fill(dc, shadow, x + w - 1, y, 1, h);
    }

    if (!cell.text.empty())
    {
        CellContext context;
        context.emulation = m_grid.IsEmulationMode();
        context.logBlocks = &m_grid.GetSheet().LogBlocks();
        context.rwBlocks = &m_grid.GetSheet().RWBufBlocks();
        context.emuBuffers = m_grid.GetEmulatedRWBuffers();
        wxString content = CellContent(cell, row, col, own, context);
        if (cell.formatFlags & 0x80)
            content = "<i>" + content;
        if (cell.formatFlags & 0x40)
            content = "<b>" + content;
        // The low two bits are horizontal, the next two vertical: 0x0B gives 3 and 2. Values 0 and
        // 1 both take the default.
        const int horizontal = cell.formatFlags & 0x03;
        const int vertical = (cell.formatFlags >> 2) & 0x03;
        m_html->SetWrap(false);
        m_html->SetAlignment(horizontal == 2 ? 0x200 : horizontal == 3 ? 0x900 : 0);
        m_html->SetMargins(true, textH, vertical == 2 ? 8 : vertical == 3 ? 1 : 4);
        m_html->SetColour(Wx(colours.text));
        m_html->SetText(content);
        m_html->Draw(dc, textX, textY, textW);
    }

    if (!enabled)
        return;
    const zemCustomCalcGrid::Block& block = m_grid.GetHighlightBlock();
    // Each cell draws just the sides of the block's frame that fall on it. A block from row 2 with
    // 3 rows has its bottom line in row 4; one with no rows or columns has no frame.
    if (block.rows > 0 && block.columns > 0 && row >= block.row && row < block.row + block.rows &&
        col >= block.column && col < block.column + block.columns)
    {
        const bool moving = m_grid.IsMoveDragging();
        dc.SetPen(wxPen(*wxBLACK, moving ? 3 : 1, moving ? wxPENSTYLE_LONG_DASH : wxPENSTYLE_DOT));
        if (col == block.column)
            dc.DrawLine(x, y, x, bottom + 1);
        if (col == block.column + block.columns - 1)
            dc.DrawLine(right, y, right, bottom + 1);
        if (row == block.row)
            dc.DrawLine(x, y, right, y);
        if (row == block.row + block.rows - 1)
            dc.DrawLine(x, bottom, right, bottom);
    }
    if (!m_grid.IsMoveDragging() && row == m_grid.GetGridCursorRow() && col == m_grid.GetGridCursorCol())
    {
        m_grid.NoteCursorDrawn();
        const wxColour frame = isSelected ? Wx(BlendColour({0, 0, 0}, highlight, 0.5f)) : *wxBLACK;
        const wxColour squares =
            isSelected ? Wx(BlendColour({230, 230, 230}, highlight, 0.15f)) : wxColour(230, 230, 230);
        dc.SetPen(wxPen(frame, 2));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // The pen is 2 wide, so the frame is set in by one pixel to stay inside the cell. Three
        // corners are then broken by small squares, and the fourth takes the fill handle, which
        // log data and R/W buffer cells do not get.
        dc.DrawRectangle(x + 1, y + 1, right - x, bottom - y);
        Fill(dc, squares, x, y, 2, 2);
        Fill(dc, squares, x, bottom - 1, 2, 2);
        Fill(dc, squares, right - 1, y, 2, 2);
        if (cell.kind != zemCustomCalcCell::KIND_LOG_DATA && cell.kind != zemCustomCalcCell::KIND_RW_BUFFER)
            Fill(dc, isSelected ? wxColour(170, 205, 220) : wxColour(150, 195, 195), right - 5, bottom - 5, 6, 6);
    }
    if (edges)
    {
        dc.SetPen(wxPen(Wx(edgeColour), 2));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        if (edges & EDGE_LEFT)
            dc.DrawRectangle(x, y, 2, bottom - y);
        if (edges & EDGE_RIGHT)
            dc.DrawRectangle(right - 2, y, 2, bottom - y);
        if (edges & EDGE_TOP)
            dc.DrawRectangle(x, y, right - x, 2);
        if (edges & EDGE_BOTTOM)
            dc.DrawRectangle(x, bottom - 2, right - x, 2);
    }
}
