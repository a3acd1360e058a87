// Every road that stores a calculation sheet (its switch, leaving the page,
// closing the setup window, Upload, Save) stores what the sheet compiled
// off the page gives: the program, the cells it covers, the emulated ids
// and the cells; a sheet in error stores nothing and lists the same errors.
// A sheet checked on the window's thread and one checked on a worker alike.
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/notebook.h>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/rules/zemCustomCalcPageRules.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "zemCalcSheetCells.h"
#include "zemCalcTestUnit.h"
#include "zemDialogAnswer.h"
#include "zemRunningCallback.h"
#include "zemSetupWindowDriver.h"
#include "zemTestSupport.h"

// Named: the helpers share a unit with other files' unnamed ones.
namespace zemSheetStoreTest
{
constexpr uint32_t TAG_CCAL = zemMakeTag("CCAL");
const char kKept[] = "kept = 1\n";

// Every right; the upload's choice of a unit is declined, so nothing is sent.
class RoadHost : public zemRunningCallback
{
public:
    RoadHost() { rights = 0xFFFFFFFFu; }
    bool SelectConnection(wxWindow*, zemUnit*) override
    {
        ++connectionsAsked;
        return false;
    }
    int connectionsAsked = 0;
};

// What a store leaves: the block's program, covered cells, ids and cells,
// and the engine's errors as "name: message".
struct Stored
{
    wxString script;
    std::vector<uint16_t> usedCells;
    std::vector<uint32_t> ids; // number << 16 | element, then the use count
    std::vector<wxString> cells;
    std::vector<wxString> errors;
};

std::vector<uint32_t> IdsOf(const std::vector<zemCustomCalcEmuId>& ids)
{
    std::vector<uint32_t> out;
    for (const zemCustomCalcEmuId& id : ids)
    {
        out.push_back(uint32_t(id.idNumber) << 16 | id.element);
        out.push_back(id.referenceCount);
    }
    return out;
}

std::vector<wxString> CellsOf(const std::vector<zemCustomCalcCell>& cells)
{
    std::vector<wxString> out;
    for (const zemCustomCalcCell& cell : cells)
        out.push_back(wxString::Format("%d,%d,%u:", cell.row, cell.column, cell.kind) + cell.text);
    return out;
}

std::vector<wxString> ErrorsOf(const zemCustomCalcTestMode& engine)
{
    std::vector<wxString> out;
    for (const zemCustomCalcTestMode::CellError& error : engine.GetCellErrors())
        out.push_back(error.cellName + ": " + error.message);
    return out;
}

Stored Read(const zemCustomCalcBlock& block, const zemCustomCalcTestMode& engine)
{
    return {block.script, block.usedCells, IdsOf(block.emuIds), CellsOf(block.cells), ErrorsOf(engine)};
}

// The sheet compiled as the page's store does it, off any page: loaded into
// a sheet of its own, both checks, the compile, the program the block keeps
// and its load. A sheet in error keeps its block and gives its errors.
Stored CompiledOffThePage(zemFlowComputer* unit, const zemCustomCalcBlock& source)
{
    std::unique_ptr<zemCustomCalcBlock> block(
        dynamic_cast<zemCustomCalcBlock*>(unit->GetSetupData()->CreateBlock(TAG_CCAL)));
    block->name = source.name;
    block->cells = source.cells;
    block->script = source.script;
    block->usedCells = source.usedCells;
    block->emuIds = source.emuIds;
    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode engine(&sheet);
    zemCustomCalcValidation validation(&engine);
    zemCustomCalcEmuData emu(&engine);
    engine.SetUnit(unit);
    engine.SetValidation(&validation);
    engine.SetEmuData(&emu);
    validation.SetUnit(unit);
    zemCustomCalcViewState view;
    zemCustomCalcLoadSheet(*block, sheet, &engine, view);
    std::vector<zemCustomCalcCell*> cells;
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        cells.push_back(&sheet.GetUsedCell(i));
    Stored out;
    engine.ClearCellErrors();
    engine.SetCodeStale(true);
    if (!engine.ValidateCells(cells) || !engine.CheckCellReferences(cells))
    {
        out = Read(source, engine);
        return out;
    }
    engine.CompileAllCells();
    engine.RegenerateCellCode();
    engine.UpdateAlarmStates();
    sheet.SetEmulationMode(true);
    wxString script;
    engine.BuildStoredScript(script);
    EXPECT_TRUE(engine.CheckScript(script));
    sheet.SetEmulationMode(false);
    out.script = script;
    for (const zemCustomCalcCell& compiled : engine.GetCompiledCells())
        out.usedCells.push_back(uint16_t(sheet.GetUsedIndex(sheet.GetCell(compiled.row, compiled.column)) & 0xFFFF));
    out.ids = IdsOf(engine.EmulatedIds());
    out.cells = CellsOf(source.cells);
    out.errors = ErrorsOf(engine);
    return out;
}

// A sheet of `rows` rows of `columns` cells: a number, then formulas that
// read an id and the cell on their left; `bad` puts a formula in error at
// the end of the first row.
std::vector<zemCustomCalcCell> SheetCells(int rows, int columns, bool bad)
{
    std::vector<zemCustomCalcCell> cells;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            cells.push_back(column == 0 ? zemNumberCell(uint16_t(row), 0, wxString::Format("%d", row))
                                        : zemInputFormulaCell(uint16_t(row), uint16_t(column),
                                                              "=GETIDVAL(id_tpv_cycle_time)*2+" +
                                                                  zemCustomCalcTestMode::CellName(row, column - 1)));
    if (bad)
        cells.push_back(zemInputFormulaCell(0, uint16_t(columns), "=A1*"));
    return cells;
}

// The work from which the page checks on a worker, while it lives.
class WorkerWork
{
public:
    explicit WorkerWork(size_t work) { zemCustomCalcSetupPage::SetCheckWorkerWork(work); }
    ~WorkerWork() { zemCustomCalcSetupPage::SetCheckWorkerWork(0); }
    WorkerWork(const WorkerWork&) = delete;
    WorkerWork& operator=(const WorkerWork&) = delete;
};

// The sheet as the grid and its engine hold it: each record's position,
// text, status and compiled place, then the compiled list's size, the
// emulated ids and the errors.
std::vector<wxString> SheetHeld(zemCustomCalcSetupPage& page)
{
    std::vector<wxString> out;
    const zemCustomCalcSheet& sheet = page.GetSheetModel();
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
    {
        const zemCustomCalcCell& cell = sheet.GetUsedCell(i);
        out.push_back(wxString::Format("%d,%d,%u,%d,%u:", cell.row, cell.column, cell.status, int(cell.inCompiledList),
                                       cell.compiledIndex) +
                      cell.text);
    }
    zemCustomCalcTestMode& engine = page.GetEngine();
    out.push_back(wxString::Format("compiled %zu", engine.GetCompiledCells().size()));
    for (uint32_t id : IdsOf(engine.EmulatedIds()))
        out.push_back(wxString::Format("id %u", id));
    for (const wxString& error : ErrorsOf(engine))
        out.push_back(error);
    return out;
}

// The roads that store the shown sheet, from the setup window on the sheet
// page; each says whether the user stayed on the page.
struct Road
{
    const char* how;
    std::function<bool(zemFlowComputerSetupWnd&, zemCustomCalcSetupPage&)> store;
};
std::vector<Road> Roads()
{
    return {
        {"switch sheet",
         [](zemFlowComputerSetupWnd&, zemCustomCalcSetupPage& page) {
             page.GetSelector()->SetSelection(1);
             wxCommandEvent chosen(wxEVT_COMBOBOX, zemCustomCalcSetupPage::ID_SELECTOR);
             page.GetEventHandler()->ProcessEvent(chosen);
             return page.GetCurrentIndex() == 0;
         }},
        {"leave page",
         [](zemFlowComputerSetupWnd& w, zemCustomCalcSetupPage&) {
             return !zemSetupWindowDriver::ClickTab(w.GetNotebook(), "General");
         }},
        {"close setup window", [](zemFlowComputerSetupWnd& w, zemCustomCalcSetupPage&) { return !w.ConfirmDiscard(); }},
        {"Upload",
         [](zemFlowComputerSetupWnd& w, zemCustomCalcSetupPage&) {
             wxCommandEvent none;
             w.Upload(none);
             return dynamic_cast<zemCustomCalc*>(w.GetCurrentPage()) != nullptr;
         }},
        {"Save",
         [](zemFlowComputerSetupWnd& w, zemCustomCalcSetupPage&) {
             zemDialogAnswer<wxFileDialog> saveAs([](wxFileDialog&) { return wxID_CANCEL; });
             wxCommandEvent none;
             w.SaveAs(none);
             return dynamic_cast<zemCustomCalc*>(w.GetCurrentPage()) != nullptr;
         }},
    };
}

class zemCustomCalcSheetStoreTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        zemRegisterCustomCalcPageFactories();
        frame = new wxFrame(nullptr, wxID_ANY, "store", wxPoint(0, 0), wxSize(900, 600));
        previous = zemSetMessageHandler([this](const wxString& message, const wxString&, long style) {
            messages.push_back(message);
            return (style & wxYES_NO) ? wxNO : wxOK;
        });
    }
    void TearDown() override
    {
        zemSetMessageHandler(previous);
        if (window)
            window->Destroy();
        if (frame)
            frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    zemSetupData* Held() { return unit.Get()->GetSetupData(); }
    // The setup window on the Custom Calculations tab, its first sheet shown.
    zemCustomCalcSetupPage* OpenWindow()
    {
        window = new zemFlowComputerSetupWnd(unit.Get(), zemSetupTabWnd::MODE_OFFLINE, frame);
        window->SetSize(frame->GetClientSize());
        if (!zemSetupWindowDriver::ClickTab(window->GetNotebook(), "Custom Calculations"))
            return nullptr;
        auto* calc = dynamic_cast<zemCustomCalc*>(window->GetCurrentPage());
        zemCustomCalcSetupPage* page = calc ? calc->GetSheetPage() : nullptr;
        for (int i = 0; page && i < 400 && page->IsOpeningPending(); ++i)
        {
            wxMilliSleep(5);
            wxYield();
        }
        zemSetupWindowDriver::Settle();
        return page && page->IsSheetShown() ? page : nullptr;
    }
    void CloseWindow()
    {
        window->Destroy();
        window = nullptr;
        wxTheApp->ProcessIdle();
    }

    zemCalcTestUnit unit;
    wxFrame* frame = nullptr;
    zemFlowComputerSetupWnd* window = nullptr;
    zemMessageHandler previous;
    std::vector<wxString> messages;
};

