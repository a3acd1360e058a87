// The count question of the row and column commands is a modal text entry
// dialog, answered here through the modal dialog hook as a user would.
#include <gtest/gtest.h>

#include <wx/textdlg.h>

#include "customcalc/edit/zemCustomCalcRowsColumns.h"
#include "zemDialogAnswer.h"
#include "zemSheetEditFixture.h"

using RowsColumnsDialog = zemSheetEditFixture;

TEST_F(RowsColumnsDialog, CountComesFromTheTextEntryDialog)
{
    zemCustomCalcSheetQuestions dialogs; // the stock question
    target.view = nullptr;
    target.questions = &dialogs;
    Put("C3", "5");
    {
        wxString offered;
        zemDialogAnswer<wxTextEntryDialog> answer([&](wxTextEntryDialog& dialog) {
            offered = dialog.GetValue();
            dialog.SetValue("2");
            return int(wxID_OK);
        });
        ASSERT_TRUE(InsertRowsOrColumns(target, -1, 1));
        EXPECT_EQ(answer.titles, std::vector<wxString>{"Insert Columns..."});
        EXPECT_EQ(offered, "1");
        EXPECT_EQ(Text("E3"), "5");
    }

    zemDialogAnswer<wxTextEntryDialog> cancel([](wxTextEntryDialog&) { return int(wxID_CANCEL); });
    EXPECT_FALSE(DeleteRowsOrColumns(target, 0, -1));
    EXPECT_EQ(cancel.titles, std::vector<wxString>{"Delete Rows..."});
    EXPECT_EQ(Text("E3"), "5");
}
