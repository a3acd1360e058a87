#include "diagnostics/zemCalibrationThread.h"

#include <vector>

#include <wx/utils.h>

#include "common/plugin/zemComms.h"
#include "common/zemCommon.h"
#include "diagnostics/zemCalibrationMaps.h"
#include "unit/zemMemMap.h"
#include "unit/zemSendAuditRecord.h"

zemCalibrationThread::zemCalibrationThread(zemComms* comms, Sleeper sleep)
    : wxThread(wxTHREAD_JOINABLE), m_comms(comms), m_sleep(std::move(sleep))
{
    if (!m_sleep)
        m_sleep = [](unsigned ms) { wxMilliSleep(ms); };
}

zemCalibrationThread::~zemCalibrationThread()
{
    for (zemMemMap* map : {m_presetMap, m_activeMap, m_dacMap})
        if (map)
            map->Release();
    delete m_activeBuffer; // only left when the thread never ran its end
}

int zemCalibrationThread::Transfer(zemMemMap* map, const std::function<int(zemMemoryHandle*)>& steps)
{
    if (!m_comms || !map)
        return 1;
    zemMemoryHandle* handle = m_comms->Allocate(map->GetSize());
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
    return Transfer(map, [&](zemMemoryHandle* handle) {
        if (!m_comms->ReadCalibratePresets(handle))
            return 2;
        if (!m_comms->WaitForMemoryReady(handle, nullptr))
            return 3;
        return m_comms->MemRead(handle, 0, map->GetSize(), map->GetDataPointer(0), nullptr) ? 0 : 4;
    });
}

int zemCalibrationThread::Write(zemMemMap* map, bool presets)
{
    return Transfer(map, [&](zemMemoryHandle* handle) {
        if (!m_comms->MemWrite(handle, 0, map->GetSize(), map->GetDataPointer(0), nullptr))
            return 4;
        if (!(presets ? m_comms->WriteCalibratePresets(handle) : m_comms->WriteDACValue(handle)))
            return 2;
        return m_comms->WaitForMemoryReady(handle, nullptr) ? 0 : 3;
    });
}

int zemCalibrationThread::WritePresetValues(zemMemMap* map)
{
    return Write(map, true);
}

int zemCalibrationThread::WriteDACValues(zemMemMap* map)
{
    return Write(map, false);
}

int zemCalibrationThread::ReadActiveValues(zemMemoryHandle* handle, zemMemMap* map)
{
    if (!m_comms || !handle || !map)
        return 1;
    if (!m_comms->ReadCalibrateActives(handle))
        return 2;
    if (!m_comms->WaitForMemoryReady(handle, nullptr))
        return 3;
    std::vector<uint8_t> buffer(map->GetSize(), 0);
    if (!m_comms->MemRead(handle, 0, map->GetSize(), buffer.data(), nullptr))
        return 4;
    map->WriteBytes(buffer.data(), 0, map->GetSize());
    return 0;
}

void zemCalibrationThread::ReleaseActiveBuffer()
{
    if (!m_activeBuffer)
        return;
    m_comms->WaitForMemoryReady(m_activeBuffer, nullptr);
    m_comms->Deallocate(m_activeBuffer);
    delete m_activeBuffer;
    m_activeBuffer = nullptr;
}

bool zemCalibrationThread::StartUp()
{
    zemSendAuditText(m_comms, zemTranslate("Calibration mode entered!"));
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
    m_status = failure + "\r\n\r\n" + m_comms->GetLastError();
    m_error = true;
    ReleaseActiveBuffer();
    return false;
}

void zemCalibrationThread::Pass()
{
    ReadActiveValues(m_activeBuffer, m_activeMap);
    m_error = false;
    if (m_writePresets)
    {
        m_done = false;
        if (const int n = WritePresetValues(m_presetMap))
        {
            m_error = true;
            m_writeDAC = false;
            m_status = wxString::Format("WritePresetValues returned %d\r\n\r\n%s", n, m_comms->GetLastError());
        }
        else
            m_status = zemTranslate("Calibration data written successfully!");
        m_done = true;
        m_writePresets = false;
    }
    if (m_writeDAC)
    {
        m_done = false;
        if (const int n = WriteDACValues(m_dacMap))
        {
            m_error = true;
            m_status = wxString::Format("WriteDACValues returned %d\r\n\r\n%s", n, m_comms->GetLastError());
        }
        m_done = true;
        m_writeDAC = false;
    }
    m_ready = true;
}

void zemCalibrationThread::End()
{
    if (m_dacMap)
    {
        std::vector<uint8_t> zero(m_dacMap->GetSize(), 0);
        m_dacMap->WriteBytes(zero.data(), 0, m_dacMap->GetSize());
        WriteDACValues(m_dacMap);
    }
    m_comms->CalibrateControl(0, 0, 0);
    ReleaseActiveBuffer();
    zemSendAuditText(m_comms, zemTranslate("Calibration mode exited!"));
}

wxThread::ExitCode zemCalibrationThread::Entry()
{
    if (!m_comms)
        return nullptr;
    Lock();
    const bool started = StartUp();
    if (!started)
    {
        // The entry text is already in the trail: the unit is switched back
        // and the trail closed, whatever the answers.
        m_comms->CalibrateControl(0, 0, 0);
        zemSendAuditText(m_comms, zemTranslate("Calibration mode exited!"));
        Unlock();
        return nullptr;
    }
    Unlock();
    while (!m_stop)
    {
        Lock();
        Pass();
        Unlock();
        m_sleep(1000);
    }
    End();
    return nullptr;
}
