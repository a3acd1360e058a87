// The places a window holds on a sheet across events (the equation
// helper's cell) over every event that moves, deletes or rewrites cells:
// where the holder then acts.
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/zemClipboardPort.h"
#include "customcalc/edit/zemCustomCalcClipboard.h"
#include "customcalc/edit/zemCustomCalcEdits.h"
#include "customcalc/edit/zemCustomCalcRowsColumns.h"
#include "customcalc/edit/zemCustomCalcUndo.h"
#include "customcalc/sheet/rules/zemCustomCalcEquationModel.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "zemCalcBlocksFixture.h"
#include "zemCalcSheetCells.h"
#include "zemSheetEditFixture.h"

namespace
{
// Runs line commands, clipboard and undo against one sheet, so that a place held on it meets the
// same changes from each of them.
class HeldPlaces : public zemCalcBlocksFixture
{
protected:
    HeldPlaces()
    {
        blocks.SetTestMode(&testMode);
        clipboard.SetSeam(&seam);
        clipboard.SetTestMode(&testMode, &validation);
        clipboard.SetView(&host);
        clipboard.SetQuestions(&host);
        // One host fills both of the target's last two roles and also serves the clipboard as view
        // and for questions, so an answer set on it reaches the line commands.
        target = {&sheet, &testMode, &validation, &host, &host};
    }

    static std::pair<int, int> At(const char* name)
    {
        // The parser turns the name into a range, whose first corner is taken as zero-based
        // indexes: "B5" gives row 4, column 1. A name that yields no reference fails at the at(0).
        zemCustomCalcValidation parser(nullptr);
        parser.ParseCellReference(name);
        const zemCustomCalcRange at = parser.GetReferenceList().at(0);
        return {at.firstRow, at.firstColumn};
    }
    void Put(const char* name, const wxString& text)
    {
        const auto [row, column] = At(name);
        zemCustomCalcCell* cell = sheet.CreateCell(row, column);
        // The text is set on the cell itself and the test mode updated afterwards, without going
        // through CommitCellEdit.
        cell->text = text;
        testMode.UpdateCell(cell, true);
    }
    // The cells holding a text, by name.
    std::string Cells() const
    {
        // Cells are listed row by row, so F1 comes before B4, and only A1 to F12 are looked at: an
        // event that moves a cell further out would make it vanish from the result.
        std::ostringstream out;
        for (int row = 0; row < 12; ++row)
            for (int column = 0; column < 6; ++column)
                if (const zemCustomCalcCell* cell = sheet.GetCell(row, column); cell && !cell->text.empty())
                    out << " " << zemCustomCalcTestMode::CellName(row, column).utf8_string() << " "
                        << cell->text.utf8_string();
        return out.str();
    }
    zemCustomCalcSelection One(int row, int column) { return zemOneCellSelection(row, column); }
    bool Lines(bool insert, int row, int column)
    {
        // Exactly one line is inserted or deleted. The caller passes -1 for the direction not
        // meant: (0, -1) is the first row, (-1, 0) the first column.
        host.countAnswers = {"1"};
        return insert ? InsertRowsOrColumns(target, row, column) : DeleteRowsOrColumns(target, row, column);
    }
    // A move by mouse as the grid makes it: the selection's clear chained to
    // the paste of its cells at the new place.
    void Move(int row, int column, int toRow, int toColumn)
    {
        // The copy has to come first, since the clear empties the source cell.
        clipboard.CopySelection(One(row, column), false);
        clipboard.SetNested(true);
        clipboard.ClearCells(One(row, column), 3, true);
        clipboard.SetNested(false);
        std::vector<zemCustomCalcUndoEntry> history;
        // The position indexes the entry the clear has just made. Marking that entry as chained
        // lets a single Undo take back both the paste and the clear, which the case "moved by
        // mouse and undone" depends on.
        const int position = sheet.GetUndoHistory(history);
        history.at(size_t(position)).chained = true;
        sheet.SetUndoHistory(history, position);
        clipboard.PasteCells(toRow, toColumn, true, true, toRow - row, toColumn - column);
    }

