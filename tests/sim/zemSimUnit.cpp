/*
 * Models a device in memory: each request is a byte string whose first two bytes select a command,
 * and the answer is a reply of that command's fixed length. Handle records the request, lets an
 * injected fault swallow or bend it, and otherwise passes it to Answer, which checks its length
 * and its block, then runs a handler or the built-in branch. Two tables drive this, one for
 * lengths and reply letters, one for commands that need an existing block. Blocks, state and
 * faults share one recursive mutex, because handlers and branches call public, locking methods
 * while Handle already holds it.
 */
#include "zemSimUnit.h"

#include "zemSimAuditLog.h"

#include <algorithm>
#include <cstring>

namespace
{
// One row of the command table. RequestLength, Answer and the ErrorByte fault take their lengths
// from it, so a new command needs a row here before it can be answered at all.
struct Command
{
    const char* code;
    // Length of the fixed head, code included. The data behind an "MW" head is not in it;
    // DataLength gives that.
    uint32_t requestLength;
    // Length of the fixed reply. The data "MR" appends comes on top of it.
    uint32_t replyLength;
    // Sent as reply byte 0. It cannot be derived from the code: "PT" and "PI" answer with 'M'.
    char family;
};

// Every command of the unit: request and reply lengths, reply family letter.
const Command kCommands[] = {
    {"MA", 6, 7, 'M'},  {"MW", 14, 3, 'M'}, {"MR", 14, 3, 'M'}, {"Mw", 18, 3, 'M'}, {"Mr", 18, 3, 'M'},
    {"MQ", 6, 5, 'M'},  {"ME", 10, 3, 'M'}, {"MD", 6, 3, 'M'},  {"PT", 6, 3, 'M'},  {"PI", 2, 11, 'M'},
    {"PS", 6, 7, 'M'},  {"PF", 2, 3, 'M'},  {"IS", 2, 7, 'I'},  {"IC", 6, 3, 'I'},  {"RA", 6, 3, 'R'},
    {"RS", 2, 4, 'R'},  {"RI", 6, 4, 'R'},  {"YC", 3, 3, 'Y'},  {"YS", 2, 4, 'Y'},  {"TW", 10, 3, 'T'},
    {"TR", 2, 11, 'T'}, {"Lr", 3, 11, 'L'}, {"Lg", 20, 3, 'L'}, {"Lc", 3, 3, 'L'},  {"As", 2, 15, 'A'},
    {"Ag", 18, 3, 'A'}, {"Ac", 2, 3, 'A'},  {"AS", 2, 15, 'A'}, {"AG", 18, 3, 'A'}, {"AC", 2, 3, 'A'},
    {"AP", 10, 3, 'A'}, {"Ap", 10, 3, 'A'}, {"SG", 6, 3, 'S'},  {"SC", 2, 3, 'S'},  {"BG", 2, 4, 'B'},
    {"WG", 2, 4, 'W'},  {"EI", 2, 8, 'E'},  {"EG", 6, 3, 'E'},  {"EC", 2, 3, 'E'},  {"EA", 2, 3, 'E'},
    {"KP", 7, 3, 'K'},  {"Ki", 3, 23, 'K'}, {"Kd", 7, 7, 'K'},  {"KD", 7, 7, 'K'},  {"KM", 7, 3, 'K'},
    {"KG", 19, 3, 'K'}, {"KC", 3, 3, 'K'},  {"ET", 10, 3, 'E'}, {"EX", 2, 3, 'E'},  {"CI", 2, 21, 'C'},
    {"CR", 6, 3, 'C'},  {"CW", 6, 3, 'C'},  {"CD", 6, 3, 'C'},  {"CA", 6, 3, 'C'},  {"CC", 5, 3, 'C'},
    {"XC", 6, 3, 'X'},  {"DT", 6, 3, 'D'},  {"DM", 6, 3, 'D'},  {"JH", 6, 3, 'J'},
};

// Reads two bytes at `code`, so the caller must have them. The comparison is case-sensitive, as
// "MW" and "Mw" are different commands; null means the code is unknown.
const Command* Find(const uint8_t* code)
{
    for (const Command& c : kCommands)
        if (uint8_t(c.code[0]) == code[0] && uint8_t(c.code[1]) == code[1])
            return &c;
    return nullptr;
}

// Commands after which the unit works on the block for a while; their block
// field is at this request offset.
struct Filling
{
    const char* code;
    // Offset of the 32-bit block address within the request, counted from the code's first letter.
    uint32_t blockAt;
};
// A command listed here has its block looked up before its branch runs, so those branches use the
// result of FindBlock without a null check. Taking a row out would let an unknown address reach
// them as a null pointer. Commands that only read from the block, such as "Mw" and "CD", are
// listed as well.
const Filling kFilling[] = {{"Mw", 2}, {"Mr", 2}, {"IC", 2}, {"RA", 2}, {"RI", 2}, {"Lg", 3}, {"Ag", 2}, {"AG", 2},
                            {"AP", 2}, {"Ap", 2}, {"SG", 2}, {"EG", 2}, {"KP", 3}, {"KM", 3}, {"KG", 3}, {"ET", 6},
                            {"CR", 2}, {"CW", 2}, {"CD", 2}, {"CA", 2}, {"XC", 2}, {"DT", 2}, {"DM", 2}, {"JH", 2}};

// These two go into reply byte 2, where 0 means success.
const uint8_t kNoBlock = 1;
const uint8_t kOutOfRange = 2;
} // namespace

