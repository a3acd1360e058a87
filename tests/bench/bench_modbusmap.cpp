// The register-map list: 10,000 rows loaded (rebuild and column sizing)
// beside a bare tree-list control filled with the same texts; and the
// address map with its checks beside a bare loop over the records.
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/wupdlock.h>

#include "common/widgets/zemTreeListCtrl.h"
#include "modbus/zemModbusMap.h"
#include "pages/hardware/zemModbusList.h"
#include "setup/zemModbusSlaveBase.h"
#include "unit/zemFlowComputer.h"
#include "zemBenchTiming.h"

namespace
{
// Row count shared by the three benchmarks. With two registers a row, the addresses end at 19,999,
// well inside 16 bits.
constexpr size_t ROWS = 10000;

// Doubles in pairs of registers, each at the address after the one before.
std::vector<zemModbusEntry> Records()
{
    // The vector gets its full size at once, so its elements stay put while pointers to them are
    // in use.
    std::vector<zemModbusEntry> records(ROWS);
    for (size_t i = 0; i < ROWS; ++i)
    {
        // Row 0 sits at address 0, row 1 at 2, row 9,999 at 19,998, so the cast to 16 bits loses
        // nothing.
        records[i].addr = uint16_t(i * 2);
        // The ids cycle through eight numbers, 44 to 51, with element 0; row 8 is back at 44.
        records[i].id = zemIdReference(uint16_t(44 + i % 8), 0);
        records[i].type = 1;
        records[i].size = 4;
    }
    return records;
}

// The pointers lead into the caller's vector. It must outlive them and must not grow or shrink
// meanwhile, or they dangle. It is taken as non-const because edits made through the pointers land
// in these records.
std::vector<zemModbusEntry*> Pointers(std::vector<zemModbusEntry>& records)
{
    std::vector<zemModbusEntry*> out;
    for (zemModbusEntry& r : records)
        out.push_back(&r);
    return out;
}

// Holds a flow computer set up offline for the length of a benchmark and gives it up through
// Release, not delete. Declare it before anything that uses the computer, so that it is destroyed
// last.
struct Unit
{
    Unit() : unit(new zemFlowComputer()) { unit->NewOffline(zemVersionNumber(0x00090000, 0)); }
    ~Unit() { unit->Release(); }
    zemFlowComputer* unit;
};

// The map's list and a bare tree-list control with its columns, side by side
// on a shown frame.
struct Lists
{
    // Members are initialised in the order they are declared, so the frame exists before the two
    // controls that take it as parent.
    explicit Lists(zemFlowComputer* unit)
        : frame(new wxFrame(nullptr, wxID_ANY, "map", wxDefaultPosition, wxSize(900, 600))),
          list(new zemModbusList(unit, frame)),
          bare(new zemTreeListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTR_NO_LINES | wxTR_MULTIPLE | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT))
    {
        // The captions come from the map's list, which must therefore be built first. Both
        // controls then have the same number of columns with the same headings.
        for (int c = 0; c < zemModbusMap::COLUMN_COUNT; ++c)
            bare->AddColumn(list->GetColumnText(c), 50);
    }
    ~Lists()
    {
        // Destroy only schedules a top-level window for deletion; the idle pass below carries it
        // out. Without it the frame and its list would still exist when the flow computer they
        // were given is released.
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    wxFrame* frame;
    zemModbusList* list;
    zemTreeListCtrl* bare;
};
} // namespace

