#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/string.h>

#include "sdcard/zemSDBackupFile.h"
#include "sdcard/zemSDCardLayout.h"
#include "unit/zemAuditRecord.h"
#include "unit/zemFlowComputerWindows.h"

class zemBuffersBlock;
class zemLog;
class zemLogBlock;
class zemRWBuffer;
class zemRecordUnit;
class zemSetupBlock;
class zemSetupData;

// What the card reader needs of the unit it reads for: the dictionary, texts
// and date decoding of the record readers, and the unit's setup.
class zemSDCardUnit
{
public:
    virtual ~zemSDCardUnit() = default;
    virtual zemRecordUnit& GetRecords() = 0;
    virtual zemSetupData* GetSetupData() = 0;
    // Replaces the setup by a new default one and applies its id values.
    virtual void NewDefaultSetup() = 0;
};

// A decoded data log with the definition it was decoded by.
struct zemSDDecodedLog
{
    uint32_t index = 0;
    zemLogBlock* definition = nullptr; // one of GetLogBlocks()
    zemLog* log = nullptr;             // null once a view took it
};

// An R/W buffer read: its definition when one matched, and the buffer made
// from it.
struct zemSDBufferEntry
{
    uint32_t index = 0;
    zemBuffersBlock* definition = nullptr;
    zemRWBuffer* buffer = nullptr; // null once a view took it
};

// Bytes a run keeps, shared by the reader that read them, the log made of
// them and the backup written from them.
using zemSDBytes = std::shared_ptr<const std::vector<uint8_t>>;

// Reads an SD card (through a drive) or an SD backup file into the unit
// window's data views, and writes backup files. Runs as a worker under the
// progress window: the readers touch only its own data, the drive and the
// unit's setup and dictionary; every step on a view runs on the GUI thread
// while the worker waits.
//
// A card and a backup are outside input, and every reader here keeps one
// budget: what it holds while reading is at most 16 times the bytes it read
// plus 16 MiB (the bytes read of a backup are its entries as they inflate,
// each bounded by its claimed size before it inflates); bytes named twice
// (an entry listed again, entries that share bytes, modules of two objects)
// are read once or refused, never copied per mention; a count or size is held
// against the bytes that are there before anything is reserved; no reader
// walks the rest of its input again after a failure. A breach is refused with
// a message that names the entry or object, a failed allocation is a refusal
// too, and what was held before stays.
class zemSDCardManager : public zemSDCardJob
{
public:
    static constexpr uint32_t RECORD_LOG_PIECE = 102400;

    zemSDCardManager(const zemSDCardJobArgs& args, std::unique_ptr<zemSDCardUnit> unit);
    ~zemSDCardManager() override;
    zemSDCardManager(const zemSDCardManager&) = delete;
    zemSDCardManager& operator=(const zemSDCardManager&) = delete;

    zemSDCardWindows& GetWindows() override { return m_windows; }
    wxString GetMessage() override { return m_message; }
    std::vector<zemLogBlock*>& GetLogBlocks() override { return m_logBlocks; }

    // The steps of the run, each usable on its own (tests drive them).
    bool ReadHeader();
    void PrepareData();
    bool ReadAuditLog(bool fromBackup);
    bool ReadPowerLog(bool fromBackup);
    bool ReadLogs(bool fromBackup);
    bool ReadRWBuffers(bool fromBackup);
    bool ReadAlarmDetails(bool fromBackup);
    bool WriteBackupFile(const wxString& path);
    bool ReadBackupFile(const wxString& path);
    // The bytes of the backup's first entry of that name, or null.
    const std::vector<uint8_t>* GetBackupEntry(const char* name) const;