zemSimUnit::zemSimUnit() {}

// A plain lookup in a hand-kept list that nothing ties to the branches of Answer, so a new command
// that alters the state has to be entered here too. Codes that are not listed, unknown ones
// included, give false.
bool zemSimUnit::ChangesTheUnit(const std::string& code)
{
    static const char* const kChanging[] = {"Mw", "ME", "RA", "YC", "TW", "Lc", "Ac", "AC", "AP", "Ap", "SC",
                                            "EC", "EA", "EX", "KP", "KD", "KC", "CW", "CD", "CC", "PS"};
    for (const char* changing : kChanging)
        if (code == changing)
            return true;
    return false;
}

// Ends a recording by generating its samples in one go: nothing is written to the block between
// "PS" and "PF". The elapsed time decides how many 10 ms periods are laid down, and the ring keeps
// the newest ones. Runs under the lock Handle holds.
void zemSimUnit::FinishProfiling()
{
    Block* b = FindBlock(m_profilerBlock);
    // Cleared before the early return, so the recording is over even when its block is gone or too
    // small for one element. In that case procMonInfo keeps its former values.
    m_profilerBlock = 0;
    if (!b || b->data.size() < 4)
        return;
    const uint32_t capacity = uint32_t(b->data.size() / 4);
    // A set profilerTicks gives the same samples on every run; otherwise the real time since "PS"
    // counts, in microseconds divided by 16.
    uint64_t ticks = m_state.profilerTicks;
    if (!ticks)
        ticks = uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                               m_profilerStart)
                             .count()) /
                16;
    ticks = std::min<uint64_t>(ticks, 0xFFFFFFFFu);
    // The numbers of the thread table's records: a count, then a number and
    // eight name bytes each.
    std::vector<uint8_t> threads;
    const std::vector<uint8_t>& table = m_state.threadTable;
    // Record i has its number at 1 + 9 * i and ends before 10 + 9 * i, so a table cut short yields
    // only its complete records. The emptiness test has to come first, as table[0] is the count.
    for (size_t i = 0; !table.empty() && i < table[0] && 10 + 9 * i <= table.size(); ++i)
        threads.push_back(table[1 + 9 * i]);
    // At least one thread is needed: the slice below divides by their number and threads[0] is
    // used for the marks.
    if (threads.empty())
        threads.push_back(0);

    // Written downwards from the last element, wrapping below element 0.
    uint64_t written = 0;
    // Writes one 4-byte element, event word then time stamp, both big-endian. Only the low 16 bits
    // of the tick are kept, so stamps start again from 0 after 65536 ticks, about 1.05 s.
    auto put = [&](uint64_t tick, uint8_t kind, uint8_t thread, uint8_t value) {
        // With a capacity of 4 the elements go 3, 2, 1, 0 and then 3 again, overwriting the
        // oldest.
        const uint32_t element = capacity - 1 - uint32_t(written % capacity);
        // Two bits of kind, six of thread number, eight of value: kind 3 for thread 5 with value 0
        // gives 0xC500.
        const uint16_t event = uint16_t(kind << 14 | (thread & 0x3F) << 8 | value);
        const uint16_t stamp = uint16_t(tick);
        uint8_t* p = b->data.data() + size_t(element) * 4;
        p[0] = uint8_t(event >> 8);
        p[1] = uint8_t(event);
        p[2] = uint8_t(stamp >> 8);
        p[3] = uint8_t(stamp);
        ++written;
    };
    constexpr uint64_t PERIOD = 625; // 10 ms
    // Three threads get 208 ticks each and start at 0, 208 and 416 within the period.
    const uint64_t slice = PERIOD / threads.size();
    // Only whole periods are written; a recording shorter than 625 ticks leaves no samples and a
    // count of 0.
    for (uint64_t start = 0; start + PERIOD <= ticks; start += PERIOD)
    {
        const uint64_t period = start / PERIOD;
        // Every 100th period is one second, starting with the very first.
        if (period % 100 == 0)
            put(start, 3, threads[0], 0);
        for (size_t i = 0; i < threads.size(); ++i)
        {
            const uint64_t from = start + i * slice;
            put(from, 1, threads[i], 0);
            // Periods 25, 75, 125 and so on, half a second apart, carry the marks 0, 1, 2. The
            // tick after the start keeps a mark inside the thread's run.
            if (i == 0 && period % 50 == 25)
                put(from + 1, 0, threads[0], uint8_t(period / 50));
            // A thread runs for three quarters of its slice, 156 of 208 ticks. The minimum of 2
            // keeps the end behind the mark at from + 1 when many threads make the slice tiny.
            put(from + std::max<uint64_t>(2, slice * 3 / 4), 2, threads[i], 0);
        }
    }
    // The count stops at the capacity once the ring has wrapped. After 5 writes into 4 elements it
    // is 4, and the newest element is 3.
    m_state.procMonInfo[0] = uint32_t(std::min<uint64_t>(written, capacity));
    m_state.procMonInfo[1] = written ? capacity - 1 - uint32_t((written - 1) % capacity) : capacity - 1;
}

