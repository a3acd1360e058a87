#pragma once

#include <cstddef>

#include <wx/string.h>

// MD5 (RFC 1321). Every call digests its input on its own; no shared state.
void zemMD5Digest(const void* data, size_t count, unsigned char digest[16]);
// The string's UTF-16 code units, low byte first, without a terminator.
void zemMD5OfString(const wxString& text, unsigned char digest[16]);
// 32 lower-case hexadecimal digits.
wxString zemMD5Hex(const void* data, size_t count);
wxString zemMD5HexOfString(const wxString& text);
