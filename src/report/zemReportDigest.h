#pragma once

#include <cstddef>

#include <wx/string.h>

// MD5 (RFC 1321) of the bytes as 32 lower-case hexadecimal digits; the names
// of the report file system are made from it.
wxString zemReportDigest(const void* data, size_t length);
