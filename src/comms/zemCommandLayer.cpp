/*
 * Builds two-letter commands as big-endian requests, sends them through a frame transport, and
 * checks and decodes the replies. Most commands fill a Request, describe it in an Exchange and
 * hand that to Run, which tests the reply's type and error byte; MemWrite and QueryStatus drive
 * the transport themselves. Block commands work on unit memory that Allocate reserves and
 * Deallocate gives back. The last error, the flag that a failure stands and the cancel state are
 * shared between commands, so a release restores an earlier failure and still goes out after a
 * cancel.
 */
#include "comms/zemCommandLayer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/files/zemTextCodec.h"
#include "common/threads/zemCancellableWait.h"
#include "common/threads/zemClock.h"
#include "common/threads/zemProgressMonitor.h"

namespace
{
// Longest request and reply of the command set.
const uint32_t kMaxRequest = 20;
// Run clears this many bytes, so a reply buffer handed to it must not be shorter, and no
// replyLength may exceed it.
const uint32_t kMaxReply = 23;

// A request in its fixed buffer; numbers go big-endian.
class Request
{
public:
    // Reads exactly two characters. Their case matters: "MW" and "Mw", or "As" and "AS", are
    // different commands.
    explicit Request(const char* code)
    {
        m_bytes[0] = uint8_t(code[0]);
        m_bytes[1] = uint8_t(code[1]);
    }
    // Appends without a bound check, so a command's arguments must fit the 18 bytes left after the
    // code.
    Request& U8(uint8_t v)
    {
        m_bytes[m_length++] = v;
        return *this;
    }
    Request& U16(uint16_t v)
    {
        U8(uint8_t(v >> 8));
        return U8(uint8_t(v));
    }
    // High half first: 0x00012345 goes out as 00 01 23 45.
    Request& U32(uint32_t v)
    {
        U16(uint16_t(v >> 16));
        return U16(uint16_t(v));
    }
    const uint8_t* Bytes() const { return m_bytes; }
    uint32_t Length() const { return m_length; }

private:
    uint8_t m_bytes[kMaxRequest] = {};
    uint32_t m_length = 2;
};

// Widening before the shift keeps a first byte of 0x80 or more out of int's sign bit. Bytes 00 01
// 00 02 give 65538.
uint32_t Get32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

uint16_t Get16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}
} // namespace

// What Run needs to know about one command. An ordinary command gives the first four fields in
// braces and keeps the defaults; the others set single fields by name before they call Run.
struct zemCommandLayer::Exchange
{
    const char* op;
    // Only a reference: the Request must live until Run returns, as a local of the command does.
    const Request& request;
    // Counts the header too: 3 bytes for type, 'S' and error byte alone, 7 when one 32-bit value
    // follows.
    uint32_t replyLength;
    // The reply's first letter, which need not be the request's: the "P" commands are answered
    // with 'M'.
    char family;
    uint32_t errorIndex = 2;
    // Changes only the wording of the error text, not the exchange.
    bool writeText = false;
    // False for the releases, Deallocate and ProcMonFinish: Run then sends even after a cancel,
    // and a success leaves m_failureStands alone.
    bool cancelTest = true;
    // A cancel lets the answer of a request that went arrive on the grace.
    bool answerOnGrace = false;
};

// Over USB, MemWrite gets "(CWin32UsbDevice::MemWrite)".
wxString zemCommandLayer::Prefix(const char* op)
{
    return wxString::Format("(%s::%s)", m_transport.FrameClassName(), op);
}

// Text and flag change together, so that a release that follows knows there is an error to keep.
void zemCommandLayer::SetFailure(const wxString& text)
{
    m_lastError = text;
    m_failureStands = true;
}

// The transport got m_lastError by reference for its own text, so only the flag is set here.
bool zemCommandLayer::TransportFailed()
{
    m_failureStands = true;
    return false;
}

// Remembers the error as it stands when a release begins, so it has to be made before anything in
// the release can fail.
zemCommandLayer::CleanUp::CleanUp(zemCommandLayer& layer)
    : m_layer(layer), m_stood(layer.m_failureStands), m_text(layer.m_lastError)
{
}

// Puts an earlier failure back over whatever the release left: if MemRead failed and Deallocate
// then fails too, MemRead's text remains. Without an earlier failure the release's own error
// stays.
zemCommandLayer::CleanUp::~CleanUp()
{
    if (!m_stood)
        return;
    m_layer.m_lastError = m_text;
    m_layer.m_failureStands = true;
}

// Tests and records at once: when it returns true, "Aborted!" is already the last error.
bool zemCommandLayer::Cancelled()
{
    if (m_monitor && m_monitor->IsCancelled())
    {
        SetFailure("Aborted!");
        return true;
    }
    return false;
}

// Returns false when a cancel or a transport abort cuts the sleep short, so a polling loop need
// not wait out its interval.
bool zemCommandLayer::Pause(unsigned long ms)
{
    return zemCancellableWait::SleepUnless(
        [this]() { return zemCancellableWait::Cancelled(m_monitor) || m_transport.Aborting(); }, ms);
}

