// Every road that writes a sheet's cells, taken over one small sheet in and
// out of emulation mode: what the cells, the error list, each cell's status
// text and the compiled program read after it. One table, so that a road
// that forgets a step shows as the row that differs from its neighbours.
#include <algorithm>
#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "common/zemClipboardPort.h"
#include "customcalc/edit/zemCustomCalcClipboard.h"
#include "customcalc/edit/zemCustomCalcDrops.h"
#include "customcalc/edit/zemCustomCalcEdits.h"
#include "customcalc/edit/zemCustomCalcRowsColumns.h"
#include "customcalc/edit/zemCustomCalcUndo.h"
#include "customcalc/formula/zemCustomCalcRecheck.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/rules/zemCustomCalcEquationModel.h"
#include "customcalc/sheet/rules/zemCustomCalcFormatRules.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcTsv.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemLogBlock.h"
#include "zemCalcBlocksFixture.h"
#include "zemCalcSheetCells.h"
#include "zemSheetEditFixture.h"

namespace
{
// A clipboard that offers the text it holds.
class TextClipboard : public zemClipboardPort
{
public:
    bool Put(const wxString& t, const wxString&, const std::vector<uint8_t>&) override
    {
        text = t;
        return true;
    }
    Offer Get(const wxString&, std::vector<uint8_t>&, wxString& t) override
    {
        t = text;
        return TEXT;
    }
    wxString text;
};

class WriteRoads : public zemCalcBlocksFixture
{
protected:
    WriteRoads()
    {
        blocks.SetTestMode(&testMode);
        clipboard.SetSeam(&seam);
        clipboard.SetPort(&port);
        clipboard.SetTestMode(&testMode, &validation);
        clipboard.SetView(&host);
        clipboard.SetQuestions(&host);
        target = {&sheet, &testMode, &validation, &host, &host};
        if (const zemLogBlock* log = blocks.FindLogSetup("Minute Log"))
            for (const zemIdReference& reference : log->ids)
                logIds.push_back(reference.GetId(*unit.Get()->GetIdManager()));
    }

    // A1 =1+2 and B1 =A1*2 compile; A2 =SUM( fails: checked as the sheet
    // page leaves them, the whole sheet in emulation mode, else each cell.
    void Start(bool emulation)
    {
        for (const auto& [name, text] :
             {std::pair<const char*, const char*>{"A1", "=1+2"}, {"B1", "=A1*2"}, {"A2", "=SUM("}})
        {
            const auto [row, column] = At(name);
            sheet.CreateCell(row, column)->text = text;
        }
        sheet.SetEmulationMode(emulation);
        if (emulation)
            zemCustomCalcRecheckSheet(sheet, &testMode);
        else
            for (zemCustomCalcCell* cell : sheet.UsedCells())
                testMode.UpdateCell(cell, true);
    }
    static std::pair<int, int> At(const char* name)
    {
        zemCustomCalcValidation parser(nullptr);
        parser.ParseCellReference(name);
        const zemCustomCalcRange at = parser.GetReferenceList().at(0);
        return {at.firstRow, at.firstColumn};
    }

    // The cells A1:B3 (kind, status, text, status text), the error list and
    // the compiled cells.
    std::string Observed()
    {
        std::ostringstream out;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 2; ++column)
                if (const zemCustomCalcCell* cell = sheet.GetCell(row, column); cell && !cell->text.empty())
                    out << zemCustomCalcTestMode::CellName(row, column) << " k" << cell->kind << " s"
                        << (cell->status & ~zemCustomCalcCell::STATUS_COMPILED ? "+" : "0") << " '"
                        << cell->text.utf8_string().substr(0, 14) << "' " << testMode.GetCellInfo(cell).utf8_string()
                        << "\n";
        out << "errors:";
        for (const auto& e : testMode.GetCellErrors())
            out << " " << zemCustomCalcTestMode::CellName(e.row, e.column);
        out << "\nprogram:";
        if (sheet.IsEmulationMode())
            for (const zemCustomCalcCell& c : testMode.GetCompiledCells())
                out << " " << zemCustomCalcTestMode::CellName(c.row, c.column);
        out << "\n";
        return out.str();
    }

