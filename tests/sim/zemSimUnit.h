#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The device side of the command set: answers every request with the reply
// length of its command, backed by a model of the unit's memory blocks. One core,
// served over TCP (zemSimTcpServer) and later over UDP and a fake libusb.
// Every public operation is thread-safe.
class zemSimUnit
{
public:
    enum class FaultKind
    {
        WrongLetter,     // reply byte 0 is 'X'
        ErrorByte,       // the error byte becomes `value`
        ShortReply,      // only the first `value` reply bytes are sent
        Stall,           // no reply at all; the connection stays open
        CloseSocket,     // the connection is closed instead of a reply
        FrozenProgress,  // "MQ": busy for ever with an unchanging progress word
        SlowBytes,       // the reply (and its data) one byte every `value` ms
        EndlessBusy,     // "MQ": busy for ever, the progress word moving at every poll
        ResetAfterReply, // TCP: the reply goes, then the connection is reset
    };
    struct Fault
    {
        std::string code; // two letters; empty matches every command
        FaultKind kind;
        uint8_t value = 0;
        int count = 1; // how many requests it hits; -1 for all
        int skip = 0;  // matching requests let through before it hits
        // Two letters: the fault lies in wait until a request of this code
        // has come, and counts its skips from there.
        std::string after = {};
    };

    // What the transport does with one request.
    struct Reply
    {
        enum Action
        {
            Send,
            Stall,
            Close
        };
        std::vector<uint8_t> bytes; // the reply, then MemRead's data
        Action action = Send;
        unsigned byteDelayMs = 0; // Send: a pause before each byte
        bool resetAfter = false;  // Send: the connection is reset once the reply went (TCP only)
    };

    struct Block
    {
        std::vector<uint8_t> data;
        unsigned busyPolls = 0; // status queries left that answer busy
        uint16_t progress = 0;
        // A status query's answer: busy (5) or ready, and the progress word;
        // a busy answer spends a poll and moves the progress on.
        void AnswerStatus(std::vector<uint8_t>& r)
        {
            r[2] = busyPolls ? 5 : 0;
            r[3] = uint8_t(progress >> 8);
            r[4] = uint8_t(progress);
            if (busyPolls)
            {
                --busyPolls;
                ++progress;
            }
        }
    };

    // What the commands answer with. Set it (under Lock) before or between
    // requests; later features add their fields here.
    struct State
    {
        std::vector<uint8_t> systemInfo;  // "IS" size, "IC" contents
        std::vector<uint8_t> threadTable; // "PT" writes it to the block's start
        std::string scriptDebug;          // "SG": 32-bit length + text; "SC" empties it
        // "DM" and "DT" write these into the block's start: a big-endian
        // count and records of 44 (pools) or 36 bytes (threads).
        std::vector<uint8_t> memoryPools, threadStacks;
        std::vector<uint8_t> setupImage;                                    // for later: the unit's setup
        std::vector<uint8_t> deviceMemory = std::vector<uint8_t>(65536, 0); // "Mw", "Mr", "ME"
        uint32_t procMonInfo[2] = {0, 0};
        uint32_t procMonCapacity = 0;
        // With the profiler on, "PS" starts the unit's own recording into the
        // block (its capacity the block's 4-byte elements) and "PF" leaves the
        // samples in the ring and their count and newest element in
        // procMonInfo. The threads of threadTable run in turn every 10 ms,
        // the first one marks every 0.5 s and begins a cycle every second.
        // The recording lasts from "PS" to "PF", or profilerTicks (16 us each)
        // when that is set.
        bool profiler = false;
        uint32_t profilerTicks = 0;
        uint8_t activationStatus = 0;
        uint8_t battery = 0;
        uint8_t securitySwitches = 0;
        uint8_t meterRouting = 0;
        // second, minute, hour, x, day, month, two-digit year, x ("TR", set by "TW")
        std::array<uint8_t, 8> dateTime = {{0, 0, 12, 1, 1, 1, 26, 0}};
        std::map<uint8_t, std::array<uint32_t, 2>> logInfo;
        // "As"/"AS" answer these; the first is the log's size in bytes.
        // SetAuditLog and AddAuditEntries keep it equal to the log's length.
        uint32_t auditLogInfo[3] = {0, 0, 0};
        uint32_t powerLogInfo[3] = {0, 0, 0};
        // "Ag"/"AG" copy a range of these into a block.
        std::vector<uint8_t> auditLog, powerLog;
        uint16_t alarmLogInfo[2] = {0, 0};
        std::vector<uint8_t> alarmLog;     // "EG" copies it to the block's start
        std::vector<uint8_t> alarmDetails; // "ET" likewise
        // "Lg": a log's records back to back, each of its record size.
        std::map<uint8_t, std::vector<uint8_t>> logRecords;
        std::map<uint8_t, uint32_t> logRecordSize;
        uint8_t alarmLogInfoThird = 0;
        std::map<uint8_t, std::array<uint32_t, 4>> rwBufferSize;
        std::map<uint8_t, uint32_t> rwBufferIdent;
        // "KM" copies a buffer's description, "KG" its contents; "KP" writes into them.
        std::map<uint8_t, std::vector<uint8_t>> rwDescription;
        std::map<uint8_t, std::vector<uint8_t>> rwContents;
        // Calibration: "CI" reports these sizes; "CR" copies the presets into
        // a block and "CW" takes them back; "CD" takes the output block
        // (control, value); "CA" writes the measured current (double) and
        // the driven value (u16). Driven, the output gives (value - offset)
        // / gain mA through the unit's own gain and offset; else idleCurrent.
        uint32_t calibrationInfo[3] = {39, 10, 3};
        uint8_t calibrationMode[3] = {0, 0, 0}; // the last "CC"
        std::vector<uint8_t> calibrationPresets = std::vector<uint8_t>(39, 0);
        std::array<uint8_t, 3> dacBlock = {{0, 0, 0}};
        double dacGain = 2730.625, dacOffset = 0.0, idleCurrent = 12.0;
        // "CC" with mode 1: per transmitter, 1 while its HART communication is suspended.
        std::array<uint8_t, 3> hartSuspended = {{0, 0, 0}};
        std::vector<std::array<uint8_t, 3>> calibrationControls; // every "CC"
    };

