#pragma once

#include <vector>

#include <wx/string.h>

#include "common/zemProgramDir.h"

class wxBitmap;

// The host's resource archives: ZIP files beside each deliverable, served as
// texts and as cached bitmaps. GUI thread only.

void RegisterResourceZip(const wxString& fullPath);

enum zemZipResult
{
    ZEM_ZIP_FOUND = 0,
    ZEM_ZIP_NO_ARCHIVE = 1,
    ZEM_ZIP_NO_ENTRY = 3
};
int ReadZipEntry(const wxString& archive, const wxString& entryName, std::vector<unsigned char>& bytes);

wxString ReadResourceText(const wxString& entryName, const wxString& ownArchive);
// Never null; the 1 x 1 placeholder when nothing is found. Owned by the cache.
wxBitmap* GetResourceBitmap(const wxString& entryName, const wxString& ownArchive);
void FreeResourceCaches();

// Counts archive opens, so tests can see what the cache saves.
unsigned long zemResourceArchiveReads();
