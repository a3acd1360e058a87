#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <unistd.h>
#include <vector>

#include <wx/filefn.h>
#include <zlib.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/files/zemTempFile.h"
#include "zemBenchTiming.h"

// 100,000 records of mixed kinds under 200 distinct keys, as a large setup has.
namespace
{
constexpr int kRecords = 100000;
constexpr int kKeys = 200;

const std::vector<wxString>& Keys()
{
    static std::vector<wxString> keys = [] {
        std::vector<wxString> k;
        for (int i = 0; i < kKeys; ++i)
            k.push_back(wxString::Format("Key_%03d", i));
        return k;
    }();
    return keys;
}

void WriteRecords(zemFileOut* out)
{
    const unsigned char bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Owners write texts they hold; a C literal would be converted to a
    // wxString through the process locale on every call, outside the format.
    static const wxString tag("Stream tag");
    const std::vector<wxString>& keys = Keys();
    for (int i = 0; i < kRecords; ++i)
    {
        const wxString& key = keys[i % kKeys];
        switch (i % 6)
        {
        case 0:
            out->WriteKeyUInt32(key, (uint32_t)i);
            break;
        case 1:
            out->WriteKeyDouble(key, i * 0.25);
            break;
        case 2:
            out->WriteKeyString(key, tag);
            break;
        case 3:
            out->WriteKeyInt16(key, (int16_t)-i);
            break;
        case 4:
            out->WriteKeyBool(key, (i & 8) != 0);
            break;
        case 5:
            out->WriteKeyBuffer(key, bytes, sizeof(bytes));
            break;
        }
    }
}

bool ReadRecords(zemFileIn* in)
{
    unsigned char bytes[16];
    uint32_t u32;
    double d;
    wxString s;
    int16_t i16;
    bool b;
    const std::vector<wxString>& keys = Keys();
    for (int i = 0; i < kRecords; ++i)
    {
        const wxString& key = keys[i % kKeys];
        bool ok = false;
        switch (i % 6)
        {
        case 0:
            ok = in->ReadKeyUInt32(key, u32);
            break;
        case 1:
            ok = in->ReadKeyDouble(key, d);
            break;
        case 2:
            ok = in->ReadKeyString(key, s);
            break;
        case 3:
            ok = in->ReadKeyInt16(key, i16);
            break;
        case 4:
            ok = in->ReadKeyBool(key, b);
            break;
        case 5:
            ok = in->ReadKeyBuffer(key, bytes, sizeof(bytes));
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

long FileSize(const wxString& path)
{
    FILE* f = fopen(path.fn_str(), "rb");
    if (!f)
        return 0;
    fseek(f, 0, SEEK_END);
    const long n = ftell(f);
    fclose(f);
    return n;
}

std::vector<unsigned char> BinaryBytes()
{
    const wxString path = zemTempFileName();
    zemFileOut* out = CFileOut::Create();
    out->SetTyped(true);
    out->Open(path, 1);
    WriteRecords(out);
    out->Close(false);
    out->Release();
    std::vector<unsigned char> plain(FileSize(path));
    if (FILE* f = fopen(path.fn_str(), "rb"))
    {
        plain.resize(fread(plain.data(), 1, plain.size(), f));
        fclose(f);
    }
    unlink(path.fn_str());
    return plain;
}

void ZlibRound(const std::vector<unsigned char>& plain, std::vector<unsigned char>& packed,
               std::vector<unsigned char>& back)
{
    uLongf l = packed.size();
    compress2(packed.data(), &l, plain.data(), plain.size(), Z_DEFAULT_COMPRESSION);
    uLongf n = back.size();
    uncompress(back.data(), &n, packed.data(), l);
    benchmark::DoNotOptimize(back.data());
}

// The thread's own processor time: on a shared machine the wall clock also
// counts the time other processes hold the processor.
double CpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A file in a memory-backed folder when there is one: a save syncs its file
// and folder to the disk, which on a slow disk costs more than the format.
wxString BenchFile(bool onDisk)
{
    if (!onDisk && wxDirExists("/dev/shm"))
    {
        char name[] = "/dev/shm/zemBenchXXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
        {
            close(fd);
            return name;
        }
    }
    return zemTempFileName();
}

// form: 0 text, 1 typed binary, 2 packed; disk: 0 a memory-backed folder,
// 1 the temporary folder. Bytes processed are the file's bytes, for the packed
// form those of the binary file inside it. Each iteration runs the floor too:
// zlib compress plus uncompress of the binary bytes, so both see the same
// machine. vs_zlib is the floor's processor time over ours (the speed
// relative to zlib's; goal at least 0.8), x_zlib its inverse; vs_zlib_wall
// the same on the wall clock, which includes the syncs of the save.
void BM_TypedFileWriteRead(benchmark::State& state)
{
    const int form = (int)state.range(0);
    const wxString path = BenchFile(state.range(1) != 0);
    zemFileOut* out = CFileOut::Create();
    zemFileIn* in = CFileIn::Create();
    const std::vector<unsigned char> plain = BinaryBytes();
    std::vector<unsigned char> packedBuf(compressBound(plain.size())), back(plain.size());
    auto typedRound = [&]() {
        out->SetTyped(form != 0);
        out->Open(path, form == 0 ? 0 : 1);
        WriteRecords(out);
        static_cast<CFileOut*>(out)->packed = form == 2;
        out->Close(false);
        const bool read = in->OpenFile(path) && ReadRecords(in);
        in->Close();
        return read;
    };
    // One untimed round of each first: the floor's buffers and the writer's
    // and reader's are then all in use, whether the run makes one iteration
    // or many.
    ZlibRound(plain, packedBuf, back);
    bool ok = typedRound();
    double zlibSeconds = 0, typedSeconds = 0, zlibCpu = 0, typedCpu = 0;
    long size = 0;
    for (auto _ : state)
    {
        const auto floorStart = std::chrono::steady_clock::now();
        const double floorCpu = CpuNow();
        ZlibRound(plain, packedBuf, back);
        zlibCpu += CpuNow() - floorCpu;
        zlibSeconds += zemSecondsSince(floorStart);
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = CpuNow();
        ok = ok && typedRound();
        if (!ok)
        {
            state.SkipWithError("read back failed");
            break;
        }
        typedCpu += CpuNow() - startCpu;
        const double round = zemSecondsSince(start);
        typedSeconds += round;
        state.SetIterationTime(round);
        size = form == 2 ? (long)plain.size() : FileSize(path);
    }
    out->Release();
    in->Release();
    unlink(path.fn_str());
    state.counters["file_bytes"] = (double)size;
    state.counters["vs_zlib"] = typedCpu > 0 ? zlibCpu / typedCpu : 0;
    state.counters["x_zlib"] = zlibCpu > 0 ? typedCpu / zlibCpu : 0;
    state.counters["vs_zlib_wall"] = typedSeconds > 0 ? zlibSeconds / typedSeconds : 0;
    state.SetBytesProcessed(state.iterations() * (int64_t)size);
}
BENCHMARK(BM_TypedFileWriteRead)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"form", "disk"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The floor: zlib compress plus uncompress of the same binary bytes. Divide the
// packed case's time by this one for the ratio.
void BM_TypedFileZlibFloor(benchmark::State& state)
{
    const std::vector<unsigned char> plain = BinaryBytes();
    std::vector<unsigned char> packed(compressBound(plain.size())), back(plain.size());
    for (auto _ : state)
        ZlibRound(plain, packed, back);
    state.counters["file_bytes"] = (double)plain.size();
    state.SetBytesProcessed(state.iterations() * (int64_t)plain.size());
}
BENCHMARK(BM_TypedFileZlibFloor)->Unit(benchmark::kMillisecond);
} // namespace
