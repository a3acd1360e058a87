// A sheet's records (10,000 cells, 200 Log Data and 200 RW-buffer blocks)
// written and read back in each of their forms: the unit's image, the setup
// file (typed form) and the clipboard, beside a bare copy of the same
// records; x_bare is the ratio of the two.
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcClipboardBuffer.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "zemCalcTestUnit.h"
#include "zemTestSupport.h"

namespace
{
constexpr int kCells = 10000;
constexpr int kBlocks = 200;

// Appends to the block without clearing it, so it is meant to be called once, on an empty block.
void Fill(zemCustomCalcBlock& block)
{
    for (int i = 0; i < kBlocks; ++i)
    {
        zemCustomCalcLogBlock log;
        log.name = wxString::Format("Log %d", i);
        log.anchorRow = uint16_t(i);
        log.recordCount = 10;
        log.ids = {1, 2, 3, 4, 5, 6, 7, 8};
        block.logBlocks.push_back(log);
        zemCustomCalcRWBufBlock rw;
        rw.name = wxString::Format("Buffer %d", i);
        rw.anchorRow = uint16_t(i);
        rw.columnList = {0, 1, 2, 3};
        block.rwBufBlocks.push_back(rw);
    }
    for (int i = 0; i < kCells; ++i)
    {
        zemCustomCalcCell cell;
        // Cells fill a square of 100 rows by 100 columns, row by row: i = 257 gives row 2, column
        // 57, and being odd it is a text cell.
        cell.row = uint16_t(i / 100);
        cell.column = uint16_t(i % 100);
        cell.kind = i % 2 ? zemCustomCalcCell::KIND_TEXT : zemCustomCalcCell::KIND_NUMBER;
        cell.text = wxString::Format("value %d", i);
        block.cells.push_back(cell);
    }
}

// One write and one read of the records in the form `form` names.
bool RoundTrip(int form, zemCustomCalcBlock& block, zemCustomCalcBlock& back, zemCustomCalcSheet& sheet,
               const wxString& path)
{
    switch (form)
    {
    case 0: {
        // The cached size is dropped first so that the buffer below is sized from the records as
        // they are now; working out that size is part of the measured time.
        block.ResetCachedSize();
        std::vector<uint8_t> image(block.GetCachedSize());
        block.WriteImage(image.data());
        // `back` is reused on each iteration, so the read has to replace the records of the last
        // one: if it appended, the second pass would count 20,000 cells against 10,000 and fail.
        return back.ReadImage(image.data(), image.size()) && back.cells.size() == block.cells.size();
    }
    case 1: {
        {
            zemFileOutPtr out(CFileOut::Create());
            out->SetTyped(true);
            if (!out->Open(path, 1))
                return false;
            block.DoWriteFile(*out);
            out->WriteKey("_BLOCK_DATA_END");
            // The writer is closed, and at the end of this scope released, before the same path is
            // opened for reading.
            if (!out->Close(false))
                return false;
        }
        zemFileInPtr in(CFileIn::Create());
        if (!in->OpenFile(path))
            return false;
        back.DoReadFile(*in);
        return back.cells.size() == block.cells.size();
    }
    default: {
        // Cells come from the block, while the sheet holds only the log and buffer blocks; parsing
        // goes into fresh vectors, so `back` plays no part in this form.
        const std::vector<uint8_t> buffer =
            zemCustomCalcClipboardBuffer::BuildBuffer(sheet, nullptr, block.cells, 0, 0);
        std::vector<zemCustomCalcCell> cells;
        std::vector<zemCustomCalcLogBlock> logs;
        std::vector<zemCustomCalcRWBufBlock> rwBufs;
        return zemCustomCalcClipboardBuffer::ParseBuffer(buffer.data(), buffer.size(), cells, logs, rwBufs) &&
               cells.size() == block.cells.size();
    }
    }
}
} // namespace

static void BM_CustomCalcRecordsRoundTrip(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    zemCalcTestUnit unit;
    zemSetupData* setup = unit.Get()->GetSetupData();
    // Neither block is added to the setup, so these pointers own them; declared after `unit`, they
    // are destroyed before it.
    std::unique_ptr<zemCustomCalcBlock> block(
        dynamic_cast<zemCustomCalcBlock*>(setup->CreateBlock(zemMakeTag("CCAL"))));
    std::unique_ptr<zemCustomCalcBlock> back(dynamic_cast<zemCustomCalcBlock*>(setup->CreateBlock(zemMakeTag("CCAL"))));
    Fill(*block);
    zemCustomCalcSheet sheet;
    sheet.LogBlocks() = block->logBlocks;
    sheet.RWBufBlocks() = block->rwBufBlocks;
    zemTempDir dir;
    const wxString path = dir.File("records.zcf");

    Clock::duration ours{}, baseline{};
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        if (!RoundTrip(int(state.range(0)), *block, *back, sheet, path))
        {
            state.SkipWithError("the records did not come back");
            return;
        }
        const Clock::time_point t1 = Clock::now();
        // The baseline copies all three record vectors. They are freed at the end of the loop
        // body, after t2 is taken, so their release is not counted.
        std::vector<zemCustomCalcCell> cells = block->cells;
        std::vector<zemCustomCalcLogBlock> logs = block->logBlocks;
        std::vector<zemCustomCalcRWBufBlock> rwBufs = block->rwBufBlocks;
        benchmark::DoNotOptimize(cells.data());
        benchmark::DoNotOptimize(logs.data());
        benchmark::DoNotOptimize(rwBufs.data());
        const Clock::time_point t2 = Clock::now();
        ours += t1 - t0;
        baseline += t2 - t1;
    }
    // Ratio of the summed times, not a mean of ratios: 30 ms against 2 ms gives 15. A baseline of
    // zero ticks gives 0 instead of a division by zero.
    state.counters["x_bare"] = baseline.count() > 0 ? double(ours.count()) / double(baseline.count()) : 0;
}
// The argument selects the case in RoundTrip: 0 the image, 1 the typed file, 2 the clipboard
// through `default`.
BENCHMARK(BM_CustomCalcRecordsRoundTrip)->ArgName("form")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
