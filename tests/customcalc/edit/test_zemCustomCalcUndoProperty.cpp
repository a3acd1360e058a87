// Random sequences of the sheet's editing commands (edits, sizes, rows and
// columns, the three clears, block placement, status-bit drops, pastes from
// the clipboard and moves by mouse, the equation helper, Format Cells and id
// drops) on
// a seeded random sheet with blocks are undone to the start and redone to
// the end; every step must give back exactly the stored form the sheet had
// at that point, and the error list names only what a fresh check of the
// written cells finds.
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "customcalc/edit/zemCustomCalcClipboard.h"
#include "customcalc/edit/zemCustomCalcDrops.h"
#include "customcalc/edit/zemCustomCalcEdits.h"
#include "customcalc/edit/zemCustomCalcRowsColumns.h"
#include "customcalc/edit/zemCustomCalcUndo.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/rules/zemCustomCalcEquationModel.h"
#include "customcalc/sheet/rules/zemCustomCalcFormatRules.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcClipboardBuffer.h"
#include "setup/zemLogBlock.h"
#include "zemCalcBlocksFixture.h"
#include "zemCalcSheetCells.h"
#include "zemSheetEditFixture.h"

namespace
{
constexpr int AREA = 14; // rows and columns the random cells use

class UndoProperty : public zemCalcBlocksFixture
{
protected:
    UndoProperty()
    {
        blocks.SetTestMode(&testMode);
        clipboard.SetSeam(&seam);
        clipboard.SetTestMode(&testMode, &validation);
        target.sheet = &sheet;
        target.testMode = &testMode;
        target.validation = &validation;
        target.view = &host;
        target.questions = &host;
        zemFCIdManager* manager = unit.Get()->GetIdManager();
        if (const zemLogBlock* log = blocks.FindLogSetup("Minute Log"))
            for (const zemIdReference& reference : log->ids)
                ids.push_back(reference.GetId(*manager));
    }

    int Random(int low, int high) { return std::uniform_int_distribution<int>(low, high)(generator); }

    wxString RandomReference()
    {
        const wxString column = zemCustomCalcTestMode::ColumnLabel(Random(0, AREA - 1));
        const wxString row = wxString::Format("%d", Random(1, AREA));
        switch (Random(0, 3))
        {
        case 0:
            return "$" + column + "$" + row;
        case 1:
            return column + row + ":" + zemCustomCalcTestMode::ColumnLabel(Random(0, AREA - 1)) +
                   wxString::Format("%d", Random(1, AREA));
        default:
            return column + row;
        }
    }
    wxString RandomText()
    {
        switch (Random(0, 5))
        {
        case 0:
            return wxString::Format("%d", Random(-50, 50));
        case 1:
            return "label\t" + wxString::Format("%d", Random(0, 9));
        case 2:
            return "";
        case 3:
            return "=SUM(" + RandomReference() + ")";
        default:
            return "=" + RandomReference() + "+" + RandomReference() + "*2";
        }
    }

    // The kinds follow the texts, as the sheet's checks leave them; the
    // stored forms are compared once settled.
    void Settle()
    {
        for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        {
            wxString message;
            validation.ValidateCell(&sheet.GetUsedCell(i), message);
        }
    }

    // The references and circles of the cells that passed their validation,
    // checked as Validate Page checks them.
    void SettleReferences()
    {
        // Without a validator the texts stay as Settle checked them.
        zemCustomCalcTestMode probe(&sheet);
        zemCheckAsValidatePage(probe, sheet.UsedCells());
    }

    void MakeSheet()
    {
        for (int i = 0; i < AREA * AREA / 2; ++i)
        {
            zemCustomCalcCell* cell = sheet.CreateCell(Random(0, AREA - 1), Random(0, AREA - 1));
            cell->text = RandomText();
            cell->formatFlags = uint8_t(Random(0, 1) ? 0x05 : 0x4F);
        }
        const zemCustomCalcLogBlock log = MinuteBlock(uint16_t(Random(AREA, AREA + 3)), uint16_t(Random(0, 4)), 2, 2);
        blocks.SetupLogDataBlock(&log, 0, 0);
        blocks.SetupRWBufferBlock(TankBlock(uint16_t(Random(0, 3)), uint16_t(Random(AREA, AREA + 3))), -1, false);
        for (int i = 0; i < 5; ++i)
        {
            sheet.ColumnWidths()[size_t(Random(0, AREA))] = uint32_t(Random(20, 150));
            sheet.RowHeights()[size_t(Random(0, AREA))] = uint32_t(Random(15, 60));
        }
        sheet.ClearUndoHistory();
        Settle();
    }

