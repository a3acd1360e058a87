/*
 * Looks up text and bitmaps by entry name in zip archives, trying a caller's own archive before
 * the registered ones. Both lookups bring the name into zip form, then scan archives from the
 * start until the entry turns up. Bitmaps are cached and stay owned here, so callers get plain
 * pointers that last until the caches are freed. At least one archive must be registered first,
 * even for a lookup in the caller's own archive.
 */
#include "host/zemConfigResources.h"

#include <memory>
#include <unordered_map>

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/stdpaths.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

namespace
{
std::unique_ptr<std::vector<wxString>> g_archives; // absent until the first registration
std::unordered_map<wxString, wxBitmap*, wxStringHash, wxStringEqual> g_bitmapCache(100);
std::vector<std::unique_ptr<wxBitmap>> g_ownedBitmaps;
std::unique_ptr<wxBitmap> g_placeholder;
unsigned long g_archiveReads = 0;

wxBitmap* Placeholder()
{
    if (!g_placeholder)
        g_placeholder.reset(new wxBitmap(1, 1));
    return g_placeholder.get();
}

wxString ToZipForm(wxString name)
{
    name.Replace("\\", "/");
    while (name.StartsWith("/"))
        name.erase(0, 1);
    // "\icons\a.png" becomes "icons/a.png", the form in which the zip reader reports internal
    // names.
    return name;
}

// Tries the own archive, then the registered ones from the last to the first;
// archives that cannot be opened leave the list.
bool FindEntry(const wxString& zipName, const wxString& ownArchive, std::vector<unsigned char>& bytes)
{
    if (!ownArchive.empty() && ReadZipEntry(ownArchive, zipName, bytes) == ZEM_ZIP_FOUND)
        return true;
    if (!g_archives)
        return false;
    for (size_t i = g_archives->size(); i-- > 0;)
    {
        const int result = ReadZipEntry((*g_archives)[i], zipName, bytes);
        if (result == ZEM_ZIP_FOUND)
            return true;
        // Counting down keeps this erase harmless: with three archives, removing index 1 shifts
        // only index 2, which has already been tried.
        if (result == ZEM_ZIP_NO_ARCHIVE)
            g_archives->erase(g_archives->begin() + (long)i);
    }
    return false;
}
} // namespace

void RegisterResourceZip(const wxString& fullPath)
{
    if (!g_archives)
        g_archives.reset(new std::vector<wxString>);
    g_archives->push_back(fullPath);
}

int ReadZipEntry(const wxString& archive, const wxString& entryName, std::vector<unsigned char>& bytes)
{
    if (!wxFileName::FileExists(archive))
        return ZEM_ZIP_NO_ARCHIVE;
    wxLogNull quiet;
    wxFFileInputStream file(archive);
    if (!file.IsOk())
        return ZEM_ZIP_NO_ARCHIVE;
    // Counts archives actually opened, so a lookup answered by the bitmap cache leaves it
    // unchanged.
    ++g_archiveReads;
    wxZipInputStream zip(file, wxConvLocal);
    std::unique_ptr<wxZipEntry> entry;
    while (entry.reset(zip.GetNextEntry()), entry)
    {
        if (entry->GetInternalName() != entryName || entry->IsDir())
            continue;
        // The size comes from the archive: read what is really there, never more.
        std::vector<unsigned char> data;
        unsigned char chunk[16384];
        while (zip.CanRead())
        {
            zip.Read(chunk, sizeof(chunk));
            const size_t got = zip.LastRead();
            if (got == 0)
                break;
            data.insert(data.end(), chunk, chunk + got);
        }
        zip.CloseEntry();
        // The caller's buffer changes only on a hit; every other result leaves it as it was.
        bytes.swap(data);
        return ZEM_ZIP_FOUND;
    }
    return ZEM_ZIP_NO_ENTRY;
}

wxString ReadResourceText(const wxString& entryName, const wxString& ownArchive)
{
    if (!g_archives)
        return wxString();
    std::vector<unsigned char> bytes;
    if (!FindEntry(ToZipForm(entryName), ownArchive, bytes))
        return wxString();
    return wxString(reinterpret_cast<const char*>(bytes.data()), wxConvLibc, bytes.size());
}

wxBitmap* GetResourceBitmap(const wxString& entryName, const wxString& ownArchive)
{
    auto cached = g_bitmapCache.find(entryName);
    if (cached != g_bitmapCache.end())
        return cached->second;
    // This answer is not cached, so the same name can still succeed once an archive is registered.
    if (!g_archives)
        return Placeholder();

    std::vector<unsigned char> bytes;
    wxBitmap* result = Placeholder();
    if (FindEntry(ToZipForm(entryName), ownArchive, bytes) && !bytes.empty())
    {
        wxLogNull quiet;
        wxMemoryInputStream in(bytes.data(), bytes.size());
        wxImage image(in, wxBITMAP_TYPE_ANY);
        if (image.IsOk())
        {
            g_ownedBitmaps.emplace_back(new wxBitmap(image));
            result = g_ownedBitmaps.back().get();
        }
    }
    // Failures are cached too: a name that gave the placeholder keeps it until the caches are
    // freed. The key is the name as passed, without the archive.
    g_bitmapCache[entryName] = result;
    return result;
}

// Bitmap pointers handed out earlier dangle after this call, and archives must be registered
// again. The read counter runs on.
void FreeResourceCaches()
{
    g_bitmapCache.clear();
    g_ownedBitmaps.clear();
    g_archives.reset();
    g_placeholder.reset();
}

unsigned long zemResourceArchiveReads()
{
    return g_archiveReads;
}