    // What differs from `start` (an earlier Observed()): the cell lines
    // that are new, "-A1" for a cell no longer there, and the error list and
    // the program as they are.
    static std::string Changes(const std::string& start, const std::string& now)
    {
        auto lines = [](const std::string& text) {
            std::vector<std::string> out;
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);)
                out.push_back(line);
            return out;
        };
        const std::vector<std::string> was = lines(start), is = lines(now);
        auto has = [](const std::vector<std::string>& list, const std::string& line) {
            return std::find(list.begin(), list.end(), line) != list.end();
        };
        auto cellOf = [](const std::string& line) { return line.substr(0, line.find(' ')); };
        std::ostringstream out;
        for (const std::string& line : was)
            if (line.rfind("errors:", 0) != 0 && line.rfind("program:", 0) != 0 &&
                std::none_of(is.begin(), is.end(), [&](const std::string& l) { return cellOf(l) == cellOf(line); }))
                out << "-" << cellOf(line) << "\n";
        for (const std::string& line : is)
            if (line.rfind("errors:", 0) == 0 || line.rfind("program:", 0) == 0 || !has(was, line))
                out << line << "\n";
        return out.str();
    }

    zemCustomCalcSelection One(int row, int column) { return zemOneCellSelection(row, column); }

    zemCustomCalcTestMode& testMode = engine.TestMode();
    zemCustomCalcValidation& validation = engine.Validation();
    zemRecordingSheetHost host;
    zemMessageAnswers answers;
    zemCustomCalcBlocksEditSeam seam{sheet, blocks, unit.Get()};
    zemCustomCalcClipboard clipboard{sheet};
    TextClipboard port;
    zemCustomCalcDrops drops{sheet, blocks, &testMode};
    zemCustomCalcEditTarget target;
    std::vector<zemIdType*> logIds;
};

using Road = std::function<void(int row, int column)>;

// What each road changes on the sheet Start() leaves (Changes()), in the
// order: over A1, over A2, the same two in emulation mode. Roads that must
// give the same share one row ("used to" lines: what its first road gave
// before the write path).
const struct
{
    std::vector<std::string> roads;
    std::array<const char*, 4> gives;
} kRoads[] = {
    {{"typing", "equation helper"},
     {
         R"(A1 k1 s+ '5' Numerical Cell.
errors: A2
program:
)",
         R"(A2 k1 s+ '5' Numerical Cell.
errors:
program:
)",
         R"(A1 k1 s+ '5' Numerical Cell.
errors: A2
program: A1 B1
)",
         R"(A2 k1 s+ '5' Numerical Cell.
errors:
program: A1 B1 A2
)",
     }},
    {{"paste", "TSV import", "undo", "redo"},
     {
         // used to: the kind and status of the formula stay on the 5
         R"(A1 k4 s0 '5' Valid Formula.
errors: A2
program:
)",
         // used to: the SUM error stays on the 5
         R"(A2 k4 s0 '5' Valid Formula.
errors:
program:
)",
         R"(A1 k1 s+ '5' Numerical Cell.
errors: A2
program: A1 B1
)",
         // used to: the 5 over the failed formula stayed out of the program
         R"(A2 k1 s+ '5' Numerical Cell.
errors:
program: A1 B1 A2
)",
     }},
    {{"id drop"},
     {
         R"(A1 k0 s+ 'string 1' Text Cell.
errors: A2
program:
)",
         R"(A2 k0 s+ 'string 1' Text Cell.
errors:
program:
)",
         R"(A1 k0 s0 'string 1' Text Cell.
B1 k4 s+ '=A1*2' Error: Referencing Text Cell (A1)
errors: A2 B1
program:
)",
         R"(A2 k0 s0 'string 1' Text Cell.
errors:
program: A1 B1
)",
     }},
    {{"status-bit drop"},
     {
         R"(A1 k0 s0 'Id: Bit' Text Cell.
errors: A2
program:
)",
         // used to: the SUM error stays on the name
         R"(A2 k0 s0 'Id: Bit' Text Cell.
errors:
program:
)",
         // used to: A1 stays in the program
         R"(A1 k0 s0 'Id: Bit' Text Cell.
