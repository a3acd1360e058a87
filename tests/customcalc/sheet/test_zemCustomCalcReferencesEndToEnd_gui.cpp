// The real program with the real plug-in against the simulated unit over
// TCP: the unit's sheet names a log setup that is gone and shows an RW
// buffer past its rows. Opening the Custom Calculations tab asks about both
// blocks and repairs them; the repaired sheet goes up to the unit, and the
// next read of the setup finds nothing to ask about.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "../../ui/zemDialogAnswer.h"
#include "../../ui/zemSetupWindowDriver.h"
#include "../../views/zemProgramFixture.h"
#include "zemSheetPageDriver.h"
#include "common/zemProgressWindow.h"
#include "common/zemUserRights.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcLogSelectDlg.h"
#include "customcalc/sheet/zemCustomCalcLogSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcRWBufSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcRWSelectDlg.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "zemSimSheetReferences.h"
#include "zemTestProgram.h"

namespace
{
using namespace zemSetupWindowDriver;
using namespace zemSheetPageDriver;
namespace refs = zemSimSheetReferences;
constexpr unsigned int kRights = ZEM_RIGHT_CUSTOM_CALCULATIONS | ZEM_RIGHT_EDIT_SETUPS | ZEM_RIGHT_CONNECT;

// Every window that asks the user, in the order it came up: a message box
// by its text, any other dialog by its title; progress windows are left out.
// Answers nothing itself: made after the answers, it is asked before them.
class DialogJournal : public wxModalDialogHook
{
public:
    DialogJournal() { Register(); }
    ~DialogJournal() override { Unregister(); }
    std::vector<wxString> shown;
    std::string Text() const
    {
        std::string text;
        for (const wxString& s : shown)
            text += "[" + s.utf8_string() + "] ";
        return text;
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dynamic_cast<zemProgressWindow*>(dialog) || dynamic_cast<wxGenericProgressDialog*>(dialog))
            return wxID_NONE;
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        shown.push_back(box ? box->GetMessage() : dialog->GetTitle());
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// The first block of the list that is not marked deleted, or null.
template <class Block> const Block* LiveBlock(const std::vector<Block>& blocks, const wxString& name)
{
    for (const Block& block : blocks)
        if (!block.deleted && block.name == name)
            return &block;
    return nullptr;
}

// What a cancelled command must leave as it was.
struct SheetState
{
    std::vector<zemCustomCalcCell> cells;
    std::vector<zemCustomCalcLogBlock> logBlocks;
    std::vector<zemCustomCalcRWBufBlock> rwBufBlocks;
    size_t undoEntries = 0;
    int undoPosition = -1;

    explicit SheetState(zemCustomCalcSheet& sheet)
        : logBlocks(sheet.LogBlocks()), rwBufBlocks(sheet.RWBufBlocks()), undoEntries(sheet.GetUndoEntries().size()),
          undoPosition(sheet.GetUndoPosition())
    {
        for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
            cells.push_back(sheet.GetUsedCell(i));
    }
    bool operator==(const SheetState& o) const
    {
        return cells == o.cells && logBlocks == o.logBlocks && rwBufBlocks == o.rwBufBlocks &&
               undoEntries == o.undoEntries && undoPosition == o.undoPosition;
    }
};

template <class Block> size_t LiveCount(const std::vector<Block>& blocks)
{
    return size_t(std::count_if(blocks.begin(), blocks.end(), [](const Block& b) { return !b.deleted; }));
}

class zemCustomCalcReferencesEndToEnd : public zemProgramEndToEnd
{
protected:
    // Reads the setup the unit holds and opens the Custom Calculations tab.
    zemCustomCalcSetupPage* ReadAndOpen()
    {
        Press(static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page), zemID_OPS_READ_SETUP);
        setupWnd = SetupWindow(window);
        return setupWnd ? OpenSheetTab(setupWnd) : nullptr;
    }
    // Gives the page's reference-check timer its ticks until `done` holds.
    static void WaitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 600 && !done(); ++i)
        {
            wxMilliSleep(5);
            wxYield();
        }
        Settle();
    }
    // Types the cell's name into the cell name box and presses Enter: the cursor goes there.
    static void GoTo(zemCustomCalcSetupPage* page, const wxString& cell)
    {
        auto* name = static_cast<wxTextCtrl*>(page->FindWindow(zemCustomCalcSetupPage::ID_CELL_NAME));
        ASSERT_NE(nullptr, name);
        name->ChangeValue(cell);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, zemCustomCalcSetupPage::ID_CELL_NAME);
        enter.SetEventObject(name);
        name->GetEventHandler()->ProcessEvent(enter);
        Settle();
    }
    // The grid's menu command, as choosing its item does.
    static void Choose(zemCustomCalcGrid* grid, int id)
    {
        wxCommandEvent item(wxEVT_MENU, id);
        item.SetEventObject(grid);
        grid->GetEventHandler()->ProcessEvent(item);
        Settle();
    }
    // The sheet the unit holds now.
    std::unique_ptr<zemSetupData> Stored()
    {
        const std::vector<uint8_t> image = setup->StoredImage();
        auto data = std::make_unique<zemSetupData>(setupWnd->GetUnit());
        data->ReadTheSetup(image.data(), image.size(), false);
        return data;
    }

    zemConnectedDialog* window = nullptr;
    zemSetupTabWnd* setupWnd = nullptr;
};
} // namespace

