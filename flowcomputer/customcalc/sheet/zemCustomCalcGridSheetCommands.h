#pragma once

#include <memory>

#include "customcalc/sheet/zemCustomCalcGridCommands.h"

class zemCustomCalcBlocks;
class zemCustomCalcBlocksEditSeam;
class zemCustomCalcClipboard;
class zemCustomCalcGrid;
struct zemCustomCalcSelection;

// The grid's editing commands over the sheet's own command code: copy,
// clear and paste through the sheet clipboard, edits, fill templates and
// undo through the edit functions, Log Data blocks through the block code.
// The grid makes one for itself.
class zemCustomCalcGridSheetCommands : public zemCustomCalcGridCommands
{
public:
    explicit zemCustomCalcGridSheetCommands(zemCustomCalcGrid& grid);
    ~zemCustomCalcGridSheetCommands() override;

    bool CopySelection(zemCustomCalcGrid& grid, bool toClipboard) override;
    bool ClearCells(zemCustomCalcGrid& grid, int kind) override;
    bool PasteCells(zemCustomCalcGrid& grid, bool useCopyList, bool chainedMove) override;
    void Undo(zemCustomCalcGrid& grid) override;
    void Redo(zemCustomCalcGrid& grid) override;
    bool CutSelection(zemCustomCalcGrid& grid) override;
    void CommitEdit(zemCustomCalcGrid& grid, int row, int column, const wxString& before,
                    const wxString& text) override;
    wxString FillText(const zemCustomCalcCell& source, int step, bool vertical, bool forward) override;
    void SetupLogDataBlock(zemCustomCalcGrid& grid) override;

    // Rows or columns at the clicked label (a row when row >= 0), the count
    // asked through a text entry dialog; false when nothing changed.
    bool InsertRowsOrColumns(zemCustomCalcGrid& grid, int row, int column);
    bool DeleteRowsOrColumns(zemCustomCalcGrid& grid, int row, int column);
    // A column or row the user resized: one undo entry when it changed.
    bool CommitColumnWidth(zemCustomCalcGrid& grid, int column, int width);
    bool CommitRowHeight(zemCustomCalcGrid& grid, int row, int height);
    // The file's fields at the cursor, as one paste.
    bool ImportTsv(zemCustomCalcGrid& grid, const wxString& path);

    zemCustomCalcBlocks& GetBlocks() { return *m_blocks; }
    zemCustomCalcClipboard& GetClipboard() { return *m_clipboard; }

    // The grid's selection as the commands visit it.
    static zemCustomCalcSelection SelectionOf(zemCustomCalcGrid& grid);

private:
    zemCustomCalcGrid& m_grid;
    std::unique_ptr<zemCustomCalcBlocks> m_blocks;
    std::unique_ptr<zemCustomCalcBlocksEditSeam> m_seam;
    std::unique_ptr<zemCustomCalcClipboard> m_clipboard;
};
