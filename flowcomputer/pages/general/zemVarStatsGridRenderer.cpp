/*
 * Paints grid cells from the page's list of statistic items, with the grid row as the index into
 * that list. Draw fills the background, then picks text or period boxes by column, and finishes
 * with a separator line. Colours and texts come from the shared rules, and one HTML helper, set up
 * anew for each cell, renders all text.
 */
#include "pages/general/zemVarStatsGridRenderer.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include "common/html/zemHtmlHelper.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "pages/general/zemCustomStatsPage.h"
#include "setup/zemCustomStatsRules.h"
#include "unit/zemFlowComputer.h"

// The id manager is taken once, here, so the page must already have its unit. Without a manager no
// id counts as defined: inputs read "None" and no box is filled. Grid and page are borrowed, not
// owned.
zemVarStatsGridRenderer::zemVarStatsGridRenderer(wxGrid* grid, zemCustomStatsPage* page)
    : m_grid(grid), m_page(page), m_ids(page && page->GetUnit() ? page->GetUnit()->GetIdManager() : nullptr),
      m_text(std::make_unique<zemHtmlHelper>())
{
    m_text->SetWrap(false);
}

// Defined here, where zemHtmlHelper is a complete type, since the unique_ptr must be able to
// delete it.
zemVarStatsGridRenderer::~zemVarStatsGridRenderer() = default;

wxGridCellRenderer* zemVarStatsGridRenderer::Clone() const
{
    // The copy shares the grid and page but gets a text helper of its own.
    return new zemVarStatsGridRenderer(m_grid, m_page);
}

wxSize zemVarStatsGridRenderer::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int)
{
    return wxSize(50, 50);
}

void zemVarStatsGridRenderer::Draw(wxGrid& grid, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col, bool)
{
    // The grid may ask for rows beyond the item list; those cells are left unpainted.
    if (row < 0 || col < 0 || !m_page || size_t(row) >= m_page->GetItems().size())
        return;
    const zemCustomStatItem& item = m_page->GetItems()[size_t(row)];
    const zemCustomStatsRules::CellColours colours = zemCustomStatsRules::ColoursFor(
        row, m_page->IsSelected(row), wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));

    wxDCClipper clip(dc, rect);
    const int cx = rect.x + 2, cy = rect.y + 2, cw = rect.width - 2, ch = rect.height - 3;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(grid.IsEnabled() ? colours.background : wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT)));
    dc.DrawRectangle(rect);

    m_text->SetAlignment(col <= 1 ? 0 : 0x900);
    m_text->SetMargins(true, ch, 4);
    m_text->SetColour(colours.text);
    m_text->SetWrap(false);
    dc.SetPen(wxPen(colours.line, 1));

    // The manager is tested first because GetId needs a reference to it.
    auto defined = [&](const zemIdReference& ref) { return m_ids && !zemIdType::IsEmptyId(ref.GetId(*m_ids)); };
    if (col == 0)
    {
        m_text->SetText(defined(item.input) ? item.input.GetId(*m_ids)->GetFullName() : zemTranslate("None"));
        m_text->Draw(dc, cx, cy, cw);
    }
    else if (col == 1)
    {
        m_text->SetText(zemCustomStatsRules::DiscardText(item.discard, wxString()));
        m_text->Draw(dc, cx, cy, cw);
    }
    else if (col <= 5)
    {
        // Columns 2 to 5 stand for statistics 0 to 3.
        const int statistic = col - 2;
        // A cell 102 wide has cw 100, so with five periods bw is 20. Boxes start 20 apart and are
        // 19 wide, leaving a one-pixel gap.
        const int bw = cw / zemCustomStatItem::PERIODS;
        for (int p = 0; p < zemCustomStatItem::PERIODS; ++p)
        {
            if (!defined(item.outputs[size_t(zemCustomStatItem::OutputIndex(p, statistic))]))
                continue;
            dc.SetBrush(wxBrush(colours.periods[p]));
            dc.DrawRectangle(cx + p * bw, cy, bw - 1, ch);
        }
        m_text->SetColour(colours.letters);
        // Letters are drawn for every period, also where the box was skipped, and after the boxes
        // so that the fill does not cover them.
        for (int p = 0; p < zemCustomStatItem::PERIODS; ++p)
        {
            m_text->SetText(wxString("<sup>") + zemCustomStatsRules::PeriodAt(p).letter);
            m_text->Draw(dc, cx + 2 + p * bw, cy + 2, bw - 4);
        }
    }
    // Drawn after the background, which would otherwise paint over this one-pixel line along the
    // top edge.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colours.line));
    dc.DrawRectangle(rect.x, rect.y, rect.width, 1);
}