TEST_F(zemCustomCalcSheetStoreTest, EveryRoad_StoresWhatTheSheetCompiledOffThePageGives)
{
    RoadHost host;
    zemScopedMainCallback installed(&host);
    // The large sheet is checked on a worker, the small one here.
    WorkerWork work(1000);
    const struct
    {
        const char* sheet;
        int rows;
        int columns;
        bool bad;
        bool onWorker;
    } sheets[] = {
        {"small", 1, 4, false, false},
        {"small in error", 1, 4, true, false},
        {"large", 60, 20, false, true},
        {"large in error", 60, 20, true, true},
    };
    zemCustomCalcBlock* sheet = zemAddSheet(*unit.Get(), "Sheet", {}, kKept);
    ASSERT_NE(nullptr, sheet);
    ASSERT_NE(nullptr, zemAddSheet(*unit.Get(), "Other", {}, wxString()));
    for (const auto& s : sheets)
        for (const Road& road : Roads())
        {
            SCOPED_TRACE(std::string(s.sheet) + ", " + road.how);
            // The same two sheets each time, as a read of the setup leaves them.
            sheet->cells = SheetCells(s.rows, s.columns, s.bad);
            sheet->script = kKept;
            sheet->usedCells.clear();
            sheet->emuIds.clear();
            sheet->emuAlarms.clear();
            sheet->undoHistory.clear();
            sheet->undoPosition = -1;
            zemCustomCalcSetupPage* page = OpenWindow();
            ASSERT_NE(nullptr, page);
            // The block as the page loaded it: the window's first look at
            // the setup lists the ids its formulas name.
            const Stored expected = CompiledOffThePage(unit.Get(), *sheet);
            ASSERT_EQ(s.bad, expected.script == kKept);
            messages.clear();
            host.connectionsAsked = 0;
            host.titles.clear();

            const bool stayed = road.store(*window, *page);
            zemSetupWindowDriver::Settle();
            if (s.bad)
            {
                EXPECT_TRUE(stayed) << "a sheet in error keeps the user on it";
                EXPECT_EQ(0, page->GetCurrentIndex());
            }
            // A page left is gone with its engine: its errors were none.
            zemCustomCalcTestMode none;
            const Stored got = Read(*sheet, stayed ? page->GetEngine() : none);
            EXPECT_EQ(expected.script, got.script);
            EXPECT_EQ(expected.usedCells, got.usedCells);
            EXPECT_EQ(expected.ids, got.ids);
            EXPECT_EQ(expected.cells, got.cells);
            EXPECT_EQ(expected.errors, got.errors);
            // The switch stores alone; the setup window's roads check the
            // page first and, when it passed, store it.
            const bool switched = std::string(road.how) == "switch sheet";
            const size_t runs = !s.onWorker ? 0 : switched || s.bad ? 1 : 2;
            EXPECT_EQ(runs, host.titles.size()) << "checks under the progress window";
            const bool upload = std::string(road.how) == "Upload";
            EXPECT_EQ(upload && !s.bad ? 1 : 0, host.connectionsAsked) << "only a stored sheet goes on to the unit";
            if (upload && s.bad)
                EXPECT_EQ(1u, messages.size()) << "the upload says it sent nothing";
            CloseWindow();
        }
}
// The user's Abort of the check on every road: the progress window says
// "Aborted!" once and nothing else, no box follows, the road does not go
// on, and the sheet, its engine and its block are as they were.
TEST_F(zemCustomCalcSheetStoreTest, EveryRoad_AnAbortedCheckLeavesEverythingAsItWas)
{
    RoadHost host;
    host.cancelFirst = true;
    zemScopedMainCallback installed(&host);
    WorkerWork work(1000);
    zemCustomCalcBlock* sheet = zemAddSheet(*unit.Get(), "Sheet", SheetCells(60, 20, false), kKept);
    ASSERT_NE(nullptr, sheet);
    sheet->usedCells = {3};
    ASSERT_NE(nullptr, zemAddSheet(*unit.Get(), "Other", {}, wxString()));
    for (const Road& road : Roads())
    {
        SCOPED_TRACE(road.how);
        zemCustomCalcSetupPage* page = OpenWindow();
        ASSERT_NE(nullptr, page);
        const Stored block = Read(*sheet, page->GetEngine());
        const std::vector<wxString> held = SheetHeld(*page);
        zemPage* shown = window->GetCurrentPage();
        messages.clear();
        host.titles.clear();
        host.connectionsAsked = 0;

        EXPECT_TRUE(road.store(*window, *page)) << "the road does not go on";
        zemSetupWindowDriver::Settle();
        ASSERT_EQ(1u, host.titles.size()) << "one progress window, which the Abort ends";
        EXPECT_TRUE(host.AbortedOnce()) << host.Dump();
        EXPECT_TRUE(messages.empty()) << messages[0].utf8_string();
        EXPECT_EQ(0, host.connectionsAsked);
        EXPECT_EQ(shown, window->GetCurrentPage());
        EXPECT_EQ(0, page->GetCurrentIndex());
        EXPECT_EQ(0, page->GetSelector()->GetSelection());
        EXPECT_TRUE(page->IsSheetShown());
        EXPECT_TRUE(page->CheckAborted());
        EXPECT_EQ(held, SheetHeld(*page)) << "the grid and its engine as they were";
        const Stored after = Read(*sheet, page->GetEngine());
        EXPECT_EQ(block.script, after.script) << "the block as it was";
        EXPECT_EQ(block.usedCells, after.usedCells);
        EXPECT_EQ(block.ids, after.ids);
        EXPECT_EQ(block.cells, after.cells);
        CloseWindow();
    }
}
} // namespace zemSheetStoreTest
