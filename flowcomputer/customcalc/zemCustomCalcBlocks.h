#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcRecords.h"

class zemBuffersBlock;
class zemCustomCalcSheetQuestions;
class zemCustomCalcEmuData;
class zemCustomCalcSheet;
class zemCustomCalcTestMode;
class zemFlowComputer;
class zemLogBlock;

// Where a Log Data or RW-buffer block lies: its anchor and its size, in 64
// bits because both sizes come from files and the clipboard as u32.
struct zemCustomCalcBlockArea
{
    int64_t row = 0;
    int64_t column = 0;
    int64_t rows = 0;
    int64_t columns = 0;

    static zemCustomCalcBlockArea Of(const zemCustomCalcLogBlock& block);
    static zemCustomCalcBlockArea Of(const zemCustomCalcRWBufBlock& block);

    bool IsEmpty() const { return rows <= 0 || columns <= 0; }
    // The whole area lies on the sheet.
    bool IsOnSheet() const;
    bool Contains(int64_t r, int64_t c) const
    {
        return r >= row && r < row + rows && c >= column && c < column + columns;
    }
    // The part on the sheet; firstRow > lastRow when none. Every loop over an
    // area runs over this.
    zemCustomCalcRange OnSheet() const;
};

// Blocks an operation overwrites, by their positions in the sheet's lists.
struct zemCustomCalcBlockList
{
    std::vector<uint32_t> logBlocks;
    std::vector<uint32_t> rwBufBlocks;

    bool HasLog(uint32_t index) const;
    bool HasRWBuf(uint32_t index) const;
    bool Empty() const { return logBlocks.empty() && rwBufBlocks.empty(); }
};

// Resets every cell of the blocks' areas, except positions the entry has
// already written. The callers set the deleted marks.
void zemCustomCalcClearLogBlockCells(zemCustomCalcSheet& sheet, const std::vector<uint32_t>& blocks,
                                     zemCustomCalcUndoEntry& entry);
void zemCustomCalcClearRWBufferBlockCells(zemCustomCalcSheet& sheet, const std::vector<uint32_t>& blocks,
                                          zemCustomCalcUndoEntry& entry);

// One status bit dropped on the sheet.
struct zemCustomCalcStatusBit
{
    wxString idFullName;
    wxString idUniqueName;
    wxString text; // the bit's translated text
};

// The Log Data and RW-buffer blocks of one sheet: their layout, the rule
// for overwriting their access cells, their links to the emulated logs and
// buffers, and the commands that place them. Window-free: the configuration
// dialogs and the overwrite question come through the sheet's questions,
// errors through the message seam.
class zemCustomCalcBlocks
{
public:
    // The largest R/W buffer a unit holds is 8 MiB (on the SD card), each
    // cell at least one byte: an emulated buffer never holds more values.
    static constexpr uint64_t MAX_EMULATED_BUFFER_CELLS = 0x800000;

    // Drop options of status bits.
    enum : uint8_t
    {
        DROP_NAME = 0x01,
        DROP_VALUE = 0x02,
        DROP_HORIZONTAL = 0x10,
    };

    zemCustomCalcBlocks(zemCustomCalcSheet& sheet, zemFlowComputer* unit);

    // None of these is owned. Without a test mode nothing is emulated and
    // no re-check runs; without questions no block is placed (and the
    // stock overwrite question asks).
    // The test mode's emulated logs and buffers become the ones linked.
    void SetTestMode(zemCustomCalcTestMode* testMode);
    void SetQuestions(zemCustomCalcSheetQuestions* questions) { m_questions = questions; }
    // The emulated logs and buffers the synchronisations link blocks to.
    void SetEmulatedLogs(std::vector<zemCustomCalcEmuLog>* logs) { m_emuLogs = logs; }
    void SetEmulatedRWBuffers(std::vector<zemCustomCalcEmuRWBuffer>* buffers) { m_emuBuffers = buffers; }
    // The emulated clock a new emulated log starts from (its last record a
    // second before it).
    void SetEmuData(zemCustomCalcEmuData* emuData) { m_emuData = emuData; }

