#pragma once

#include <memory>

#include <wx/grid.h>

class zemCustomStatsPage;
class zemFCIdManager;
class zemHtmlHelper;

// Draws every cell of the custom statistics grid straight onto the grid's
// drawing context: the input's name, the discard rule, and per statistic
// five period boxes filled where the item has an output.
class zemVarStatsGridRenderer : public wxGridCellRenderer
{
public:
    zemVarStatsGridRenderer(wxGrid* grid, zemCustomStatsPage* page);
    ~zemVarStatsGridRenderer() override;

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override;

private:
    wxGrid* m_grid;
    zemCustomStatsPage* m_page;
    zemFCIdManager* m_ids;
    std::unique_ptr<zemHtmlHelper> m_text;
};