B1 k4 s+ '=A1*2' Error: Referencing Text Cell (A1)
errors: A2 B1
program:
)",
         // used to: the SUM error stays on the name
         R"(A2 k0 s0 'Id: Bit' Text Cell.
errors:
program: A1 B1
)",
     }},
    {{"log drop"},
     {
         R"(A1 k5 s0 'Time/Date' Log Data Cell.
B1 k5 s0 'string 1' Log Data Cell.
A2 k5 s0 '(--/--/--) --:' Log Data Cell.
B2 k5 s0 '---' Log Data Cell.
errors:
program:
)",
         R"(A2 k5 s0 'Time/Date' Log Data Cell.
B2 k5 s0 'string 1' Log Data Cell.
A3 k5 s0 '(--/--/--) --:' Log Data Cell.
B3 k5 s0 '---' Log Data Cell.
errors:
program:
)",
         R"(A1 k5 s0 'Time/Date' Log Data Cell.
B1 k5 s0 'string 1' Log Data Cell.
A2 k5 s0 '(--/--/--) --:' Log Data Cell.
B2 k5 s+ '---' Log Data Cell.
errors:
program: B2
)",
         R"(A2 k5 s0 'Time/Date' Log Data Cell.
B2 k5 s0 'string 1' Log Data Cell.
A3 k5 s0 '(--/--/--) --:' Log Data Cell.
B3 k5 s+ '---' Log Data Cell.
errors:
program: A1 B1 B3
)",
     }},
    {{"Delete Contents", "Clear"},
     {
         R"(-A1
errors: A2
program:
)",
         // used to: the emptied cell keeps its entry
         R"(-A2
errors:
program:
)",
         R"(-A1
B1 k4 s+ '=A1*2' Error: Referencing Blank Cell (A1)
errors: A2 B1
program:
)",
         R"(-A2
errors:
program: A1 B1
)",
     }},
    {{"move"},
     {
         // used to: the entry of A2 twice
         R"(A1 k1 s0 '5' Numerical Cell.
errors: A2
program:
)",
         // used to: the SUM error stays on the 5
         R"(A2 k1 s0 '5' Numerical Cell.
errors:
program:
)",
         R"(A1 k1 s+ '5' Numerical Cell.
errors: A2
program: A1 B1
)",
         R"(A2 k1 s+ '5' Numerical Cell.
errors:
program: A1 B1 A2
)",
     }},
    {{"insert row"},
     {
         // used to: the entry stays at A2, where =1+2 now stands
         R"(-A1
-B1
A2 k4 s+ '=1+2' Valid Formula.
B2 k4 s+ '=A2*2' Valid Formula.
A3 k4 s+ '=SUM(' Error, Missing ')' In function call (SUM).
errors: A3
program:
)",
         // used to: the entry stays at A2 as well
         R"(-A2
A3 k4 s+ '=SUM(' Error, Missing ')' In function call (SUM).
errors: A3
program:
)",
         // used to: the entry stays at A2, where =1+2 now stands
         R"(-A1
-B1
A2 k4 s+ '=1+2' Valid Formula.
B2 k4 s+ '=A2*2' Valid Formula.
A3 k4 s+ '=SUM(' Error, Missing ')' In function call (SUM).
errors: A3
program: A2 B2
)",
         // used to: the entry stays at A2 as well
         R"(-A2
A3 k4 s+ '=SUM(' Error, Missing ')' In function call (SUM).
errors: A3
program: A1 B1
)",
     }},
    {{"delete row"},
     {
         // used to: the entry stays at A2, which is empty
         R"(-B1
-A2
A1 k4 s+ '=SUM(' Error, Missing ')' In function call (SUM).
errors: A1
program:
)",
         // used to: the deleted cell keeps its entry
         R"(-A2
errors:
program:
)",
         // used to: the entry stays at A2, which is empty
         R"(-B1
-A2
A1 k4 s+ '=SUM(' Error, Missing ')' In function call (SUM).
errors: A1
program:
)",
         // used to: the deleted cell keeps its entry
         R"(-A2
errors:
program: A1 B1
)",
     }},
};

