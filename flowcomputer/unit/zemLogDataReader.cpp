/*
 * Reads a data log from the unit and turns it into text rows. zemReadLogData picks the log, adds
 * the column names and hands a zemReadLogDataThead to the progress window. On that thread a
 * prelude asks the record count, takes the block and probes the first and newest records; Run then
 * fetches the records in chunks and gives them to zemDecodeLogRecord. Errors in the prelude travel
 * back as text and are thrown again as LogReadError, which zemReadLogData shows in a message box.
 * Column names and decoding use the same id list, so cells line up with their headings.
 */
#include "unit/zemLogDataReader.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <zlib.h>

#include "common/logs/CLog.h"
#include "common/plugin/zemComms.h"
#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "unit/zemRecordUnit.h"

namespace
{
// A record mixes byte orders: its number and CRC are big-endian, its time and date little-endian,
// hence the two readers.
uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t Le32(const uint8_t* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

constexpr uint32_t kNoRecord = 0xFFFFFFFF;

// A failure of the operation: its text is shown in a message box.
struct LogReadError : std::runtime_error
{
    explicit LogReadError(const char* text) : std::runtime_error(text) {}
};

// The record's length; each column's size goes to sizes when given.
uint32_t RecordSize(const std::vector<zemIdType*>& ids, std::vector<uint32_t>* sizes)
{
    if (sizes)
        sizes->resize(ids.size());
    // Columns of 4 and 8 bytes make a record of 16 + 12 = 28. The sum is kept in 64 bits and
    // capped, so a huge log fails the chunk-size test instead of wrapping to a small length.
    uint64_t size = 16;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const uint32_t column = ids[i]->GetSize();
        if (sizes)
            (*sizes)[i] = column;
        size += column;
    }
    return size > UINT32_MAX ? UINT32_MAX : uint32_t(size);
}
} // namespace

uint32_t zemLogRecordSize(const std::vector<zemIdType*>& ids)
{
    return RecordSize(ids, nullptr);
}

bool zemLogRecordHoldsData(const uint8_t* record, uint32_t size)
{
    // The CRC fills the last four bytes and covers what lies before it. A record numbered
    // 0xFFFFFFFF, or with 0xFF in byte 11, the last of the date field, counts as empty before the
    // CRC is looked at. The size must be at least 16, the length of a record without values.
    const uint32_t crcAt = size - 4;
    const bool empty = Be32(record) == kNoRecord || record[11] == 0xFF;
    return !empty && crc32(0, record, crcAt) == Be32(record + crcAt);
}

const uint8_t* zemDecodeLogRecord(zemRecordUnit& unit, const uint8_t* record, zemLog& log,
                                  const std::vector<zemIdType*>& ids)
{
    // Each column's size is asked once a record: the record's length needs
    // them all before its first value is read.
    thread_local std::vector<uint32_t> sizes;
    const uint32_t size = RecordSize(ids, &sizes);
    const uint32_t number = Be32(record);
    // Skipped records still move the pointer on by a full record, which keeps the caller in step
    // with the chunk.
    if (!zemLogRecordHoldsData(record, size))
        return record + size;

    CLogRow* row = CLogRow::Create(unit.DecodeDateTime(Le32(record + 4), Le32(record + 8)), number);
    if (!row)
        return record + size;
    row->ReserveCells(ids.size());
    // Values start after the 4-byte number, time and date and lie back to back in id order, so a
    // wrong size would shift the columns after it.
    const uint8_t* value = record + 12;
    zemFCIdManager& manager = *unit.GetIdManager();
    for (unsigned i = 0; i < ids.size(); ++i)
    {
        zemIdType* id = ids[i];
        zemIdValue v;
        v.Clear();
        v.Read(id->GetType(), value, sizes[i], manager);
        wxString text = zemIdFormat::FormatValue(*id, &v);
        row->TakeText(text);
        value += sizes[i];
    }
    log.AddRow(row);
    return record + size;
}

zemReadLogDataThead::zemReadLogDataThead(zemRecordUnit& unit, std::vector<zemIdType*> ids, uint32_t recordSize,
                                         uint32_t recordCount, zemLog& log, uint8_t logNumber)
    : zemRecordThread(unit), m_ids(std::move(ids)), m_recordSize(recordSize), m_recordCount(recordCount), m_log(log),
      m_logNumber(logNumber)
{
}

