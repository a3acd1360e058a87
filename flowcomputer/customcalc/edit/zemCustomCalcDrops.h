#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "customcalc/zemCustomCalcBlocks.h"

class zemCustomCalcSheet;
class zemCustomCalcTestMode;
class zemFlowComputer;
class zemIdType;
class zemLogBlock;
class zemStatusMask;

// Ids dragged from the page's trees and dropped on a sheet, without a
// window: the grid finds the cell under the drop point, grows itself by
// GridGrowth and hands the ids over. Questions and errors go through the
// message seam, the Log Setup dialog through the blocks' dialogs.
class zemCustomCalcDrops
{
public:
    // Drop options of ids (the page's Variables pane). Cells per id are
    // written in this order; the content bits set are the cells per id.
    enum : uint32_t
    {
        ID_NAME = 0x01,
        READ_VALUE = 0x02,
        WRITE_VALUE = 0x04,
        ID_UNIT = 0x08,
        HORIZONTAL = 0x10,
        CONTENT_OPTIONS = 0x0F,
    };

    // None is owned; `testMode` may be null (nothing compiled or run).
    zemCustomCalcDrops(zemCustomCalcSheet& sheet, zemCustomCalcBlocks& blocks, zemCustomCalcTestMode* testMode);

    // Rows and columns the visible grid appends so that a drop of `count`
    // items at (row, column) shows: 13 columns when it has too few (fewer
    // at the sheet's end), the rows missing rounded up to 50 (at most to the
    // sheet's end). `dropMode` as the grid's (2 ids, 3 log data, 4 status
    // bits); `options` the ids' or the status bits' drop options.
    struct Growth
    {
        int rows = 0;
        int columns = 0;
    };
    static Growth GridGrowth(int dropMode, int row, int column, size_t count, uint32_t options, int gridRows,
                             int gridColumns);

    // The texts one id gets, in option order: its full name, "=GETIDVAL(",
    // the "SETIDVAL(" template and its unit.
    static std::vector<wxString> IdCellTexts(const zemIdType& id, uint32_t options);

    struct IdDropResult
    {
        bool changed = false;       // one undo entry was added
        bool refused = false;       // No to the overwrite question
        bool stoppedAtEdge = false; // the area ran past row or column 999
        // The last formula written, for the page's cell information; -1 when none.
        int formulaRow = -1;
        int formulaColumn = -1;
    };
    // One row of cells per id (one column with HORIZONTAL) from (row, column).
    // Access cells in the area ask once and delete their whole blocks.
    IdDropResult DropIds(int row, int column, const std::vector<zemIdType*>& ids, uint32_t options);

    enum class LogDropResult
    {
        Placed,     // the Log Setup dialog accepted the new block
        Unchanged,  // cancelled, or nothing to drop
        NoLogSetup, // the error was shown
    };
    // Ids of the log named `logName` dropped at (row, column): a new Log Data
    // block of those ids placed through the Log Setup dialog.
    LogDropResult DropLog(int row, int column, const wxString& logName, const std::vector<zemIdType*>& ids);
    // For each id in order, the positions of the log's ids naming it; an id
    // not in the log gives none.
    static std::vector<uint16_t> LogPositions(const zemLogBlock& log, const std::vector<zemIdType*>& ids);

    // Status bits of a status-bit tree as the blocks' drop takes them.
    static std::vector<zemCustomCalcStatusBit> StatusBitsOf(const std::vector<zemStatusMask*>& bits,
                                                            zemFlowComputer* unit);

private:
    zemCustomCalcSheet& m_sheet;
    zemCustomCalcBlocks& m_blocks;
    zemCustomCalcTestMode* m_testMode;
};
