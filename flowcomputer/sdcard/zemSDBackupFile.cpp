#include "sdcard/zemSDBackupFile.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <wx/log.h>
#include <wx/stream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "common/zemSaveFile.h"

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
} // namespace

bool zemReadSDBackup(const wxString& path, std::vector<zemSDBackupEntry>& entries, wxString& error, size_t limit)
{
    wxLogNull quiet; // outside input: the caller reports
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
    wxZipInputStream zip(file, wxConvLocal);
    std::vector<zemSDBackupEntry> loaded;
    std::vector<uint8_t> chunk(65536);
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry()))
    {
        zemSDBackupEntry e;
        e.name = std::string(entry->GetInternalName().ToAscii());
        // The claimed size is only a hint; the bytes that inflate count.
        for (;;)
        {
            zip.Read(chunk.data(), chunk.size());
            const size_t got = zip.LastRead();
            if (got == 0)
                break;
            if (e.data.size() + got > limit)
            {
                error = wxString::Format("entry %s is larger than %zu bytes", e.name, limit);
                return false;
            }
            e.data.insert(e.data.end(), chunk.begin(), chunk.begin() + got);
        }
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
