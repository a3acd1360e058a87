/*
 * Fills one report with a title, some text and a table of 16,000 cells before timing starts, then
 * lays that same report out anew in each iteration and gives the page count beside the time.
 */
#include <benchmark/benchmark.h>

#include "report/CReportBuilder.h"
#include "report/zemReport.h"
#include "zemFixedRenderer.h"

// A 2,000-row, 8-column report laid out into pages, as printing does it.
static void BM_ReportLayout2000x8(benchmark::State& state)
{
    zemReport* report = zemReport::Create();
    report->SetTitle("Bench");
    report->AddText("A table of values follows; it runs over many pages of the printer.");
    report->AddLineBreak();
    report->BeginTable(*wxWHITE, 1);
    for (int row = 0; row < 2000; ++row)
    {
        report->BeginRow(*wxWHITE);
        for (int c = 0; c < 8; ++c)
        {
            report->BeginCell(*wxWHITE, 1, c == 0);
            report->AddText(wxString::Format("r%d c%d value", row, c));
            report->EndCell();
        }
        report->EndRow();
    }
    report->EndTable();
    int pages = 0;
    for (auto _ : state)
    {
        // A new renderer each time, so no pages carry over from the last layout; making and
        // destroying it is timed too.
        zemFixedRenderer builder(wxRect(100, 100, 2000, 2800));
        builder.SetReport(report);
        builder.Build();
        pages = builder.GetPageCount();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
    zemReport::Delete(report);
}
BENCHMARK(BM_ReportLayout2000x8)->Unit(benchmark::kMillisecond);
