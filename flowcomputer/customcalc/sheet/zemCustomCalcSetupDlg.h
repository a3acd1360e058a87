#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <wx/dialog.h>

#include "customcalc/sheet/rules/zemCustomCalcSettingsRules.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"
#include "ui/controls/zemCodedChoice.h"

class wxBoxSizer;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;
class zemCustomCalcBlock;
class zemCustomCalcSheet;
class zemFCIdManager;
class zemIDComboBox;
class zemIntervalControl;

// "Custom Calculation Page Settings": when a sheet runs, whether its
// formulas guard against invalid values, and its password. Works on a copy
// of the settings; the block changes only when OK passes the checks.
class zemCustomCalcSetupDlg : public wxDialog
{
public:
    enum
    {
        ID_INTERVAL = 6001,
        ID_ID_CHOOSER = 6002,
        ID_RUN_TYPE = 6003,
        ID_VALUE_OR_ID = 6004,
        ID_CONDITION = 6005,
        ID_ENABLE_PASSWORD = 6006,
        ID_SET_PASSWORD = 6007,
    };

    // `ids` fills the id choosers; the block is the caller's and outlives the
    // dialog.
    zemCustomCalcSetupDlg(wxWindow* parent, zemFCIdManager* ids, zemCustomCalcBlock& block);
    ~zemCustomCalcSetupDlg() override;

    // The Setup button's run: the dialog over `parent`, modal; afterwards,
    // whatever the answer, the sheet's formulas follow the block's
    // invalid-value setting. `sheet` may be null. Returns the dialog's answer.
    static int Run(wxWindow* parent, zemFCIdManager* ids, zemCustomCalcBlock& block, zemCustomCalcSheet* sheet);

    static wxString GetFrequencyText(uint32_t interval, uint32_t option)
    {
        return zemCustomCalcSettingsRules::GetFrequencyText(interval, option);
    }

    // OK's checks and the write; false keeps the dialog open after a message.
    bool TransferDataFromWindow() override;

    const zemCustomCalcSettingsModel& GetModel() const { return *m_model; }
    wxChoice* GetRunTypeChoice() const { return m_runType; }
    zemIntervalControl* GetIntervalControl() const { return m_interval; }
    zemIDComboBox* GetEventIdChooser() const { return m_eventId; }
    zemIDComboBox* GetComparisonIdChooser() const { return m_comparisonId; }
    wxChoice* GetConditionChoice() const { return m_condition; }
    wxChoice* GetValueOrIdChoice() const { return m_valueOrId; }
    wxTextCtrl* GetValueField() const { return m_value; }
    wxChoice* GetRunModeChoice() const { return m_runMode; }
    wxCheckBox* GetCheckInvalids() const { return m_checkInvalids; }
    wxCheckBox* GetEnablePassword() const { return m_enablePassword; }
    wxCheckBox* GetSetPassword() const { return m_setPassword; }
    wxTextCtrl* GetPasswordField() const { return m_password; }
    wxTextCtrl* GetPasswordAgainField() const { return m_passwordAgain; }

    // The list handlers, callable as if the user had chosen.
    void OnRunTypeSelected(wxCommandEvent& event);
    void OnValueOrIdSelected(wxCommandEvent& event);
    void OnConditionSelected(wxCommandEvent& event);
    void OnSetResetPassword(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

private:
    void BuildFrequencyRow();
    void BuildEventRows();
    void RemoveRunRows();
    zemCustomCalcEventRow ReadEventRow() const;
    void ApplyConditionRule();
    void ApplyValueOrIdRule();
    void SelectId(zemIDComboBox* chooser, const zemIdReference& ref);
    void FitToContent();

    zemFCIdManager* m_ids;
    zemCustomCalcBlock& m_block;
    std::unique_ptr<zemCustomCalcSettingsModel> m_model;

    zemCodedDialogChoice* m_runType = nullptr;
    wxBoxSizer* m_runArea = nullptr;
    // Frequency row.
    zemIntervalControl* m_interval = nullptr;
    // Event rows; the value field and the second chooser share one place.
    wxBoxSizer* m_eventRow2 = nullptr;
    zemIDComboBox* m_eventId = nullptr;
    zemCodedDialogChoice* m_condition = nullptr;
    zemCodedDialogChoice* m_valueOrId = nullptr;
    wxTextCtrl* m_value = nullptr;
    zemIDComboBox* m_comparisonId = nullptr;
    zemCodedDialogChoice* m_runMode = nullptr;

    zemKeptCheckBox* m_checkInvalids = nullptr;
    wxCheckBox* m_enablePassword = nullptr;
    wxCheckBox* m_setPassword = nullptr;
    wxTextCtrl* m_password = nullptr;
    wxTextCtrl* m_passwordAgain = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// The password question of a protected sheet, for showing it or for
// printing it: asks until the right password or Cancel. A window handed in
// (the print run's progress window) is hidden while the question shows and
// shown again afterwards; it stays alive, the print run still updates it.
class zemCustomCalcPasswordPrompt
{
public:
    static bool Ask(wxWindow* parent, const zemCustomCalcBlock& sheet, bool forPrinting, wxWindow* windowToHide);
    // The digest check alone: MD5 of the text's UTF-16LE units.
    static bool Matches(const zemCustomCalcBlock& sheet, const wxString& password);
};

// The print question as a page without state of its own answers it: the
// prompt over `parent`. `onSheet` hears of each protected sheet before it is
// asked.
class zemCustomCalcPromptGate : public zemCustomCalcSheetQuestions
{
public:
    explicit zemCustomCalcPromptGate(wxWindow* parent, std::function<void(size_t)> onSheet = {})
        : m_parent(parent), m_onSheet(std::move(onSheet))
    {
    }
    bool AllowPrinting(size_t index, const zemCustomCalcBlock& sheet, wxWindow* progress) override;

private:
    wxWindow* m_parent;
    std::function<void(size_t)> m_onSheet;
};
