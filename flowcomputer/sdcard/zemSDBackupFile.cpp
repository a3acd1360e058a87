#include "sdcard/zemSDBackupFile.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include <wx/log.h>
#include <wx/stream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "common/zemSaveFile.h"
#include "sdcard/zemSDCardLayout.h"

namespace
{
// The temporary file's stream, which stays the save's to close.
class FileSink : public wxOutputStream
{
public:
    explicit FileSink(FILE* file) : m_file(file) {}

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        const size_t written = std::fwrite(buffer, 1, size, m_file);
        if (written != size)
            m_lasterror = wxSTREAM_WRITE_ERROR;
        return written;
    }

private:
    FILE* m_file;
};
// "LOG12" and the like: the prefix, a decimal index below `count` without
// leading zeros, then the suffix.
bool Indexed(const std::string& name, const char* prefix, const char* suffix, uint32_t count)
{
    const size_t p = std::strlen(prefix), q = std::strlen(suffix);
    if (name.size() <= p + q || name.compare(0, p, prefix) != 0 || name.compare(name.size() - q, q, suffix) != 0)
        return false;
    const std::string digits = name.substr(p, name.size() - p - q);
    if (digits.empty() || digits.size() > 2 || (digits.size() > 1 && digits[0] == '0'))
        return false;
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    return uint32_t(std::stoul(digits)) < count;
}

// A setup block's image in a backup: far beyond any language or id list a
// unit holds, yet no claim of gigabytes.
constexpr size_t kSetupImageLimit = size_t(64) << 20;
// An R/W buffer's definition: its descriptor and the block's image.
constexpr size_t kBufferModuleLimit = zemSDCard::RW_DESCRIPTOR_SIZE + (size_t(1) << 20);
constexpr size_t kObjectLimit = size_t(zemSDCard::MAX_MODULES) * zemSDCard::MODULE_SIZE;
} // namespace

size_t zemSDBackupEntryLimit(const std::string& name)
{
    using namespace zemSDCard;
    if (name == "FW_VERSION")
        return 5;
    if (name == "TRANSLATION" || name == "CUSTOMIDS" || name == "CUSTOMID_TEXT")
        return kSetupImageLimit;
    if (name == "AUDIT" || name == "POWER" || Indexed(name, "LOG", "", LOG_COUNT) ||
        Indexed(name, "RWBUF", "", RW_COUNT))
        return kObjectLimit;
    if (Indexed(name, "LOG", "MODULE", LOG_COUNT))
        return LOG_DEFINITION_SIZE + 4;
    if (Indexed(name, "RWBUF", "RAWMODULE", RW_COUNT))
        return RW_DESCRIPTOR_SIZE;
    if (Indexed(name, "RWBUF", "MODULE", RW_COUNT))
        return kBufferModuleLimit;
    if (name == "ALARM_DETAILS")
        return ALARM_DETAILS_SIZE;
    return 0;
}

bool zemSDBackupEntryFromCard(const std::string& name)
{
    return zemSDBackupEntryLimit(name) != 0 && name != "FW_VERSION" && name != "TRANSLATION" && name != "CUSTOMIDS" &&
           name != "CUSTOMID_TEXT";
}

bool zemSDBackupEntryIsDefinition(const std::string& name)
{
    using namespace zemSDCard;
    return Indexed(name, "LOG", "MODULE", LOG_COUNT) || Indexed(name, "RWBUF", "MODULE", RW_COUNT) ||
           Indexed(name, "RWBUF", "RAWMODULE", RW_COUNT);
}

