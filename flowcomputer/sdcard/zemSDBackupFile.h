#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

// An SD backup file: a ZIP archive of named entries of raw bytes, in the
// order written. Names are plain ASCII and matched exactly; the first entry
// of a name is the one that counts.

// One loaded entry.
struct zemSDBackupEntry
{
    std::string name;
    std::vector<uint8_t> data;
};

// One entry to write; the bytes stay the caller's.
struct zemSDBackupPart
{
    std::string name;
    const uint8_t* data;
    size_t size;
};

// No entry is read past this many bytes, whatever size the archive claims:
// nothing the card holds is larger.
constexpr size_t ZEM_SD_BACKUP_ENTRY_LIMIT = size_t(2002) << 20;

// Reads every entry in archive order. On failure (not openable, no archive,
// an entry that does not inflate or exceeds `limit`) `entries` is left as it
// was and `error` says why.
bool zemReadSDBackup(const wxString& path, std::vector<zemSDBackupEntry>& entries, wxString& error,
                     size_t limit = ZEM_SD_BACKUP_ENTRY_LIMIT);

// Writes the parts in order (deflate, default level) through a temporary
// file; a failed write leaves whatever was at `path` in place.
bool zemWriteSDBackup(const wxString& path, const std::vector<zemSDBackupPart>& parts);

// The first entry of that name, or null.
const zemSDBackupEntry* zemFindBackupEntry(const std::vector<zemSDBackupEntry>& entries, const char* name);
