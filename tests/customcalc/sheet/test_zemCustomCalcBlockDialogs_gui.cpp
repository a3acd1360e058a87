/*
 * Drives the setup dialogs for log blocks and RW buffer blocks, the adapter that runs them, and
 * the dialogs that ask for a replacement when a log or buffer is gone. The fixture supplies a unit
 * with two buffers, a log with eight identifiers, a sheet and a recorder for the outline that the
 * dialogs draw on the grid. Tests set a control, send its event by hand and then read the block,
 * the controls or the last outline. A setup dialog works directly on the block it is given, so the
 * block changes before OK; the adapter is what keeps the caller's record unchanged on Cancel.
 */
#include <algorithm>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treebase.h>

#include "customcalc/sheet/zemCustomCalcBlockDialogWindows.h"
#include "customcalc/sheet/zemCustomCalcLogSelectDlg.h"
#include "customcalc/sheet/zemCustomCalcLogSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcRWBufSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcRWSelectDlg.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "ui/idwidgets/zemIDList.h"
#include "zemCalcSheetCells.h"
#include "zemCalcTestUnit.h"
#include "zemDialogAnswer.h"
#include "zemTestSupport.h"

namespace
{
// Arguments of the latest outline call, with the number of calls so far. The -1 values mean that
// none has come yet; a row count of 0 means that the outline was taken away.
struct Highlight
{
    int row = -1, column = -1, rows = -1, columns = -1;
    int calls = 0;
};

// Finds a top-level row by position. The cookie carries the place in the list from one call to the
// next, so the children have to be walked from the first. With an index past the end the result is
// an item that is not Ok.
wxTreeItemId Row(zemIDList* list, size_t index)
{
    wxTreeItemIdValue cookie;
    wxTreeItemId item = list->GetFirstChild(list->GetRootItem(), cookie);
    for (size_t i = 0; i < index && item.IsOk(); ++i)
        item = list->GetNextChild(list->GetRootItem(), cookie);
    return item;
}

// Sends the event a user's action would cause. It is needed because SetValue and SetSelection
// change a wxWidgets control without sending one. Call it after the control has its new state,
// since that state is copied into the event.
void Fire(wxWindow* control, wxEventType type)
{
    // The assertion leaves this helper alone; the calling test goes on, with the failure recorded.
    ASSERT_NE(nullptr, control);
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    if (auto* box = dynamic_cast<wxCheckBox*>(control))
        event.SetInt(box->GetValue() ? 1 : 0);
    if (auto* choice = dynamic_cast<wxChoice*>(control))
        event.SetInt(choice->GetSelection());
    // The handlers have run when this returns, so the effect can be checked at once. A command
    // event that the control does not handle goes on to its parents, which is how it can reach a
    // table in the dialog.
    control->GetEventHandler()->ProcessEvent(event);
}

// Clicks the check image of a row, which turns its tick over. Two calls on the same row restore
// the tick but still make the dialog update twice.
void Tick(zemIDList* list, size_t index)
{
    wxTreeEvent click(wxEVT_TREE_STATE_IMAGE_CLICK, list->GetId());
    click.SetEventObject(list);
    click.SetItem(Row(list, index));
    list->GetEventHandler()->ProcessEvent(click);
}

// Focus events do not travel up to the parent window, so this one must go to the field's own
// handler.
void LoseFocus(wxWindow* control)
{
    wxFocusEvent event(wxEVT_KILL_FOCUS, control->GetId());
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
}

// Holds what the dialogs refer to while they are open. The tests fill logBlock or rwBlock first
// and then create the dialog, which reads them as it opens.
class BlockDialogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        zemFCIdManager& manager = *unit.Get()->GetIdManager();
        // Collects eight identifiers that differ both as references and as the objects they
        // resolve to. The order tests compare references by position, and a repeated one could
        // hide a wrong order.
        for (size_t i = 0; i < manager.GetIdPoolCount() && logIds.size() < 8; ++i)
        {
            const zemIdReference ref(&manager.GetIdPool()[i]);
            zemIdType* id = ref.GetId(manager);
            if (id == manager.GetNoneId() || std::find(logIds.begin(), logIds.end(), ref) != logIds.end())
                continue;
            if (std::find(found.begin(), found.end(), id) != found.end())
                continue;
            found.push_back(id);
            logIds.push_back(ref);
        }
        // A fatal failure in SetUp keeps the test body from running, so the tests may index logIds
        // from 0 to 7 without checks.
        ASSERT_EQ(8u, logIds.size());
        log.reset(new zemLogBlock(nullptr));
        log->setupName = "Hourly Log";
        log->numberOfRecords = 100;
        log->intervalType = 17;
        log->intervalOption = 22;
        log->ids = logIds;

