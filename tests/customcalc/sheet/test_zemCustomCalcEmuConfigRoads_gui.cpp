// The emulation window's views of one emulated log and one emulated buffer
// while the sheet's roads add emulated logs and buffers to the engine's
// lists or take them out of the middle: the real sheet page over a unit the
// real plug-in makes, each road taken as the user takes it.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/utils.h>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcEmuConfig.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcGridCommands.h"
#include "customcalc/sheet/zemCustomCalcLogSelectDlg.h"
#include "customcalc/sheet/zemCustomCalcLogSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcPageReferenceCheck.h"
#include "customcalc/sheet/zemCustomCalcRWBufSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcRWSelectDlg.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/sheet/zemGTabBase.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemLogTree.h"
#include "zemCalcEmuTime.h"
#include "zemCalcSheetCells.h"
#include "zemCalcTestUnit.h"
#include "zemDialogAnswer.h"
#include "zemSheetPageDriver.h"
#include "zemTestSupport.h"

namespace
{
using namespace zemSheetPageDriver;

const char* const HOURLY = "Hourly Log";
const char* const DAILY = "Daily Log";
const char* const BATCH = "Batch";
const char* const METER = "Meter";

enum class View
{
    Records, // "Log Data", "View Generated Log Data"
    Buffer,  // "R/W Buffers"
};

// The roads below reach the fixture through a reference to it.
class EmuConfigRoadsTest : public testing::Test
{
public:
    void SetUp() override { ZEM_REQUIRE_GUI(); }
    void TearDown() override { Close(); }

    // A sheet reading "Hourly Log" at A11 and buffer "Batch" at F1, in
    // emulation mode, the emulation window open; the setup also holds
    // "Daily Log" and buffer "Meter".
    void Open()
    {
        unit.reset(new zemCalcTestUnit);
        zemSetupData* setup = unit->Get()->GetSetupData();
        const std::vector<zemIdType*> logged = zemLogTwoIds(*unit->Get(), HOURLY, DAILY);
        ASSERT_EQ(2u, logged.size());
        dailyId = logged[1];
        for (zemSetupBlock* old : setup->FindBlocks({zemMakeTag("RWBF")}))
        {
            setup->RemoveBlock(old);
            delete old;
        }
        ASSERT_NE(nullptr, zemAddSetupBuffer(*setup, BATCH, 0, 4, {"A", "B"}));
        ASSERT_NE(nullptr, zemAddSetupBuffer(*setup, METER, 1, 3, {"C"}));

        zemCustomCalcBlock* sheet = zemAddSheet(*unit->Get(), "Roads", {zemNumberCell(0, 0, "1")}, wxString());
        ASSERT_NE(nullptr, sheet);
        sheet->emuTimeDate = zemEmuTime(26, 6, 15, 12);
        zemCustomCalcLogBlock hourly;
        hourly.name = HOURLY;
        hourly.anchorRow = 10;
        hourly.recordCount = 2;
        hourly.ids = {0};
        hourly.rows = 3;
        hourly.columns = 2;
        sheet->logBlocks.push_back(hourly);
        zemCustomCalcRWBufBlock batch;
        batch.name = BATCH;
        batch.bufferNumber = 0;
        batch.anchorColumn = 5;
        batch.rowCount = 4;
        batch.columnList = {0, 1};
        sheet->rwBufBlocks.push_back(batch);
        // Their access cells, as placing them writes them.
        zemCustomCalcSheet scratch;
        zemCustomCalcBlocks layout(scratch, unit->Get());
        for (const zemCustomCalcCell& cell : layout.LayoutLogBlock(hourly, 0, layout.FindLogSetup(HOURLY)))
            sheet->cells.push_back(cell);
        for (const zemCustomCalcCell& cell : layout.LayoutRWBufBlock(batch, 0, layout.FindBufferSetup(0)))
            sheet->cells.push_back(cell);

        previous = zemSetMessageHandler([](const wxString&, const wxString&, long) { return wxOK; });
        frame = new wxFrame(nullptr, wxID_ANY, "roads", wxPoint(0, 0), wxSize(1100, 750));
        calc = BuildPage<zemCustomCalc>(unit->Get(), frame);
        ASSERT_NE(nullptr, calc);
        frame->Show();
        page = calc->GetSheetPage();
        ASSERT_NE(nullptr, page);
        WaitOpened(page);
        ASSERT_TRUE(page->IsSheetShown());
        grid = page->GetGrid();
        ToggleEmulation(page, true);
        ASSERT_TRUE(page->IsEmulationMode());
        Click(page, zemCustomCalcSetupPage::ID_CONFIG);
        for (wxWindow* top : wxTopLevelWindows)
            if (top->GetParent() == page && static_cast<wxTopLevelWindow*>(top)->GetTitle().StartsWith("Emulation"))
                config = static_cast<zemCustomCalcEmuConfig*>(top);
        ASSERT_NE(nullptr, config);
    }
    void Close()
    {
        zemSetMessageHandler(previous);
        if (calc)
            calc->DestroyPage();
        if (frame)
            frame->Destroy();
        if (wxTheApp)
            wxTheApp->ProcessIdle();
        calc = nullptr;
        frame = nullptr;
        page = nullptr;
        config = nullptr;
    }

