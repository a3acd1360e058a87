#pragma once

// What the device-record fuzz targets share: the simulated unit's command core
// behind an in-memory channel (the real command layer, no socket), a unit that
// reads through it with a small dictionary, and host services that run each
// worker at once. The targets fill the simulated unit's records from the input.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <wx/init.h>

#include "common/logs/zemEventItem.h"
#include "common/plugin/zemComms.h"
#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/threads/zemMessageSeam.h"
#include "common/threads/zemProgressThread.h"
#include "comms/zemCommandChannel.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdValue.h"
#include "unit/zemRecordUnit.h"
#include "zemFakeMainCallback.h"
#include "zemFuzzBudget.h"
#include "zemFuzzIdRow.h"
#include "zemSimUnit.h"

namespace
{
// Frames go straight to the command core and back.
class zemFuzzLink : public zemFrameTransport
{
public:
    explicit zemFuzzLink(zemSimUnit& unit) : m_unit(unit) {}
    const char* FrameClassName() override { return "zemNetworkComms"; }
    zemCommandDialect FrameDialect() override { return zemCommandDialect{{'A', 'p'}, 0, 4, 0, true}; }
    // The USB channel's chunk: large record sets take few exchanges.
    uint32_t MemChunkLimit() override { return 65408; }
    bool SendRequest(const char*, const uint8_t* request, uint32_t length, wxString& lastError) override
    {
        return Exchange(std::vector<uint8_t>(request, request + length), lastError);
    }
    bool ReadReply(const char*, uint8_t* reply, uint32_t length, wxString& lastError) override
    {
        return Take(reply, length, lastError);
    }
    bool MemWriteChunk(const uint8_t* head, const uint8_t* data, uint32_t length, uint8_t* reply,
                       wxString& lastError) override
    {
        std::vector<uint8_t> request(head, head + 14);
        request.insert(request.end(), data, data + length);
        return Exchange(request, lastError) && Take(reply, 3, lastError);
    }
    bool MemReadData(uint8_t* data, uint32_t length, wxString& lastError) override
    {
        return Take(data, length, lastError);
    }

private:
    bool Exchange(const std::vector<uint8_t>& request, wxString& lastError)
    {
        const zemSimUnit::Reply reply = m_unit.Handle(request);
        m_pending = reply.bytes;
        m_at = 0;
        if (reply.action != zemSimUnit::Reply::Send)
        {
            lastError = "(zemFuzzLink) no reply";
            return false;
        }
        return true;
    }
    bool Take(uint8_t* out, uint32_t length, wxString& lastError)
    {
        if (m_pending.size() - m_at < length)
        {
            lastError = "(zemFuzzLink) reply too short";
            return false;
        }
        std::memcpy(out, m_pending.data() + m_at, length);
        m_at += length;
        zemFuzzBudgetRead(length);
        return true;
    }

