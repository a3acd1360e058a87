/*
 * Supports tests of the sheet's editing commands, which act through one target struct holding
 * pointers to a sheet, its test mode, its validator and a recording host. A test fills the sheet
 * by cell name or with a log block, runs a command on the target, then reads what the host
 * recorded or compares the sheet's contents as text. Count questions take their replies from a
 * queue filled beforehand. Message boxes go through a process-wide handler instead, which a scoped
 * object replaces and later restores.
 */
#pragma once

// A sheet with its test mode and validator on a unit the plug-in makes, and
// a host that records what the editing commands show and answers their
// count question; message boxes are answered through the message seam.
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/edit/zemCustomCalcEdits.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"
#include "customcalc/zemCustomCalcSheetView.h"
#include "zemCalcTestUnit.h"

class zemRecordingSheetHost : public zemCustomCalcSheetView, public zemCustomCalcSheetQuestions
{
public:
    // The question is recorded before the queue is looked at, so an unexpected one still shows up
    // in questions. An empty queue acts as Cancel and leaves answer untouched; a queued "<cancel>"
    // is used up and copied into answer, but returns false.
    bool AskCount(const wxString& title, const wxString& prompt, wxString& answer) override
    {
        questions.push_back(title + "|" + prompt);
        if (countAnswers.empty())
            return false;
        answer = countAnswers.front();
        countAnswers.erase(countAnswers.begin());
        return answer != "<cancel>";
    }
    void SetColumnWidth(int column, int width) override { columnWidths[column] = width; }
    void SetRowHeight(int row, int height) override { rowHeights[row] = height; }
    // Duplicates and order are kept, so a test can see a cell selected twice; the width and height
    // maps keep the last value per index.
    void AddToSelection(int row, int column) override { selected.emplace_back(row, column); }
    void ClearSelection() override { selected.clear(); }
    void SetCursorCell(int row, int column) override { cursor = {row, column}; }
    void RedrawCell(int row, int column) override { redrawn.emplace_back(row, column); }
    void ShowCellInfo(const wxString& text) override { info = text; }
    void SyncBlocks() override { ++syncs; }
    void SetProgressText(const wxString& text) override { progressTexts.push_back(text); }

    std::vector<wxString> countAnswers; // "<cancel>" presses Cancel
    std::vector<wxString> questions;
    std::map<int, int> columnWidths, rowHeights;
    std::vector<std::pair<int, int>> selected, redrawn;
    // Stays at -1,-1 until a command sets the cursor, which tells "never moved" from a move to A1
    // at 0,0.
    std::pair<int, int> cursor{-1, -1};
    wxString info;
    std::vector<wxString> progressTexts;
    int syncs = 0;
};

// Answers every message box with `answer` and keeps their texts.
class zemMessageAnswers
{
public:
    // The handler captures this, so the object must stay at its address while installed.
    explicit zemMessageAnswers(int answer = wxYES)
        : m_previous(zemSetMessageHandler([this](const wxString& message, const wxString& caption, long) {
              shown.push_back(caption + ": " + message);
              // Reads the member when the box is shown, so a test may change answer between two
              // messages. Without this-> the name would mean the constructor's parameter, which is
              // not captured.
              return this->answer;
          })),
          answer(answer)
    {
    }
    // Nested instances must end in reverse order, or an outer handler is put back after its object
    // has gone.
    ~zemMessageAnswers() { zemSetMessageHandler(m_previous); }

private:
    zemMessageHandler m_previous;

public:
    int answer;
    std::vector<wxString> shown;
};

