// Opening the Gas Data and GPA 2145 pages (create, Extract, show), and an
// edition fill on the GPA 2145 page, each beside a bare panel with as many
// text controls and labels in a grid-bag layout, filled with the same texts.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ids/zemGasComponents.h"
#include "pages/stream/zemGPA2145Page.h"
#include "pages/stream/zemGasDataPage.h"
#include "setup/zemGpa2145Editions.h"
#include "ui/page/zemGenericPageRules.h"
#include "zemBenchTiming.h"
#include "zemPageTestSupport.h"

namespace
{
wxString FieldText(double v)
{
    return v == zemNumberText::INVALID_VALUE ? wxString(zemNumberText::INVALID_TEXT)
                                             : zemNumberText::Format("%.14g", v);
}

// The bare form: one grid, column titles, a label per row, the fields filled
// with the texts the page shows; the fields, for a bare refill.
std::vector<wxTextCtrl*> BareGrid(wxWindow* parent, const std::vector<wxString>& titles,
                                  const std::vector<wxString>& labels, const std::vector<wxString>& fields,
                                  int fieldsPerRow)
{
    std::vector<wxTextCtrl*> made;
    auto* panel = new wxPanel(parent);
    auto* grid = new wxGridBagSizer(2, 5);
    for (size_t i = 0; i < titles.size(); ++i)
        grid->Add(new wxStaticText(panel, wxID_ANY, titles[i]), wxGBPosition(0, int(i % size_t(fieldsPerRow)) + 1));
    int row = 1, column = 1;
    for (size_t i = 0; i < fields.size(); ++i)
    {
        if (column == 1)
            grid->Add(new wxStaticText(panel, wxID_ANY, labels[size_t(row) % labels.size()]), wxGBPosition(row, 0));
        auto* field = new wxTextCtrl(panel, wxID_ANY);
        field->SetValue(fields[i]);
        made.push_back(field);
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
    return made;
}

// Runs the page's and the bare form's pass once per iteration, each giving
// its own seconds; the page's time is the result, the ratio a counter.
void Compare(benchmark::State& state, zemPageTestUnit& t, const std::function<double()>& onPage,
             const std::function<double()>& bareForm)
{
    double page = 0, bare = 0;
    for (auto _ : state)
    {
        const double p = onPage();
        t.frame->DestroyChildren();
        const double b = bareForm();
        t.frame->DestroyChildren();
        page += p;
        bare += b;
        state.SetIterationTime(p);
    }
    zemBenchReportRatio(state, page, bare); // goal: within 2
}
} // namespace

static void BM_GasDataPageOpen(benchmark::State& state)
{
    if (!zemBenchHasDisplay(state))
        return;
    zemPageTestUnit t;
    t.unit->NewOffline(zemVersionNumber(0x00090000, 0));
    zemPageRecord record(0x01000012, &zemGasDataPage::Create, "zemGasDataPage", "Gas Data");
    std::vector<wxString> labels, fields;
    for (const zemGasComponent& component : zemGasComponents)
    {
        labels.push_back(component.label);
        for (int column = 0; column < zemGDC_COUNT; ++column)
            fields.push_back(FieldText(
                t.Ids().FindById(zemGasDataIdNumber(component, zemGasDataColumn(column)), 0)->GetValue()->GetDouble()));
    }
    for (int i = 0; i < 6; ++i)
        fields.push_back("Keypad"); // the six selection lists

    Compare(
        state, t,
        [&] {
            const auto start = std::chrono::steady_clock::now();
            zemHostPage(zemGasDataPage::Create(), t, record.info);
            return zemSecondsSince(start);
        },
        [&] {
            const auto start = std::chrono::steady_clock::now();
            BareGrid(t.frame, {"Keypad", "Max", "Min", "High", "Low"}, labels, fields, zemGDC_COUNT);
            wxYield();
            return zemSecondsSince(start);
        });
}
BENCHMARK(BM_GasDataPageOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_Gpa2145PageOpenAndFill(benchmark::State& state)
{
    if (!zemBenchHasDisplay(state))
        return;
    zemPageTestUnit t;
    t.unit->NewOffline(zemVersionNumber(0x00090000, 0));
    zemPageRecord record(0x0100003E, &zemGPA2145Page::Create, "zemGPA2145Page", "GPA 2145");
    std::vector<wxString> labels, fields, titles, filled;
    std::vector<std::pair<zemIdType*, double>> before; // each round fills from the same values
    for (int i = 0; i < 2; ++i)
        for (const char* title : {"Mr", "Gid", "Hmid", "Hvid", "hmid", "hvid", "bi"})
            titles.push_back(title);
    for (const zemGasComponent& component : zemGasComponents)
    {
        labels.push_back(component.label);
        for (zemGpaGroup group : zemGpaPageColumns)
        {
            zemIdType* id = t.Ids().FindById(zemGpaIdNumber(group, component.index), 0);
            before.emplace_back(id, id->GetValue()->GetDouble());
            fields.push_back(FieldText(before.back().second));
            filled.push_back(FieldText(zemGpaEditionCell(zemGE_1989, component.index, group)));
        }
    }
    const bool fill = state.range(0) != 0;
    // The busy message is a top-level window the window system maps and
    // draws: it costs alike however fast the fill. One whole click, busy
    // message and all, is measured once on its own; the rounds time the fill.
    double clickSeconds = 0;

    Compare(
        state, t,
        [&] {
            for (const auto& value : before)
                value.first->GetValue()->SetDouble(value.second);
            auto start = std::chrono::steady_clock::now();
            auto* page = static_cast<zemGPA2145Page*>(zemGPA2145Page::Create());
            zemHostPage(page, t, record.info);
            if (fill)
            {
                if (clickSeconds == 0)
                {
                    start = std::chrono::steady_clock::now();
                    wxCommandEvent click;
                    page->OnGPA2145_1989(click);
                    clickSeconds = zemSecondsSince(start);
                    for (const auto& value : before)
                        value.first->GetValue()->SetDouble(value.second);
                    page->Extract();
                }
                start = std::chrono::steady_clock::now();
                page->ApplyEdition(zemGE_1989);
            }
            return zemSecondsSince(start);
        },
        [&] {
            auto start = std::chrono::steady_clock::now();
            std::vector<wxTextCtrl*> made = BareGrid(t.frame, titles, labels, fields, zemGPA_GROUP_COUNT);
            wxYield();
            if (fill)
            {
                start = std::chrono::steady_clock::now();
                for (size_t i = 0; i < made.size(); ++i)
                    made[i]->SetValue(filled[i]);
            }
            return zemSecondsSince(start);
        });
    if (fill)
        state.counters["click_with_busy_ms"] = clickSeconds * 1e3;
}
// Argument 0: opening the page; 1: the "GPA2145-1989" fill on the open page
// (the reload of 385 fields against setting 385 texts; the whole click with
// its busy window once, beside).
BENCHMARK(BM_Gpa2145PageOpenAndFill)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