    // These refer to the engine's own objects, so a helper built on the engine and the commands
    // run here share one test mode.
    zemCustomCalcTestMode& testMode = engine.TestMode();
    zemCustomCalcValidation& validation = engine.Validation();
    zemRecordingSheetHost host;
    zemMessageAnswers answers;
    zemCustomCalcBlocksEditSeam seam{sheet, blocks, unit.Get()};
    // Declared after the host and the seam, so it is destroyed before the objects whose addresses
    // it was given.
    zemCustomCalcClipboard clipboard{sheet};
    zemCustomCalcEditTarget target;
};
} // namespace

// A1 2, B4 7, B5 =A1*2 with the helper on B5, then each event: the cell the
// helper names, the sheet once it wrote =A2*3, and once that is undone.
// Regression: the helper stayed on B5 and wrote over what moved there, or
// into a row that was empty; its undo left a copy of the old formula.
TEST_F(HeldPlaces, EveryEventThatMovesCells_TheHelperWritesWhereItsCellNowStands)
{
    // The helper writes =A2*3 literally, so that text does not depend on the event; the formula
    // seen after the undo shows what the event did to =A1*2. With a row inserted above, B5 becomes
    // B6 and its formula =A2*2, and undoing the helper's write brings back =A2*2 at B6, with the
    // row still inserted.
    const struct
    {
        const char* event;
        std::function<void()> take;
        const char* gives;
    } events[] = {
        {"a row inserted above it", [&] { Lines(true, 0, -1); },
         "at B6; wrote: A2 2 B5 7 B6 =A2*3; undone: A2 2 B5 7 B6 =A2*2"},
        {"a row deleted above it", [&] { Lines(false, 0, -1); },
         "at B4; wrote: B3 7 B4 =A2*3; undone: B3 7 B4 =#REF_A1*2"},
        {"a column inserted before it", [&] { Lines(true, -1, 0); },
         "at C5; wrote: B1 2 C4 7 C5 =A2*3; undone: B1 2 C4 7 C5 =B1*2"},
        {"a column deleted before it", [&] { Lines(false, -1, 0); },
         "at A5; wrote: A4 7 A5 =A2*3; undone: A4 7 A5 =#REF_A1*2"},
        {"a row inserted below it", [&] { Lines(true, 9, -1); },
         "at B5; wrote: A1 2 B4 7 B5 =A2*3; undone: A1 2 B4 7 B5 =A1*2"},
        {"its own row deleted", [&] { Lines(false, 4, -1); }, "at ; wrote: A1 2 B4 7; undone: A1 2 B4 7"},
        {"its own column deleted", [&] { Lines(false, -1, 1); }, "at ; wrote: A1 2; undone: A1 2"},
        {"moved by mouse", [&] { Move(4, 1, 8, 3); }, "at D9; wrote: A1 2 B4 7 D9 =A2*3; undone: A1 2 B4 7 D9 =A1*2"},
        {"cut and pasted",
         [&] {
             // A1 stays where it is, so the pasted formula still reads =A1*2 at D9; only the place
             // has to follow.
             clipboard.CutSelection(One(4, 1));
             clipboard.PasteCells(8, 3, false, false);
         },
         "at D9; wrote: A1 2 B4 7 D9 =A2*3; undone: A1 2 B4 7 D9 =A1*2"},
        {"a row inserted above it and undone",
         [&] {
             Lines(true, 0, -1);
             Undo(target);
         },
         "at B5; wrote: A1 2 B4 7 B5 =A2*3; undone: A1 2 B4 7 B5 =A1*2"},
        {"a row inserted above it, undone and redone",
         [&] {
             Lines(true, 0, -1);
             Undo(target);
             Redo(target);
         },
         "at B6; wrote: A2 2 B5 7 B6 =A2*3; undone: A2 2 B5 7 B6 =A2*2"},
        {"its row deleted and undone",
         [&] {
             // Undo brings the cell back but not the hold: the name stays empty, Apply writes
             // nothing, and both listings show the same sheet.
             Lines(false, 4, -1);
             Undo(target);
         },
         "at ; wrote: A1 2 B4 7 B5 =A1*2; undone: A1 2 B4 7 B5 =A1*2"},
        {"moved by mouse and undone",
         [&] {
             Move(4, 1, 8, 3);
             Undo(target);
         },
         "at B5; wrote: A1 2 B4 7 B5 =A2*3; undone: A1 2 B4 7 B5 =A1*2"},
        {"moved by mouse, undone and redone",
         [&] {
             Move(4, 1, 8, 3);
             Undo(target);
             Redo(target);
         },
         "at D9; wrote: A1 2 B4 7 D9 =A2*3; undone: A1 2 B4 7 D9 =A1*2"},
        {"another cell moved onto it", [&] { Move(3, 1, 4, 1); }, "at B5; wrote: A1 2 B5 =A2*3; undone: A1 2 B5 7"},
        {"rewritten by a paste",
         [&] {
             // The paste replaces the formula without moving the cell, so the place stays on B5.
             // Undoing the helper's write returns to the pasted =2*3, not to =A1*2.
             sheet.CreateCell(0, 5)->text = "=2*3";
             clipboard.CopySelection(One(0, 5), true);
             clipboard.PasteCells(4, 1, false, false);
         },
         "at B5; wrote: A1 2 F1 =2*3 B4 7 B5 =A2*3; undone: A1 2 F1 =2*3 B4 7 B5 =2*3"},
        {"the sheet loaded anew",
         [&] {
             // Clearing the sheet ends the hold, and putting the same texts back at the same cells
             // does not renew it.
             sheet.Clear();
             Put("A1", "2");
             Put("B4", "7");
             Put("B5", "=A1*2");
         },
         "at ; wrote: A1 2 B4 7 B5 =A1*2; undone: A1 2 B4 7 B5 =A1*2"},
    };
    for (const auto& e : events)
    {
        SCOPED_TRACE(e.event);
        sheet.Clear();
        testMode.ClearCellErrors();
        Put("A1", "2");
        Put("B4", "7");
        Put("B5", "=A1*2");
        zemCustomCalcEquationModel helper(engine);
        // The cell must be held before the event runs, and after the sheet was cleared and filled,
        // because a clear would end the hold.
        helper.SetCell(4, 1);
        e.take();
        std::string gives = "at " + helper.GetCellName().utf8_string() + "; wrote:";
        // Taken after the event, so that only an entry made by Apply counts. When the helper's
        // cell is gone there is none, and an unconditional Undo would take back the event itself,
        // such as the deleted row.
        const int entries = sheet.GetUndoPosition();
        helper.Apply("=A2*3");
        gives += Cells() + "; undone:";
        if (sheet.GetUndoPosition() > entries)
            Undo(target);
        gives += Cells();
        EXPECT_EQ(e.gives, gives);
    }
}

