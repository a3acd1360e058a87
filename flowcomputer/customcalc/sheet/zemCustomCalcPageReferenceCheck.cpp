/*
 * Lets the reference check act on the sheet page: it reads the stored blocks of a sheet, brings a
 * sheet on screen, marks a block's cells and then clears them or puts another block in their
 * place. The check drives these steps through callbacks, and their order matters. ShowSheet must
 * have succeeded before the calls that read or change the shown blocks, as those work on the
 * page's one sheet model, and ShowArea must come before ClearSelection, which clears the range it
 * recorded. Replacements go through the sheet's block commands and dialogs, with a small adapter
 * that tells the dialogs which block is being replaced.
 */
#include "customcalc/sheet/zemCustomCalcPageReferenceCheck.h"

#include <algorithm>

#include <wx/combobox.h>
#include <wx/timer.h>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/edit/zemCustomCalcClear.h"
#include "customcalc/sheet/zemCustomCalcBlockDialogWindows.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcCellWrites.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

namespace
{
// The block dialogs for a repair: the replaced block's cells count as the
// block's own, so its replacement does not ask about overwriting it.
class RepairDialogs : public zemCustomCalcSheetQuestions
{
public:
    RepairDialogs(zemCustomCalcBlockDialogWindows& dialogs, int replacedIndex)
        : m_dialogs(dialogs), m_replacedIndex(replacedIndex)
    {
    }
    bool EditLogBlock(const zemLogBlock& logSetup, zemCustomCalcLogBlock& block, int index) override
    {
        // A block not on the sheet yet has index -1, so the replaced block's index goes to the
        // dialog instead. With m_replacedIndex 2, -1 becomes 2, while an index of 0 or more passes
        // through unchanged.
        return m_dialogs.EditLogBlock(logSetup, block, index < 0 ? m_replacedIndex : index);
    }
    bool EditRWBufBlock(zemCustomCalcRWBufBlock& block, int index) override
    {
        return m_dialogs.EditRWBufBlock(block, index < 0 ? m_replacedIndex : index);
    }

private:
    zemCustomCalcBlockDialogWindows& m_dialogs;
    int m_replacedIndex;
};

// Captures the grid pointer, so the returned function must not be called after the grid is gone. A
// null grid is allowed and makes the call do nothing.
zemCustomCalcHighlight GridHighlight(zemCustomCalcGrid* grid)
{
    return [grid](int row, int column, int rows, int columns, bool redraw) {
        if (grid)
            grid->SetHighlightBlock(row, column, rows, columns, redraw);
    };
}
} // namespace

// Collects the logs once, for the question in AskMissingLog. The pointers are borrowed from the
// setup, so this object must not outlive its blocks; without a unit or setup the list stays empty.
zemCustomCalcPageReferenceCheck::zemCustomCalcPageReferenceCheck(zemCustomCalcSetupPage& page) : m_page(page)
{
    zemFlowComputer* unit = m_page.GetUnit();
    // A block found under the tag but of another type is left out by the cast.
    if (zemSetupData* setup = unit ? unit->GetSetupData() : nullptr)
        for (zemSetupBlock* block : setup->FindBlocks({zemMakeTag("LOGS")}))
            if (auto* log = dynamic_cast<zemLogBlock*>(block))
                m_logs.push_back(log);
}

std::vector<zemCustomCalcReferenceCheck::Report> zemCustomCalcPageReferenceCheck::Run()
{
    zemFlowComputer* unit = m_page.GetUnit();
    std::vector<zemCustomCalcLogSetupInfo> logs;
    std::vector<zemCustomCalcBufferInfo> buffers;
    // The setups are collected afresh for the run, and having no unit is passed on as a null
    // setup.
    zemCustomCalcReferenceCheck::CollectSetups(unit ? unit->GetSetupData() : nullptr, logs, buffers);
    zemCustomCalcReferenceCheck check;
    return check.Run(*this, *this, logs, buffers);
}

int zemCustomCalcPageReferenceCheck::GetSheetCount() const
{
    return m_page.GetSheets().GetCount();
}

// Reads the page's stored sheets by index, whereas GetLogBlocks and GetRWBufBlocks read the model
// of the sheet on screen. Both lists are cleared first, so an index without a sheet gives empty
// lists and not what the caller had in them.
void zemCustomCalcPageReferenceCheck::GetStoredBlocks(int sheet, std::vector<zemCustomCalcLogBlock>& logBlocks,
                                                      std::vector<zemCustomCalcRWBufBlock>& rwBufBlocks)
{
    logBlocks.clear();
    rwBufBlocks.clear();
    if (const zemCustomCalcBlock* block = m_page.GetSheets().GetSheet(sheet))
    {
        logBlocks = block->logBlocks;
        rwBufBlocks = block->rwBufBlocks;
    }
}

