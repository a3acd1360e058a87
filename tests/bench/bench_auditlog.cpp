#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/grid.h>

#include "diagnostics/zemAuditLogWnd.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "unit/zemAuditRecord.h"
#include "unit/zemFlowComputer.h"
#include "zemBenchBareGrid.h"
#include "zemBenchMemory.h"
#include "zemBenchPeakHeap.h"
#include "zemBenchTiming.h"
#include "zemSimAuditLog.h"

// Decoding a 16 MiB audit log with 5 % damaged records beside zlib's crc32
// over the same bytes (the decoder checks one CRC per record; goal within
// 3x), and the log window's grid of 100,000 records beside a bare wxGrid of
// as many rows (goal within 2x). The decoded records' memory is printed per
// record: it grows with the records, not with the log's bytes.
namespace
{
using namespace zemSimAudit;

struct UnitReleaser
{
    void operator()(zemFlowComputer* unit) const { unit->Release(); }
};

// Records of three kinds back to back; every twentieth has a flipped byte.
std::vector<uint8_t> MakeLog(size_t bytes, size_t* records = nullptr)
{
    const std::vector<uint8_t> kinds[3] = {Record(1, 1, {}), Record(2, 3, {7}),
                                           Record(5, 0, TextPayload(u"admin", u"Unit name changed to \"Depot\"."))};
    std::vector<uint8_t> log;
    log.reserve(bytes + 128);
    size_t n = 0;
    while (log.size() < bytes)
    {
        std::vector<uint8_t> r = kinds[n % 3];
        if (n % 20 == 19)
            r[r.size() / 2] ^= 0x5A;
        log.insert(log.end(), r.begin(), r.end());
        ++n;
    }
    if (records)
        *records = n;
    return log;
}

// The bare grid's three columns: the text in the middle one.
wxGridTableBase* BareTable(int rows)
{
    return zemNewBareGridTable(
        rows, 3, [](int row, int col) { return col == 1 ? wxString::Format("General: %d", row) : wxString(); });
}
} // namespace

// Decodes the log beside crc32 over the same bytes, each iteration, and
// reports both times and their ratio; `decoded` sees each decode's records
// and the heap in use before it.
template <typename Decoded>
void DecodeBesideCrc32(benchmark::State& state, const std::vector<uint8_t>& log, zemFlowComputer* unit,
                       Decoded&& decoded)
{
    double decodeTime = 0, crcTime = 0;
    uLong sink = 0;
    for (auto _ : state)
    {
        size_t before = zemHeapInUse();
        auto start = std::chrono::steady_clock::now();
        zemAuditLogRecords records;
        zemDecodeAuditLog(log.data(), log.size(), unit, records, nullptr);
        decodeTime += zemSecondsSince(start);
        decoded(records, before);
        sink ^= records.size();

        start = std::chrono::steady_clock::now();
        sink ^= crc32(0L, log.data(), uInt(log.size()));
        crcTime += zemSecondsSince(start);
    }
    benchmark::DoNotOptimize(sink);
    const double n = double(state.iterations());
    state.counters["decode_ms"] = 1000 * decodeTime / n;
    state.counters["crc32_ms"] = 1000 * crcTime / n;
    state.counters["time_ratio"] = crcTime > 0 ? decodeTime / crcTime : 0;
}

static void BM_AuditLogDecode(benchmark::State& state)
{
    std::unique_ptr<zemFlowComputer, UnitReleaser> unit(new zemFlowComputer());
    size_t count = 0;
    const std::vector<uint8_t> log = MakeLog(16u << 20, &count);
    double bytesPerRecord = 0;
    size_t kept = 0;
    DecodeBesideCrc32(state, log, unit.get(), [&](const zemAuditLogRecords& records, size_t before) {
        kept = records.size();
        bytesPerRecord = kept ? double(zemHeapInUse() - before) / double(kept) : 0;
    });
    state.counters["records_kept"] = double(kept);
    state.counters["records_damaged"] = double(count - kept);
    state.counters["bytes_per_record"] = bytesPerRecord;
}
BENCHMARK(BM_AuditLogDecode)->Iterations(3)->Unit(benchmark::kMillisecond);

// Damage as a made log holds it, beside crc32 over the same 4 or 16 MiB:
// records whose attached values claim the rest of the log behind a wrong
// CRC, each with a marker every 36 bytes, and records whose size field
// claims the rest. A decoder that walks the rest again from every marker
// takes time with the square of the log (it took minutes). The content says
// where a record's CRC is, so each value chain of the log is walked once, an
// id looked up per value where crc32 only reads the bytes; the goal is
// within 80x of the crc32 at both sizes.
static void BM_AuditLogDamageClaimingTheRest(benchmark::State& state)
{
    std::unique_ptr<zemFlowComputer, UnitReleaser> unit(new zemFlowComputer());
    const size_t bytes = size_t(state.range(0)) << 20;
    std::vector<uint8_t> log;
    log.reserve(bytes + 64);
    while (log.size() < bytes)
    {
        std::vector<uint8_t> r = Record(1, 1, {}, uint32_t((bytes - log.size()) / 8));
        if (log.size() % 2)
            Set32(r, 4, uint32_t(bytes - log.size()));
        r.back() ^= 1;
        r.resize(r.size() + 4, 0);
        log.insert(log.end(), r.begin(), r.end());
    }
    DecodeBesideCrc32(state, log, unit.get(), [](const zemAuditLogRecords&, size_t) {});
}
BENCHMARK(BM_AuditLogDamageClaimingTheRest)->Arg(4)->Arg(16)->Iterations(3)->Unit(benchmark::kMillisecond);

