#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "common/threads/zemProgressThread.h"

class zemAlarmItem;
class zemAlarmValue;
class zemComms;
class zemIdType;
class zemLog;
class zemRecordUnit;
struct zemMemoryHandle;

// Style of the progress window every record reader runs under: Abort button,
// both check boxes, message list hidden at first, auto close on.
constexpr int kRecordProgressStyle = 0x2F;

// Base of the threads that read records from the unit. A failure ends the body
// with its message as the error and as an ERR message; device memory the
// thread holds is given back on every path, a cancel included: the release
// runs on the thread, under the run's Abort, with the channel's short
// deadline for a release, so a silent unit still cannot hold the program.
class zemRecordThread : public zemProgressThread
{
public:
    explicit zemRecordThread(zemRecordUnit& unit) : m_unit(unit) {}
    ~zemRecordThread() override;

    void SetChannel(zemComms* channel) { m_channel = channel; }
    // Opens the channel as the run's first step: a unit or host that does not
    // answer the connection holds no window, and Abort reaches it.
    void SetOpenFirst(bool openFirst) { m_openFirst = openFirst; }
    bool OpenFailed() const { return m_openFailed; }
    // Whether the body was run (the channel was there, and open).
    bool BodyRan() const { return m_bodyRan; }
    bool Succeeded() const { return m_success; }
    // The block a run lent to the unit (LendBlock) once that run ended well;
    // the caller owns the record from here. Null otherwise.
    zemMemoryHandle* TakeLentBlock();

protected:
    ExitCode Work() override;
    // The body; false after Fail.
    virtual bool Run() = 0;
    // Whether the body ended without doing its work (a cancel included).
    virtual bool BodyFailed() const { return !m_success; }
    bool Fail(const wxString& message);
    // Device memory of the given size, kept until ReleaseBlock or the end.
    zemMemoryHandle* AllocateBlock(uint32_t size);
    // Takes over a block the body's own commands allocated: it is given back
    // as one of AllocateBlock is.
    void KeepBlock(zemMemoryHandle* block);
    // The unit goes on using the kept block after a run that ends well (it
    // records into it): the caller then takes it (TakeLentBlock). A run that
    // fails or is cancelled gives it back after `finish` has ended that use.
    void LendBlock(std::function<void(zemComms& channel)> finish);
    void ReleaseBlock();

    zemRecordUnit& m_unit;
    zemComms* m_channel = nullptr;

private:
    zemMemoryHandle* m_block = nullptr;
    std::function<void(zemComms& channel)> m_finish; // set while the block is lent
    zemMemoryHandle* m_lent = nullptr;
    bool m_openFirst = false;
    bool m_openFailed = false;
    bool m_bodyRan = false;
    bool m_success = false;
};

// Reads the unit's setup before a record operation; a failure other than the
// user's cancel is shown as "Error reading setup!".
bool zemReadSetupForRecords(zemRecordUnit& unit);

// The unit side of every record operation: read the setup, take a channel,
// open it and run the thread under the progress window, close and release the
// channel last. Failures before the body are shown in a message box, none
// after a cancel. `ran` tells whether the body was run at all. False when the
// body failed or the user aborted.
bool zemRunRecordThread(zemRecordUnit& unit, zemRecordThread& thread, const wxString& title, bool* ran = nullptr);
// The same without reading the setup first.
bool zemRunChannelThread(zemRecordUnit& unit, zemRecordThread& thread, const wxString& title, bool* ran = nullptr);
// Runs the thread over a channel the caller keeps: the channel answers to the
// thread's cancel for the run only. False when the thread could not run,
// failed or was cancelled.
bool zemRunOnOpenChannel(zemComms* channel, zemRecordThread& thread, const wxString& title);
// Whether a run opens the channel it is given first. A failed opening is told
// in a box (`openFailure`, translated; none when null), except after a
// cancel; the caller still closes and releases the channel.
enum class zemChannelOpening
{
    AlreadyOpen,
    OpenFirst
};
constexpr const char* kOpenFailureText = "Error opening the communications to the unit!";
bool zemRunThreadOnChannel(zemComms* channel, zemRecordThread& thread, const wxString& title, zemChannelOpening opening,
                           const char* openFailure = kOpenFailureText);

// A record thread whose body is a function of the open channel: the unit's
// short tools run their few commands under the same progress window as the
// record reads, so a silent unit holds no window and Abort ends them. The
// body returns what the tool reports; the tool tells the user afterwards.
class zemChannelStepThread : public zemRecordThread
{
public:
    using Body = std::function<bool(zemComms& channel)>;
    zemChannelStepThread(zemRecordUnit& unit, Body body) : zemRecordThread(unit), m_body(std::move(body)) {}
    bool Result() const { return m_result; }

protected:
    bool Run() override;
    bool BodyFailed() const override;

private:
    Body m_body;
    bool m_result = false;
};

// Runs `body` over the channel under the progress window, opening it first
// when asked. True when it ran to its end without a cancel; *result then
// holds what the body returned.
bool zemRunChannelSteps(zemRecordUnit& unit, zemComms* channel, const wxString& title,
                        const zemChannelStepThread::Body& body, bool* result,
                        zemChannelOpening opening = zemChannelOpening::AlreadyOpen,
                        const char* openFailure = kOpenFailureText);

class zemReadAlarmLogThread : public zemRecordThread
{
public:
    using zemRecordThread::zemRecordThread;
    ~zemReadAlarmLogThread() override;

    // Moves the items (and the value records they point at) out.
    std::vector<zemAlarmItem*> TakeItems();
    std::vector<std::unique_ptr<zemAlarmValue>> TakeValues();

protected:
    bool Run() override;

private:
    void DiscardItems();

    std::vector<zemAlarmItem*> m_items;
    std::vector<std::unique_ptr<zemAlarmValue>> m_values;
};

class zemReadAlarmDetailsThread : public zemRecordThread
{
public:
    using zemRecordThread::zemRecordThread;
    ~zemReadAlarmDetailsThread() override;

    std::vector<zemLog*> TakeLogs();
    std::vector<wxString> TakeTitles();

protected:
    bool Run() override;

private:
    void DiscardLogs();

    std::vector<zemLog*> m_logs;
    std::vector<wxString> m_titles;
};

// The unit operations: on success the lists are replaced by what was read and
// the caller releases every item and log; on failure they stay as they were.
bool zemReadAlarmLog(zemRecordUnit& unit, std::vector<zemAlarmItem*>& items);
bool zemReadAlarmDetails(zemRecordUnit& unit, std::vector<zemLog*>& logs, std::vector<wxString>& titles);

// One alarm-detail log (kAlarmDetailsLogSize bytes at `base`): columns from
// the first record's ids, the rows before the trigger, a separator row, the
// rows after it. Counts past a series are cut to it and *clamped says so.
// Null without memory; the caller releases the log.
// A card holds each record's time and date words big-endian like every other
// number on it (cardOrder); the unit's reply over the communications keeps its
// own little-endian form of them.
zemLog* zemDecodeAlarmDetailsLog(zemRecordUnit& unit, const uint8_t* base, bool* clamped, bool cardOrder = false);
// The log's trigger id when the dictionary knows it, else null.
zemIdType* zemAlarmDetailsTrigger(zemRecordUnit& unit, const uint8_t* base);

// Sizes of the records the unit copies into device memory.
constexpr uint32_t kAlarmLogRecordSize = 530;
constexpr uint32_t kAlarmDetailsRecordSize = 674;
constexpr uint32_t kAlarmDetailsLogSize = 40478;
constexpr uint32_t kAlarmDetailsLogCount = 10;
