#pragma once

#include <vector>

#include "diagnostics/zemCalibrationPage.h"
#include "diagnostics/zemHARTCalibration.h"

class wxButton;
class zemHartLoop;

// The "HART Loop" tab: stops and restarts the unit's HART communication with
// one transmitter or all of them (mode 1 of the unit's calibration control).
// The buttons show what the page last set; a refused command changes none.
class zemHARTCalibrationPage : public zemCalibrationPage
{
public:
    static constexpr int ID_STOP_ALL = 6000;
    static constexpr int ID_STOP_FIRST = 6001;
    static constexpr int ID_START_ALL = 6004;
    static constexpr int ID_START_FIRST = 6005;

    zemHARTCalibrationPage(zemHartLoop* loop, int index, zemFlowComputer* unit, zemCalibrationDlg* dialog,
                           wxWindow* parent);

    bool StorePresetValues(zemCalibrationThread* thread) override;
    wxString GetTitle() override;

    const std::vector<wxButton*>& GetStopButtons() const { return m_stop; }
    const std::vector<wxButton*>& GetStartButtons() const { return m_start; }

private:
    void Send(uint8_t index, uint8_t state);
    void OnStopAll(wxCommandEvent& event);
    void OnStartAll(wxCommandEvent& event);
    void OnStopTransmitter(wxCommandEvent& event);
    void OnStartTransmitter(wxCommandEvent& event);

    int m_index;
    std::vector<wxButton*> m_stop;
    std::vector<wxButton*> m_start;
    zemHartLoopStates m_states{0};
};
