#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "common/plugin/zemActionRights.h"

class wxNotebook;
class zemCalibrationPage;
class zemCalibrationThread;
class zemComms;
class zemFlowComputer;

// Holds the unit in calibration mode while it is open: a worker of its own
// (zemCalibrationThread) over the caller's open channel, a 500 ms timer that
// refreshes the pages, has the output block written and takes what the
// worker carried out, and the analog output and HART loop pages. The caller
// shows it only when GetThread() is set, and opens and closes the channel
// itself. A click hands its request to the worker and returns; the opening,
// the preset writes and the end run under the progress window, whose Abort
// ends each within a second. Every action asks for the right when it is
// clicked, and the worker reads the switches before its command goes.
class zemCalibrationDlg : public wxDialog
{
public:
    static constexpr int ID_TIMER = 6000;
    static constexpr int ID_RESET = 6001;

    // The worker's waits between passes; tests pass one that returns at once.
    using Sleeper = std::function<void(unsigned milliseconds)>;
    static void SetSleeperForTests(Sleeper threadSleep);

    zemCalibrationDlg(zemComms* channel, zemFlowComputer* unit, wxWindow* parent);
    ~zemCalibrationDlg() override;

    zemCalibrationThread* GetThread() const { return m_thread; }
    const std::vector<zemCalibrationPage*>& GetPages() const { return m_pages; }
    wxTimer& GetTimer() { return m_timer; }

    // Sends the command with the worker's next pass; `done` learns whether
    // the unit took it (false at once without calibration mode).
    void CalibrateControl(uint8_t mode, uint8_t index, uint8_t state, std::function<void(bool ok)> done);
    void SetDACOutput(bool enable, int index, uint16_t value);
    void WriteCalibrationData(zemCalibrationPage* page);
    void WriteDefaultCalibrationData(zemCalibrationPage* page);
    // True while a write, a HART command or the user's output change waits
    // for the worker.
    bool IsRequestPending() const;
    // Takes what the worker carried out of the HART commands and the user's
    // output changes and tells the user; the timer calls it.
    void TakeOutcomes();

    void OnTimer(wxTimerEvent& event);
    void OnReset(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

private:
    enum class WriteKind
    {
        Write,
        Default,
        Reset
    };
    struct PendingWrite
    {
        uint64_t request = 0; // 0: none
        WriteKind kind = WriteKind::Write;
        zemCalibrationPage* page = nullptr;
    };

    void StartTimer() { m_timer.Start(500, wxTIMER_CONTINUOUS); }
    // Waits under the progress window until the worker has carried out the
    // preset write, tells its outcome, reloads what it wrote and restarts the timer.
    void RunWrite(uint64_t request, WriteKind kind, zemCalibrationPage* page, const char* title);
    // Under the lock: `fill` puts the values to send into the preset map (a
    // page's Store or defaults); the image they make is returned and the map
    // gets back what the unit holds, for it stands for that alone. Empty
    // when `fill` refuses.
    std::vector<uint8_t> DraftPresets(const std::function<bool()>& fill);
    void EndCalibration(wxWindow* over);

    zemCalibrationThread* m_thread = nullptr;
    wxTimer m_timer;
    zemSwitchKeeper m_keepSwitches; // the unit's, for the switches each write reads
    std::vector<zemCalibrationPage*> m_pages;
    wxNotebook* m_book = nullptr;
    PendingWrite m_write;
    uint64_t m_outputRequest = 0; // the user's last output change not yet carried out
    std::map<uint64_t, std::function<void(bool)>> m_controls;
    bool m_taking = false;
};
