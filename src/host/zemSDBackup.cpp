#include "host/zemSDBackup.h"

#include <memory>

#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

zemBackupVersionResult zemReadBackupVersion(const wxString& path, zemVersionNumber& version, bool& reference)
{
    // Outside input: its faults are answered by the caller's messages, not
    // by the framework's log windows.
    wxLogNull quiet;
    wxFFileInputStream file(path, "rb");
    if (!file.IsOk())
        return ZEM_BACKUP_CANNOT_OPEN;
    // An archive starts with a local entry or, when empty, with its end record.
    char magic[4] = {};
    file.Read(magic, sizeof magic);
    if (file.LastRead() != sizeof magic || magic[0] != 'P' || magic[1] != 'K' ||
        !((magic[2] == 3 && magic[3] == 4) || (magic[2] == 5 && magic[3] == 6)) || file.SeekI(0) != 0)
        return ZEM_BACKUP_NOT_AN_ARCHIVE;
    // Entry names are in the local code page.
    wxZipInputStream zip(file, wxConvLocal);
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry()))
    {
        if (entry->GetInternalName() != "FW_VERSION")
            continue;
        unsigned char bytes[5] = {};
        size_t got = 0;
        while (got < sizeof bytes && zip.CanRead())
        {
            zip.Read(bytes + got, sizeof bytes - got);
            if (zip.LastRead() == 0)
                break;
            got += zip.LastRead();
        }
        if (got < sizeof bytes)
            return ZEM_BACKUP_DAMAGED;
        version = zemVersionNumber(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                   uint32_t(bytes[3]) << 24);
        reference = bytes[4] == 1;
        return ZEM_BACKUP_VERSION_OK;
    }
    // The walk ends at the archive's directory, or where it cannot go on.
    return zip.GetLastError() == wxSTREAM_EOF ? ZEM_BACKUP_NO_VERSION : ZEM_BACKUP_DAMAGED;
}