// Replaces the whole log and its reported size under one lock, so no request sees the one without
// the other. The two further info words stay as they are.
void zemSimUnit::SetAuditLog(bool power, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    (power ? m_state.powerLog : m_state.auditLog) = bytes;
    (power ? m_state.powerLogInfo : m_state.auditLogInfo)[0] = uint32_t(bytes.size());
}

// Also called by Answer for "AP" and "Ap" with the lock already held, which the recursive mutex
// allows. The size is taken from the log after the append, not added up, so it cannot drift from
// the contents.
void zemSimUnit::AddAuditEntries(const std::vector<uint8_t>& batch, uint32_t count)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    zemSimAudit::Stamp stamp;
    std::copy(m_state.dateTime.begin(), m_state.dateTime.end(), stamp.begin());
    const std::vector<uint8_t> records = zemSimAudit::RecordsFromEntries(batch, count, stamp);
    m_state.auditLog.insert(m_state.auditLog.end(), records.begin(), records.end());
    m_state.auditLogInfo[0] = uint32_t(m_state.auditLog.size());
}

// With a control byte of 0 the output is not driven and idleCurrent counts. Otherwise the
// big-endian value is converted: 0xFFFF with the default gain and no offset is 65535 / 2730.625 =
// 24 mA. dacGain must not be 0.
double zemSimUnit::OutputCurrent()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const State& s = m_state;
    if (!s.dacBlock[0])
        return s.idleCurrent;
    const unsigned value = unsigned(s.dacBlock[1]) << 8 | s.dacBlock[2];
    return (double(value) - s.dacOffset) / s.dacGain;
}

// Big-endian. The bytes are widened before the shift, since a plain uint8_t would become a signed
// int and a top byte of 0x80 or more would not fit after shifting by 24.
uint32_t zemSimUnit::Get32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Overwrites four bytes in place and does not grow the vector, so `v` must already hold at + 4
// bytes.
void zemSimUnit::Put32(std::vector<uint8_t>& v, size_t at, uint32_t value)
{
    v[at] = uint8_t(value >> 24);
    v[at + 1] = uint8_t(value >> 16);
    v[at + 2] = uint8_t(value >> 8);
    v[at + 3] = uint8_t(value);
}

// `longForm` matters for "KP" alone and is ignored for other codes. The table holds the 7-byte
// form; the 19 here has to agree with the length Answer accepts as the long one.
uint32_t zemSimUnit::RequestLength(const uint8_t* code, bool longForm)
{
    const Command* c = Find(code);
    if (!c)
        return 0;
    if (longForm && code[0] == 'K' && code[1] == 'P')
        return 19;
    return c->requestLength;
}

uint32_t zemSimUnit::DataLength(const uint8_t* request, uint32_t length)
{
    // The chunk length sits in bytes 10 to 13, so a head shorter than 14 bytes cannot be asked yet
    // and gives 0.
    if (length >= 14 && request[0] == 'M' && request[1] == 'W')
        return Get32(request + 10);
    return 0;
}

