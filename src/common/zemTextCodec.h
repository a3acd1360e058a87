#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <wx/string.h>

// Texts in files, device images, cards and digests count UTF-16 code units
// (wchar_t is 32-bit here). Unpaired surrogates read as U+FFFD.
std::u16string zemToUtf16(const wxString& text);
wxString zemFromUtf16(const char16_t* units, size_t count);
inline wxString zemFromUtf16(const std::u16string& text)
{
    return zemFromUtf16(text.data(), text.size());
}
size_t zemUtf16Length(const wxString& text);

// Appends the text's UTF-16 units (no terminator) in the given byte order.
void zemAppendUtf16LE(std::vector<unsigned char>& out, const wxString& text);
void zemAppendUtf16BE(std::vector<unsigned char>& out, const wxString& text);
// Reads `count` UTF-16 units from `bytes` (2 * count bytes must exist).
wxString zemReadUtf16LE(const unsigned char* bytes, size_t count);
wxString zemReadUtf16BE(const unsigned char* bytes, size_t count);

// The single-byte code page of the typed text form and of Lua script bytes:
// Windows-1252 both ways, "?" for what it cannot hold.
std::string zemToCp1252(const wxString& text);
wxString zemFromCp1252(const char* bytes, size_t count);
inline wxString zemFromCp1252(const std::string& bytes)
{
    return zemFromCp1252(bytes.data(), bytes.size());
}

// The append forms: the text grows once, by what the bytes hold, with no
// copy on the way (a field of a file may be as long as the file).
void zemAppendFromUtf16(wxString& text, const char16_t* units, size_t count);
void zemAppendFromCp1252(wxString& text, const char* bytes, size_t count);
// UTF-8 when the bytes are valid UTF-8 (no overlong forms, no surrogates),
// Windows-1252 when they are not.
void zemAppendFromUtf8OrCp1252(wxString& text, const char* bytes, size_t count);

// What a message quotes of a text read from outside: its last characters,
// after "..." when there are more.
wxString zemQuoteTail(const wxString& text, size_t characters = 32);

// A text from a unit or a file made safe to stand in HTML: & < > " escaped.
wxString zemEscapeHtmlText(const wxString& text);