bool zemCustomCalcPageReferenceCheck::ShowSheet(int sheet)
{
    if (m_page.GetCurrentIndex() != sheet || !m_page.IsSheetShown())
    {
        // SwitchSheet is given no index, so the selector is set first. Setting it from code sends
        // no selection event, which is why the switch has to be called here.
        if (wxComboBox* selector = m_page.GetSelector())
            selector->SetSelection(sheet);
        if (!m_page.SwitchSheet())
            return false;
        // Loaded at once, as the grid's next tick would: everything after
        // this acts on the sheet shown.
        if (m_page.IsOpeningPending())
            if (zemCustomCalcGrid* grid = m_page.GetGrid())
            {
                // The event refers to the timer, so the timer has to live until OnTimer returns;
                // it is never started.
                wxTimer timer;
                wxTimerEvent tick(timer);
                grid->OnTimer(tick);
            }
    }
    // The state is read again after the switch and the load, so true means that this very sheet is
    // on screen.
    return m_page.IsSheetShown() && m_page.GetCurrentIndex() == sheet;
}

const std::vector<zemCustomCalcLogBlock>& zemCustomCalcPageReferenceCheck::GetLogBlocks() const
{
    return m_page.GetSheetModel().LogBlocks();
}

const std::vector<zemCustomCalcRWBufBlock>& zemCustomCalcPageReferenceCheck::GetRWBufBlocks() const
{
    return m_page.GetSheetModel().RWBufBlocks();
}

void zemCustomCalcPageReferenceCheck::ShowArea(const zemCustomCalcRange& area, int farRow, int farColumn)
{
    // Recorded before the grid is looked at and without limits, so ClearSelection covers the whole
    // area even if there is no grid or a smaller one.
    m_selection = area;
    zemCustomCalcGrid* grid = m_page.GetGrid();
    if (!grid || grid->GetNumberRows() <= 0 || grid->GetNumberCols() <= 0)
        return;
    const int lastRow = grid->GetNumberRows() - 1;
    const int lastColumn = grid->GetNumberCols() - 1;
    const int row = std::min(area.firstRow, lastRow);
    const int column = std::min(area.firstColumn, lastColumn);
    // The far cell is scrolled to first and the top left cell second, so if both do not fit in the
    // window the top left one stays in view. The limits keep the indices inside the grid: with 100
    // rows, an area of rows 95 to 120 is selected as 95 to 99.
    grid->MakeCellVisible(std::min(farRow, lastRow), std::min(farColumn, lastColumn));
    grid->MakeCellVisible(row, column);
    grid->SelectBlock(row, column, std::min(area.lastRow, lastRow), std::min(area.lastColumn, lastColumn));
    grid->SetGridCursor(row, column);
    grid->UpdateSelectedCells();
}

// Runs after emulated records were erased: the vector closes the gap, so a pointer or position
// taken in it before may now mean another record or none. Both kinds are synced, whichever one
// changed.
void zemCustomCalcPageReferenceCheck::Relink()
{
    zemCustomCalcBlocks& blocks = m_page.GetSheetBlocks();
    blocks.SyncLogData();
    blocks.SyncRWBuffers();
}

void zemCustomCalcPageReferenceCheck::RemoveEmulatedLogs(const wxString& name)
{
    std::vector<zemCustomCalcEmuLog>& logs = m_page.GetEngine().EmulatedLogs();
    logs.erase(std::remove_if(logs.begin(), logs.end(),
                              [&](const zemCustomCalcEmuLog& log) { return log.logSetupName == name; }),
               logs.end());
    Relink();
}

void zemCustomCalcPageReferenceCheck::RemoveEmulatedBuffers(const wxString& name)
{
    std::vector<zemCustomCalcEmuRWBuffer>& buffers = m_page.GetEngine().EmulatedRWBuffers();
    buffers.erase(std::remove_if(buffers.begin(), buffers.end(),
                                 [&](const zemCustomCalcEmuRWBuffer& buffer) { return buffer.bufferName == name; }),
                  buffers.end());
    Relink();
}

