#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>

#include "common/html/zemHtmlHelper.h"

class zemCustomCalcGrid;

// Draws every cell of a sheet grid from the sheet's records: colours,
// borders, the text as an HTML fragment (values in emulation), the cursor
// frame with its fill handle, the highlight block, reference edges, and the
// notice of a locked sheet. The grid holds the one instance.
class zemCustomCalcCellRenderer : public wxGridCellRenderer
{
public:
    static constexpr int BITMAP_SIZE = 800;

    explicit zemCustomCalcCellRenderer(zemCustomCalcGrid& grid);
    ~zemCustomCalcCellRenderer() override;

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    // The renderer itself: one instance serves every cell.
    wxGridCellRenderer* Clone() const override;

    // Draws one cell with the attributes of cell (0, 0).
    void DrawCell(wxGrid& grid, wxDC& dc, const wxRect& rect, int row, int col, bool isSelected);
    // The locked sheet's plain 3D-light cover over `area` (cells in the
    // grid's unscrolled coordinates), with the notice where the area meets it.
    void DrawCover(wxDC& dc, const wxRect& area);

    // Direct drawing spans the grid's paint of the cells in view, which
    // reads the font override once for all of them.
    void SetDirectDrawing(bool direct);
    bool IsDirectDrawing() const { return m_direct; }

private:
    // Where the locked sheet's two notice lines fall, kept for the font and texts last measured.
    wxRect NoticeArea(wxDC& dc, const wxString& first, const wxString& second);
    void DrawOn(wxDC& dc, int x, int y, int w, int h, int row, int col, bool isSelected);

    zemCustomCalcGrid& m_grid;
    bool m_direct = false;
    std::unique_ptr<zemHtmlHelper> m_html;
    std::unique_ptr<zemHtmlHelper::FontFaceScope> m_paintFace;
    // Made at the first cell drawn through it, and kept selected in m_memory.
    wxBitmap m_bitmap;
    wxMemoryDC m_memory;
    wxRect m_noticeArea;
    wxFont m_noticeFont;
    wxString m_noticeTexts[2];
};
