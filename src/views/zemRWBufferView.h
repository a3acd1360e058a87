#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include <wx/dialog.h>
#include <wx/grid.h>
#include <wx/weakref.h>

#include "common/widgets/zemRWBufferImportOptions.h"
#include "report/zemTabPageWnd.h"
#include "views/zemLogReport.h"
#include "views/zemRWBufferViewInterface.h"

class wxCheckBox;
class zemMenu;
class zemRWBuffer;

enum : int
{
    zemID_RW_WRITE = 6000,
    zemID_RW_IMPORT = 6001,
    zemID_RW_EXPORT = 6002,
    zemID_RW_COPY = 6003,
    zemID_RW_PASTE = 6004,
    zemID_RW_RAW_CELL = 6005,
};

// The changed cells as (column, row), so that they iterate column by column;
// set when a text or the RAW dialog stored into the cell, cleared by a
// successful write. Kept sparse: a buffer may have millions of cells.
using zemRWChangeFlags = std::set<std::pair<uint32_t, uint32_t>>;

// Draws every cell straight from the buffer, changed cells on pale red.
class zemRWBuffCellRenderer : public wxGridCellRenderer
{
public:
    // The unit's date format is taken at each draw; a null unit draws with format 0.
    zemRWBuffCellRenderer(wxGrid* grid, const zemRWBuffer* buffer, const zemRWChangeFlags* changed, zemUnit* unit);
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override;

    // The background of an unselected cell of an enabled grid.
    static wxColour BackgroundFor(bool changed);
    // What Draw writes into the cell.
    wxString GetShownText(int row, int col) const;

private:
    wxGrid* m_grid;
    const zemRWBuffer* m_buffer;
    const zemRWChangeFlags* m_changed;
    zemUnit* m_unit;
};

// The R/W buffer of a unit in an editable grid: typed cells, the RAW cell
// dialog, clipboard and TSV exchange, writing changed rows back.
class zemRWBufferView : public zemTabPageWnd, public zemRWBufferViewInterface
{
public:
    // Flags: 0x1 no Reload tool, 0x2 no Write tool.
    static constexpr uint32_t FLAG_NO_RELOAD = 0x1;
    static constexpr uint32_t FLAG_NO_WRITE = 0x2;

    zemRWBufferView(zemUnit* unit, int bufferNumber, wxWindow* parent, wxWindowID id = wxID_ANY,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                    const wxString& name = wxPanelNameStr, uint32_t flags = 0);
    ~zemRWBufferView() override;

    bool SetBuffer(zemRWBuffer* buffer) override;
    bool Reload() override;
    void CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame) override;
    void OnToolHook(wxToolBar* toolBar, wxWindow* tabFrame) override;
    // The cached report while it serves the current purpose; it stays the view's.
    zemReport* BuildReport() override;
    // Edits not written to the unit are asked for before the view goes: at
    // Close Tab, at Exit and at its window's close box.
    bool ConfirmDiscard() override;
    void CloseView(wxCloseEvent& event) override;
    static wxString DiscardQuestion();

    void RebuildGrid();
    void WriteToUnit(wxCommandEvent& event);
    // Write stays enabled; for a user who may not write buffers its tip and
    // its press say which right is missing.
    void OnUpdateWrite(wxUpdateUIEvent& event);
    // Whether the cells take edits: a view that writes to its unit takes
    // none from a user who may not write buffers, as they could never be
    // written. With `tell` the user is told why not.
    bool MayEdit(bool tell) const;

    wxString GetCellText(int row, int col) const;
    // Stores a text into the cell; the grid shows the cell's value afterwards
    // whether or not it was stored.
    bool SetCellFromText(int row, int col, const wxString& text);
    bool IsCellChanged(int row, int col) const;
    bool AnyCellChanged() const;
    void MarkCellChanged(int row, int col);

    // Copy and paste through the clipboard; the copied text is returned too.
    wxString CopySelectedCells();
    // The grid's context menu for the selection and cursor as they are now.
    void BuildContextMenu(zemMenu& menu);
    void PasteText(const wxString& text);
    bool ExportTSVTo(const wxString& path);
    void ImportTSVFrom(const wxString& path, bool skipFirstRow, bool skipFirstColumn);

    // The rows and columns the grid shows: never more cells than the buffer
    // holds bytes, and no more columns than it describes.
    static void ShownSize(const zemRWBuffer* buffer, int& rows, int& cols);
    // Column widths from the labels and a sample of rows, as the log view sizes its own.
    void SizeColumns();
    static constexpr unsigned kWidthSampleRows = 200;
    static constexpr unsigned kMeasuredCells = 20000;
    static constexpr unsigned kSizedColumns = 256;

    wxGrid* GetGrid() const { return m_grid; }
    const zemRWBuffer* GetBuffer() const { return m_buffer; }
    uint16_t GetBufferNumber() const { return m_bufferNumber; }

private:
    void DropReport();
    void OnCellRightClick(wxGridEvent& event);
    void OnCopySelectedCells(wxCommandEvent& event);
    void OnPasteAtCellCursor(wxCommandEvent& event);
    void OnViewEditRawCell(wxCommandEvent& event);
    void OnExportTSV(wxCommandEvent& event);
    void OnImportTSV(wxCommandEvent& event);
    void OnEditorShown(wxGridEvent& event);
    // Paste and import leave RAW cells alone: their text form keeps only the
    // bytes up to the first zero, so storing it back would lose the rest.
    bool StoreExchanged(int row, int col, const wxString& text);

    // The unit window destroys a page's children before the page.
    wxWeakRef<wxGrid> m_grid;
    zemRWBuffer* m_buffer = nullptr;
    zemRWChangeFlags m_changed;
    zemReport* m_report = nullptr;
    uint16_t m_bufferNumber;
    uint32_t m_flags;
};
