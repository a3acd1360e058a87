#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
// archive claims. The setup blocks' images share an allowance of their own.
constexpr size_t ZEM_SD_BACKUP_ENTRY_LIMIT = 500224 + (size_t(2002) << 20);

// The most bytes an entry of this name can hold: what its kind takes on a
// card (a log descriptor's definition, the alarm-detail area, the modules of
// an object) or in a setup block; 0 for a name no reader takes.
size_t zemSDBackupEntryLimit(const std::string& name);
// Entries read from a card (all but FW_VERSION and the setup blocks) count
// against the card's size.
bool zemSDBackupEntryFromCard(const std::string& name);

// The entries that define an object of the card: LOG%dMODULE, RWBUF%dMODULE
// and RWBUF%dRAWMODULE.
bool zemSDBackupEntryIsDefinition(const std::string& name);

// The most bytes an object entry (LOG%d, RWBUF%d, AUDIT, POWER) may hold by
// what the backup's own definitions (the definition entries in archive order)
// say the object holds on a card: 0 when no definition makes a reader take
// the entry, which is then passed over; SIZE_MAX when none bounds it.
using zemSDBackupObjectLimit =
    std::function<size_t(const std::string& name, const std::vector<zemSDBackupEntry>& definitions)>;

// Reads the first entry of each known name, in archive order; other names,
// and a name listed again, are passed over without being inflated. With
// `objectLimit` the definition entries are read first, so that every object
// entry is bounded by its definition before it inflates. Every size the
// archive's directory claims is held against the bytes it has before anything
// is reserved: an entry inflates into room of its claimed size and no further,
// so what is held is the archive's entries once each. On failure (not
// openable, no archive, a directory that claims more than the file holds,
// entries that share bytes, an entry that does not inflate to its claimed
// size or CRC, one larger than its kind or its definition holds, card entries
// beyond `limit` bytes together) `entries` is left as it was and `error` names
// the entry.
bool zemReadSDBackup(const wxString& path, std::vector<zemSDBackupEntry>& entries, wxString& error,
                     size_t limit = ZEM_SD_BACKUP_ENTRY_LIMIT, const zemSDBackupObjectLimit& objectLimit = nullptr);

// Asked before each part and once more just before the rename, whose answer
// is final (`beforeRename`): false abandons the write.
using zemSDBackupGoOn = std::function<bool(bool beforeRename)>;

// Writes the parts in order (deflate, default level) through a temporary
// file; a failed or abandoned write leaves whatever was at `path` in place.
bool zemWriteSDBackup(const wxString& path, const std::vector<zemSDBackupPart>& parts,
                      const zemSDBackupGoOn& goOn = nullptr);

// The first entry of that name, or null.
const zemSDBackupEntry* zemFindBackupEntry(const std::vector<zemSDBackupEntry>& entries, const char* name);