    // Replaces the built-in answer of a code (called under the unit's lock):
    // fill `reply` completely (its length is the command's) and return it.
    // An empty handler gives the code its built-in answer back.
    using Handler =
        std::function<void(zemSimUnit& unit, const std::vector<uint8_t>& request, std::vector<uint8_t>& reply)>;

    zemSimUnit();

    // Request length of a code; 0 for a code the unit does not know. "KP" has
    // two forms: 7 bytes, or 19 when `longForm`.
    static uint32_t RequestLength(const uint8_t* code, bool longForm = false);
    // Whether a request of this code changes what the unit holds or does:
    // its memory outside the blocks it lends (setup, flash), the activation
    // of blocks, meter routing, its clock, logs and their clearing, audit
    // entries, R/W buffers, calibration, the script debug text, or the start
    // of its process recording. Reads, the blocks it lends ("MA", "MW",
    // "MD"), status polls and the end of a recording ("PF") do not; an id
    // transfer ("XC") changes it by the write entries of its list alone
    // (zemSimSetup::transferLists).
    static bool ChangesTheUnit(const std::string& code);
    // Data bytes that follow a complete request head ("MW": its chunk length).
    static uint32_t DataLength(const uint8_t* request, uint32_t length);
    static const uint32_t kMaxChunk = 65408;

    // One complete request (with "MW" data). Records it and answers it.
    Reply Handle(const std::vector<uint8_t>& request);

    void InjectFault(const Fault& fault);
    void ClearFaults();
    // How many requests a fault (of a kind) has taken so far, and how many
    // requests of a code have arrived (also while recording is off): a test
    // acts once the unit holds what it waits for, on any machine.
    size_t FaultsTaken();
    size_t FaultsTaken(FaultKind kind);
    size_t Arrived(const std::string& code);
    // Called under the unit's lock when a fault takes a request, before the
    // unit acts on it: a test that cancels here cancels at the very moment
    // the unit stalls or is lost, however slow the machine.
    std::function<void(const std::string& code, FaultKind kind)> onFaultTaken;
    // Called once per slow reply (SlowBytes), after the pause before its
    // first byte: the host waits for that reply now, so a test that moves
    // its clock past the host's time-out here makes that wait time out.
    std::function<void()> onSlowReply;
    // Every request so far, byte for byte, in order.
    std::vector<std::vector<uint8_t>> Requests();
    void ClearRequests();
    // Recording is on by default; long runs (benchmarks) turn it off.
    void SetRecording(bool on);

    // Memory model.
    void SetNextAddress(uint32_t address);
    // An allocation ("MA") larger than this is refused; 64 MiB by default.
    void SetAllocationLimit(uint32_t bytes);
    void SetBusyPolls(unsigned polls); // for blocks filled by later commands
    size_t BlockCount();
    bool HasBlock(uint32_t address);
    std::vector<uint8_t> BlockData(uint32_t address);
    void SetBlockData(uint32_t address, uint32_t offset, const std::vector<uint8_t>& bytes);
    void SetBlockBusy(uint32_t address, unsigned polls);
    // Direct access to a block for handlers; null when there is none.
    Block* FindBlock(uint32_t address);

    // The audit or power log's bytes, with the size "As"/"AS" report.
    void SetAuditLog(bool power, const std::vector<uint8_t>& bytes);
    // Turns a batch of audit entries ("AP"/"Ap") into records stamped with
    // the unit's clock and appends them to the audit log.
    void AddAuditEntries(const std::vector<uint8_t>& batch, uint32_t count);
    // The current the analog output gives now, in mA.
    double OutputCurrent();

    std::recursive_mutex& Lock() { return m_mutex; }
    State& GetState() { return m_state; }
    void SetHandler(const std::string& code, Handler handler);

    static uint32_t Get32(const uint8_t* p);
    static void Put32(std::vector<uint8_t>& v, size_t at, uint32_t value);

private:
    Reply Answer(const std::vector<uint8_t>& request, bool& filledBlock, uint32_t& blockAddress);
    void FinishProfiling();
    bool TakeFault(const std::string& code, Fault& fault);

    std::recursive_mutex m_mutex;
    State m_state;
    std::map<uint32_t, Block> m_blocks;
    uint32_t m_nextAddress = 0x00102000;
    uint32_t m_allocationLimit = 64u << 20;
    unsigned m_busyPolls = 0;
    std::vector<Fault> m_faults;
    std::map<FaultKind, size_t> m_faultsTaken;
    std::map<std::string, size_t> m_arrived;
    std::vector<std::vector<uint8_t>> m_requests;
    bool m_recording = true;
    std::map<std::string, Handler> m_handlers;
    uint32_t m_profilerBlock = 0; // recording into this block; 0 when not
    uint16_t m_endlessWord = 0;   // the progress word of EndlessBusy
    std::chrono::steady_clock::time_point m_profilerStart;
};
