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

// The forms a text file comes in: UTF-16LE as this program writes its TSV
// files, UTF-8 as other programs and editors do, and the forms other
// editors save with a byte-order mark. The mark is no character of the text;
// a last odd byte of UTF-16 text is dropped, while UTF-32 text cut inside a
// unit is refused as UTF-8 text cut inside a sequence is.
enum class zemTextFileForm
{
    Utf16LE,
    Utf16BE, // only after its mark FE FF
    Utf32LE, // only after its mark FF FE 00 00
    Utf32BE, // only after its mark 00 00 FE FF
    Utf8,
    NotText
};
// The form of a file's bytes, by its byte-order mark: UTF-8 after EF BB BF
// (when the rest is UTF-8), UTF-32 after FF FE 00 00 or 00 00 FE FF (when
// the rest is whole units, each a character), UTF-16BE after FE FF,
// UTF-16LE after FF FE.
// Without a mark: UTF-16LE when the bytes hold a zero byte, as UTF-16 text
// does wherever it holds a character below U+0100 (a tab, a line end, a
// digit); else UTF-8 when they are UTF-8, else none.
zemTextFileForm zemTextFileFormOf(const unsigned char* bytes, size_t size);
// The file's text in its form, without its byte-order mark; false, with
// `text` empty, when it is none.
bool zemDecodeTextFile(const unsigned char* bytes, size_t size, wxString& text);
// What an import tells the user of a file zemDecodeTextFile refuses, from the
// file's bytes: the form its byte-order mark names when it has one (a UTF-32
// mark before a unit that is no character or is cut short), else that it is
// neither UTF-16 nor UTF-8 text.
wxString zemNotTextFileMessage(const unsigned char* bytes, size_t size);
inline wxString zemNotTextFileMessage(const std::vector<unsigned char>& bytes)
{
    return zemNotTextFileMessage(bytes.data(), bytes.size());
}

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
