// Opening the Gas Data page (create, Extract, show) beside a bare panel with
// as many text controls and labels in a grid-bag layout, filled with the same texts.
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "../ui/zemPageTestSupport.h"
#include "ui/zemGenericPageRules.h"
#include "ids/zemGasComponents.h"
#include "pages/stream/zemGasDataPage.h"

namespace
{
double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bare form: one grid, a label per row, the fields filled with the texts the page shows.
void BareGrid(wxWindow* parent, const std::vector<wxString>& labels, const std::vector<wxString>& fields,
              int fieldsPerRow)
{
    auto* panel = new wxPanel(parent);
    auto* grid = new wxGridBagSizer(2, 5);
    int row = 0, column = 1;
    for (size_t i = 0; i < fields.size(); ++i)
    {
        if (column == 1)
            grid->Add(new wxStaticText(panel, wxID_ANY, labels[size_t(row) % labels.size()]), wxGBPosition(row, 0));
        auto* field = new wxTextCtrl(panel, wxID_ANY);
        field->SetValue(fields[i]);
        grid->Add(field, wxGBPosition(row, column));
        if (++column > fieldsPerRow)
            column = 1, ++row;
    }
    panel->SetSizer(grid);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    parent->SetSizer(sizer);
    parent->Show();
    parent->Layout();
}
} // namespace

static void BM_GasDataPageOpen(benchmark::State& state)
{
    if (!wxTheApp || !wxTheApp->IsGUI())
    {
        state.SkipWithError("needs a display");
        return;
    }
    zemPageTestUnit t;
    t.unit->NewOffline(zemVersionNumber(0x00090000, 0));
    std::unique_ptr<zemPageClassInfo, void (*)(zemPageClassInfo*)> record(
        CPageClassInfo::Create(0x01000012, &zemGasDataPage::Create, "zemGasDataPage", "Gas Data", wxBitmap(),
                               wxString(), 0, false),
        [](zemPageClassInfo* info) { info->Release(); });
    std::vector<wxString> labels, fields;
    for (const zemGasComponent& component : zemGasComponents)
    {
        labels.push_back(component.label);
        for (int column = 0; column < zemGDC_COUNT; ++column)
        {
            const double v = t.Ids().FindById(zemGasDataIdNumber(component, zemGasDataColumn(column)), 0)
                                 ->GetValue()->GetDouble();
            fields.push_back(v == zemNumberText::INVALID_VALUE ? wxString(zemNumberText::INVALID_TEXT)
                                                                : zemNumberText::Format("%.14g", v));
        }
    }
    for (int i = 0; i < 6; ++i)
        fields.push_back("Keypad"); // the six selection lists

    double onPage = 0, bare = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        zemHostPage(zemGasDataPage::Create(), t, record.get());
        const double p = Seconds(start);
        t.frame->DestroyChildren();

        start = std::chrono::steady_clock::now();
        BareGrid(t.frame, labels, fields, zemGDC_COUNT);
        wxYield();
        const double b = Seconds(start);
        t.frame->DestroyChildren();

        onPage += p;
        bare += b;
        state.SetIterationTime(p);
    }
    state.counters["bare_ms"] = bare * 1e3 / double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["ratio"] = bare > 0 ? onPage / bare : 0; // goal: within 2
}
BENCHMARK(BM_GasDataPageOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