        zemSetupData* setup = unit.Get()->GetSetupData();
        // Buffers that come with the unit would shift the positions in the buffer list, so they go
        // first. RemoveBlock does not free the block, hence the delete after it.
        for (zemSetupBlock* old : setup->FindBlocks({zemMakeTag("RWBF")}))
        {
            setup->RemoveBlock(old);
            delete old;
        }
        // Batch is number 0 with 10 rows and 4 columns, Meter is number 1 with 6 rows and 3
        // columns. They differ in both sizes, so a change of buffer shows in the rows as well as
        // the columns of the outline.
        for (int b = 0; b < 2; ++b)
        {
            std::vector<wxString> columns(b == 0 ? 4 : 3);
            for (size_t c = 0; c < columns.size(); ++c)
                columns[c] = wxString::Format("Col%zu", c);
            ASSERT_NE(nullptr,
                      zemAddSetupBuffer(*setup, b == 0 ? "Batch" : "Meter", uint16_t(b), b == 0 ? 10 : 6, columns));
        }
    }
    // The callback writes to the fixture, so it must not be called after the fixture is gone. The
    // new value is built in full before it is assigned, so the old call count is still there to
    // add to.
    zemCustomCalcHighlight Recorder()
    {
        return [this](int r, int c, int rows, int columns, bool) {
            highlight = {r, c, rows, columns, highlight.calls + 1};
        };
    }
    // An index of -1 stands for a new block. Any other value is the block's number on the sheet,
    // by which the dialog tells its own cells from those of other blocks.
    std::unique_ptr<zemCustomCalcLogSetupDlg> LogDialog(int index = -1)
    {
        return std::make_unique<zemCustomCalcLogSetupDlg>(nullptr, sheet, Recorder(), unit.Get(), *log, logBlock,
                                                          index);
    }
    std::unique_ptr<zemCustomCalcRWBufSetupDlg> RWDialog(int index = -1)
    {
        return std::make_unique<zemCustomCalcRWBufSetupDlg>(nullptr, sheet, Recorder(), unit.Get(), rwBlock, index);
    }
    // Marks a rectangle of cells as belonging to the log block with this number, as if that block
    // had been placed on the sheet before.
    void PlaceLogCells(uint32_t index, int row, int column, int rows, int columns)
    {
        for (int r = row; r < row + rows; ++r)
            for (int c = column; c < column + columns; ++c)
            {
                zemCustomCalcCell* cell = sheet.CreateCell(r, c);
                cell->kind = zemCustomCalcCell::KIND_LOG_DATA;
                cell->blockIndex = index;
            }
    }

    // Members are destroyed in reverse order, so the unit outlives the log and the pointers in
    // found, which are not owned here.
    zemCalcTestUnit unit;
    zemCustomCalcSheet sheet;
    std::vector<zemIdReference> logIds;
    std::vector<zemIdType*> found;
    std::unique_ptr<zemLogBlock> log;
    zemCustomCalcLogBlock logBlock;
    zemCustomCalcRWBufBlock rwBlock;
    Highlight highlight;
};
} // namespace

TEST_F(BlockDialogTest, LogDialog_ListsBlockIdsFirstAndShowsTheLog)
{
    // 40 is past the log's eight identifiers and gets no row, so two columns stay ticked.
    logBlock.ids = {5, 2, 40};
    logBlock.recordCount = 150; // more than the log keeps now
    logBlock.anchorRow = 3;
    logBlock.anchorColumn = 1;
    auto dialog = LogDialog(0);
    EXPECT_EQ(wxString("Log Data Block Configuration"), dialog->GetTitle());
    EXPECT_FALSE(dialog->HasFlag(wxRESIZE_BORDER));
    zemIDList* list = dialog->GetColumnList();
    const std::vector<zemIdReference> rows = list->GetIdReferences();
    ASSERT_EQ(8u, rows.size());
    // The block's own identifiers come first in the block's order (5, 2), then the rest in the
    // order of the log.
    const size_t order[] = {5, 2, 0, 1, 3, 4, 6, 7};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(logIds[order[i]], rows[i]) << i;
    EXPECT_EQ((std::vector<bool>{true, true, false, false, false, false, false, false}), list->GetCheckedMask());
    EXPECT_EQ(wxString(" Monthly on the 22nd day of the month"), dialog->GetFrequencyField()->GetValue());
    EXPECT_EQ(wxString("100"), dialog->GetLogRecordsField()->GetValue());
    // Opened with the log's count and the rows to match.
    EXPECT_EQ(wxString("100"), dialog->GetRecordsField()->GetValue());
    // The stored 150 was cut to the 100 the log keeps, and the block takes one row more than its
    // records. The 3 columns are time/date and the two ticked identifiers.
    EXPECT_EQ(101u, logBlock.rows);
    EXPECT_EQ(3u, logBlock.columns);
    EXPECT_EQ(3, highlight.row);
    EXPECT_EQ(1, highlight.column);
}

