#pragma once

#include <cstdint>

#include <wx/panel.h>

#include "pages/logging/zemLogSlots.h"

class wxCommandEvent;
class wxFlexGridSizer;
class wxStaticText;
class wxTextCtrl;
class zemLimitedTextCtrl;
class zemFlowComputer;
class zemHtmlStaticText;
class zemIDComboBox;
class zemIDList;
class zemIDTree;
class zemIntervalControl;
class zemLoggingPage;
class zemLogSetupList;

// The editor of one data log of the "Data Logs" page, beside the list of
// slots. It works on the page's slot copies; the page writes the blocks.
// An editor whose id list is empty stands for a free slot.
class zemLogSetupPage : public wxPanel
{
public:
    enum
    {
        ID_NAME = 5999,
        ID_SIZE = 6000,
        // The id of the change that a row selection with messages sends.
        ID_SELECTED = 6001,
        ID_CYCLE_TOTAL = 6002,
        ID_INTERVAL = 6003,
        ID_RECORDS = 6004,
        ID_IDS = 6005,
        ID_READ_ACCESS = 6006,
        ID_WRITE_ACCESS = 6007,
        ID_ON_CHANGE = 6008,
    };
    static constexpr int MAX_IDS = 30;
    static constexpr uint16_t DEFAULT_RECORDS = 10;
    static constexpr uint8_t DEFAULT_INTERVAL = 9; // "Hour"

    zemLogSetupPage(zemFlowComputer* unit, zemLoggingPage* page);

    void SetList(zemLogSetupList* list) { m_list = list; }
    // Nothing is loaded; the next SelectLog stores nothing.
    void Reset() { m_current = -1; }
    // Stores the log shown into its slot, then shows `slot` (-1: only
    // stores). Not quiet, the cycle-limit box may be shown.
    void SelectLog(int slot, bool quiet);
    int GetCurrentSlot() const { return m_current; }
    // The page stored and renumbered: the shown log is now in slot `row`.
    void FollowStoredOrder(int row)
    {
        if (m_current != -1)
            m_current = row;
    }

    // The shown log measured against the log memory, from the controls.
    zemLogSizes ComputeSizes() const;
    uint64_t UpdateCycleTotal();
    void UpdateEnableState();
    void SetReadOnly(bool readOnly);
    // The record count and access texts of a shown log, each refused with
    // its own message and the focus in it; a free slot has nothing to check.
    bool ValidateFields();

    zemIDTree* GetTree() const { return m_tree; }
    zemIDList* GetIdList() const { return m_ids; }
    zemLimitedTextCtrl* GetNameField() const { return m_name; }
    wxTextCtrl* GetSizeField() const { return m_size; }
    wxTextCtrl* GetCycleTotalField() const { return m_cycleTotal; }
    wxTextCtrl* GetRecordsField() const { return m_records; }
    wxTextCtrl* GetReadField() const { return m_read; }
    wxTextCtrl* GetWriteField() const { return m_write; }
    zemIntervalControl* GetIntervalControl() const { return m_interval; }
    zemIDComboBox* GetOnChangeChooser() const { return m_onChange; }
    zemHtmlStaticText* GetCycleLabel() const { return m_cycleLabel; }
    wxStaticText* GetBanner() const { return m_banner; }
    uint64_t GetCycleTotal() const { return m_cycleTotal64; }

private:
    void OnValueChanged(wxCommandEvent& event);
    void StoreCurrent();
    void LoadSlot(int slot);
    zemHtmlStaticText* AddRow(wxFlexGridSizer* grid, const wxString& label, wxWindow* control);

    zemFlowComputer* m_unit;
    zemLoggingPage* m_page;
    zemLogSetupList* m_list = nullptr;
    int m_current = -1;
    uint64_t m_cycleTotal64 = 0;
    bool m_readOnly = false;

    zemIDTree* m_tree = nullptr;
    zemIDList* m_ids = nullptr;
    wxTextCtrl* m_read = nullptr;
    wxTextCtrl* m_write = nullptr;
    zemLimitedTextCtrl* m_name = nullptr;
    wxTextCtrl* m_size = nullptr;
    wxTextCtrl* m_cycleTotal = nullptr;
    zemIntervalControl* m_interval = nullptr;
    wxTextCtrl* m_records = nullptr;
    zemIDComboBox* m_onChange = nullptr;
    zemHtmlStaticText* m_cycleLabel = nullptr;
    wxStaticText* m_banner = nullptr;
};
