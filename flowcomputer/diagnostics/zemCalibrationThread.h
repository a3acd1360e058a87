#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include <wx/string.h>
#include <wx/thread.h>

class zemComms;
class zemMemMap;
struct zemMemoryHandle;

// Holds the unit in calibration mode over one open channel: reads the
// presets and the live values into three maps, reads the live values once a
// second, writes the presets and the output control block when asked, and
// at the end releases the output and returns the unit to normal mode. The
// dialog and the thread share everything below through Lock/Unlock (a
// semaphore of count 1); only the stop request is read without it.
// Joinable: the owner waits for it and deletes it.
class zemCalibrationThread : public wxThread
{
public:
    // Sleeps of the thread's loop; tests pass one that returns at once.
    using Sleeper = std::function<void(unsigned milliseconds)>;

    explicit zemCalibrationThread(zemComms* comms, Sleeper sleep = Sleeper());
    ~zemCalibrationThread() override;

    void Lock() { m_lock.Wait(); }
    void Unlock() { m_lock.Post(); }
    void RequestStop() { m_stop = true; }

    zemComms* GetComms() const { return m_comms; }
    zemMemMap* GetPresetMap() const { return m_presetMap; }
    zemMemMap* GetActiveMap() const { return m_activeMap; }
    zemMemMap* GetDACMap() const { return m_dacMap; }

    // Under the lock.
    bool IsReady() const { return m_ready; }
    bool HasError() const { return m_error; }
    bool IsDone() const { return m_done; }
    bool IsWritePresetsPending() const { return m_writePresets; }
    bool IsWriteDACPending() const { return m_writeDAC; }
    const wxString& GetStatusText() const { return m_status; }
    void RequestWritePresets()
    {
        m_writePresets = true;
        m_done = false;
    }
    void RequestWriteDAC()
    {
        m_writeDAC = true;
        m_done = false;
    }

    // The transfers: 0 on success, else the failed step (1 allocate, 2 the
    // calibration command, 3 the wait, 4 the memory transfer).
    int ReadPresetValues(zemMemMap* map);
    int WritePresetValues(zemMemMap* map);
    int WriteDACValues(zemMemMap* map);
    int ReadActiveValues(zemMemoryHandle* handle, zemMemMap* map);

protected:
    ExitCode Entry() override;

private:
    bool StartUp();
    void Pass();
    void End();
    int Write(zemMemMap* map, bool presets);
    // Allocates a block of the map's size, runs the steps, then waits for
    // and frees the block; the steps' result, or 1 without a block.
    int Transfer(zemMemMap* map, const std::function<int(zemMemoryHandle*)>& steps);
    void ReleaseActiveBuffer();

    zemComms* m_comms;
    Sleeper m_sleep;
    wxSemaphore m_lock{1, 1};
    // Written by the dialog, read by the thread between passes.
    std::atomic<bool> m_stop{false};
    bool m_ready = false;
    bool m_writePresets = false;
    bool m_error = false;
    bool m_done = false;
    bool m_writeDAC = false;
    wxString m_status;
    zemMemMap* m_presetMap = nullptr;
    zemMemMap* m_activeMap = nullptr;
    zemMemMap* m_dacMap = nullptr;
    uint32_t m_presetSize = 0;
    uint32_t m_activeSize = 0;
    uint32_t m_dacSize = 0;
    zemMemoryHandle* m_activeBuffer = nullptr;
};