// Faults are tried in the order they were injected, so an earlier one that matches every code goes
// before a later, more specific one.
void zemSimUnit::InjectFault(const Fault& fault)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_faults.push_back(fault);
}

void zemSimUnit::ClearFaults()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_faults.clear();
}

size_t zemSimUnit::FaultsTaken()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    size_t taken = 0;
    for (const auto& kind : m_faultsTaken)
        taken += kind.second;
    return taken;
}

size_t zemSimUnit::FaultsTaken(FaultKind kind)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found = m_faultsTaken.find(kind);
    return found == m_faultsTaken.end() ? 0 : found->second;
}

// Counts requests that a fault swallowed too, because Handle counts before it looks for faults.
size_t zemSimUnit::Arrived(const std::string& code)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto found = m_arrived.find(code);
    return found == m_arrived.end() ? 0 : found->second;
}

std::vector<std::vector<uint8_t>> zemSimUnit::Requests()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_requests;
}

void zemSimUnit::SetRecording(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_recording = on;
}

void zemSimUnit::ClearRequests()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_requests.clear();
}

void zemSimUnit::SetNextAddress(uint32_t address)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_nextAddress = address;
}

void zemSimUnit::SetAllocationLimit(uint32_t bytes)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_allocationLimit = bytes;
}

void zemSimUnit::SetBusyPolls(unsigned polls)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_busyPolls = polls;
}

size_t zemSimUnit::BlockCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_blocks.size();
}

bool zemSimUnit::HasBlock(uint32_t address)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_blocks.count(address) != 0;
}

std::vector<uint8_t> zemSimUnit::BlockData(uint32_t address)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_blocks.find(address);
    return it == m_blocks.end() ? std::vector<uint8_t>() : it->second.data;
}

// Bytes that do not fit entirely, or an unknown address, leave everything unchanged without a
// report.
void zemSimUnit::SetBlockData(uint32_t address, uint32_t offset, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Block* b = FindBlock(address);
    // The offset is tested first, so the subtraction cannot go below zero, and no sum is formed
    // that could wrap.
    if (b && offset <= b->data.size() && bytes.size() <= b->data.size() - offset)
        std::copy(bytes.begin(), bytes.end(), b->data.begin() + offset);
}

void zemSimUnit::SetBlockBusy(uint32_t address, unsigned polls)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (Block* b = FindBlock(address))
        b->busyPolls = polls;
}

// Takes no lock itself. The pointer is good only while the caller holds the lock and the block has
// not been freed by "MD".
zemSimUnit::Block* zemSimUnit::FindBlock(uint32_t address)
{
    auto it = m_blocks.find(address);
    return it == m_blocks.end() ? nullptr : &it->second;
}

void zemSimUnit::SetHandler(const std::string& code, Handler handler)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (handler)
        m_handlers[code] = std::move(handler);
    else
        m_handlers.erase(code);
}

// Finds the fault that hits this request and hands out a copy made before its count goes down.
// Handle relies on that: the copy of a fault with count 1 still says 1 after the entry has been
// erased.
bool zemSimUnit::TakeFault(const std::string& code, Fault& fault)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it)
    {
        // A fault lying in wait is armed by its trigger but does not hit that same request. The
        // search goes on, so another fault may still take it.
        if (!it->after.empty())
        {
            if (it->after == code)
                it->after.clear();
            continue;
        }
        if (!it->code.empty() && it->code != code)
            continue;
        // A request let through ends the search: faults further down neither hit it nor count it
        // as a skip.
        if (it->skip > 0)
        {
            --it->skip;
            return false;
        }
        fault = *it;
        // A count of -1 fails the first test, so such a fault stays until ClearFaults.
        if (it->count > 0 && --it->count == 0)
            m_faults.erase(it);
        return true;
    }
    return false;
}

