#pragma once

#include <cstdint>

#include <wx/string.h>

// A block tag: four 8-bit characters in one word whose bytes in memory are the
// characters in order (the first character is the least significant byte).
constexpr uint32_t zemMakeTag(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

inline bool IsSameTag(uint32_t a, uint32_t b)
{
    return a == b;
}
inline bool IsOtherTag(uint32_t a, uint32_t b)
{
    return a != b;
}

// The tag's characters in order, from and to their image bytes.
inline uint32_t zemTagFromBytes(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
inline void zemTagToBytes(uint32_t tag, uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = uint8_t(tag >> (8 * i));
}

// The four characters, each non-printable one shown as a blank.
wxString zemTagText(uint32_t tag);

constexpr uint32_t ZEM_TAG_NULL = zemMakeTag("NULL");
constexpr uint32_t ZEM_TAG_END = zemMakeTag("END ");