    std::vector<zemCustomCalcEmuLog>& Logs() { return page->GetEngine().EmulatedLogs(); }
    std::vector<zemCustomCalcEmuRWBuffer>& Buffers() { return page->GetEngine().EmulatedRWBuffers(); }

    // The lists as a stored sheet reads them back: only what a block on
    // the sheet reads, each list just as long as it is.
    void KeepOnlyUsed()
    {
        zemCustomCalcSheet& sheet = page->GetSheetModel();
        std::vector<zemCustomCalcEmuLog> logs;
        for (const zemCustomCalcEmuLog& log : Logs())
            if (std::any_of(sheet.LogBlocks().begin(), sheet.LogBlocks().end(),
                            [&](const zemCustomCalcLogBlock& b) { return !b.deleted && b.name == log.logSetupName; }))
                logs.push_back(log);
        Logs().swap(logs);
        std::vector<zemCustomCalcEmuRWBuffer> buffers;
        for (const zemCustomCalcEmuRWBuffer& buffer : Buffers())
            if (std::any_of(
                    sheet.RWBufBlocks().begin(), sheet.RWBufBlocks().end(),
                    [&](const zemCustomCalcRWBufBlock& b) { return !b.deleted && b.name == buffer.bufferName; }))
                buffers.push_back(buffer);
        Buffers().swap(buffers);
    }

    static void Choose(wxWindow* within, int id, const wxString& entry)
    {
        auto* choice = dynamic_cast<wxChoice*>(within->FindWindow(id));
        ASSERT_NE(nullptr, choice);
        ASSERT_NE(wxNOT_FOUND, choice->FindString(entry)) << entry;
        choice->SetStringSelection(entry);
        wxCommandEvent chosen(wxEVT_CHOICE, id);
        chosen.SetEventObject(choice);
        chosen.SetInt(choice->GetSelection());
        choice->GetEventHandler()->ProcessEvent(chosen);
    }
    // The window on the view, showing that log or buffer.
    void ShowView(View view, const wxString& shown)
    {
        if (view == View::Records)
        {
            Click(config, zemCustomCalcEmuConfig::ID_LOG_DATA);
            Choose(config, zemCustomCalcEmuConfig::ID_LOG_CHOICE, shown);
            Click(config, zemCustomCalcEmuConfig::ID_LOG_VIEW);
            ASSERT_TRUE(config->IsRecordsView());
        }
        else
        {
            Click(config, zemCustomCalcEmuConfig::ID_RW_BUFFERS);
            Choose(config, zemCustomCalcEmuConfig::ID_RW_CHOICE, shown);
        }
    }
    // What the view reads, found by address among the engine's records, so
    // that a view left holding a record the list freed or moved is told
    // without reading it.
    std::string Reads(View view)
    {
        if (view == View::Records)
        {
            const zemCustomCalcEmuLog* log = config->GetRecordList() ? config->GetRecordList()->GetLog() : nullptr;
            if (!log)
                return "nothing";
            for (const zemCustomCalcEmuLog& held : Logs())
                if (&held == log)
                    return held.logSetupName.utf8_string();
            return "a log no longer in the list";
        }
        auto* table = config->GetGrid() ? dynamic_cast<zemGTabBase*>(config->GetGrid()->GetTable()) : nullptr;
        const zemCustomCalcEmuRWBuffer* buffer = table ? table->GetBuffer() : nullptr;
        if (!buffer)
            return "nothing";
        for (const zemCustomCalcEmuRWBuffer& held : Buffers())
            if (&held == buffer)
                return held.bufferName.utf8_string();
        return "a buffer no longer in the list";
    }

