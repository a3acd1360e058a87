// Reader of typed data files in all three forms, fed arbitrary bytes. A
// packed file's content is bytes the reader reads once inflated: the budget
// counts them as read, at what the file's bytes really inflate to, up to
// the length its header claims.
#include "zemFuzzBudget.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <wx/init.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemPackKey.h"
#include "common/files/zemTempFile.h"
#include "common/files/zemXXTEA.h"

namespace
{
uint32_t Le32(const uint8_t* b)
{
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// What a packed file's content inflates to, from the layout: the 28-byte
// magic, the packed and the plain length (little-endian at 28 and 32), the
// enciphered words from 36 on, which hold a zlib stream (a two-byte header,
// then raw deflate). At most the plain length it claims, and nothing past
// the most a packed file may hold; 0 for any other input.
size_t PackedContent(const uint8_t* data, size_t size)
{
    constexpr size_t head = 36;
    static const char magic[] = "XHE-NDJT-B-358-ZWZPD08_5386+";
    if (size < head || memcmp(data, magic, 28) != 0)
        return 0;
    const size_t packed = Le32(data + 28), claim = std::min<size_t>(Le32(data + 32), 64u << 20);
    const size_t padded = (packed + 3) & ~size_t(3);
    if (packed < 6 || head + padded != size)
        return 0;
    std::vector<uint32_t> words(padded / 4);
    memcpy(words.data(), data + head, padded);
    uint32_t key[4];
    zemGetPackKey(key);
    zemXXTEA(words.data(), -int(words.size()), key);
    const uint8_t* stream = reinterpret_cast<const uint8_t*>(words.data());
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return 0;
    std::vector<uint8_t> out(1 << 16);
    z.next_in = const_cast<uint8_t*>(stream + 2);
    z.avail_in = uInt(packed - 2);
    size_t made = 0;
    int result = Z_OK;
    while (result == Z_OK && made <= claim)
    {
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        result = inflate(&z, Z_NO_FLUSH);
        made += out.size() - z.avail_out;
    }
    inflateEnd(&z);
    return std::min(made, claim);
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

void Exercise(zemFileIn* in, const uint8_t* data, size_t size)
{
    unsigned char buffer[300];
    const char* const choices[] = {"A", "B", "EOF", nullptr};
    for (size_t step = 0; step < 2000 && in->Tell() >= 0; ++step)
    {
        const uint8_t op = size ? data[step % size] : 0;
        wxString s;
        double d;
        float f;
        uint64_t u64;
        uint32_t u32;
        uint16_t u16;
        uint8_t u8;
        int64_t i64;
        bool b;
        bool more = true;
        switch (op % 15)
        {
        case 0:
            more = !in->ReadKey().empty();
            break;
        case 1:
            more = in->ReadKeyChoice(choices) != -2;
            break;
        case 2:
            more = in->ReadString(s);
            break;
        case 3:
            more = in->ReadBuffer(buffer, op % sizeof(buffer));
            break;
        case 4:
            more = in->ReadDouble(d);
            break;
        case 5:
            more = in->ReadFloat(f);
            break;
        case 6:
            more = in->ReadUInt64(u64);
            break;
        case 7:
            more = in->ReadUInt32(u32);
            break;
        case 8:
            more = in->ReadUInt16(u16);
            break;
        case 9:
            more = in->ReadUInt8(u8) && in->ReadInt64(i64);
            break;
        case 10:
            more = in->ReadBool(b);
            break;
        case 11:
            in->Seek(op % 3, (long)(op % 64) - 32);
            break;
        // Keyed reads take their own quick paths through the buffer.
        case 12:
            more = in->ReadKeyUInt32("A", u32);
            break;
        case 13:
            more = in->ReadKeyString("B", s);
            break;
        case 14:
            more = in->ReadKeyBuffer("A", buffer, op % 17);
            break;
        }
        if (!more && in->Tell() == 0)
            break;
    }
}
} // namespace

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    const wxString& path = InputPath();
    FILE* f = fopen(path.fn_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    {
        zemFuzzHarnessWork harness;
        zemFuzzBudgetRead(PackedContent(data, size));
    }

    zemFileIn* in = CFileIn::Create();
    if (in->OpenFile(path))
        Exercise(in, data, size);
    in->Close();
    if (in->Open(path, size & 1))
        Exercise(in, data, size);
    in->Release();
    return 0;
}
