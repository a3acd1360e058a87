/*
 * Runs zemLinearCorrDlg on arrays owned by the caller and checks what is left in them afterwards.
 * The constructor fills the rows from the arrays, the conversion buttons work on the texts of the
 * fields, and OK writes points and valid flags back. The dialog is not shown: Press sends the
 * button events straight to it.
 */
#include <memory>

#include <algorithm>
#include <iterator>
#include <wx/textctrl.h>

#include "ui/controls/zemLinearCorrDlg.h"
#include "zemPageFrameFixture.h"

using zemLinearCorrDlgGui = zemPageFrameTest;

namespace
{
// Points of a caller: X and Y with the "not set" marker, and the valid flags.
struct Points
{
    // The valid flags start at 9, a value OK does not write, so an entry left alone can be told
    // from one set to 0 or 1.
    double x[20], y[20];
    uint8_t valid[20];
    Points()
    {
        std::fill(std::begin(x), std::end(x), 1e38);
        std::fill(std::begin(y), std::end(y), 1e38);
        std::fill(std::begin(valid), std::end(valid), 9);
    }
};

// ProcessEvent runs the handler before it returns, so results can be checked right after the call.
void Press(wxDialog& dialog, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog.FindWindow(id));
    dialog.GetEventHandler()->ProcessEvent(click);
}
} // namespace

TEST_F(zemLinearCorrDlgGui, LinearCorrDlg_OkWritesPointsCancelKeepsThem)
{
    Points p;
    p.x[0] = 50;
    p.y[0] = 2;
    p.x[1] = 0;
    p.y[1] = 0;
    {
        // With a count of 3, row 2 still holds the 1e38 markers and so starts with empty cells.
        // Row 0 shows 50 / 1.02 as its reference flow.
        zemLinearCorrDlg dialog(3, 100, p.x, p.y, p.valid, frame);
        EXPECT_EQ("Linear Correction", dialog.GetTitle());
        EXPECT_EQ("49.019607843137", dialog.GetReferenceField(0)->GetValue());
        EXPECT_EQ("", dialog.GetReferenceField(2)->GetValue());
        // ChangeValue sets the text without sending a text event. An error of 0 makes reference
        // flow and result equal, so 25 comes back as 25.
        dialog.GetResultField(2)->ChangeValue("25");
        dialog.GetErrorField(2)->ChangeValue("0");
        // Both conversions bring the result back.
        Press(dialog, zemLinearCorrDlg::ID_QERROR_TO_QREF);
        Press(dialog, zemLinearCorrDlg::ID_QREF_TO_QERROR);
        EXPECT_EQ("50", dialog.GetResultField(0)->GetValue());
        EXPECT_EQ("25", dialog.GetResultField(2)->GetValue());
        Press(dialog, wxID_OK);
        EXPECT_EQ(wxID_OK, dialog.GetReturnCode());
    }
    EXPECT_EQ(50, p.x[0]);
    EXPECT_EQ(2, p.y[0]);
    EXPECT_EQ(1, p.valid[0]);
    EXPECT_EQ(0, p.valid[1]) << "error 0 and result 0 hold no point";
    EXPECT_EQ(25, p.x[2]);
    EXPECT_EQ(0, p.y[2]);
    EXPECT_EQ(1, p.valid[2]);
    EXPECT_EQ(9, p.valid[3]) << "rows past the count are not touched";

    Points kept;
    kept.x[0] = 10;
    kept.y[0] = 1;
    {
        zemLinearCorrDlg dialog(1, 100, kept.x, kept.y, kept.valid, frame);
        // The edit and the conversion stay within the dialog's fields; the arrays keep 10 and 1
        // because OK is not pressed.
        dialog.GetErrorField(0)->ChangeValue("5");
        Press(dialog, zemLinearCorrDlg::ID_QREF_TO_QERROR);
        // Cancel: the dialog ends without OK.
    }
    EXPECT_EQ(10, kept.x[0]);
    EXPECT_EQ(1, kept.y[0]);
}

// Regression: OK stored the points as their "%.14g" texts showed them, so
// opening the table and pressing OK rounded every point.
TEST_F(zemLinearCorrDlgGui, LinearCorrDlg_PointsNotTypedInStayExactlyAsStored)
{
    // Neither value survives 14 digits: 100.0 / 3 loses its tail, and 0.1 + 0.2 would read back as
    // 0.3. The exact comparisons below therefore fail if OK parses the unchanged texts.
    Points p;
    p.x[0] = 100.0 / 3;
    p.y[0] = 0.1 + 0.2;
    {
        zemLinearCorrDlg dialog(1, 100, p.x, p.y, p.valid, frame);
        EXPECT_EQ("33.333333333333", dialog.GetResultField(0)->GetValue());
        Press(dialog, wxID_OK);
    }
    EXPECT_EQ(100.0 / 3, p.x[0]);
    EXPECT_EQ(0.1 + 0.2, p.y[0]);
    EXPECT_EQ(1, p.valid[0]);
}
