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

// The card's bytes in all: the header and the most modules it can link. The
// entries copied from a card never hold more together, whatever size the
// archive claims.
constexpr size_t ZEM_SD_BACKUP_ENTRY_LIMIT = 500224 + (size_t(2002) << 20);

// The most bytes an entry of this name can hold: what its kind takes on a
// card (a log descriptor's definition, the alarm-detail area, the modules of
// an object) or in a setup block; 0 for a name no reader takes.
size_t zemSDBackupEntryLimit(const std::string& name);
// Entries read from a card (all but FW_VERSION and the setup blocks) count
// against the card's size.
bool zemSDBackupEntryFromCard(const std::string& name);

// Reads every entry of a known name in archive order; others are passed
// over. On failure (not openable, no archive, an entry that does not
// inflate, one larger than its kind holds, or card entries beyond `limit`
// bytes together) `entries` is left as it was and `error` names the entry.
bool zemReadSDBackup(const wxString& path, std::vector<zemSDBackupEntry>& entries, wxString& error,
                     size_t limit = ZEM_SD_BACKUP_ENTRY_LIMIT);

// Writes the parts in order (deflate, default level) through a temporary
// file; a failed write leaves whatever was at `path` in place.
bool zemWriteSDBackup(const wxString& path, const std::vector<zemSDBackupPart>& parts);

// The first entry of that name, or null.
const zemSDBackupEntry* zemFindBackupEntry(const std::vector<zemSDBackupEntry>& entries, const char* name);
