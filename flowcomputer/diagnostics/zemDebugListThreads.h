#pragma once

#include <vector>

#include "diagnostics/zemDebugRecords.h"
#include "unit/zemRecordThreads.h"

// Has the unit write one of its debug lists into a block, reads the block
// back and decodes it. A failed device step ends the run with the channel's
// error, so the progress window says why.
class zemDebugListThread : public zemRecordThread
{
public:
    using zemRecordThread::zemRecordThread;

protected:
    bool Run() override;
    // The unit's command that fills the block.
    virtual bool Fill(zemMemoryHandle* block) = 0;
    virtual void Decode(const uint8_t* area, size_t size) = 0;
};

class zemGetMemoryDebugThread : public zemDebugListThread
{
public:
    using zemDebugListThread::zemDebugListThread;
    const std::vector<zemMemoryPoolRecord>& GetRecords() const { return m_records; }

protected:
    bool Fill(zemMemoryHandle* block) override;
    void Decode(const uint8_t* area, size_t size) override { m_records = zemDecodeMemoryPools(area, size); }

private:
    std::vector<zemMemoryPoolRecord> m_records;
};

class zemGetThreadDebugThread : public zemDebugListThread
{
public:
    using zemDebugListThread::zemDebugListThread;
    const std::vector<zemThreadStackRecord>& GetRecords() const { return m_records; }

protected:
    bool Fill(zemMemoryHandle* block) override;
    void Decode(const uint8_t* area, size_t size) override { m_records = zemDecodeThreadStacks(area, size); }

private:
    std::vector<zemThreadStackRecord> m_records;
};
