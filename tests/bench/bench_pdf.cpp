/*
 * Times writing a finished report to a PDF file. The report is built once before the loop, and
 * each iteration writes it again to the same temporary path, so the size read afterwards is that
 * of the last write.
 */
#include <benchmark/benchmark.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "report/CPDFBuilder.h"
#include "report/zemReport.h"

// A 100-page report (headings, text and an 8-column table on each page)
// written as a PDF file; reports the file size.
static void BM_PdfWrite100Pages(benchmark::State& state)
{
    zemReport* report = zemReport::Create();
    report->SetReference("bench");
    for (int p = 0; p < 100; ++p)
    {
        // A break goes before every page but the first: 99 breaks for 100 pages, with no empty
        // page at the end.
        if (p)
            report->AddPageBreak();
        report->AddText(wxString::Format("%d.1 Section of page %d", p + 1, p + 1));
        report->AddLineBreak();
        report->AddText("Flow rate in m<sup>3</sup>/h at 15 &deg;C, density &rho; in kg/m<sup>3</sup>.");
        report->AddLineBreak();
        report->BeginTable(*wxWHITE, 0);
        for (int r = 0; r < 40; ++r)
        {
            report->BeginRow(*wxWHITE);
            for (int c = 0; c < 8; ++c)
            {
                report->BeginCell(*wxWHITE);
                report->AddText(wxString::Format("%d.%d", r, c));
                report->EndCell();
            }
            report->EndRow();
        }
        report->EndTable();
    }
    // Creating the temporary name also creates an empty file without the suffix, so two files have
    // to be removed at the end.
    const wxString file = wxFileName::CreateTempFileName("zembench") + ".pdf";
    for (auto _ : state)
        CPDFBuilder::WriteReport(report, file, "view");
    wxFileName name(file);
    state.counters["bytes"] = static_cast<double>(name.GetSize().GetValue());
    wxRemoveFile(file);
    // Cutting the four characters of ".pdf" gives back the name of the empty placeholder file.
    wxRemoveFile(file.Left(file.length() - 4));
    zemReport::Delete(report);
}
BENCHMARK(BM_PdfWrite100Pages)->Unit(benchmark::kMillisecond)->Iterations(2);
