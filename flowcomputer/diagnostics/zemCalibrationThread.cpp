/*
 * Runs a calibration session over the unit's channel. Begin announces the session, checks the
 * block sizes and fills the maps; Entry then repeats Pass about once a second until a stop, and
 * End zeroes the output and leaves calibration mode. Requests get rising numbers, and Pass copies
 * them out under the lock together with the images to send, so its slow traffic runs without the
 * lock. Results go back under the lock as outcomes carrying the request's number. The opening
 * differs: it holds the lock throughout.
 */
#include "diagnostics/zemCalibrationThread.h"

#include <chrono>
#include <vector>

#include "common/plugin/zemComms.h"
#include "common/threads/zemProgressMonitor.h"
#include "common/threads/zemSentNote.h"
#include "common/zemCommon.h"
#include "diagnostics/zemCalibrationMaps.h"
#include "unit/zemMemMap.h"
#include "unit/zemSendAuditRecord.h"

// The channel's monitor while the thread runs: a stop cancels the loop's
// traffic, an abandon the end's as well.
class zemCalibrationThread::StopMonitor : public zemCancelOnlyMonitor
{
public:
    explicit StopMonitor(zemCalibrationThread& owner) : m_owner(owner) {}
    bool IsCancelled() override
    {
        // m_ending lifts the stop for End, whose commands go out while m_stop is still set.
        // m_cancelPass cuts the running pass short and is cleared when the next one takes its
        // requests.
        return (m_owner.m_stop && !m_owner.m_ending) || m_owner.m_abandon || m_owner.m_cancelPass;
    }

private:
    zemCalibrationThread& m_owner;
};

zemCalibrationThread::zemCalibrationThread(zemComms* comms, Sleeper sleep)
    : wxThread(wxTHREAD_JOINABLE), m_comms(comms), m_sleep(std::move(sleep))
{
}

zemCalibrationThread::~zemCalibrationThread()
{
    for (zemMemMap* map : {m_presetMap, m_activeMap, m_dacMap})
        if (map)
            map->Release();
    delete m_activeBuffer; // only left when the thread never ran its end
}

void zemCalibrationThread::RequestStop()
{
    // Set before the wake, so the loop sees the stop as soon as Sleep returns instead of running
    // another pass.
    m_stop = true;
    Wake();
}

void zemCalibrationThread::Wake()
{
    std::lock_guard<std::mutex> hold(m_wakeLock);
    // The flag outlasts the notification: a wake that comes while a pass is running makes the next
    // Sleep return at once, so the request does not wait out the full second.
    m_woken = true;
    m_wake.notify_all();
}

void zemCalibrationThread::Sleep(unsigned ms)
{
    if (m_sleep)
    {
        m_sleep(ms);
        return;
    }
    std::unique_lock<std::mutex> hold(m_wakeLock);
    // The predicate ignores spurious wake-ups. Clearing the flag afterwards folds several wakes
    // into one early pass.
    m_wake.wait_for(hold, std::chrono::milliseconds(ms), [this] { return m_woken; });
    m_woken = false;
}

// Takes no lock itself, unlike WithdrawWritePresets, so the caller must hold it: Pass reads these
// fields as one set. There is a single slot, and a second request made before the next pass
// replaces the first. The gate is kept with the image because the worker checks it just before
// writing.
uint64_t zemCalibrationThread::RequestWritePresets(const zemActionGate& gate, std::vector<uint8_t> image,
                                                   const wxString& audit)
{
    m_writePresets = true;
    m_done = false;
    m_presetImage = std::move(image);
    m_presetAudit = audit;
    m_presetGate = gate;
    m_presetRequest = ++m_lastRequest;
    // A write the user asked for goes out with the next pass at once.
    Wake();
    return m_presetRequest;
}

// The image is not captured here but copied from the output map when the pass starts. Several
// changes between two passes therefore send the last values once, under the latest number. Without
// `now` the change waits for the next regular pass.
uint64_t zemCalibrationThread::RequestWriteDAC(bool now)
{
    m_writeDAC = true;
    m_done = false;
    m_dacRequest = ++m_lastRequest;
    if (now)
        Wake();
    return m_dacRequest;
}

uint64_t zemCalibrationThread::RequestControl(uint8_t mode, uint8_t index, uint8_t state, const zemActionGate& gate)
{
    // Commands queue up rather than replace each other, and the pass carries them out in the order
    // they were asked for.
    m_controls.push_back({++m_lastRequest, mode, index, state, gate});
    Wake();
    return m_lastRequest;
}

