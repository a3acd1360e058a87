/*
 * Declares the window for calibrating one analog output, which pairs a zemDACCalibration model
 * with the controls that show and edit it. The overrides move values between the calibration
 * thread's maps, the model and the controls, while the private handlers react to the user and pass
 * output and write requests to the dialog.
 */
#pragma once

#include "diagnostics/zemCalibrationPage.h"
#include "diagnostics/zemDACCalibration.h"

class wxButton;
class wxStaticBitmap;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;
class zemAnalogueOutput;
class zemUpDownControl;

// The "Analog Output" tab: drives the 4-20 mA output with raw DAC values,
// calibrates its 4 mA and 20 mA points and writes them. The rules are
// zemDACCalibration's; this window moves them in and out.
class zemDACCalibrationPage : public zemCalibrationPage
{
public:
    // The ids link the constructor's windows to their handlers and let EnableButton find a button,
    // so they must stay distinct within the page.
    enum : int
    {
        ID_SET_4MA = 6000,
        ID_SET_20MA = 6001,
        ID_4MA_VALUE = 6002,
        ID_20MA_VALUE = 6003,
        ID_START = 6004,
        ID_DEFAULT = 6005,
        ID_DISCARD = 6006,
        ID_WRITE = 6007,
        ID_STOP = 6008,
    };

    zemDACCalibrationPage(zemAnalogueOutput* output, int index, zemFlowComputer* unit, zemCalibrationDlg* dialog,
                          wxWindow* parent);

    // This and the three overrides below accept a null thread and then work without a map.
    void UpdateActiveValues(zemCalibrationThread* thread) override;
    void LoadPresetValues(zemCalibrationThread* thread) override;
    bool StorePresetValues(zemCalibrationThread* thread) override;
    void SetDefaultPresetValues(zemCalibrationThread* thread) override;
    wxString GetTitle() override;
    void MarkUnitMayHold(bool mayHold) override;

    // Read-only access to the model: changes go through the page, which keeps the controls in
    // step.
    const zemDACCalibration& GetModel() const { return m_model; }
    zemUpDownControl* Get4mAControl() const { return m_control4; }
    zemUpDownControl* Get20mAControl() const { return m_control20; }
    wxTextCtrl* GetOutputField() const { return m_outputField; }
    // This and GetScaleField return null when the user lacked the service right as the page was
    // built.
    wxTextCtrl* GetOffsetField() const { return m_offsetField; }
    wxTextCtrl* GetScaleField() const { return m_scaleField; }
    wxStaticText* GetStatusLabel() const { return m_statusText; }

private:
    void ShowConstants();
    void ShowStatus();
    void OnSet4mA(wxCommandEvent& event);
    void OnSet20mA(wxCommandEvent& event);
    void On4mAValueChanged(wxCommandEvent& event);
    void On20mAValueChanged(wxCommandEvent& event);
    void OnStartCalibrate(wxCommandEvent& event);
    void OnStopCalibrate(wxCommandEvent& event);
    void OnDefault(wxCommandEvent& event);
    void OnDiscard(wxCommandEvent& event);
    void OnWrite(wxCommandEvent& event);
    void EnableButton(int id, bool enable);

    // Holds the edited values and the loaded copy; the controls are refreshed from it on a load.
    zemDACCalibration m_model;
    wxStaticBitmap* m_statusIcon = nullptr;
    wxStaticText* m_statusText = nullptr;
    wxStaticBox* m_statusBox = nullptr;
    wxTextCtrl* m_outputField = nullptr;
    // Editable only while its own point is driven; at most one of the two controls is enabled at a
    // time.
    zemUpDownControl* m_control4 = nullptr;
    zemUpDownControl* m_control20 = nullptr;
    wxTextCtrl* m_offsetField = nullptr;
    wxTextCtrl* m_scaleField = nullptr;
};
