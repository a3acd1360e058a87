#pragma once

#include <wx/string.h>

#include "common/zemVersionNumber.h"

enum zemBackupVersionResult
{
    ZEM_BACKUP_VERSION_OK = 0,
    ZEM_BACKUP_CANNOT_OPEN = 1,
    // No "FW_VERSION" entry, or one shorter than its version word and flag.
    ZEM_BACKUP_NO_VERSION = 2,
    // A file that opens but is no ZIP archive.
    ZEM_BACKUP_NOT_AN_ARCHIVE = 3
};

// Reads the firmware version of an SD backup file (a ZIP archive) from its
// first entry named "FW_VERSION": a little-endian version word and a flag
// byte, 1 when the backup holds the unit's reference configuration. Nothing
// is changed unless the result is ZEM_BACKUP_VERSION_OK.
zemBackupVersionResult zemReadBackupVersion(const wxString& path, zemVersionNumber& version, bool& reference);