    zemSimUnit& m_unit;
    std::vector<uint8_t> m_pending;
    size_t m_at = 0;
};

class zemFuzzChannel : private zemFuzzLink, public zemCommandChannel<zemComms>
{
public:
    explicit zemFuzzChannel(zemSimUnit& unit)
        : zemFuzzLink(unit), zemCommandChannel<zemComms>(*static_cast<zemFuzzLink*>(this)), m_unit(unit)
    {
    }
    bool IsUsb() override { return false; }
    void Release() override { delete this; }
    zemComms* Clone() override { return new zemFuzzChannel(m_unit); }
    wxString GetName() override { return "fuzz"; }
    wxString GetDescription() override { return "in memory"; }
    bool Open() override { return true; }
    void Close() override {}
    void Abort() override {}
    bool IsAborted() override { return false; }
    void SetTransferDelay(uint32_t) override {}

private:
    zemSimUnit& m_unit;
};

class zemFuzzUnitInfo : public zemUnitInfo
{
public:
    explicit zemFuzzUnitInfo(zemSimUnit& unit) : m_unit(unit) {}
    void Release() override { delete this; }
    zemUnitInfo* Clone() override { return new zemFuzzUnitInfo(m_unit); }
    zemConnectionMethod* GetConnectionMethod() override { return nullptr; }
    zemUnitType* GetUnitType() override { return nullptr; }
    wxString GetName() override { return "fuzz"; }
    wxString GetDescription() override { return "in memory"; }
    zemVersionNumber GetVersion() override { return zemVersionNumber(); }
    zemComms* GetComms() override { return new zemFuzzChannel(m_unit); }
    bool IsAvailable() override { return true; }
    uint32_t GetFlag() override { return 0; }
    void SetComms(zemComms*) override {}

private:
    zemSimUnit& m_unit;
};

// A unit with one id of a few value kinds, reading through the in-memory channel.
class zemFuzzRecordUnit : public zemRecordUnit
{
public:
    explicit zemFuzzRecordUnit(zemSimUnit& unit) : m_info(unit)
    {
        m_ids.AddGroup("Fuzz");
        m_ids.AddId(zemFuzzIdRow(100, u"id_double", ZEM_TYPE_DOUBLE));
        m_ids.AddId(zemFuzzIdRow(101, u"id_float", ZEM_TYPE_FLOAT));
        m_ids.AddId(zemFuzzIdRow(102, u"id_u16", ZEM_TYPE_USHORT));
        m_ids.AddId(zemFuzzIdRow(4448, u"id_status", ZEM_TYPE_ULONG));
        m_ids.EndGroup();
    }
    bool ReadSetup() override { return true; }
    zemUnitInfo* GetUnitInfo() override { return &m_info; }
    zemFCIdManager* GetIdManager() override { return &m_ids; }
    wxString GetTranslatedText(uint32_t id) override { return wxString::Format("text %u", id); }
    wxDateTime DecodeDateTime(uint32_t time, uint32_t date) override
    {
        const unsigned day = date & 0xFF, month = (date >> 8) & 0xFF;
        if ((date >> 24) == 0xFF || day < 1 || day > 28 || month < 1 || month > 12 || ((time >> 16) & 0xFF) > 23 ||
            ((time >> 8) & 0xFF) > 59 || (time & 0xFF) > 59)
            return wxInvalidDateTime;
        return wxDateTime(wxDateTime::wxDateTime_t(day), wxDateTime::Month(month - 1),
                          int(2000 + ((date >> 16) & 0xFF)), wxDateTime::wxDateTime_t((time >> 16) & 0xFF),
                          wxDateTime::wxDateTime_t((time >> 8) & 0xFF), wxDateTime::wxDateTime_t(time & 0xFF));
    }
    void StoreDeviceValue(zemIdType*, const uint8_t*) override {}
    void SetSecuritySwitches(uint8_t) override {}
    uint8_t GetSecuritySwitches() const override { return 0; }
    void KeepAlarmValues(std::vector<std::unique_ptr<zemAlarmValue>> values) override
    {
        for (auto& v : values)
            m_kept.push_back(std::move(v));
    }
    std::vector<zemIdType*> LoggedIds()
    {
        return {m_ids.FindById(100, 0), m_ids.FindById(101, 0), m_ids.FindById(102, 0)};
    }

private:
    zemFuzzUnitInfo m_info;
    zemFCIdManager m_ids{nullptr};
    std::vector<std::unique_ptr<zemAlarmValue>> m_kept;
};

// Runs every worker at once on its own thread, as the progress window would.
class zemFuzzHost : public zemFakeMainCallback
{
public:
    bool RunWithProgress(wxWindow*, wxString, zemProgressThread* thread, int) override
    {
        if (thread->Run() != wxTHREAD_NO_ERROR)
            return false;
        thread->Wait();
        for (zemProgressMessage* m : thread->TakeMessages())
            delete m;
        return true;
    }
};

// wx, the host services and a silent message seam, once per process.
void zemFuzzInit()
{
    static wxInitializer init;
    static zemFuzzHost host;
    static bool done = [] {
        zemSetMainCallback(&host);
        zemSetMessageHandler([](const wxString&, const wxString&, long) { return int(wxOK); });
        return true;
    }();
    (void)done;
}

// The simulated unit and a unit reading through it; Serve fills the
// simulated unit's records under its lock.
struct zemFuzzDevice
{
    // The simulated unit lends at most 4 MiB: a larger claim fails at its
    // allocation, as on a unit short of memory, and costs the run nothing.
    zemFuzzDevice()
    {
        zemFuzzInit();
        sim.SetRecording(false);
        sim.SetAllocationLimit(4u << 20);
    }
    template <class Fill> void Serve(Fill fill)
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        fill(sim.GetState());
    }
    zemSimUnit sim;
    zemFuzzRecordUnit unit{sim};
};

// Reads the input front to back; missing bytes read as zero.
class zemFuzzInput
{
public:
    zemFuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint32_t Take(int bytes)
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | (m_at < m_size ? m_data[m_at++] : 0);
        return v;
    }
    std::vector<uint8_t> Bytes(size_t n)
    {
        const size_t from = std::min(m_at, m_size), to = std::min(m_size, from + n);
        m_at = to;
        return std::vector<uint8_t>(m_data + from, m_data + to);
    }
    std::vector<uint8_t> Rest() { return std::vector<uint8_t>(m_data + std::min(m_at, m_size), m_data + m_size); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};
} // namespace