    // One of the commands built so far, with its arguments at random.
    void RandomCommand()
    {
        const int row = Random(0, AREA + 6), column = Random(0, AREA + 6);
        answers.answer = Random(0, 1) ? wxYES : wxNO;
        const int command = Random(0, COMMANDS - 1);
        commands.push_back(wxString::Format("%d at %d,%d", command, row, column).utf8_string());
        switch (command)
        {
        case 0:
        case 1:
        case 2: {
            const zemCustomCalcCell* cell = sheet.GetCell(row, column);
            const wxString before = cell ? cell->text : wxString();
            // Access cells are not edited in place.
            if (cell && cell->kind >= zemCustomCalcCell::KIND_LOG_DATA)
                return;
            CommitCellEdit(target, row, column, EscapeCellText(Random(0, 5) ? RandomText() : before), before);
            break;
        }
        case 3:
            CommitColumnWidth(target, column, Random(20, 150));
            break;
        case 4:
            CommitRowHeight(target, row, Random(15, 60));
            break;
        case 5:
            checksEveryCell = true;
            host.countAnswers = {wxString::Format("%d", Random(1, 3))};
            Random(0, 1) ? InsertRowsOrColumns(target, row, -1) : InsertRowsOrColumns(target, -1, column);
            break;
        case 6:
            checksEveryCell = true;
            host.countAnswers = {wxString::Format("%d", Random(1, 3))};
            Random(0, 1) ? DeleteRowsOrColumns(target, row, -1) : DeleteRowsOrColumns(target, -1, column);
            break;
        case 7:
            clipboard.ClearCells(Selection(row, column, Random(0, 3), Random(0, 3)), Random(1, 3), true);
            break;
        case 8: {
            const zemCustomCalcLogBlock block =
                MinuteBlock(uint16_t(row), uint16_t(column), size_t(Random(1, 3)), uint16_t(Random(1, 3)));
            blocks.SetupLogDataBlock(&block, row, column);
            break;
        }
        case 9:
            blocks.SetupRWBufferBlock(TankBlock(uint16_t(row), uint16_t(column), Random(0, 1) == 1), -1, false);
            break;
        case 10: {
            std::vector<zemCustomCalcStatusBit> bits(size_t(Random(1, 3)));
            for (size_t i = 0; i < bits.size(); ++i)
            {
                bits[i].idFullName = "Calc alarm";
                bits[i].idUniqueName = "id_calc_alarm";
                bits[i].text = i % 2 ? "Lo flow" : "Hi flow";
            }
            const uint8_t options = uint8_t(Random(1, 3) | (Random(0, 1) ? zemCustomCalcBlocks::DROP_HORIZONTAL : 0));
            blocks.DropStatusBits(row, column, bits, options);
            break;
        }
        case 11: // a copy changes nothing; its bytes wait on the clipboard
            clipboard.CopySelection(Selection(row, column, Random(0, 3), Random(0, 3)), false);
            copied = zemCustomCalcClipboardBuffer::BuildBuffer(
                sheet, nullptr, clipboard.CopyList(), clipboard.GetCopyOriginColumn(), clipboard.GetCopyOriginRow());
            break;
        case 12:
            if (Random(0, 2) == 0 ? clipboard.ReadClipboardText(RandomFields(), row, column)
                                  : !copied.empty() && clipboard.ReadClipboardBuffer(copied.data(), copied.size()))
                clipboard.PasteCopyList(row, column, false, false);
            break;
        case 13:
            Move(Selection(Random(0, AREA), Random(0, AREA), Random(0, 3), Random(0, 3)), row, column);
            break;
        case 14: {
            const zemCustomCalcCell* cell = sheet.GetCell(row, column);
            // The helper never attaches to access cells.
            if (cell && cell->kind >= zemCustomCalcCell::KIND_LOG_DATA)
                return;
            zemCustomCalcEquationModel helper(engine);
            helper.SetCell(row, column);
            helper.Apply(Random(0, 5) ? RandomText() : helper.GetSnapshot().text);
            break;
        }
        case 16: {
            // Over access cells the question comes once; Yes deletes their blocks.
            std::vector<zemIdType*> dropped(ids.begin(), ids.begin() + Random(1, int(ids.size())));
            const uint32_t options =
                uint32_t(Random(1, 15)) | (Random(0, 1) ? uint32_t(zemCustomCalcDrops::HORIZONTAL) : 0u);
            zemCustomCalcDrops(sheet, blocks, &testMode).DropIds(row, column, dropped, options);
            break;
        }
        default:
            zemCustomCalcFormatRules::Apply(sheet, {Selection(row, column, Random(0, 3), Random(0, 3)).blocks[0]},
                                            RandomFormat());
            break;
        }
    }
    static constexpr int COMMANDS = 17;

    // Tab-separated fields of a text paste, one or two rows.
    wxString RandomFields()
    {
        wxString text;
        for (int line = Random(1, 2); line > 0; --line)
        {
            for (int field = Random(1, 3); field > 0; --field)
                text << (Random(0, 1) ? wxString::Format("%d", Random(0, 99)) : "=" + RandomReference())
                     << (field > 1 ? "\t" : "");
            if (line > 1)
                text << "\r\n";
        }
        return text;
    }