zemSimUnit::Reply zemSimUnit::Handle(const std::vector<uint8_t>& request)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_recording)
        m_requests.push_back(request);
    Reply out;
    // Without two bytes there is no code to look up. Such a request is recorded but does not count
    // as arrived.
    if (request.size() < 2)
    {
        out.action = Reply::Close;
        return out;
    }
    const std::string code(request.begin(), request.begin() + 2);
    ++m_arrived[code];

    Fault fault;
    const bool faulty = TakeFault(code, fault);
    if (faulty)
    {
        // Counted before the callback runs, so a test that asks FaultsTaken from inside it already
        // sees this hit.
        ++m_faultsTaken[fault.kind];
        if (onFaultTaken)
            onFaultTaken(code, fault.kind);
    }
    // Stall and CloseSocket return before Answer, so the command has no effect on blocks or state.
    if (faulty && fault.kind == FaultKind::Stall)
    {
        out.action = Reply::Stall;
        return out;
    }
    if (faulty && fault.kind == FaultKind::CloseSocket)
    {
        out.action = Reply::Close;
        return out;
    }
    if (faulty && fault.kind == FaultKind::EndlessBusy && code == "MQ")
    {
        // TakeFault may just have erased the entry, so it is put back to keep the unit busy. A
        // count of -1 was never erased and needs no second copy.
        if (fault.count > 0)
            m_faults.push_back(fault);
        // The word belongs to the unit, not to a block, so it moves on even when the address
        // polled does not exist.
        ++m_endlessWord;
        out.bytes = {'M', 'S', 5, uint8_t(m_endlessWord >> 8), uint8_t(m_endlessWord)};
        return out;
    }
    if (faulty && fault.kind == FaultKind::FrozenProgress && code == "MQ" && request.size() >= 6)
    {
        // Put the fault back: a frozen unit stays frozen.
        if (fault.count > 0)
            m_faults.push_back(fault);
        out.bytes = {'M', 'S', 5, 0, 0};
        // Reads the block's progress without calling AnswerStatus, which would move it on. An
        // unknown address gets a word of 0 and is still reported busy.
        if (Block* b = FindBlock(Get32(request.data() + 2)))
        {
            out.bytes[3] = uint8_t(b->progress >> 8);
            out.bytes[4] = uint8_t(b->progress);
        }
        return out;
    }

    bool filled = false;
    uint32_t address = 0;
    out = Answer(request, filled, address);
    if (out.action != Reply::Send)
        return out;
    // Only a successful command makes its block busy. With m_busyPolls at 3, the next three "MQ"
    // answer 5 and the fourth answers ready.
    if (filled && out.bytes.size() >= 3 && out.bytes[2] == 0)
        if (Block* b = FindBlock(address))
            b->busyPolls = m_busyPolls;

    // The command has been carried out by now; the faults below change only what the host gets to
    // see of it.
    if (faulty && !out.bytes.empty())
    {
        // "YS" carries the meter routing in byte 2, which moves its error byte to 3.
        const size_t errorAt = code == "YS" ? 3 : 2;
        switch (fault.kind)
        {
        case FaultKind::WrongLetter:
            out.bytes[0] = 'X';
            break;
        case FaultKind::ErrorByte:
            if (errorAt < out.bytes.size())
            {
                // A failed command sends only its fixed reply, no data.
                const Command* c = Find(request.data());
                // For "MR" this drops the appended data and leaves the 3 fixed bytes.
                out.bytes.resize(c ? c->replyLength : out.bytes.size());
                out.bytes[errorAt] = fault.value;
            }
            break;
        case FaultKind::ShortReply:
            // The minimum keeps a value above the reply's length from padding it with zeros.
            out.bytes.resize(std::min<size_t>(fault.value, out.bytes.size()));
            break;
        case FaultKind::SlowBytes:
            out.byteDelayMs = fault.value;
            break;
        case FaultKind::ResetAfterReply:
            out.resetAfter = true;
            break;
        default:
            break;
        }
    }
    return out;
}

