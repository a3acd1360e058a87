#pragma once

#include <functional>
#include <vector>

#include "unit/zemRecordThreads.h"

class wxWindow;
class zemIdType;

// One data log of the setup, as the reader needs it: the log number sent to
// the unit, the name shown as the view's title and the logged ids in order.
struct zemLogDefinition
{
    uint32_t logNumber = 0;
    wxString name;
    std::vector<zemIdType*> ids;
};

// The data logs the unit's setup defines, in setup order.
class zemLogDefinitionSource
{
public:
    virtual ~zemLogDefinitionSource() = default;
    virtual std::vector<zemLogDefinition> GetLogDefinitions() = 0;
};

// Size of the device block and of the PC chunk buffer of one read.
constexpr uint32_t kLogChunkSize = 102400;

// Decodes one data-log record and appends a row when the record holds data
// (a number, a date and a matching CRC-32). Returns the next record.
const uint8_t* zemDecodeLogRecord(zemRecordUnit& unit, const uint8_t* record, zemLog& log,
                                  const std::vector<zemIdType*>& ids);

// True when a record of that size holds data: a number, a date and a CRC-32
// that matches.
bool zemLogRecordHoldsData(const uint8_t* record, uint32_t size);

// Record size of a log: 16 bytes of number, time, date and CRC plus the values.
uint32_t zemLogRecordSize(const std::vector<zemIdType*>& ids);

class zemReadLogDataThead : public zemRecordThread
{
public:
    zemReadLogDataThead(zemRecordUnit& unit, std::vector<zemIdType*> ids, uint32_t recordSize, uint32_t recordCount,
                        zemLog& log, uint8_t logNumber);

    // Runs first on the thread and may set the record count and the block
    // (taken on the unit; the thread gives it back when the run ends, however
    // it ends); false ends the run before any record is read.
    using Prelude = std::function<bool(zemComms& channel, uint32_t& recordCount, zemMemoryHandle*& block)>;
    void SetPrelude(Prelude prelude) { m_prelude = std::move(prelude); }

protected:
    bool Run() override;

private:
    Prelude m_prelude;
    std::vector<zemIdType*> m_ids;
    uint32_t m_recordSize;
    uint32_t m_firstRecord = 0;
    uint32_t m_recordCount;
    zemLog& m_log;
    uint8_t m_logNumber;
    zemMemoryHandle* m_block = nullptr;
};

// Chooses a log (asking when several exist and none was chosen), adds its
// columns and rows to `log` and sets `title` to the log's name. `selection`
// is -1 at first and 0x80000000 | log number after a choice. With a
// selection, a `title` given names the log to read again: the log of that
// name (of those, the one of the selection's number, else the first), so a
// view reads its log after the logs were renumbered; none of that name is
// told. An empty title reads the log of the selection's number.
bool zemReadLogData(zemRecordUnit& unit, zemLogDefinitionSource& setup, zemLog& log, int& selection, wxString& title,
                    wxWindow* parent);
