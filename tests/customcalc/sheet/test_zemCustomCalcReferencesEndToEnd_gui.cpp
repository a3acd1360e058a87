// The real program with the real plug-in against the simulated unit over
// TCP: the unit's sheet names a log setup that is gone and shows an RW
// buffer past its rows. Opening the Custom Calculations tab asks about both
// blocks and repairs them; a log dropped from the Log Data tree and an RW
// buffer inserted from the cell menu join them; the sheet goes up to the
// unit, and the next read of the setup finds nothing to ask about.
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treebase.h>
#include <wx/utils.h>

#include "common/plugin/zemUserRights.h"
#include "common/threads/zemProgressWindow.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcLogSelectDlg.h"
#include "customcalc/sheet/zemCustomCalcLogSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcRWBufSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcRWSelectDlg.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemIDList.h"
#include "ui/idwidgets/zemIdDragEvent.h"
#include "ui/idwidgets/zemLogTree.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "zemDialogAnswer.h"
#include "zemProgramFixture.h"
#include "zemSetupWindowDriver.h"
#include "zemSheetEndToEndFixture.h"
#include "zemSheetPageDriver.h"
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

// A click on the tick of the list's row.
void Tick(zemIDList* list, size_t index)
{
    wxTreeItemIdValue cookie;
    wxTreeItemId item = list->GetFirstChild(list->GetRootItem(), cookie);
    for (size_t i = 0; i < index && item.IsOk(); ++i)
        item = list->GetNextChild(list->GetRootItem(), cookie);
    ASSERT_TRUE(item.IsOk()) << index;
    wxTreeEvent click(wxEVT_TREE_STATE_IMAGE_CLICK, list->GetId());
    click.SetEventObject(list);
    click.SetItem(item);
    list->GetEventHandler()->ProcessEvent(click);
}

// The first block of that name not marked deleted, or null.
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

class zemCustomCalcReferencesEndToEnd : public zemSheetEndToEnd
{
protected:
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
    static bool Lists(const std::vector<wxString>& labels, const wxString& label)
    {
        return std::find(labels.begin(), labels.end(), label) != labels.end();
    }
    // The sheet the unit holds now.
    std::unique_ptr<zemSetupData> Stored()
    {
        const std::vector<uint8_t> image = setup->StoredImage();
        auto data = std::make_unique<zemSetupData>(setupWnd->GetUnit());
        data->ReadTheSetup(image.data(), image.size(), false);
        return data;
    }
};
} // namespace