// Whether the running exchange must give up now. One that may be stopped gives up at once. For the
// others, the first call that sees the cancel starts a grace: seen at 5000 ms, the answer turns
// true at 5000 + kCancelGraceMs.
bool zemCommandLayer::CancelRequested()
{
    if (!m_monitor || !m_monitor->IsCancelled())
        return false;
    if (m_cancellable)
        return true;
    const wxLongLong now = zemGetClock().MonotonicMs();
    if (!m_graceRunning)
    {
        m_graceRunning = true;
        m_graceEnd = now + wxLongLong(kCancelGraceMs);
    }
    return now >= m_graceEnd;
}

namespace
{
// Tells the transport that a release runs, for its length.
class ReleaseScope
{
public:
    explicit ReleaseScope(zemFrameTransport& transport) : m_transport(transport) { m_transport.SetReleasing(true); }
    // Ending the mark in the destructor covers each return path of the release.
    ~ReleaseScope() { m_transport.SetReleasing(false); }
    ReleaseScope(const ReleaseScope&) = delete;
    ReleaseScope& operator=(const ReleaseScope&) = delete;

private:
    zemFrameTransport& m_transport;
};

// Marks the exchange that runs as one a cancel may stop, or not, for its length.
class CancellableScope
{
public:
    // Clearing graceRunning gives each exchange a full grace of its own. Otherwise a release after
    // a cancelled exchange could begin with its grace already used up.
    CancellableScope(bool& flag, bool value, bool& graceRunning) : m_flag(flag), m_before(flag)
    {
        m_flag = value;
        graceRunning = false;
    }
    // Puts back the value found at the start, not a fixed one, so scopes can nest.
    ~CancellableScope() { m_flag = m_before; }
    CancellableScope(const CancellableScope&) = delete;
    CancellableScope& operator=(const CancellableScope&) = delete;

private:
    bool& m_flag;
    bool m_before;
};
} // namespace

// True means stop: the block is null, the error is set, and the command must return before it
// reads deviceAddress.
bool zemCommandLayer::InvalidBlock(const char* op, zemMemoryHandle* block)
{
    if (block)
        return false;
    SetFailure(Prefix(op) + " error - invalid buffer");
    return true;
}

// Carries one command through cancel test, request, reply, type check and error check. The reply
// may be decoded only when this returns true. With family 'M', a reply of 'M', 'S', 0 is a
// success, while 'M', 'S', 7 fails with " error read 7".
bool zemCommandLayer::Run(const Exchange& x, uint8_t* reply)
{
    if (x.cancelTest && Cancelled())
        return false;
    // Held until return, so sending and reading follow the same rule. With answerOnGrace a command
    // can be cancelled before this point but counts as not stoppable after it.
    CancellableScope scope(m_cancellable, x.cancelTest && !x.answerOnGrace, m_graceRunning);
    if (!m_transport.SendRequest(x.op, x.request.Bytes(), x.request.Length(), m_lastError))
        return TransportFailed();
    // Callers pass uninitialised buffers; once cleared, a byte the transport does not fill reads
    // as zero.
    std::memset(reply, 0, kMaxReply);
    if (!m_transport.ReadReply(x.op, reply, x.replyLength, m_lastError))
        return TransportFailed();
    // The type is tested first, since the error byte has no meaning in a reply of another kind.
    if (reply[0] != uint8_t(x.family) || reply[1] != 'S')
    {
        SetFailure(Prefix(x.op) + " error - incorrect message type");
        return false;
    }
    if (reply[x.errorIndex] != 0)
    {
        SetFailure(Prefix(x.op) +
                   wxString::Format(x.writeText ? " error write %u" : " error read %u", unsigned(reply[x.errorIndex])));
        return false;
    }
    // An ordinary command's success ends the failure that stood; a release's does not.
    if (x.cancelTest)
        m_failureStands = false;
    return true;
}

// For commands that carry just the block's address and get a bare three-byte reply. The expected
// family is the code's own first letter, so a command answered with another letter, such as "PS",
// cannot use it.
bool zemCommandLayer::Simple(const char* op, const char* code, zemMemoryHandle* block)
{
    if (InvalidBlock(op, block))
        return false;
    uint8_t reply[kMaxReply];
    Request r(code);
    r.U32(block->deviceAddress);
    return Run({op, r, 3, code[0]}, reply);
}

// Sends the bare code, with the same rule about the reply's first letter as Simple.
bool zemCommandLayer::NoArgs(const char* op, const char* code)
{
    uint8_t reply[kMaxReply];
    Request r(code);
    return Run({op, r, 3, code[0]}, reply);
}

// The values sit at bytes 3, 7 and 11, so replyLength must be from 15 to kMaxReply. A null pointer
// skips its value, and a failure touches none of them.
bool zemCommandLayer::ThreeValues(const char* op, const char* code, uint32_t* a, uint32_t* b, uint32_t* c,
                                  uint32_t replyLength)
{
    uint8_t reply[kMaxReply];
    Request r(code);
    if (!Run({op, r, replyLength, code[0]}, reply))
        return false;
    if (a)
        *a = Get32(reply + 3);
    if (b)
        *b = Get32(reply + 7);
    if (c)
        *c = Get32(reply + 11);
    return true;
}

