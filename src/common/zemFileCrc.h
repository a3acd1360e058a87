#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <wx/string.h>

// Magics of the three forms of a typed data file.
constexpr char ZEM_TEXT_MAGIC[] = "ZEMTEXT";                        // 7 bytes
constexpr char ZEM_BINARY_MAGIC[] = "ZEMBINARY";                    // 9 bytes
constexpr char ZEM_PACKED_MAGIC[] = "XHE-NDJT-B-358-ZWZPD08_5386+"; // 28 bytes
constexpr size_t ZEM_BINARY_HEADER_END = 26;                        // first record of a binary file
constexpr size_t ZEM_PACKED_HEADER_END = 36;                        // first enciphered byte of a packed file

// Configuration key of the packed form's 128-bit key (32 hex digits, the
// first four words' big-endian hex one after the other), and its default.
constexpr char ZEM_PACK_KEY_SETTING[] = "Files/PackKey";
constexpr char ZEM_PACK_KEY_DEFAULT[] = "7A454D315C9E2B04D3A8F16742B60E9D";

// The file CRC: zlib's crc32 in chunks of at most 1024 bytes, where the count
// advances by the chunk length plus one. Stored files carry exactly this sum,
// so it must not be "fixed". Reads n bytes' worth from the stream's current
// position; *ok (when given) is false when a read fell short.
uint32_t zemFileCrc32(FILE* stream, uint32_t n, bool* ok = nullptr);
// The same rule over bytes in memory (at least n must exist).
uint32_t zemBufferCrc32(const unsigned char* bytes, uint32_t n);
// How many bytes that sum covers: the reads follow each other, so they are
// the first ones, 1,024 of every 1,025 counted.
uint64_t zemFileCrcCovers(uint64_t n);
// zlib's crc32 of n bytes continued from crc, by carry-less multiplication
// where the processor has it: the same value, several times faster.
uint32_t zemCrc32(uint32_t crc, const unsigned char* bytes, size_t n);
// zlib's adler32 of n bytes continued from adler, sixteen bytes a step where
// the processor can: the same value, several times faster.
uint32_t zemAdler32(uint32_t adler, const unsigned char* bytes, size_t n);

// XXTEA (Corrected Block TEA), reference form: n > 1 enciphers n words,
// n < -1 deciphers -n words, -1, 0 and 1 leave the data alone.
void zemXXTEA(uint32_t* words, int n, const uint32_t key[4]);

// Parses 32 hex digits into four words; false on anything else.
bool zemParsePackKey(const wxString& hex, uint32_t key[4]);
// The packed form's key: the configuration setting when the host services are
// set and the setting parses, else the built-in default.
void zemGetPackKey(uint32_t key[4]);

// The rare cases of the readers' and writers' quick paths are kept out of
// line: inlined, they would make every quick record save and restore the
// registers they need.
#if defined(__GNUC__)
#define ZEM_OUT_OF_LINE __attribute__((noinline))
#else
#define ZEM_OUT_OF_LINE
#endif

// Keys are a few characters long: compared in place as the first and the last
// block of their bytes (which overlap for short keys), without a library call
// or a loop per character. Both runs hold at least n characters.
inline bool zemSameKeyChars(const wchar_t* a, const wchar_t* b, size_t n)
{
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    const size_t bytes = n * sizeof(wchar_t);
    const auto same8 = [x, y](size_t at) {
        uint64_t u, v;
        memcpy(&u, x + at, 8);
        memcpy(&v, y + at, 8);
        return u ^ v;
    };
    if (bytes >= 16)
    {
        for (size_t at = 0; at + 16 < bytes; at += 16)
            if (same8(at) | same8(at + 8))
                return false;
        return !(same8(bytes - 16) | same8(bytes - 8));
    }
    if (bytes >= 8)
        return !(same8(0) | same8(bytes - 8));
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// A new, empty file in the system's temporary folder, name prefix "zem",
// mode 0600, unique. The caller removes it.
wxString zemTempFileName();
// A private scratch stream ("w+b") whose file is already unlinked, so it can
// never be left behind. Null on failure.
FILE* zemOpenScratchFile();
