#pragma once

// A typed file in the packed form is bytes its reader reads once inflated:
// the budget counts them as read, at what the file's bytes really inflate
// to, up to the length its header claims. Targets whose reader opens typed
// files call zemFuzzBudgetPackedFile with the file's bytes.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/files/zemPackKey.h"
#include "common/files/zemXXTEA.h"
#include "zemFuzzBudget.h"
#include "zemFuzzInflate.h"

inline uint32_t zemFuzzLe32(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// What a packed file's content inflates to, from the layout: the 28-byte
// magic, the packed and the plain length (little-endian at 28 and 32), the
// enciphered words from 36 on, which hold a zlib stream (a two-byte header,
// then raw deflate), the bytes after them not looked at. At most the plain
// length it claims, and nothing past the most a packed file may hold; 0 for
// any other input.
inline size_t zemFuzzPackedContent(const uint8_t* data, size_t size)
{
    constexpr size_t head = 36;
    static const char magic[] = "XHE-NDJT-B-358-ZWZPD08_5386+";
    if (size < head || memcmp(data, magic, 28) != 0)
        return 0;
    const size_t packed = zemFuzzLe32(data + 28), claim = std::min<size_t>(zemFuzzLe32(data + 32), 64u << 20);
    const size_t padded = (packed + 3) & ~size_t(3);
    if (packed < 6 || head + padded > size)
        return 0;
    std::vector<uint32_t> words(padded / 4);
    memcpy(words.data(), data + head, padded);
    uint32_t key[4];
    zemGetPackKey(key);
    zemXXTEA(words.data(), -int(words.size()), key);
    const uint8_t* stream = reinterpret_cast<const uint8_t*>(words.data());
    return zemFuzzRawInflated(stream + 2, packed - 2, claim);
}

const wxString& InputPath()
{
    static wxString path = [] {
        static wxInitializer init;
        static wxString name = zemTempFileName();
        atexit([] { unlink(name.fn_str()); });
        return name;
    }();
    return path;
}

// Raises the budget by a packed file's content; the harness's own work.
inline void zemFuzzBudgetPackedFile(const uint8_t* data, size_t size)
{
    zemFuzzHarnessWork harness;
    zemFuzzBudgetRead(zemFuzzPackedContent(data, size));
}