// Returns a new handle that the caller owns, or null with the error set.
zemMemoryHandle* zemCommandLayer::Allocate(uint32_t size)
{
    uint8_t reply[kMaxReply];
    Request r("MA");
    r.U32(size);
    // Once the request went, the unit may take the block: after a cancel its
    // answer is still read on the release's grace, and the block goes back.
    Exchange x{"Allocate", r, 7, 'M'};
    x.answerOnGrace = true;
    if (!Run(x, reply))
        return nullptr;
    auto* block = new zemMemoryHandle{Get32(reply + 3), size, size};
    // A cancel may have come while the answer was under way. Deallocate needs the handle, so the
    // delete comes after it; SetFailure comes last, so that "Aborted!" replaces any error of the
    // release.
    if (m_monitor && m_monitor->IsCancelled())
    {
        Deallocate(block);
        delete block;
        SetFailure("Aborted!");
        return nullptr;
    }
    return block;
}

// Sends the data in chunks no longer than the transport's limit, each confirmed before the next.
// With a limit of 65408, 150000 bytes go as 65408, 65408 and 19184. After a failure the earlier
// chunks stay written; a length of 0 succeeds without sending.
bool zemCommandLayer::MemWrite(zemMemoryHandle* block, uint32_t offset, uint32_t length, const uint8_t* data,
                               uint32_t* byteCounter)
{
    if (InvalidBlock("MemWrite", block))
        return false;
    // Must be above zero, or the loop would never advance.
    const uint32_t limit = m_transport.MemChunkLimit();
    uint32_t done = 0;
    while (done < length)
    {
        const uint32_t chunk = std::min(length - done, limit);
        if (Cancelled())
            return false;
        Request head("MW");
        head.U32(block->deviceAddress).U32(offset + done).U32(chunk);
        uint8_t reply[kMaxReply] = {};
        // Header, data and reply all pass in this one transport call, which is why the checks of
        // Run are repeated below.
        if (!m_transport.MemWriteChunk(head.Bytes(), data + done, chunk, reply, m_lastError))
            return TransportFailed();
        if (reply[0] != 'M' || reply[1] != 'S')
        {
            SetFailure(Prefix("MemWrite") + " error - incorrect message type");
            return false;
        }
        if (reply[2] != 0)
        {
            SetFailure(Prefix("MemWrite") + wxString::Format(" error read %u", unsigned(reply[2])));
            return false;
        }
        m_failureStands = false;
        // Grows only with confirmed chunks, so after a failure it still tells how much arrived.
        if (byteCounter)
            *byteCounter += chunk;
        if (m_monitor)
            m_monitor->AddPos(int(chunk));
        done += chunk;
    }
    return true;
}

// Each chunk is an "MR" exchange through Run followed by the data itself, so a chunk the unit
// refuses never gets as far as MemReadData. The cancel test in Run lets a cancel stop the loop
// between chunks.
bool zemCommandLayer::MemRead(zemMemoryHandle* block, uint32_t offset, uint32_t length, uint8_t* data,
                              uint32_t* byteCounter)
{
    if (InvalidBlock("MemRead", block))
        return false;
    const uint32_t limit = m_transport.MemChunkLimit();
    uint32_t done = 0;
    while (done < length)
    {
        const uint32_t chunk = std::min(length - done, limit);
        Request head("MR");
        head.U32(block->deviceAddress).U32(offset + done).U32(chunk);
        uint8_t reply[kMaxReply];
        if (!Run({"MemRead", head, 3, 'M'}, reply))
            return false;
        if (!m_transport.MemReadData(data + done, chunk, m_lastError))
            return TransportFailed();
        if (byteCounter)
            *byteCounter += chunk;
        if (m_monitor)
            m_monitor->AddPos(int(chunk));
        done += chunk;
    }
    return true;
}

// Carries addresses and a size but no data. The small 'w' tells it from MemWrite's "MW", and
// offset goes out before deviceAddress, unlike the parameter order.
bool zemCommandLayer::CopyWrite(zemMemoryHandle* block, uint32_t deviceAddress, uint32_t offset, uint32_t size)
{
    if (InvalidBlock("CopyWrite", block))
        return false;
    uint8_t reply[kMaxReply];
    Request r("Mw");
    r.U32(block->deviceAddress).U32(offset).U32(deviceAddress).U32(size);
    return Run({"CopyWrite", r, 3, 'M'}, reply);
}

// Same layout as CopyWrite; only the second letter of the code differs.
bool zemCommandLayer::CopyRead(zemMemoryHandle* block, uint32_t deviceAddress, uint32_t offset, uint32_t size)
{
    if (InvalidBlock("CopyRead", block))
        return false;
    uint8_t reply[kMaxReply];
    Request r("Mr");
    r.U32(block->deviceAddress).U32(offset).U32(deviceAddress).U32(size);
    return Run({"CopyRead", r, 3, 'M'}, reply);
}

// Does without Run because a non-zero status is an answer here, not an error. The unit's byte is
// returned as it came; -1 means a null block or a transport failure, and -2 a wrong reply type.
int32_t zemCommandLayer::QueryStatus(zemMemoryHandle* block, uint16_t* progress)
{
    if (InvalidBlock("QueryStatus", block))
        return -1;
    Request r("MQ");
    r.U32(block->deviceAddress);
    uint8_t reply[kMaxReply] = {};
    // Not stoppable at once, so a poll made after a cancel can still get its answer within the
    // grace.
    CancellableScope scope(m_cancellable, false, m_graceRunning);
    if (!m_transport.SendRequest("QueryStatus", r.Bytes(), r.Length(), m_lastError) ||
        !m_transport.ReadReply("QueryStatus", reply, 5, m_lastError))
    {
        TransportFailed();
        return -1;
    }
    if (reply[0] != 'M' || reply[1] != 'S')
    {
        SetFailure(Prefix("QueryStatus") + " error - incorrect message type");
        return -2;
    }
    if (progress)
        *progress = Get16(reply + 3);
    return reply[2];
}