bool zemReadLogDataThead::Run()
{
    // This must come before the sizes below, since the prelude may fill in the record count and
    // the block.
    if (m_prelude)
    {
        const bool ready = m_prelude(*m_channel, m_recordCount, m_block);
        // A block the prelude took is given back with the thread's, however
        // the run ends.
        KeepBlock(m_block);
        if (!ready)
            return false;
    }
    // Chunks hold whole records: at 28 bytes, 102400 / 28 gives 3657 records, or 102396 bytes.
    // That bound also keeps n * m_recordSize within the buffer and 32 bits.
    const uint32_t perChunk = kLogChunkSize / m_recordSize;
    if (perChunk == 0)
        return false;
    std::vector<uint8_t> buffer(kLogChunkSize, 0);
    const uint64_t total = uint64_t(m_recordCount - m_firstRecord) * m_recordSize;
    SetRange(total > UINT32_MAX ? UINT32_MAX : unsigned(total), true);

    // The log's records are dated as of one moment.
    const zemDecodeTimeBatch times;
    for (uint32_t r = m_firstRecord; r < m_recordCount;)
    {
        if (IsCancelled())
            return false;
        const uint32_t n = std::min(perChunk, m_recordCount - r);
        // The unit first gathers the records in its block, so the wait has to come before the
        // read; the chain stops at the first step that fails.
        if (!m_channel->GetLogData(m_block, 0, m_logNumber, r, n) || !m_channel->WaitForMemoryReady(m_block, nullptr) ||
            !m_channel->MemRead(m_block, 0, n * m_recordSize, buffer.data(), nullptr))
            // Rows read before the failure are kept and shown.
            return m_log.GetRowCount() > 0;
        const uint8_t* record = buffer.data();
        for (uint32_t i = 0; i < n; ++i)
            record = zemDecodeLogRecord(m_unit, record, m_log, m_ids);
        r += n;
    }
    return true;
}

namespace
{
const zemLogDefinition* ChooseLog(const std::vector<zemLogDefinition>& logs, int& selection, const wxString& name,
                                  wxWindow* parent, bool& cancelled)
{
    cancelled = false;
    const zemLogDefinition* chosen = nullptr;
    if (selection == -1)
    {
        if (logs.size() == 1)
            chosen = &logs.front();
        else
        {
            wxArrayString names;
            for (const zemLogDefinition& d : logs)
                names.Add(wxString::Format("%s", d.name));
            const int index = zemAskChoice(zemTranslate("Please select a log to read:"), zemTranslate("Select Log..."),
                                           names, 0, parent);
            if (index < 0)
            {
                cancelled = true;
                return nullptr;
            }
            chosen = &logs[size_t(index)];
        }
        // The top bit marks a choice already made, so log 5 is kept as 0x80000005, and the mask
        // below takes the bit off again on the next read.
        selection = int(0x80000000u | chosen->logNumber);
        return chosen;
    }
    const uint32_t wanted = uint32_t(selection) & 0x7FFFFFFFu;
    for (const zemLogDefinition& d : logs)
        if (d.logNumber == wanted && (name.empty() || d.name == name))
            return &d;
    // The log's number is another's once the logs were renumbered: its name finds it.
    for (const zemLogDefinition& d : logs)
        if (!name.empty() && d.name == name)
        {
            selection = int(0x80000000u | d.logNumber);
            return &d;
        }
    throw LogReadError("Error: Log could not be found!");
}

// Reads the time and date fields of one record into `fields` (8 bytes).
void Probe(zemComms& channel, zemMemoryHandle* block, uint8_t log, uint32_t record, uint8_t* fields,
           const char* requestError, const char* readError)
{
    if (!channel.GetLogData(block, 0, log, record, 1) || !channel.WaitForMemoryReady(block, nullptr))
        throw LogReadError(requestError);
    // Offset 4 skips the record number, so fields[7] is byte 11 of the record, the one
    // zemLogRecordHoldsData tests for 0xFF.
    if (!channel.MemRead(block, 4, 8, fields, nullptr))
        throw LogReadError(readError);
}
} // namespace

