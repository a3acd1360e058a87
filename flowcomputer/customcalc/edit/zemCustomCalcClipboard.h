#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcSelection.h"

class zemClipboardPort;
class zemCustomCalcCellWrites;
class zemCustomCalcBlocks;
class zemCustomCalcSheet;
class zemCustomCalcSheetQuestions;
class zemCustomCalcTestMode;
class zemCustomCalcSheetView;
class zemCustomCalcValidation;
class zemFlowComputer;
struct zemCustomCalcEmuRWBuffer;

// The parts of the sheet editor that clearing and pasting need but do not
// own: the clearing of single cells and whole blocks, the overwrite rule,
// the ties of blocks to the setup and the emulated logs and buffers, and
// the emulation-mode re-check. The grid implements it over the block code
// of the sheet.
class zemCustomCalcEditSeam
{
public:
    virtual ~zemCustomCalcEditSeam() = default;
    // Clears one cell with a record (kind 1 contents, 2 format, 3 both);
    // `logBlocks` and `rwBufBlocks` hold the block positions this command
    // removes so far.
    virtual void ClearCell(zemCustomCalcCell& cell, int kind, zemCustomCalcUndoEntry& entry,
                           std::vector<uint32_t>& logBlocks, std::vector<uint32_t>& rwBufBlocks, bool contents) = 0;
    // Resets the remaining cells of the blocks (cells the entry wrote stay).
    virtual void ClearLogBlockCells(const std::vector<uint32_t>& blocks, zemCustomCalcUndoEntry& entry) = 0;
    virtual void ClearRWBufferBlockCells(const std::vector<uint32_t>& blocks, zemCustomCalcUndoEntry& entry) = 0;
    // A 'LOGS' setup block a pasted Log Data block can use: the first with
    // that name; null when none. Its reference number, id count and record
    // count come back.
    virtual bool FindLogSetup(const wxString& name, uint16_t& reference, size_t& idCount, uint32_t& records) = 0;
    // The first 'RWBF' setup block with that buffer name.
    virtual bool FindBufferSetup(const wxString& name, uint16_t& number, uint32_t& columns, uint32_t& rows) = 0;
    // After the block lists changed.
    virtual void SyncBlocks() = 0;
};

// The seam over the sheet's own block code and the unit's setup.
class zemCustomCalcBlocksEditSeam : public zemCustomCalcEditSeam
{
public:
    // None is owned; the unit may be null.
    zemCustomCalcBlocksEditSeam(zemCustomCalcSheet& sheet, zemCustomCalcBlocks& blocks, zemFlowComputer* unit);

    void ClearCell(zemCustomCalcCell& cell, int kind, zemCustomCalcUndoEntry& entry, std::vector<uint32_t>& logBlocks,
                   std::vector<uint32_t>& rwBufBlocks, bool contents) override;
    void ClearLogBlockCells(const std::vector<uint32_t>& blocks, zemCustomCalcUndoEntry& entry) override;
    void ClearRWBufferBlockCells(const std::vector<uint32_t>& blocks, zemCustomCalcUndoEntry& entry) override;
    bool FindLogSetup(const wxString& name, uint16_t& reference, size_t& idCount, uint32_t& records) override;
    bool FindBufferSetup(const wxString& name, uint16_t& number, uint32_t& columns, uint32_t& rows) override;
    void SyncBlocks() override;

private:
    zemCustomCalcSheet& m_sheet;
    zemCustomCalcBlocks& m_blocks;
    zemFlowComputer* m_unit;
};

// The copy, clear and paste commands of one sheet, without a window: the
// grid hands in its selection and cursor; the overwrite question goes
// through the sheet's questions, the others and warnings through the
// message seam.
class zemCustomCalcClipboard
{
public:
    explicit zemCustomCalcClipboard(zemCustomCalcSheet& sheet);

