/*
 * Puts the table behind a real wxGrid and checks that the grid follows its row and column counts,
 * while the buffer the cells are read from keeps its size.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/grid.h>

#include "customcalc/sheet/zemGTabBase.h"
#include "customcalc/zemCustomCalcRecords.h"

TEST(zemGTabBaseGui, RowAndColumnChanges_ReachTheGridButNotTheBuffer)
{
    zemCustomCalcEmuRWBuffer buffer;
    buffer.columns = {{"Flow", 1}, {"Count", 8}};
    buffer.usedValues = {{1, 2, 3}, {4, 5, 6}};
    buffer.initialValues = buffer.usedValues;
    zemGTabBase table(&buffer);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "table");
    wxGrid* grid = new wxGrid(frame, wxID_ANY);
    // False leaves ownership here: the table is a local, which the grid must not delete.
    grid->SetTable(&table, false);
    EXPECT_EQ(3, grid->GetNumberRows());
    EXPECT_EQ(2, grid->GetNumberCols());
    EXPECT_EQ("1: Count", grid->GetColLabelValue(1));
    // The table starts on the initial values; the next line changes a used one.
    table.SetShowInitialValues(false);
    buffer.usedValues[0][0] = 15.3;
    EXPECT_EQ("15.30000", grid->GetCellValue(0, 0)) << "read from the buffer at every call";

    EXPECT_TRUE(table.AppendRows(2));
    EXPECT_EQ(5, grid->GetNumberRows());
    // 3 rows + 2 appended - 4 leaves 1.
    EXPECT_TRUE(table.DeleteRows(0, 4));
    EXPECT_EQ(1, grid->GetNumberRows());
    EXPECT_TRUE(table.InsertCols(0, 1));
    EXPECT_EQ(3, grid->GetNumberCols());
    EXPECT_TRUE(table.DeleteCols(0, 2));
    EXPECT_EQ(1, grid->GetNumberCols());
    EXPECT_EQ(3u, buffer.usedValues[0].size()) << "the buffer keeps its rows";
    EXPECT_EQ(2u, buffer.usedValues.size());

    // Destroy() deletes the frame later, so the grid must let go of the local table first.
    grid->SetTable(nullptr, false);
    frame->Destroy();
}