// Has the unit put its thread table in the block, then reads it back: a count byte, then nine-byte
// records of one value byte and a name of up to eight characters.
bool zemCommandLayer::ProcMonThreads(zemMemoryHandle* block, zemThreadMap* threads)
{
    if (InvalidBlock("ProcMonThreads", block))
        return false;
    uint8_t reply[kMaxReply];
    Request r("PT");
    r.U32(block->deviceAddress);
    if (!Run({"ProcMonThreads", r, 3, 'M'}, reply))
        return false;

    std::vector<uint8_t> table;
    uint32_t count = 0;
    // Non-zero means one read of this fixed length; zero means the count is read first and then
    // just the records it announces.
    const uint32_t oneRead = m_transport.FrameDialect().threadTableReadLength;
    if (oneRead)
    {
        // With a length of 64, (64 - 1) / 9 leaves room for 7 records, so a count byte of 20 is
        // cut to 7.
        table.assign(oneRead, 0);
        if (!MemRead(block, 0, oneRead, table.data(), nullptr))
            return false;
        // The one read holds at most this many whole records.
        count = std::min<uint32_t>(table[0], (oneRead - 1) / 9);
    }
    else
    {
        uint8_t countByte = 0;
        if (!MemRead(block, 0, 1, &countByte, nullptr))
            return false;
        count = countByte;
        // At most 1 + 255 * 9 = 2296 bytes. The spare first byte puts the records at offset 1 in
        // both branches. With a count of 0 the second MemRead sends nothing.
        table.assign(1 + count * 9, 0);
        if (!MemRead(block, 1, count * 9, table.data() + 1, nullptr))
            return false;
    }
    zemThreadMap result;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* rec = table.data() + 1 + i * 9;
        // A name of full length has no ending zero, so the scan also stops at 8.
        size_t n = 0;
        while (n < 8 && rec[1 + n])
            ++n;
        // A name that occurs twice keeps the value of its last record.
        result[wxString(reinterpret_cast<const char*>(rec + 1), wxConvISO8859_1, n)] = rec[0];
    }
    if (threads)
        *threads = result;
    return true;
}

bool zemCommandLayer::ProcMonInfo(uint32_t* count, uint32_t* position)
{
    uint8_t reply[kMaxReply];
    Request r("PI");
    if (!Run({"ProcMonInfo", r, 11, 'M'}, reply))
        return false;
    if (count)
        *count = Get32(reply + 3);
    if (position)
        *position = Get32(reply + 7);
    return true;
}

bool zemCommandLayer::ProcMonStart(zemMemoryHandle* block, uint32_t* capacity)
{
    if (InvalidBlock("ProcMonStart", block))
        return false;
    uint8_t reply[kMaxReply];
    Request r("PS");
    r.U32(block->deviceAddress);
    if (!Run({"ProcMonStart", r, 7, 'M'}, reply))
        return false;
    if (capacity)
        *capacity = Get32(reply + 3);
    return true;
}

bool zemCommandLayer::ProcMonFinish()
{
    // Declared first, so it is destroyed last, after Run has left whatever error it has.
    const CleanUp after(*this);
    uint8_t reply[kMaxReply];
    Request r("PF");
    // It ends what a start began in a block, as the release that follows it
    // does: it goes after a cancel or a failure too.
    Exchange x{"ProcMonFinish", r, 3, 'M'};
    x.cancelTest = false;
    ReleaseScope release(m_transport);
    return Run(x, reply);
}

// Turns elements into bytes: 5 elements of 24 bytes from element 10 on are 120 bytes at offset
// 240. Both products are 32-bit and must fit that range.
bool zemCommandLayer::MemReadElements(zemMemoryHandle* block, uint32_t firstElement, uint32_t elementCount,
                                      uint8_t* data, uint32_t elementSize)
{
    return MemRead(block, firstElement * elementSize, elementCount * elementSize, data, nullptr);
}

bool zemCommandLayer::GetSystemInfo(uint32_t* size)
{
    uint8_t reply[kMaxReply];
    Request r("IS");
    if (!Run({"GetSystemInfo", r, 7, 'I'}, reply))
        return false;
    const uint32_t stated = Get32(reply + 3);
    // The number comes from the unit, and a caller may reserve memory by it, so a damaged reply
    // must not pass. A value equal to the limit is accepted.
    if (stated > ZEM_MAX_SYSTEM_INFO_SIZE)
    {
        SetFailure(Prefix("GetSystemInfo") +
                   wxString::Format(" error - the unit states %u bytes of system information, more than a unit "
                                    "can hold (%u bytes)",
                                    stated, ZEM_MAX_SYSTEM_INFO_SIZE));
        return false;
    }
    if (size)
        *size = stated;
    return true;
}

