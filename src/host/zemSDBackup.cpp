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
            return ZEM_BACKUP_NO_VERSION;
        version = zemVersionNumber(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                   uint32_t(bytes[3]) << 24);
        reference = bytes[4] == 1;
        return ZEM_BACKUP_VERSION_OK;
    }
    return ZEM_BACKUP_NO_VERSION;
}