// True means the write was still waiting and nothing of it went out. Otherwise the pass is
// cancelled only if it has not yet reported this request: with request 7 and a last outcome of 4
// the write is under way, while an outcome of 7 means it has ended and a cancel would hit other
// traffic.
bool zemCalibrationThread::WithdrawWritePresets(uint64_t request)
{
    Lock();
    const bool waiting = m_writePresets && m_presetRequest == request;
    if (waiting)
        m_writePresets = false;
    else if (m_presetOutcome.request < request)
        m_cancelPass = true;
    Unlock();
    return waiting;
}

std::vector<zemCalibrationThread::Outcome> zemCalibrationThread::TakeControlOutcomes()
{
    std::vector<Outcome> taken;
    // The swap empties the list, so each outcome is handed over once.
    taken.swap(m_controlOutcomes);
    return taken;
}

std::vector<uint8_t> zemCalibrationThread::Image(zemMemMap* map)
{
    if (!map)
        return {};
    const uint8_t* data = map->GetDataPointer(0);
    return std::vector<uint8_t>(data, data + map->GetSize());
}

// Returns 0 or the number of the stage that failed, shared by the readers and Write: 1 for a
// missing channel, map, image or block, 2 for the command, 3 for the wait after it, 4 for the
// memory copy. The messages show this number.
int zemCalibrationThread::Transfer(uint32_t size, const std::function<int(zemMemoryHandle*)>& steps)
{
    if (!m_comms)
        return 1;
    zemMemoryHandle* handle = m_comms->Allocate(size);
    if (!handle)
        return 1;
    const int step = steps(handle);
    // Once the unit's block exists it is waited for and freed on every path.
    m_comms->WaitForMemoryReady(handle, nullptr);
    m_comms->Deallocate(handle);
    delete handle;
    return step;
}

int zemCalibrationThread::ReadPresetValues(zemMemMap* map)
{
    if (!map)
        return 1;
    return Transfer(map->GetSize(), [&](zemMemoryHandle* handle) {
        if (!m_comms->ReadCalibratePresets(handle))
            return 2;
        if (!m_comms->WaitForMemoryReady(handle, nullptr))
            return 3;
        // Reads straight into the map, so the lock must be held; StartUp runs under the one Begin
        // takes.
        return m_comms->MemRead(handle, 0, map->GetSize(), map->GetDataPointer(0), nullptr) ? 0 : 4;
    });
}

int zemCalibrationThread::Write(const std::vector<uint8_t>& image, bool presets, bool* reached)
{
    if (image.empty())
        return 1;
    return Transfer(uint32_t(image.size()), [&](zemMemoryHandle* handle) {
        if (!m_comms->MemWrite(handle, 0, uint32_t(image.size()), image.data(), nullptr))
            return 4;
        // Set before the command goes, since from here a failed or cancelled step no longer proves
        // that the unit kept its old values.
        if (reached)
            *reached = true;
        if (!(presets ? m_comms->WriteCalibratePresets(handle) : m_comms->WriteDACValue(handle)))
            return 2;
        return m_comms->WaitForMemoryReady(handle, nullptr) ? 0 : 3;
    });
}

// Works on the block StartUp allocated for the whole session, so a pass needs no new one, and
// fills a plain buffer so that it can run without the lock.
int zemCalibrationThread::ReadActive(zemMemoryHandle* handle, std::vector<uint8_t>& buffer)
{
    if (!m_comms || !handle || buffer.empty())
        return 1;
    if (!m_comms->ReadCalibrateActives(handle))
        return 2;
    if (!m_comms->WaitForMemoryReady(handle, nullptr))
        return 3;
    return m_comms->MemRead(handle, 0, uint32_t(buffer.size()), buffer.data(), nullptr) ? 0 : 4;
}

int zemCalibrationThread::ReadActiveValues(zemMemoryHandle* handle, zemMemMap* map)
{
    if (!map)
        return 1;
    // The detour through a buffer leaves the map's values untouched when the read fails.
    std::vector<uint8_t> buffer(map->GetSize(), 0);
    const int step = ReadActive(handle, buffer);
    if (step == 0)
        map->WriteBytes(buffer.data(), 0, map->GetSize());
    return step;
}

bool zemCalibrationThread::Allowed(zemActionGate gate, wxString& refusal)
{
    if (gate.SwitchesAllow(*m_comms))
        return true;
    // A gate without a refusal text still yields a reason the user can be shown.
    refusal = gate.Refusal().empty() ? zemTranslate("Error reading security switches!") : gate.Refusal();
    return false;
}

