#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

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