// Told once a write is done: moved, rewritten by another road or gone; the
// holder's own write tells it nothing.
TEST_F(HeldPlaces, AHolderIsToldWhatBecameOfItsCell)
{
    Put("B5", "=1");
    zemCustomCalcPlace place;
    std::vector<std::string> told;
    place.SetNotice([&](zemCustomCalcPlace::Change change) {
        told.push_back(change == zemCustomCalcPlace::Change::MOVED       ? "moved"
                       : change == zemCustomCalcPlace::Change::REWRITTEN ? "rewritten"
                                                                         : "gone");
    });
    // Held only after B5 was filled, so the first entry in the list comes from the edit to "=2".
    place.Hold(sheet, 4, 1);
    CommitCellEdit(target, 2, 2, "9", wxString());
    EXPECT_TRUE(told.empty()) << "a write elsewhere";
    CommitCellEdit(target, 4, 1, "=2", "=1");
    Lines(true, 0, -1);
    EXPECT_EQ(5, place.GetRow());
    // Quiet stands for the holder's own write: the edit to "=3" must not add a second "rewritten".
    place.SetQuiet(true);
    CommitCellEdit(target, 5, 1, "=3", "=2");
    place.SetQuiet(false);
    Lines(false, 5, -1);
    EXPECT_FALSE(place.IsHeld());
    // A place that has lost its cell hears no more: this insert must leave the list at three
    // entries.
    Lines(true, 0, -1);
    EXPECT_EQ((std::vector<std::string>{"rewritten", "moved", "gone"}), told);

    // A place outlives its sheet, and a sheet its places.
    auto gone = std::make_unique<zemCustomCalcSheet>();
    zemCustomCalcPlace other;
    other.Hold(*gone, 1, 1);
    // The sheet goes first here, and the place must let go of its pointer to it.
    gone.reset();
    EXPECT_EQ(nullptr, other.GetListenedSheet());
    {
        zemCustomCalcPlace shortLived;
        shortLived.Hold(sheet, 1, 1);
    }
    // Makes the sheet reach its places once more after shortLived has ended. Nothing is compared;
    // a place still listed with the sheet would be used after its destruction.
    Lines(true, 0, -1);
}