    zemCustomCalcFormatChoice RandomFormat()
    {
        zemCustomCalcFormatChoice choice;
        choice.bold = Random(0, 2);
        choice.italic = Random(0, 2);
        choice.horizontal = Random(-1, 2);
        choice.vertical = Random(-1, 2);
        for (int i = 0; i < 3; ++i)
        {
            choice.textColour[i] = uint8_t(Random(0, 1) * 255);
            choice.cellColour[i] = uint8_t(Random(0, 1) * 255);
            choice.borderColour[i] = uint8_t(Random(0, 1) * 255);
        }
        choice.setTextColour = Random(0, 1);
        choice.setCellColour = Random(0, 1);
        choice.setBorderColour = Random(0, 1);
        choice.width =
            Random(0, 3) ? Random(1, zemCustomCalcFormatRules::MAX_WIDTH) : int(zemCustomCalcFormatChoice::MIXED);
        for (int& edge : choice.edges)
            edge = Random(0, 2);
        return choice;
    }

    // A move by mouse as the grid makes it: the clear of the selection
    // chained to the paste of its cells at the new top-left; a refused paste
    // undoes the clear and drops it from the history.
    void Move(const zemCustomCalcSelection& selection, int row, int column)
    {
        if (!clipboard.CopySelection(selection, false) || clipboard.CopyList().empty())
            return;
        const int position = sheet.GetUndoPosition();
        clipboard.SetNested(true);
        const bool recorded = clipboard.ClearCells(selection, 3, true) && sheet.GetUndoPosition() > position;
        clipboard.SetNested(false);
        if (recorded)
            ChainNewest(true);
        if (clipboard.PasteCells(row, column, true, true, row - clipboard.GetCopyOriginRow(),
                                 column - clipboard.GetCopyOriginColumn()))
            return;
        if (recorded)
        {
            ChainNewest(false);
            Undo(target);
            std::vector<zemCustomCalcUndoEntry> history;
            const int now = sheet.GetUndoHistory(history);
            history.resize(size_t(now + 1));
            sheet.SetUndoHistory(history, now);
        }
    }
    void ChainNewest(bool chained)
    {
        std::vector<zemCustomCalcUndoEntry> history;
        const int position = sheet.GetUndoHistory(history);
        history.at(size_t(position)).chained = chained;
        sheet.SetUndoHistory(history, position);
    }

    static zemCustomCalcSelection Selection(int row, int column, int rows, int columns)
    {
        zemCustomCalcSelection selection;
        selection.blocks.push_back({row, column, row + rows, column + columns});
        selection.cursorRow = row;
        selection.cursorColumn = column;
        return selection;
    }

    // What the checks leave in each cell: kind, status and references.
    std::string CheckedForm()
    {
        std::ostringstream out;
        for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        {
            const zemCustomCalcCell& c = sheet.GetUsedCell(i);
            out << c.row << "," << c.column << " k" << c.kind << " s" << int(c.status);
            for (const zemCustomCalcRange& r : c.references)
                out << " " << r.firstRow << "," << r.firstColumn << ":" << r.lastRow << "," << r.lastColumn;
            out << "\n";
        }
        return out.str();
    }

    // Regression: a delete moved empty records into a block that stayed, so
    // two records named one position and undo lost the block's cells.
    bool OneRecordPerPosition()
    {
        std::map<std::pair<int, int>, int> seen;
        for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        {
            const zemCustomCalcCell& c = sheet.GetUsedCell(i);
            if (++seen[{c.row, c.column}] > 1 || sheet.GetCell(c.row, c.column) != &c)
                return false;
        }
        return true;
    }
    // Whatever road wrote the cells, each entry of the error list stands at
    // a cell with a text, once, and names the fault of that text as a fresh
    // check does: empty when so.
    std::string ErrorsAgreeWithCells()
    {
        zemCustomCalcTestMode probe(&sheet);
        zemCustomCalcValidation probeValidation(&probe);
        probe.SetUnit(unit.Get());
        probeValidation.SetUnit(unit.Get());
        probe.SetValidation(&probeValidation);
        // A circle is listed beside a bad reference of the same cell, as
        // Validate Page lists them; anything else once.
        std::map<std::tuple<int, int, bool>, int> seen;
        for (const auto& e : testMode.GetCellErrors())
        {
            const zemCustomCalcCell* cell = sheet.GetCell(e.row, e.column);
            const std::string name = zemCustomCalcTestMode::CellName(e.row, e.column).utf8_string();
            const bool circle = e.message == "Error: Contains Circular Dependency";
            if (++seen[{e.row, e.column, circle}] > 1)
                return name + " listed twice";
            if (!cell || cell->text.empty())
                return name + " listed, but empty";
            // What a cell reads may change under it without a word (its
            // reference and circle entries wait for the next check); the
            // fault of its own text may not.
            if (e.message.StartsWith("Error: Referencing") || e.message == "Error: Contains Circular Dependency")
                continue;
            zemCustomCalcCell copy = *cell;
            copy.status = 0;
            probe.ClearCellErrors();
            probe.CheckCellAlone(&copy);
            const auto& fresh = probe.GetCellErrors();
            if (fresh.empty() || fresh[0].message != e.message)
                return name + " listed as '" + e.message.utf8_string() + "', but '" + cell->text.utf8_string() +
                       "' checks as '" + (fresh.empty() ? std::string() : fresh[0].message.utf8_string()) + "'";
        }
        return "";
    }
    // The commands run, in order; those that recorded an entry are marked.
    std::string Commands() const
    {
        std::string out;
        for (const std::string& c : commands)
            out += c + "; ";
        return out;
    }

