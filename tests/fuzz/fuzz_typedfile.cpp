// Reader of typed data files in all three forms, fed arbitrary bytes; a
// packed file's content counts as read (zemFuzzPackedFile.h).
#include "zemFuzzBudget.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <wx/init.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemTempFile.h"
#include "zemFuzzPackedFile.h"

namespace
{
// The input serves twice: it is the file's content and also the script of calls, one byte a step,
// so the fuzzer varies the order of reads together with the bytes they meet.
void Exercise(zemFileIn* in, const uint8_t* data, size_t size)
{
    unsigned char buffer[300];
    const char* const choices[] = {"A", "B", "EOF", nullptr};
    // The script wraps at its end and a seek can go back, so the step limit ends a run whose reads
    // keep succeeding.
    for (size_t step = 0; step < 2000 && in->Tell() >= 0; ++step)
    {
        // Byte 42 picks case 12 (42 % 15); an empty input has no script and repeats case 0.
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
            // A byte is at most 255, so the length fits the 300-byte buffer.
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
        // A failed read elsewhere than at position 0 does not end the run: the next steps go on,
        // which drives the reader after a failure too.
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
    zemFuzzBudgetPackedFile(data, size);

    zemFileIn* in = CFileIn::Create();
    if (in->OpenFile(path))
        Exercise(in, data, size);
    in->Close();
    // The same file is read again through the other way of opening, on the same reader object; an
    // odd input size passes 1, an even one 0.
    if (in->Open(path, size & 1))
        Exercise(in, data, size);
    in->Release();
    return 0;
}
