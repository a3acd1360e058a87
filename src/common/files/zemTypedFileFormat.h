#pragma once

#include <cstddef>

// Magics of the three forms of a typed data file.
constexpr char ZEM_TEXT_MAGIC[] = "ZEMTEXT";                        // 7 bytes
constexpr char ZEM_BINARY_MAGIC[] = "ZEMBINARY";                    // 9 bytes
constexpr char ZEM_PACKED_MAGIC[] = "XHE-NDJT-B-358-ZWZPD08_5386+"; // 28 bytes
constexpr size_t ZEM_BINARY_HEADER_END = 26;                        // first record of a binary file
constexpr size_t ZEM_PACKED_HEADER_END = 36;                        // first enciphered byte of a packed file

// The byte before each key and value of a typed binary body (an untyped
// body has none). A number of 1, 2, 4 or 8 bytes takes the tag of its
// size, 3 + log2 of it; so does a buffer of such a size.
enum zemValueTag : unsigned char
{
    ZEM_TAG_KEY = 1,      // a key index of the file's key width
    ZEM_TAG_STRING = 2,   // a 16-bit count of UTF-16 units, then the units
    ZEM_TAG_FIXED1 = 3,   // one byte
    ZEM_TAG_FIXED2 = 4,   // two bytes
    ZEM_TAG_FIXED4 = 5,   // four bytes
    ZEM_TAG_FIXED8 = 6,   // eight bytes
    ZEM_TAG_BUFFER16 = 7, // a 16-bit length, then that many bytes
    ZEM_TAG_BUFFER32 = 8, // a 32-bit length, then that many bytes
};

// The rare cases of the readers' and writers' quick paths are kept out of
// line: inlined, they would make every quick record save and restore the
// registers they need.
#if defined(__GNUC__)
#define ZEM_OUT_OF_LINE __attribute__((noinline))
#else
#define ZEM_OUT_OF_LINE
#endif