bool zemCommandLayer::SystemInfoCopy(zemMemoryHandle* block)
{
    return Simple("SystemInfoCopy", "IC", block);
}

bool zemCommandLayer::ModuleActivate(zemMemoryHandle* block)
{
    return Simple("ModuleActivate", "RA", block);
}

bool zemCommandLayer::ModuleActivateStatus(uint8_t* status)
{
    uint8_t reply[kMaxReply];
    Request r("RS");
    if (!Run({"ModuleActivateStatus", r, 4, 'R'}, reply))
        return false;
    if (status)
        *status = reply[3];
    return true;
}

// The dialect sets the reply length, which must stay within kMaxReply. Nothing after the error
// byte is decoded.
bool zemCommandLayer::ModuleActivateInfo(zemMemoryHandle* block)
{
    if (InvalidBlock("ModuleActivateInfo", block))
        return false;
    uint8_t reply[kMaxReply];
    Request r("RI");
    r.U32(block->deviceAddress);
    return Run({"ModuleActivateInfo", r, m_transport.FrameDialect().moduleActivateInfoReplyLength, 'R'}, reply);
}

// Polls until the block reports status 0, under two limits: kReadyStallMs without a change in the
// progress word, and kReadyLimitMs in all. Steady progress holds off the first limit but not the
// second.
bool zemCommandLayer::WaitForMemoryReady(zemMemoryHandle* block, uint8_t* progress)
{
    zemClock& clock = zemGetClock();
    const wxLongLong begun = clock.MonotonicMs();
    wxLongLong start = begun;
    uint16_t last = 0;
    const auto timedOut = [this](unsigned long ms) {
        SetFailure(Prefix("WaitForMemoryReady") + wxString::Format(" waited for %lu seconds (timeout)", ms / 1000));
        return false;
    };
    for (;;)
    {
        // Starts as the previous word, so a query that brings no answer does not look like
        // progress.
        uint16_t word = last;
        const int32_t status = QueryStatus(block, &word);
        // Only the low byte is handed on: a word of 0x0132 shows as 0x32, or 50. The stall test
        // still compares all 16 bits.
        if (progress)
            *progress = uint8_t(word);
        // Tested ahead of the cancel, so a finished block counts as ready even if a cancel came
        // meanwhile.
        if (status == 0)
            return true;
        // The block was polled once more after a cancel, so a finished one
        // can still be freed; a busy one is not waited for.
        if (Cancelled() || m_transport.Aborting())
        {
            // Cancelled sets this text itself, but an abort of the transport does not.
            SetFailure("Aborted!");
            return false;
        }
        // 5 is the one status that earns another poll. The -1 and -2 of QueryStatus end here too,
        // and so does a null block.
        if (status != 5)
        {
            SetFailure(Prefix("WaitForMemoryReady") + wxString::Format(" error read %d", int(status)));
            return false;
        }
        const wxLongLong now = clock.MonotonicMs();
        // Any change restarts the stall time, even a word that falls.
        if (word != last)
            start = now;
        else if (now - start >= wxLongLong(kReadyStallMs))
            return timedOut(kReadyStallMs);
        if (now - begun >= wxLongLong(kReadyLimitMs))
            return timedOut(kReadyLimitMs);
        if (!Pause(kReadyPollMs))
        {
            SetFailure("Aborted!");
            return false;
        }
        last = word;
    }
}

bool zemCommandLayer::EraseSector(zemMemoryHandle* block, uint32_t deviceAddress)
{
    if (InvalidBlock("EraseSector", block))
        return false;
    uint8_t reply[kMaxReply];
    Request r("ME");
    r.U32(block->deviceAddress).U32(deviceAddress);
    return Run({"EraseSector", r, 3, 'M'}, reply);
}

// Gives the memory back to the unit, also after a cancel or a failure. CleanUp comes before the
// null test, so even that error cannot replace one that already stood.
bool zemCommandLayer::Deallocate(zemMemoryHandle* block)
{
    const CleanUp after(*this);
    if (InvalidBlock("Deallocate", block))
        return false;
    uint8_t reply[kMaxReply];
    Request r("MD");
    r.U32(block->deviceAddress);
    Exchange x{"Deallocate", r, 3, 'M'};
    x.cancelTest = false;
    ReleaseScope release(m_transport);
    return Run(x, reply);
}

bool zemCommandLayer::SetMeterRouting(uint8_t state)
{
    uint8_t reply[kMaxReply];
    Request r("YC");
    r.U8(state);
    return Run({"SetMeterRouting", r, 3, 'Y'}, reply);
}

bool zemCommandLayer::GetMeterRouting(uint8_t* state)
{
    uint8_t reply[kMaxReply];
    Request r("YS");
    // The state is at byte 2 and the error at byte 3, the reverse of ModuleActivateStatus, so
    // errorIndex has to move.
    Exchange x{"GetMeterRouting", r, 4, 'Y'};
    x.errorIndex = 3;
    if (!Run(x, reply))
        return false;
    if (state)
        *state = reply[2];
    return true;
}