    // None is owned; each may stay null. Without a port nothing reaches the
    // system clipboard and a paste takes the copy list.
    void SetSeam(zemCustomCalcEditSeam* seam) { m_seam = seam; }
    void SetPort(zemClipboardPort* port) { m_port = port; }
    void SetTestMode(zemCustomCalcTestMode* testMode, zemCustomCalcValidation* validation)
    {
        m_testMode = testMode;
        m_validation = validation;
    }
    void SetView(zemCustomCalcSheetView* view) { m_view = view; }
    void SetQuestions(zemCustomCalcSheetQuestions* questions) { m_questions = questions; }
    void SetEmulatedRWBuffers(const std::vector<zemCustomCalcEmuRWBuffer>* buffers) { m_buffers = buffers; }

    // Gathers the selection into the copy list (positions relative to the
    // copy origin; an access cell brings its whole block, once); with
    // `toClipboard` also puts the TSV text of the selection (when not empty)
    // and the cell format on the system clipboard. False when the clipboard
    // could not be opened.
    bool CopySelection(const zemCustomCalcSelection& selection, bool toClipboard);
    // Cut: a copy to the clipboard, then a clear of contents and formatting.
    // The next paste of what the cut put there, while the sheet is as the
    // cut left it, moves the cells: formulas naming them follow them by the
    // offset from the cut's origin. A later paste of it is a copy. False
    // when the clipboard could not be opened.
    bool CutSelection(const zemCustomCalcSelection& selection);

    // Clears the selection (kind 1 contents, 2 format, 3 both; any other
    // counts as 1). True when at least one existing cell lay in it. One
    // undo entry when `recordUndo` and anything changed.
    bool ClearCells(const zemCustomCalcSelection& selection, int kind, bool recordUndo);
    // Set while a larger command clears as its first step: no re-check.
    void SetNested(bool nested) { m_nested = nested; }

    // Writes the cells at the cursor. Unless `useCopyList`, the system
    // clipboard is read first (the cell format, else its text). A chained
    // move passes the offsets from the old top-left to the new one. False
    // when the user refused to overwrite access cells, or when the cells
    // would pass row or column 999 (with a message; nothing changed).
    bool PasteCells(int cursorRow, int cursorColumn, bool useCopyList, bool chainedMove, int moveRowOffset = 0,
                    int moveColumnOffset = 0);
    // The two clipboard readings on their own (the paste calls them; tests
    // and the import use them). False, with nothing changed, for a buffer
    // that does not parse or text that would pass row or column 999.
    bool ReadClipboardBuffer(const uint8_t* data, size_t size);
    bool ReadClipboardText(const wxString& text, int cursorRow, int cursorColumn);
    // Writes the copy list as read from the clipboard (its blocks in the
    // clipboard's lists) or, with `ownBlocks`, as made on this sheet (a move
    // or an import).
    bool PasteCopyList(int cursorRow, int cursorColumn, bool ownBlocks, bool chainedMove, int moveRowOffset = 0,
                       int moveColumnOffset = 0);

    // "Import TSV File": the file's fields at the cursor as one paste.
    // "Unable to open file!" when it cannot be read.
    bool ImportTsv(const wxString& path, int cursorRow, int cursorColumn);
    // "Export as *.tsv": false after "Unable to create file!".
    bool ExportTsv(const wxString& path, const wxString& text);
    // The export's first question: whole page (Yes) or the selection (No);
    // false on Cancel. `title` is then the save dialog's title.
    static bool AskExportScope(bool& wholePage, wxString& title);
    // The file dialogs' filter and the import dialog's title.
    static wxString TsvWildcard() { return "TSV File (*.tsv)|*.tsv|All Files (*.*)|*.*"; }
    static wxString ImportTitle();