// One row per binding of the dialog's event table: the event reaches the
// control's handler and has its effect.
TEST_F(BlockDialogTest, LogDialog_EventTable)
{
    // The starting size is 5 + 1 = 6 rows and 1 + 2 = 3 columns. The steps below share this one
    // dialog, and the sizes they expect build on each other.
    logBlock.ids = {0, 1};
    logBlock.recordCount = 5;
    auto dialog = LogDialog(0);
    zemIDList* list = dialog->GetColumnList();
    zemMessageRecorder boxes(wxNO);
    EXPECT_EQ(6u, logBlock.rows);
    EXPECT_EQ(3u, logBlock.columns);

    // Within this test the type hides the helper function Row. Tick is defined outside and still
    // reaches the function.
    struct Row
    {
        const char* binding;
        std::function<void()> fire;
        std::function<void()> check;
    };
    const Row rows[] = {
        {"check box 6005 adds the identifier column",
         [&] {
             dialog->GetIdentifierBox()->SetValue(true);
             Fire(dialog->FindWindow(zemCustomCalcLogSetupDlg::ID_IDENTIFIER_COLUMN), wxEVT_CHECKBOX);
         },
         [&] {
             EXPECT_EQ(1, logBlock.addIdentifierColumn);
             EXPECT_EQ(4u, logBlock.columns);
             EXPECT_EQ(4, highlight.columns);
         }},
        {"tick click 6003 resizes", [&] { Tick(list, 2); },
         [&] {
             // Three columns at the start, one for the identifier box of the step before and one
             // for the newly ticked third row make 5.
             EXPECT_EQ(5u, logBlock.columns);
             EXPECT_EQ(5, highlight.columns);
         }},
        {"focus lost 6004 corrects the records",
         [&] {
             // ChangeValue sends no event, so nothing is corrected until the focus leaves. 2000 is
             // then cut to the log's 100 records, which gives 101 rows.
             dialog->GetRecordsField()->ChangeValue("2000");
             LoseFocus(dialog->GetRecordsField());
         },
         [&] {
             EXPECT_EQ(wxString("100"), dialog->GetRecordsField()->GetValue());
             EXPECT_EQ(101u, logBlock.rows);
             EXPECT_EQ(101, highlight.rows);
         }},
        {"list 6002 Specified Week shows the whole start row",
         [&] {
             dialog->GetModeChoice()->SetSelection(4);
             Fire(dialog->GetModeChoice(), wxEVT_CHOICE);
         },
         [&] {
             EXPECT_EQ(4u, logBlock.retrievalMode);
             EXPECT_EQ(wxString("Current"), dialog->GetCountChoice()->GetStringSelection());
             EXPECT_EQ(55u, dialog->GetCountChoice()->GetCount());
             EXPECT_EQ(wxString("Week(s)"), dialog->GetUnitLabel()->GetLabel());
             EXPECT_EQ(wxString("on"), dialog->GetSecondCaption()->GetLabel());
             EXPECT_EQ(wxString("Sunday"), dialog->GetSecondChoice()->GetStringSelection());
             EXPECT_EQ(wxString("at"), dialog->GetThirdCaption()->GetLabel());
             EXPECT_EQ(wxString("Contract Time"), dialog->GetThirdChoice()->GetStringSelection());
             EXPECT_TRUE(dialog->GetThirdChoice()->IsShown());
             EXPECT_TRUE(dialog->GetHelpText()->GetLabel().StartsWith(
                 "Retrieves Log data from the start of the specified Week"));
         }},
        {"list 6002 Specified Hour hides the second and third lists",
         [&] {
             dialog->GetModeChoice()->SetSelection(2);
             Fire(dialog->GetModeChoice(), wxEVT_CHOICE);
         },
         [&] {
             EXPECT_EQ(wxString("Hour(s)"), dialog->GetUnitLabel()->GetLabel());
             EXPECT_TRUE(dialog->GetCountChoice()->IsShown());
             EXPECT_FALSE(dialog->GetSecondChoice()->IsShown());
             EXPECT_FALSE(dialog->GetThirdChoice()->IsShown());
         }},
        {"list 6002 mode 0 hides the whole row",
         [&] {
             dialog->GetModeChoice()->SetSelection(0);
             Fire(dialog->GetModeChoice(), wxEVT_CHOICE);
         },
         [&] {
             EXPECT_FALSE(dialog->GetStartCaption()->IsShown());
             EXPECT_FALSE(dialog->GetCountChoice()->IsShown());
             EXPECT_FALSE(dialog->GetUnitLabel()->IsShown());
         }},
        {"button 6000 moves the selected row up",
         [&] {
             // The buttons act on the selected row, so a row has to be selected before each press.
             // The next step selects row 0, where this identifier has landed, to bring it back.
             list->SelectIndex(1);
             zemPressButton(*dialog, zemCustomCalcLogSetupDlg::ID_MOVE_UP);
         },
         [&] { EXPECT_EQ(logIds[1], list->GetIdReferences()[0]); }},
        {"button 6001 moves it down again",
         [&] {
             list->SelectIndex(0);
             zemPressButton(*dialog, zemCustomCalcLogSetupDlg::ID_MOVE_DOWN);
         },
         [&] { EXPECT_EQ(logIds[0], list->GetIdReferences()[0]); }},
    };
    // The order matters: each check runs directly after its own event, and the next step starts
    // from the state it leaves.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.binding);
        row.fire();
        row.check();
    }
    // None of these changes may open a message box; questions and refusals belong to OK.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(BlockDialogTest, LogDialog_OkStoresTheListOrderAndRefusesWhatDoesNotFit)
{
    logBlock.ids = {0, 1};
    logBlock.recordCount = 10;
    // The grid has 1000 rows. Ten records need 11 rows, and 990 + 11 = 1001 is one too many; nine
    // records end exactly at 1000.
    logBlock.anchorRow = 990;
    auto dialog = LogDialog(0);
    zemMessageRecorder boxes(wxOK);
    EXPECT_FALSE(dialog->ValidateAndStore());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(wxString("Error, Current Log Block setup will not fit on grid at current location."),
              boxes.Boxes()[0].message);

    // The field does not lose the focus here, so OK itself has to read the typed number.
    dialog->GetRecordsField()->ChangeValue("9");
    zemCustomCalcLogSetupDlg* raw = dialog.get();
    raw->GetColumnList()->SelectIndex(1);
    zemPressButton(*raw, zemCustomCalcLogSetupDlg::ID_MOVE_UP);
    raw->GetOrderChoice()->SetSelection(1);
    zemPressButton(*raw, wxID_OK);
    // Still the one box from the refused attempt, so this OK passed without a message.
    EXPECT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ((std::vector<uint16_t>{1, 0}), logBlock.ids);
    EXPECT_EQ(1u, logBlock.recordOrder);
    EXPECT_EQ(10u, logBlock.rows);
    EXPECT_EQ(0, highlight.rows); // removed at OK

    // Every tick cleared: an empty id list and the time/date column alone.
    Tick(raw->GetColumnList(), 0);
    // Both ticked rows are on top after the move, so rows 0 and 1 are the ones to clear.
    Tick(raw->GetColumnList(), 1);
    EXPECT_TRUE(raw->ValidateAndStore());
    EXPECT_TRUE(logBlock.ids.empty());
    EXPECT_EQ(1u, logBlock.columns);
}