    zemCustomCalcTestMode& testMode = engine.TestMode();
    zemCustomCalcValidation& validation = engine.Validation();
    zemRecordingSheetHost host;
    zemCustomCalcEditTarget target;
    zemCustomCalcBlocksEditSeam seam{sheet, blocks, unit.Get()};
    zemCustomCalcClipboard clipboard{sheet};
    zemMessageAnswers answers;
    std::mt19937 generator;
    std::vector<std::string> commands;
    std::vector<uint8_t> copied;
    std::vector<zemIdType*> ids; // of "Minute Log"
    bool checksEveryCell = false;
};
} // namespace

TEST_F(UndoProperty, UndoToTheStartAndRedoToTheEndGiveBackEveryStoredForm)
{
    // More seeds for a longer local run: ZEM_UNDO_PROPERTY_SEEDS=500.
    const char* more = std::getenv("ZEM_UNDO_PROPERTY_SEEDS");
    const unsigned seeds = more ? unsigned(std::strtoul(more, nullptr, 10)) : 12;
    ASSERT_FALSE(ids.empty());
    for (unsigned seed = 1; seed <= seeds; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        sheet.Clear();
        testMode.ClearCellErrors();
        sheet.ColumnWidths().assign(sheet.ColumnWidths().size(), 0);
        sheet.RowHeights().assign(sheet.RowHeights().size(), 0);
        generator.seed(seed);
        commands.clear();
        copied.clear();
        MakeSheet();
        // forms[k]: the stored form with k entries in effect.
        std::vector<std::string> forms{zemSheetStoredForm(sheet)};
        for (int step = 0; step < 40; ++step)
        {
            const size_t entries = sheet.GetUndoEntries().size();
            checksEveryCell = false;
            RandomCommand();
            // Rows and columns leave every cell as a fresh check would, its
            // references and circles too.
            const std::string checked = checksEveryCell && sheet.GetUndoEntries().size() > entries ? CheckedForm() : "";
            ASSERT_EQ("", ErrorsAgreeWithCells()) << "step " << step << " of " << Commands();
            Settle();
            if (!checked.empty())
            {
                SettleReferences();
                ASSERT_EQ(CheckedForm(), checked) << "step " << step << " of " << Commands();
            }
            ASSERT_TRUE(OneRecordPerPosition()) << Commands();
            const std::string now = zemSheetStoredForm(sheet);
            if (sheet.GetUndoEntries().size() == entries)
                ASSERT_EQ(now, forms.back()) << "a command that records nothing changes nothing (step " << step << ")";
            else
            {
                // A move is its clear and its paste, chained.
                const size_t added = sheet.GetUndoEntries().size() - entries;
                ASSERT_TRUE(added == 1 || (added == 2 && sheet.GetUndoEntries()[entries].chained))
                    << "one step per command (step " << step << ")";
                forms.push_back(now);
                commands.back() += " [entry]";
            }
        }
        for (size_t k = forms.size() - 1; k > 0; --k)
        {
            ASSERT_TRUE(Undo(target));
            ASSERT_EQ("", ErrorsAgreeWithCells()) << "undo to " << k - 1 << " of " << Commands();
            Settle();
            ASSERT_EQ(zemSheetStoredForm(sheet), forms[k - 1]) << "undo to " << k - 1 << " of " << Commands();
        }
        EXPECT_FALSE(Undo(target));
        for (size_t k = 1; k < forms.size(); ++k)
        {
            ASSERT_TRUE(Redo(target));
            ASSERT_EQ("", ErrorsAgreeWithCells()) << "redo to " << k << " of " << Commands();
            Settle();
            ASSERT_EQ(zemSheetStoredForm(sheet), forms[k]) << "redo to " << k << " of " << Commands();
        }
        EXPECT_FALSE(Redo(target));
    }
}
