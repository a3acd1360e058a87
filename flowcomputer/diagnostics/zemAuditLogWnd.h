#pragma once

#include <cstdint>
#include <vector>

#include <wx/bitmap.h>
#include <wx/grid.h>

#include "report/zemTabPageWnd.h"
#include "unit/zemAuditRecord.h"

class zemAuditLogCellRenderer;
class zemFlowComputer;
class zemReport;

// The unit's audit log as a tab: one row per record (time, text, expand
// icon); a value change, a user text or attached values expand in place.
// Records come from the unit (Reload) or from an SD card (flags bit 0, then
// there is no Reload). The window owns its records.
class zemAuditLogWnd : public zemTabPageWnd, public zemAuditRecordView
{
public:
    static constexpr int ID_GRID = 6000;
    static constexpr int FLAG_FROM_CARD = 1;
    static constexpr int ICON_COLUMN_WIDTH = 20;
    static constexpr int MIN_TEXT_COLUMN_WIDTH = 280;

    struct RowState
    {
        uint8_t selected = 0;
        uint8_t expanded = 0;
    };

    // Builds the window with an empty grid; reads nothing.
    zemAuditLogWnd(zemFlowComputer* unit, wxWindow* parent, int flags);
    ~zemAuditLogWnd() override;

    void CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame) override;
    // Reads the whole log; false keeps what the window shows.
    bool Reload() override;
    // Built on first use after each rebuild; it stays the window's.
    zemReport* BuildReport() override;
    // Replaces the records and rebuilds the grid.
    void ShowRecords(zemAuditLogRecords&& records) override;

    // Rebuilds the grid from the record list; selection and expansion go.
    void UpdateGrid();
    void SelectRow(int row, bool redraw);
    void ToggleRow(int row);
    int GetExpandedRowHeight(int row) const;
    void ResizeColumns();
    void RepaintVisibleCells();
    void RefreshCell(int row, int col);

    zemFlowComputer* GetUnit() const { return m_unit; }
    int GetFlags() const { return m_flags; }
    zemAuditLogRecords& GetRecords() { return m_records; }
    const std::vector<RowState>& GetRowStates() const { return m_rows; }
    int GetSelectedRow() const { return m_selected; }
    int GetLineHeight() const { return m_lineHeight; }
    int GetValueRowHeight() const { return m_valueRowHeight; }
    int GetTimeColumnWidth() const { return m_timeWidth; }
    const wxBitmap& GetIcon(bool selected, bool expanded) const;
    wxGrid* GetGrid() const { return m_grid; }
    zemAuditLogCellRenderer* GetRenderer() const { return m_renderer; }

    // Window-free rules of the layout.
    static int ExpandedRowHeight(const zemAuditRecord& record, int defaultHeight, int lineHeight, int valueRowHeight);
    // Width of the text column; at the minimum the grid keeps its horizontal scrollbar.
    static int TextColumnWidth(int clientWidth, int timeWidth);
    // Whether a click (both in the same coordinates as the cell) hits the expand icon.
    static bool IsOnExpandIcon(const wxRect& cell, const wxPoint& click, int column);
    // The report of the records, in the unit's date and time format.
    static zemReport* MakeReport(const zemAuditLogRecords& records, unsigned char format);

protected:
    bool ReloadLog(bool powerLog);

private:
    // The grid's size for the window's client size.
    wxSize GridSize(const wxSize& client) const;
    void OnSize(wxSizeEvent& event);
    void OnCellLeftClick(wxGridEvent& event);
    void OnCellLeftDClick(wxGridEvent& event);
    void OnSelectCell(wxGridEvent& event);
    void DropReport();
    unsigned char DateTimeFormat() const;

    zemFlowComputer* m_unit;
    int m_flags;
    zemAuditLogRecords m_records;
    std::vector<RowState> m_rows;
    int m_selected = -1;
    int m_timeWidth = 150;
    int m_lineHeight = 16;
    int m_valueRowHeight = 16;
    wxBitmap m_icons[4]; // collapsed selected, collapsed, expanded selected, expanded
    wxSize m_lastSize{-1, -1};
    wxGrid* m_grid = nullptr;
    zemAuditLogCellRenderer* m_renderer = nullptr;
    zemReport* m_report = nullptr;
};

// The power log: the same window over the unit's power log.
class zemPowerLogWnd : public zemAuditLogWnd
{
public:
    zemPowerLogWnd(zemFlowComputer* unit, wxWindow* parent, int flags) : zemAuditLogWnd(unit, parent, flags) {}
    bool Reload() override;
};
