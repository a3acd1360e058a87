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
#include "zemBenchTiming.h"
#include "zemPageTestSupport.h"

namespace
{
// In wxWidgets SetSelection sends no event, so the one a user's choice would raise is built here.
// ProcessEvent runs the handlers before it returns, so a timer around this call covers their work.
void Choose(zemGenericPage::zemGenericComboBox* list, int item)
{
    list->SetSelection(item);
    wxCommandEvent event(wxEVT_COMBOBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(item);
    list->GetEventHandler()->ProcessEvent(event);
}
} // namespace

// Each iteration times the page's reaction and then the bare pass, so both see the same machine;
// only the page's time becomes the iteration time.
static void BM_UnitsPagePressureChange(benchmark::State& state)
{
    if (!zemBenchHasDisplay(state))
        return;
    zemPageTestUnit t;
    t.unit->NewOffline(zemVersionNumber(0x00090000, 0));
    zemPageRecord record(0x0100000C, &zemUnitsPage::Create, "zemUnitsPage", "Units");
    auto* page = static_cast<zemUnitsPage*>(zemUnitsPage::Create());
    zemHostPage(page, t, record.info);
    zemIdType* selector = t.Ids().FindById(1162, 0);
    zemGenericPage::zemGenericComboBox* list = nullptr;
    // The cast gives null when the row's control is of another type, and the run then ends with an
    // error.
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
        // Flips between items 1 and 0, starting with 1, so no two iterations in a row choose the
        // same item.
        unit ^= 1;
        auto start = std::chrono::steady_clock::now();
        Choose(list, unit);
        const double p = zemSecondsSince(start);

        start = std::chrono::steady_clock::now();
        double sum = 0;
        for (zemIdType* id : t.Ids().GetIdLists().CollectIds(filter, wxString()))
        {
            // An id can have several selectors; its value is converted only when the pressure
            // selector is among them. The index passed is the item not just chosen: 0 when unit is
            // 1.
            const std::vector<zemIdType*> selectors = zemIdFormat::GetUnitSelectorIds(*id);
            if (std::find(selectors.begin(), selectors.end(), selector) != selectors.end())
                sum += zemUnitConversion::ConvertToSelected(*selector, uint8_t(unit ^ 1), id->GetValue()->GetDouble());
        }
        benchmark::DoNotOptimize(sum);
        const double b = zemSecondsSince(start);

        onPage += p;
        bare += b;
        state.SetIterationTime(p);
    }
    zemBenchReportRatio(state, onPage, bare); // goal: within 2
}
BENCHMARK(BM_UnitsPagePressureChange)->UseManualTime()->Unit(benchmark::kMillisecond);
