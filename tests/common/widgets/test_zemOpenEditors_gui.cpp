/*
 * Checks that edits still open in a window are saved before anything reads the data behind them.
 * Grids, a panel with an editor of its own and a tree list are put into a frame, text is typed and
 * left uncommitted, and the walk over the windows is then started directly or by a command or
 * close event. Each grid notes the values its cell-changed event delivered, so a test sees both
 * what was saved and in which order. The frame is built anew for each test and really deleted in
 * its teardown.
 */
#include <map>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "common/widgets/zemOpenEditors.h"
#include "common/widgets/zemTreeListCtrl.h"
#include "zemGridTyping.h"
#include "zemTestSupport.h"

namespace
{
// A grid whose cell-changed handling records what the grid took.
struct Grid
{
    Grid(wxWindow* parent, std::vector<wxString>& taken) : grid(new wxGrid(parent, wxID_ANY))
    {
        grid->CreateGrid(3, 2);
        // The handler keeps `this` and a reference to `taken`, so neither may move or go away
        // while the grid can still send cell changes. Skipping lets handlers further on see the
        // event too.
        grid->Bind(wxEVT_GRID_CELL_CHANGED, [this, &taken](wxGridEvent& event) {
            taken.push_back(grid->GetCellValue(event.GetRow(), event.GetCol()));
            event.Skip();
        });
    }
    bool Type(int row, int column, const wxString& text) { return zemTypeLeftOpen(grid, row, column, text); }
    wxGrid* grid;
};

// A control with an editor of its own, its model one text.
class OwnEditor : public wxPanel, public zemInPlaceEditing
{
public:
    explicit OwnEditor(wxWindow* parent) : wxPanel(parent) {}
    bool CommitOpenEditor() override
    {
        // An empty text stands for no open editor, and false keeps it out of the count. A
        // successful commit does not clear `open`, so the test clears it itself before the second
        // walk.
        if (open.empty())
            return false;
        model = open;
        return true;
    }
    wxString open, model;
};

class OpenEditorsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "editors", wxDefaultPosition, wxSize(600, 400));
        frame->Show();
    }
    void TearDown() override
    {
        // The weak reference reads null if the frame was never made or has already been deleted,
        // so nothing is destroyed twice.
        if (frame)
            frame->Destroy();
        // Destroying a top-level window only queues it; the idle pass deletes it now, before the
        // next test makes its own.
        wxTheApp->ProcessIdle();
    }
    wxWeakRef<wxFrame> frame;
};
} // namespace

TEST_F(OpenEditorsTest, EveryOpenEditorBelowTheWindowAndInItsDialogsGoesThroughItsOwnSavePath)
{
    std::vector<wxString> taken;
    auto* panel = new wxPanel(frame);
    auto* inner = new wxPanel(panel);
    Grid nested(inner, taken), closed(panel, taken);
    auto* dialog = new wxDialog(frame, wxID_ANY, "owned"); // modeless, as the emulation window is
    Grid owned(dialog, taken);
    auto* own = new OwnEditor(panel);
    auto* outside = new wxFrame(nullptr, wxID_ANY, "another window");
    Grid elsewhere(outside, taken);

    ASSERT_TRUE(nested.Type(1, 1, "nested"));
    ASSERT_TRUE(owned.Type(0, 0, "owned"));
    ASSERT_TRUE(elsewhere.Type(0, 0, "elsewhere"));
    own->open = "own";
    // Three editors count: the nested grid, the grid in the owned dialog and the panel's own. The
    // closed grid has nothing to give and the other frame is not a descendant. Only the two grids
    // write to `taken`.
    EXPECT_EQ(3, zemCommitOpenEditors(frame));
    EXPECT_EQ((std::vector<wxString>{"nested", "owned"}), taken);
    EXPECT_EQ("nested", nested.grid->GetCellValue(1, 1));
    EXPECT_FALSE(nested.grid->IsCellEditControlEnabled());
    EXPECT_FALSE(closed.grid->IsCellEditControlEnabled());
    EXPECT_EQ("own", own->model);
    EXPECT_TRUE(elsewhere.grid->IsCellEditControlEnabled()) << "not below the window";

    // Nothing open: nothing taken, nothing changed.
    own->open.clear();
    EXPECT_EQ(0, zemCommitOpenEditors(frame));
    EXPECT_EQ(2u, taken.size());
    EXPECT_EQ(0, zemCommitOpenEditors(nullptr));
    // This frame has no parent, so the fixture's teardown would not take it along.
    outside->Destroy();
}

