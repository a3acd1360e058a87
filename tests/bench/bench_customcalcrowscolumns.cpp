#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "customcalc/edit/zemCustomCalcEdits.h"
#include "customcalc/edit/zemCustomCalcRowsColumns.h"
#include "customcalc/edit/zemCustomCalcUndo.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"
#include "zemBenchFormulaSheet.h"
#include "zemBenchRewrite.h"

namespace
{
using FormulaSheet = zemBenchFormulaSheet;

// What any insertion must do at least: each record copied before, moved,
// copied after, and the table rebuilt.
double BareMove(zemCustomCalcSheet& sheet, int by)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<zemCustomCalcCell> before, after;
    before.reserve(sheet.GetUsedCount());
    after.reserve(sheet.GetUsedCount());
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
    {
        zemCustomCalcCell& cell = sheet.GetUsedCell(i);
        before.push_back(cell);
        cell.row = uint16_t(cell.row + by);
        after.push_back(cell);
    }
    sheet.RebuildTable();
    benchmark::DoNotOptimize(after.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The plain rewrite the moved references need on top of the bare move: on
// copies of the formula texts, each text's first reference token replaced
// by the name one row down (no check, no undo records).
double BareRewrite(zemCustomCalcSheet& sheet, zemCustomCalcValidation& validation)
{
    std::vector<wxString> texts;
    texts.reserve(sheet.GetUsedCount());
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        if (sheet.GetUsedCell(i).text.StartsWith("=") && sheet.GetUsedCell(i).row > 0)
            texts.push_back(sheet.GetUsedCell(i).text);
    const auto start = std::chrono::steady_clock::now();
    zemBenchRewriteFirstReferences(texts, validation, 1, 0);
    benchmark::DoNotOptimize(texts.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The check every insertion makes first, of every used cell where it
// stands, so that each reference list matches its text.
double ValidateAll(zemCustomCalcSheet& sheet, zemCustomCalcTestMode& testMode)
{
    std::vector<zemCustomCalcCell*> cells;
    cells.reserve(sheet.GetUsedCount());
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        cells.push_back(&sheet.GetUsedCell(i));
    const auto start = std::chrono::steady_clock::now();
    testMode.ValidateCells(cells);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

// One row inserted at the top of 50,000 formula cells (every cell moves and
// every reference is rewritten, one undo entry), then undone, each beside
// the bare move of the same records; x_bare is ours over the bare pass
// (goal at most 2). The bare move rewrites no text: insert_x_move_and_rewrite
// sets the insertion beside the bare move and a plain rewrite of the 49,000
// moved references, what bounds the figure from below;
// insert_x_move_and_validate sets it beside the bare move and the check of
// every cell that an insertion makes before it rewrites anything.
static void BM_CustomCalcInsertRowAtTop(benchmark::State& state)
{
    FormulaSheet fixture;
    double insert = 0, undo = 0, bareInsert = 0, bareUndo = 0, bareRewrite = 0, validateAll = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        InsertRowsOrColumns(fixture.target, 0, -1);
        const double inserted = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        Undo(fixture.target);
        const double undone = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(inserted + undone);
        insert += inserted;
        undo += undone;
        bareInsert += BareMove(fixture.sheet, 1);
        bareUndo += BareMove(fixture.sheet, -1);
        bareRewrite += BareRewrite(fixture.sheet, fixture.validation);
        validateAll += ValidateAll(fixture.sheet, fixture.testMode);
        fixture.sheet.ClearUndoHistory();
    }
    const double n = double(state.iterations());
    state.counters["insert_ms"] = 1000 * insert / n;
    state.counters["undo_ms"] = 1000 * undo / n;
    state.counters["insert_x_bare"] = bareInsert > 0 ? insert / bareInsert : 0;
    state.counters["undo_x_bare"] = bareUndo > 0 ? undo / bareUndo : 0;
    state.counters["rewrite_bare_ms"] = 1000 * bareRewrite / n;
    state.counters["insert_x_move_and_rewrite"] =
        bareInsert + bareRewrite > 0 ? insert / (bareInsert + bareRewrite) : 0;
    state.counters["validate_all_ms"] = 1000 * validateAll / n;
    state.counters["insert_x_move_and_validate"] =
        bareInsert + validateAll > 0 ? insert / (bareInsert + validateAll) : 0;
}
BENCHMARK(BM_CustomCalcInsertRowAtTop)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
