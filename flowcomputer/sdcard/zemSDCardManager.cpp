/*
 * Reads an SD card, or a backup file of one, into logs, R/W buffers and alarm details for the
 * prepared windows. Work drives it: ReadHeader fills m_header and m_modules from a card or
 * m_entries from a file, PrepareData runs five readers over that source, and HandOverViews passes
 * the results on the GUI thread. Beside the decoded objects the readers keep raw bytes, mostly in
 * shared vectors, and WriteBackupFile builds a new file from these afterwards. A cancel seen
 * before the hand-over leaves the windows without data.
 */
#include "sdcard/zemSDCardManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <utility>

#include "common/plugin/zemRWBuffer.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "common/zemDrive.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdValue.h"
#include "sdcard/zemSDCardLog.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemCustomIdsBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemTextBlock.h"
#include "unit/zemDeviceBytes.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemRecordThreads.h"

using namespace zemSDCard;

namespace
{
// A log's module entry in a backup: the 217 bytes of the definition, then the records in use as a
// little-endian word, 221 bytes in all.
constexpr uint32_t kLogModuleSize = LOG_DEFINITION_SIZE + 4;

void PutLe32(uint8_t* p, uint32_t v)
{
    // Stores the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// An entry name such as "LOG%dMODULE" for an index; looked up for every log and buffer slot.
std::string Name(const char* format, uint32_t index)
{
    char name[32];
    snprintf(name, sizeof name, format, int(index));
    return name;
}

std::vector<zemIdType*> ColumnIds(zemLogBlock& block, zemFCIdManager& ids)
{
    std::vector<zemIdType*> columns;
    for (const zemIdReference& ref : block.ids)
    {
        zemIdType* id = ref.GetId(ids);
        columns.push_back(id ? id : ids.GetNoneId());
    }
    return columns;
}

zemSDBytes Share(std::vector<uint8_t>&& bytes)
{
    return std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

// A card has no more room for one object than its modules hold.
constexpr uint64_t kCardObjectBytes = uint64_t(MAX_MODULES) * MODULE_SIZE;

// The bytes a log definition asks for at the least (records without values)
// and with its ids at `valueSize` bytes each.
uint64_t LogBytes(const zemLogBlock& block, uint64_t valueSize)
{
    // The product is made in 64 bits: 3 ids at 8 bytes and 1000 records give (16 + 24) * 1000 =
    // 40000. With valueSize 0 it is a lower bound, so a definition of more than 131203072 records
    // can be refused without knowing its ids.
    return (16 + valueSize * block.ids.size()) * block.numberOfRecords;
}

// An R/W buffer definition's memory size, without the 32-bit wrap of a block's
// own figures: a heading per column and the rows.
uint64_t BufferBytes(zemBuffersBlock& block)
{
    // One row is measured by setting the row count to 1 for a moment. Three columns, a 12-byte row
    // and 100 rows give 264 + 1200 = 1464. The real count must go back, because the block may
    // belong to the setup; the last CalcBufferSize drops its result and leaves the block
    // calculated for that count.
    const uint32_t rows = block.GetRows();
    block.SetRows(1);
    const uint64_t row = block.CalcBufferSize();
    block.SetRows(rows);
    block.CalcBufferSize();
    return 88 * uint64_t(block.GetColumns()) + row * rows;
}
} // namespace

zemSDCardManager::zemSDCardManager(const zemSDCardJobArgs& args, std::unique_ptr<zemSDCardUnit> unit)
    : m_args(args), m_unit(std::move(unit))
{
}

zemSDCardManager::~zemSDCardManager()
{
    // HandOverViews gives out the addresses of these pointers, so a slot may have been cleared
    // since; what is still set belongs to the manager and is released here.
    for (zemSDDecodedLog& decoded : m_logs)
        if (decoded.log)
            decoded.log->Release();
    // entry.definition is not deleted with the buffer: it points into m_ownBlocks or into the
    // setup, which own it.
    for (zemSDBufferEntry& entry : m_buffers)
        delete entry.buffer;
    for (zemLog* log : m_alarmLogs)
        if (log)
            log->Release();
    for (zemLogBlock* block : m_logBlocks)
        delete block;
    // Windows prepared for a run that never handed them over (the unit
    // deletes the manager on the GUI thread).
    if (HasViews())
        if (const std::shared_ptr<zemSDCardViews> views = zemGetFlowComputerWindows().sdCardViews)
            views->Close(m_windows);
}

bool zemSDCardManager::HasViews() const
{
    auto any = [](const auto& slots) {
        return std::any_of(slots.begin(), slots.end(), [](const wxWindow* view) { return view != nullptr; });
    };
    return m_windows.auditLog || m_windows.powerLog || any(m_windows.dataLogs) || any(m_windows.rwBuffers) ||
           any(m_windows.alarmDetails);
}

void zemSDCardManager::Status(const wxString& text)
{
    SetStatus(text, true);
}

void zemSDCardManager::Corrupted(const char* item, uint32_t index)
{
    Status(wxString::Format("%ls %d corrupted.", zemTranslate(item).wc_str(), int(index)));
}

const std::vector<uint8_t>& zemSDCardManager::Bytes(const zemSDBytes& bytes)
{
    // Lets callers test empty() on a slot that has no share. Otherwise the reference returned
    // lasts only as long as the share it came from.
    static const std::vector<uint8_t> none;
    return bytes ? *bytes : none;
}

const zemSDBytes* zemSDCardManager::FindEntry(const char* name) const
{
    // The first entry of that name wins. The address returned points into m_entries, and the share
    // behind it is not null because ReadBackupFile makes each one with Share; callers rely on this
    // when they write (*e)->size().
    for (const Entry& entry : m_entries)
        if (entry.name == name)
            return &entry.bytes;
    return nullptr;
}

const std::vector<uint8_t>* zemSDCardManager::GetBackupEntry(const char* name) const
{
    const zemSDBytes* bytes = FindEntry(name);
    return bytes ? bytes->get() : nullptr;
}

bool zemSDCardManager::Allocate(std::vector<uint8_t>& data, size_t size, const wxString& what)
{
    try
    {
        data.assign(size, 0);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        m_message += wxString::Format(zemTranslate("Not enough memory to read %s (%zu bytes)\n"), what, size);
        return false;
    }
}

// Returns null on every path; the outcome is told through the status text, the error and the
// messages. The windows get their data inside PrepareData, before the backup is written, so a file
// that cannot be written does not keep the data from being shown.
zemProgressThread::ExitCode zemSDCardManager::Work()
{
    Status(zemTranslate("Reading SD Card..."));
    if (!ReadHeader())
    {
        // The prepared views never receive anything.
        HandOverViews();
        return nullptr;
    }
    PrepareData();
    // An aborted read shows nothing and writes no backup: what was read is
    // not the card.
    if (IsCancelled())
        return nullptr;
    if (m_args.saveBackup)
    {
        const bool written = WriteBackupFile(m_args.backupToWrite);
        // Abandoned: the run ends as every cancel ends.
        if (IsCancelled())
            return nullptr;
        Status(written ? zemTranslate("SD Card data read completed.")
                       : zemTranslate("Error, failed to create SD card backup file."));
    }
    else
        Status(zemTranslate("SD Card data read completed."));
    return nullptr;
}

bool zemSDCardManager::ReadHeader()
{
    if (m_args.fromBackupFile)
    {
        if (!ReadBackupFile(m_args.backupToRead))
        {
            zemMessageBox(zemTranslate("Error, failed to read SD Backup file."));
            return false;
        }
        SetRange(unsigned(m_entries.size()), true);
        const std::vector<uint8_t>* version = GetBackupEntry("FW_VERSION");
        // The entry is the firmware word in 4 bytes and a flag byte, as WriteBackupFile lays it
        // out; a flag of 1 means the backup was made with a reference setup. An entry too short
        // for the flag counts as 0.
        m_backupHasDefinitions = version && version->size() >= 5 && (*version)[4] == 1;
        // Only a backup that holds reference data brings a setup of its own:
        // without it, the reference setup the user loaded stays whole.
        if (m_args.referenceSetup && m_backupHasDefinitions && m_unit->GetSetupData())
        {
            // The default setup has to be in place before the backup's blocks go into it. The
            // setup pointer is asked for again afterwards, here and in ReplaceFromBackup, rather
            // than kept across the call.
            m_unit->NewDefaultSetup();
            ReplaceFromBackup("TRANSLATION", zemMakeTag("LANG"));
            ReplaceFromBackup("CUSTOMIDS", zemMakeTag("IDS "));
            ReplaceFromBackup("CUSTOMID_TEXT", zemMakeTag("TEXT"));
            // The ids register with the setup's text block, which may have
            // come after them.
            if (auto* ids = dynamic_cast<zemCustomIdsBlock*>(m_unit->GetSetupData()->FindBlock(zemMakeTag("IDS "))))
            {
                ids->RegisterAnew();
            }
        }
        return true;
    }

    m_modules = zemMakeModuleInfo(m_args.drive ? m_args.drive->GetSize() : 0);
    SetRange(HEADER_SIZE, true);
    std::vector<uint8_t> header(HEADER_SIZE);
    if (!m_args.drive || m_modules.cardSize < HEADER_SIZE || !m_args.drive->Read(0, HEADER_SIZE, header.data()))
    {
        SetError(zemTranslate("Unable to read SD card header."));
        return false;
    }
    SetPos(HEADER_SIZE);
    // The version comes first, so a card of another version is reported as such and not as a bad
    // CRC.
    if (!zemCheckCardVersion(header.data(), m_args.firmware.GetValue()))
    {
        SetError(wxString::Format("%ls (%s)", zemTranslate("Error unknown SD Card version").wc_str(),
                                  zemVersionNumber(zemBe32(header.data())).Format()));
        return false;
    }
    if (!zemCheckHeaderCrc(header.data()))
    {
        SetError(zemTranslate("SD Card data corrupted (Bad CRC). Cannot retrieve data."));
        return false;
    }
    // m_header is set only after both checks, so the card readers work on a header of an accepted
    // version with a matching CRC.
    m_header.swap(header);

    // Estimates the progress steps: two for the audit and power logs, one for each of their
    // windows, then one per slot in use and one more if a window is prepared at that index. Both
    // log windows and three enabled logs with windows give 2 + 2 + 6 = 10. A non-zero CRC word is
    // enough here, so a corrupted slot counts too.
    unsigned range = 2 + (m_windows.auditLog ? 1 : 0) + (m_windows.powerLog ? 1 : 0);
    for (uint32_t i = 0; i < LOG_COUNT; ++i)
    {
        const uint8_t* d = m_header.data() + LOG_DESCRIPTORS + LOG_DESCRIPTOR_SIZE * i;
        if (d[4] == 1 && zemBe32(d + LOG_DESCRIPTOR_SIZE - 4) != 0)
            range += 1 + (m_windows.dataLogs[i] ? 1 : 0);
    }
    for (uint32_t i = 0; i < RW_COUNT; ++i)
    {
        const uint8_t* d = zemBufferDescriptorBytes(m_header.data(), i);
        if (d[4] == 1 && zemBe32(d + RW_DESCRIPTOR_SIZE - 4) != 0 && zemBe16(d + 87) == 0)
            range += 1 + (m_windows.rwBuffers[i] ? 1 : 0);
    }
    SetRange(range, true);
    return true;
}

// Puts one block from the backup into the setup. A missing or unreadable entry leaves the setup's
// own block in place. The unique_ptr lets go of an added block only when AddBlock has accepted it,
// and a replaced block is deleted after ReplaceBlock has put the new one in.
void zemSDCardManager::ReplaceFromBackup(const char* entry, uint32_t tag)
{
    const std::vector<uint8_t>* e = GetBackupEntry(entry);
    zemSetupData* setup = m_unit->GetSetupData();
    if (!e)
        return;
    std::unique_ptr<zemSetupBlock> block(setup->CreateBlock(tag));
    if (!block || !block->ReadImage(e->data(), e->size()))
    {
        Status(wxString::Format(zemTranslate("%s in the SD Backup file is corrupted."), entry));
        return;
    }
    // A text block is added beside the others of its tag and becomes the one in use, as m_used is
    // cleared on them; other kinds replace the block of their tag. WriteBackupFile picks the
    // translation by the same mark.
    if (auto* language = dynamic_cast<zemTextBlock*>(block.get()))
    {
        for (zemSetupBlock* other : setup->FindBlocks({tag}))
            if (auto* text = dynamic_cast<zemTextBlock*>(other))
                text->m_used = 0;
        language->m_used = 1;
        if (setup->AddBlock(block.get()))
            block.release();
    }
    else if (zemSetupBlock* old = setup->FindBlock(tag))
    {
        setup->ReplaceBlock(old, block.release());
        delete old;
    }
    else if (setup->AddBlock(block.get()))
        block.release();
    AddPos(1);
}

uint64_t zemSDCardManager::ObjectBytes(uint32_t object) const
{
    return zemObjectChainBytes(m_header.data(), m_modules, object);
}

// Marks modules as belonging to an object, so that two objects cannot both be read from one
// module. A negative owner means free, and an object may claim its own modules again. All are
// tested before the first is marked, so a refused claim changes nothing: if object 2 holds modules
// 5 and 6, object 3 asking for 7 and 6 is refused and 7 stays free.
bool zemSDCardManager::Claim(uint32_t object, const std::vector<uint32_t>& modules)
{
    for (uint32_t module : modules)
        if (module >= m_moduleOwner.size() || (m_moduleOwner[module] >= 0 && m_moduleOwner[module] != int16_t(object)))
            return false;
    for (uint32_t module : modules)
        m_moduleOwner[module] = int16_t(object);
    return true;
}

// The list stops where the chain stops, so a chain too short for `bytes` is not noticed here;
// callers compare the size with ObjectBytes first.
bool zemSDCardManager::ClaimModules(uint32_t object, uint64_t bytes)
{
    return Claim(object, zemObjectModules(m_header.data(), m_modules, object, bytes));
}

// For data in consecutive modules, without the link table. `bytes` counts from the start of module
// `first`: 1500000 bytes take `first` and the module after it, and 0 bytes take none.
bool zemSDCardManager::ClaimRange(uint32_t object, uint32_t first, uint64_t bytes)
{
    std::vector<uint32_t> modules;
    for (uint64_t at = 0; at < bytes; at += MODULE_SIZE)
        modules.push_back(first + uint32_t(at >> 20));
    return Claim(object, modules);
}

// Reads `size` bytes of an object piece by piece along its module chain. After each piece
// `arrived` is told how many bytes from the start are now in `data`, so a caller can decode while
// the read goes on; what lies beyond that count is still zero. Size 0 succeeds without a call to
// `arrived`. False without an error or message means the read was cancelled.
template <typename Arrived>
bool zemSDCardManager::ReadObject(uint32_t object, uint32_t size, std::vector<uint8_t>& data, const wxString& readError,
                                  Arrived arrived)
{
    // One allocation, bounded by the chain the caller checked; pieces are
    // read straight into it.
    if (!Allocate(data, size, wxString::Format("object %u", unsigned(object))))
        return false;
    for (uint32_t offset = 0; offset < size;)
    {
        zemSDChunkRequest request;
        request.object = object;
        request.offset = offset;
        if (!ResolveModuleChain(request, m_header.data(), m_modules))
        {
            SetError("error some error!");
            return false;
        }
        if (IsCancelled())
            return false;
        // A piece can reach past the bytes wanted, so the last one is cut: of 1500000 bytes, after
        // a first piece of 1048576, the second read takes 451424.
        const uint32_t n = std::min(request.length, size - offset);
        if (!m_args.drive->Read(request.position, n, data.data() + offset))
        {
            m_message += readError;
            return false;
        }
        offset += n;
        arrived(offset);
    }
    return true;
}

bool zemSDCardManager::ReadAuditLog(bool fromBackup)
{
    return ReadRecordLog(fromBackup, AUDIT_OBJECT, AUDIT_STATUS, "AUDIT", m_audit);
}

bool zemSDCardManager::ReadPowerLog(bool fromBackup)
{
    return ReadRecordLog(fromBackup, POWER_OBJECT, POWER_STATUS, "POWER", m_power);
}

// Serves the audit and the power log, from a file or a card. The old result is dropped before
// anything can fail. `read` tells a log that was read and is empty from one that could not be
// read, so on the card path a failed claim, allocation or read sets it back to false.
bool zemSDCardManager::ReadRecordLog(bool fromBackup, uint32_t object, uint32_t status, const char* entry,
                                     zemSDBytes& data)
{
    const bool audit = object == AUDIT_OBJECT;
    bool& read = audit ? m_auditRead : m_powerRead;
    zemAuditLogRecords& records = audit ? m_auditRecords : m_powerRecords;
    records.clear();
    data.reset();
    read = false;
    if (fromBackup)
    {
        const zemSDBytes* e = FindEntry(entry);
        // A power log missing from the file is accepted, a missing audit log is an error. An empty
        // entry counts as missing, which matters because WriteBackupFile writes both names even
        // when it has no bytes for them.
        if (!e || (*e)->empty())
        {
            if (!audit)
                return true;
            Status(zemTranslate("Error, no Audit log found in SD Backup file."));
            return false;
        }
        // The entry's bytes are the log's: shared, not copied.
        data = *e;
        read = true;
        Status(zemTranslate(audit ? "Processing Audit Log" : "Processing Power Log"));
        const bool decoded = DecodeRecordLog(*data, data->size(), records);
        AddPos(1);
        return decoded;
    }

    uint32_t bytes = 0;
    if (!zemReadRecordLogStatus(m_header.data(), status, bytes))
    {
        Status(zemTranslate(audit ? "Audit log data corrupted, attempting to retrieve Audit log data from SD card."
                                  : "Power log data corrupted, unable to retrieve Power log."));
        return false;
    }
    zemSDChunkRequest request;
    request.object = object;
    const zemSDObject o = zemReadObject(m_header.data(), object);
    read = true; // a log in use without bytes is read, and empty
    // The request's offset is left at 0, the start of the object. No module chain, a decode size
    // of 0 or no bytes in use all mean an empty log, not a failure.
    if (!ResolveModuleChain(request, m_header.data(), m_modules) || o.used == 0 || bytes == 0)
    {
        AddPos(1);
        return true;
    }
    // The bytes lie in one range from the object's start; more than the
    // object or the card holds is no count the unit wrote.
    const uint32_t firstModule = (request.position - MODULE_BASE) >> 20;
    // The start may lie inside a module, so the bytes before it are added. For a start 100 bytes
    // into module 3 and 1048500 bytes of log, spanned is 1048600, just over 1 MiB, and modules 3
    // and 4 are claimed.
    const uint64_t spanned = ((request.position - MODULE_BASE) & MODULE_MASK) + uint64_t(bytes);
    // The sum is made in 64 bits, so a large count cannot wrap round and pass. ClaimRange stands
    // last because it marks modules and must not run for a count already refused.
    if (bytes > o.capacity || uint64_t(request.position) + bytes > m_modules.cardSize ||
        !ClaimRange(object, firstModule, spanned))
    {
        read = false;
        Status(wxString::Format("%ls corrupted.", zemTranslate(audit ? "Audit Log" : "Power Log").wc_str()));
        AddPos(1);
        return false;
    }
    Status(zemTranslate(audit ? "Reading Audit Log" : "Reading Power Log"));
    std::vector<uint8_t> own;
    if (!Allocate(own, bytes, zemTranslate(audit ? "the audit log" : "the power log")))
    {
        read = false;
        return false;
    }
    // Read in pieces so that a cancel is noticed between them.
    for (uint32_t offset = 0; offset < bytes; offset += RECORD_LOG_PIECE)
    {
        if (IsCancelled())
        {
            read = false;
            return false;
        }
        const uint32_t n = std::min(RECORD_LOG_PIECE, bytes - offset);
        if (!m_args.drive->Read(request.position + offset, n, own.data() + offset))
        {
            m_message += zemTranslate(audit ? "Unable to read the audit log\n" : "Unable to read the power log\n");
            read = false;
            return false;
        }
    }
    data = Share(std::move(own));
    Status(zemTranslate(audit ? "Processing Audit Log" : "Processing Power Log"));
    // Records lie within the object's decode size; the bytes read bound it.
    const bool decoded = DecodeRecordLog(*data, std::min<size_t>(o.used, data->size()), records);
    AddPos(1);
    return decoded;
}

bool zemSDCardManager::DecodeRecordLog(const std::vector<uint8_t>& data, size_t size, zemAuditLogRecords& records)
{
    records.clear();
    if (IsCancelled())
        return false;
    zemDecodeAuditLog(data.data(), std::min(size, data.size()), &m_unit->GetRecords(), records, nullptr, false);
    if (IsCancelled())
    {
        // Records decoded during an aborted run must not be left behind as a result.
        records.clear();
        return false;
    }
    return true;
}

// Makes one zemSDCardLog per slot with a usable definition. Corrupted or oversized slots are
// skipped with a message; a block that cannot be made, a failed card read or rows that no longer
// fit in memory end the loop with false. The log and the backup share the same bytes, so the data
// is held once.
bool zemSDCardManager::ReadLogs(bool fromBackup)
{
    Status("Reading Log data...");
    zemSetupData* setup = m_unit->GetSetupData();
    zemRecordUnit& records = m_unit->GetRecords();
    zemFCIdManager& ids = *records.GetIdManager();
    for (uint32_t i = 0; i < LOG_COUNT; ++i)
    {
        const uint8_t* definition = nullptr;
        uint32_t inUse = 0;
        const zemSDBytes* module = nullptr;
        if (fromBackup)
        {
            // An entry too short for its definition counts as missing.
            module = FindEntry(Name("LOG%dMODULE", i).c_str());
            if (!module || (*module)->size() < LOG_DEFINITION_SIZE)
                continue;
            definition = (*module)->data();
        }
        else
        {
            const zemSDLogDescriptor d = zemReadLogDescriptor(m_header.data(), i);
            if (d.state == ZEM_SD_DESCRIPTOR_CORRUPTED)
            {
                Corrupted("Log Module", i);
                continue;
            }
            if (d.state != ZEM_SD_DESCRIPTOR_VALID || !d.enabled || !zemReadLogStatus(m_header.data(), i, inUse))
                continue;
            definition = d.definition;
        }

        std::unique_ptr<zemSetupBlock> made(setup ? setup->CreateBlock(zemMakeTag("LOGS")) : nullptr);
        auto* block = dynamic_cast<zemLogBlock*>(made.get());
        if (!block)
            return false;
        block->ReadPayload(definition, LOG_DEFINITION_SIZE);
        // No card holds more records than its modules do.
        if (LogBytes(*block, 0) > kCardObjectBytes)
        {
            Corrupted("Log Module", i);
            continue;
        }
        made.release();
        // From here the destructor frees the block through m_logBlocks. The entry in m_logs only
        // points to it, and HandOverViews still reads its setupName.
        m_logBlocks.push_back(block);
        if (IsCancelled())
            return true;

        const std::vector<zemIdType*> columns = ColumnIds(*block, ids);
        // Until the push into m_logs below nothing else owns the log, so each early exit after
        // this has to call Release on it.
        zemSDCardLog* log = zemSDCardLog::Create(ids, columns);
        if (!log)
            return false;
        zemSDBytes kept;
        if (fromBackup)
        {
            // The entry's bytes are the log's: shared, not copied.
            if (const zemSDBytes* e = FindEntry(Name("LOG%d", i).c_str()))
                kept = *e;
            // A definition without a data entry still gives a log, with columns but no rows;
            // KeepBytes then receives null, and there is no row to ask for the bytes.
            if (kept && (!log->Reserve(kept->size()) || !log->AddRecords(records, *kept, kept->size())))
            {
                log->Release();
                m_message += wxString::Format(zemTranslate("Not enough memory to read log %d\n"), int(i));
                continue;
            }
            m_logModule[i] = *module;
        }
        else
        {
            const zemSDObject o = zemReadObject(m_header.data(), FIRST_LOG_OBJECT + i);
            // No record size without records; more records in use than the
            // log holds, or more bytes than its chain holds, is no log the
            // unit wrote.
            const uint64_t bytes = block->numberOfRecords ? uint64_t(o.capacity / block->numberOfRecords) * inUse : 0;
            // The record size comes from the object: a capacity of 100000 for 1000 records with
            // 250 in use gives 100 * 250 = 25000 bytes. Passing the ObjectBytes test also means
            // the size fits the 32 bits ReadObject takes. The claim is the last test, so a refused
            // log marks no modules.
            if (block->numberOfRecords == 0 || inUse > block->numberOfRecords ||
                bytes > ObjectBytes(FIRST_LOG_OBJECT + i) || !ClaimModules(FIRST_LOG_OBJECT + i, bytes))
            {
                log->Release();
                Corrupted("Log Module", i);
                continue;
            }
            if (!log->Reserve(size_t(bytes)))
            {
                log->Release();
                m_message += wxString::Format(zemTranslate("Not enough memory to read log %d\n"), int(i));
                continue;
            }
            // Records are decoded as soon as the whole record has arrived.
            std::vector<uint8_t> data;
            bool room = true;
            // AddRecords gets the whole vector but goes only up to `have`; without that bound it
            // would walk past the zeros of pieces not yet read and not come back to them. After
            // the first failure `room` stays false and later pieces are read without being
            // decoded.
            const bool ok = ReadObject(FIRST_LOG_OBJECT + i, uint32_t(bytes), data,
                                       wxString::Format(zemTranslate("Unable to read log %d\n"), int(i)),
                                       [&](size_t have) { room = room && log->AddRecords(records, data, have); });
            if (!ok || !room)
            {
                log->Release();
                if (!room)
                    m_message += wxString::Format(zemTranslate("Not enough memory to read log %d\n"), int(i));
                return false;
            }
            // The rows hold offsets, not pointers, so handing the bytes to a shared owner leaves
            // them valid.
            kept = Share(std::move(data));
            std::vector<uint8_t> moduleBytes(kLogModuleSize, 0);
            std::copy(definition, definition + LOG_DEFINITION_SIZE, moduleBytes.begin());
            PutLe32(moduleBytes.data() + LOG_DEFINITION_SIZE, inUse);
            m_logModule[i] = Share(std::move(moduleBytes));
        }
        log->KeepBytes(kept);
        m_logData[i] = std::move(kept);
        m_logs.push_back({i, block, log});
        AddPos(1);
    }
    return true;
}

// Makes the block's file image as a vector of its own. The cached size is reset first, so that the
// image is measured from the block as it is now. With a setup, the queued CRCs are resolved while
// the image is at hand, and DropCrcFixups then gets the earlier queue length, so that none stays
// behind for an image the caller owns.
std::vector<uint8_t> zemSDCardManager::ImageOf(zemSetupBlock& block)
{
    block.ResetCachedSize();
    std::vector<uint8_t> image(block.GetCachedSize(), 0);
    if (zemSetupData* setup = m_unit->GetSetupData())
    {
        const size_t queued = setup->GetCrcFixupCount();
        block.WriteImage(image.data());
        setup->ResolveFixups();
        setup->DropCrcFixups(queued);
    }
    else
        block.WriteImage(image.data());
    return image;
}

zemRWBuffer* zemSDCardManager::MakeBuffer(uint32_t index, zemBuffersBlock& definition, const std::vector<uint8_t>& data)
{
    const uint32_t dataSize = definition.CalcBufferSize();
    if (data.size() < dataSize)
        return nullptr;
    const uint32_t rows = definition.GetRows();
    // The bytes per row come from all the data, less 4 bytes with an automatic time index: 1204
    // bytes and 100 rows give 1200 / 100 = 12. Fewer than 4 bytes, or no rows, give 0 instead of
    // wrapping or dividing by zero.
    uint32_t memory = uint32_t(data.size());
    if (definition.IsAutoTimeIndexCols())
        memory = memory >= 4 ? memory - 4 : 0;
    auto* buffer = new zemRWBuffer(uint16_t(index), definition.GetBufferName(), dataSize, rows, definition.GetColumns(),
                                   rows ? memory / rows : 0, definition.IsAutoTimeIndexCols() ? 1 : 0);
    std::vector<zemRWBufferColumn> columns;
    for (const zemBufferColumn& c : definition.GetColumnList())
        columns.push_back({c.name, c.units, c.type, c.size});
    buffer->SetColumns(columns);
    // SwapBytes takes no arguments and works on what the buffer was given before, so it has to
    // come last.
    buffer->SetData(data.data());
    buffer->SwapBytes();
    return buffer;
}

// A slot that is read ends in one of two ways. With a definition, from the file itself or from a
// matching block of the setup, m_buffers gets a buffer to show; without one the raw bytes are kept
// and nothing is shown. m_bufferDefined records which kind of module entry a backup will get.
bool zemSDCardManager::ReadRWBuffers(bool fromBackup)
{
    Status("Reading RW Buffers...");
    zemSetupData* setup = m_unit->GetSetupData();
    std::vector<zemBuffersBlock*> candidates;
    if (setup)
        for (zemSetupBlock* block : setup->FindBlocks({zemMakeTag("RWBF")}))
            if (auto* b = dynamic_cast<zemBuffersBlock*>(block))
                candidates.push_back(b);
    // A descriptor's own figures: its data and a heading per column.
    auto described = [](const zemSDBufferDescriptor& d) { return 88 * uint64_t(d.columns) + d.dataSize; };

    for (uint32_t i = 0; i < RW_COUNT; ++i)
    {
        if (fromBackup)
        {
            const zemSDBytes* data = FindEntry(Name("RWBUF%d", i).c_str());
            // An entry too short for its descriptor counts as missing. The
            // flag names the kind of module entry; a buffer that has only the
            // other kind is read by that one rather than lost.
            auto whole = [](const zemSDBytes* e) { return e && (*e)->size() >= RW_DESCRIPTOR_SIZE; };
            const zemSDBytes* module = FindEntry(Name("RWBUF%dMODULE", i).c_str());
            const zemSDBytes* raw = FindEntry(Name("RWBUF%dRAWMODULE", i).c_str());
            if (whole(module) && (m_backupHasDefinitions || !whole(raw)))
            {
                const std::vector<uint8_t>& bytes = **module;
                if (zemParseBufferDescriptor(bytes.data()).storage != 0)
                    continue;
                // A MODULE entry is the 116-byte descriptor followed by the image of the
                // definition, so it needs no matching block in the setup. The block made here goes
                // into m_ownBlocks because the entry in m_buffers points to it.
                std::unique_ptr<zemSetupBlock> made(setup ? setup->CreateBlock(zemMakeTag("RWBF")) : nullptr);
                auto* block = dynamic_cast<zemBuffersBlock*>(made.get());
                // No card holds a buffer larger than its modules.
                if (!block || !block->ReadImage(bytes.data() + RW_DESCRIPTOR_SIZE, bytes.size() - RW_DESCRIPTOR_SIZE) ||
                    BufferBytes(*block) > kCardObjectBytes)
                {
                    Corrupted("RW Buffer Module", i);
                    continue;
                }
                if (IsCancelled())
                    return true;
                // Data shorter than its definition counts as missing.
                zemRWBuffer* buffer = data ? MakeBuffer(i, *block, **data) : nullptr;
                if (!buffer)
                    continue;
                m_ownBlocks.push_back(std::move(made));
                m_buffers.push_back({i, block, buffer});
                m_bufferData[i] = *data;
                m_bufferModule[i] = *module;
                m_bufferDefined[i] = true;
                AddPos(1);
                continue;
            }
            if (!whole(raw))
                continue;
            const zemSDBufferDescriptor d = zemParseBufferDescriptor((*raw)->data());
            if (described(d) > kCardObjectBytes)
            {
                Corrupted("RW Buffer Module", i);
                continue;
            }
            if (!data)
                continue;
            m_bufferData[i] = *data;
            m_bufferModule[i] = *raw;
            m_bufferDefined[i] = false;
            if (!m_args.referenceSetup)
            {
                m_buffers.push_back({i, nullptr, nullptr});
                continue;
            }
            // Only the name is compared here; MakeBuffer then turns down data shorter than the
            // definition found asks for.
            auto match = std::find_if(candidates.begin(), candidates.end(),
                                      [&](zemBuffersBlock* b) { return b->GetBufferName() == d.name; });
            if (match == candidates.end())
                continue;
            zemRWBuffer* buffer = MakeBuffer(i, **match, **data);
            if (!buffer)
                continue;
            m_buffers.push_back({i, *match, buffer});
            // With the definition known, the raw entry becomes a defined one: its first 116 bytes
            // stay as they were and the definition's image follows, the layout read above for
            // MODULE entries.
            std::vector<uint8_t> defined((*raw)->begin(), (*raw)->begin() + RW_DESCRIPTOR_SIZE);
            const std::vector<uint8_t> image = ImageOf(**match);
            defined.insert(defined.end(), image.begin(), image.end());
            m_bufferModule[i] = Share(std::move(defined));
            m_bufferDefined[i] = true;
            AddPos(1);
            continue;
        }

        const uint8_t* bytes = zemBufferDescriptorBytes(m_header.data(), i);
        const zemSDBufferDescriptor d = zemParseBufferDescriptor(bytes);
        if (d.state == ZEM_SD_DESCRIPTOR_CORRUPTED)
        {
            Corrupted("RW Buffer Module", i);
            continue;
        }
        if (d.state != ZEM_SD_DESCRIPTOR_VALID || !d.enabled || d.storage != 0)
            continue;
        zemBuffersBlock* match = nullptr;
        // With an automatic time index the descriptor's data size holds 4 bytes more than
        // CalcBufferSize gives: 1204 is compared as 1200. A size below 4 would wrap in the
        // subtraction, so such a buffer gets no match.
        if (!d.autoTimeIndex || d.dataSize >= 4)
        {
            const uint32_t expected = d.dataSize - (d.autoTimeIndex ? 4 : 0);
            // Columns, rows and size must agree as well as the name, because the definition
            // decides how the bytes are cut into rows; the first block that agrees is taken.
            for (zemBuffersBlock* b : candidates)
                if (b->GetBufferName() == d.name && b->GetColumns() == d.columns && b->GetRows() == d.rows &&
                    b->CalcBufferSize() == expected)
                {
                    match = b;
                    break;
                }
        }
        if (match && IsCancelled())
            return true;
        const uint32_t object = FIRST_RW_OBJECT + i;
        // Without a definition the object's full capacity is read. The ObjectBytes test bounds the
        // size by a 32-bit figure, which is what lets it be narrowed for ReadObject.
        const uint64_t size = match ? BufferBytes(*match) : zemReadObject(m_header.data(), object).capacity;
        if (size > ObjectBytes(object) || !ClaimModules(object, size))
        {
            Corrupted("RW Buffer Module", i);
            continue;
        }
        std::vector<uint8_t> data;
        if (!ReadObject(object, uint32_t(size), data,
                        wxString::Format(zemTranslate("Unable to read rw buffer %d\n"), int(i)), [](size_t) {}))
            return false;
        if (match)
        {
            zemRWBuffer* buffer = MakeBuffer(i, *match, data);
            if (!buffer)
            {
                Corrupted("RW Buffer Module", i);
                continue;
            }
            m_buffers.push_back({i, match, buffer});
            std::vector<uint8_t> defined(bytes, bytes + RW_DESCRIPTOR_SIZE);
            const std::vector<uint8_t> image = ImageOf(*match);
            defined.insert(defined.end(), image.begin(), image.end());
            m_bufferModule[i] = Share(std::move(defined));
            m_bufferDefined[i] = true;
        }
        else
        {
            m_buffers.push_back({i, nullptr, nullptr});
            // Only a descriptor that names its own slot is kept for a backup.
            if (d.number == i)
                m_bufferModule[i] = Share(std::vector<uint8_t>(bytes, bytes + RW_DESCRIPTOR_SIZE));
            m_bufferDefined[i] = false;
        }
        // The data is kept in both cases, but WriteBackupFile goes by m_bufferModule: a slot left
        // without module bytes above puts neither its data nor its descriptor into the file.
        m_bufferData[i] = Share(std::move(data));
        AddPos(1);
    }
    return true;
}

// The alarm area is part of the header, so a card needs no further read: 10 logs of 40478 bytes
// from 31728 on end at 436508, where the status records begin. A backup without the whole area
// gives no alarm logs, and that is not an error.
bool zemSDCardManager::ReadAlarmDetails(bool fromBackup)
{
    Status("Reading Alarm Detail logs...");
    if (fromBackup)
    {
        const std::vector<uint8_t>* e = GetBackupEntry("ALARM_DETAILS");
        if (!e || e->size() < ALARM_DETAILS_SIZE)
            return true;
        m_alarmArea.assign(e->begin(), e->begin() + ALARM_DETAILS_SIZE);
    }
    else
        m_alarmArea.assign(m_header.begin() + ALARM_DETAILS, m_header.begin() + ALARM_DETAILS + ALARM_DETAILS_SIZE);

    zemRecordUnit& records = m_unit->GetRecords();
    for (uint32_t i = 0; i < ALARM_DETAILS_COUNT; ++i)
    {
        const uint8_t* base = m_alarmArea.data() + ALARM_DETAILS_LOG_SIZE * i;
        bool clamped = false;
        zemLog* log = zemDecodeAlarmDetailsLog(records, base, &clamped, true);
        if (!log)
            return false;
        if (clamped)
            Status(wxString::Format(zemTranslate("Alarm details log %d holds counts beyond its records; "
                                                 "only the records it holds are shown."),
                                    int(i)));
        m_alarmLogs.push_back(log);
        zemIdType* trigger = zemAlarmDetailsTrigger(records, base);
        // A title is added for each log, even one without a trigger, because HandOverViews pairs
        // the two vectors by index.
        m_alarmTitles.push_back(trigger ? wxString::Format(zemTranslate("Alarm Details: (%u) %s: (%s)"), zemBe32(base),
                                                           zemIdFormat::GetFullName(*trigger),
                                                           records.GetTranslatedText(zemBe32(base + 40452)))
                                        : wxString("No data"));
    }
    return true;
}

void zemSDCardManager::PrepareData()
{
    const bool fromBackup = m_args.fromBackupFile;
    // A reader that fails does not stop the others; the user's cancel stops
    // them all, and no view receives anything (the views prepared for the
    // read close with the manager).
    for (bool (zemSDCardManager::*read)(bool) :
         {&zemSDCardManager::ReadAuditLog, &zemSDCardManager::ReadPowerLog, &zemSDCardManager::ReadLogs,
          &zemSDCardManager::ReadRWBuffers, &zemSDCardManager::ReadAlarmDetails})
    {
        if (IsCancelled())
            return;
        (this->*read)(fromBackup);
    }
    // Catches a cancel during the last reader, which the test inside the loop no longer sees.
    if (IsCancelled())
        return;
    Status("Preparing data...");
    HandOverViews();
}

// wxWidgets windows may be touched only on the GUI thread, so the whole hand-over runs there. It
// is also called when the header could not be read; the containers are then still empty and the
// windows receive no logs or buffers.
void zemSDCardManager::HandOverViews()
{
    zemCallOnGuiThread([this]() {
        // What each view is to show; the views take it from where it is kept.
        zemSDCardViewData data;
        data.auditLog = {zemTranslate("Audit Log"), &m_auditRecords};
        data.powerLog = {zemTranslate("Power Log"), &m_powerRecords};
        // Views are filled by position in m_logs, not by slot number: logs from slots 0 and 4 go
        // to the first two views. Logs beyond the last view stay with the manager.
        for (size_t v = 0; v < data.dataLogs.size() && v < m_logs.size(); ++v)
            if (m_logs[v].log)
                data.dataLogs[v] = {m_logs[v].definition->setupName, &m_logs[v].log};
        // An entry without a definition or buffer still uses up its position, so that view gets no
        // data.
        for (size_t v = 0; v < data.rwBuffers.size() && v < m_buffers.size(); ++v)
            if (m_buffers[v].definition && m_buffers[v].buffer)
                data.rwBuffers[v] = {m_buffers[v].definition->GetBufferName(), &m_buffers[v].buffer};
        for (size_t v = 0; v < data.alarmDetails.size() && v < m_alarmLogs.size(); ++v)
            if (m_alarmLogs[v] && m_alarmLogs[v]->GetRowCount() > 1)
                data.alarmDetails[v] = {m_alarmTitles[v], &m_alarmLogs[v]};

        // A step for each log window, and for each view with something to show.
        int steps = 2;
        auto count = [&steps](const auto& views, const auto& items) {
            for (size_t v = 0; v < views.size(); ++v)
                if (views[v] && items[v].data)
                    ++steps;
        };
        count(m_windows.dataLogs, data.dataLogs);
        count(m_windows.rwBuffers, data.rwBuffers);
        count(m_windows.alarmDetails, data.alarmDetails);

        if (HasViews())
            if (const std::shared_ptr<zemSDCardViews> views = zemGetFlowComputerWindows().sdCardViews)
                views->HandOver(m_windows, data, m_args.views);
        AddPos(steps);
    });
}

// Works out the largest size a named entry may have from the definitions passed in: 0 for an
// object no reader would take, SIZE_MAX where nothing here sets a bound. The tests follow those of
// ReadLogs and ReadRWBuffers, so a change to what the readers accept has to be made here too.
size_t zemSDCardManager::BackupObjectLimit(const std::string& name, const std::vector<zemSDBackupEntry>& definitions)
{
    zemSetupData* setup = m_unit->GetSetupData();
    // An object takes whole modules of a card; a definition that asks for
    // more than a card holds defines nothing a reader takes.
    auto wholeModules = [](uint64_t bytes) -> size_t {
        // Rounds up to full MiB: 1500000 becomes 2097152, while 1048576 and 0 stay as they are.
        return bytes > kCardObjectBytes ? 0 : size_t((bytes + MODULE_MASK) & ~uint64_t(MODULE_MASK));
    };
    for (uint32_t i = 0; i < LOG_COUNT; ++i)
    {
        if (name != Name("LOG%d", i))
            continue;
        // The log reader takes the data only with its definition.
        const zemSDBackupEntry* module = zemFindBackupEntry(definitions, Name("LOG%dMODULE", i).c_str());
        std::unique_ptr<zemSetupBlock> made(setup ? setup->CreateBlock(zemMakeTag("LOGS")) : nullptr);
        auto* block = dynamic_cast<zemLogBlock*>(made.get());
        if (!module || module->data.size() < LOG_DEFINITION_SIZE || !block)
            return 0;
        block->ReadPayload(module->data.data(), LOG_DEFINITION_SIZE);
        if (LogBytes(*block, 0) > kCardObjectBytes)
            return 0;
        // A record: number, time, date and CRC, then a value per id. Each id
        // counts at the largest type: a reference backup's custom ids are
        // not known to the dictionary yet.
        uint32_t largest = 0;
        for (uint16_t type = 0; type < 256; ++type)
            largest = std::max(largest, zemIdTypeSize(type));
        // The estimate is cut to the card's size before wholeModules sees it. As it counts each id
        // at the largest type, it can exceed a card for a log that really fits, and wholeModules
        // would then answer 0 and refuse the log.
        return wholeModules(std::min(LogBytes(*block, largest), kCardObjectBytes));
    }
    for (uint32_t i = 0; i < RW_COUNT; ++i)
    {
        if (name != Name("RWBUF%d", i))
            continue;
        // The descriptor's data with a heading per column, as a definition's
        // memory size counts them; a definition's own memory size.
        uint64_t most = 0;
        bool defined = false;
        // Which of the two kinds ReadRWBuffers will use depends on the file's flag, so the larger
        // figure of both is allowed.
        for (const char* kind : {"RWBUF%dMODULE", "RWBUF%dRAWMODULE"})
        {
            const zemSDBackupEntry* module = zemFindBackupEntry(definitions, Name(kind, i).c_str());
            if (!module || module->data.size() < RW_DESCRIPTOR_SIZE)
                continue;
            defined = true;
            const zemSDBufferDescriptor d = zemParseBufferDescriptor(module->data.data());
            most = std::max<uint64_t>(most, 88 * uint64_t(d.columns) + d.dataSize);
            std::unique_ptr<zemSetupBlock> made(setup ? setup->CreateBlock(zemMakeTag("RWBF")) : nullptr);
            auto* block = dynamic_cast<zemBuffersBlock*>(made.get());
            if (!block)
                return SIZE_MAX;
            // An entry that ends with the descriptor has no image to read, and an image that
            // cannot be read leaves the descriptor's figure standing.
            if (module->data.size() > RW_DESCRIPTOR_SIZE &&
                block->ReadImage(module->data.data() + RW_DESCRIPTOR_SIZE, module->data.size() - RW_DESCRIPTOR_SIZE))
                most = std::max(most, BufferBytes(*block));
        }
        return defined ? wholeModules(most) : 0;
    }
    return SIZE_MAX; // the audit and power logs: no entry defines them
}

bool zemSDCardManager::ReadBackupFile(const wxString& path)
{
    Status(zemTranslate("Reading SD Backup file..."));
    wxString why;
    std::vector<zemSDBackupEntry> loaded;
    // m_entries changes only after a complete read; on failure it keeps what it had and the reason
    // goes to the messages.
    if (!zemReadSDBackup(path, loaded, why, ZEM_SD_BACKUP_ENTRY_LIMIT,
                         [this](const std::string& name, const std::vector<zemSDBackupEntry>& definitions) {
                             return BackupObjectLimit(name, definitions);
                         }))
    {
        AddMessage(ZEM_MSG_ERR, why);
        return false;
    }
    // The entries' bytes move into shared hands: the readers keep them
    // without a copy.
    std::vector<Entry> entries;
    entries.reserve(loaded.size());
    for (zemSDBackupEntry& e : loaded)
        entries.push_back({std::move(e.name), Share(std::move(e.data))});
    m_entries.swap(entries);
    return true;
}

// Collects the parts as name, pointer and length without copying, so the bytes must stay in place
// until zemWriteSDBackup returns. Those read before live in members; images made for the file live
// in `kept`, where growth of the outer vector would move the inner ones but not their bytes.
bool zemSDCardManager::WriteBackupFile(const wxString& path)
{
    Status(zemTranslate("Creating SD Backup file."));
    std::vector<zemSDBackupPart> parts;
    std::vector<std::vector<uint8_t>> kept; // bytes made for the file alone
    kept.reserve(8 + LOG_COUNT);
    auto add = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        parts.push_back({name, bytes.data(), bytes.size()});
    };
    auto make = [&](const std::string& name, std::vector<uint8_t> bytes) {
        kept.push_back(std::move(bytes));
        add(name, kept.back());
    };

    std::vector<uint8_t> version(5, 0);
    PutLe32(version.data(), m_args.firmware.GetValue());
    // Read back by ReadHeader as m_backupHasDefinitions, which decides whether the setup blocks
    // below may be restored and which kind of R/W module entry is preferred.
    version[4] = m_args.referenceSetup ? 1 : 0;
    make("FW_VERSION", version);

    if (zemSetupData* setup = m_unit->GetSetupData())
    {
        for (zemSetupBlock* block : setup->FindBlocks({zemMakeTag("LANG")}))
            if (auto* language = dynamic_cast<zemTextBlock*>(block))
                if (language->m_used)
                    make("TRANSLATION", ImageOf(*language));
        if (zemSetupBlock* text = setup->FindBlock(zemMakeTag("TEXT")))
            make("CUSTOMID_TEXT", ImageOf(*text));
        if (zemSetupBlock* ids = setup->FindBlock(zemMakeTag("IDS ")))
            make("CUSTOMIDS", ImageOf(*ids));
    }
    add("AUDIT", Bytes(m_audit));
    add("POWER", Bytes(m_power));
    // A log goes in by its module bytes, so one in use without records is written with an empty
    // data entry rather than left out.
    for (uint32_t i = 0; i < LOG_COUNT; ++i)
        if (!Bytes(m_logModule[i]).empty())
        {
            add(Name("LOG%d", i), Bytes(m_logData[i]));
            add(Name("LOG%dMODULE", i), Bytes(m_logModule[i]));
        }
    for (uint32_t i = 0; i < RW_COUNT; ++i)
        if (!Bytes(m_bufferModule[i]).empty())
        {
            add(Name("RWBUF%d", i), Bytes(m_bufferData[i]));
            add(Name(m_bufferDefined[i] ? "RWBUF%dMODULE" : "RWBUF%dRAWMODULE", i), Bytes(m_bufferModule[i]));
        }
    if (!m_alarmArea.empty())
        add("ALARM_DETAILS", m_alarmArea);

    // An Abort seen before the rename abandons the file; once it is renamed
    // the run has made it, and an Abort changes nothing more.
    const bool written = zemWriteSDBackup(
        path, parts, [this](bool beforeRename) { return beforeRename ? !SettleCancel() : !IsCancelled(); });
    // A cancelled write also returns false; Work ends that quietly, so the error is set only for a
    // real failure.
    if (!written && !IsCancelled())
        SetError(zemTranslate("Error, failed to create SD backup file."));
    return written;
}

namespace
{
// The flow-computer unit as the card reader sees it.
class FlowComputerCardUnit : public zemSDCardUnit
{
public:
    explicit FlowComputerCardUnit(zemFlowComputer& unit) : m_unit(unit) {}
    zemRecordUnit& GetRecords() override { return m_unit; }
    zemSetupData* GetSetupData() override { return m_unit.GetSetupData(); }
    void NewDefaultSetup() override { m_unit.NewDefaultSetup(); }

private:
    // Held by reference: the unit has to outlive the manager that owns this adapter.
    zemFlowComputer& m_unit;
};
} // namespace

// Makes the manager available through the sdCardManager hook. The current hooks are fetched first
// and the whole set is written back, so the others keep their values. The hook returns null
// without a unit; otherwise the caller gets a new job to own.
void zemInstallSDCardManager()
{
    zemFlowComputerWindows windows = zemGetFlowComputerWindows();
    windows.sdCardManager = [](const zemSDCardJobArgs& args) -> zemSDCardJob* {
        if (!args.unit)
            return nullptr;
        return new zemSDCardManager(args, std::unique_ptr<zemSDCardUnit>(new FlowComputerCardUnit(*args.unit)));
    };
    zemSetFlowComputerWindows(windows);
}
