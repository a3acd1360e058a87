#pragma once

#include <wx/string.h>

#include "common/plugin/zemVersionNumber.h"

enum zemBackupVersionResult
{
    ZEM_BACKUP_VERSION_OK = 0,
    ZEM_BACKUP_CANNOT_OPEN = 1,
    // An archive without an entry named "FW_VERSION".
    ZEM_BACKUP_NO_VERSION = 2,
    // A file that opens but is no ZIP archive.
    ZEM_BACKUP_NOT_AN_ARCHIVE = 3,
    // A "FW_VERSION" entry shorter than its version word and flag, or an
    // archive that cannot be read as far as one.
    ZEM_BACKUP_DAMAGED = 4
};

// Reads the firmware version of an SD backup file (a ZIP archive) from its
// first entry named "FW_VERSION": a little-endian version word and a flag
// byte, 1 when the backup holds the unit's reference configuration. Nothing
// is changed unless the result is ZEM_BACKUP_VERSION_OK.
zemBackupVersionResult zemReadBackupVersion(const wxString& path, zemVersionNumber& version, bool& reference);