    // What the readers made, in reading order.
    const std::vector<zemSDDecodedLog>& GetDecodedLogs() const { return m_logs; }
    const std::vector<zemSDBufferEntry>& GetBufferEntries() const { return m_buffers; }
    const std::vector<zemLog*>& GetAlarmDetailLogs() const { return m_alarmLogs; }
    const std::vector<wxString>& GetAlarmDetailTitles() const { return m_alarmTitles; }
    const std::vector<uint8_t>& GetAuditData() const { return Bytes(m_audit); }
    const std::vector<uint8_t>& GetPowerData() const { return Bytes(m_power); }
    // The records decoded of them (empty once their window took them).
    const zemAuditLogRecords& GetAuditRecords() const { return m_auditRecords; }
    const zemAuditLogRecords& GetPowerRecords() const { return m_powerRecords; }
    // The bytes kept of data log i (0-59) and R/W buffer i (0-39).
    const std::vector<uint8_t>& GetLogData(uint32_t log) const { return Bytes(m_logData.at(log)); }
    const std::vector<uint8_t>& GetBufferData(uint32_t buffer) const { return Bytes(m_bufferData.at(buffer)); }

protected:
    ExitCode Work() override;

private:
    static const std::vector<uint8_t>& Bytes(const zemSDBytes& bytes);
    const zemSDBytes* FindEntry(const char* name) const;
    // The most bytes an object entry of a backup may hold by its definition
    // in the backup (zemSDBackupObjectLimit).
    size_t BackupObjectLimit(const std::string& name, const std::vector<zemSDBackupEntry>& definitions);
    bool ReadRecordLog(bool fromBackup, uint32_t object, uint32_t status, const char* entry, zemSDBytes& data);
    // Decodes the first `size` bytes of `data` into `records`; false on a cancel.
    bool DecodeRecordLog(const std::vector<uint8_t>& data, size_t size, zemAuditLogRecords& records);
    // `data` sized to `size` bytes; false, with `what` named in the message,
    // when memory is exhausted.
    bool Allocate(std::vector<uint8_t>& data, size_t size, const wxString& what);
    // Reads `size` bytes of an object from offset 0 piece by piece into
    // `data`, calling `arrived` with the bytes there so far after each piece.
    // Failures set the error or the message; false then.
    template <typename Arrived>
    bool ReadObject(uint32_t object, uint32_t size, std::vector<uint8_t>& data, const wxString& readError,
                    Arrived arrived);
    // The object's bytes the chain really holds (never above its capacity).
    uint64_t ObjectBytes(uint32_t object) const;
    // Makes the modules that hold the object's first `bytes` bytes its own;
    // false, claiming none, when another object has one of them: a module
    // belongs to one object, so what is kept never exceeds the card.
    bool ClaimModules(uint32_t object, uint64_t bytes);
    // The same for a range of whole modules from `first` on.
    bool ClaimRange(uint32_t object, uint32_t first, uint64_t bytes);
    bool Claim(uint32_t object, const std::vector<uint32_t>& modules);
    // Null when the data is shorter than the definition's data size.
    zemRWBuffer* MakeBuffer(uint32_t index, zemBuffersBlock& definition, const std::vector<uint8_t>& data);
    std::vector<uint8_t> ImageOf(zemSetupBlock& block);
    void Corrupted(const char* item, uint32_t index);
    void Status(const wxString& text);
    void ReplaceFromBackup(const char* entry, uint32_t tag);
    // Asks the views prepared for the run to take what they show, and to
    // close otherwise; on the GUI thread.
    void HandOverViews();
    bool HasViews() const;

    zemSDCardJobArgs m_args;
    std::unique_ptr<zemSDCardUnit> m_unit;
    zemSDCardWindows m_windows;
    wxString m_message;

    std::vector<uint8_t> m_header;
    zemSDModuleInfo m_modules;
    // The object each module was read for (-1: none yet).
    std::vector<int16_t> m_moduleOwner = std::vector<int16_t>(zemSDCard::MAX_MODULES, -1);
    struct Entry
    {
        std::string name;
        zemSDBytes bytes;
    };
    std::vector<Entry> m_entries;
    bool m_backupHasDefinitions = false;

    zemSDBytes m_audit, m_power;
    bool m_auditRead = false, m_powerRead = false;
    zemAuditLogRecords m_auditRecords, m_powerRecords;
    std::vector<zemLogBlock*> m_logBlocks;
    std::vector<zemSDDecodedLog> m_logs;
    std::vector<zemSDBufferEntry> m_buffers;
    // RWBF blocks made from a backup; the setup's own are only borrowed.
    std::vector<std::unique_ptr<zemSetupBlock>> m_ownBlocks;
    std::vector<zemLog*> m_alarmLogs;
    std::vector<wxString> m_alarmTitles;
    std::vector<uint8_t> m_alarmArea;
    // What a backup keeps of each log and buffer: the data, and the module
    // entry (LOG%dMODULE; RWBUF%dMODULE when defined, else RWBUF%dRAWMODULE).
    // A buffer without module entry is not written.
    std::array<zemSDBytes, zemSDCard::LOG_COUNT> m_logData, m_logModule;
    std::array<zemSDBytes, zemSDCard::RW_COUNT> m_bufferData, m_bufferModule;
    std::array<bool, zemSDCard::RW_COUNT> m_bufferDefined{};
};

// Installs the maker of SD-card managers in the unit's window set.
void zemInstallSDCardManager();