const std::array<const char*, 4>& Gives(const std::string& road)
{
    for (const auto& row : kRoads)
        if (std::find(row.roads.begin(), row.roads.end(), road) != row.roads.end())
            return row.gives;
    static const std::array<const char*, 4> none{"", "", "", ""};
    return none;
}

} // namespace

// Each road writes over A1 (a compiled formula) and over A2 (a failed one).
TEST_F(WriteRoads, EveryRoad_CellsErrorsStatusTextsAndProgramAfter)
{
    const wxString tsv = wxFileName::CreateTempFileName("roads");
    ASSERT_TRUE(zemCustomCalcTsv::WriteTsvFile(tsv, "5"));
    const struct
    {
        const char* road;
        Road take;
    } roads[] = {
        {"typing",
         [this](int row, int column) { CommitCellEdit(target, row, column, "5", sheet.GetCell(row, column)->text); }},
        {"equation helper",
         [this](int row, int column) {
             zemCustomCalcEquationModel model(engine);
             model.SetCell(row, column);
             model.Apply("5");
         }},
        {"paste",
         [this](int row, int column) {
             port.text = "5";
             clipboard.PasteCells(row, column, false, false, 0, 0);
         }},
        {"TSV import", [this, &tsv](int row, int column) { clipboard.ImportTsv(tsv, row, column); }},
        {"id drop",
         [this](int row, int column) { drops.DropIds(row, column, {logIds.at(0)}, zemCustomCalcDrops::ID_NAME); }},
        {"status-bit drop",
         [this](int row, int column) {
             blocks.DropStatusBits(row, column, {{"Id", "Id", "Bit"}}, zemCustomCalcBlocks::DROP_NAME);
         }},
        {"log drop",
         [this](int row, int column) {
             const zemCustomCalcLogBlock block = MinuteBlock(uint16_t(row), uint16_t(column), 1, 1);
             blocks.SetupLogDataBlock(&block, row, column);
         }},
        {"Delete Contents", [this](int row, int column) { clipboard.ClearCells(One(row, column), 1, true); }},
        {"Clear", [this](int row, int column) { clipboard.ClearCells(One(row, column), 3, true); }},
        {"move",
         [this](int row, int column) {
             sheet.CreateCell(9, 3)->text = "5";
             clipboard.CopySelection(One(9, 3), false);
             clipboard.SetNested(true);
             clipboard.ClearCells(One(9, 3), 3, true);
             clipboard.SetNested(false);
             clipboard.PasteCells(row, column, true, true, row - 9, column - 3);
         }},
        {"undo",
         [this](int row, int column) {
             zemCustomCalcUndoEntry entry;
             entry.kind = zemCustomCalcUndoEntry::KIND_REWRITTEN;
             entry.before.push_back(*sheet.GetCell(row, column));
             entry.before.back().text = "5";
             entry.before.back().status = 0;
             entry.after.push_back(*sheet.GetCell(row, column));
             sheet.AddUndoEntry(entry);
             Undo(target);
         }},
        {"redo",
         [this](int row, int column) {
             zemCustomCalcUndoEntry entry;
             entry.kind = zemCustomCalcUndoEntry::KIND_REWRITTEN;
             entry.before.push_back(*sheet.GetCell(row, column));
             entry.after.push_back(*sheet.GetCell(row, column));
             entry.after.back().text = "5";
             entry.after.back().status = 0;
             sheet.AddUndoEntry(entry);
             std::vector<zemCustomCalcUndoEntry> list;
             sheet.GetUndoHistory(list);
             sheet.SetUndoHistory(list, -1);
             Redo(target);
         }},
        {"insert row",
         [this](int row, int) {
             host.countAnswers = {"1"};
             InsertRowsOrColumns(target, row, -1);
         }},
        {"delete row",
         [this](int row, int) {
             host.countAnswers = {"1"};
             DeleteRowsOrColumns(target, row, -1);
         }},
    };
    for (const auto& r : roads)
    {
        int n = 0;
        for (bool emulation : {false, true})
            for (int row : {0, 1})
            {
                sheet.Clear();
                testMode.ClearCellErrors();
                testMode.CompileAllCells();
                Start(emulation);
                const std::string start = Observed();
                r.take(row, 0);
                EXPECT_EQ(Gives(r.road)[size_t(n++)], Changes(start, Observed()))
                    << r.road << (emulation ? ", emulation" : "") << ", over " << (row ? "A2" : "A1");
            }
    }
    wxRemoveFile(tsv);
}

