#pragma once

#include <utility>
#include <vector>

#include <wx/string.h>

#include "customcalc/zemCustomCalcCell.h"

class zemCustomCalcSheet;
class zemCustomCalcSheetView;
class zemCustomCalcTestMode;
struct zemCustomCalcUndoEntry;

// The one way a sheet's cells change, whatever the road (typing, the
// editors, paste, import, drops, fill, clearing, rows and columns, moves,
// undo and redo): the road writes its cells, stages every position it
// wrote, emptied or moved cells from, and finishes once. Finishing takes the
// staged positions' entries out of the error list and leaves the written
// cells to be checked; in emulation mode it takes overwritten formulas out
// of the program and runs the sheet again. Texts longer than a cell keeps
// are cut, with one warning for the whole write. A road that moves cells
// says how (Follow); the places held on the sheet (zemCustomCalcPlaces.h)
// follow, and every listener is told once the write is done.
class zemCustomCalcCellWrites
{
public:
    // How the road checks what it wrote.
    enum class Check
    {
        // Each cell at once, in and out of emulation mode (typing, the
        // editors, the equation helper, the id drop), and its status text shown.
        Now,
        // Each cell at once in emulation mode, otherwise when it is next
        // selected (fill, the status-bit drop).
        InEmulation,
        // The whole sheet in emulation mode, otherwise each cell when it is
        // next selected (paste, import, clearing, placed blocks, moves, undo
        // and redo): a large import stays a plain write.
        Sheet,
        // Cells moved (rows or columns inserted or deleted, their undo and
        // redo) after the road checked every cell where it stands
        // (zemCustomCalcCheckReferencesWhereTheyStand after the validation):
        // the entries of the places left empty go; in emulation mode the
        // whole sheet is checked again.
        Moved,
    };

    // Without a view the test mode's own view shows the status text.
    zemCustomCalcCellWrites(zemCustomCalcSheet& sheet, zemCustomCalcTestMode* testMode,
                            zemCustomCalcSheetView* view = nullptr);

    void Stage(int row, int column)
    {
        if (zemCustomCalcCell::IsOnSheet(row, column))
            m_staged.emplace_back(row, column);
    }
    // Every position of the entry's cells before and after. A position
    // whose copies before and after hold one text (a change of format) keeps
    // its check and its entry.
    void Stage(const zemCustomCalcUndoEntry& entry);
    // The places held on the sheet follow the cells the entry moved (its
    // move), or move back (`backward`, an undo). `previous` is the entry
    // before it, whose cells before a move by offsets took along.
    void Follow(const zemCustomCalcUndoEntry& entry, bool backward, const zemCustomCalcUndoEntry* previous);
    // A text the road cut already while reading (a paste, an import).
    void NoteTextsCut() { m_textsCut = true; }

    // Finishes the write (once). Returns whether the program changed, which
    // in emulation mode made the sheet run.
    bool Finish(Check check);

    // Cuts the text to what a cell keeps, counted in UTF-16 units; whether it cut.
    static bool CutToCellText(wxString& text);
    static wxString TextsCutMessage();

private:
    zemCustomCalcSheet& m_sheet;
    zemCustomCalcTestMode* m_testMode;
    zemCustomCalcSheetView* m_view;
    std::vector<std::pair<int, int>> m_staged;
    // Positions whose text the write kept (only their format changed).
    std::vector<std::pair<int, int>> m_kept;
    bool m_followed = false;
    bool m_textsCut = false;
};

// After every cell of the sheet was validated where it stands (rows or
// columns inserted or deleted, undone or redone): the references and
// circles of those that passed are checked again, as Validate Page checks
// them, since what a reference finds moved with the cells around it.
void zemCustomCalcCheckReferencesWhereTheyStand(zemCustomCalcSheet& sheet, zemCustomCalcTestMode& testMode);
