/*
 * Measures the peak heap that three text importers need when one field makes up nearly the whole
 * input. Each benchmark builds its input in memory and passes it to Measure, which writes it to a
 * temporary file and runs a plain read and then the importer, each under its own heap mark. The
 * counters divide both peaks by the file size and also give their ratio. The time shown is
 * secondary and covers both reads.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/filename.h>

#include "common/files/zemSaveFile.h"
#include "common/threads/zemMessageSeam.h"
#include "customcalc/sheet/rules/zemCustomCalcEmuConfigRules.h"
#include "setup/zemModbusSlaveBase.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"
#include "views/zemRWBufferCells.h"
#include "zemBareSetupUnit.h"
#include "zemBenchPeakHeap.h"

// Files of one field as long as the file (16 MiB): the peak heap of each
// reader per byte of the file, beside a bare read of the file's bytes into a
// vector (1 a byte). A field copied on its way took 7 to 9 bytes a byte; the
// goal is within 6x of the bare read (the text itself takes 4 bytes a
// character).
namespace
{
constexpr size_t kBytes = 16u << 20;

std::vector<uint8_t> ReadBare(const wxString& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = fopen(path.fn_str(), "rb");
    if (!file)
        return bytes;
    fseek(file, 0, SEEK_END);
    // Sizing the vector once from the file length keeps it from growing step by step, which would
    // hold an old and a new buffer together and inflate the baseline.
    bytes.resize(size_t(ftell(file)));
    rewind(file);
    // The read may return fewer bytes than the size asked for, so the vector is cut to what really
    // arrived.
    bytes.resize(fread(bytes.data(), 1, bytes.size(), file));
    fclose(file);
    return bytes;
}

// Works for ASCII input only: the high byte is a constant zero, so '7' becomes the bytes 37 00. No
// byte order mark is written.
std::vector<uint8_t> Utf16LE(const std::string& text)
{
    std::vector<uint8_t> bytes;
    for (char c : text)
    {
        bytes.push_back(uint8_t(c));
        bytes.push_back(0);
    }
    return bytes;
}

// The bare read's peak and the reader's, per byte of the file.
template <class Read> void Measure(benchmark::State& state, const std::vector<uint8_t>& file, Read read)
{
    const wxString path = wxFileName::CreateTempFileName("zemBenchHugeField");
    if (!zemSaveBytes(path, file.data(), file.size()))
    {
        state.SkipWithError("no temporary file");
        return;
    }
    double bare = 0, ours = 0;
    for (auto _ : state)
    {
        {
            // The inner block ends this mark and frees the bare buffer before the importer's mark
            // starts.
            zemPeakHeapMark mark;
            benchmark::DoNotOptimize(ReadBare(path).data());
            // Both peaks are assigned, not summed, so the counters describe the last iteration;
            // the benchmarks here run one.
            bare = double(mark.Peak());
        }
        zemPeakHeapMark mark;
        read(path);
        ours = double(mark.Peak());
    }
    wxRemoveFile(path);
    state.counters["bare_bytes_per_byte"] = bare / double(file.size());
    state.counters["reader_bytes_per_byte"] = ours / double(file.size());
    state.counters["x_bare"] = bare > 0 ? ours / bare : 0;
}
} // namespace

static void BM_HugeFieldRegisterMap(benchmark::State& state)
{
    // Any message the import raises is answered with wxOK, so no dialog can stall the run. The
    // handler handed back here is restored at the end.
    const zemMessageHandler quiet = zemSetMessageHandler([](const wxString&, const wxString&, long) { return wxOK; });
    std::string text = "MBREC2,\"" + std::string(kBytes, '7') + "\",x\n";
    zemBareSetupUnit unit;
    zemSetupData setup(&unit);
    zemSetupSlaveMap map(&setup);
    Measure(state, std::vector<uint8_t>(text.begin(), text.end()), [&](const wxString& path) { map.ImportCsv(path); });
    zemSetMessageHandler(quiet);
}
BENCHMARK(BM_HugeFieldRegisterMap)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_HugeFieldRWBufferTsv(benchmark::State& state)
{
    // The tail is 8 characters long, so the text has kBytes / 2 characters and the file exactly 16
    // MiB at two bytes each.
    const std::vector<uint8_t> file = Utf16LE(std::string(kBytes / 2 - 8, '7') + "\t1\r\n2\t3\n");
    size_t stored = 0;
    Measure(state, file, [&](const wxString& path) {
        wxString text;
        // The raw bytes are read inside the measured call, so they count towards the importer's
        // peak.
        if (!zemRWTsvFromBytes(ReadBare(path), text))
            state.SkipWithError("the file was refused");
        zemRWImportText(text, false, false, 2, 2, [&](int, int, const wxString& field) {
            stored += field.length();
            return true;
        });
    });
    benchmark::DoNotOptimize(stored);
}
BENCHMARK(BM_HugeFieldRWBufferTsv)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_HugeFieldEmulationTsv(benchmark::State& state)
{
    const std::vector<uint8_t> file = Utf16LE(std::string(kBytes / 2 - 8, '7') + "\t1\r\n2\t3\n");
    size_t stored = 0;
    Measure(state, file, [&](const wxString& path) {
        wxString text;
        if (!zemEmuConfigRules::DecodeTsv(ReadBare(path), text))
            state.SkipWithError("the file was refused");
        zemEmuConfigRules::TsvCellReader reader(text);
        // Cells are taken one at a time and only their lengths kept, so no cell outlives its turn
        // in the loop.
        while (!reader.AtEnd())
            stored += reader.Read().length();
    });
    benchmark::DoNotOptimize(stored);
}
BENCHMARK(BM_HugeFieldEmulationTsv)->Iterations(1)->Unit(benchmark::kMillisecond);
