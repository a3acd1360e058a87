#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

class zemComms;
struct zemMemoryHandle;

// An ordered batch of unit-memory operations that runs inside one
// Allocate/Deallocate bracket on one channel. The unit's transfer buffer is as
// large as the furthest byte any entry touches.
class zemPacket
{
public:
    // A step of kind 5. Positive results advance by that many entries, -1 fails
    // the batch, -2 ends it with success after the step released the buffer.
    using StepFunction = int32_t (*)(zemComms* channel, zemMemoryHandle* handle, void* userData);

    enum Kind
    {
        KIND_READ = 1,
        KIND_WRITE = 2,
        KIND_COPY_READ = 3,
        KIND_COPY_WRITE = 4,
        KIND_CALLBACK = 5,
        KIND_PACKET = 6,
        KIND_ERASE_SECTOR = 7,
        KIND_WAIT_READY = 8,
    };

    class zemPacketEntry
    {
    public:
        zemPacketEntry(zemPacket* owner, int32_t kind) : kind(kind), owner(owner) {}
        virtual ~zemPacketEntry() = default;
        zemPacketEntry(const zemPacketEntry&) = delete;
        zemPacketEntry& operator=(const zemPacketEntry&) = delete;

        int32_t Execute(zemComms* channel, zemMemoryHandle* handle);

        int32_t kind;
        StepFunction step = nullptr;
        uint32_t deviceAddress = 0;
        uint32_t bufferOffset = 0;
        uint32_t size = 0;
        void* data = nullptr;      // read destination, user data or nested batch; not owned
        std::vector<uint8_t> copy; // the bytes a write sends, taken when it is added
        zemPacket* owner;
    };

    zemPacket() = default;
    virtual ~zemPacket();
    zemPacket(const zemPacket&) = delete;
    zemPacket& operator=(const zemPacket&) = delete;

    void AddRead(uint32_t bufferOffset, uint32_t size, uint8_t* destination);
    // The source is copied at once.
    void AddWrite(uint32_t bufferOffset, uint32_t size, const uint8_t* source);
    void AddCopyRead(uint32_t deviceAddress, uint32_t bufferOffset, uint32_t size);
    void AddCopyWrite(uint32_t deviceAddress, uint32_t bufferOffset, uint32_t size);
    void AddCallback(StepFunction step, void* userData);
    // The nested batch stays the caller's; it brings its own buffer.
    void AddPacket(zemPacket* nested);
    void AddEraseSector(uint32_t deviceAddress);
    void AddWaitForMemoryReady();

    // Optional: counter of bytes moved, the unit's last progress word, and a
    // flag that stops the batch before its next entry while it is not zero.
    void SetReadParameter(uint32_t* byteCounter) { m_byteCounter = byteCounter; }
    void SetWaitParameter(uint8_t* progress) { m_progress = progress; }
    void SetAbortFlag(const uint8_t* abortFlag) { m_abortFlag = abortFlag; }
    uint32_t* GetByteCounter() const { return m_byteCounter; }
    uint8_t* GetProgressWord() const { return m_progress; }

    uint32_t GetTransferSize() const { return m_transferSize; }
    // The channel's text of the entry that failed the last run, taken before
    // the buffer was waited for and released (whose own failures would
    // replace it); empty when none failed.
    const wxString& GetFailureText() const { return m_failureText; }
    uint32_t GetEntryCount() const { return uint32_t(m_entries.size()); }

    // The whole batch: allocate, every entry, wait, release. The buffer is
    // waited for and released on every path that allocated it.
    bool Execute(zemComms* channel);

    // Step-wise runs. Begin allocates the buffer (null when the unit gives none).
    zemMemoryHandle* Begin(zemComms* channel, uint32_t* entryCount);
    // Runs the entry at `index`. A failure waits for the unit, releases the
    // buffer and the record and sets `handle` to null; so does a -2 step,
    // without the release in the unit. After the last entry `done` is set and
    // the buffer stays allocated: the caller finishes the run.
    bool Step(zemComms* channel, uint32_t& index, zemMemoryHandle*& handle, bool& done);

private:
    zemPacketEntry* Add(int32_t kind);
    void Grow(uint32_t bufferOffset, uint32_t size);
    bool Aborted() const { return m_abortFlag && *m_abortFlag; }
    void Finish(zemComms* channel, zemMemoryHandle*& handle);

    std::vector<zemPacketEntry*> m_entries;
    uint32_t m_transferSize = 0;
    uint32_t* m_byteCounter = nullptr;
    uint8_t* m_progress = nullptr;
    const uint8_t* m_abortFlag = nullptr;
    wxString m_failureText;
};

// Most unit memory one transfer buffer holds.
constexpr uint32_t ZEM_DEVICE_MEMORY_CHUNK = 614400;

// Moves a range of unit memory through one buffer of min(size, chunk) bytes.
bool zemReadDeviceMemory(zemComms* channel, uint32_t deviceAddress, uint32_t size, uint8_t* destination);
// One batch (allocate, write, copy, wait, release) per chunk; size 0 sends nothing.
bool zemWriteDeviceMemory(zemComms* channel, uint32_t deviceAddress, uint32_t size, const uint8_t* source);