// The heap a decoded log holds at its peak per byte of the log, for a log of
// records with 100 attached 4-byte values each, beside a plain copy of the
// same bytes (1 byte a byte). Values held as decoded values took some 300
// bytes each against their 8 in the log; the goal is within 4x of the copy.
static void BM_AuditLogAttachedValuesHeld(benchmark::State& state)
{
    std::unique_ptr<zemFlowComputer, UnitReleaser> unit(new zemFlowComputer());
    // An id the dictionary lacks: the none id, of 4 bytes.
    const uint16_t number = 65000;
    zemFCIdManager* ids = unit->GetIdManager();
    if (ids->FindById(number, 0) != ids->GetNoneId() || ids->GetNoneId()->GetSize() != 4)
    {
        state.SkipWithError("no 4-byte none id");
        return;
    }
    std::vector<uint8_t> values;
    for (int i = 0; i < 100; ++i)
    {
        Add16(values, number);
        Add16(values, 0);
        Add32(values, 0x3F800000u + uint32_t(i));
    }
    const std::vector<uint8_t> one = Record(1, 1, {}, 100, values);
    std::vector<uint8_t> log;
    while (log.size() < (4u << 20))
        log.insert(log.end(), one.begin(), one.end());
    double decodePeak = 0, copyPeak = 0;
    size_t kept = 0;
    for (auto _ : state)
    {
        {
            zemPeakHeapMark mark;
            zemAuditLogRecords records;
            zemDecodeAuditLog(log.data(), log.size(), unit.get(), records, nullptr);
            kept = records.size();
            decodePeak = double(mark.Peak());
        }
        zemPeakHeapMark mark;
        std::vector<uint8_t> copy(log);
        benchmark::DoNotOptimize(copy.data());
        copyPeak = double(mark.Peak());
    }
    state.counters["records_kept"] = double(kept);
    state.counters["decoded_bytes_per_log_byte"] = decodePeak / double(log.size());
    state.counters["copy_bytes_per_log_byte"] = copyPeak / double(log.size());
    state.counters["x_copy"] = copyPeak > 0 ? decodePeak / copyPeak : 0;
}
BENCHMARK(BM_AuditLogAttachedValuesHeld)->Iterations(1)->Unit(benchmark::kMillisecond);

static void BM_AuditLogGrid(benchmark::State& state)
{
    if (!zemBenchHasDisplay(state))
        return;
    constexpr int kRecords = 100000;
    std::unique_ptr<zemFlowComputer, UnitReleaser> unit(new zemFlowComputer());
    std::vector<uint8_t> log;
    for (int i = 0; i < kRecords; ++i)
    {
        const std::vector<uint8_t> r = i % 2 ? Record(1, 1, {}) : Record(5, 0, TextPayload(u"admin", u"text"));
        log.insert(log.end(), r.begin(), r.end());
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1000, 700));
    frame->Show();
    {
        // First grid and first HTML layout of the process on neither side.
        auto* warm = new zemAuditLogWnd(unit.get(), frame, 1);
        warm->UpdateGrid();
        warm->Destroy();
        auto* grid = new wxGrid(frame, wxID_ANY);
        grid->SetTable(BareTable(10), true, wxGrid::wxGridSelectRows);
        grid->Update();
        grid->Destroy();
    }
    double windowTime = 0, bareTime = 0, windowBytes = 0;
    for (auto _ : state)
    {
        auto* window = new zemAuditLogWnd(unit.get(), frame, 1);
        window->SetSize(frame->GetClientSize());
        window->Show();
        zemDecodeAuditLog(log.data(), log.size(), unit.get(), window->GetRecords(), nullptr);
        size_t before = zemHeapInUse();
        auto start = std::chrono::steady_clock::now();
        window->UpdateGrid();
        window->Update();
        windowTime += zemSecondsSince(start);
        windowBytes = double(zemHeapInUse() - before);
        window->Destroy();

        start = std::chrono::steady_clock::now();
        auto* grid = new wxGrid(frame, wxID_ANY, wxDefaultPosition, frame->GetClientSize());
        grid->SetTable(BareTable(kRecords), true, wxGrid::wxGridSelectRows);
        grid->EnableEditing(false);
        grid->Update();
        bareTime += zemSecondsSince(start);
        grid->Destroy();
    }
    frame->Destroy();
    const double n = double(state.iterations());
    state.counters["window_ms"] = 1000 * windowTime / n;
    state.counters["bare_ms"] = 1000 * bareTime / n;
    state.counters["time_ratio"] = bareTime > 0 ? windowTime / bareTime : 0;
    state.counters["grid_bytes_per_row"] = windowBytes / kRecords;
}
BENCHMARK(BM_AuditLogGrid)->Iterations(3)->Unit(benchmark::kMillisecond);
