// Hostile calculation-sheet images of 1 MiB read by the unit's reader, beside
// zlib's crc32 over the same bytes for time and a plain copy of them for the
// peak heap: emulated R/W buffers that count rows but no values (each row was
// walked, so the time grew with the square of the image and took minutes;
// goal within 40x of the crc32, a buffer is a record of 10 bytes), and cells
// that all name one long text (the text was copied per cell: 145 KB held
// 1.29 GB; goal within 8x of the copy, a cell is held in some 140 bytes).
#include <zlib.h>

#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "zemBenchPeakHeap.h"
#include "zemBenchTiming.h"
#include "zemCalcTestUnit.h"

namespace
{
constexpr size_t kBytes = 1u << 20;
// Payload offsets: the header of 39 bytes, seven u32 counts (the cells' the
// fifth), the emulation settings of 12 bytes, then the emulated logs' count
// and the emulated R/W buffers' count.
constexpr size_t kPayload = 16;
constexpr size_t kCellCountAt = kPayload + 39 + 4 * 4;
constexpr size_t kBufferCountAt = kPayload + 39 + 4 * 7 + 12 + 4;

uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

std::unique_ptr<zemCustomCalcBlock> Make(zemSetupData& setup)
{
    return std::unique_ptr<zemCustomCalcBlock>(
        dynamic_cast<zemCustomCalcBlock*>(setup.CreateBlock(zemMakeTag("CCAL"))));
}

std::vector<uint8_t> ImageOf(zemCustomCalcBlock& block)
{
    block.ResetCachedSize();
    std::vector<uint8_t> image(block.GetCachedSize());
    block.WriteImage(image.data());
    Put32(image, 8, 0); // no CRC to check
    return image;
}

// Buffers of one column and no values, each then counting as many rows as
// bytes remain after it.
std::vector<uint8_t> EmptyRows(zemSetupData& setup)
{
    auto block = Make(setup);
    const size_t buffers = kBytes / 10;
    zemCustomCalcEmuRWBuffer buffer;
    buffer.initialValues = {{}};
    buffer.referenceCount = 1;
    for (size_t i = 0; i < buffers; ++i)
    {
        buffer.bufferNumber = uint16_t(i);
        block->emuRWBuffers.push_back(buffer);
    }
    std::vector<uint8_t> image = ImageOf(*block);
    if (Get32(image, kBufferCountAt) != buffers)
        return {};
    for (size_t i = 0; i < buffers; ++i)
    {
        const size_t rowsAt = kBufferCountAt + 4 + 10 * i + 2;
        Put32(image, rowsAt, uint32_t(image.size() - rowsAt - 8));
    }
    return image;
}

// Cells whose texts are all the first cell's, one of 30,000 characters.
std::vector<uint8_t> SharedText(zemSetupData& setup)
{
    auto block = Make(setup);
    const size_t cells = (kBytes - 60000) / 28;
    zemCustomCalcCell cell;
    cell.kind = zemCustomCalcCell::KIND_TEXT;
    for (size_t i = 0; i < cells; ++i)
    {
        cell.row = uint16_t(i / 200);
        cell.column = uint16_t(i % 200);
        cell.text = i ? wxString() : wxString('x', 30000);
        block->cells.push_back(cell);
    }
    std::vector<uint8_t> image = ImageOf(*block);
    if (Get32(image, kCellCountAt) != cells)
        return {};
    const size_t first = kCellCountAt + 4;
    for (size_t i = 1; i < cells; ++i)
        Put32(image, first + 28 * i, Get32(image, first));
    return image;
}

template <class Shape> void Measure(benchmark::State& state, Shape shape)
{
    const zemMessageHandler quiet = zemSetMessageHandler([](const wxString&, const wxString&, long) { return wxOK; });
    zemCalcTestUnit unit;
    zemSetupData& setup = *unit.Get()->GetSetupData();
    const std::vector<uint8_t> image = shape(setup);
    if (image.empty())
    {
        state.SkipWithError("the image is not laid out as expected");
        zemSetMessageHandler(quiet);
        return;
    }
    double readTime = 0, crcTime = 0, readPeak = 0, copyPeak = 0;
    uLong sink = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        {
            zemPeakHeapMark mark;
            auto block = Make(setup);
            sink ^= block->ReadImage(image.data(), image.size());
            readPeak = double(mark.Peak());
        }
        readTime += zemSecondsSince(start);
        start = std::chrono::steady_clock::now();
        sink ^= crc32(0L, image.data(), uInt(image.size()));
        crcTime += zemSecondsSince(start);
        zemPeakHeapMark mark;
        std::vector<uint8_t> copy(image);
        benchmark::DoNotOptimize(copy.data());
        copyPeak = double(mark.Peak());
    }
    benchmark::DoNotOptimize(sink);
    zemSetMessageHandler(quiet);
    const double n = double(state.iterations());
    state.counters["read_ms"] = 1000 * readTime / n;
    state.counters["crc32_ms"] = 1000 * crcTime / n;
    state.counters["time_ratio"] = crcTime > 0 ? readTime / crcTime : 0;
    state.counters["read_bytes_per_byte"] = readPeak / double(image.size());
    state.counters["x_copy"] = copyPeak > 0 ? readPeak / copyPeak : 0;
}
} // namespace

static void BM_CustomCalcImageEmptyRows(benchmark::State& state)
{
    Measure(state, EmptyRows);
}
BENCHMARK(BM_CustomCalcImageEmptyRows)->Iterations(3)->Unit(benchmark::kMillisecond);

static void BM_CustomCalcImageSharedText(benchmark::State& state)
{
    Measure(state, SharedText);
}
BENCHMARK(BM_CustomCalcImageSharedText)->Iterations(3)->Unit(benchmark::kMillisecond);