int zemCustomCalcPageReferenceCheck::AskMissingLog(const wxString& name)
{
    return zemCustomCalcBlockDialogWindows::AskMissingLog(&m_page, name, m_logs);
}

int zemCustomCalcPageReferenceCheck::AskMissingBuffer(const wxString& name, bool canReplace)
{
    return zemCustomCalcBlockDialogWindows::AskMissingBuffer(&m_page, name, canReplace);
}

void zemCustomCalcPageReferenceCheck::ShowMessage(const wxString& message)
{
    zemMessageBox(message, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

// Clears the area last given to ShowArea, gathering all its cells in one undo entry so that a
// single undo covers them. Positions where the sheet has no cell are skipped.
void zemCustomCalcPageReferenceCheck::ClearSelection()
{
    zemCustomCalcSheet& sheet = m_page.GetSheetModel();
    zemCustomCalcUndoEntry entry;
    entry.kind = zemCustomCalcUndoEntry::KIND_CLEAR;
    zemCustomCalcBlockList removing;
    for (int r = m_selection.firstRow; r <= m_selection.lastRow; ++r)
        for (int c = m_selection.firstColumn; c <= m_selection.lastColumn; ++c)
            if (zemCustomCalcCell* cell = sheet.GetCell(r, c))
                zemCustomCalcClearCell(sheet, *cell, zemCC_CLEAR_ALL, entry, removing, true);
    // Through the sheet's one write path: the cleared cells' entries go and
    // every place held on the sheet hears of it.
    zemCustomCalcCellWrites writes(sheet, &m_page.GetEngine(), m_page.GetGrid());
    writes.Stage(entry);
    // An entry that recorded nothing would be an undo step without effect, so it is not added.
    if (!entry.before.empty())
        sheet.AddUndoEntry(entry);
    writes.Finish(zemCustomCalcCellWrites::Check::Sheet);
    if (zemCustomCalcGrid* grid = m_page.GetGrid())
        grid->ForceRefresh();
}

// Runs the normal setup command with the repair dialogs answering its questions. It uses a command
// object of its own, so these dialogs are not left behind in the page's one. A result other than
// Changed counts as not placed.
bool zemCustomCalcPageReferenceCheck::PlaceLogBlock(zemCustomCalcLogBlock& record, int replacedIndex)
{
    zemCustomCalcGrid* grid = m_page.GetGrid();
    zemCustomCalcBlockDialogWindows windows(&m_page, m_page.GetSheetModel(), m_page.GetUnit(), GridHighlight(grid));
    RepairDialogs dialogs(windows, replacedIndex);
    // Declared after the dialogs it points to, so it is destroyed before them.
    zemCustomCalcBlocks blocks(m_page.GetSheetModel(), m_page.GetUnit());
    blocks.SetTestMode(&m_page.GetEngine());
    blocks.SetQuestions(&dialogs);
    // Placing over the old block's cells removes it, and only on OK.
    const bool placed = blocks.SetupLogDataBlock(&record, record.anchorRow, record.anchorColumn) ==
                        zemCustomCalcBlocks::LogSetupResult::Changed;
    if (grid)
        grid->ForceRefresh();
    return placed;
}

bool zemCustomCalcPageReferenceCheck::PlaceRWBufBlock(zemCustomCalcRWBufBlock& record, int replacedIndex)
{
    zemCustomCalcGrid* grid = m_page.GetGrid();
    zemCustomCalcBlockDialogWindows windows(&m_page, m_page.GetSheetModel(), m_page.GetUnit(), GridHighlight(grid));
    RepairDialogs dialogs(windows, replacedIndex);
    zemCustomCalcBlocks blocks(m_page.GetSheetModel(), m_page.GetUnit());
    blocks.SetTestMode(&m_page.GetEngine());
    blocks.SetQuestions(&dialogs);
    // The -1 marks the record as not on the sheet yet; RepairDialogs turns it into replacedIndex
    // when it is handed on to the dialog.
    const bool placed = blocks.SetupRWBufferBlock(record, -1, true);
    if (grid)
        grid->ForceRefresh();
    return placed;
}

void zemCustomCalcPageReferenceCheck::ClearUndoHistory()
{
    m_page.GetSheetModel().ClearUndoHistory();
}

// The reports that Run returns are dropped, as the effect lies in the questions and repairs made
// on the way. The check object ends with this call, so its log pointers are not kept past it.
void zemCustomCalcRunReferenceCheck(zemCustomCalcSetupPage& page)
{
    zemCustomCalcPageReferenceCheck check(page);
    check.Run();
}