static void BM_ModbusListLoad(benchmark::State& state)
{
    if (!zemBenchHasDisplay(state))
        return;
    // The order of these locals matters: destruction runs backwards, so the windows go first, then
    // the pointers and records, and the unit last.
    Unit u;
    std::vector<zemModbusEntry> records = Records();
    const std::vector<zemModbusEntry*> pointers = Pointers(records);
    Lists lists(u.unit);
    zemModbusList* list = lists.list;
    zemTreeListCtrl* bareList = lists.bare;
    lists.frame->Show();

    // The texts the bare control shows, made once outside the timing.
    list->SetEntries(pointers);
    std::vector<wxString> texts;
    // Texts are stored row by row, column by column, the same order in which the timed loop takes
    // them out with one running index.
    for (size_t row = 0; row < ROWS; ++row)
        for (int c = 0; c < zemModbusMap::COLUMN_COUNT; ++c)
            texts.push_back(list->GetMap().GetText(row, c));

    double inList = 0, bare = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        list->SetEntries(pointers);
        const double l = zemSecondsSince(start);

        start = std::chrono::steady_clock::now();
        {
            // The control stays frozen until this inner block closes. The block ends before the
            // clock is read, so the thaw counts towards the bare time.
            wxWindowUpdateLocker frozen(bareList);
            bareList->DeleteAllItems();
            const wxTreeItemId root = bareList->AddRoot("HIDDEN");
            size_t t = 0;
            for (size_t row = 0; row < ROWS; ++row)
            {
                const wxTreeItemId item = bareList->AppendItem(root, wxString());
                for (int c = 0; c < zemModbusMap::COLUMN_COUNT; ++c)
                    bareList->SetItemText(item, c, texts[t++]);
            }
            // Columns are fitted only once all rows are in, since the width depends on every text.
            // The list's load includes column sizing too, so the bare side has to do it as well.
            for (int c = 0; c < zemModbusMap::COLUMN_COUNT; ++c)
                bareList->FitColumnWidth(c);
        }
        const double b = zemSecondsSince(start);
        inList += l;
        bare += b;
        // Only the list's share is reported as the iteration time; the bare fill enters through
        // the ratio alone.
        state.SetIterationTime(l);
    }
    zemBenchReportRatio(state, inList, bare); // goal: within 2
}
BENCHMARK(BM_ModbusListLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_ModbusMapCheck(benchmark::State& state)
{
    Unit u;
    std::vector<zemModbusEntry> records = Records();
    zemModbusMap map(u.unit);
    // The map works on pointers into the records, which are declared before it and so outlive it.
    map.SetEntries(Pointers(records));
    double inMap = 0, bare = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        map.RebuildAddressMap();
        benchmark::DoNotOptimize(map.Check());
        const double m = zemSecondsSince(start);

        // The same records walked once: the addresses each covers counted.
        start = std::chrono::steady_clock::now();
        // One counter for each 16-bit address, allocated and zeroed inside the timing on every
        // round.
        std::vector<uint32_t> counts(65536, 0);
        for (const zemModbusEntry& r : records)
        {
            // Registers a record covers: eight bytes divided by its size, rounded up. Size 4 gives
            // (8 + 4 - 1) / 4 = 2, size 2 gives 4. Sizes of 8 and more give 1, and so does 0,
            // which must not reach the division.
            const uint32_t n = r.size >= 8 || r.size == 0 ? 1u : (8u + r.size - 1) / r.size;
            // The 32-bit counter and the cap keep a record near the top inside the table: address
            // 65,535 with two registers counts only 65,535 and does not wrap to 0.
            for (uint32_t a = r.addr; a < std::min<uint32_t>(r.addr + n, 65536); ++a)
                ++counts[a];
        }
        // Counts addresses covered more than once. These records give none: row 0 covers 0 and 1,
        // row 1 covers 2 and 3.
        benchmark::DoNotOptimize(std::count_if(counts.begin(), counts.end(), [](uint32_t c) { return c > 1; }));
        const double b = zemSecondsSince(start);
        inMap += m;
        bare += b;
        state.SetIterationTime(m);
    }
    zemBenchReportRatio(state, inMap, bare); // goal: within 2
}
BENCHMARK(BM_ModbusMapCheck)->UseManualTime()->Unit(benchmark::kMillisecond);

// Auto Fill and a type change over 10,000 rows, each with the list's refresh,
// beside a bare loop setting the same fields and a bare control updating the
// same cells.
static void BM_ModbusListChange(benchmark::State& state)
{
    if (!zemBenchHasDisplay(state))
        return;
    Unit u;
    std::vector<zemModbusEntry> records = Records();
    Lists lists(u.unit);
    zemModbusList* list = lists.list;
    zemTreeListCtrl* bareList = lists.bare;
    // Item handles kept by row, so the timed part changes cells without searching for or adding
    // rows.
    std::vector<wxTreeItemId> bareRows;
    const wxTreeItemId root = bareList->AddRoot("HIDDEN");
    for (size_t row = 0; row < ROWS; ++row)
        bareRows.push_back(bareList->AppendItem(root, wxString()));
    lists.frame->Show();
    list->SetEntries(Pointers(records));
    wxString fixed[zemModbusMap::COLUMN_COUNT];
    for (int c = 0; c < zemModbusMap::COLUMN_COUNT; ++c)
        fixed[c] = list->GetItemText(list->GetRow(0), c);

    double inList = 0, bare = 0;
    int pass = 0;
    for (auto _ : state)
    {
        // Odd passes set type 5 and even ones the default, so each pass changes the type the
        // previous one left instead of setting it again.
        const int64_t type = (++pass & 1) ? 5 : zemModbusMap::DEFAULT_VALUE;
        auto start = std::chrono::steady_clock::now();
        list->Apply(zemModbusMap::SCOPE_ALL, zemModbusMap::KIND_ADDRESS, 0);
        list->Apply(zemModbusMap::SCOPE_ALL, zemModbusMap::KIND_TYPE, type);
        const double l = zemSecondsSince(start);

        start = std::chrono::steady_clock::now();
        {
            // The bare loop works on the same records as the list, so it starts from the fields
            // Apply has just set and writes the addresses 0, 2, 4 and so on again.
            uint32_t running = 0;
            for (zemModbusEntry& r : records)
            {
                r.addr = uint16_t(running);
                running += 2;
                // A negative type stands for the default here and is stored as 1; pass 1 stores 5,
                // pass 2 stores 1.
                r.type = uint8_t(type < 0 ? 1 : type);
            }
            wxWindowUpdateLocker frozen(bareList);
            // The cells are written twice because the list above refreshes after each of its two
            // changes.
            for (int change = 0; change < 2; ++change)
                for (size_t row = 0; row < ROWS; ++row)
                {
                    const zemModbusEntry& r = records[row];
                    bareList->SetItemText(bareRows[row], 1, wxString::Format("%u", unsigned(r.addr)));
                    bareList->SetItemText(bareRows[row], 3, r.type == 1 ? wxString("Double") : "(Unsigned Long)");
                    // The remaining columns take the texts of row 0 for every row; the cost of
                    // setting a cell is what counts, not its content.
                    for (int c : {0, 2, 4, 5, 6, 7, 8})
                        bareList->SetItemText(bareRows[row], c, fixed[c]);
                }
        }
        const double b = zemSecondsSince(start);
        inList += l;
        bare += b;
        state.SetIterationTime(l);
    }
    zemBenchReportRatio(state, inList, bare); // goal: within 2
}
BENCHMARK(BM_ModbusListChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);