void zemCalibrationThread::ReleaseActiveBuffer()
{
    if (!m_activeBuffer)
        return;
    // A command may still be using the block, so it is waited for before it is freed.
    m_comms->WaitForMemoryReady(m_activeBuffer, nullptr);
    m_comms->Deallocate(m_activeBuffer);
    delete m_activeBuffer;
    m_activeBuffer = nullptr;
}

bool zemCalibrationThread::StartUp()
{
    // An Abort of the opening after this entry leaves it in the unit's log.
    zemSendAuditText(m_comms, zemTranslate("Calibration mode entered!"),
                     zemSentNote(zemTranslate("The audit entry \"Calibration mode entered!\" was sent to the unit"),
                                 zemTranslate("the unit may hold it.")));
    wxString failure;
    if (!m_comms->GetCalibrationInfo(&m_presetSize, &m_activeSize, &m_dacSize))
        failure = zemTranslate("Error reading calibration info!");
    else
    {
        m_presetMap = CreateCalibrationPresetMap();
        m_activeMap = CreateCalibrationActiveMap();
        m_dacMap = CreateCalibrationDACMap();
        const struct
        {
            const char* text;
            uint32_t read;
            zemMemMap* map;
        } sizes[] = {{"Preset size mismatch (read %d, built %d)", m_presetSize, m_presetMap},
                     {"Active size mismatch (read %d, built %d)", m_activeSize, m_activeMap},
                     {"DAC size mismatch (read %d, built %d)", m_dacSize, m_dacMap}};
        // Sizes must match exactly, or the items would be read at wrong offsets. A unit reporting
        // 78 preset bytes gives "Preset size mismatch (read 78, built 39)". The first failure is
        // kept and the later steps are skipped.
        for (const auto& s : sizes)
            if (failure.empty() && s.read != s.map->GetSize())
                failure = wxString::Format(s.text, int(s.read), int(s.map->GetSize()));
    }
    if (failure.empty())
    {
        m_activeBuffer = m_comms->Allocate(m_activeSize);
        if (!m_activeBuffer)
            failure = "Error allocating active buffer!";
    }
    if (failure.empty())
        if (const int n = ReadPresetValues(m_presetMap))
            failure = wxString::Format("ReadPresetValues returned %d", n);
    if (failure.empty())
        if (const int n = ReadActiveValues(m_activeBuffer, m_activeMap))
            failure = wxString::Format("ReadActiveValues returned %d", n);
    if (failure.empty())
        return true;
    // The channel's error text is fetched before the release below, whose own traffic could
    // replace it.
    m_status = failure + "\r\n\r\n" + m_comms->GetLastError();
    m_error = true;
    ReleaseActiveBuffer();
    return false;
}

bool zemCalibrationThread::Begin()
{
    if (!m_comms)
        return false;
    // Set even if the opening fails, so Entry does not open a second time after the owner has
    // called Begin; m_error then makes it finish at once.
    m_begun = true;
    Lock();
    const bool started = StartUp();
    if (!started)
    {
        // The entry text is already in the trail: the unit is switched back
        // and the trail closed, whatever the answers.
        m_comms->CalibrateControl(0, 0, 0);
        zemSendAuditText(m_comms, zemTranslate("Calibration mode exited!"));
    }
    Unlock();
    return started;
}