TEST_F(WriteRoads, StatusBitDrop_ShowsWhatItWroteInEmulationMode)
{
    // The drop showed no information text in emulation mode.
    testMode.SetView(&host);
    for (bool emulation : {false, true})
    {
        sheet.Clear();
        host.info.clear();
        sheet.SetEmulationMode(emulation);
        blocks.DropStatusBits(1, 1, {{"Calc alarm", "id_calc_alarm", "Hi flow"}},
                              zemCustomCalcBlocks::DROP_NAME | zemCustomCalcBlocks::DROP_VALUE);
        const zemCustomCalcCell* value = sheet.GetCell(1, 2);
        ASSERT_NE(nullptr, value);
        EXPECT_EQ(host.info, emulation ? testMode.GetCellInfo(value) : wxString()) << emulation;
        if (emulation)
            EXPECT_FALSE(host.info.empty());
    }
    testMode.SetView(nullptr);
}

// A text longer than a cell keeps, brought in by each road that can bring
// one: the cell keeps the first 32,766 UTF-16 units and the user reads one
// warning, the same on every road.
TEST_F(WriteRoads, OverlongText_CutWithOneWarningAlikeOnEveryRoad)
{
    // Regression: the warning spoke of an import's fields on every road, a typed formula too.
    const wxString warning = "A cell keeps at most 32766 characters: the rest of a longer text was cut off.";
    wxString formula = "=1";
    while (formula.length() < 40000)
        formula += "+1";
    const wxString tsv = wxFileName::CreateTempFileName("overlong");
    ASSERT_TRUE(zemCustomCalcTsv::WriteTsvFile(tsv, formula));
    // Row 2's deletion makes "A2" of a formula as long as a cell keeps a
    // longer form that names it.
    const wxString full = "=A2" + formula.Mid(2, 32766 - 3);
    ASSERT_EQ(32766u, full.length());
    const struct
    {
        const char* road;
        std::function<void()> take;
        wxString kept;
    } roads[] = {
        {"typing", [&] { CommitCellEdit(target, 0, 0, formula, wxString()); }, formula.Left(32766)},
        {"equation helper",
         [&] {
             zemCustomCalcEquationModel model(engine);
             model.SetCell(0, 0);
             model.Apply(formula);
         },
         formula.Left(32766)},
        {"paste",
         [&] {
             port.text = formula;
             clipboard.PasteCells(0, 0, false, false, 0, 0);
         },
         formula.Left(32766)},
        {"TSV import", [&] { clipboard.ImportTsv(tsv, 0, 0); }, formula.Left(32766)},
        {"delete row",
         [&] {
             sheet.CreateCell(0, 0)->text = full;
             sheet.CreateCell(1, 0)->text = "1";
             host.countAnswers = {"1"};
             DeleteRowsOrColumns(target, 1, -1);
         },
         ("=#REF_A2" + full.Mid(3)).Left(32766)},
    };
    for (bool emulation : {false, true})
        for (const auto& r : roads)
        {
            SCOPED_TRACE(std::string(r.road) + (emulation ? ", emulation" : ""));
            sheet.Clear();
            testMode.ClearCellErrors();
            sheet.SetEmulationMode(emulation);
            answers.shown.clear();
            r.take();
            const zemCustomCalcCell* cell = sheet.GetCell(0, 0);
            ASSERT_NE(nullptr, cell);
            EXPECT_TRUE(cell->text == r.kept) << cell->text.length();
            ASSERT_EQ(1u, answers.shown.size());
            EXPECT_TRUE(answers.shown[0].EndsWith(": " + warning)) << answers.shown[0];
        }
    wxRemoveFile(tsv);
}

