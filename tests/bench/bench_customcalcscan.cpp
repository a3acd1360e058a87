// The sheet block's reference scan over long formulas, and the work an
// upload of a setup with a 1,000 x 200 sheet does before its questions.
//
// BM_CustomCalcScanFile reads a setup file whose one formula is a name
// repeated to the size given in KiB ("GETIDVAL(" or
// "GETIDVAL(id_tpv_cycle_time)+"; with 2, two formulas of names glued to
// each other), beside the same file with formulas of plain letters of those
// lengths; x_plain is the ratio (the scan copied and
// split the rest of the formula at every name: 5.2 s at 64 KiB, minutes at
// 256 KiB; goal at most 3 at every size). BM_CustomCalcScanImage reads a
// unit's image of four such 64 KiB cells beside the plain one.
//
// BM_CustomCalcUploadSheet: a 1,000 x 200 sheet, every cell but the first
// column's a formula reading an id once (0) or three times (1). The size of
// the setup (what the summary page and the upload ask), the comparison with
// the unit's copy (which sheets changed), and the image the upload builds,
// beside crc32 over that image
// (the scan copied the rest of each formula at every name: 44x and 85x;
// goal: the size within 15x of the crc32, the comparison, which works out
// both sheets' sizes, within 40x).
#include <zlib.h>

#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/threads/zemMessageSeam.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/rules/zemCustomCalcPageRules.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "zemBenchTiming.h"
#include "zemCalcTestUnit.h"
#include "zemTestSupport.h"

namespace
{
zemCustomCalcBlock* NewSheet(zemSetupData& setup)
{
    return dynamic_cast<zemCustomCalcBlock*>(setup.CreateBlock(zemMakeTag("CCAL")));
}

zemCustomCalcCell FormulaCell(uint16_t row, uint16_t column, const wxString& text)
{
    zemCustomCalcCell cell;
    cell.kind = zemCustomCalcCell::KIND_INPUT_FORMULA;
    cell.row = row;
    cell.column = column;
    cell.text = text;
    return cell;
}

wxString Repeated(const wxString& piece, size_t length)
{
    wxString text;
    text.reserve(length + piece.length());
    while (text.length() < length)
        text += piece;
    return text;
}

// The unit's setup with one more sheet holding `formulas`, saved as a text
// setup file.
bool SaveSheet(const wxString& path, const std::vector<wxString>& formulas)
{
    zemCalcTestUnit unit;
    zemSetupData& setup = *unit.Get()->GetSetupData();
    zemCustomCalcBlock* sheet = NewSheet(setup);
    for (size_t i = 0; i < formulas.size(); ++i)
        sheet->cells.push_back(FormulaCell(uint16_t(i), 1, formulas[i]));
    setup.AddBlock(sheet);
    zemFileOutPtr out(CFileOut::Create());
    return out->Open(path, 0) && setup.WriteFile(*out) && out->Close(false);
}

double ReadSeconds(const wxString& path)
{
    zemCalcTestUnit unit;
    const auto start = std::chrono::steady_clock::now();
    zemFileInPtr in(CFileIn::Create());
    const bool read = in->OpenFile(path) && unit.Get()->GetSetupData()->ReadFile(*in);
    benchmark::DoNotOptimize(read);
    return zemSecondsSince(start);
}

void MeasureFile(benchmark::State& state, const std::vector<wxString>& formulas)
{
    const zemMessageHandler quiet = zemSetMessageHandler([](const wxString&, const wxString&, long) { return wxOK; });
    std::vector<wxString> letters;
    for (const wxString& formula : formulas)
        letters.push_back(wxString('x', formula.length()));
    zemTempDir dir;
    const wxString names = dir.File("names.t36"), plain = dir.File("plain.t36");
    if (!SaveSheet(names, formulas) || !SaveSheet(plain, letters))
    {
        state.SkipWithError("the files could not be written");
        zemSetMessageHandler(quiet);
        return;
    }
    double ours = 0, bare = 0;
    for (auto _ : state)
    {
        ours += ReadSeconds(names);
        bare += ReadSeconds(plain);
    }
    zemSetMessageHandler(quiet);
    state.counters["read_ms"] = 1e3 * ours / double(state.iterations());
    zemBenchReportRatio(state, ours, bare, "x_plain");
}

// The block image of a sheet of `formulas`, as the unit sends it back.
std::vector<uint8_t> ImageOf(zemSetupData& setup, const std::vector<wxString>& formulas)
{
    std::unique_ptr<zemCustomCalcBlock> sheet(NewSheet(setup));
    for (size_t i = 0; i < formulas.size(); ++i)
        sheet->cells.push_back(FormulaCell(uint16_t(i), 1, formulas[i]));
    sheet->ResetCachedSize();
    std::vector<uint8_t> image(sheet->GetCachedSize());
    sheet->WriteImage(image.data());
    for (int i = 8; i < 12; ++i)
        image[size_t(i)] = 0; // no CRC to check
    return image;
}

double ReadImageSeconds(zemSetupData& setup, const std::vector<uint8_t>& image)
{
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<zemCustomCalcBlock> sheet(NewSheet(setup));
    const bool read = sheet->ReadImage(image.data(), image.size());
    benchmark::DoNotOptimize(read);
    return zemSecondsSince(start);
}
} // namespace

