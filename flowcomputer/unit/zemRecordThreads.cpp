/*
 * Runs jobs on a unit's channel in threads behind a progress window, and reads the alarm log and
 * the alarm details that way. Control passes from zemRunRecordThread, which reads the setup,
 * through zemRunChannelThread, which gets the channel, to zemRunThreadOnChannel, which starts the
 * thread. There Work opens the channel if asked, calls the body's Run and then releases or lends
 * the block of unit memory, of which a thread holds one at a time. Results stay in the thread
 * until a Take method moves them out after a successful run; its destructor releases what was not
 * taken.
 */
#include "unit/zemRecordThreads.h"

#include <algorithm>

#include "common/logs/CEventItem.h"
#include "common/logs/CLog.h"
#include "common/plugin/zemComms.h"
#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemStatusBits.h"
#include "unit/zemDeviceBytes.h"
#include "unit/zemRecordUnit.h"

namespace
{
void ShowError(const char* text)
{
    zemMessageBox(zemTranslate(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

// Closes and releases the operation's channel last, on every path.
class ChannelHolder
{
public:
    explicit ChannelHolder(zemComms* channel) : m_channel(channel) {}
    ~ChannelHolder()
    {
        if (m_channel)
        {
            // Detached first, so that closing the channel reports to no thread.
            m_channel->SetProgressMonitor(nullptr);
            m_channel->Close();
            m_channel->Release();
        }
    }
    // A copy would close and release the same channel twice.
    ChannelHolder(const ChannelHolder&) = delete;
    ChannelHolder& operator=(const ChannelHolder&) = delete;

private:
    zemComms* m_channel;
};

// An entry whose number is 0 counts as missing, just like null.
bool IsMissing(const zemIdType* id)
{
    return !id || id->GetIdNumber() == 0;
}

// Record layouts.
constexpr uint32_t kAlarmValueSlots = 20;
// Ids of 4 bytes start at byte 14 of a record, so 55 of them end at 14 + 220 = 234, where the
// values start.
constexpr uint32_t kDetailsIdSlots = 55;
constexpr uint32_t kDetailsRecordsPerSide = 30;
// Each side is a 4-byte count followed directly by its records.
constexpr uint32_t kDetailsBeforeCount = 4;
constexpr uint32_t kDetailsBefore = 8;
// Right behind the 30 records before the trigger: 8 + 30 * 674 = 20228, a record being 234 + 55 *
// 8 = 674 bytes.
constexpr uint32_t kDetailsAfterCount = 20228;
constexpr uint32_t kDetailsAfter = 20232;
constexpr uint32_t kDetailsTrigger = 40460;
} // namespace

zemRecordThread::~zemRecordThread()
{
    ReleaseBlock();
    // A lent block that nobody fetched still belongs to this object.
    delete m_lent;
}

// The exit code is 0 in each case; callers learn the outcome from the flags and the error text.
wxThread::ExitCode zemRecordThread::Work()
{
    m_openFailed = m_bodyRan = false;
    // With OpenFirst a missing channel counts as a failed opening, and the body is not run.
    if (m_openFirst && !(m_channel && m_channel->Open()))
    {
        m_openFailed = true;
        m_success = false;
        return 0;
    }
    m_bodyRan = true;
    m_success = Run();
    const bool failed = BodyFailed();
    // Taken before the release below, whose own channel calls could replace the text.
    const wxString failure = failed && m_channel ? m_channel->GetLastError() : wxString();
    // The outcome stands from here: an Abort during the release below would
    // otherwise end as a cancel a run whose block the caller now holds.
    const bool cancelled = SettleCancel();
    // Lending needs a successful body, no cancel and a finish function. The block then moves to
    // the caller, and the function is dropped without being called.
    if (m_finish && m_success && !cancelled)
    {
        m_lent = m_block;
        m_block = nullptr;
        m_finish = nullptr;
    }
    // Does nothing after a lending, as m_block is null by then. In the other cases it calls the
    // finish function, if there is one, and gives the block back to the unit.
    ReleaseBlock();
    // A body that failed on its own once a changing command had gone (the
    // unit lost) fails the run with the channel's text, so the note of what
    // went follows it; the caller still tells its own words after the run.
    if (failed && !cancelled && !HasError() && !failure.empty() && HasSentNote())
        SetError(failure);
    return 0;
}

// Hands the block over once; null when none was lent or it was already taken.
zemMemoryHandle* zemRecordThread::TakeLentBlock()
{
    zemMemoryHandle* lent = m_lent;
    m_lent = nullptr;
    return lent;
}

// Returns false in each case, so a body can end with "return Fail(...)".
bool zemRecordThread::Fail(const wxString& message)
{
    SetError(message);
    AddMessage(ZEM_MSG_ERR, message);
    return false;
}

zemMemoryHandle* zemRecordThread::AllocateBlock(uint32_t size)
{
    // The former block goes first, so a body may allocate again and again without releasing. If
    // the unit gives nothing, m_block is null and there is nothing to release later.
    ReleaseBlock();
    m_block = m_channel->Allocate(size);
    return m_block;
}

void zemRecordThread::KeepBlock(zemMemoryHandle* block)
{
    // Without this test the block would be released and then kept as a dangling pointer.
    if (block == m_block)
        return;
    ReleaseBlock();
    m_block = block;
}

// Call it once the block is held: AllocateBlock and KeepBlock of a new block go through
// ReleaseBlock, which uses up the finish function. Whether the block is really lent is decided in
// Work.
void zemRecordThread::LendBlock(std::function<void(zemComms& channel)> finish)
{
    m_finish = std::move(finish);
}

void zemRecordThread::ReleaseBlock()
{
    std::function<void(zemComms&)> finish;
    // Moved out before anything else, so the function runs at most once and does not outlive this
    // call, even when there is no block.
    finish.swap(m_finish);
    if (!m_block)
        return;
    if (m_channel)
    {
        // Runs while the unit still holds the memory, before it is given back.
        if (finish)
            finish(*m_channel);
        m_channel->Deallocate(m_block);
    }
    // The record on the PC is deleted even when there is no channel to tell.
    delete m_block;
    m_block = nullptr;
}

bool zemReadSetupForRecords(zemRecordUnit& unit)
{
    if (unit.ReadSetup())
        return true;
    // The user who cancelled knows why nothing was read.
    if (!unit.SetupReadCancelled())
        ShowError("Error reading setup!");
    return false;
}

bool zemRunRecordThread(zemRecordUnit& unit, zemRecordThread& thread, const wxString& title, bool* ran)
{
    // Set before the setup read, so a caller sees false when that already fails.
    if (ran)
        *ran = false;
    if (!zemReadSetupForRecords(unit))
        return false;
    return zemRunChannelThread(unit, thread, title, ran);
}

bool zemRunChannelThread(zemRecordUnit& unit, zemRecordThread& thread, const wxString& title, bool* ran)
{
    if (ran)
        *ran = false;
    zemUnitInfo* info = unit.GetUnitInfo();
    zemComms* channel = info ? info->GetComms() : nullptr;
    if (!channel)
    {
        ShowError("Error connecting to the unit!");
        return false;
    }
    // From here the channel is closed and released on every return, after the thread has used it.
    ChannelHolder holder(channel);
    // A body that got to its end as the user aborted is no success either:
    // the window said "Aborted!", and the caller's windows stay as they were.
    const bool done = zemRunThreadOnChannel(channel, thread, title, zemChannelOpening::OpenFirst);
    // Lets the caller tell a body that failed from a channel that did not open.
    if (ran)
        *ran = thread.BodyRan();
    return done;
}

// The channel stays open and remains the caller's: no holder closes it here.
bool zemRunOnOpenChannel(zemComms* channel, zemRecordThread& thread, const wxString& title)
{
    return zemRunThreadOnChannel(channel, thread, title, zemChannelOpening::AlreadyOpen);
}

bool zemRunThreadOnChannel(zemComms* channel, zemRecordThread& thread, const wxString& title, zemChannelOpening opening,
                           const char* openFailure)
{
    zemMainCallback* host = zemGetMainCallback();
    // Without a channel or a host the call fails silently; a message is up to the caller.
    if (!channel || !host)
        return false;
    thread.SetChannel(channel);
    thread.SetOpenFirst(opening == zemChannelOpening::OpenFirst);
    channel->SetProgressMonitor(&thread);
    host->RunWithProgress(zemWindowUserIsIn(), zemTranslate(title), &thread, kRecordProgressStyle);
    // The thread object belongs to the caller and may be gone soon after, so the channel must not
    // keep pointing to it.
    channel->SetProgressMonitor(nullptr);
    // The user who cancelled knows why nothing was done.
    if (thread.OpenFailed() && !thread.IsCancelled() && openFailure)
        ShowError(openFailure);
    return thread.Succeeded() && !thread.IsCancelled();
}

// Run returns true even when the step itself reported failure, so Work asks here whether to keep
// the channel's error text.
bool zemChannelStepThread::BodyFailed() const
{
    return !m_result;
}

bool zemChannelStepThread::Run()
{
    // The step's own outcome is kept apart from the return value, which tells just whether the
    // user cancelled.
    m_result = m_body(*m_channel);
    // A cancel ends the run as a failure, whatever the step made of it.
    return !IsCancelled();
}

// True means the step ran without a cancel, not that it succeeded; that is what `result` tells.
// When false is returned, `result` is left unwritten.
bool zemRunChannelSteps(zemRecordUnit& unit, zemComms* channel, const wxString& title,
                        const zemChannelStepThread::Body& body, bool* result, zemChannelOpening opening,
                        const char* openFailure)
{
    zemChannelStepThread thread(unit, body);
    if (!zemRunThreadOnChannel(channel, thread, title, opening, openFailure))
        return false;
    if (result)
        *result = thread.Result();
    return true;
}

// Alarm log.

zemReadAlarmLogThread::~zemReadAlarmLogThread()
{
    DiscardItems();
}

void zemReadAlarmLogThread::DiscardItems()
{
    // Items before values: the lists given to an item point to values that m_values owns.
    for (zemAlarmItem* item : m_items)
        item->Release();
    m_items.clear();
    m_values.clear();
}

std::vector<zemAlarmItem*> zemReadAlarmLogThread::TakeItems()
{
    std::vector<zemAlarmItem*> items;
    // Leaves the thread's list empty, so its destructor does not release what the caller now
    // holds.
    items.swap(m_items);
    return items;
}

std::vector<std::unique_ptr<zemAlarmValue>> zemReadAlarmLogThread::TakeValues()
{
    // Must outlive the items taken with TakeItems, whose lists point to these values.
    return std::move(m_values);
}

namespace
{
// One edge's values: stops at the first id the dictionary does not know.
zemAlarmValueList DecodeAlarmValues(zemRecordUnit& unit, const uint8_t* record, uint32_t countAt, uint32_t idsAt,
                                    uint32_t valuesAt, std::vector<std::unique_ptr<zemAlarmValue>>& keep)
{
    zemAlarmValueList values;
    zemFCIdManager* ids = unit.GetIdManager();
    // A count above 20 would run from the id table into the fields behind it.
    const uint32_t count = std::min<uint32_t>(zemBe16(record + countAt), kAlarmValueSlots);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* ref = record + idsAt + 4 * i;
        zemIdType* id = ids->FindById(zemBe16(ref), zemBe16(ref + 2));
        if (IsMissing(id))
            break;
        // The value passes through the shared dictionary entry and is copied out at once, because
        // the next record with the same id uses the same entry.
        unit.StoreDeviceValue(id, record + valuesAt + 8 * i);
        // `keep` owns the value and the list holds a plain pointer. That pointer stays good while
        // `keep` grows, since growing moves the owners and not the objects.
        keep.emplace_back(zemIdFormat::CreateLogColumn(*id));
        zemAlarmValue* value = keep.back().get();
        const zemIdValue* v = id->GetValue();
        switch (id->GetType())
        {
        case ZEM_TYPE_DOUBLE:
            value->SetDouble(v->GetDouble());
            break;
        case ZEM_TYPE_FLOAT:
            value->SetFloat(v->GetFloat());
            break;
        case ZEM_TYPE_UCHAR:
            value->SetUInt8(v->GetUChar());
            break;
        case ZEM_TYPE_USHORT:
            value->SetUInt16(v->GetUShort());
            break;
        case ZEM_TYPE_ULONG:
            value->SetUInt32(v->GetUInt());
            break;
        case ZEM_TYPE_CHAR:
            value->SetInt8(v->GetChar());
            break;
        case ZEM_TYPE_SHORT:
            value->SetInt16(v->GetShort());
            break;
        case ZEM_TYPE_LONG:
            value->SetInt32(v->GetInt());
            break;
        // Other types keep the value as CreateLogColumn made it, and it is still listed.
        default:
            break;
        }
        values.push_back(value);
    }
    return values;
}
} // namespace

bool zemReadAlarmLogThread::Run()
{
    uint16_t first = 0, records = 0;
    uint8_t third = 0;
    if (!m_channel->GetAlarmLogInfo(&first, &records, &third))
        return Fail(zemTranslate("Error reading alarm log information!"));
    // The records follow a 2-byte count, hence the + 2.
    const uint32_t size = uint32_t(records) * kAlarmLogRecordSize + 2;
    zemMemoryHandle* block = AllocateBlock(size);
    if (!block)
        return Fail(zemTranslate("Error allocating data in the flow computer!"));
    if (!m_channel->RequestAlarmLog(block))
        return Fail(zemTranslate("Error copying alarms!"));
    if (!m_channel->WaitForMemoryReady(block, nullptr))
        return Fail(zemTranslate("Error waiting for buffer ready!"));
    std::vector<uint8_t> buffer(size, 0);
    if (!m_channel->MemRead(block, 0, size, buffer.data(), nullptr))
        return Fail(zemTranslate("Error reading alarm buffer!"));

    zemFCIdManager* ids = m_unit.GetIdManager();
    // Never past the records the block was sized for, whatever its count says.
    const uint32_t count = std::min<uint32_t>(zemBe16(buffer.data()), records);
    const zemDecodeTimeBatch times;
    for (uint32_t n = 0; n < count; ++n)
    {
        if (IsCancelled())
        {
            // A cancelled read leaves no partial list behind.
            DiscardItems();
            return Fail(zemTranslate("Aborted!"));
        }
        const uint8_t* r = buffer.data() + 2 + n * kAlarmLogRecordSize;
        // Marks where this record's values begin, so they can be dropped if it turns out to be the
        // end of the log.
        const size_t keptBefore = m_values.size();
        // Two equal groups of count, ids and values. For the first, 38 + 20 * 4 = 118 and 118 + 20
        // * 8 = 278, where the second begins; that one ends at 360 + 160 = 520, where the two
        // references stand.
        zemAlarmValueList on = DecodeAlarmValues(m_unit, r, 36, 38, 118, m_values);
        zemAlarmValueList off = DecodeAlarmValues(m_unit, r, 278, 280, 360, m_values);

        const uint32_t textId = zemBe32(r);
        const uint16_t state = zemBe16(r + 4);
        // Any of these marks ends the log; later records are not looked at. Byte 27 is the top
        // byte of the little-endian time word at 24.
        if (textId == 0 || state == 0 || r[27] == 0xFF)
        {
            // The lists `on` and `off` now point to deleted values, so they must not be used after
            // this.
            m_values.resize(keptBefore);
            break;
        }
        uint32_t alarmClass = zemBe16(r + 6);
        // Classes 0 to 3 and 5 stay as they are; the rest become 4, so 9 is shown as 4.
        if (alarmClass > 5 || alarmClass == 4)
            alarmClass = 4;

        zemIdType* alarmId = ids->FindById(zemBe16(r + 12), zemBe16(r + 14));
        // The entry for "none" stands in for an unknown id, so the calls below have an object to
        // work on.
        if (!alarmId)
            alarmId = ids->GetNoneId();
        uint32_t shownText = textId;
        // In class 5 the text depends on the status bits: the first mask equal to them supplies
        // it. Without a match the record's own text stays.
        if (alarmClass == 5)
        {
            const uint32_t bits = zemBe32(r + 16);
            std::vector<zemStatusMask*> masks = zemStatusMask::GetStatusMasks(alarmId);
            for (zemStatusMask* mask : masks)
                if (mask->GetMask() == bits)
                {
                    shownText = mask->GetTextId();
                    break;
                }
            // The masks are deleted here; just the text id is carried on.
            for (zemStatusMask* mask : masks)
                delete mask;
        }
        wxString text = m_unit.GetTranslatedText(shownText);
        // Elements count from 0 inside and from 1 on screen: index 0 adds ".1".
        if (alarmId->IsElement())
            text += wxString::Format(".%d", int(alarmId->GetElementIndex()) + 1);
        const wxString group = alarmId->GetDataArea();
        // The time words are little-endian, unlike the record's other numbers.
        const wxDateTime on_time = m_unit.DecodeDateTime(zemLe32(r + 20), zemLe32(r + 24));
        const uint32_t number = zemBe32(r + 8), onRef = zemBe32(r + 520), offRef = zemBe32(r + 524);

        zemAlarmItem* item;
        // An alarm in state 1 is still active and has a start time alone; otherwise the words at
        // 28 and 32 give its end.
        if (state == 1)
            item = CAlarmItem::CreateActive(number, on_time, 1, group, text, alarmClass, on, off, onRef, offRef);
        else
            item = CAlarmItem::Create(number, on_time, m_unit.DecodeDateTime(zemLe32(r + 28), zemLe32(r + 32)), group,
                                      text, alarmClass, on, off, onRef, offRef);
        if (!item)
        {
            DiscardItems();
            return Fail(zemTranslate("Out of memory"));
        }
        m_items.push_back(item);
    }
    return true;
}

bool zemReadAlarmLog(zemRecordUnit& unit, std::vector<zemAlarmItem*>& items)
{
    std::unique_ptr<zemReadAlarmLogThread> thread(new zemReadAlarmLogThread(unit));
    if (!zemRunRecordThread(unit, *thread, "Reading Alarm Log..."))
        return false;
    items = thread->TakeItems();
    // The items point to these values, so the unit keeps them after the thread is gone.
    unit.KeepAlarmValues(thread->TakeValues());
    return true;
}

// Alarm details.

zemReadAlarmDetailsThread::~zemReadAlarmDetailsThread()
{
    DiscardLogs();
}

// A log and its title share an index, so both lists are emptied together.
void zemReadAlarmDetailsThread::DiscardLogs()
{
    for (zemLog* log : m_logs)
        log->Release();
    m_logs.clear();
    m_titles.clear();
}

std::vector<zemLog*> zemReadAlarmDetailsThread::TakeLogs()
{
    std::vector<zemLog*> logs;
    // The caller must release each log it takes.
    logs.swap(m_logs);
    return logs;
}

std::vector<wxString> zemReadAlarmDetailsThread::TakeTitles()
{
    std::vector<wxString> titles;
    titles.swap(m_titles);
    return titles;
}

namespace
{
// Appends one side's rows, numbered from 0; records without a date get no cells.
bool AddDetailsRows(zemRecordUnit& unit, zemLog& log, const std::vector<zemIdType*>& columns, const uint8_t* records,
                    uint32_t count, bool& clamped, bool cardOrder)
{
    // The flag sets the byte order of the two date words alone; counts and ids are big-endian
    // either way.
    auto word = cardOrder ? &zemBe32 : &zemLe32;
    const zemDecodeTimeBatch times;
    for (uint32_t r = 0; r < count; ++r)
    {
        const uint8_t* rec = records + r * kAlarmDetailsRecordSize;
        const wxDateTime time = unit.DecodeDateTime(word(rec + 4), word(rec + 8));
        // On failure the rows added so far stay in the log, which the caller then releases.
        CLogRow* row = CLogRow::Create(time, r);
        if (!row)
            return false;
        // Once set, the flag stays set, so one oversized record is enough to report a cut.
        clamped |= zemBe16(rec + 12) > kDetailsIdSlots;
        const uint32_t ids = std::min<uint32_t>(zemBe16(rec + 12), kDetailsIdSlots);
        // Columns come from the first record, so a later record with more ids loses the surplus
        // cells.
        for (uint32_t k = 0; k < ids && time.IsValid() && k < columns.size(); ++k)
        {
            unit.StoreDeviceValue(columns[k], rec + 234 + 8 * k);
            // Formatted right after storing, because the next row puts its value into the same
            // entry.
            row->AddText(k, zemIdFormat::FormatRawValue(*columns[k]));
        }
        log.AddRow(row);
    }
    return true;
}
} // namespace

// Builds one log from one area: the rows before the trigger, a blank row, then the rows after it.
// Null means that a row or the log could not be created.
zemLog* zemDecodeAlarmDetailsLog(zemRecordUnit& unit, const uint8_t* base, bool* clamped, bool cardOrder)
{
    CLog* log = CLog::Create(0);
    if (!log)
        return nullptr;
    zemFCIdManager* ids = unit.GetIdManager();
    bool cut = false;
    // The first record before the trigger defines the columns of all.
    const uint8_t* first = base + kDetailsBefore;
    std::vector<zemIdType*> columns;
    cut |= zemBe16(first + 12) > kDetailsIdSlots;
    const uint32_t columnCount = std::min<uint32_t>(zemBe16(first + 12), kDetailsIdSlots);
    for (uint32_t k = 0; k < columnCount; ++k)
    {
        // Id k stands at 14 + 4k: for k = 2 its halves are at 22 and 24.
        zemIdType* id = ids->FindById(zemBe16(first + 14 + 4 * k), zemBe16(first + 16 + 4 * k));
        // An unknown id still gets a column, or the values behind it would slip under the wrong
        // names.
        if (!id)
            id = ids->GetNoneId();
        columns.push_back(id);
        log->AddColumnName(zemIdFormat::GetFullName(*id));
    }

    // A count past the series would read the next log's bytes (or, for the
    // last log, bytes past the area).
    cut |= zemBe32(base + kDetailsBeforeCount) > kDetailsRecordsPerSide ||
           zemBe32(base + kDetailsAfterCount) > kDetailsRecordsPerSide;
    // A count of 45 shows 30 rows and sets the cut flag.
    const uint32_t before = std::min(zemBe32(base + kDetailsBeforeCount), kDetailsRecordsPerSide);
    const uint32_t after = std::min(zemBe32(base + kDetailsAfterCount), kDetailsRecordsPerSide);
    bool ok = AddDetailsRows(unit, *log, columns, base + kDetailsBefore, before, cut, cardOrder);
    if (ok)
    {
        // Carries no date, and two spaces in each column.
        CLogRow* separator = CLogRow::Create(wxInvalidDateTime, 0);
        ok = separator != nullptr;
        if (ok)
        {
            for (unsigned k = 0; k < columns.size(); ++k)
                separator->AddText(k, "  ");
            log->AddRow(separator);
        }
    }
    // If the first part failed, the second is not tried; one release then covers the log in both
    // cases.
    if (!ok || !AddDetailsRows(unit, *log, columns, base + kDetailsAfter, after, cut, cardOrder))
    {
        log->Release();
        return nullptr;
    }
    // Written on success alone, and not at all when the caller passes null.
    if (clamped)
        *clamped = cut;
    return log;
}

zemIdType* zemAlarmDetailsTrigger(zemRecordUnit& unit, const uint8_t* base)
{
    zemIdType* trigger =
        unit.GetIdManager()->FindById(zemBe16(base + kDetailsTrigger), zemBe16(base + kDetailsTrigger + 2));
    // Null tells the caller that the area holds no alarm; the thread then titles it "No data".
    return IsMissing(trigger) ? nullptr : trigger;
}

bool zemReadAlarmDetailsThread::Run()
{
    // All logs come over in one block and are then cut apart at multiples of the log size.
    const uint32_t size = kAlarmDetailsLogSize * kAlarmDetailsLogCount;
    std::vector<uint8_t> buffer(size, 0);
    zemMemoryHandle* block = AllocateBlock(size);
    if (!block)
        return Fail(zemTranslate("Error allocating data in the flow computer!"));
    if (!m_channel->RequestAlarmDetails(block, kAlarmDetailsLogCount))
        return Fail(zemTranslate("Error copying alarm details"));
    if (!m_channel->WaitForMemoryReady(block, nullptr))
        return Fail(zemTranslate("Error waiting for buffer ready!"));
    if (!m_channel->MemRead(block, 0, size, buffer.data(), nullptr))
        return Fail(zemTranslate("Error reading alarm buffer!"));

    for (uint32_t l = 0; l < kAlarmDetailsLogCount; ++l)
    {
        if (IsCancelled())
        {
            DiscardLogs();
            return Fail(zemTranslate("Aborted!"));
        }
        const uint8_t* base = buffer.data() + l * kAlarmDetailsLogSize;
        zemLog* log = zemDecodeAlarmDetailsLog(m_unit, base, nullptr);
        if (!log)
        {
            DiscardLogs();
            return Fail(zemTranslate("Out of memory"));
        }
        m_logs.push_back(log);
        // An area without a trigger still has its log added, so logs and titles stay in step.
        m_titles.push_back(!zemAlarmDetailsTrigger(m_unit, base)
                               ? wxString("No data")
                               : wxString::Format(zemTranslate("Alarm Details: %u"), zemBe32(base)));
    }
    return true;
}

bool zemReadAlarmDetails(zemRecordUnit& unit, std::vector<zemLog*>& logs, std::vector<wxString>& titles)
{
    std::unique_ptr<zemReadAlarmDetailsThread> thread(new zemReadAlarmDetailsThread(unit));
    if (!zemRunRecordThread(unit, *thread, "Reading Alarm Details..."))
        return false;
    // Both lists are replaced after a successful run alone; logs the caller had in its list before
    // are not released here.
    logs = thread->TakeLogs();
    titles = thread->TakeTitles();
    return true;
}