    // The tree's drag of the Daily log's column onto a cell, set up as the
    // dialog offers it.
    void DropDaily(int row, int column)
    {
        zemDialogAnswer<zemCustomCalcLogSetupDlg> setupDialog(
            [](zemCustomCalcLogSetupDlg& d) { return d.ValidateAndStore() ? wxID_OK : wxID_CANCEL; });
        zemLogTree* tree = calc->GetLogTree();
        const wxTreeItemId item = LogRow(tree, tree->GetRootItem(), DAILY, dailyId);
        ASSERT_TRUE(item.IsOk());
        tree->SelectItem(item);
        Drag(tree, grid, row, column);
        ASSERT_EQ(1u, setupDialog.titles.size());
    }
    void Select(int row, int column, int lastRow, int lastColumn)
    {
        grid->ClearSelection();
        grid->SetGridCursor(row, column);
        grid->SelectBlock(row, column, lastRow, lastColumn);
        grid->UpdateSelectedCells();
    }
    // "Edit RW Buffer" on F1, the block made one of that buffer.
    void EditBatchBlockTo(const wxString& buffer)
    {
        zemDialogAnswer<zemCustomCalcRWBufSetupDlg> edit([&](zemCustomCalcRWBufSetupDlg& d) {
            wxChoice* choice = d.GetBufferChoice();
            for (unsigned i = 0; i < choice->GetCount(); ++i)
                if (choice->GetString(i).EndsWith(buffer))
                    choice->SetSelection(int(i));
            wxCommandEvent chosen(wxEVT_CHOICE, d.GetBufferChoice()->GetId());
            chosen.SetEventObject(d.GetBufferChoice());
            chosen.SetInt(d.GetBufferChoice()->GetSelection());
            d.GetBufferChoice()->GetEventHandler()->ProcessEvent(chosen);
            return d.ValidateAndStore() ? wxID_OK : wxID_CANCEL;
        });
        grid->SetGridCursor(0, 5);
        ChooseFromCellMenu(grid, 0, 5, "Edit RW Buffer");
        ASSERT_EQ(1u, edit.titles.size());
    }
    void RunReferenceCheck()
    {
        zemDialogAnswer<zemCustomCalcLogSelectDlg> logs([](zemCustomCalcLogSelectDlg& d) {
            d.GetChoice()->SetSelection(0); // "Delete Log Reference"
            return wxID_OK;
        });
        zemDialogAnswer<zemCustomCalcRWSelectDlg> buffers([](zemCustomCalcRWSelectDlg& d) {
            d.GetChoice()->SetSelection(0); // delete it
            return wxID_OK;
        });
        zemCustomCalcRunReferenceCheck(*page);
        wxTheApp->ProcessPendingEvents();
    }
    // The log or buffer definition of that name taken out of the setup.
    void RemoveFromSetup(uint32_t tag, const wxString& name)
    {
        zemSetupData* setup = unit->Get()->GetSetupData();
        for (zemSetupBlock* block : setup->FindBlocks({tag}))
        {
            auto* log = dynamic_cast<zemLogBlock*>(block);
            auto* buffer = dynamic_cast<zemBuffersBlock*>(block);
            if ((log && log->setupName == name) || (buffer && buffer->GetBufferName() == name))
            {
                setup->RemoveBlock(block);
                delete block;
                return;
            }
        }
        ADD_FAILURE() << "no definition " << name;
    }

