#pragma once

#include <functional>
#include <vector>

#include <wx/dialog.h>

#include "customcalc/zemCustomCalcCell.h"
#include "ids/zemIdType.h"
#include "ui/controls/zemCodedChoice.h"
#include "ui/controls/zemLimitedTextCtrl.h"

class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;
class wxTreeEvent;
class zemCustomCalcSheet;
class zemFlowComputer;
class zemIDList;
class zemLogBlock;

// Sets a sheet's block highlight: row, column, row count, column count, redraw.
using zemCustomCalcHighlight = std::function<void(int, int, int, int, bool)>;

// "Log Data Block Configuration": which of a log's ids become the block's
// columns and in which order, the records shown and how they are retrieved.
// Edits the record it is given; the caller applies it only after OK.
class zemCustomCalcLogSetupDlg : public wxDialog
{
public:
    enum
    {
        ID_MOVE_UP = 6000,
        ID_MOVE_DOWN = 6001,
        ID_RETRIEVAL_MODE = 6002,
        ID_COLUMN_LIST = 6003,
        ID_RECORDS = 6004,
        ID_IDENTIFIER_COLUMN = 6005,
    };

    // None of the arguments is owned; `sheet` gives the cells the overwrite
    // question reads, `blockIndex` is -1 for a block not on the sheet yet.
    zemCustomCalcLogSetupDlg(wxWindow* parent, const zemCustomCalcSheet& sheet, zemCustomCalcHighlight highlight,
                             zemFlowComputer* unit, const zemLogBlock& logSetup, zemCustomCalcLogBlock& block,
                             int blockIndex);
    ~zemCustomCalcLogSetupDlg() override;

    // The checks and the writes of OK; false keeps the dialog open.
    bool ValidateAndStore();
    void UpdateBlockSize();

    zemIDList* GetColumnList() const { return m_columns; }
    wxChoice* GetOrderChoice() const { return m_order; }
    wxChoice* GetModeChoice() const { return m_mode; }
    wxChoice* GetCountChoice() const { return m_count; }
    wxChoice* GetSecondChoice() const { return m_second; }
    wxChoice* GetThirdChoice() const { return m_third; }
    wxTextCtrl* GetRecordsField() const { return m_records; }
    wxTextCtrl* GetFrequencyField() const { return m_frequency; }
    wxTextCtrl* GetLogRecordsField() const { return m_logRecords; }
    wxCheckBox* GetIdentifierBox() const { return m_identifier; }
    wxStaticText* GetUnitLabel() const { return m_unitLabel; }
    wxStaticText* GetSecondCaption() const { return m_secondCaption; }
    wxStaticText* GetThirdCaption() const { return m_thirdCaption; }
    wxStaticText* GetStartCaption() const { return m_startCaption; }
    wxStaticText* GetHelpText() const { return m_help; }
    wxString GetOnChangeText() const;

private:
    void CreateControls();
    void LoadValues();
    void ApplyRetrievalMode(uint32_t mode);
    void FillStartLists(const wxString& unitLabel, int periodsBack, uint32_t mode);
    size_t TickedCount() const;
    void ReadRecords();

    void OnOK(wxCommandEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);
    void OnRetrievalModeSelected(wxCommandEvent& event);
    void OnIdTickClicked(wxTreeEvent& event);
    void OnIdentifierColumnClicked(wxCommandEvent& event);
    void OnRecordsKillFocus(wxFocusEvent& event);

    const zemCustomCalcSheet& m_sheet;
    zemCustomCalcHighlight m_highlight;
    zemFlowComputer* m_unit;
    const zemLogBlock& m_log;
    zemCustomCalcLogBlock& m_block;
    int m_blockIndex;
    std::vector<zemIdReference> m_workIds;
    std::vector<bool> m_workTicks;
    // The block's columns as it was given, which OK keeps where they still hold.
    std::vector<uint16_t> m_givenIds;

    zemIDList* m_columns = nullptr;
    zemCodedDialogChoice* m_order = nullptr;
    zemCodedDialogChoice* m_mode = nullptr;
    zemCodedDialogChoice* m_count = nullptr;
    zemCodedDialogChoice* m_second = nullptr;
    zemCodedDialogChoice* m_third = nullptr;
    zemLimitedTextCtrl* m_records = nullptr;
    wxTextCtrl* m_frequency = nullptr;
    wxTextCtrl* m_logRecords = nullptr;
    wxWindow* m_onChange = nullptr;
    zemKeptCheckBox* m_identifier = nullptr;
    wxStaticText* m_startCaption = nullptr;
    wxStaticText* m_unitLabel = nullptr;
    wxStaticText* m_secondCaption = nullptr;
    wxStaticText* m_thirdCaption = nullptr;
    wxStaticText* m_help = nullptr;

    wxDECLARE_EVENT_TABLE();
};
