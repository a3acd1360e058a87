#pragma once

#include <cstdint>
#include <vector>

#include "pages/zemPrintedPage.h"
#include "ui/controls/zemCodedChoice.h"
#include "ui/statusbits/zemAlarmBitPicker.h"

class wxCheckBox;
class wxCommandEvent;
class wxFlexGridSizer;
class zemDigitalOutput;
class zemDigitalOutputAlarm;
class zemIDComboBox;

// "Digital Output" of the Hardware folder: what drives the output (nothing,
// alarm bits or a counter id) and whether it is inverted.
class zemDigitalOutputPage : public zemPrintedPage
{
public:
    static constexpr int ID_TYPE = 6001;
    // {mode, invert allowed} of one Type entry.
    struct TypeEntry
    {
        uint8_t mode;
        uint8_t invertAllowed;
    };

    static zemBasePage* Create() { return new zemDigitalOutputPage(); }
    zemDigitalOutputPage();
    ~zemDigitalOutputPage() override;

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    // Rebuilds the lower part for the chosen type from the output's data.
    void OnTypeSelected(wxCommandEvent& event);

    zemCodedChoice* GetTypeChoice() const { return m_type; }
    wxCheckBox* GetInvertBox() const { return m_invert; }
    zemIDComboBox* GetIdChooser() const { return m_id; }
    zemAlarmBitPicker* GetAlarmPicker() const { return m_alarms; }

private:
    // The output of the setup's HARD block, looked up at every use.
    zemDigitalOutput* Output();
    void FillTypeList();
    void SelectMode(uint8_t mode);
    // The entry of the Type choice's mode; a mode the list lacks allows Invert too.
    TypeEntry SelectedEntry() const;
    // The Type choice shows a mode the page cannot edit: its id and alarms stay.
    bool ShowsKeptMode() const { return m_type && m_type->ShowsKeptCode(); }
    void LoadModeControls();
    void CommitAndRefresh();
    // The type, its panel and the invert box from the output.
    void Reload();

    zemCodedChoice* m_type = nullptr;
    wxCheckBox* m_invert = nullptr;
    wxFlexGridSizer* m_outer = nullptr;
    wxFlexGridSizer* m_panel = nullptr;
    zemIDComboBox* m_id = nullptr;
    zemAlarmBitPicker* m_alarms = nullptr;
};
