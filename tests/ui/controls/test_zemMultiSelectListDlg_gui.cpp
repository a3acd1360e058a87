/*
 * Drives the multi-select list dialog and its chooser without a user. The dialog tests build the
 * dialog directly, send it button events and read the ticked rows back through its two getters.
 * The chooser test goes through the modal path instead: a modal hook stands in for the user, ticks
 * rows if told to, and supplies the result that the chooser sees. The number and name lists run in
 * parallel, so results are compared pair by pair with the fixture's lists.
 */
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/modalhook.h>

#include "ui/controls/zemMultiSelectListDlg.h"
#include "ui/idwidgets/zemIDList.h"
#include "zemTestSupport.h"

namespace
{
class MultiSelectListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        names.Add("Audit Log");
        names.Add("Alarm Log");
        names.Add("Log 3");
    }
    // A missing button records a fatal failure but leaves just this helper; the calling test runs
    // on with nothing pressed.
    static void Press(wxDialog& dialog, int id)
    {
        wxWindow* button = dialog.FindWindow(id);
        ASSERT_NE(nullptr, button) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    // Paired with names by index: 10000 is "Audit Log", 10001 "Alarm Log" and 3 "Log 3".
    std::vector<uint16_t> numbers{10000, 10001, 3};
    wxArrayString names;
};

// Plays the user of the dialog: presses "Select All" or not, then OK or Cancel.
class Answer : public wxModalDialogHook
{
public:
    // The hook works from construction to destruction, so an Answer must be in scope while the
    // chooser runs.
    Answer() { Register(); }
    ~Answer() override { Unregister(); }
    bool selectAll = false;
    int result = wxID_OK;
    wxString title;

protected:
    // Returning wxID_NONE lets wxWidgets show the dialog as usual; another value becomes the
    // result of ShowModal without the dialog appearing. The click is processed before the return,
    // so the ticks are in place when the chooser collects them.
    int Enter(wxDialog* dialog) override
    {
        auto* list = dynamic_cast<zemMultiSelectListDlg*>(dialog);
        if (!list)
            return wxID_NONE;
        title = dialog->GetTitle();
        if (selectAll)
        {
            wxCommandEvent click(wxEVT_BUTTON, zemMultiSelectListDlg::ID_SELECT_ALL);
            click.SetEventObject(dialog->FindWindow(zemMultiSelectListDlg::ID_SELECT_ALL));
            dialog->GetEventHandler()->ProcessEvent(click);
        }
        return result;
    }
    void Exit(wxDialog*) override {}
};
} // namespace

TEST_F(MultiSelectListTest, Dialog_StartsUntickedSelectAllTicksEveryRow)
{
    zemMultiSelectListDlg dialog(nullptr, "Select Data to Clear...", numbers, names);
    EXPECT_EQ(wxSize(400, 400), dialog.GetSize());
    EXPECT_EQ("Select Data to Clear...", dialog.GetTitle());
    ASSERT_NE(nullptr, dialog.FindWindow(wxID_OK));
    ASSERT_NE(nullptr, dialog.FindWindow(wxID_CANCEL));
    EXPECT_EQ("Select All",
              static_cast<wxButton*>(dialog.FindWindow(zemMultiSelectListDlg::ID_SELECT_ALL))->GetLabel());
    zemIDList* list = dialog.GetList();
    EXPECT_EQ("Items...", list->GetColumnText(0));
    EXPECT_EQ(list->GetEntryNumbers(), numbers);
    EXPECT_EQ(list->GetCheckedMask(), std::vector<bool>(3, false));

    // Both lists start with a leftover entry, so finding them empty proves that the getters
    // replace the content and don't append.
    std::vector<uint16_t> checked{99};
    wxArrayString checkedNames;
    checkedNames.Add("stale");
    dialog.GetCheckedNumbers(checked);
    dialog.GetCheckedNames(checkedNames);
    EXPECT_TRUE(checked.empty()) << "nothing ticked gives empty lists";
    EXPECT_TRUE(checkedNames.empty());

    Press(dialog, zemMultiSelectListDlg::ID_SELECT_ALL);
    EXPECT_EQ(list->GetCheckedMask(), std::vector<bool>(3, true));
    dialog.GetCheckedNumbers(checked);
    dialog.GetCheckedNames(checkedNames);
    EXPECT_EQ(checked, numbers);
    EXPECT_EQ(checkedNames, names);
}

TEST_F(MultiSelectListTest, Dialog_ShowsOnlyCompletePairs)
{
    // Used to read past the end of a numbers list shorter than the names.
    const std::vector<uint16_t> short_numbers{7};
    zemMultiSelectListDlg dialog(nullptr, "t", short_numbers, names);
    wxCommandEvent click(wxEVT_BUTTON, zemMultiSelectListDlg::ID_SELECT_ALL);
    dialog.GetEventHandler()->ProcessEvent(click);
    std::vector<uint16_t> checked;
    wxArrayString checkedNames;
    dialog.GetCheckedNumbers(checked);
    dialog.GetCheckedNames(checkedNames);
    EXPECT_EQ(checked, short_numbers);
    ASSERT_EQ(1u, checkedNames.size());
    EXPECT_EQ("Audit Log", checkedNames[0]);
}

TEST_F(MultiSelectListTest, Chooser_GivesTheTickedRowsOnlyAfterOk)
{
    zemMultiSelectListChooser chooser;
    Answer answer;
    std::vector<uint16_t> checked;
    wxArrayString checkedNames;

    // OK with nothing ticked still gives true; the result tells OK from Cancel, not whether rows
    // were chosen.
    EXPECT_TRUE(chooser.Choose(nullptr, "Select RW Buffers to Clear...", numbers, names, checked, checkedNames));
    EXPECT_EQ("Select RW Buffers to Clear...", answer.title);
    EXPECT_TRUE(checked.empty());
    EXPECT_TRUE(checkedNames.empty());

    answer.selectAll = true;
    EXPECT_TRUE(chooser.Choose(nullptr, "t", numbers, names, checked, checkedNames));
    EXPECT_EQ(checked, numbers);
    EXPECT_EQ(checkedNames, names);

    // selectAll is still set, so rows are ticked when Cancel comes; the fresh lists must stay
    // empty all the same.
    answer.result = wxID_CANCEL;
    std::vector<uint16_t> untouched;
    wxArrayString untouchedNames;
    EXPECT_FALSE(chooser.Choose(nullptr, "t", numbers, names, untouched, untouchedNames));
    EXPECT_TRUE(untouched.empty());
    EXPECT_TRUE(untouchedNames.empty());
}