// Rows and columns inserted or deleted, their undo and redo, and the roads
// that change only a cell's format, over sheets the page has validated, in
// and out of emulation mode: every cell is named and checked where it now
// stands, and the error list holds what a check of each finds there.
TEST_F(WriteRoads, CellsThatMovedOrKeptTheirText_CheckedWhereTheyNowStand)
{
    using Cells = std::vector<std::pair<const char*, const char*>>;
    const Cells blank{{"A1", "=B5"}, {"A2", "=SUM("}};
    const Cells circle{{"A1", "=A2+1"}, {"A2", "=A1+1"}, {"C1", "1"}};
    const Cells bad{{"A1", "=A2"}, {"A2", "=SUM("}};
    const Cells label{{"A1", "=COLINDX(D)"}};
    zemCustomCalcFormatChoice bold;
    bold.bold = zemCustomCalcFormatChoice::CHECKED;
    const struct
    {
        const char* name;
        const Cells& cells;
        std::function<void()> take;
        bool emulation;
        const char* gives;
    } cases[] = {
        {"a blank reference, a row inserted above", blank,
         [&] {
             host.countAnswers = {"1"};
             InsertRowsOrColumns(target, 0, -1);
         },
         false,
         // used to: only A3's entry is left; A2 still names a blank cell
         "A2 '=B6' Error: Referencing Blank Cell (B6)\n"
         "A3 '=SUM(' Error, Missing ')' In function call (SUM).\n"
         "errors: A2 A3\n"},
        {"a blank reference, a row inserted above, in emulation mode", blank,
         [&] {
             host.countAnswers = {"1"};
             InsertRowsOrColumns(target, 0, -1);
         },
         true,
         "A2 '=B6' Error: Referencing Blank Cell (B6)\n"
         "A3 '=SUM(' Error, Missing ')' In function call (SUM).\n"
         "errors: A2 A3\n"},
        {"a blank reference, undone", blank,
         [&] {
             host.countAnswers = {"1"};
             InsertRowsOrColumns(target, 0, -1);
             Undo(target);
         },
         false,
         // used to: both entries are gone, both faults stay
         "A1 '=B5' Error: Referencing Blank Cell (B5)\n"
         "A2 '=SUM(' Error, Missing ')' In function call (SUM).\n"
         "errors: A1 A2\n"},
        {"a blank reference, redone", blank,
         [&] {
             host.countAnswers = {"1"};
             InsertRowsOrColumns(target, 0, -1);
             Undo(target);
             Redo(target);
         },
         false,
         // used to: both entries are gone, both faults stay
         "A2 '=B6' Error: Referencing Blank Cell (B6)\n"
         "A3 '=SUM(' Error, Missing ')' In function call (SUM).\n"
         "errors: A2 A3\n"},
        {"a blank reference, the row of its blank cell deleted", blank,
         [&] {
             host.countAnswers = {"1"};
             DeleteRowsOrColumns(target, 3, -1);
         },
         false,
         // used to: with no cell beyond the line the reference stays B5
         "A1 '=B4' Error: Referencing Blank Cell (B4)\n"
         "A2 '=SUM(' Error, Missing ')' In function call (SUM).\n"
         "errors: A1 A2\n"},
        {"a circle, a row inserted above", circle,
         [&] {
             host.countAnswers = {"1"};
             InsertRowsOrColumns(target, 0, -1);
         },
         false,
         // used to: the circle's entries are gone
         "A2 '=A3+1' Error: Contains Circular Dependency\n"
         "C2 '1' Numerical Cell.\n"
         "A3 '=A2+1' Error: Contains Circular Dependency\n"
         "errors: A2 A3\n"},
        {"a circle, a column deleted before the cell it does not name", circle,
         [&] {
             host.countAnswers = {"1"};
             DeleteRowsOrColumns(target, -1, 1);
         },
         false,
         // used to: the circle's entries are gone
         "A1 '=A2+1' Error: Contains Circular Dependency\n"
         "B1 '1' Numerical Cell.\n"
         "A2 '=A1+1' Error: Contains Circular Dependency\n"
         "errors: A1 A2\n"},
        {"a bad reference, a row inserted above", bad,
         [&] {
             host.countAnswers = {"1"};
             InsertRowsOrColumns(target, 0, -1);
         },
         false,
         // used to: the bad reference's entry is gone
         "A2 '=A3' Error: Referencing Bad Cell (A3)\n"
         "A3 '=SUM(' Error, Missing ')' In function call (SUM).\n"
         "errors: A2 A3\n"},
        // Found by the sweep of the sheet page's holders: the move checked
        // every cell's text only.
        {"a blank reference, another cell moved by mouse", blank,
         [&] {
             sheet.CreateCell(2, 2)->text = "5";
             clipboard.CopySelection(One(2, 2), false);
             clipboard.SetNested(true);
             clipboard.ClearCells(One(2, 2), 3, true);
             clipboard.SetNested(false);
             clipboard.PasteCells(2, 3, true, true, 0, 1);
         },
         false,
         "A1 '=B5' Error: Referencing Blank Cell (B5)\n"
         "A2 '=SUM(' Error, Missing ')' In function call (SUM).\n"
         "D3 '5' Numerical Cell.\n"
         "errors: A1 A2\n"},
        {"COLINDX alone, a column deleted before its letter", label,
         [&] {
             host.countAnswers = {"1"};
             DeleteRowsOrColumns(target, -1, 1);
         },
         false,
         // used to: the letter stays D
         "A1 '=COLINDX(C)' Valid Formula.\n"
         "errors:\n"},
        {"COLINDX alone, a column inserted before its letter", label,
         [&] {
             host.countAnswers = {"1"};
             InsertRowsOrColumns(target, -1, 1);
         },
         false,
         // used to: the letter stays D
         "A1 '=COLINDX(E)' Valid Formula.\n"
         "errors:\n"},
        {"Delete Formatting over a failed formula", blank, [&] { clipboard.ClearCells(One(1, 0), 2, true); }, false,
         "A1 '=B5' Error: Referencing Blank Cell (B5)\n"
         "A2 '=SUM(' Error, Missing ')' In function call (SUM).\n"
         "errors: A1 A2\n"},
        {"Format Cells over a failed formula, undone", blank,
         [&] {
             zemCustomCalcFormatRules::Apply(sheet, {{1, 0, 1, 0}}, bold);
             Undo(target);
         },
         false,
         // used to: the entry of A2 is gone, its fault stays
         "A1 '=B5' Error: Referencing Blank Cell (B5)\n"
         "A2 '=SUM(' Error, Missing ')' In function call (SUM).\n"
         "errors: A1 A2\n"},
        {"Delete Formatting over a failed formula, undone", blank,
         [&] {
             clipboard.ClearCells(One(1, 0), 2, true);
             Undo(target);
         },
         false,
         // used to: the entry of A2 is gone, its fault stays
         "A1 '=B5' Error: Referencing Blank Cell (B5)\n"
         "A2 '=SUM(' Error, Missing ')' In function call (SUM).\n"
         "errors: A1 A2\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        sheet.Clear();
        testMode.ClearCellErrors();
        testMode.CompileAllCells();
        sheet.SetEmulationMode(c.emulation);
        for (const auto& [name, text] : c.cells)
        {
            const auto [row, column] = At(name);
            sheet.CreateCell(row, column)->text = text;
        }
        testMode.ClearCellErrors();
        zemCheckAsValidatePage(testMode, sheet.UsedCells());
        c.take();
        std::ostringstream out;
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 6; ++column)
                if (const zemCustomCalcCell* cell = sheet.GetCell(row, column); cell && !cell->text.empty())
                    out << zemCustomCalcTestMode::CellName(row, column) << " '" << cell->text.utf8_string() << "' "
                        << testMode.GetCellInfo(cell).utf8_string() << "\n";
        // The list's order is its checks'; each place once, sorted.
        std::vector<std::pair<int, int>> listed;
        for (const auto& e : testMode.GetCellErrors())
            listed.emplace_back(e.row, e.column);
        std::sort(listed.begin(), listed.end());
        out << "errors:";
        for (const auto& [row, column] : listed)
            out << " " << zemCustomCalcTestMode::CellName(row, column);
        out << "\n";
        EXPECT_EQ(c.gives, out.str());
    }
}
