#pragma once

#include <cstdint>
#include <functional>

#include <wx/grid.h>

#include "pages/logging/zemBufferRules.h"
#include "pages/zemPrintedPage.h"
#include "ui/setupwindow/zemPageView.h"

class wxCheckBox;
class wxComboBox;
class wxMenu;
class wxStaticText;
class wxTextCtrl;
class zemSetupData;

// The "R/W Buffers" page: one of the 40 buffer definitions at a time, its
// 'RWBF' block present exactly while "Enable buffer" is checked. The
// columns live in a window-free list that the grid only shows; a store
// moves what sheets hold of them with them. What is shown of a buffer that
// is not enabled is kept as the page's view, never stored, until it is.
class zemBuffersPage : public zemPrintedPage, public zemPageViewKeeper
{
public:
    enum
    {
        ID_NUMBER = 0,
        ID_COLUMNS = 1,
        ID_ROWS = 3,
        ID_TYPE = 4,
        ID_TIME_INDEX = 5,
        ID_GRID = 6,
        ID_ENABLE = 7,
        ID_TYPE_MENU_FIRST = 9, // + the type code, to 17
        ID_ADD = 18,
        ID_DELETE = 19,
        ID_UP = 20,
        ID_DOWN = 21,
    };
    enum GridColumn
    {
        COL_NAME,
        COL_UNITS,
        COL_SIZE,
        COL_TYPE,
    };
    static zemBasePage* Create() { return new zemBuffersPage(); }

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    bool Validate() override;
    void SetReadOnly(bool readOnly) override;
    void Print(zemReport* report, wxProgressDialog* progress) override;
    void DoLayout() override;
    wxString SaveView() override;
    void RestoreView(const wxString& view) override;

    // Bytes of every buffer of the kind, the one on the page included when
    // it is enabled and of that kind.
    uint64_t GetTotalMemory(bool ram) const;
    void UpdateTotals();
    // A click on a grid row with the modifier keys then held.
    void SelectRow(int row, bool redraw, bool ctrl, bool shift);
    void ShowTypeMenu(int row, int column);
    void RedrawGrid();
    // Shows the number's buffer after storing the one shown; false (and
    // the old number stays) when that one fails its checks.
    bool SwitchTo(int number);

    // How the type menu is shown; tests answer it without a popup.
    void SetMenuPresenter(std::function<void(wxMenu&, const wxPoint&)> presenter)
    {
        m_presentMenu = std::move(presenter);
    }

    int GetCurrentNumber() const { return m_number; }
    // The setup's block of the shown number, looked up; null when it has none.
    zemBuffersBlock* GetCurrentBlock() { return FindBlock(m_number); }
    zemBufferColumnList& GetColumnList() { return m_columns; }
    const zemBufferColumnList& GetColumnList() const { return m_columns; }
    wxComboBox* GetNumberList() const { return m_numberList; }
    wxComboBox* GetTypeList() const { return m_typeList; }
    wxComboBox* GetRowsList() const { return m_rowsList; }
    wxComboBox* GetColumnsList() const { return m_columnsList; }
    wxTextCtrl* GetNameField() const { return m_name; }
    wxTextCtrl* GetReadField() const { return m_read; }
    wxTextCtrl* GetWriteField() const { return m_write; }
    wxCheckBox* GetEnableBox() const { return m_enable; }
    wxCheckBox* GetTimeIndexBox() const { return m_timeIndex; }
    wxStaticText* GetSdTotalLabel() const { return m_sdTotal; }
    wxStaticText* GetRamTotalLabel() const { return m_ramTotal; }
    wxGrid* GetGrid() const { return m_grid; }

private:
    zemSetupData* Setup();
    zemBuffersBlock* FindBlock(int number);
    zemBufferForm ReadForm() const;
    // What the number shows without a block: its draft, else a new block's values.
    zemBufferForm UnstoredForm(zemSetupData& setup, bool& fixedTexts) const;
    // The shown buffer, when it is not enabled, becomes its number's draft.
    void KeepDraft();
    // The sheets' places in the stored columns follow the list's edits.
    void FollowColumns(zemSetupData& setup, const zemBuffersBlock& stored, const zemBufferForm& form);
    // The checks, then the block: nothing is written unless all pass.
    bool StoreShown();
    void ShowCheckMessage(zemBufferCheck check);
    void ShowCount(wxComboBox* list, uint32_t value);
    // Rows, texts and read-only cells of the grid from the column list.
    void SyncGrid();
    void ColumnsChanged();

    void OnBufferNumber(wxCommandEvent& event);
    void OnBufferType(wxCommandEvent& event);
    void OnRowsText(wxCommandEvent& event);
    void OnEnableBuffer(wxCommandEvent& event);
    void OnColumnsCount(wxCommandEvent& event);
    void OnTimeIndexColumns(wxCommandEvent& event);
    void OnAddColumn(wxCommandEvent& event);
    void OnDeleteColumns(wxCommandEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);
    void OnTypeMenu(wxCommandEvent& event);
    void OnCellClick(wxGridEvent& event);
    void OnCellDoubleClick(wxGridEvent& event);
    void OnSelectCell(wxGridEvent& event);
    void OnCellChanged(wxGridEvent& event);

    // The shown buffer's block is looked up at every use: a read of the
    // setup replaces blocks.
    int m_number = 0;
    zemBufferColumnList m_columns;
    // The list's loaded places are those of a stored block of this name.
    bool m_fromBlock = false;
    wxString m_storedName;
    std::map<int, zemBufferDraft> m_drafts;
    bool m_inClick = false;
    bool m_syncing = false;
    std::function<void(wxMenu&, const wxPoint&)> m_presentMenu;

    wxComboBox* m_numberList = nullptr;
    wxComboBox* m_typeList = nullptr;
    wxComboBox* m_rowsList = nullptr;
    wxComboBox* m_columnsList = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_read = nullptr;
    wxTextCtrl* m_write = nullptr;
    wxCheckBox* m_enable = nullptr;
    wxCheckBox* m_timeIndex = nullptr;
    wxStaticText* m_sdTotal = nullptr;
    wxStaticText* m_ramTotal = nullptr;
    wxGrid* m_grid = nullptr;
};

// Draws a cell of the column grid from the page's list: alternating greys,
// tinted towards the highlight colour for rows of the page's selection.
class zemRWCOLListCellRenderer : public wxGridCellRenderer
{
public:
    explicit zemRWCOLListCellRenderer(zemBuffersPage* page) : m_page(page) {}

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int) override { return wxSize(50, 50); }
    wxGridCellRenderer* Clone() const override { return new zemRWCOLListCellRenderer(m_page); }

    // The three colours a cell is drawn in.
    struct Colours
    {
        wxColour background, text, line;
    };
    static Colours CellColours(int row, bool selected, bool cursor, const wxColour& highlight);

private:
    zemBuffersPage* m_page;
    wxBitmap m_arrow;
};