// Sends local time as plain binary bytes: seconds, minutes, hours, a constant 1, day, month,
// two-digit year and a last byte set by the dialect. The date must be valid, as wxDateTime cannot
// split an invalid one.
bool zemCommandLayer::SetDateTime(const wxDateTime& when)
{
    uint8_t reply[kMaxReply];
    const wxDateTime::Tm tm = when.GetTm(wxDateTime::Local);
    Request r("TW");
    r.U8(uint8_t(tm.sec)).U8(uint8_t(tm.min)).U8(uint8_t(tm.hour)).U8(1).U8(uint8_t(tm.mday));
    // wxDateTime counts months from 0, so March, its 2, goes as 3; the year 2031 goes as 31.
    r.U8(uint8_t(tm.mon + 1)).U8(uint8_t(tm.year % 100)).U8(m_transport.FrameDialect().dateTimeLastByte);
    return Run({"SetDateTime", r, 3, 'T'}, reply);
}

// Expects the field order of SetDateTime from byte 3 on; byte 6, where that sends its constant 1,
// is skipped.
bool zemCommandLayer::GetDateTime(wxDateTime* when)
{
    uint8_t reply[kMaxReply];
    Request r("TR");
    if (!Run({"GetDateTime", r, 11, 'T'}, reply))
        return false;
    const unsigned sec = reply[3], min = reply[4], hour = reply[5], day = reply[7], month = reply[8];
    // The reply has no century, so the PC's is used: in 2031, 2031 / 100 * 100 is 2000, and a year
    // byte of 30 becomes 2030.
    const int century = zemGetClock().Now().GetYear() / 100 * 100;
    // Needed before the checks, since the length of February depends on it. They test the month
    // ahead of the day because GetNumberOfDays needs a valid month.
    const int year = century + reply[9];
    // A unit's bad clock must not assert inside wxDateTime.
    if (month < 1 || month > 12 || day < 1 ||
        day > unsigned(wxDateTime::GetNumberOfDays(wxDateTime::Month(month - 1), year)) || hour > 23 || min > 59 ||
        sec > 59)
    {
        SetFailure(Prefix("GetDateTime") + " error - invalid date and time");
        return false;
    }
    if (when)
        *when =
            wxDateTime(wxDateTime::wxDateTime_t(day), wxDateTime::Month(month - 1), year,
                       wxDateTime::wxDateTime_t(hour), wxDateTime::wxDateTime_t(min), wxDateTime::wxDateTime_t(sec), 0);
    return true;
}

bool zemCommandLayer::GetLogInfo(uint8_t log, uint32_t* first, uint32_t* second)
{
    uint8_t reply[kMaxReply];
    Request r("Lr");
    r.U8(log);
    if (!Run({"GetLogInfo", r, 11, 'L'}, reply))
        return false;
    if (first)
        *first = Get32(reply + 3);
    if (second)
        *second = Get32(reply + 7);
    return true;
}

bool zemCommandLayer::GetLogData(zemMemoryHandle* block, uint32_t blockOffset, uint8_t log, uint32_t firstRecord,
                                 uint32_t recordCount)
{
    if (InvalidBlock("GetLogData", block))
        return false;
    uint8_t reply[kMaxReply];
    Request r("Lg");
    // The longest request: 2 + 1 + 4 * 4 + 1 = 20 bytes fill kMaxRequest exactly, so another field
    // would need a larger buffer.
    r.U8(log).U32(block->deviceAddress).U32(blockOffset).U32(firstRecord).U32(recordCount).U8(1);
    return Run({"GetLogData", r, 3, 'L'}, reply);
}

bool zemCommandLayer::ClearLogData(uint8_t log)
{
    uint8_t reply[kMaxReply];
    Request r("Lc");
    r.U8(log);
    return Run({"ClearLogData", r, 3, 'L'}, reply);
}

// Audit log codes have a small second letter, and the power log uses the same letters as capitals.
// A slip of case would read or clear the other log.
bool zemCommandLayer::GetAuditLogInfo(uint32_t* size, uint32_t* second, uint32_t* third)
{
    return ThreeValues("GetAuditLogInfo", "As", size, second, third, 15);
}

bool zemCommandLayer::GetAuditLogData(zemMemoryHandle* block, uint32_t blockOffset, uint32_t logOffset, uint32_t length)
{
    if (InvalidBlock("GetAuditLogData", block))
        return false;
    uint8_t reply[kMaxReply];
    Request r("Ag");
    r.U32(block->deviceAddress).U32(blockOffset).U32(logOffset).U32(length);
    return Run({"GetAuditLogData", r, 3, 'A'}, reply);
}

bool zemCommandLayer::ClearAuditLog()
{
    return NoArgs("ClearAuditLog", "Ac");
}

bool zemCommandLayer::GetPowerLogInfo(uint32_t* size, uint32_t* second, uint32_t* third)
{
    return ThreeValues("GetPowerLogInfo", "AS", size, second, third, 15);
}

bool zemCommandLayer::GetPowerLogData(zemMemoryHandle* block, uint32_t blockOffset, uint32_t logOffset, uint32_t length)
{
    if (InvalidBlock("GetPowerLogData", block))
        return false;
    uint8_t reply[kMaxReply];
    Request r("AG");
    r.U32(block->deviceAddress).U32(blockOffset).U32(logOffset).U32(length);
    return Run({"GetPowerLogData", r, 3, 'A'}, reply);
}

bool zemCommandLayer::ClearPowerLog()
{
    return NoArgs("ClearPowerLog", "AC");
}