    std::unique_ptr<zemCalcTestUnit> unit;
    zemIdType* dailyId = nullptr;
    zemMessageHandler previous;
    wxFrame* frame = nullptr;
    zemCustomCalc* calc = nullptr;
    zemCustomCalcSetupPage* page = nullptr;
    zemCustomCalcGrid* grid = nullptr;
    zemCustomCalcEmuConfig* config = nullptr;
};
} // namespace

// Every road that adds emulated logs or buffers, or takes them out of the
// middle of their list, against the window's two views of one of them: the
// view keeps reading the log or buffer it showed while the sheet's blocks
// read it; once none does, its choice is filled again on its first entry.
TEST_F(EmuConfigRoadsTest, EveryRoadThatChangesTheLists_TheViewsReadWhatTheyShowed)
{
    struct Road
    {
        const char* name;
        View view;
        wxString shown;
        std::function<void(EmuConfigRoadsTest&)> before; // the state the road starts from
        std::function<void(EmuConfigRoadsTest&)> road;
        std::string reads;
    };
    auto nothing = [](EmuConfigRoadsTest&) {};
    auto dropDaily = [](EmuConfigRoadsTest& t) { t.DropDaily(20, 0); };
    auto copyAndClearDaily = [](EmuConfigRoadsTest& t) {
        t.DropDaily(20, 0);
        t.Select(20, 0, 20, 1);
        t.grid->GetCommands()->CopySelection(*t.grid, false);
        t.grid->GetCommands()->ClearCells(*t.grid, 1);
        t.KeepOnlyUsed();
    };
    auto clearDaily = [](EmuConfigRoadsTest& t) {
        t.DropDaily(20, 0);
        t.Select(20, 0, 20, 1);
        t.grid->GetCommands()->ClearCells(*t.grid, 1);
        t.KeepOnlyUsed();
    };
    auto dropDailyUndone = [](EmuConfigRoadsTest& t) {
        t.DropDaily(20, 0);
        t.grid->GetCommands()->Undo(*t.grid);
        t.KeepOnlyUsed();
    };
    auto paste = [](EmuConfigRoadsTest& t) {
        t.Select(30, 0, 30, 0);
        t.grid->GetCommands()->PasteCells(*t.grid, true, false);
    };
    auto undo = [](EmuConfigRoadsTest& t) { t.grid->GetCommands()->Undo(*t.grid); };
    auto redo = [](EmuConfigRoadsTest& t) { t.grid->GetCommands()->Redo(*t.grid); };
    auto batchMadeMeter = [](EmuConfigRoadsTest& t) {
        t.EditBatchBlockTo(METER);
        t.KeepOnlyUsed();
    };
    auto editToMeter = [](EmuConfigRoadsTest& t) { t.EditBatchBlockTo(METER); };
    auto insertBuffer = [](EmuConfigRoadsTest& t) {
        zemDialogAnswer<zemCustomCalcRWBufSetupDlg> insert(
            [](zemCustomCalcRWBufSetupDlg& d) { return d.ValidateAndStore() ? wxID_OK : wxID_CANCEL; });
        t.grid->SetGridCursor(0, 12);
        ChooseFromCellMenu(t.grid, 0, 12, "Insert RW Buffer");
        ASSERT_EQ(1u, insert.titles.size());
    };
    auto hourlyGone = [](EmuConfigRoadsTest& t) {
        t.DropDaily(20, 0);
        t.RemoveFromSetup(zemMakeTag("LOGS"), HOURLY);
    };
    auto batchGone = [](EmuConfigRoadsTest& t) {
        t.EditBatchBlockTo(METER);
        t.RemoveFromSetup(zemMakeTag("RWBF"), BATCH);
    };
    auto check = [](EmuConfigRoadsTest& t) { t.RunReferenceCheck(); };

    const Road roads[] = {
        {"drop of a second log's column", View::Records, HOURLY, nothing, dropDaily, HOURLY},
        {"drop of a second log's column", View::Buffer, BATCH, nothing, dropDaily, BATCH},
        {"paste of a block of a log not emulated", View::Records, HOURLY, copyAndClearDaily, paste, HOURLY},
        {"paste of a block of a log not emulated", View::Buffer, BATCH, copyAndClearDaily, paste, BATCH},
        {"undo of a block's deletion", View::Records, HOURLY, clearDaily, undo, HOURLY},
        {"undo of a block's deletion", View::Buffer, BATCH, clearDaily, undo, BATCH},
        {"redo of a block's drop", View::Records, HOURLY, dropDailyUndone, redo, HOURLY},
        {"redo of a block's drop", View::Buffer, BATCH, dropDailyUndone, redo, BATCH},
        {"Edit RW Buffer to a buffer not emulated", View::Records, HOURLY, nothing, editToMeter, HOURLY},
        // No block reads Batch any more: the choice offers Meter alone.
        {"Edit RW Buffer to a buffer not emulated", View::Buffer, BATCH, nothing, editToMeter, METER},
        {"Insert RW Buffer of a buffer not emulated", View::Records, HOURLY, batchMadeMeter, insertBuffer, HOURLY},
        {"Insert RW Buffer of a buffer not emulated", View::Buffer, METER, batchMadeMeter, insertBuffer, METER},
        {"reference check: the log before it deleted", View::Records, DAILY, hourlyGone, check, DAILY},
        {"reference check: the log before it deleted", View::Buffer, BATCH, hourlyGone, check, BATCH},
        {"reference check: the buffer before it deleted", View::Records, HOURLY, batchGone, check, HOURLY},
        {"reference check: the buffer before it deleted", View::Buffer, METER, batchGone, check, METER},
        // Hourly's block goes: the choice offers Daily alone.
        {"reference check: the log shown deleted", View::Records, HOURLY, hourlyGone, check, DAILY},
    };
    for (const Road& r : roads)
    {
        SCOPED_TRACE(wxString::Format("%s, %s view", r.name, r.view == View::Records ? "records" : "buffer"));
        Open();
        if (HasFatalFailure())
            return;
        r.before(*this);
        ShowView(r.view, r.shown);
        ASSERT_EQ(r.shown.utf8_string(), Reads(r.view)) << "before the road";
        // Hidden, the window paints nothing of what its views hold while the
        // road runs; they are read by address after it.
        config->Hide();
        r.road(*this);
        EXPECT_EQ(r.reads, Reads(r.view));
        Close();
    }
}

