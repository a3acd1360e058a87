#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

// The version of the web application package served by the unit: a ZIP
// archive whose assembly carries a version resource. Everything is read from
// the bytes in memory; packages come from disk or setup files, so every
// offset and length is checked and no size they declare is trusted.

// The largest assembly taken out of a package.
constexpr size_t zemMAX_PACKAGE_ENTRY = size_t(16) << 20;

// Product name and version of a PE file's version resource, "???" for a
// string the resource lacks. False when the bytes hold no readable version
// resource with a translation.
bool zemReadVersionResource(const uint8_t* data, size_t size, wxString* productName, wxString* productVersion);

enum class zemPackageEntry
{
    Found,
    Missing,   // no top-level entry of that name
    Unreadable // larger than the maximum, or its data cannot be read
};
// The top-level entry whose name, in lower case, equals `lowerName`; its data
// as the archive yields it, never more than `maximum` bytes.
zemPackageEntry zemExtractPackageEntry(const uint8_t* zip, size_t size, const wxString& lowerName,
                                       std::vector<uint8_t>& out, size_t maximum = zemMAX_PACKAGE_ENTRY);

struct zemServedFile
{
    wxString webPath;
    const uint8_t* data;
    size_t size;
};
// The text the version button shows for the served files, in their order.
wxString zemPackageVersionReport(const std::vector<zemServedFile>& files);