    std::vector<zemCustomCalcCell>& CopyList() { return m_copyList; }
    const std::vector<zemCustomCalcLogBlock>& ClipboardLogBlocks() const { return m_clipLogBlocks; }
    const std::vector<zemCustomCalcRWBufBlock>& ClipboardRWBufBlocks() const { return m_clipRWBufBlocks; }
    int GetCopyOriginRow() const { return m_originRow; }
    int GetCopyOriginColumn() const { return m_originColumn; }
    int GetCopyBottomRow() const { return m_bottomRow; }
    int GetCopyRightColumn() const { return m_rightColumn; }

    // The texts of the warnings and questions.
    static wxString OverwriteQuestion();
    static wxString MissingSetupWarning(const std::vector<wxString>& buffers, const std::vector<wxString>& logs);
    static wxString TooFarMessage();
    static wxString TooLargeMessage();

private:
    // The selected positions in visiting order (copy order when `forward`).
    std::vector<std::pair<int, int>> Positions(const zemCustomCalcSelection& selection, bool forward) const;
    // CopySelection; `put` receives the bytes the clipboard took, empty when
    // it took none.
    bool CopyAndPut(const zemCustomCalcSelection& selection, bool toClipboard, std::vector<uint8_t>& put);
    // The TSV text a copy of the selection puts on the clipboard.
    wxString ClipboardText(const zemCustomCalcSelection& selection) const;
    void ShowProgress(int range, const wxString& text);
    // Whether a paste of this offer is the pending cut's own.
    bool IsPasteOfCut(bool offered, const std::vector<uint8_t>& bytes) const;
    void EndProgress();
    // The steps of PasteCopyList, in their order.
    bool PasteTargets(int cursorRow, int cursorColumn, std::vector<std::pair<int, int>>& targets);
    bool AttachBlocks(const std::vector<std::pair<int, int>>& targets, bool ownBlocks,
                      std::vector<wxString>& missingLogs, std::vector<wxString>& missingBuffers);
    bool WriteRecords(const std::vector<std::pair<int, int>>& targets, zemCustomCalcUndoEntry& entry);
    void FollowMovedCells(bool chainedMove, int cursorRow, int cursorColumn, int moveRowOffset, int moveColumnOffset,
                          zemCustomCalcUndoEntry& entry, zemCustomCalcCellWrites& writes);

    zemCustomCalcSheet& m_sheet;
    zemCustomCalcEditSeam* m_seam = nullptr;
    zemClipboardPort* m_port = nullptr;
    zemCustomCalcTestMode* m_testMode = nullptr;
    zemCustomCalcValidation* m_validation = nullptr;
    zemCustomCalcSheetView* m_view = nullptr;
    zemCustomCalcSheetQuestions* m_questions = nullptr;
    const std::vector<zemCustomCalcEmuRWBuffer>* m_buffers = nullptr;
    bool m_nested = false;
    // Undo position of the entry a move's clear recorded, -1 for none.
    int m_moveClearPosition = -1;
    bool m_progressOwned = false;

    std::vector<zemCustomCalcCell> m_copyList;
    std::vector<zemCustomCalcLogBlock> m_clipLogBlocks;
    std::vector<zemCustomCalcRWBufBlock> m_clipRWBufBlocks;
    // The copy list came from a copy on this sheet, its blocks in the
    // sheet's lists.
    bool m_copyListOwn = false;
    // A field of the text the copy list came from (a paste or an import)
    // was cut at what a cell keeps: the paste that writes it says so once.
    bool m_copyListCut = false;
    int m_originRow = -1;
    int m_originColumn = -1;
    // A cut not yet pasted: its clear's entry (the cut cells at their old
    // places), the undo position after it, its origin and clipboard bytes.
    struct PendingCut
    {
        bool pending = false;
        zemCustomCalcUndoEntry entry;
        int undoPosition = -1;
        int originRow = -1;
        int originColumn = -1;
        std::vector<uint8_t> bytes;
    } m_cut;
    // Set while a paste of the pending cut writes its cells.
    bool m_pastingCut = false;
    int m_bottomRow = -1;
    int m_rightColumn = -1;
};
