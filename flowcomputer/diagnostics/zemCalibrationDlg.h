#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

class zemCalibrationPage;
class zemCalibrationThread;
class zemComms;
class zemFlowComputer;

// Holds the unit in calibration mode while it is open: a worker of its own
// (zemCalibrationThread) over the caller's open channel, a 500 ms timer that
// refreshes the pages and has the output block written, and the analog
// output and HART loop pages. The caller shows it only when GetThread() is
// set, and opens and closes the channel itself.
class zemCalibrationDlg : public wxDialog
{
public:
    static constexpr int ID_TIMER = 6000;
    static constexpr int ID_RESET = 6001;

    // The GUI thread's waits for the worker; tests pass one that returns at once.
    using Sleeper = std::function<void(unsigned milliseconds)>;
    static void SetSleeperForTests(Sleeper guiSleep, Sleeper threadSleep);

    zemCalibrationDlg(zemComms* channel, zemFlowComputer* unit, wxWindow* parent);
    ~zemCalibrationDlg() override;

    zemCalibrationThread* GetThread() const { return m_thread; }
    const std::vector<zemCalibrationPage*>& GetPages() const { return m_pages; }
    wxTimer& GetTimer() { return m_timer; }

    bool CalibrateControl(uint8_t mode, uint8_t index, uint8_t state);
    void SetDACOutput(bool enable, int index, uint16_t value);
    void WriteCalibrationData(zemCalibrationPage* page);
    void WriteDefaultCalibrationData(zemCalibrationPage* page);

    void OnTimer(wxTimerEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

private:
    void Sleep(unsigned ms);
    // Polls every 100 ms until no preset or DAC request is pending and the
    // last one is done; returns holding the lock.
    void WaitForRequest();
    void StartTimer() { m_timer.Start(500, wxTIMER_CONTINUOUS); }
    void EndCalibration();

    zemCalibrationThread* m_thread = nullptr;
    wxTimer m_timer;
    std::vector<zemCalibrationPage*> m_pages;
};
