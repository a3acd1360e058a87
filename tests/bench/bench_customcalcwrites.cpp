// The roads that write many of a sheet's cells at once, on 50,000 formula
// cells (50 rows of 1000, each reading the cell above): a row deleted at the
// top, a large TSV import and a large paste, each beside the plain copy of
// the same records (x_bare).
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/filename.h>

#include "customcalc/edit/zemCustomCalcClipboard.h"
#include "customcalc/edit/zemCustomCalcEdits.h"
#include "customcalc/edit/zemCustomCalcRowsColumns.h"
#include "customcalc/edit/zemCustomCalcUndo.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"
#include "customcalc/zemCustomCalcTsv.h"
#include "zemBenchFormulaSheet.h"

namespace
{
constexpr int ROWS = zemBenchFormulaSheet::ROWS, COLUMNS = zemBenchFormulaSheet::COLUMNS;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The sheet with the clipboard commands over it.
struct FormulaSheet : zemBenchFormulaSheet
{
    FormulaSheet() { clipboard.SetTestMode(&testMode, &validation); }
    zemCustomCalcClipboard clipboard{sheet};
};

// What any road must do at least: each record copied before, written at
// its place (moved by `by` rows), copied after, and the table rebuilt.
double BareWrite(zemCustomCalcSheet& sheet, const std::vector<zemCustomCalcCell>& records, int by)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<zemCustomCalcCell> before, after;
    before.reserve(records.size());
    after.reserve(records.size());
    for (const zemCustomCalcCell& record : records)
    {
        zemCustomCalcCell* cell = sheet.CreateCell(record.row + by, record.column);
        before.push_back(*cell);
        *cell = record;
        cell->row = uint16_t(record.row + by);
        after.push_back(*cell);
    }
    sheet.RebuildTable();
    benchmark::DoNotOptimize(after.data());
    return Seconds(start);
}

std::vector<zemCustomCalcCell> Records(zemCustomCalcSheet& sheet)
{
    std::vector<zemCustomCalcCell> out;
    out.reserve(sheet.GetUsedCount());
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        out.push_back(sheet.GetUsedCell(i));
    return out;
}
} // namespace

// The top row deleted (every cell moves up, the row below's references go),
// then undone; x_bare over the plain move of the records both ways.
static void BM_CustomCalcDeleteRowAtTop(benchmark::State& state)
{
    FormulaSheet fixture;
    double removed = 0, undone = 0, bareRemove = 0, bareUndo = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        DeleteRowsOrColumns(fixture.target, 0, -1);
        const double r = Seconds(start);
        start = std::chrono::steady_clock::now();
        Undo(fixture.target);
        const double u = Seconds(start);
        state.SetIterationTime(r + u);
        removed += r;
        undone += u;
        const std::vector<zemCustomCalcCell> records = Records(fixture.sheet);
        zemCustomCalcSheet bare;
        bareRemove += BareWrite(bare, records, 0);
        bareUndo += BareWrite(bare, records, 0);
        fixture.sheet.ClearUndoHistory();
    }
    const double n = double(state.iterations());
    state.counters["delete_ms"] = 1000 * removed / n;
    state.counters["undo_ms"] = 1000 * undone / n;
    state.counters["delete_x_bare"] = bareRemove > 0 ? removed / bareRemove : 0;
    state.counters["undo_x_bare"] = bareUndo > 0 ? undone / bareUndo : 0;
}
BENCHMARK(BM_CustomCalcDeleteRowAtTop)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A TSV file of 50,000 formulas imported over the sheet's 50,000 (the one
// paste of the import), then undone; x_bare over reading the file into
// records and writing them over the cells.
static void BM_CustomCalcImportTsvOverFormulas(benchmark::State& state)
{
    FormulaSheet fixture;
    wxString tsv;
    for (int row = 0; row < ROWS; ++row)
        for (int column = 0; column < COLUMNS; ++column)
            tsv += zemBenchFormulaSheet::FormulaAt(row, column, 2) + (column + 1 < COLUMNS ? "\t" : "\n");
    const wxString path = wxFileName::CreateTempFileName("bench");
    zemCustomCalcTsv::WriteTsvFile(path, tsv);
    double imported = 0, undone = 0, bare = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        fixture.clipboard.ImportTsv(path, 0, 0);
        const double i = Seconds(start);
        start = std::chrono::steady_clock::now();
        Undo(fixture.target);
        const double u = Seconds(start);
        state.SetIterationTime(i);
        imported += i;
        undone += u;
        start = std::chrono::steady_clock::now();
        wxString text;
        std::vector<zemCustomCalcCell> records;
        zemCustomCalcTsv::ReadTsvFile(path, text);
        zemCustomCalcTsv::FieldsToCopyList(fixture.sheet, text, 0, 0, records);
        const double read = Seconds(start);
        zemCustomCalcSheet plain;
        for (const zemCustomCalcCell& record : Records(fixture.sheet))
            *plain.CreateCell(record.row, record.column) = record;
        bare += read + BareWrite(plain, records, 0);
        fixture.sheet.ClearUndoHistory();
    }
    wxRemoveFile(path);
    const double n = double(state.iterations());
    state.counters["import_ms"] = 1000 * imported / n;
    state.counters["undo_ms"] = 1000 * undone / n;
    state.counters["import_x_bare"] = bare > 0 ? imported / bare : 0;
}
BENCHMARK(BM_CustomCalcImportTsvOverFormulas)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The sheet's 50,000 cells copied and pasted 100 rows down (onto empty
// cells), then undone; x_bare over writing the copy's records there.
static void BM_CustomCalcPasteBlock(benchmark::State& state)
{
    FormulaSheet fixture;
    zemCustomCalcSelection all;
    zemCustomCalcRange block;
    block.firstRow = 0;
    block.firstColumn = 0;
    block.lastRow = ROWS - 1;
    block.lastColumn = COLUMNS - 1;
    all.blocks.push_back(block);
    const std::vector<zemCustomCalcCell> records = Records(fixture.sheet);
    double pasted = 0, undone = 0, bare = 0;
    for (auto _ : state)
    {
        // The paste empties the copy list.
        fixture.clipboard.CopySelection(all, false);
        auto start = std::chrono::steady_clock::now();
        fixture.clipboard.PasteCells(100, 0, true, false);
        const double p = Seconds(start);
        start = std::chrono::steady_clock::now();
        Undo(fixture.target);
        const double u = Seconds(start);
        state.SetIterationTime(p);
        pasted += p;
        undone += u;
        zemCustomCalcSheet plain;
        for (const zemCustomCalcCell& record : records)
            *plain.CreateCell(record.row, record.column) = record;
        bare += BareWrite(plain, records, 100);
        fixture.sheet.ClearUndoHistory();
    }
    const double n = double(state.iterations());
    state.counters["paste_ms"] = 1000 * pasted / n;
    state.counters["undo_ms"] = 1000 * undone / n;
    state.counters["paste_x_bare"] = bare > 0 ? pasted / bare : 0;
}
BENCHMARK(BM_CustomCalcPasteBlock)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