    // Access cells from files and the clipboard whose block index is not
    // below its list, or whose block leaves the sheet, become text cells;
    // such blocks get the deleted mark. Returns the number of cells changed.
    static size_t CheckAccessCells(zemCustomCalcSheet& sheet);

    // The overwrite rule: every access cell in the area (on the sheet)
    // lists its block once and marks it deleted. With `ask`, the first such
    // cell asks once; No gives false with nothing changed.
    bool ScanOverwrite(const zemCustomCalcRange& area, bool ask, zemCustomCalcBlockList& listed);
    // After the operation wrote its cells: the rest of each listed block is
    // reset in the same entry (cells the entry already wrote stay).
    void ClearListed(const zemCustomCalcBlockList& listed, zemCustomCalcUndoEntry& entry);

    // Links every block to its emulated log or buffer, making missing ones
    // from the setup; only while the sheet is in emulation mode.
    void SyncLogData();
    void SyncRWBuffers();
    // The same links made whatever the mode: a validation of the sheet
    // refreshes them in edit mode too.
    void RefreshEmulationLinks();

    // The RW Buffer Block Configuration dialog for `block`, then, on OK,
    // the block placed with its cells in one undo entry. `index` -1 for a
    // new block. True when the sheet changed.
    bool SetupRWBufferBlock(zemCustomCalcRWBufBlock block, int index, bool force);
    // "Insert RW Buffer" at a cell: a block for the setup's first buffer.
    bool InsertRWBuffer(int row, int column);
    // "Edit RW Buffer" on the cursor cell.
    bool EditRWBuffer(int row, int column);

    enum class LogSetupResult
    {
        Changed,
        Unchanged,  // cancelled, or OK without a change
        NotLogCell, // the cursor cell is no Log Data cell
        NoLogSetup, // the error was shown; the caller ends its drag
    };
    // "Log Setup": with `block` null edits the block of the cell at row,
    // column; otherwise places `block` (a dropped log).
    LogSetupResult SetupLogDataBlock(const zemCustomCalcLogBlock* block, int row, int column);

    struct DropResult
    {
        bool changed = false;
        bool wroteFormula = false;
    };
    // Status bits dropped at a cell: K rows of "Name" and "Value" cells
    // (K columns with DROP_HORIZONTAL), stopping at the sheet's edge.
    DropResult DropStatusBits(int row, int column, const std::vector<zemCustomCalcStatusBit>& bits, uint8_t options);

    // The access cells of a block as placed at its index (tests and the
    // renderer read them); positions off the sheet are left out.
    std::vector<zemCustomCalcCell> LayoutRWBufBlock(const zemCustomCalcRWBufBlock& block, uint32_t index,
                                                    const zemBuffersBlock* setup) const;
    std::vector<zemCustomCalcCell> LayoutLogBlock(const zemCustomCalcLogBlock& block, uint32_t index,
                                                  const zemLogBlock* setup) const;

    zemBuffersBlock* FindBufferSetup(uint16_t number) const;
    // The unit's definition of a block's buffer: the buffer with the block's
    // number and name, else the first with its name (renumbered in the
    // unit); null when neither exists, also when the number now holds a
    // buffer of another name.
    zemBuffersBlock* FindBufferDefinition(const zemCustomCalcRWBufBlock& block) const;
    zemLogBlock* FindLogSetup(const wxString& name) const;

private:
    void LinkLogData();
    void LinkRWBuffers();
    // Writes the cells into the sheet with the entry recording each.
    void WriteCells(const std::vector<zemCustomCalcCell>& cells, zemCustomCalcUndoEntry& entry);

    zemCustomCalcSheet& m_sheet;
    zemFlowComputer* m_unit;
    zemCustomCalcTestMode* m_testMode = nullptr;
    zemCustomCalcSheetQuestions* m_questions = nullptr;
    std::vector<zemCustomCalcEmuLog>* m_emuLogs = nullptr;
    std::vector<zemCustomCalcEmuRWBuffer>* m_emuBuffers = nullptr;
    zemCustomCalcEmuData* m_emuData = nullptr;
};
