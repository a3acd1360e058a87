#pragma once

// A simulated unit worth looking at, for trying the program by hand and for
// tests: the setup of a new unit (one gas ultrasonic stream, named "Sample
// unit") with a data log "Hourly" of the stream's flow and temperature and two
// R/W buffers, 24 hourly log records, the two alarms of zemSimRecords, the
// buffers' descriptions and contents, a few audit and power log records
// (a power-up, a user's text, a value change of the flow with an attached
// temperature), and a value for every number in the
// live and battery-backed areas, also answered id by id.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/plugin/zemRWBuffer.h"
#include "ids/zemIdLists.h"
#include "ids/zemIdValue.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemUnitNameBlock.h"
#include "unit/zemFlowComputer.h"
#include "zemSimAuditLog.h"
#include "zemSimRecords.h"
#include "zemSimSetup.h"
#include "zemSimUnit.h"

namespace zemSimSample
{
constexpr uint8_t kLogReference = 3;
constexpr uint32_t kLogRecords = 24;
constexpr uint16_t kFlowId = 2628;        // the stream's flow (double)
constexpr uint16_t kTemperatureId = 2625; // the stream's process temperature (float)
constexpr uint32_t kActiveAddress = 0x300000;
constexpr uint32_t kBatteryAddress = 0x380000;

struct Buffer
{
    uint16_t number;
    const char* name; // plain ASCII
    uint32_t rows;
};
constexpr Buffer kBuffers[] = {{1, "Batches", 4}, {2, "Tank levels", 3}};

// Number values the sample gives: by id number and element, so that each
// reads differently and a test can compute it.
inline double ValueOf(uint16_t number, uint16_t element)
{
    return number / 10.0 + element;
}

inline double FlowInHour(uint32_t hour)
{
    return 100.0 + 2.5 * hour;
}

inline bool IsNumber(uint16_t type)
{
    return type >= ZEM_TYPE_DOUBLE && type <= ZEM_TYPE_LONG;
}

// The unit's form of a number value of `id`; empty for ids that hold no number.
inline std::vector<uint8_t> Encode(zemIdType& id, double v)
{
    if (!IsNumber(id.GetType()))
        return {};
    zemIdValue value;
    switch (id.GetType())
    {
    case ZEM_TYPE_DOUBLE:
        value.SetDouble(v);
        break;
    case ZEM_TYPE_FLOAT:
        value.SetFloat(float(v));
        break;
    case ZEM_TYPE_UCHAR:
        value.SetUChar(uint8_t(v));
        break;
    case ZEM_TYPE_USHORT:
        value.SetUShort(uint16_t(v));
        break;
    case ZEM_TYPE_ULONG:
        value.SetULong(uint32_t(v));
        break;
    case ZEM_TYPE_CHAR:
        value.SetChar(int8_t(v));
        break;
    case ZEM_TYPE_SHORT:
        value.SetShort(int16_t(v));
        break;
    default:
        value.SetLong(int32_t(v));
        break;
    }
    std::vector<uint8_t> bytes(zemIdTypeSize(id.GetType()), 0);
    if (!value.Write(id.GetType(), bytes.data(), bytes.size()))
        return {};
    return bytes;
}

// Every number of one value area at its offset, and each also by id.
inline void StoreArea(zemFlowComputer& maker, zemSimUnit& sim, zemSimSetup& stored, const char* area, bool battery,
                      uint32_t address)
{
    const std::vector<zemIdType*> ids =
        maker.GetIdManager()->GetIdLists().CollectIds(zemIdFilter{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0}, area);
    uint32_t end = 0;
    for (zemIdType* id : ids)
        end = std::max(end, id->GetOffset() + zemIdTypeSize(id->GetType()));
    std::vector<uint8_t> bytes(end, 0);
    for (zemIdType* id : ids)
    {
        const std::vector<uint8_t> value = Encode(*id, ValueOf(id->GetIdNumber(), id->GetElementIndex()));
        if (value.empty())
            continue;
        std::copy(value.begin(), value.end(), bytes.begin() + id->GetOffset());
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        stored.idValues[{id->GetIdNumber(), id->GetElementIndex()}] = value;
    }
    stored.StoreArea(battery, address, bytes);
}

// Hour h of 15 December 2026 (hours 0-23), records numbered from 1.
inline std::vector<uint8_t> LogRecords(zemIdType& flow, zemIdType& temperature, uint32_t size)
{
    std::vector<uint8_t> all;
    for (uint32_t n = 1; n <= kLogRecords; ++n)
    {
        std::vector<uint8_t> r(size, 0);
        zemSimRecords::Be32(r, 0, n);
        const uint8_t stamp[8] = {0, 0, uint8_t(n - 1), 0, 15, 12, 26, 0};
        std::copy(stamp, stamp + 8, r.begin() + 4);
        const std::vector<uint8_t> q = Encode(flow, FlowInHour(n - 1));
        const std::vector<uint8_t> t = Encode(temperature, 12.0 + 0.25 * (n - 1));
        std::copy(q.begin(), q.end(), r.begin() + 12);
        std::copy(t.begin(), t.end(), r.begin() + 12 + q.size());
        zemSimRecords::Be32(r, size - 4, uint32_t(crc32(0, r.data(), size - 4)));
        all.insert(all.end(), r.begin(), r.end());
    }
    return all;
}

// Buffer columns: UINT16 "batch" (no unit) and INT32 "volume" (m3); row r holds
// number * 100 + r and (r + 1) * 250.
inline void StoreBuffer(zemSimUnit& sim, const Buffer& buffer)
{
    using namespace zemSimRecords;
    std::vector<uint8_t> d(kRWDescriptionHeader + 2 * kRWColumnDescriptor, 0);
    const std::string name = buffer.name;
    PutName(d, 2, std::u16string(name.begin(), name.end()));
    PutName(d, 98, u"batch");
    Be32(d, 98 + 160, ZEM_RW_UINT16);
    Be32(d, 98 + 164, 2);
    PutName(d, 98 + 168, u"volume");
    PutName(d, 98 + 168 + 80, u"m3");
    Be32(d, 98 + 168 + 160, ZEM_RW_INT32);
    Be32(d, 98 + 168 + 164, 4);
    std::vector<uint8_t> contents(buffer.rows * 6, 0);
    for (uint32_t r = 0; r < buffer.rows; ++r)
    {
        Be16(contents, 6 * r, uint16_t(buffer.number * 100 + r));
        Be32(contents, 6 * r + 2, (r + 1) * 250);
    }
    std::lock_guard<std::recursive_mutex> lock(sim.Lock());
    zemSimUnit::State& s = sim.GetState();
    s.rwBufferSize[uint8_t(buffer.number)] = {{0, uint32_t(contents.size()), buffer.rows, 2}};
    s.rwDescription[uint8_t(buffer.number)] = d;
    s.rwContents[uint8_t(buffer.number)] = contents;
}

// Builds the sample with the plug-in's own setup classes and puts it into
// the simulated unit; false (and the unit unchanged) when it cannot be built.
inline bool Store(zemSimUnit& sim, zemSimSetup& stored)
{
    std::unique_ptr<zemFlowComputer, zemSimRecords::UnitReleaser> maker(new zemFlowComputer());
    if (!maker->NewOffline(zemVersionNumber(stored.firmware)))
        return false;
    zemSetupData* setup = maker->GetSetupData();
    if (auto* name = dynamic_cast<zemUnitNameBlock*>(setup->FindBlock(zemMakeTag("NAME"))))
        name->m_unitName = "Sample unit";
    zemIdType* flow = maker->GetIdManager()->FindById(kFlowId, 0);
    zemIdType* temperature = maker->GetIdManager()->FindById(kTemperatureId, 0);
    if (!flow || !temperature)
        return false;
    std::unique_ptr<zemSetupBlock> created(setup->CreateBlock(zemMakeTag("LOGS")));
    auto* log = dynamic_cast<zemLogBlock*>(created.get());
    if (!log)
        return false;
    log->reference = kLogReference;
    log->setupName = "Hourly";
    log->ids.push_back(zemIdReference(flow));
    log->ids.push_back(zemIdReference(temperature));
    log->numberOfRecords = 1000;
    if (!setup->AddBlock(log))
        return false;
    created.release();
    const uint32_t recordSize = 16 + flow->GetSize() + temperature->GetSize();
    for (const Buffer& b : kBuffers)
    {
        created.reset(setup->CreateBlock(zemMakeTag("RWBF")));
        auto* buffer = dynamic_cast<zemBuffersBlock*>(created.get());
        if (!buffer)
            return false;
        buffer->SetBufferNumber(b.number);
        buffer->SetBufferName(wxString(b.name));
        if (!setup->AddBlock(buffer))
            return false;
        created.release();
    }
    uint32_t size = 0;
    uint8_t* raw = setup->BuildImage(&size);
    if (!raw)
        return false;
    stored.StoreImage(std::vector<uint8_t>(raw, raw + size));
    free(raw);

    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        zemSimUnit::State& s = sim.GetState();
        s.logInfo[kLogReference] = {{kLogRecords, 0}};
        s.logRecordSize[kLogReference] = recordSize;
        s.logRecords[kLogReference] = LogRecords(*flow, *temperature, recordSize);
    }
    zemSimRecords::StoreAlarms(sim);
    {
        using namespace zemSimAudit;
        std::vector<uint8_t> change, attached, audit;
        Add16(change, kFlowId);
        Add16(change, 0);
        const std::vector<uint8_t> before = Encode(*flow, 120.5), after = Encode(*flow, 180.25);
        change.insert(change.end(), before.begin(), before.end());
        change.insert(change.end(), after.begin(), after.end());
        Add16(attached, kTemperatureId);
        Add16(attached, 0);
        const std::vector<uint8_t> warm = Encode(*temperature, 21.5);
        attached.insert(attached.end(), warm.begin(), warm.end());
        // Size fields of every extent a unit may count.
        for (const std::vector<uint8_t>& r : {Record(1, 1, {}),
                                              Record(5, 0, TextPayload(u"admin", u"Setup uploaded from the sample."), 0,
                                                     {}, DefaultStamp(), Extent::FromTime),
                                              Record(4, 1, change, 1, attached, DefaultStamp(), Extent::FromSize),
                                              Record(1, 3, {}, 0, {}, DefaultStamp(), Extent::Nothing)})
            audit.insert(audit.end(), r.begin(), r.end());
        sim.SetAuditLog(false, audit);
        std::vector<uint8_t> power = Record(1, 2, {}, 0, {}, Stamp{{0, 0, 18, 0, 2, 3, 26, 0}}, Extent::Nothing);
        const std::vector<uint8_t> up = Record(1, 1, {}, 0, {}, DefaultStamp(), Extent::FromTime);
        power.insert(power.end(), up.begin(), up.end());
        sim.SetAuditLog(true, power);
    }
    for (const Buffer& b : kBuffers)
        StoreBuffer(sim, b);
    StoreArea(*maker, sim, stored, "active_data", false, kActiveAddress);
    StoreArea(*maker, sim, stored, "battery_data", true, kBatteryAddress);
    return true;
}
} // namespace zemSimSample