TEST_F(zemCustomCalcReferencesEndToEnd,
       StaleBlocksRepaired_ThenALogDroppedAndAnRWBufferInserted_UploadedAndNotAskedAgain)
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

    // The second log's id dragged from the Log Data tree onto B12: its Log Setup dialog
    // retrieves from a "Specified Day", ticks the log's other ids, then unticks one.
    zemCustomCalcGrid* grid = page->GetGrid();
    ASSERT_NE(nullptr, grid);
    auto* calc = static_cast<zemCustomCalc*>(setupWnd->GetCurrentPage());
    ASSERT_NE(nullptr, calc);
    zemLogTree* logTree = calc->GetLogTree();
    ASSERT_NE(nullptr, logTree);
    zemFlowComputer* unit = setupWnd->GetUnit();
    const zemLogBlock* daily = nullptr;
    for (zemSetupBlock* block : unit->GetSetupData()->FindBlocks({zemMakeTag("LOGS")}))
        if (static_cast<zemLogBlock*>(block)->setupName == refs::SECOND_LOG)
            daily = static_cast<zemLogBlock*>(block);
    ASSERT_NE(nullptr, daily);
    ASSERT_EQ(4u, daily->ids.size());
    const zemIdType* dragged = daily->ids[1].GetId(*unit->GetIdManager());
    const wxTreeItemId row = LogRow(logTree, logTree->GetRootItem(), refs::SECOND_LOG, dragged);
    ASSERT_TRUE(row.IsOk());
    logTree->SelectItem(row);
    std::vector<bool> opened;
    wxString mode;
    zemDialogAnswer<zemCustomCalcLogSetupDlg> dropped([&](zemCustomCalcLogSetupDlg& d) {
        zemIDList* list = d.GetColumnList();
        opened = list->GetCheckedMask();
        d.GetModeChoice()->SetStringSelection("Specified Day");
        wxCommandEvent chosen(wxEVT_CHOICE, zemCustomCalcLogSetupDlg::ID_RETRIEVAL_MODE);
        chosen.SetEventObject(d.GetModeChoice());
        chosen.SetInt(d.GetModeChoice()->GetSelection());
        d.GetModeChoice()->GetEventHandler()->ProcessEvent(chosen);
        mode = d.GetStartCaption()->IsShown() ? d.GetUnitLabel()->GetLabel() : wxString();
        for (size_t i = 1; i < opened.size(); ++i)
            Tick(list, i);
        Tick(list, 2);
        return d.ValidateAndStore() ? wxID_OK : wxID_CANCEL;
    });
    journal.shown.clear();
    const size_t logBlocksBefore = sheet.LogBlocks().size();
    Drag(logTree, grid, 11, 1);
    ASSERT_EQ(1u, dropped.titles.size());
    EXPECT_EQ((std::vector<bool>{true, false, false, false}), opened) << "the dragged id first, ticked";
    EXPECT_EQ("Day(s)", mode);
    ASSERT_EQ(logBlocksBefore + 1, sheet.LogBlocks().size());
    const zemCustomCalcLogBlock placed = sheet.LogBlocks().back();
    EXPECT_FALSE(placed.deleted);
    EXPECT_EQ(wxString(refs::SECOND_LOG), placed.name);
    EXPECT_EQ(11, placed.anchorRow);
    EXPECT_EQ(1, placed.anchorColumn);
    EXPECT_EQ(3u, placed.retrievalMode) << "Specified Day";
    // The list opened as 1, 0, 2, 3 (log positions); the third row, position 2, was unticked.
    EXPECT_EQ((std::vector<uint16_t>{1, 0, 3}), placed.ids);
    EXPECT_EQ(4u, placed.columns);
    EXPECT_EQ(6u, placed.rows);
    const zemCustomCalcCell* header = sheet.GetCell(11, 2);
    ASSERT_NE(nullptr, header);
    EXPECT_EQ(dragged->GetFullName(), header->text);
    EXPECT_EQ(nullptr, sheet.GetCell(11, 5)) << "no column for the unticked id";
    EXPECT_TRUE(journal.shown.empty()) << journal.Text();

    // Insert RW Buffer at A22, laid out vertically: the buffer's 15 rows across, its 4 columns down.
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
    const std::vector<wxString> freeCellMenu = ChooseFromCellMenu(grid, 21, 0, "Insert RW Buffer");
    EXPECT_TRUE(Lists(freeCellMenu, "Insert RW Buffer")) << "the setup has a buffer";
    EXPECT_EQ(21, grid->GetGridCursorRow());
    EXPECT_EQ(0, grid->GetGridCursorCol());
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
    const std::vector<wxString> blockMenu = ChooseFromCellMenu(grid, 22, 1, "Edit RW Buffer");
    EXPECT_TRUE(Lists(blockMenu, "Edit RW Buffer"));
    EXPECT_FALSE(Lists(blockMenu, "Insert RW Buffer")) << "an access cell offers its own block";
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
        const auto placedRW =
            std::find_if(stored->rwBufBlocks.begin(), stored->rwBufBlocks.end(), [](const zemCustomCalcRWBufBlock& b) {
                return !b.deleted && b.anchorRow == 21 && b.anchorColumn == 0;
            });
        ASSERT_NE(stored->rwBufBlocks.end(), placedRW);
        EXPECT_EQ(zemCustomCalcRWBufBlock::LAYOUT_VERTICAL, placedRW->layout);
        const auto droppedLog =
            std::find_if(stored->logBlocks.begin(), stored->logBlocks.end(), [](const zemCustomCalcLogBlock& b) {
                return !b.deleted && b.anchorRow == 11 && b.anchorColumn == 1;
            });
        ASSERT_NE(stored->logBlocks.end(), droppedLog);
        EXPECT_EQ(placed.ids, droppedLog->ids);
        EXPECT_EQ(3u, droppedLog->retrievalMode);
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
