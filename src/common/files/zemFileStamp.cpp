/*
 * Takes a file's stamp by reading the file whole into memory and digesting its bytes, and compares
 * two stamps. Each early return after the file is found leaves the stamp unreadable, which the
 * comparison treats as different from everything.
 */
#include "common/files/zemFileStamp.h"

#include <cstring>
#include <new>
#include <vector>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "common/files/zemMD5.h"

bool zemFileStamp::operator==(const zemFileStamp& other) const
{
    // An unreadable stamp differs even from itself, so this test comes first.
    if (!readable || !other.readable)
        return false;
    if (exists != other.exists)
        return false;
    // Two missing files match whatever their size and digest fields hold.
    return !exists || (size == other.size && std::memcmp(digest, other.digest, sizeof digest) == 0);
}

zemFileStamp zemStampFile(const wxString& path)
{
    zemFileStamp stamp;
    if (!wxFileName::FileExists(path))
        return stamp;
    stamp.exists = true;
    // Stays false until the digest is complete.
    stamp.readable = false;
    wxFile file;
    {
        // The caller tells the user what an unreadable file means.
        wxLogNull quiet;
        if (!file.Open(path, wxFile::read))
            return stamp;
    }
    const wxFileOffset length = file.Length();
    if (length < 0)
        return stamp;
    std::vector<unsigned char> bytes;
    try
    {
        bytes.resize(size_t(length));
    }
    catch (const std::bad_alloc&)
    {
        return stamp;
    }
    if (!bytes.empty() && file.Read(bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        return stamp;
    stamp.size = uint64_t(length);
    zemMD5Digest(bytes.data(), bytes.size(), stamp.digest);
    stamp.readable = true;
    return stamp;
}