// Works in a fixed order: length, block, handler, built-in branch. A handler can therefore count
// on a well-formed request and, for the codes in kFilling, on an existing block. `filledBlock` and
// `blockAddress` tell Handle which block to make busy.
zemSimUnit::Reply zemSimUnit::Answer(const std::vector<uint8_t>& request, bool& filledBlock, uint32_t& blockAddress)
{
    Reply out;
    const Command* c = Find(request.data());
    const bool kpLong = request.size() == 19 && request[0] == 'K' && request[1] == 'P';
    // The size must match exactly: "MW" with 100 data bytes has to be 114 long. The long "KP" is
    // let through separately, as the table knows only its 7 bytes.
    if (!c || (request.size() != c->requestLength + DataLength(request.data(), uint32_t(request.size())) && !kpLong))
    {
        // Unknown or malformed: the stream cannot be followed any further.
        out.action = Reply::Close;
        return out;
    }
    std::vector<uint8_t>& r = out.bytes;
    // The reply starts as zeros, so a branch that sets nothing reports success.
    r.assign(c->replyLength, 0);
    r[0] = uint8_t(c->family);
    r[1] = 'S';
    const std::string code(request.begin(), request.begin() + 2);
    const uint8_t* q = request.data();

    for (const Filling& f : kFilling)
        if (code == f.code && request.size() >= f.blockAt + 4)
        {
            filledBlock = true;
            // The short "KP" puts the block first, the long one after the buffer.
            blockAddress = Get32(q + (code == "KP" && !kpLong ? 2 : f.blockAt));
            if (!FindBlock(blockAddress))
            {
                r[2] = kNoBlock;
                return out;
            }
        }

    auto h = m_handlers.find(code);
    if (h != m_handlers.end())
    {
        // The handler gets the prepared reply, with letter, 'S' and zeros at full length, and runs
        // instead of the branches below.
        h->second(*this, request, r);
        return out;
    }

    State& s = m_state;
    // Adds in 64 bits, so an offset of 0xFFFFFFFF with a length of 2 is refused instead of
    // wrapping to 1.
    auto inRange = [](size_t size, uint64_t offset, uint64_t length) { return offset + length <= size; };

    if (code == "MA")
    {
        const uint32_t size = Get32(q + 2);
        if (size > m_allocationLimit)
        {
            r[2] = kOutOfRange;
            return out;
        }
        const uint32_t address = m_nextAddress;
        // Addresses advance in steps of 4096: a block of 0x1800 bytes at 0x00102000 puts the next
        // one at 0x00104000.
        m_nextAddress += (size + 0xFFF) & ~0xFFFu;
        // An allocation of 0 bytes would not advance at all, and the next block would get the same
        // address and replace it.
        if (m_nextAddress == address)
            m_nextAddress += 0x1000;
        m_blocks[address].data.assign(size, 0);
        Put32(r, 3, address);
    }
    else if (code == "MW" || code == "MR")
    {
        // These two are not in kFilling, so the missing block is caught here. "MR" appends its
        // data behind the 3 reply bytes; a refused one sends just those.
        Block* b = FindBlock(Get32(q + 2));
        const uint32_t offset = Get32(q + 6), length = Get32(q + 10);
        if (!b)
            r[2] = kNoBlock;
        else if (!inRange(b->data.size(), offset, length))
            r[2] = kOutOfRange;
        else if (code == "MW")
            std::copy(q + 14, q + 14 + length, b->data.begin() + offset);
        else
            r.insert(r.end(), b->data.begin() + offset, b->data.begin() + offset + length);
    }
    else if (code == "Mw" || code == "Mr")
    {
        // "Mw" copies from the block to the device memory, "Mr" the other way. Both ranges are
        // checked first, so a refusal changes neither side.
        Block* b = FindBlock(Get32(q + 2));
        const uint32_t offset = Get32(q + 6), device = Get32(q + 10), size = Get32(q + 14);
        if (!inRange(b->data.size(), offset, size) || !inRange(s.deviceMemory.size(), device, size))
            r[2] = kOutOfRange;
        else if (code == "Mw")
            std::copy(b->data.begin() + offset, b->data.begin() + offset + size, s.deviceMemory.begin() + device);
        else
            std::copy(s.deviceMemory.begin() + device, s.deviceMemory.begin() + device + size,
                      b->data.begin() + offset);
    }
    else if (code == "MQ")
    {
        Block* b = FindBlock(Get32(q + 2));
        if (!b)
            r[2] = kNoBlock;
        else
            b->AnswerStatus(r);
    }
    else if (code == "ME")
    {
        // Clears the whole 4096-byte sector around the address to 0xFF: 0x1234 clears 0x1000 to
        // 0x1FFF. The block must exist although it is not touched.
        const uint32_t device = Get32(q + 6) & ~0xFFFu;
        if (!FindBlock(Get32(q + 2)))
            r[2] = kNoBlock;
        else if (!inRange(s.deviceMemory.size(), device, 0x1000))
            r[2] = kOutOfRange;
        else
            std::fill(s.deviceMemory.begin() + device, s.deviceMemory.begin() + device + 0x1000, 0xFF);
    }
    else if (code == "MD")
    {
        if (Get32(q + 2) == m_profilerBlock)
            m_profilerBlock = 0; // freed while recording: nothing is left to write to
        if (!m_blocks.erase(Get32(q + 2)))
            r[2] = kNoBlock;
    }
    else if (code == "PT" || code == "PS")
    {
        Block* b = FindBlock(Get32(q + 2));
        if (!b)
            r[2] = kNoBlock;
        else if (code == "PS" && s.profiler)
        {
            // Only the address is kept, not a pointer, so FinishProfiling looks the block up
            // again. The reply gives the capacity in elements, 1024 for a block of 4096 bytes.
            m_profilerBlock = Get32(q + 2);
            m_profilerStart = std::chrono::steady_clock::now();
            Put32(r, 3, uint32_t(b->data.size() / 4));
        }
        else if (code == "PS")
            Put32(r, 3, s.procMonCapacity);
        else
            std::copy(s.threadTable.begin(), s.threadTable.begin() + std::min(s.threadTable.size(), b->data.size()),
                      b->data.begin());
    }
    else if (code == "PF")
        FinishProfiling();
    else if (code == "PI")
    {
        Put32(r, 3, s.procMonInfo[0]);
        Put32(r, 7, s.procMonInfo[1]);
    }
    else if (code == "IS")
        Put32(r, 3, uint32_t(s.systemInfo.size()));
    else if (code == "IC")
    {
        // As in the similar copies below, the smaller size decides: a short block gets the
        // beginning, and the rest of a longer one keeps its old bytes.
        Block* b = FindBlock(blockAddress);
        std::copy(s.systemInfo.begin(), s.systemInfo.begin() + std::min(s.systemInfo.size(), b->data.size()),
                  b->data.begin());
    }
    else if (code == "SG")
    {
        Block* b = FindBlock(blockAddress);
        std::vector<uint8_t> text(4, 0);
        // The length is that of the whole text even if the block cuts it: 10 characters in an
        // 8-byte block arrive as the number 10 and the first 4 characters.
        Put32(text, 0, uint32_t(s.scriptDebug.size()));
        text.insert(text.end(), s.scriptDebug.begin(), s.scriptDebug.end());
        std::copy(text.begin(), text.begin() + std::min(text.size(), b->data.size()), b->data.begin());
    }
    else if (code == "SC")
        s.scriptDebug.clear();
    else if (code == "DM" || code == "DT")
    {
        Block* b = FindBlock(blockAddress);
        const std::vector<uint8_t>& list = code == "DM" ? s.memoryPools : s.threadStacks;
        std::copy(list.begin(), list.begin() + std::min(list.size(), b->data.size()), b->data.begin());
    }
    else if (code == "RS")
        r[3] = s.activationStatus;
    else if (code == "YC")
        s.meterRouting = q[2];
    else if (code == "YS")
        r[2] = s.meterRouting;
    else if (code == "TW")
        std::copy(q + 2, q + 10, s.dateTime.begin());
    else if (code == "TR")
        std::copy(s.dateTime.begin(), s.dateTime.end(), r.begin() + 3);
    else if (code == "Lr")
    {
        // A log without an entry is not an error; its two words stay 0.
        auto it = s.logInfo.find(q[2]);
        if (it != s.logInfo.end())
        {
            Put32(r, 3, it->second[0]);
            Put32(r, 7, it->second[1]);
        }
    }
    else if (code == "As" || code == "AS")
    {
        const uint32_t* v = code == "As" ? s.auditLogInfo : s.powerLogInfo;
        for (int i = 0; i < 3; ++i)
            Put32(r, 3 + 4 * i, v[i]);
    }
    else if (code == "Ag" || code == "AG")
    {
        Block* b = FindBlock(blockAddress);
        const std::vector<uint8_t>& log = code == "Ag" ? s.auditLog : s.powerLog;
        // `into` is the place in the block, `offset` the place in the log. A range reaching past
        // the end of either is refused whole, not shortened.
        const uint32_t into = Get32(q + 6), offset = Get32(q + 10), length = Get32(q + 14);
        if (!inRange(log.size(), offset, length) || !inRange(b->data.size(), into, length))
            r[2] = kOutOfRange;
        else
            std::copy(log.begin() + offset, log.begin() + offset + length, b->data.begin() + into);
    }
    else if (code == "AP" || code == "Ap")
        AddAuditEntries(FindBlock(blockAddress)->data, uint32_t(q[6]) << 8 | q[7]);
    else if (code == "BG")
        r[3] = s.battery;
    else if (code == "WG")
        r[3] = s.securitySwitches;
    else if (code == "EI")
    {
        r[3] = uint8_t(s.alarmLogInfo[0] >> 8);
        r[4] = uint8_t(s.alarmLogInfo[0]);
        r[5] = uint8_t(s.alarmLogInfo[1] >> 8);
        r[6] = uint8_t(s.alarmLogInfo[1]);
        r[7] = s.alarmLogInfoThird;
    }
    else if (code == "EG" || code == "ET")
    {
        Block* b = FindBlock(blockAddress);
        const std::vector<uint8_t>& from = code == "EG" ? s.alarmLog : s.alarmDetails;
        std::copy(from.begin(), from.begin() + std::min(from.size(), b->data.size()), b->data.begin());
    }
    else if (code == "Lg")
    {
        Block* b = FindBlock(blockAddress);
        // An unknown log becomes an empty entry with a record size of 0, so every count then comes
        // to 0 bytes.
        const std::vector<uint8_t>& records = s.logRecords[q[2]];
        const uint64_t size = s.logRecordSize[q[2]];
        // First and count are in records: with a record size of 12, first 3 and count 2 copy bytes
        // 36 to 59.
        const uint64_t offset = Get32(q + 7), first = Get32(q + 11), count = Get32(q + 15);
        if (!inRange(records.size(), first * size, count * size) || !inRange(b->data.size(), offset, count * size))
            r[2] = kOutOfRange;
        else
            std::copy(records.begin() + first * size, records.begin() + (first + count) * size,
                      b->data.begin() + offset);
    }
    else if (code == "KM" || code == "KG")
    {
        Block* b = FindBlock(blockAddress);
        const std::vector<uint8_t>& from = code == "KM" ? s.rwDescription[q[2]] : s.rwContents[q[2]];
        std::copy(from.begin(), from.begin() + std::min(from.size(), b->data.size()), b->data.begin());
    }
    else if (code == "KP" && kpLong && s.rwContents.count(q[2]))
    {
        // The long form writes the start of the block into a buffer that already has contents and
        // never makes it larger. The short form, or a buffer without contents, is merely
        // acknowledged.
        Block* b = FindBlock(blockAddress);
        std::vector<uint8_t>& to = s.rwContents[q[2]];
        const uint32_t start = Get32(q + 11), length = Get32(q + 15);
        if (!inRange(b->data.size(), 0, length) || !inRange(to.size(), start, length))
            r[2] = kOutOfRange;
        else
            std::copy(b->data.begin(), b->data.begin() + length, to.begin() + start);
    }
    else if (code == "Ki")
    {
        auto it = s.rwBufferSize.find(q[2]);
        if (it != s.rwBufferSize.end())
            for (int i = 0; i < 4; ++i)
                Put32(r, 3 + 4 * i, it->second[i]);
    }
    else if (code == "Kd")
        Put32(r, 3, s.rwBufferIdent[q[2]]);
    else if (code == "KD")
        s.rwBufferIdent[q[2]] = Get32(q + 3);
    else if (code == "CI")
        for (int i = 0; i < 3; ++i)
            Put32(r, 3 + 4 * i, s.calibrationInfo[i]);
    else if (code == "CC")
    {
        // The latest control replaces the mode, while calibrationControls keeps them all in order.
        std::copy(q + 2, q + 5, s.calibrationMode);
        s.calibrationControls.push_back({{q[2], q[3], q[4]}});
        // In mode 1 the second byte picks the transmitter and 255 means all of them: 1, 255, 1
        // suspends all three, then 1, 1, 0 resumes the one at index 1.
        if (q[2] == 1)
            for (size_t i = 0; i < s.hartSuspended.size(); ++i)
                if (q[3] == 255 || q[3] == i)
                    s.hartSuspended[i] = q[4] ? 1 : 0;
    }
    else if (code == "CR" || code == "CW" || code == "CD" || code == "CA")
    {
        Block* b = FindBlock(blockAddress);
        // The block must hold everything the command moves. The 10 bytes of "CA" are an 8-byte
        // double and the 2-byte value.
        const size_t need = code == "CD" ? s.dacBlock.size() : code == "CA" ? 10 : s.calibrationPresets.size();
        if (b->data.size() < need)
            r[2] = kOutOfRange;
        else if (code == "CR")
            std::copy(s.calibrationPresets.begin(), s.calibrationPresets.end(), b->data.begin());
        else if (code == "CW")
            std::copy(b->data.begin(), b->data.begin() + need, s.calibrationPresets.begin());
        else if (code == "CD")
            std::copy(b->data.begin(), b->data.begin() + need, s.dacBlock.begin());
        else
        {
            uint64_t bits;
            // Locks the mutex a second time on this thread, which works because it is recursive.
            const double current = OutputCurrent();
            std::memcpy(&bits, &current, 8);
            // The double goes out big-endian, high word first: 12.0 is 0x4028000000000000 and
            // starts with the bytes 40 28.
            Put32(b->data, 0, uint32_t(bits >> 32));
            Put32(b->data, 4, uint32_t(bits));
            b->data[8] = s.dacBlock[1];
            b->data[9] = s.dacBlock[2];
        }
    }
    // The rest only acknowledge; later features give them handlers.
    return out;
}
