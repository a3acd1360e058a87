// One pressure-unit change on a built Units page, beside a bare pass that
// reads each id's unit rules and converts the dependants' values.
#include <algorithm>
#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>
#include <wx/app.h>

#include "ids/zemIdFormat.h"
#include "ids/zemIdLists.h"
#include "ids/zemUnitConversion.h"
#include "pages/stream/zemStreamSimplePages.h"
#include "zemPageTestSupport.h"

namespace
{
double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Choose(zemGenericPage::zemGenericComboBox* list, int item)
{
    list->SetSelection(item);
    wxCommandEvent event(wxEVT_COMBOBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(item);
    list->GetEventHandler()->ProcessEvent(event);
}
} // namespace

static void BM_UnitsPagePressureChange(benchmark::State& state)
{
    if (!wxTheApp || !wxTheApp->IsGUI())
    {
        state.SkipWithError("needs a display");
        return;
    }
    zemPageTestUnit t;
    t.unit->NewOffline(zemVersionNumber(0x00090000, 0));
    std::unique_ptr<zemPageClassInfo, void (*)(zemPageClassInfo*)> record(
        CPageClassInfo::Create(0x0100000C, &zemUnitsPage::Create, "zemUnitsPage", "Units", wxBitmap(), wxString(), 0,
                               false),
        [](zemPageClassInfo* info) { info->Release(); });
    auto* page = static_cast<zemUnitsPage*>(zemUnitsPage::Create());
    zemHostPage(page, t, record.get());
    zemIdType* selector = t.Ids().FindById(1162, 0);
    zemGenericPage::zemGenericComboBox* list = nullptr;
    for (GenericPageRow* row : page->GetRows())
        if (row->id == selector)
            list = dynamic_cast<zemGenericPage::zemGenericComboBox*>(row->valueControl);
    if (!list)
    {
        state.SkipWithError("no pressure unit list");
        return;
    }

    zemIdFilter filter;
    filter.includeLow = 1;
    double onPage = 0, bare = 0;
    int unit = 0;
    for (auto _ : state)
    {
        unit ^= 1;
        auto start = std::chrono::steady_clock::now();
        Choose(list, unit);
        const double p = Seconds(start);

        start = std::chrono::steady_clock::now();
        double sum = 0;
        for (zemIdType* id : t.Ids().GetIdLists().CollectIds(filter, wxString()))
        {
            const std::vector<zemIdType*> selectors = zemIdFormat::GetUnitSelectorIds(*id);
            if (std::find(selectors.begin(), selectors.end(), selector) != selectors.end())
                sum += zemUnitConversion::ConvertToSelected(*selector, uint8_t(unit ^ 1), id->GetValue()->GetDouble());
        }
        benchmark::DoNotOptimize(sum);
        const double b = Seconds(start);

        onPage += p;
        bare += b;
        state.SetIterationTime(p);
    }
    state.counters["bare_ms"] = bare * 1e3 / double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["ratio"] = bare > 0 ? onPage / bare : 0; // goal: within 2
}
BENCHMARK(BM_UnitsPagePressureChange)->UseManualTime()->Unit(benchmark::kMillisecond);
