// Opening the Z table page and one change of its pressure count, beside a
// bare panel of 120 text fields in a grid-bag layout with the same texts,
// of which the same 100 are hidden and shown.
#include <algorithm>
#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "pages/stream/zemZTablePages.h"
#include "ui/page/zemGenericPageRules.h"
#include "zemBenchTiming.h"
#include "zemPageTestSupport.h"

namespace
{
// The fields in the page's order, at the page's grid positions.
struct BareField
{
    int row, column;
    wxString text;
};
} // namespace

// Each iteration builds the page, changes its count and destroys it, then does the matching work
// on the bare panel. Both timings include the Destroy call.
static void BM_ZTablePageOpenAndCountChange(benchmark::State& state)
{
    if (!zemBenchHasDisplay(state))
        return;
    zemPageTestUnit t;
    t.unit->NewOffline(zemVersionNumber(0x00090000, 0));
    zemFCIdManager& ids = t.Ids();
    // Ids 176 to 295 are the 120 table values. Each gets its own number, from 0.676 for id 176 to
    // 0.795 for id 295, so no two fields show the same text.
    for (uint16_t number = 176; number < 296; ++number)
        ids.FindById(number, 0)->GetValue()->SetDouble(0.5 + number / 1000.0);
    ids.FindById(174, 0)->GetValue()->SetInt(9);
    ids.FindById(175, 0)->GetValue()->SetInt(9);
    zemPageRecord record(0x0100001C, &zemZTablePage::Create, "zemZTablePage", "Z Table");
    t.frame->Show();

    std::vector<BareField> bare;
    // The first ten ids run across grid row 1, in columns 2 to 11.
    for (int i = 0; i < 10; ++i)
        bare.push_back(
            {1, i + 2, zemNumberText::Format("%.14g", ids.FindById(uint16_t(176 + i), 0)->GetValue()->GetDouble())});
    // The next ten run down grid column 1, in rows 2 to 11.
    for (int j = 0; j < 10; ++j)
        bare.push_back(
            {j + 2, 1, zemNumberText::Format("%.14g", ids.FindById(uint16_t(186 + j), 0)->GetValue()->GetDouble())});
    // Ids advance down a column before moving to the next: i = 3 and j = 4 give id 230 at row 6,
    // column 5. The push order also matters to the hiding below, which works from the index alone.
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            bare.push_back(
                {j + 2, i + 2,
                 zemNumberText::Format("%.14g", ids.FindById(uint16_t(196 + 10 * i + j), 0)->GetValue()->GetDouble())});

    double onPage = 0, onBare = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        auto* page = static_cast<zemZTablePage*>(zemZTablePage::Create());
        page->SetUnit(t.unit);
        page->SetClassInfo(record.info);
        page->CreatePageWindow(t.frame);
        page->CreateControls();
        page->SetReadOnly(false);
        page->Extract();
        page->SetSize(t.frame->GetClientSize());
        wxComboBox* columns = page->GetColumnCountList();
        columns->SetSelection(0);
        // SetSelection on a wxComboBox sends no event, so the change is delivered by hand; without
        // this the page would never react to the new count.
        wxCommandEvent event(wxEVT_COMBOBOX, columns->GetId());
        event.SetEventObject(columns);
        page->GetEventHandler()->ProcessEvent(event);
        page->Destroy();
        const double p = zemSecondsSince(start);

        start = std::chrono::steady_clock::now();
        auto* panel = new wxPanel(t.frame);
        auto* grid = new wxGridBagSizer(5, 5);
        std::vector<wxTextCtrl*> fields;
        for (const BareField& f : bare)
        {
            auto* field = new wxTextCtrl(panel, wxID_ANY);
            // ChangeValue sets the text without sending a text event, which SetValue would do.
            field->ChangeValue(f.text);
            grid->Add(field, wxGBPosition(f.row, f.column), wxGBSpan(1, 1), wxEXPAND, 0);
            fields.push_back(field);
        }
        panel->SetSizer(grid);
        panel->SetSize(t.frame->GetClientSize());
        // All 120 fields are placed first, so the hiding that follows changes a finished layout.
        // Indexes 0 to 10 keep the top row and the first field of the left column; from 20 on,
        // every tenth index is the first cell of a table column.
        panel->Layout();
        // One pressure sample left: the cells below the first row go.
        for (size_t k = 0; k < fields.size(); ++k)
            fields[k]->Show(k < 11 || (k >= 20 && (k - 20) % 10 == 0));
        // Show does not move the other fields by itself; the sizer has to be run again.
        panel->Layout();
        panel->Destroy();
        const double b = zemSecondsSince(start);

        onPage += p;
        onBare += b;
        // Only the page's time is the benchmark's result. The bare time enters through the ratio.
        state.SetIterationTime(p);
    }
    zemBenchReportRatio(state, onPage, onBare); // goal: within 2
}
BENCHMARK(BM_ZTablePageOpenAndCountChange)->UseManualTime()->Unit(benchmark::kMillisecond);
