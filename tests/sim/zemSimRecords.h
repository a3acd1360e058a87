#pragma once

// Records stored in the simulated unit for the views to read: a setup with one
// data log of two ids ("Hourly", records 7 and 8) and one R/W buffer (number
// 2, "Batches"), an alarm log of two alarms (42 still active and accountable,
// 43 came and went, a warning) and the buffer's description and contents.

#include <zlib.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "common/plugin/zemRWBuffer.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemRWBufferAccess.h"
#include "unit/zemRecordThreads.h"
#include "zemSimSetup.h"
#include "zemSimUnit.h"

namespace zemSimRecords
{
inline void Be16(std::vector<uint8_t>& v, size_t at, uint16_t x)
{
    v[at] = uint8_t(x >> 8);
    v[at + 1] = uint8_t(x);
}

inline void Be32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = uint8_t(x >> (24 - 8 * i));
}

// Time and date words as the unit stores them: second, minute, hour; day,
// month, year of the century, hundredths.
inline void Stamp(std::vector<uint8_t>& v, size_t at, int day, int hour)
{
    const uint8_t bytes[8] = {0, 30, uint8_t(hour), 0, uint8_t(day), 3, 26, 0};
    std::memcpy(&v[at], bytes, 8);
}

struct UnitReleaser
{
    void operator()(zemFlowComputer* unit) const { unit->Release(); }
};

// Stores the setup with the data log (reference 3, ids 1 and 2) and the
// buffer at write access level `writeAccess`; returns the size of one of the
// log's records, or 0 when the setup could not be built.
inline uint32_t StoreSetupWithLog(zemSimSetup& stored, uint16_t writeAccess = 0)
{
    // Blocks carry the version of the unit that writes them.
    std::unique_ptr<zemFlowComputer, UnitReleaser> maker(new zemFlowComputer());
    if (!maker->NewOffline(zemVersionNumber(0x00090000)))
        return 0;
    zemSetupData* setup = maker->GetSetupData();
    setup->DeleteAllBlocks();
    auto* log = dynamic_cast<zemLogBlock*>(setup->CreateBlock(zemMakeTag("LOGS")));
    if (!log)
        return 0;
    log->reference = 3;
    log->setupName = "Hourly";
    uint32_t recordSize = 16;
    for (uint32_t number : {1u, 2u})
    {
        zemIdType* id = maker->GetIdManager()->FindById(number, 0);
        if (!id)
            return 0;
        log->ids.push_back(zemIdReference(id));
        recordSize += id->GetSize();
    }
    log->numberOfRecords = 10;
    if (!setup->AddBlock(log))
        return 0;
    auto* buffer = dynamic_cast<zemBuffersBlock*>(setup->CreateBlock(zemMakeTag("RWBF")));
    if (!buffer)
        return 0;
    buffer->SetBufferNumber(2);
    buffer->SetBufferName("Batches");
    buffer->SetWriteAccess(writeAccess);
    if (!setup->AddBlock(buffer))
        return 0;
    uint32_t size = 0;
    uint8_t* raw = setup->BuildImage(&size);
    if (!raw)
        return 0;
    stored.StoreImage(std::vector<uint8_t>(raw, raw + size));
    free(raw);
    return recordSize;
}

// Records 7 and 8 of the data log, each id's bytes counting up from the record number.
inline void StoreLogRecords(zemSimUnit& sim, uint32_t size)
{
    std::vector<uint8_t> all;
    for (uint32_t number : {7u, 8u})
    {
        std::vector<uint8_t> r(size, 0);
        Be32(r, 0, number);
        Stamp(r, 4, int(number), 9);
        r[11] = 0;
        for (uint32_t i = 12; i < size - 4; ++i)
            r[i] = uint8_t(number);
        Be32(r, size - 4, uint32_t(crc32(0, r.data(), size - 4)));
        all.insert(all.end(), r.begin(), r.end());
    }
    std::lock_guard<std::recursive_mutex> lock(sim.Lock());
    zemSimUnit::State& s = sim.GetState();
    s.logInfo[3] = {{2, 0}};
    s.logRecordSize[3] = size;
    s.logRecords[3] = all;
}

inline void StoreAlarms(zemSimUnit& sim)
{
    std::vector<uint8_t> log(2, 0);
    Be16(log, 0, 2);
    for (int n = 0; n < 2; ++n)
    {
        std::vector<uint8_t> r(kAlarmLogRecordSize, 0);
        Be32(r, 0, 1);                // text id
        Be16(r, 4, n == 0 ? 1 : 2);   // active, cleared
        Be16(r, 6, n == 0 ? 1 : 3);   // class
        Be32(r, 8, uint32_t(42 + n)); // number
        Stamp(r, 20, 2 + n, 10);      // on
        Stamp(r, 28, 5, 11);          // off
        Be32(r, 520, n == 0 ? 0 : 9); // on reference
        log.insert(log.end(), r.begin(), r.end());
    }
    std::lock_guard<std::recursive_mutex> lock(sim.Lock());
    sim.GetState().alarmLogInfo[1] = 2;
    sim.GetState().alarmLog = log;
}

// 40 big-endian UTF-16 units at `at`.
inline void PutName(std::vector<uint8_t>& v, size_t at, const std::u16string& text)
{
    for (size_t i = 0; i < text.size() && i < 40; ++i)
        Be16(v, at + 2 * i, uint16_t(text[i]));
}

// Buffer 2, written whole (kind 0): three rows of UINT16 "count" (pcs) and
// INT32 "level", counting 10, 20, 30 and -1, -2, -3.
inline void StoreBuffer(zemSimUnit& sim)
{
    std::vector<uint8_t> d(kRWDescriptionHeader + 2 * kRWColumnDescriptor, 0);
    PutName(d, 2, u"Batches");
    PutName(d, 98, u"count");
    PutName(d, 98 + 80, u"pcs");
    Be32(d, 98 + 160, ZEM_RW_UINT16);
    Be32(d, 98 + 164, 2);
    PutName(d, 98 + 168, u"level");
    Be32(d, 98 + 168 + 160, ZEM_RW_INT32);
    Be32(d, 98 + 168 + 164, 4);
    std::vector<uint8_t> contents(3 * 6, 0);
    for (uint32_t r = 0; r < 3; ++r)
    {
        Be16(contents, 6 * r, uint16_t(10 * (r + 1)));
        Be32(contents, 6 * r + 2, uint32_t(-int32_t(r + 1)));
    }
    std::lock_guard<std::recursive_mutex> lock(sim.Lock());
    zemSimUnit::State& s = sim.GetState();
    s.rwBufferSize[2] = {{0, uint32_t(contents.size()), 3, 2}};
    s.rwDescription[2] = d;
    s.rwContents[2] = contents;
}

// The whole set: setup, data log, alarm log and R/W buffer.
inline void StoreAll(zemSimUnit& sim, zemSimSetup& stored, uint16_t writeAccess = 0)
{
    const uint32_t recordSize = StoreSetupWithLog(stored, writeAccess);
    ASSERT_NE(0u, recordSize);
    StoreLogRecords(sim, recordSize);
    StoreAlarms(sim);
    StoreBuffer(sim);
}
} // namespace zemSimRecords
