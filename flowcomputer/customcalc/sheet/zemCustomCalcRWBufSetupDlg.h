/*
 * Declares a dialog that keeps plain working values, from the buffer number to the column list,
 * beside the controls that show them and the caller's block. List, tick box and button commands
 * arrive in the On... handlers, while the two row fields have handlers for losing the focus.
 * ValidateAndStore and UpdateBlockSize are public, so they can be called without a window event.
 * The sheet and the block are held by reference, so both must outlive the dialog.
 */
#pragma once

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

#include "customcalc/sheet/zemCustomCalcLogSetupDlg.h"

class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;
class wxTreeEvent;
class zemBuffersBlock;

// "RW Buffer Block Configuration": the buffer, its columns and their order,
// the rows, the index lines and the layout of an RW-buffer block. Edits the
// record it is given; the caller applies it only after OK.
class zemCustomCalcRWBufSetupDlg : public wxDialog
{
public:
    // Starts at 6000, just above wxID_HIGHEST (5999), so none of these can collide with a stock id
    // such as wxID_OK.
    enum
    {
        ID_MOVE_UP = 6000,
        ID_MOVE_DOWN = 6001,
        ID_COLUMN_LIST = 6002,
        ID_BUFFER = 6003,
        ID_ALL_ROWS = 6004,
        ID_ROW_INDEX_COLUMN = 6005,
        ID_COLUMN_INDEX_ROW = 6006,
        ID_FIRST_ROW = 6007,
        ID_ROWS = 6008,
        ID_LAYOUT = 6009,
        ID_CLEAR_COLUMNS = 6010,
    };

    // None of the arguments is owned; `blockIndex` is -1 for a new block.
    zemCustomCalcRWBufSetupDlg(wxWindow* parent, const zemCustomCalcSheet& sheet, zemCustomCalcHighlight highlight,
                               zemFlowComputer* unit, zemCustomCalcRWBufBlock& block, int blockIndex);
    ~zemCustomCalcRWBufSetupDlg() override;

    bool ValidateAndStore();
    void UpdateBlockSize();

    wxChoice* GetBufferChoice() const { return m_buffer; }
    zemIDList* GetColumnList() const { return m_columns; }
    wxStaticText* GetBufferRowsLabel() const { return m_bufferRowsLabel; }
    wxCheckBox* GetAllRowsBox() const { return m_allRowsBox; }
    wxCheckBox* GetRowIndexBox() const { return m_rowIndexBox; }
    wxCheckBox* GetColumnIndexBox() const { return m_columnIndexBox; }
    wxTextCtrl* GetFirstRowField() const { return m_firstRowField; }
    wxTextCtrl* GetRowsField() const { return m_rowsField; }
    wxChoice* GetLayoutChoice() const { return m_layoutChoice; }

private:
    void CreateControls();
    void LoadValues();
    zemBuffersBlock* FindBuffer(uint16_t number) const;
    zemCustomCalcRWBufBlock WorkingBlock() const;
    void ReadFirstRow();
    void ReadRows();

    void OnOK(wxCommandEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);
    void OnBufferSelected(wxCommandEvent& event);
    void OnColumnTickClicked(wxTreeEvent& event);
    void OnAllRowsClicked(wxCommandEvent& event);
    void OnRowIndexColumnClicked(wxCommandEvent& event);
    void OnColumnIndexRowClicked(wxCommandEvent& event);
    void OnLayoutSelected(wxCommandEvent& event);
    void OnClearColumns(wxCommandEvent& event);
    // A wxFocusEvent is not a command event, so wxWidgets does not pass it up from a field to its
    // dialog. Handlers with this signature have to be connected on the fields themselves.
    void OnFirstRowKillFocus(wxFocusEvent& event);
    void OnRowsKillFocus(wxFocusEvent& event);
    void ApplyAllRows();
    // With a buffer the setup does not hold, nothing but the buffer can be chosen.
    void EnableSettings(bool enable);

    const zemCustomCalcSheet& m_sheet;
    zemCustomCalcHighlight m_highlight;
    zemFlowComputer* m_unit;
    zemCustomCalcRWBufBlock& m_block;
    int m_blockIndex;
    // Plain pointers: destroying the vector does not delete the buffers.
    std::vector<zemBuffersBlock*> m_buffers;

    uint16_t m_bufferNumber = 0;
    uint8_t m_allRows = 0;
    uint8_t m_rowIndexColumn = 0;
    uint8_t m_columnIndexRow = 0;
    uint8_t m_layout = zemCustomCalcRWBufBlock::LAYOUT_HORIZONTAL;
    // The row numbers are unsigned, so compare before subtracting: 3 - 5 would give 4294967293,
    // not -2.
    uint32_t m_rowCount = 0;
    uint32_t m_firstRow = 0;
    uint32_t m_bufferRows = 0;
    std::vector<uint16_t> m_workColumns;

    zemCodedDialogChoice* m_buffer = nullptr;
    zemIDList* m_columns = nullptr;
    wxStaticText* m_bufferRowsLabel = nullptr;
    zemKeptCheckBox* m_allRowsBox = nullptr;
    zemKeptCheckBox* m_rowIndexBox = nullptr;
    zemKeptCheckBox* m_columnIndexBox = nullptr;
    zemLimitedTextCtrl* m_firstRowField = nullptr;
    zemLimitedTextCtrl* m_rowsField = nullptr;
    zemCodedDialogChoice* m_layoutChoice = nullptr;

    // Keep this last in the class, because the macro changes the access level for whatever follows
    // it.
    wxDECLARE_EVENT_TABLE();
};