TEST_F(BlockDialogTest, LogDialog_OverwriteQuestionOnceAndNeverForOwnCells)
{
    // Five records and two identifiers take rows 0 to 5 and columns 0 to 2, just the cells marked
    // for block 0. Block 1 starts in the next row.
    PlaceLogCells(0, 0, 0, 6, 3); // the edited block
    PlaceLogCells(1, 6, 0, 3, 3); // another block right below
    logBlock.ids = {0, 1};
    logBlock.recordCount = 5;
    {
        auto dialog = LogDialog(0);
        zemMessageRecorder boxes(wxNO);
        EXPECT_TRUE(dialog->ValidateAndStore());
        EXPECT_TRUE(boxes.Boxes().empty());
        // Eight records need rows 0 to 8, and rows 6 to 8 belong to block 1. The overlap covers
        // several cells but leads to a single question, and "No" makes the check fail.
        dialog->GetRecordsField()->ChangeValue("8"); // grows over block 1
        EXPECT_FALSE(dialog->ValidateAndStore());
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ(wxString("Confirm..."), boxes.Boxes()[0].caption);
        EXPECT_TRUE(boxes.Boxes()[0].message.StartsWith("This action will overwrite some Log Data/RW Buffer Access "
                                                        "Cells.\nThe Log Data Setup"));
        EXPECT_TRUE(boxes.Boxes()[0].style & wxYES_NO);
    }
    {
        // As a new block it owns no cells yet, so those of block 0 now count as foreign although
        // place and setup are the same.
        auto dialog = LogDialog(-1);
        zemMessageRecorder boxes(wxYES);
        EXPECT_TRUE(dialog->ValidateAndStore());
        EXPECT_EQ(1u, boxes.Boxes().size()); // every cell conflicts, one question
    }
}

// Stored values outside their lists used to open at the first entry, and
// a mode the table lacks was written as 0 when the dialog only opened.
TEST_F(BlockDialogTest, LogDialog_StoredValuesOutsideTheirListsShowTheirNumbersAndAreKept)
{
    // The retrieval modes have no entry for 9. The list shows the number itself, and with no known
    // mode there is neither a help text nor a start row to show.
    logBlock.retrievalMode = 9;
    logBlock.periodsBack = 200;
    logBlock.recordCount = 5;
    auto dialog = LogDialog(0);
    EXPECT_EQ(wxString("9"), dialog->GetModeChoice()->GetStringSelection());
    EXPECT_EQ(9u, logBlock.retrievalMode);
    EXPECT_EQ(wxString(), dialog->GetHelpText()->GetLabel());
    EXPECT_FALSE(dialog->GetCountChoice()->IsShown());

    logBlock = zemCustomCalcLogBlock();
    logBlock.retrievalMode = 5;
    logBlock.periodsBack = 12;
    // The day option counts from 0 here: 30 is "Last Day - 2", which the settings rules reach with
    // 31.
    logBlock.periodOption1 = 30;
    // Past the hours on offer, so it appears as "25" and is written back as 25 if the user leaves
    // it alone.
    logBlock.periodOption2 = 25;
    logBlock.recordCount = 5;
    auto month = LogDialog(0);
    EXPECT_EQ(12, month->GetCountChoice()->GetSelection());
    EXPECT_EQ(wxString("Last Day - 2"), month->GetSecondChoice()->GetStringSelection());
    EXPECT_EQ(wxString("25"), month->GetThirdChoice()->GetStringSelection());
    EXPECT_TRUE(month->ValidateAndStore());
    EXPECT_EQ(25u, logBlock.periodOption2);

    // Picking a mode fills its lists anew: the kept hour goes with them.
    month->GetModeChoice()->SetSelection(4);
    Fire(month->GetModeChoice(), wxEVT_CHOICE);
    EXPECT_EQ(wxString("Contract Time"), month->GetThirdChoice()->GetStringSelection());
    EXPECT_TRUE(month->ValidateAndStore());
    EXPECT_EQ(4u, logBlock.retrievalMode);
    // "Contract Time" is the first entry of the hour list and is stored as 0.
    EXPECT_EQ(0u, logBlock.periodOption2);
}