TEST_F(zemCustomCalcReferencesEndToEnd, StaleBlocks_AskedRepairedUploadedAndNotAskedAgain)
{
    const std::vector<uint8_t> image = refs::Image();
    ASSERT_FALSE(image.empty());
    zemWriteTestUsers(dir.File("users.lst"), "admin", kRights);
    setup->StoreImage(image);
    window = StartAndConnect();
    ASSERT_NE(nullptr, window);

    std::vector<wxString> offered;
    zemDialogAnswer<zemCustomCalcLogSelectDlg> select([&](zemCustomCalcLogSelectDlg& d) {
        for (unsigned i = 0; i < d.GetChoice()->GetCount(); ++i)
            offered.push_back(d.GetChoice()->GetString(i));
        d.GetChoice()->SetStringSelection(refs::SECOND_LOG);
        return wxID_OK;
    });
    wxString logShown;
    zemDialogAnswer<zemCustomCalcLogSetupDlg> logSetup([&](zemCustomCalcLogSetupDlg& d) {
        logShown = d.GetLogRecordsField()->GetValue();
        return d.ValidateAndStore() ? wxID_OK : wxID_CANCEL;
    });
    wxString firstRow, rows;
    zemDialogAnswer<zemCustomCalcRWBufSetupDlg> rwSetup([&](zemCustomCalcRWBufSetupDlg& d) {
        firstRow = d.GetFirstRowField()->GetValue();
        rows = d.GetRowsField()->GetValue();
        return d.ValidateAndStore() ? wxID_OK : wxID_CANCEL;
    });
    zemDialogAnswer<zemCustomCalcRWSelectDlg> rwSelect([](zemCustomCalcRWSelectDlg&) { return wxID_OK; });
    DialogJournal journal;

    zemCustomCalcSetupPage* page = ReadAndOpen();
    ASSERT_NE(nullptr, page) << (Texts().empty() ? "" : Texts().back().utf8_string());
    WaitFor([&] { return !rwSetup.titles.empty(); });
    ASSERT_TRUE(page->IsSheetShown());

    // The missing log is asked about first, then the RW block is reported and set up again.
    const wxString modified = wxString::Format(
        "RW Buffer reference \"%s\" has been modified. The RW Buffer reference must be reconfigured.", refs::BUFFER);
    EXPECT_EQ((std::vector<wxString>{"Select Replacement Log setup...", "Log Data Block Configuration", modified,
                                     "RW Buffer Block Configuration"}),
              journal.shown)
        << journal.Text();
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ("Delete Log Reference", offered[0]);
    for (const char* log : {refs::FIRST_LOG, refs::SECOND_LOG})
        EXPECT_NE(offered.end(), std::find(offered.begin(), offered.end(), wxString(log))) << log;
    EXPECT_EQ(offered.end(), std::find(offered.begin(), offered.end(), wxString(refs::MISSING_LOG)));
    EXPECT_EQ("24", logShown) << "the dialog shows the chosen log's records";
    EXPECT_EQ(0, logSetup.refused);
    EXPECT_EQ("0", firstRow);
    EXPECT_EQ(wxString::Format("%u", refs::BUFFER_ROWS), rows);
    EXPECT_EQ(0, rwSetup.refused);
    EXPECT_TRUE(rwSelect.titles.empty()) << "the buffer is there: no missing-buffer question";

    // On the sheet: the replacement at the old anchor, the RW block inside its buffer.
    zemCustomCalcSheet& sheet = page->GetSheetModel();
    EXPECT_EQ(1u, LiveCount(sheet.LogBlocks()));
    const zemCustomCalcLogBlock* log = LiveBlock(sheet.LogBlocks(), refs::SECOND_LOG);
    ASSERT_NE(nullptr, log);
    EXPECT_EQ(1, log->anchorRow);
    EXPECT_EQ(1, log->anchorColumn);
    EXPECT_EQ(1u, LiveCount(sheet.RWBufBlocks()));
    const zemCustomCalcRWBufBlock* rw = LiveBlock(sheet.RWBufBlocks(), refs::BUFFER);
    ASSERT_NE(nullptr, rw);
    EXPECT_EQ(0u, rw->firstRow);
    EXPECT_EQ(refs::BUFFER_ROWS, rw->rowCount);
    EXPECT_EQ(-1, sheet.GetUndoPosition()) << "a repair cannot be undone";
    const zemCustomCalcCell* anchor = sheet.GetCell(1, 1);
    ASSERT_NE(nullptr, anchor);
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_LOG_DATA), anchor->kind);

    // Insert RW Buffer at A22, laid out vertically: the buffer's 15 rows across, its 4 columns down.
    zemCustomCalcGrid* grid = page->GetGrid();
    ASSERT_NE(nullptr, grid);
    wxString insertedRows;
    int rwDialogs = 0;
    zemDialogAnswer<zemCustomCalcRWBufSetupDlg> vertical([&](zemCustomCalcRWBufSetupDlg& d) {
        ++rwDialogs;
        insertedRows = d.GetRowsField()->GetValue();
        d.GetLayoutChoice()->SetSelection(1);
        wxCommandEvent chosen(wxEVT_CHOICE, zemCustomCalcRWBufSetupDlg::ID_LAYOUT);
        chosen.SetEventObject(d.GetLayoutChoice());
        chosen.SetInt(1);
        d.GetLayoutChoice()->GetEventHandler()->ProcessEvent(chosen);
        return d.ValidateAndStore() ? wxID_OK : wxID_CANCEL;
    });
    journal.shown.clear();
    GoTo(page, "A22");
    ASSERT_EQ(21, grid->GetGridCursorRow());
    ASSERT_EQ(0, grid->GetGridCursorCol());
    Choose(grid, zemCustomCalcGrid::ID_INSERT_RW_BUFFER);
    ASSERT_EQ(1, rwDialogs);
    EXPECT_EQ(wxString::Format("%u", refs::BUFFER_ROWS), insertedRows) << "a new block shows every row";
    ASSERT_EQ(2u, LiveCount(sheet.RWBufBlocks()));
    const zemCustomCalcRWBufBlock inserted = sheet.RWBufBlocks().back();
    EXPECT_EQ(21, inserted.anchorRow);
    EXPECT_EQ(0, inserted.anchorColumn);
    EXPECT_EQ(zemCustomCalcRWBufBlock::LAYOUT_VERTICAL, inserted.layout);
    EXPECT_EQ(refs::BUFFER_ROWS, inserted.rowCount);
    EXPECT_EQ(size_t(refs::BUFFER_COLUMNS), inserted.columnList.size());
    // Vertical: the index column and 4 buffer columns down, the header, index and 15 buffer rows across.
    const int lastRow = 21 + int(refs::BUFFER_COLUMNS), lastColumn = int(refs::BUFFER_ROWS) + 1;
    for (const std::pair<int, int>& at : {std::make_pair(21, 0), std::make_pair(lastRow, lastColumn)})
    {
        const zemCustomCalcCell* cell = sheet.GetCell(at.first, at.second);
        ASSERT_NE(nullptr, cell) << at.first << "," << at.second;
        EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_RW_BUFFER), cell->kind) << at.first << "," << at.second;
    }
    EXPECT_EQ(nullptr, sheet.GetCell(lastRow + 1, 0));
    EXPECT_EQ(nullptr, sheet.GetCell(21, lastColumn + 1));

    // Edit RW Buffer on it, the layout changed back in the dialog, then Cancel: nothing changes.
    const SheetState before(sheet);
    zemDialogAnswer<zemCustomCalcRWBufSetupDlg> cancelled([&](zemCustomCalcRWBufSetupDlg& d) {
        ++rwDialogs;
        EXPECT_EQ(1, d.GetLayoutChoice()->GetSelection()) << "the dialog opens on the block's own layout";
        d.GetLayoutChoice()->SetSelection(0);
        wxCommandEvent chosen(wxEVT_CHOICE, zemCustomCalcRWBufSetupDlg::ID_LAYOUT);
        chosen.SetEventObject(d.GetLayoutChoice());
        d.GetLayoutChoice()->GetEventHandler()->ProcessEvent(chosen);
        return wxID_CANCEL;
    });
    GoTo(page, "B23");
    Choose(grid, zemCustomCalcGrid::ID_EDIT_RW_BUFFER);
    EXPECT_EQ(2, rwDialogs);
    EXPECT_TRUE(before == SheetState(sheet)) << "Cancel leaves cells, blocks and undo history as they were";
    // The journal, older than the two answers, sees only what they did not answer.
    EXPECT_TRUE(journal.shown.empty()) << "nothing else is asked: " << journal.Text();

    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    {
        std::unique_ptr<zemSetupData> held = Stored();
        const std::vector<zemSetupBlock*> sheets = held->FindBlocks({zemMakeTag("CCAL")});
        ASSERT_EQ(1u, sheets.size());
        const auto* stored = static_cast<const zemCustomCalcBlock*>(sheets[0]);
        EXPECT_EQ(nullptr, LiveBlock(stored->logBlocks, refs::MISSING_LOG));
        const zemCustomCalcLogBlock* storedLog = LiveBlock(stored->logBlocks, refs::SECOND_LOG);
        ASSERT_NE(nullptr, storedLog);
        EXPECT_EQ(1, storedLog->anchorRow);
        const zemCustomCalcRWBufBlock* storedRW = LiveBlock(stored->rwBufBlocks, refs::BUFFER);
        ASSERT_NE(nullptr, storedRW);
        EXPECT_EQ(0u, storedRW->firstRow);
        EXPECT_EQ(refs::BUFFER_ROWS, storedRW->rowCount);
        const auto placed = std::find_if(stored->rwBufBlocks.begin(), stored->rwBufBlocks.end(),
                                         [](const zemCustomCalcRWBufBlock& b) {
                                             return !b.deleted && b.anchorRow == 21 && b.anchorColumn == 0;
                                         });
        ASSERT_NE(stored->rwBufBlocks.end(), placed);
        EXPECT_EQ(zemCustomCalcRWBufBlock::LAYOUT_VERTICAL, placed->layout);
    }

    // A new read of the unit: the stored blocks fit their setups, nothing is asked.
    Tool(window, zemID_TOOL_CLOSE_TAB);
    ASSERT_EQ(nullptr, SetupWindow(window));
    journal.shown.clear();
    page = ReadAndOpen();
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->IsSheetShown());
    // The check runs on the first ticks after the sheet is shown; give it several.
    for (int i = 0; i < 200; ++i)
    {
        wxMilliSleep(5);
        wxYield();
    }
    EXPECT_TRUE(journal.shown.empty()) << journal.Text();
    EXPECT_NE(nullptr, LiveBlock(page->GetSheetModel().LogBlocks(), refs::SECOND_LOG));
    EXPECT_NE(nullptr, LiveBlock(page->GetSheetModel().RWBufBlocks(), refs::BUFFER));
}
