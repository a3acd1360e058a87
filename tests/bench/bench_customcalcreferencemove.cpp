#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "customcalc/edit/zemCustomCalcReferenceMove.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemBenchRewrite.h"

namespace
{
constexpr int MOVED = 1000;
constexpr int FORMULAS = 50000;
constexpr int SHIFT = 60; // columns

// A1:A1000 hold numbers; 50 columns of formulas each read one of them.
void Fill(zemCustomCalcSheet& sheet, zemCustomCalcValidation& validation)
{
    wxString message;
    for (int row = 0; row < MOVED; ++row)
    {
        zemCustomCalcCell* cell = sheet.CreateCell(row, 0);
        cell->text = "1";
        validation.ValidateCell(cell, message);
    }
    for (int i = 0; i < FORMULAS; ++i)
    {
        const int row = i % MOVED, column = 1 + i / MOVED;
        zemCustomCalcCell* cell = sheet.CreateCell(row, column);
        cell->text = wxString::Format("=A%d*2+%d", (i * 7) % MOVED + 1, column);
        validation.ValidateCell(cell, message);
    }
}

// The move itself: A1:A1000 to column BI, the records written there.
void MoveColumn(zemCustomCalcSheet& sheet, std::vector<zemCustomCalcCell>& moved, zemCustomCalcUndoEntry& undo)
{
    for (int row = 0; row < MOVED; ++row)
    {
        zemCustomCalcCell* cell = sheet.GetCell(row, 0);
        moved.push_back(*cell);
        zemCustomCalcCell copy = *cell;
        copy.column = SHIFT;
        cell->Clear();
        sheet.PutCell(copy);
        undo.after.push_back(copy);
    }
}
} // namespace

// Moving 1,000 cells that 50,000 formulas read, beside one bare pass that
// rewrites the same texts (each formula's reference token replaced, no
// validation and no undo records); x_bare is the ratio (goal at most 2).
static void BM_CustomCalcReferenceMove(benchmark::State& state)
{
    double ours = 0, bare = 0;
    for (auto _ : state)
    {
        zemCustomCalcSheet sheet;
        zemCustomCalcTestMode testMode(&sheet);
        zemCustomCalcValidation validation(&testMode);
        testMode.SetValidation(&validation);
        Fill(sheet, validation);
        std::vector<zemCustomCalcCell> moved;
        zemCustomCalcUndoEntry undo;
        MoveColumn(sheet, moved, undo);

        // The bare pass on copies of the texts.
        std::vector<wxString> texts;
        texts.reserve(FORMULAS);
        for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
            if (sheet.GetUsedCell(i).column != 0 && sheet.GetUsedCell(i).column != SHIFT)
                texts.push_back(sheet.GetUsedCell(i).text);
        auto start = std::chrono::steady_clock::now();
        zemBenchRewriteFirstReferences(texts, validation, 0, SHIFT);
        bare += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(texts.data());

        start = std::chrono::steady_clock::now();
        zemCustomCalcReferenceMove(sheet, testMode, validation, nullptr)
            .UpdateReferencesAfterMove(moved, undo.after, SHIFT, 0, undo);
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(undo.after.data());
    }
    const double n = double(state.iterations());
    state.counters["ms"] = 1000 * ours / n;
    state.counters["bare_ms"] = 1000 * bare / n;
    state.counters["x_bare"] = bare > 0 ? ours / bare : 0;
}
BENCHMARK(BM_CustomCalcReferenceMove)->Iterations(2)->Unit(benchmark::kMillisecond);