bool zemCommandLayer::AddEvents(zemMemoryHandle* block, uint16_t count)
{
    if (InvalidBlock("AddEvents", block))
        return false;
    uint8_t reply[kMaxReply];
    // The code varies with the dialect, but the reply must start with 'A' in every case.
    const zemCommandDialect d = m_transport.FrameDialect();
    const char code[3] = {d.addEventsCode[0], d.addEventsCode[1], 0};
    Request r(code);
    r.U32(block->deviceAddress).U16(count).U16(0);
    return Run({"AddEvents", r, 3, 'A'}, reply);
}

// The order matters: the unit is asked to fill the block, then waited for, then the whole block is
// read, since an earlier read could catch it half filled. Simple has already refused a null block,
// so block is used freely after it.
bool zemCommandLayer::ReadScriptDebug(zemMemoryHandle* block, wxString* text)
{
    if (!Simple("ReadScriptDebug", "SG", block))
        return false;
    if (!WaitForMemoryReady(block, nullptr))
        return false;
    std::vector<uint8_t> buffer;
    try
    {
        // The size follows the block, so a failed allocation is turned into an error text and does
        // not escape as an exception.
        buffer.assign(block->requestedSize, 0);
    }
    catch (const std::bad_alloc&)
    {
        SetFailure(Prefix("ReadScriptDebug") + " error - out of memory");
        return false;
    }
    if (!MemRead(block, 0, block->requestedSize, buffer.data(), nullptr))
        return false;
    if (text)
        *text = zemDecodeScriptDebug(buffer.data(), buffer.size());
    return true;
}

// The text follows a four-byte big-endian length. A 100-byte block that states 20 gives 20 bytes,
// and one that states 500 gives the 96 it holds. A null block or one under four bytes gives an
// empty string.
wxString zemDecodeScriptDebug(const uint8_t* block, size_t size)
{
    if (!block || size < 4)
        return wxString();
    // The length comes from the unit: never past the bytes the block holds.
    const uint32_t length = std::min<uint64_t>(Get32(block), size - 4);
    return zemFromCp1252(reinterpret_cast<const char*>(block + 4), length);
}

bool zemCommandLayer::ClearScriptDebug()
{
    return NoArgs("ClearScriptDebug", "SC");
}

bool zemCommandLayer::GetBatteryStatus(uint8_t* status)
{
    uint8_t reply[kMaxReply];
    Request r("BG");
    if (!Run({"GetBatteryStatus", r, 4, 'B'}, reply))
        return false;
    if (status)
        *status = reply[3];
    return true;
}

bool zemCommandLayer::GetSecuritySwitches(uint8_t* switches)
{
    uint8_t reply[kMaxReply];
    Request r("WG");
    if (!Run({"GetSecuritySwitches", r, 4, 'W'}, reply))
        return false;
    if (switches)
        *switches = reply[3];
    return true;
}

// The widths are mixed: 16-bit values at bytes 3 and 5 and a single byte at 7, 8 bytes in all.
bool zemCommandLayer::GetAlarmLogInfo(uint16_t* first, uint16_t* second, uint8_t* third)
{
    uint8_t reply[kMaxReply];
    Request r("EI");
    if (!Run({"GetAlarmLogInfo", r, 8, 'E'}, reply))
        return false;
    if (first)
        *first = Get16(reply + 3);
    if (second)
        *second = Get16(reply + 5);
    if (third)
        *third = reply[7];
    return true;
}

bool zemCommandLayer::RequestAlarmLog(zemMemoryHandle* block)
{
    return Simple("RequestAlarmLog", "EG", block);
}

bool zemCommandLayer::ClearAlarmLog()
{
    return NoArgs("ClearAlarmLog", "EC");
}

bool zemCommandLayer::AcknowledgeAlarm()
{
    return NoArgs("AcknowledgeAlarm", "EA");
}

// Shares the code "KP" with RequestRWBuffersWrite but not its layout: the address comes first
// here, and the request has 7 bytes against 19.
bool zemCommandLayer::SetRWBufferInfo(zemMemoryHandle* block, uint8_t value)
{
    if (InvalidBlock("SetRWBufferInfo", block))
        return false;
    uint8_t reply[kMaxReply];
    Request r("KP");
    r.U32(block->deviceAddress).U8(value);
    Exchange x{"SetRWBufferInfo", r, 3, 'K'};
    x.writeText = true;
    return Run(x, reply);
}

// The four values fill bytes 3 to 18 of the 23 that are read; the last four are not decoded.
bool zemCommandLayer::GetRWBufferSize(uint8_t buffer, uint32_t* first, uint32_t* second, uint32_t* third,
                                      uint32_t* fourth)
{
    uint8_t reply[kMaxReply];
    Request r("Ki");
    r.U8(buffer);
    if (!Run({"GetRWBufferSize", r, 23, 'K'}, reply))
        return false;
    if (first)
        *first = Get32(reply + 3);
    if (second)
        *second = Get32(reply + 7);
    if (third)
        *third = Get32(reply + 11);
    if (fourth)
        *fourth = Get32(reply + 15);
    return true;
}