namespace
{
bool IsObjectEntry(const std::string& name)
{
    using namespace zemSDCard;
    return name == "AUDIT" || name == "POWER" || Indexed(name, "LOG", "", LOG_COUNT) ||
           Indexed(name, "RWBUF", "", RW_COUNT);
}

// How far an entry may inflate: 0 passes it over.
struct Room
{
    size_t most = 0;
    bool byDefinition = false; // bounded by its definition, not by its kind
};

// Reads the entries that `roomFor` gives room, in archive order, into `loaded`.
bool ReadArchive(const wxString& path, const std::function<Room(const std::string&)>& roomFor, size_t limit,
                 std::vector<zemSDBackupEntry>& loaded, wxString& error)
{
    wxFFileInputStream file(path, "rb");
    if (!file.IsOk())
    {
        error = wxString::Format("cannot open %s", path);
        return false;
    }
    char magic[4] = {};
    file.Read(magic, sizeof magic);
    if (file.LastRead() != sizeof magic || magic[0] != 'P' || magic[1] != 'K' ||
        !((magic[2] == 3 && magic[3] == 4) || (magic[2] == 5 && magic[3] == 6)) || file.SeekI(0) != 0)
    {
        error = "not a ZIP archive";
        return false;
    }
    // On a file the archive's central directory gives the entries, and an
    // entry passed over is seeked past, not inflated.
    wxZipInputStream zip(file, wxConvLocal);
    std::vector<uint8_t> chunk(65536);
    size_t fromCard = 0;
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry()))
    {
        zemSDBackupEntry e;
        e.name = std::string(entry->GetInternalName().ToAscii());
        const Room room = roomFor(e.name);
        if (!room.most)
            continue;
        const bool card = zemSDBackupEntryFromCard(e.name);
        // The claimed size is only a hint; the bytes that inflate count.
        for (;;)
        {
            zip.Read(chunk.data(), chunk.size());
            const size_t got = zip.LastRead();
            if (got == 0)
                break;
            if (e.data.size() + got > room.most)
            {
                error = room.byDefinition
                            ? wxString::Format("entry %s is larger than the %zu bytes its definition in the "
                                               "backup holds on a card",
                                               e.name, room.most)
                            : wxString::Format("entry %s is larger than the %zu bytes it can hold", e.name, room.most);
                return false;
            }
            if (card && fromCard + e.data.size() + got > limit)
            {
                error = wxString::Format("entry %s takes the card's entries past the %zu bytes a card holds", e.name,
                                         limit);
                return false;
            }
            e.data.insert(e.data.end(), chunk.begin(), chunk.begin() + got);
        }
        if (card)
            fromCard += e.data.size();
        if (zip.GetLastError() != wxSTREAM_EOF && zip.GetLastError() != wxSTREAM_NO_ERROR)
        {
            error = wxString::Format("entry %s is damaged (at byte %zu)", e.name, e.data.size());
            return false;
        }
        loaded.push_back(std::move(e));
    }
    if (zip.GetLastError() != wxSTREAM_EOF && zip.GetLastError() != wxSTREAM_NO_ERROR)
    {
        error = "the archive is damaged";
        return false;
    }
    return true;
}
} // namespace

bool zemReadSDBackup(const wxString& path, std::vector<zemSDBackupEntry>& entries, wxString& error, size_t limit,
                     const zemSDBackupObjectLimit& objectLimit)
{
    wxLogNull quiet; // outside input: the caller reports
    // First the definitions, wherever they stand in the archive: a backup
    // written from a card has each log's and buffer's data before its
    // definition.
    std::vector<zemSDBackupEntry> definitions;
    if (objectLimit &&
        !ReadArchive(
            path,
            [](const std::string& name) {
                return zemSDBackupEntryIsDefinition(name) ? Room{zemSDBackupEntryLimit(name), false} : Room{};
            },
            limit, definitions, error))
        return false;
    std::vector<zemSDBackupEntry> loaded;
    const auto roomFor = [&](const std::string& name) {
        Room room{zemSDBackupEntryLimit(name), false};
        if (room.most && objectLimit && IsObjectEntry(name))
        {
            const size_t defined = objectLimit(name, definitions);
            if (defined < room.most)
                room = Room{defined, true};
        }
        return room;
    };
    if (!ReadArchive(path, roomFor, limit, loaded, error))
        return false;
    entries.swap(loaded);
    return true;
}

bool zemWriteSDBackup(const wxString& path, const std::vector<zemSDBackupPart>& parts)
{
    wxLogNull quiet;
    wxString temp;
    FILE* file = zemOpenSaveFile(path, &temp);
    if (!file)
        return false;
    bool ok = true;
    {
        FileSink sink(file);
        wxZipOutputStream zip(sink, -1, wxConvLocal);
        for (const zemSDBackupPart& part : parts)
        {
            ok = zip.PutNextEntry(wxString::FromAscii(part.name.c_str()));
            if (ok && part.size)
                ok = zip.Write(part.data, part.size).IsOk();
            if (!ok)
                break;
        }
        ok = zip.Close() && ok && sink.IsOk();
    }
    if (!ok)
    {
        zemAbandonSaveFile(file, temp);
        return false;
    }
    return zemCommitSaveFile(file, temp, path);
}

const zemSDBackupEntry* zemFindBackupEntry(const std::vector<zemSDBackupEntry>& entries, const char* name)
{
    for (const zemSDBackupEntry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}