// What the sheet stores, as text: every cell that differs from the
// default cell at its position, blocks not marked deleted, and the
// sizes; so a failed comparison shows where the sheets part.
inline std::string zemSheetStoredForm(zemCustomCalcSheet& sheet)
{
    std::vector<const zemCustomCalcCell*> cells;
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
    {
        const zemCustomCalcCell& cell = sheet.GetUsedCell(i);
        // The default cell takes over the position, so a cell that was created but never changed
        // adds no line.
        zemCustomCalcCell empty;
        empty.row = cell.row;
        empty.column = cell.column;
        if (!(cell == empty))
            cells.push_back(&cell);
    }
    // Sorting by row, then column makes the text independent of creation order: B1 (0,1) comes
    // before A2 (1,0).
    std::sort(cells.begin(), cells.end(), [](const zemCustomCalcCell* a, const zemCustomCalcCell* b) {
        return std::make_pair(a->row, a->column) < std::make_pair(b->row, b->column);
    });
    std::ostringstream out;
    for (const zemCustomCalcCell* c : cells)
    {
        // Marks a used cell that a lookup at its own position does not return, such as one
        // replaced there by another.
        if (sheet.GetCell(c->row, c->column) != c)
            out << "(not in table) ";
        out << zemCustomCalcTestMode::CellName(c->row, c->column) << " k" << c->kind << " b" << c->blockIndex << " f"
            << int(c->formatFlags) << " e" << int(c->borderEdges) << " w" << int(c->borderWidth) << " c"
            << int(c->cellColour[0]) << "," << int(c->cellColour[1]) << "," << int(c->cellColour[2]) << " t"
            << int(c->textColour[0]) << "," << int(c->textColour[1]) << "," << int(c->textColour[2]) << " l"
            << int(c->borderColour[0]) << "," << int(c->borderColour[1]) << "," << int(c->borderColour[2]) << " '"
            << c->text.utf8_string() << "'\n";
    }
    // Deleted blocks still count in the index, since cells refer to blocks by position: with block
    // 0 deleted, the next one prints as "log 1".
    for (size_t i = 0; i < sheet.LogBlocks().size(); ++i)
    {
        const zemCustomCalcLogBlock& b = sheet.LogBlocks()[i];
        if (!b.deleted)
            out << "log " << i << " at " << b.anchorRow << "," << b.anchorColumn << " " << b.rows << "x" << b.columns
                << " '" << b.name.utf8_string() << "'\n";
    }
    for (size_t i = 0; i < sheet.RWBufBlocks().size(); ++i)
    {
        const zemCustomCalcRWBufBlock& b = sheet.RWBufBlocks()[i];
        if (!b.deleted)
            out << "rw " << i << " at " << b.anchorRow << "," << b.anchorColumn << " buffer " << b.bufferNumber
                << " rows " << b.rowCount << "\n";
    }
    // Zero sizes are skipped, so lists that differ just in trailing zeros give the same text.
    for (size_t i = 0; i < sheet.ColumnWidths().size(); ++i)
        if (sheet.ColumnWidths()[i])
            out << "width " << i << " " << sheet.ColumnWidths()[i] << "\n";
    for (size_t i = 0; i < sheet.RowHeights().size(); ++i)
        if (sheet.RowHeights()[i])
            out << "height " << i << " " << sheet.RowHeights()[i] << "\n";
    return out.str();
}

class zemSheetEditFixture : public testing::Test
{
protected:
    // The test mode is built before the validator, so its link back to the validator has to be set
    // here.
    zemSheetEditFixture()
    {
        validation.SetUnit(unit.Get());
        testMode.SetUnit(unit.Get());
        testMode.SetValidation(&validation);
        target.sheet = &sheet;
        target.testMode = &testMode;
        target.validation = &validation;
        target.view = &host;
        target.questions = &host;
    }

    // Turns "B7" into {6, 1}, zero-based row then column. A parser of its own leaves the fixture's
    // validator undisturbed.
    static std::pair<int, int> At(const char* name)
    {
        zemCustomCalcValidation parser(nullptr);
        EXPECT_EQ(parser.ParseCellReference(name), 1) << name;
        const zemCustomCalcRange at = parser.GetReferenceList().at(0);
        return {at.firstRow, at.firstColumn};
    }
    // Writes the text at a cell name ("B7") and validates it.
    zemCustomCalcCell* Put(const char* name, const wxString& text)
    {
        const auto [row, column] = At(name);
        zemCustomCalcCell* cell = sheet.CreateCell(row, column);
        cell->text = text;
        wxString message;
        // The result and message are dropped, so a test can also place a formula that fails
        // validation.
        validation.ValidateCell(cell, message);
        return cell;
    }
    wxString Text(const char* name) const
    {
        const auto [row, column] = At(name);
        const zemCustomCalcCell* cell = sheet.GetCell(row, column);
        // A missing cell and an empty one both read as empty text; looking does not create the
        // cell.
        return cell ? cell->text : wxString();
    }
    // A Log Data block of rows x columns at the anchor, its cells written.
    uint32_t AddLogBlock(int row, int column, uint32_t rows, uint32_t columns)
    {
        zemCustomCalcLogBlock block;
        block.anchorRow = uint16_t(row);
        block.anchorColumn = uint16_t(column);
        block.rows = rows;
        block.columns = columns;
        block.name = "Log";
        // Taken before the push, so it equals the new block's position, which its cells store as
        // blockIndex.
        const uint32_t index = uint32_t(sheet.LogBlocks().size());
        sheet.LogBlocks().push_back(block);
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c)
            {
                zemCustomCalcCell* cell = sheet.CreateCell(row + int(r), column + int(c));
                cell->kind = zemCustomCalcCell::KIND_LOG_DATA;
                cell->blockIndex = index;
                // The first row holds headings: 3 rows x 2 columns at row 4, column 1 puts
                // "Time/Date" in B5 and C5, and "---" in B6 to C7.
                cell->text = r == 0 ? "Time/Date" : "---";
            }
        return index;
    }

    std::string StoredForm() { return zemSheetStoredForm(sheet); }

    // Declaration order matters: the test mode takes the sheet's address and the validator the
    // test mode's. Destruction runs backwards, so the unit outlives those that were given it.
    zemCalcTestUnit unit;
    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcValidation validation{&testMode};
    zemRecordingSheetHost host;
    zemCustomCalcEditTarget target;
};