static void BM_CustomCalcScanFile(benchmark::State& state)
{
    const size_t length = size_t(state.range(0)) << 10;
    if (state.range(1) == 2)
    {
        // Names glued to each other: no call ends, the next name follows.
        MeasureFile(state, {"GETIDVAL(id_tpv_cycle_time)+" + Repeated("GETIDVAL", length / 2),
                            "ISALARMSET(id_tpv_cycle_time, 1)+" + Repeated("ISALARMSET", length / 4) +
                                wxString(',', length / 4)});
        return;
    }
    MeasureFile(state, {Repeated(state.range(1) ? "GETIDVAL(id_tpv_cycle_time)+" : "GETIDVAL(", length)});
}
BENCHMARK(BM_CustomCalcScanFile)
    ->Args({16, 0})
    ->Args({64, 0})
    ->Args({256, 0})
    ->Args({1024, 1})
    ->Args({768, 2})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

static void BM_CustomCalcScanImage(benchmark::State& state)
{
    zemCalcTestUnit unit;
    zemSetupData& setup = *unit.Get()->GetSetupData();
    const std::vector<uint8_t> names = ImageOf(setup, std::vector<wxString>(4, Repeated("GETIDVAL(", 64000)));
    const std::vector<uint8_t> plain = ImageOf(setup, std::vector<wxString>(4, wxString('x', 64000)));
    double ours = 0, bare = 0;
    for (auto _ : state)
    {
        ours += ReadImageSeconds(setup, names);
        bare += ReadImageSeconds(setup, plain);
    }
    state.counters["read_ms"] = 1e3 * ours / double(state.iterations());
    zemBenchReportRatio(state, ours, bare, "x_plain");
}
BENCHMARK(BM_CustomCalcScanImage)->Iterations(2)->Unit(benchmark::kMillisecond);

static void BM_CustomCalcUploadSheet(benchmark::State& state)
{
    zemCalcTestUnit unit;
    zemSetupData& setup = *unit.Get()->GetSetupData();
    zemCustomCalcBlock* sheet = NewSheet(setup);
    for (uint16_t row = 0; row < 1000; ++row)
        for (uint16_t column = 0; column < 200; ++column)
        {
            const wxString left = zemCustomCalcTestMode::CellName(row, column - 1);
            zemCustomCalcCell cell =
                FormulaCell(row, column,
                            state.range(0) ? "=GETIDVAL(id_tpv_cycle_time)*2+GETIDVAL(id_tpv_cycle_time)*3+"
                                             "GETIDVAL(id_tpv_cycle_time)*4+" +
                                                 left
                                           : "=GETIDVAL(id_tpv_cycle_time)+" + left);
            if (column == 0)
            {
                cell.kind = zemCustomCalcCell::KIND_NUMBER;
                cell.text = wxString::Format("%d", row);
            }
            sheet->cells.push_back(cell);
        }
    setup.AddBlock(sheet);
    // The unit's copy: the same sheet as the last read gave it.
    std::unique_ptr<zemSetupBlock> reference(sheet->Clone());

    // The sheet page leaving the sheet: its check and compile, as the page runs them.
    double page = 0;
    {
        zemCustomCalcSheet model;
        zemCustomCalcTestMode engine(&model);
        zemCustomCalcValidation validation(&engine);
        zemCustomCalcEmuData emu(&engine);
        engine.SetUnit(unit.Get());
        engine.SetValidation(&validation);
        engine.SetEmuData(&emu);
        validation.SetUnit(unit.Get());
        zemCustomCalcViewState view;
        zemCustomCalcLoadSheet(*sheet, model, &engine, view);
        std::vector<zemCustomCalcCell*> used;
        for (size_t i = 0; i < model.GetUsedCount(); ++i)
            used.push_back(&model.GetUsedCell(i));
        const auto start = std::chrono::steady_clock::now();
        engine.SetCodeStale(true);
        if (engine.ValidateCells(used) && engine.CheckCellReferences(used))
        {
            engine.CompileAllCells();
            engine.RegenerateCellCode();
            model.SetEmulationMode(true);
            wxString script;
            engine.BuildStoredScript(script);
            model.SetEmulationMode(false);
        }
        zemCustomCalcStoreSheet(model, &engine, *sheet, view, 0, 0);
        page = zemSecondsSince(start);
    }

    double size = 0, compare = 0, build = 0, crc = 0;
    uint32_t bytes = 0;
    uLong sink = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        bytes = setup.GetImageSize();
        size += zemSecondsSince(start);
        start = std::chrono::steady_clock::now();
        sink ^= sheet->IsEqual(reference.get()) ? 1 : 0;
        compare += zemSecondsSince(start);
        start = std::chrono::steady_clock::now();
        uint32_t built = 0;
        uint8_t* image = setup.BuildImage(&built);
        build += zemSecondsSince(start);
        start = std::chrono::steady_clock::now();
        sink ^= crc32(0L, image, built);
        crc += zemSecondsSince(start);
        free(image);
    }
    benchmark::DoNotOptimize(sink);
    const double n = double(state.iterations());
    state.counters["size_ms"] = 1e3 * size / n;
    state.counters["compare_ms"] = 1e3 * compare / n;
    state.counters["image_ms"] = 1e3 * build / n;
    state.counters["image_MB"] = double(bytes) / 1e6;
    zemBenchReportRatio(state, size, crc, "size_x_crc");
    state.counters["page_ms"] = 1e3 * page;
    state.counters["compare_x_crc"] = crc > 0 ? compare / crc : 0;
}
BENCHMARK(BM_CustomCalcUploadSheet)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);