bool zemCommandLayer::GetRWBufferIdent(uint8_t buffer, uint32_t* ident)
{
    uint8_t reply[kMaxReply];
    Request r("Kd");
    // The zero fills the place where SetRWBufferIdent sends the ident, so both requests are 7
    // bytes long.
    r.U8(buffer).U32(0);
    Exchange x{"GetRWBufferIdent", r, 7, 'K'};
    x.writeText = m_transport.FrameDialect().rwBufferIdentWriteText;
    if (!Run(x, reply))
        return false;
    if (ident)
        *ident = Get32(reply + 3);
    return true;
}

bool zemCommandLayer::SetRWBufferIdent(uint8_t buffer, uint32_t ident)
{
    uint8_t reply[kMaxReply];
    Request r("KD");
    r.U8(buffer).U32(ident);
    // The reply is as long as the getter's, but only its type and error byte are looked at.
    Exchange x{"SetRWBufferIdent", r, 7, 'K'};
    x.writeText = true;
    return Run(x, reply);
}

bool zemCommandLayer::RequestRWBuffers(uint8_t buffer, zemMemoryHandle* block)
{
    if (InvalidBlock("RequestRWBuffers", block))
        return false;
    uint8_t reply[kMaxReply];
    Request r("KM");
    r.U8(buffer).U32(block->deviceAddress);
    return Run({"RequestRWBuffers", r, 3, 'K'}, reply);
}

bool zemCommandLayer::GetRWBufferContents(uint8_t buffer, zemMemoryHandle* block, uint32_t length)
{
    if (InvalidBlock("GetRWBufferContents", block))
        return false;
    uint8_t reply[kMaxReply];
    Request r("KG");
    // Same field order as RequestRWBuffersWrite, with a zero in the place of start.
    r.U8(buffer).U32(block->deviceAddress).U32(0).U32(0).U32(length);
    return Run({"GetRWBufferContents", r, 3, 'K'}, reply);
}

// The request carries start before length, the reverse of the parameters.
bool zemCommandLayer::RequestRWBuffersWrite(uint8_t buffer, uint32_t length, uint32_t start, zemMemoryHandle* block)
{
    if (InvalidBlock("RequestRWBuffersWrite", block))
        return false;
    uint8_t reply[kMaxReply];
    Request r("KP");
    r.U8(buffer).U32(block->deviceAddress).U32(0).U32(start).U32(length);
    return Run({"RequestRWBuffersWrite", r, 3, 'K'}, reply);
}

bool zemCommandLayer::ClearRWBuffer(uint8_t buffer)
{
    uint8_t reply[kMaxReply];
    Request r("KC");
    r.U8(buffer);
    return Run({"ClearRWBuffer", r, 3, 'K'}, reply);
}

// The count goes before the address, the other way round from AddEvents.
bool zemCommandLayer::RequestAlarmDetails(zemMemoryHandle* block, uint32_t count)
{
    if (InvalidBlock("RequestAlarmDetails", block))
        return false;
    uint8_t reply[kMaxReply];
    Request r("ET");
    r.U32(count).U32(block->deviceAddress);
    return Run({"RequestAlarmDetails", r, 3, 'E'}, reply);
}

bool zemCommandLayer::ClearAlarmDetails()
{
    return NoArgs("ClearAlarmDetails", "EX");
}

// Asks for 21 bytes, though ThreeValues decodes only up to byte 14 and leaves the last six alone.
bool zemCommandLayer::GetCalibrationInfo(uint32_t* presetSize, uint32_t* activeSize, uint32_t* dacSize)
{
    return ThreeValues("GetCalibrationInfo", "CI", presetSize, activeSize, dacSize, 21);
}

bool zemCommandLayer::ReadCalibratePresets(zemMemoryHandle* block)
{
    return Simple("ReadCalibratePresets", "CR", block);
}

bool zemCommandLayer::WriteCalibratePresets(zemMemoryHandle* block)
{
    return Simple("WriteCalibratePresets", "CW", block);
}

bool zemCommandLayer::WriteDACValue(zemMemoryHandle* block)
{
    return Simple("WriteDACValue", "CD", block);
}

bool zemCommandLayer::ReadCalibrateActives(zemMemoryHandle* block)
{
    return Simple("ReadCalibrateActives", "CA", block);
}

// Three single bytes in parameter order, with no range check here. They share one type, so a
// swapped pair still compiles.
bool zemCommandLayer::CalibrateControl(uint8_t mode, uint8_t index, uint8_t onOff)
{
    uint8_t reply[kMaxReply];
    Request r("CC");
    r.U8(mode).U8(index).U8(onOff);
    return Run({"CalibrateControl", r, 3, 'C'}, reply);
}

bool zemCommandLayer::IdTransfer(zemMemoryHandle* block)
{
    return Simple("IdTransfer", "XC", block);
}

bool zemCommandLayer::DebugThreads(zemMemoryHandle* block)
{
    return Simple("DebugThreads", "DT", block);
}

bool zemCommandLayer::DebugMemory(zemMemoryHandle* block)
{
    return Simple("DebugMemory", "DM", block);
}

// True says only that the unit accepted the command: Simple does not wait for the block, which
// ReadScriptDebug does as a step of its own.
bool zemCommandLayer::CopyCalcHistory(zemMemoryHandle* block)
{
    return Simple("CopyCalcHistory", "JH", block);
}
