#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <unistd.h>
#include <vector>

#include <zlib.h>

#include "common/zemFileCrc.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"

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
    for (int i = 0; i < kRecords; ++i)
    {
        const wxString& key = Keys()[i % kKeys];
        switch (i % 6)
        {
        case 0: out->WriteKeyUInt32(key, (uint32_t)i); break;
        case 1: out->WriteKeyDouble(key, i * 0.25); break;
        case 2: out->WriteKeyString(key, "Stream tag"); break;
        case 3: out->WriteKeyInt16(key, (int16_t)-i); break;
        case 4: out->WriteKeyBool(key, (i & 8) != 0); break;
        case 5: out->WriteKeyBuffer(key, bytes, sizeof(bytes)); break;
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
    for (int i = 0; i < kRecords; ++i)
    {
        const wxString& key = Keys()[i % kKeys];
        bool ok = false;
        switch (i % 6)
        {
        case 0: ok = in->ReadKeyUInt32(key, u32); break;
        case 1: ok = in->ReadKeyDouble(key, d); break;
        case 2: ok = in->ReadKeyString(key, s); break;
        case 3: ok = in->ReadKeyInt16(key, i16); break;
        case 4: ok = in->ReadKeyBool(key, b); break;
        case 5: ok = in->ReadKeyBuffer(key, bytes, sizeof(bytes)); break;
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

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// form: 0 text, 1 typed binary, 2 packed. Bytes processed are the file's
// bytes, for the packed form those of the binary file inside it; x_zlib is
// the time per round trip over zlib compress plus uncompress of the binary bytes.
void BM_TypedFileWriteRead(benchmark::State& state)
{
    const int form = (int)state.range(0);
    const wxString path = zemTempFileName();
    zemFileOut* out = CFileOut::Create();
    zemFileIn* in = CFileIn::Create();
    const std::vector<unsigned char> plain = BinaryBytes();
    std::vector<unsigned char> packedBuf(compressBound(plain.size())), back(plain.size());
    auto floorStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i)
        ZlibRound(plain, packedBuf, back);
    const double zlibSeconds = Seconds(floorStart) / 5;
    long size = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        out->SetTyped(form != 0);
        out->Open(path, form == 0 ? 0 : 1);
        WriteRecords(out);
        static_cast<CFileOut*>(out)->packed = form == 2;
        out->Close(false);
        if (!in->OpenFile(path) || !ReadRecords(in))
        {
            state.SkipWithError("read back failed");
            break;
        }
        in->Close();
        size = form == 2 ? (long)plain.size() : FileSize(path);
    }
    const double perRound = Seconds(start) / (double)std::max<int64_t>(1, state.iterations());
    out->Release();
    in->Release();
    unlink(path.fn_str());
    state.counters["file_bytes"] = (double)size;
    state.counters["x_zlib"] = zlibSeconds > 0 ? perRound / zlibSeconds : 0;
    state.SetBytesProcessed(state.iterations() * (int64_t)size);
}
BENCHMARK(BM_TypedFileWriteRead)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"form"})->Unit(benchmark::kMillisecond);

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
