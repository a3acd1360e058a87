#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include <wx/string.h>
#include <wx/thread.h>

#include "common/plugin/zemActionRights.h"

class zemComms;
class zemMemMap;
class zemProgressMonitor;
struct zemMemoryHandle;

// Holds the unit in calibration mode over one open channel: reads the
// presets and the live values into three maps, reads the live values once a
// second, writes the presets and the output control block when asked, sends
// the HART control commands, and at the end releases the output and returns
// the unit to normal mode. The dialog and the thread share everything below
// through Lock/Unlock (a semaphore of count 1). The thread holds the lock
// only to take the requests at the start of a pass and to hand over what it
// read at its end, never while it talks to the unit: the window never waits
// for the unit. Joinable: the owner waits for it and deletes it.
class zemCalibrationThread : public wxThread
{
public:
    // Sleeps of the thread's loop; tests pass one that returns at once.
    using Sleeper = std::function<void(unsigned milliseconds)>;

    // What became of one request, by its number (0: none yet). A request
    // keeps its own outcome, whatever else its pass carried.
    struct Outcome
    {
        uint64_t request = 0;
        bool error = false;
        wxString status; // a write's outcome text; a command's refusal, else empty
        // The owner gave the request up while it was under way; `reached`
        // tells whether its command had gone to the unit by then.
        bool cancelled = false;
        bool reached = false;
    };

    explicit zemCalibrationThread(zemComms* comms, Sleeper sleep = Sleeper());
    ~zemCalibrationThread() override;

    void Lock() { m_lock.Wait(); }
    void Unlock() { m_lock.Post(); }
    // Ends the loop; the traffic of the pass under way is cancelled, the end
    // of calibration mode still runs.
    void RequestStop();
    // Ends the wait between two passes.
    void Wake();
    // Cancels the end's traffic too: the owner gave up waiting for the unit.
    void Abandon() { m_abandon = true; }
    bool IsFinished() const { return m_finished; }

    zemComms* GetComms() const { return m_comms; }
    zemMemMap* GetPresetMap() const { return m_presetMap; }
    zemMemMap* GetActiveMap() const { return m_activeMap; }
    zemMemMap* GetDACMap() const { return m_dacMap; }

    // Enters calibration mode and reads the first values on the calling
    // thread, with the channel's monitor as it is; Entry skips it when it
    // ran. False with the error and the status text set; the unit is then
    // switched back.
    bool Begin();

    // Under the lock.
    bool IsReady() const { return m_ready; }
    bool HasError() const { return m_error; }
    bool IsDone() const { return m_done; }
    bool IsWritePresetsPending() const { return m_writePresets; }
    bool IsWriteDACPending() const { return m_writeDAC; }
    const wxString& GetStatusText() const { return m_status; }
    // The preset map's bytes: the calibration the unit holds, as last read
    // or written.
    std::vector<uint8_t> PresetImage() const { return Image(m_presetMap); }
    // Each returns the request's number. The preset write sends `image` and
    // then `audit` to the unit's trail after it succeeded (empty: nothing);
    // the preset map takes the image only once the unit stored it. The preset
    // write and the commands go only when `gate`, taken when the user asked,
    // passes the switches that the pass reads just before them.
    uint64_t RequestWritePresets(const zemActionGate& gate, std::vector<uint8_t> image,
                                 const wxString& audit = wxString());
    // `now`: the user's change, which starts the next pass at once.
    uint64_t RequestWriteDAC(bool now = false);
    uint64_t RequestControl(uint8_t mode, uint8_t index, uint8_t state, const zemActionGate& gate);
    // Gives the preset write up: true when it had not gone yet (nothing is
    // sent); otherwise the traffic of the pass carrying it is cancelled and
    // its outcome says so.
    bool WithdrawWritePresets(uint64_t request);
    const Outcome& GetPresetOutcome() const { return m_presetOutcome; }
    const Outcome& GetDACOutcome() const { return m_dacOutcome; }
    // The control commands carried out since the last call, in order.
    std::vector<Outcome> TakeControlOutcomes();

    // The transfers: 0 on success, else the failed step (1 allocate, 2 the
    // calibration command, 3 the wait, 4 the memory transfer).
    int ReadPresetValues(zemMemMap* map);
    int ReadActiveValues(zemMemoryHandle* handle, zemMemMap* map);

protected:
    ExitCode Entry() override;

private:
    struct Control
    {
        uint64_t request;
        uint8_t mode, index, state;
        zemActionGate gate;
    };
    class StopMonitor;

    bool StartUp();
    void Pass();
    void End();
    void Sleep(unsigned ms);
    // `reached` learns whether the command that has the unit take the block went.
    int Write(const std::vector<uint8_t>& image, bool presets, bool* reached = nullptr);
    // Whether the gate lets the request go by the switches read now; else its refusal.
    bool Allowed(zemActionGate gate, wxString& refusal);
    int ReadActive(zemMemoryHandle* handle, std::vector<uint8_t>& buffer);
    // Allocates a block of `size`, runs the steps, then waits for and frees
    // the block; the steps' result, or 1 without a block.
    int Transfer(uint32_t size, const std::function<int(zemMemoryHandle*)>& steps);
    void ReleaseActiveBuffer();
    static std::vector<uint8_t> Image(zemMemMap* map);

    zemComms* m_comms;
    Sleeper m_sleep;
    wxSemaphore m_lock{1, 1};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ending{false};
    std::atomic<bool> m_abandon{false};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_cancelPass{false};
    bool m_begun = false;
    // Wakes the loop's sleep early for a request or the stop.
    std::mutex m_wakeLock;
    std::condition_variable m_wake;
    bool m_woken = false;

    bool m_ready = false;
    bool m_writePresets = false;
    bool m_error = false;
    bool m_done = false;
    bool m_writeDAC = false;
    wxString m_status;
    wxString m_presetAudit;
    std::vector<uint8_t> m_presetImage;
    std::optional<zemActionGate> m_presetGate;
    uint64_t m_lastRequest = 0;
    uint64_t m_presetRequest = 0;
    uint64_t m_dacRequest = 0;
    Outcome m_presetOutcome, m_dacOutcome;
    std::vector<Control> m_controls;
    std::vector<Outcome> m_controlOutcomes;
    zemMemMap* m_presetMap = nullptr;
    zemMemMap* m_activeMap = nullptr;
    zemMemMap* m_dacMap = nullptr;
    uint32_t m_presetSize = 0;
    uint32_t m_activeSize = 0;
    uint32_t m_dacSize = 0;
    zemMemoryHandle* m_activeBuffer = nullptr;
};