TEST_F(OpenEditorsTest, AModelThatRebuildsItsWindowsWhileTakingAnEditEndsTheWalkSafely)
{
    std::vector<wxString> taken;
    auto* panel = new wxPanel(frame);
    Grid first(panel, taken);
    wxWeakRef<wxPanel> rebuilt(new wxPanel(panel));
    Grid second(rebuilt.get(), taken);
    // Bound after the recorder in Grid, and wx calls the latest bound handler first: the second
    // grid is gone before "a" is recorded. The skip is what lets the recorder run at all.
    first.grid->Bind(wxEVT_GRID_CELL_CHANGED, [&](wxGridEvent& event) {
        delete rebuilt.get(); // the page built anew: the second grid goes
        event.Skip();
    });
    ASSERT_TRUE(first.Type(0, 0, "a"));
    ASSERT_TRUE(second.Type(0, 0, "b"));
    // Only the first edit counts. The second grid died with its panel while "b" was still open, so
    // the walk must not touch it again.
    EXPECT_EQ(1, zemCommitOpenEditors(frame));
    EXPECT_FALSE(rebuilt);
    EXPECT_EQ(std::vector<wxString>{"a"}, taken);
}

TEST_F(OpenEditorsTest, TheWindowsCommandsAndItsCloseTakeTheEditFirst)
{
    // A dialog whose handlers are in place before: they read the grid's table.
    std::vector<wxString> taken, seen;
    auto* dialog = new wxDialog(frame, wxID_ANY, "commands");
    Grid grid(dialog, taken);
    auto* button = new wxButton(dialog, wxID_ANY, "Export");
    dialog->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) { seen.push_back(grid.grid->GetCellValue(0, 0)); });
    dialog->Bind(wxEVT_MENU, [&](wxCommandEvent&) { seen.push_back(grid.grid->GetCellValue(0, 0)); });
    dialog->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent&) { seen.push_back(grid.grid->GetCellValue(0, 0)); });
    // Called after the three handlers are bound, so the test shows that the edit is taken ahead of
    // handlers already there. None of them skips the event.
    zemCommitEditorsBeforeCommands(dialog);

    ASSERT_TRUE(grid.Type(0, 0, "clicked"));
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    // Command events travel up from the button to its parents, which is how the dialog's handler
    // gets this one.
    button->GetEventHandler()->ProcessEvent(click);
    ASSERT_TRUE(grid.Type(0, 0, "menu"));
    wxCommandEvent command(wxEVT_MENU, 7000);
    dialog->GetEventHandler()->ProcessEvent(command);
    ASSERT_TRUE(grid.Type(0, 0, "closed"));
    // The close handler does not skip, so the default handling does not run and the dialog can be
    // used again below.
    dialog->Close();
    EXPECT_EQ((std::vector<wxString>{"clicked", "menu", "closed"}), seen);
    // Equal lists mean one save for each command, with none missed and none repeated.
    EXPECT_EQ(seen, taken);

    // What the cell's own editor sends (a choice in a cell) leaves it open.
    ASSERT_TRUE(grid.Type(1, 0, "still typing"));
    wxGridCellEditor* editor = grid.grid->GetCellEditor(1, 0);
    wxWindow* control = editor->GetControl();
    // GetCellEditor hands out a counted reference that the caller must release. The control stays
    // usable because the grid still holds the editor.
    editor->DecRef();
    wxCommandEvent fromEditor(wxEVT_MENU, 7001);
    fromEditor.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(fromEditor);
    EXPECT_TRUE(grid.grid->IsCellEditControlEnabled());
    dialog->Destroy();
}

TEST_F(OpenEditorsTest, ATreeListsOpenLabelEditorEndsAsItsEnterDoes)
{
    auto* tree = new zemTreeListCtrl(frame, wxID_ANY);
    tree->AddColumn("Name", 150);
    tree->AddColumn("Value", 100, wxALIGN_LEFT, -1, true, true);
    const wxTreeItemId root = tree->AddRoot("ROOT");
    const wxTreeItemId item = tree->AppendItem(root, "a");
    std::vector<wxString> ended;
    tree->Bind(wxEVT_TREE_END_LABEL_EDIT, [&](wxTreeEvent& event) {
        EXPECT_FALSE(event.IsEditCancelled());
        ended.push_back(event.GetLabel());
    });
    tree->EditLabel(item, 1);
    wxTextCtrl* editor = nullptr;
    // The tree offers no access to its editor here, so it is found by type among the item area's
    // children.
    for (wxWindow* child : tree->GetMainWindow()->GetChildren())
        if (auto* text = dynamic_cast<wxTextCtrl*>(child))
            editor = text;
    ASSERT_NE(nullptr, editor);
    editor->ChangeValue("typed");
    EXPECT_EQ(1, zemCommitOpenEditors(frame));
    EXPECT_EQ(std::vector<wxString>{"typed"}, ended);
    EXPECT_EQ("typed", tree->GetItemText(item, 1));
    // The first walk closed the editor, so a second one finds nothing to take.
    EXPECT_EQ(0, zemCommitOpenEditors(frame));
}