bool zemReadLogData(zemRecordUnit& unit, zemLogDefinitionSource& setup, zemLog& log, int& selection, wxString& title,
                    wxWindow* parent)
{
    zemComms* channel = nullptr;
    // Clearing the pointer makes a second call do nothing, which matters because an error thrown
    // after the first call runs it again in the catch.
    auto cleanUp = [&]() {
        if (channel)
        {
            channel->SetProgressMonitor(nullptr);
            channel->Close();
            channel->Release();
            channel = nullptr;
        }
    };
    try
    {
        if (!zemReadSetupForRecords(unit))
            return false;
        const std::vector<zemLogDefinition> logs = setup.GetLogDefinitions();
        if (logs.empty())
            throw LogReadError("No logs setup!");
        bool cancelled = false;
        const zemLogDefinition* chosen = ChooseLog(logs, selection, title, parent, cancelled);
        if (cancelled)
            return false;

        for (zemIdType* id : chosen->ids)
            log.AddColumnName(zemIdFormat::GetLabelWithUnit(*id, "%s<br>(%s)"));
        const uint32_t recordSize = zemLogRecordSize(chosen->ids);
        // A record must fit the transfer block, or no chunk could make progress.
        if (recordSize > kLogChunkSize)
            throw LogReadError("Error: the log's records are larger than the transfer buffer!");

        zemUnitInfo* info = unit.GetUnitInfo();
        channel = info ? info->GetComms() : nullptr;
        if (!channel)
            throw LogReadError("Error connecting to the unit!");

        const uint8_t logNumber = uint8_t(chosen->logNumber);
        std::string failure;
        bool probed = false;
        std::unique_ptr<zemReadLogDataThead> thread(
            new zemReadLogDataThead(unit, chosen->ids, recordSize, 0, log, logNumber));
        // Opening, the log's size and its first and newest records are asked
        // in the read's own progress window, so a silent unit holds no window.
        thread->SetOpenFirst(true);
        // The lambda holds references to locals of this function, so the run must end before they
        // go out of scope. It catches its own errors because one thrown on the thread would not
        // reach the catch below.
        thread->SetPrelude([&](zemComms& c, uint32_t& count, zemMemoryHandle*& block) {
            try
            {
                uint32_t second = 0;
                if (!c.GetLogInfo(logNumber, &count, &second))
                    throw LogReadError("Error reading log information!");
                if (!(block = c.Allocate(kLogChunkSize)))
                    throw LogReadError("Error allocating data in the flow computer");
                uint8_t oldest[8] = {}, newest[8] = {};
                Probe(c, block, logNumber, 0, oldest, "Error reading first log record",
                      "Error reading first log record time/date");
                Probe(c, block, logNumber, count - 1, newest, "Error reading most recent log record",
                      "Error reading most recent log record time/date");
                // An empty record at either end is taken to mean the log holds no usable data.
                if (oldest[7] == 0xFF || newest[7] == 0xFF)
                    throw LogReadError("No valid log data found!");
                probed = true;
                return true;
            }
            catch (const LogReadError& e)
            {
                failure = e.what();
                return false;
            }
        });
        thread->SetChannel(channel);
        channel->SetProgressMonitor(thread.get());
        zemMainCallback* host = zemGetMainCallback();
        if (host)
            host->RunWithProgress(zemWindowUserIsIn(), zemTranslate("Reading Log Data..."), thread.get(),
                                  kRecordProgressStyle);
        // Both results are copied out now, as the thread object is gone before they are used.
        const bool ok = thread->Succeeded();
        const bool aborted = thread->IsCancelled();
        if (thread->OpenFailed())
            failure = kOpenFailureText;
        // The channel has to let go of its monitor before the thread, which is that monitor, is
        // destroyed.
        cleanUp();
        thread.reset();
        // A cancel is no failure to tell.
        if (!failure.empty() && !aborted)
            throw LogReadError(failure.c_str());
        // The title changes once the probes have passed, even if the read then fails or is
        // cancelled; an earlier failure leaves the caller's title as it was.
        if (probed)
            title = chosen->name;
        // What was read before the user's cancel is not shown.
        return ok && !aborted;
    }
    catch (const LogReadError& e)
    {
        cleanUp();
        zemMessageBox(zemTranslate(e.what()), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return false;
    }
}