TEST_F(BlockDialogTest, RWDialog_NewBlockDefaultsAndEventTable)
{
    zemSetupData* setup = unit.Get()->GetSetupData();
    auto* batch = dynamic_cast<zemBuffersBlock*>(setup->FindBlocks({zemMakeTag("RWBF")})[0]);
    rwBlock = zemCustomCalcRWBufBlock();
    rwBlock.bufferNumber = 0;
    rwBlock.rowCount = 10;
    rwBlock.columnList = {0, 1, 2, 3};
    rwBlock.addAllRows = 1;
    rwBlock.rowIndexColumn = 1;
    rwBlock.columnIndexRow = 1;
    // All ten rows, the column index row and one more row that is always there need 12 rows, which
    // end exactly at the grid's row 1000. Four columns and the row index column make 5.
    rwBlock.anchorRow = 988;
    auto dialog = RWDialog(-1);
    EXPECT_EQ(wxString("RW Buffer Block Configuration"), dialog->GetTitle());
    EXPECT_EQ(wxSize(430, 320), dialog->GetSize());
    EXPECT_EQ(wxString("1: Batch"), dialog->GetBufferChoice()->GetString(0));
    EXPECT_EQ(wxString("2: Meter"), dialog->GetBufferChoice()->GetString(1));
    EXPECT_EQ(wxString("10"), dialog->GetBufferRowsLabel()->GetLabel());
    EXPECT_EQ(4u, dialog->GetColumnList()->GetEntryCount());
    EXPECT_EQ(wxString("2: Col2"), dialog->GetColumnList()->GetEntry(2).name);
    EXPECT_EQ(12, highlight.rows);
    EXPECT_EQ(5, highlight.columns);
    EXPECT_FALSE(dialog->GetFirstRowField()->IsEnabled());
    zemMessageRecorder boxes(wxNO);
    EXPECT_TRUE(dialog->ValidateAndStore()); // 988 + 12 = 1000 fits
    EXPECT_EQ(wxString("Batch"), rwBlock.name);

    struct Row
    {
        const char* binding;
        std::function<void()> fire;
        std::function<void()> check;
    };
    // As in the log dialog, the steps share one dialog and run in this order; most sizes follow
    // from the steps before.
    const Row rows[] = {
        {"list 6009 Vertical swaps the extent",
         [&] {
             dialog->GetLayoutChoice()->SetSelection(1);
             Fire(dialog->GetLayoutChoice(), wxEVT_CHOICE);
         },
         [&] {
             // Vertical exchanges rows and columns of the same block: 12 by 5 becomes 5 by 12.
             EXPECT_EQ(5, highlight.rows);
             EXPECT_EQ(12, highlight.columns);
         }},
        {"list 6009 Horizontal again",
         [&] {
             dialog->GetLayoutChoice()->SetSelection(0);
             Fire(dialog->GetLayoutChoice(), wxEVT_CHOICE);
         },
         [&] { EXPECT_EQ(12, highlight.rows); }},
        {"check box 6004 unticked enables the row fields",
         [&] {
             dialog->GetAllRowsBox()->SetValue(false);
             Fire(dialog->GetAllRowsBox(), wxEVT_CHECKBOX);
         },
         [&] {
             EXPECT_TRUE(dialog->GetFirstRowField()->IsEnabled());
             EXPECT_TRUE(dialog->GetRowsField()->IsEnabled());
             EXPECT_EQ(wxString("0"), dialog->GetFirstRowField()->GetValue());
             EXPECT_EQ(wxString("10"), dialog->GetRowsField()->GetValue());
         }},
        {"focus lost 6008 keeps the rows inside the buffer",
         [&] {
             // The typed 8 is not confirmed while its own field has not lost the focus. The row
             // count is checked against the old first row 0, and 0 + 3 fits in 10.
             dialog->GetFirstRowField()->ChangeValue("8");
             dialog->GetRowsField()->ChangeValue("3");
             LoseFocus(dialog->GetRowsField());
         },
         [&] {
             EXPECT_EQ(wxString("3"), dialog->GetRowsField()->GetValue()); // first row not yet confirmed
         }},
        {"focus lost 6007 corrects first row and rows", [&] { LoseFocus(dialog->GetFirstRowField()); },
         [&] {
             // Now 8 counts as the first row, which leaves 10 - 8 = 2 rows, and the outline has 2
             // + 2 = 4.
             EXPECT_EQ(wxString("8"), dialog->GetFirstRowField()->GetValue());
             EXPECT_EQ(wxString("2"), dialog->GetRowsField()->GetValue());
             EXPECT_EQ(4, highlight.rows);
         }},
        {"focus lost 6007 past the buffer",
         [&] {
             dialog->GetFirstRowField()->ChangeValue("25");
             LoseFocus(dialog->GetFirstRowField());
         },
         [&] {
             // The first row is held to the last one of the buffer, 10 - 1 = 9, and one row
             // remains from there.
             EXPECT_EQ(wxString("9"), dialog->GetFirstRowField()->GetValue());
             EXPECT_EQ(wxString("1"), dialog->GetRowsField()->GetValue());
         }},
        {"check box 6005 drops the row index column",
         [&] {
             dialog->GetRowIndexBox()->SetValue(false);
             Fire(dialog->GetRowIndexBox(), wxEVT_CHECKBOX);
         },
         [&] { EXPECT_EQ(4, highlight.columns); }},
        {"check box 6006 drops the column index row",
         [&] {
             // One buffer row with its two extra rows made 3; without the column index row, 2 are
             // left.
             dialog->GetColumnIndexBox()->SetValue(false);
             Fire(dialog->GetColumnIndexBox(), wxEVT_CHECKBOX);
         },
         [&] { EXPECT_EQ(2, highlight.rows); }},
        {"tick click 6002 drops a column", [&] { Tick(dialog->GetColumnList(), 0); },
         [&] {
             // Three ticked columns remain and the row index column is already off, so the outline
             // is 3 wide. The block's list is updated by the click itself, without OK.
             EXPECT_EQ(3, highlight.columns);
             EXPECT_EQ((std::vector<uint16_t>{1, 2, 3}), rwBlock.columnList);
         }},
        {"button 6000 moves a column up",
         [&] {
             // Column 0 is unticked but keeps its place in the list, so row 2 holds column 2.
             // Moving it up puts it before column 1, which gives 2, 1, 3 for the ticked ones.
             dialog->GetColumnList()->SelectIndex(2);
             zemPressButton(*dialog, zemCustomCalcRWBufSetupDlg::ID_MOVE_UP);
             Tick(dialog->GetColumnList(), 3); // an update to read the order
             Tick(dialog->GetColumnList(), 3);
         },
         [&] {
             EXPECT_EQ((std::vector<uint16_t>{2, 1, 3}), rwBlock.columnList);
         }},
        {"button 6001 moves it down again",
         [&] {
             // Row 1 is where column 2 stands after the step before.
             dialog->GetColumnList()->SelectIndex(1);
             zemPressButton(*dialog, zemCustomCalcRWBufSetupDlg::ID_MOVE_DOWN);
             Tick(dialog->GetColumnList(), 3);
             Tick(dialog->GetColumnList(), 3);
         },
         [&] {
             EXPECT_EQ((std::vector<uint16_t>{1, 2, 3}), rwBlock.columnList);
         }},
        {"button 6010 clears the columns",
         [&] { zemPressButton(*dialog, zemCustomCalcRWBufSetupDlg::ID_CLEAR_COLUMNS); },
         [&] {
             // The list empties at once, but the missing selection is reported at OK and not
             // before.
             EXPECT_TRUE(rwBlock.columnList.empty());
             EXPECT_FALSE(dialog->ValidateAndStore());
             EXPECT_EQ(wxString("Error, No Data (Columns) selected from RW Buffer"), boxes.Boxes().back().message);
         }},
        {"list 6003 another buffer resets rows, options and columns, keeps the layout",
         [&] {
             // Vertical is chosen before the buffer changes, so the check can tell a kept layout
             // from one reset to Horizontal.
             dialog->GetLayoutChoice()->SetSelection(1);
             Fire(dialog->GetLayoutChoice(), wxEVT_CHOICE);
             dialog->GetBufferChoice()->SetSelection(1);
             Fire(dialog->GetBufferChoice(), wxEVT_CHOICE);
         },
         [&] {
             EXPECT_EQ(wxString("6"), dialog->GetBufferRowsLabel()->GetLabel());
             EXPECT_TRUE(dialog->GetAllRowsBox()->GetValue());
             EXPECT_TRUE(dialog->GetRowIndexBox()->GetValue());
             EXPECT_TRUE(dialog->GetColumnIndexBox()->GetValue());
             EXPECT_EQ(1, dialog->GetLayoutChoice()->GetSelection());
             EXPECT_EQ((std::vector<uint16_t>{0, 1, 2}), rwBlock.columnList);
             // Meter's 6 rows need 6 + 2 = 8 and its 3 columns 3 + 1 = 4. With the layout still
             // Vertical, that is 4 rows by 8 columns.
             EXPECT_EQ(4, highlight.rows);
             EXPECT_EQ(8, highlight.columns);
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.binding);
        row.fire();
        row.check();
    }
    (void)batch;
}

TEST_F(BlockDialogTest, RWDialog_FitAndOverwriteChecksAtOk)
{
    rwBlock.bufferNumber = 0;
    rwBlock.columnList = {0, 1, 2, 3};
    rwBlock.addAllRows = 1;
    rwBlock.rowIndexColumn = 1;
    rwBlock.columnIndexRow = 1;
    // One row lower than the position that fits in the test before: 989 + 12 = 1001.
    rwBlock.anchorRow = 989;
    {
        auto dialog = RWDialog(-1);
        zemMessageRecorder boxes(wxOK);
        zemPressButton(*dialog, wxID_OK);
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ(wxString("Error, Current RW Buffer Block setup will not fit on grid at current location."),
                  boxes.Boxes()[0].message);
    }
    rwBlock.anchorRow = 0;
    // The buffer block would cover rows 0 to 11 and columns 0 to 4, and so these four cells. Their
    // block number 0 equals the one given to the dialog below, but they are log cells, so the
    // number alone does not make them its own.
    PlaceLogCells(0, 3, 3, 2, 2);
    {
        auto dialog = RWDialog(0);
        zemMessageRecorder boxes(wxNO);
        EXPECT_FALSE(dialog->ValidateAndStore());
        EXPECT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ(wxString("Confirm..."), boxes.Boxes()[0].caption);
    }
    // Stored rows past a shrunk buffer open as stored (they used to be cut to
    // the buffer when the dialog only opened); typed rows are kept inside it.
    rwBlock.addAllRows = 0;
    rwBlock.firstRow = 40;
    rwBlock.rowCount = 70;
    auto dialog = RWDialog(0);
    EXPECT_EQ(wxString("40"), dialog->GetFirstRowField()->GetValue());
    EXPECT_EQ(wxString("70"), dialog->GetRowsField()->GetValue());
    // Leaving a field whose text was not changed must not correct it; otherwise a mere walk
    // through the fields would alter the stored block.
    LoseFocus(dialog->GetFirstRowField());
    LoseFocus(dialog->GetRowsField());
    EXPECT_EQ(wxString("40"), dialog->GetFirstRowField()->GetValue());
    // The log cells are still in the way, so storing needs a "Yes" to the overwrite question.
    zemMessageRecorder boxes(wxYES);
    EXPECT_TRUE(dialog->ValidateAndStore());
    EXPECT_EQ(40u, rwBlock.firstRow);
    EXPECT_EQ(70u, rwBlock.rowCount);
    // Once a different number is typed, the limits of the buffer apply again: the last row is 9,
    // with one row from there.
    dialog->GetFirstRowField()->ChangeValue("41");
    LoseFocus(dialog->GetFirstRowField());
    EXPECT_EQ(wxString("9"), dialog->GetFirstRowField()->GetValue());
    EXPECT_EQ(wxString("1"), dialog->GetRowsField()->GetValue());
}

TEST_F(BlockDialogTest, Adapter_RecordChangesOnlyOnOk)
{
    // Here the dialogs run through the adapter, as the callers of the sheet use them; the answer
    // objects stand in for the user while a dialog is open.
    zemCustomCalcBlockDialogWindows dialogs(nullptr, sheet, unit.Get(), Recorder());
    logBlock.ids = {0};
    logBlock.recordCount = 5;
    {
        zemDialogAnswer<zemCustomCalcLogSetupDlg> answer([&](zemCustomCalcLogSetupDlg& d) {
            d.GetIdentifierBox()->SetValue(true);
            Fire(d.GetIdentifierBox(), wxEVT_CHECKBOX);
            // The outline has to be there while the dialog is open, otherwise the 0 checked after
            // Cancel would prove nothing.
            EXPECT_GT(highlight.rows, 0) << "the block's place is outlined";
            return wxID_CANCEL;
        });
        EXPECT_FALSE(dialogs.EditLogBlock(*log, logBlock, 0));
        // The box was ticked and its event handled, yet the caller's block is unchanged, since the
        // dialog was not left with OK.
        EXPECT_EQ(0, logBlock.addIdentifierColumn);
        EXPECT_EQ(0, highlight.rows) << "a cancelled dialog takes its outline away";
    }
    {
        zemDialogAnswer<zemCustomCalcLogSetupDlg> answer([](zemCustomCalcLogSetupDlg& d) {
            d.GetIdentifierBox()->SetValue(true);
            Fire(d.GetIdentifierBox(), wxEVT_CHECKBOX);
            // The answer runs the store step itself and turns a refusal into Cancel, so
            // EditLogBlock would return false if the setup did not fit.
            return d.ValidateAndStore() ? wxID_OK : wxID_CANCEL;
        });
        EXPECT_TRUE(dialogs.EditLogBlock(*log, logBlock, 0));
        EXPECT_EQ(1, logBlock.addIdentifierColumn);
        // Time/date, the identifier column and the single identifier 0.
        EXPECT_EQ(3u, logBlock.columns);
    }
    rwBlock.bufferNumber = 1;
    {
        zemDialogAnswer<zemCustomCalcRWBufSetupDlg> answer(
            [](zemCustomCalcRWBufSetupDlg& d) { return d.ValidateAndStore() ? wxID_OK : wxID_CANCEL; });
        // A new block that already names its columns keeps them; it is not widened to the buffer's
        // three. The name is filled in from buffer 1 on OK.
        rwBlock.columnList = {2};
        EXPECT_TRUE(dialogs.EditRWBufBlock(rwBlock, -1));
        EXPECT_EQ(wxString("Meter"), rwBlock.name);
        EXPECT_EQ((std::vector<uint16_t>{2}), rwBlock.columnList);
    }
}

TEST_F(BlockDialogTest, SelectDialogs_DeleteFirstOnlyOkEndsThem)
{
    zemLogBlock second(nullptr);
    // The double blank and the one at the end must reach the list unchanged.
    second.setupName = "Daily  Log ";
    std::vector<zemLogBlock*> logs{log.get(), &second};
    zemCustomCalcLogSelectDlg dialog(nullptr, "Gone", logs);
    EXPECT_EQ(wxString("Select Replacement Log setup..."), dialog.GetTitle());
    EXPECT_FALSE(dialog.HasFlag(wxCLOSE_BOX));
    EXPECT_FALSE(dialog.HasFlag(wxRESIZE_BORDER));
    // With wxID_NONE the Esc key is tied to no button. Together with the missing close box and
    // Cancel button, this leaves OK as the one way to end the dialog.
    EXPECT_EQ(wxID_NONE, dialog.GetEscapeId());
    EXPECT_EQ(nullptr, dialog.FindWindow(wxID_CANCEL));
    EXPECT_NE(nullptr, dialog.FindWindow(wxID_OK));
    // "Delete Log Reference" takes position 0 and the logs follow, so an answer n above 0 means
    // logs[n - 1].
    ASSERT_EQ(3u, dialog.GetChoice()->GetCount());
    EXPECT_EQ(wxString("Delete Log Reference"), dialog.GetChoice()->GetString(0));
    EXPECT_EQ(wxString("Daily  Log "), dialog.GetChoice()->GetString(2));
    EXPECT_EQ(0, dialog.GetAnswer());
    // The message is a plain static text that is not offered by a getter, so it is looked for
    // among the child windows.
    bool found = false;
    for (wxWindow* child : dialog.GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            found |= text->GetLabel() == "Cannot find the Log data reference \"Gone\".";
    EXPECT_TRUE(found);
    // Regression: a window-manager close ended the dialog on "Delete".
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, dialog.GetId());
    close.SetEventObject(&dialog);
    // Veto is allowed on a close event just when it says so; without this line the handler could
    // not refuse the close.
    close.SetCanVeto(true);
    dialog.GetEventHandler()->ProcessEvent(close);
    EXPECT_TRUE(close.GetVeto());

    {
        zemDialogAnswer<zemCustomCalcLogSelectDlg> answer([](zemCustomCalcLogSelectDlg& d) {
            d.GetChoice()->SetSelection(2);
            return wxID_OK;
        });
        // Position 2 is the second log, as "Delete" comes before the two names.
        EXPECT_EQ(2, zemCustomCalcBlockDialogWindows::AskMissingLog(nullptr, "Gone", logs));
    }
    {
        // With no log to offer, the list holds just "Delete", and OK on the untouched dialog
        // answers 0.
        zemDialogAnswer<zemCustomCalcLogSelectDlg> answer([](zemCustomCalcLogSelectDlg&) { return wxID_OK; });
        EXPECT_EQ(0, zemCustomCalcBlockDialogWindows::AskMissingLog(nullptr, "Gone", {}));
    }

    // The last argument says whether a replacement can be offered. With true there is a second
    // entry after "Delete"; with false, as in the dialog below, deleting is the only choice.
    zemCustomCalcRWSelectDlg rw(nullptr, "Old", true);
    EXPECT_EQ(wxString("Select Replacement RW Buffer setup..."), rw.GetTitle());
    ASSERT_EQ(2u, rw.GetChoice()->GetCount());
    EXPECT_EQ(wxString("Replace RW Buffer"), rw.GetChoice()->GetString(1));
    EXPECT_EQ(wxID_NONE, rw.GetEscapeId());
    zemCustomCalcRWSelectDlg deleteOnly(nullptr, "Old", false);
    ASSERT_EQ(1u, deleteOnly.GetChoice()->GetCount());
    EXPECT_EQ(wxString("Delete RW Buffer"), deleteOnly.GetChoice()->GetString(0));
}