// Regression: with the window open on "View Generated Log Data", the drop of
// a second log's column added an emulated log and the next paint of the
// records read the freed list (heap-use-after-free); the R/W buffer grid did
// the same after "Edit RW Buffer" made the block one of another buffer.
TEST_F(EmuConfigRoadsTest, ShownViews_PaintWhatTheyShowedAfterTheListsGrew)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    Click(config, zemCustomCalcEmuConfig::ID_GENERATE); // a day of records
    ShowView(View::Records, HOURLY);
    zemFastBigListCtrl* records = config->GetRecordList();
    ASSERT_NE(nullptr, records);
    const long count = records->GetItemCount();
    ASSERT_GT(count, 0);
    const wxString first = records->OnGetItemText(0, 0);
    DropDaily(20, 0);
    ASSERT_EQ(2u, Logs().size());
    // The choice now offers Daily too: the view is made again on Hourly.
    records = config->GetRecordList();
    ASSERT_NE(nullptr, records);
    config->Refresh();
    zemSetupWindowDriver::Settle();
    EXPECT_EQ(first, records->OnGetItemText(0, 0));
    EXPECT_EQ(count, records->GetItemCount());
    ASSERT_NE(nullptr, records->GetLog());
    EXPECT_EQ(HOURLY, records->GetLog()->logSetupName);

    ShowView(View::Buffer, BATCH);
    wxGrid* buffer = config->GetGrid();
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ("0: A", buffer->GetColLabelValue(0));
    // Read by no block any more, Batch leaves the choice, and Meter's grid
    // is shown in a view made again.
    EditBatchBlockTo(METER);
    buffer = config->GetGrid();
    ASSERT_NE(nullptr, buffer);
    config->Refresh();
    zemSetupWindowDriver::Settle();
    EXPECT_EQ("0: C", buffer->GetColLabelValue(0)) << "Meter's grid";
    EXPECT_EQ(3, buffer->GetTable()->GetNumberRows());
}
