#pragma once

#include <cstdint>

#include "unit/zemAuditRecord.h"
#include "unit/zemRecordThreads.h"

// Largest log the reader takes in: the unit reports the size itself, so it
// bounds the buffer. A larger log is a failed read with its own message.
constexpr uint32_t kMaxAuditLogBytes = 64u << 20;
// The unit copies its log into a block of this size, chunk by chunk.
constexpr uint32_t kAuditLogChunk = 1048576;

// Reads the unit's whole audit log into memory and decodes it. Succeeds when
// no command failed and the user did not cancel; the records then go to
// whoever takes them.
class zemGetAuditLogThread : public zemRecordThread
{
public:
    using zemRecordThread::zemRecordThread;

    zemAuditLogRecords TakeRecords() { return std::move(m_records); }

protected:
    bool Run() override;
    virtual bool GetInfo(uint32_t* size, uint32_t* second);
    virtual bool GetData(zemMemoryHandle* block, uint32_t offset, uint32_t length);

private:
    zemAuditLogRecords m_records;
};

// The same over the power log.
class zemPowerLogThread : public zemGetAuditLogThread
{
public:
    using zemGetAuditLogThread::zemGetAuditLogThread;

protected:
    bool GetInfo(uint32_t* size, uint32_t* second) override;
    bool GetData(zemMemoryHandle* block, uint32_t offset, uint32_t length) override;
};

// Reads one log of the unit over a fresh channel under the progress window
// ("Reading Audit Log Data..."). True with the records in `records`; false
// leaves `records` as it was.
bool zemReadAuditLog(zemRecordUnit& unit, bool powerLog, zemAuditLogRecords& records);