void zemCalibrationThread::Pass()
{
    // The requests and the images they write, taken at once.
    Lock();
    const bool writePresets = m_writePresets, writeDAC = m_writeDAC;
    const uint64_t presetRequest = m_presetRequest, dacRequest = m_dacRequest;
    const std::vector<uint8_t> presets = writePresets ? m_presetImage : std::vector<uint8_t>();
    const std::vector<uint8_t> dac = writeDAC ? Image(m_dacMap) : std::vector<uint8_t>();
    const wxString audit = m_presetAudit;
    const std::optional<zemActionGate> presetGate = m_presetGate;
    std::vector<Control> controls;
    controls.swap(m_controls);
    // Cleared under the same lock that copied the requests: one arriving during the traffic stays
    // set for the next pass, and a withdrawal finds its write either waiting or taken.
    m_writePresets = m_writeDAC = false;
    if (writePresets || writeDAC)
        m_done = false;
    m_cancelPass = false;
    std::vector<uint8_t> active(m_activeMap ? m_activeMap->GetSize() : 0, 0);
    Unlock();

    std::vector<Outcome> controlled;
    for (const Control& c : controls)
    {
        // The error starts as true, so a refused command reports the refusal text, while one the
        // unit did not take reports an error with an empty text.
        Outcome o{c.request, true, wxString()};
        if (Allowed(c.gate, o.status))
            o.error = !m_comms->CalibrateControl(c.mode, c.index, c.state);
        controlled.push_back(o);
    }
    const bool activeRead = ReadActive(m_activeBuffer, active) == 0;
    Outcome written{presetRequest, false, wxString()};
    bool stored = false; // the unit answered the write and its storing
    if (writePresets)
    {
        int step = 0;
        // A write without a gate counts as refused. In both refusals `reached` stays false, as
        // nothing was sent.
        if (!presetGate || !Allowed(*presetGate, written.status))
            written.error = true;
        else if ((step = Write(presets, true, &written.reached)))
        {
            written.error = true;
            written.status = wxString::Format("WritePresetValues returned %d\r\n\r\n%s", step, m_comms->GetLastError());
        }
        else
        {
            stored = true;
            written.status = zemTranslate("Calibration data written successfully!");
            // The audit text follows only a write that the unit answered as stored.
            if (!audit.empty())
                zemSendAuditText(m_comms, audit);
        }
    }
    // A failed preset write drops the output block's write of the same pass.
    const bool dacWritten = writeDAC && !written.error;
    Outcome output{dacRequest, false, wxString()};
    if (dacWritten)
        if (const int step = Write(dac, false))
        {
            output.error = true;
            output.status = wxString::Format("WriteDACValues returned %d\r\n\r\n%s", step, m_comms->GetLastError());
        }
    // Given up while under way: what the unit said meanwhile is no failure of its own.
    if (m_cancelPass && writePresets)
    {
        // `reached` keeps its value, so the owner can tell an abort before anything went out from
        // one after which the unit may hold the values.
        written.error = written.cancelled = true;
        written.status = zemTranslate("Aborted!");
    }

    Lock();
    if (activeRead && m_activeMap)
        m_activeMap->WriteBytes(active.data(), 0, m_activeMap->GetSize());
    // The map stands for what the unit holds: it takes the image once the
    // unit stored it, also when the owner gave the write up meanwhile.
    if (stored && m_presetMap && presets.size() == m_presetMap->GetSize())
        m_presetMap->WriteBytes(presets.data(), 0, m_presetMap->GetSize());
    // The pass's error flag and text: the preset write's first, then the output block's.
    m_error = written.error || output.error;
    if (writePresets || dacWritten)
        m_status = written.error || !output.error ? written.status : output.status;
    if (writePresets)
        m_presetOutcome = written;
    if (dacWritten)
        m_dacOutcome = output;
    // Appended rather than assigned, because the owner may not have taken the outcomes of earlier
    // passes yet.
    for (Outcome& o : controlled)
        m_controlOutcomes.push_back(std::move(o));
    m_done = true;
    m_ready = true;
    Unlock();
}

void zemCalibrationThread::End()
{
    // Must come before the first transfer: m_stop is still set, and the monitor would cancel the
    // zeroing and the mode change. The output is zeroed while calibration mode is still on, and a
    // failed step does not keep the later ones from being tried.
    m_ending = true;
    if (m_dacMap)
        Write(std::vector<uint8_t>(m_dacMap->GetSize(), 0), false);
    m_comms->CalibrateControl(0, 0, 0);
    ReleaseActiveBuffer();
    zemSendAuditText(m_comms, zemTranslate("Calibration mode exited!"));
}

wxThread::ExitCode zemCalibrationThread::Entry()
{
    if (!m_comms || (!m_begun && !Begin()) || m_error)
    {
        m_finished = true;
        return nullptr;
    }
    StopMonitor monitor(*this);
    zemProgressMonitor* before = m_comms->GetProgressMonitor();
    // Installed after Begin, so the opening runs under the monitor the channel already had.
    m_comms->SetProgressMonitor(&monitor);
    while (!m_stop)
    {
        Pass();
        Sleep(1000);
    }
    End();
    {
        // The output block's image is zeroed as well, as the unit now holds it.
        Lock();
        if (m_dacMap)
        {
            std::vector<uint8_t> zero(m_dacMap->GetSize(), 0);
            m_dacMap->WriteBytes(zero.data(), 0, m_dacMap->GetSize());
        }
        Unlock();
    }
    // The monitor lives on this stack frame, so the channel must get its former one back before
    // the function returns.
    m_comms->SetProgressMonitor(before);
    // Set last, when the thread has made its final use of the channel.
    m_finished = true;
    return nullptr;
}
