/*
 * Drives the id information window over the fixture's dictionary: searching, changing the mode,
 * resetting, choosing columns, saving lists and following a grid row into the tree. FilterWindow
 * supplies the file name and ColumnAnswers answers the modal column dialogs, so no test waits for
 * a user. Handlers are called directly or through ProcessEvent, both of which finish before
 * returning, so the model, the statistics or the saved file can be read at once. Two tests deal
 * with lifetimes: the opener's flag when a window goes, and a shown result when the dictionary
 * drops its search index.
 */
#include "zemIdWidgetFixture.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include "ui/idwidgets/zemIDFilterDlg.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/idwidgets/zemIdColumnDialog.h"
#include "unit/zemFlowComputer.h"

namespace
{
// The window with the file choice answered by the test.
class FilterWindow : public zemIDFilterDlg
{
public:
    using zemIDFilterDlg::zemIDFilterDlg;
    // Has to be set before a save command runs, because ChooseListFile hands it back in place of
    // asking.
    wxString path;

protected:
    wxString ChooseListFile() override { return path; }
};

// Answers the column dialogs: OK (after `change`, if any) or Cancel.
class ColumnAnswers : public wxModalDialogHook
{
public:
    bool ok = true;
    // Runs before the answer is given, so it also runs ahead of a Cancel; that lets a test change
    // the dialog and check that the change is thrown away. It stays in force for later dialogs
    // until replaced.
    std::function<void(id_list_col_config_dlg&)> change;
    std::vector<wxString> titles;

    // The hook is active for as long as the object lives, so a local variable covers exactly one
    // test.
    ColumnAnswers() { Register(); }
    ~ColumnAnswers() override { Unregister(); }

protected:
    // Any result other than wxID_NONE makes wxWidgets skip showing the dialog and return that
    // value from ShowModal. Dialogs of other types get wxID_NONE and are left to run as usual.
    int Enter(wxDialog* dialog) override
    {
        auto* columns = dynamic_cast<id_list_col_config_dlg*>(dialog);
        if (!columns)
            return wxID_NONE;
        // Noted before the answer, so cancelled dialogs are listed too.
        titles.push_back(columns->GetTitle());
        if (change)
            change(*columns);
        return ok ? wxID_OK : wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

class zemIDFilterDlgTest : public zemIdWidgetFixture
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        // The index is built before the window that searches it.
        m.RebuildSearchIndex();
        // The window keeps the address of open and clears the flag when it goes, so the flag is a
        // member that outlives the window.
        window = new FilterWindow(nullptr, wxID_ANY, "ID Information", m, &open);
        window->Show();
        window->Layout();
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even if SetUp ended early, and then there is no window yet.
        if (window)
            window->Destroy();
        // Destroy on a top-level window only queues the deletion. The idle pass carries it out
        // while the dictionary and the flag still exist.
        wxTheApp->ProcessIdle();
    }
    void Search(const wxString& text, bool anyWord)
    {
        // SetSelection sends no event, so choosing the mode starts no search by itself; only
        // OnSearch below does.
        window->GetMode()->SetSelection(anyWord ? 1 : 0);
        window->GetFilter()->SetValue(text); // the text event enables the button
        wxCommandEvent click;
        window->OnSearch(click);
    }
    // Names come in grid order, so the first entry is the best match of a search.
    std::vector<wxString> Shown()
    {
        std::vector<wxString> names;
        zemIDLookupGridInfo* model = window->GetModel();
        for (int row = 0; row < model->GetRowCount(); ++row)
            names.push_back(model->GetRowId(row)->GetUniqueName());
        return names;
    }
    // Runs a save command by its menu id and returns the file's content. The file is read as raw
    // bytes, so the CR LF line ends can be compared exactly.
    wxString Saved(int command)
    {
        window->path = dir.File("ids.tsv");
        wxCommandEvent menu(wxEVT_MENU, command);
        window->OnListCommand(menu);
        const std::vector<unsigned char> bytes = zemReadBytes(window->path);
        return wxString(std::string(bytes.begin(), bytes.end()));
    }

    bool open = true;
    FilterWindow* window = nullptr;
    zemTempDir dir;
    zemMessageRecorder boxes;
};

const wxString kHeader = "#\tDisplay Name\tUnique Name\tUnits\tDescription\r\n";
} // namespace

TEST_F(zemIDFilterDlgTest, Construction_EveryIdInTheGridAndTheTree)
{
    EXPECT_EQ(wxSize(1024, 768), window->GetSize());
    EXPECT_EQ(int(m.GetIdPoolCount()), window->GetGridWindow()->GetGrid()->GetNumberRows());
    EXPECT_EQ(5, window->GetGridWindow()->GetGrid()->GetNumberCols());
    // Grid column 2 is Unique Name: the grid counts shown columns only, so its numbers differ from
    // those in the full column list.
    EXPECT_EQ(284, window->GetGridWindow()->GetGrid()->GetColSize(2)) << "fixed widths from the column list";
    EXPECT_FALSE(window->GetSearchButton()->IsEnabled());
    EXPECT_EQ(1, window->GetMode()->GetSelection()) << "any-word mode at first";
    EXPECT_TRUE(window->GetTree()->FindItem(Id("id_temp")).IsOk());
    EXPECT_TRUE(window->GetStatistics().words.empty());
}

TEST_F(zemIDFilterDlgTest, Construction_TheTreeHasTheSetupPagesIdTreeStyleAndColumn)
{
    // Regression: the window's tree had a column "ID" 280 wide and styles of its own.
    zemIDTree* tree = window->GetTree();
    // Buttons 0x1, lines at the root 0x8, hidden root 0x800, no header 0x4000,
    // one column across the width 0x8000; the tree's own virtual texts aside.
    EXPECT_EQ(0xC809, tree->GetWindowStyleFlag() & 0xFFFF & ~zemTR_VIRTUAL);
    ASSERT_EQ(1, tree->GetColumnCount());
    EXPECT_EQ("Select Id", tree->GetColumnText(0));
    // The column's own width stays 100 although the tree is 300 wide.
    EXPECT_EQ(100, tree->GetColumnWidth(0));
    EXPECT_EQ(300, tree->GetSize().x);
}

TEST_F(zemIDFilterDlgTest, Search_RanksByWordsFoundInLowerCase)
{
    // Each id's description begins with "Display", so that word finds the whole pool, while "flow"
    // lifts id_flow above the rest with two words found. The capitals typed here must not matter.
    Search("Display FLOW", true);
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ("id_flow", Shown()[0]) << "both words first";
    EXPECT_EQ(m.GetIdPoolCount(), Shown().size()) << "every id has one of them";
    const zemFilterStatistics& stats = window->GetStatistics();
    ASSERT_EQ(2u, stats.words.size());
    EXPECT_EQ("display", stats.words[0].word);
    EXPECT_EQ(int(m.GetIdPoolCount()), stats.words[0].hits);
    EXPECT_EQ("flow", stats.words[1].word);
    // The total counts ids, not hits: adding up both words' hits would count id_flow twice.
    EXPECT_EQ(int(Shown().size()), stats.total);

    // The mode choice repeats the search at once: only the ids with most words.
    window->GetMode()->SetSelection(0);
    wxCommandEvent change;
    window->OnModeChanged(change);
    EXPECT_EQ((std::vector<wxString>{"id_flow"}), Shown());

    // A word no id holds leaves the others' result alone in any-word mode.
    Search("flow nothinglikethis", true);
    EXPECT_EQ((std::vector<wxString>{"id_flow"}), Shown());
    ASSERT_EQ(2u, window->GetStatistics().words.size());
    // A word without hits keeps its entry in the statistics, with a count of 0.
    EXPECT_EQ(0, window->GetStatistics().words[1].hits);
}

TEST_F(zemIDFilterDlgTest, ModeChange_WithAnEmptyFilterDoesNothing)
{
    Search("flow", true);
    // Clears the text but not the result, so the mode change has no words to search for. It must
    // neither empty the grid nor bring back the whole pool.
    window->GetFilter()->SetValue(wxString());
    EXPECT_FALSE(window->GetSearchButton()->IsEnabled());
    window->GetMode()->SetSelection(0);
    wxCommandEvent change;
    window->OnModeChanged(change);
    EXPECT_EQ((std::vector<wxString>{"id_flow"}), Shown()) << "the last result stays";
}

TEST_F(zemIDFilterDlgTest, Reset_ShowsEveryIdAgainWithABlankStrip)
{
    Search("pressure", true);
    // A single row first, so that the return to the full pool can be seen.
    ASSERT_EQ(1u, Shown().size());
    wxCommandEvent click;
    window->ShowAllIds(click);
    EXPECT_EQ(m.GetIdPoolCount(), Shown().size());
    EXPECT_FALSE(window->GetModel()->IsSearchMode());
    EXPECT_TRUE(window->GetStatistics().words.empty());
    // The total is the pool's size even though no words are listed.
    EXPECT_EQ(int(m.GetIdPoolCount()), window->GetStatistics().total);
    EXPECT_TRUE(window->GetFilter()->GetValue().empty());
    EXPECT_FALSE(window->GetSearchButton()->IsEnabled());
}

TEST_F(zemIDFilterDlgTest, SaveList_ExactTabSeparatedText)
{
    ColumnAnswers columns;
    // Narrows the grid to one id, so that the current, selected and complete lists all differ.
    Search("pressure", true);
    // The leading 2 is the id's number, not its row, which is 0 in this result. There is no line
    // end because the last line of a file has none.
    const wxString press = "2\tPressure\tid_press\tbar\tDisplay id_press";
    EXPECT_EQ(kHeader + press, Saved(zemIDFilterDlg::ID_SAVE_CURRENT));
    EXPECT_EQ((std::vector<wxString>{"Select data/order for file"}), columns.titles);
    EXPECT_EQ(kHeader, Saved(zemIDFilterDlg::ID_SAVE_SELECTED)) << "nothing selected: the header line alone";
    const wxString complete = Saved(zemIDFilterDlg::ID_SAVE_COMPLETE);
    // Flow rate has no units, which leaves two tabs in a row.
    EXPECT_TRUE(complete.StartsWith(kHeader + "1\tFlow rate\tid_flow\t\tDisplay id_flow\r\n" + press + "\r\n"))
        << "every id of the pool, not the result";
    EXPECT_FALSE(complete.EndsWith("\r\n"));

    // Selects the only row of the result, so the selected list now equals the current one.
    window->GetGridWindow()->ClickCell(0, 1, 40, false, false);
    EXPECT_EQ(kHeader + press, Saved(zemIDFilterDlg::ID_SAVE_SELECTED));

    // Only the file's columns change, not the window's.
    columns.change = [](id_list_col_config_dlg& dialog) {
        wxCommandEvent none;
        dialog.OnClearSelection(none);
    };
    // The header and the one row are both empty, and a single CR LF stands between them.
    EXPECT_EQ("\r\n", Saved(zemIDFilterDlg::ID_SAVE_CURRENT)) << "no shown column: line ends only";
    EXPECT_EQ(5u, window->GetModel()->columns.size());

    columns.ok = false;
    // A new name is needed, because ids.tsv exists from the saves above and would hide whether
    // Cancel wrote anything.
    window->path = dir.File("cancelled.tsv");
    wxCommandEvent menu(wxEVT_MENU, zemIDFilterDlg::ID_SAVE_CURRENT);
    window->OnListCommand(menu);
    EXPECT_FALSE(wxFileExists(window->path)) << "Cancel writes nothing";
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(zemIDFilterDlgTest, SaveList_AFileThatCannotBeCreatedSaysSo)
{
    // The folder is never created, so opening the file for writing must fail.
    window->path = dir.Path() + "/missing/ids.tsv";
    // Called directly, which needs no column dialog and so no ColumnAnswers.
    window->SaveList(window->GetColumns(), false, false, false);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Error: Unable to create file.", boxes.Boxes()[0].message);
}

TEST_F(zemIDFilterDlgTest, ConfigureColumns_OkReplacesTheGridsColumnsCancelKeepsThem)
{
    ColumnAnswers columns;
    columns.change = [](id_list_col_config_dlg& dialog) {
        wxCommandEvent all;
        // Turns on all nine columns. The first call ends in Cancel, so the grid must still have
        // five; the second ends in OK.
        dialog.OnSelectAll(all);
    };
    columns.ok = false;
    wxCommandEvent menu;
    window->OnConfigureColumns(menu);
    EXPECT_EQ(5, window->GetGridWindow()->GetGrid()->GetNumberCols());
    columns.ok = true;
    window->OnConfigureColumns(menu);
    EXPECT_EQ((std::vector<wxString>{"ID List Column Config", "ID List Column Config"}), columns.titles);
    EXPECT_EQ(9, window->GetGridWindow()->GetGrid()->GetNumberCols());
    EXPECT_EQ("Location in Tree", window->GetGridWindow()->GetGrid()->GetColLabelValue(8));
}

TEST_F(zemIDFilterDlgTest, RowClick_CollapsesTheTreeAndSelectsTheId)
{
    zemIDTree* tree = window->GetTree();
    const wxTreeItemId level = tree->FindItem(Id("id_level"));
    const wxTreeItemId station = tree->GetItemParent(level);
    tree->Expand(station);
    ASSERT_TRUE(tree->IsExpanded(station));
    // Leaves id_temp alone in the grid, so row 0 of the click below is that id.
    Search("temperature", true);
    // Sent through the grid's event handler, so the window's handler and the grid's own both get a
    // chance to run, as with a real click.
    wxGridEvent click(zemGridListWndw::ID_GRID, wxEVT_GRID_CELL_LEFT_CLICK, window->GetGridWindow()->GetGrid(), 0, 1);
    window->GetGridWindow()->GetGrid()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(Id("id_temp"), tree->GetSelectedId());
    EXPECT_EQ((std::vector<int>{0}), window->GetGridWindow()->GetSelection().GetSelectedRows())
        << "the grid's own click handling ran too";
}

TEST_F(zemIDFilterDlgTest, FilterStats_WordBoxColours)
{
    const wxColour background(255, 255, 255);
    EXPECT_EQ(wxColour(180, 0, 0), zemFilterWordColour(background, 0, 10));
    EXPECT_EQ(wxColour(40, 250, 40), zemFilterWordColour(background, 10, 10)) << "the largest count is full green";
    // Half of the largest count blends with a factor of 0.7, not 0.5.
    EXPECT_EQ(zemGridBlend(background, wxColour(40, 250, 40), 0.7), zemFilterWordColour(background, 5, 10));
}

TEST(zemIDFilterDlgOpen, Maker_AWindowOverEveryIdThatClearsTheOpenersFlag)
{
    ZEM_REQUIRE_GUI();
    zemFakeMainCallback host;
    // Declared after host and therefore destroyed before it, so the pointer it was given stays
    // valid.
    zemScopedMainCallback scoped(&host);
    // The unit is given back through Release instead of delete.
    std::unique_ptr<zemFlowComputer, void (*)(zemFlowComputer*)> unit(new zemFlowComputer(),
                                                                      [](zemFlowComputer* u) { u->Release(); });
    unit->GetIdManager()->RebuildSearchIndex();
    wxFrame* setup = new wxFrame(nullptr, wxID_ANY, "setup");
    EXPECT_EQ(nullptr, zemMakeIdInfoWindow(setup, "ID Information", nullptr, nullptr)) << "no unit, no window";

    bool open = true;
    auto* ids = dynamic_cast<zemIDFilterDlg*>(zemMakeIdInfoWindow(setup, "ID Information", unit.get(), &open));
    ASSERT_NE(nullptr, ids);
    EXPECT_EQ("ID Information", ids->GetTitle());
    EXPECT_EQ(int(unit->GetIdManager()->GetIdPoolCount()), ids->GetModel()->GetRowCount());
    EXPECT_GE(ids->GetModel()->GetRowCount(), 6101);
    ids->Destroy();
    // The flag is checked after the idle pass, because the window is really deleted only there.
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(open);

    // A window still open goes with the setup window, and says so.
    open = true;
    ASSERT_NE(nullptr, zemMakeIdInfoWindow(setup, "ID Information", unit.get(), &open));
    // Only the parent is destroyed here; the id window is its child and goes with it.
    setup->Destroy();
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(open);
}

// Regression: the grid pointed into the search index's result, which the
// dictionary frees when custom ids go (an import), and the window kept the
// freed index for its next search.
TEST_F(zemIDFilterDlgTest, Search_SurvivesTheDictionaryDroppingItsIndex)
{
    Search("flow", true);
    // Holds copies of the names, so comparing them later does not depend on ids or results the
    // dictionary may have freed.
    const std::vector<wxString> found = Shown();
    ASSERT_FALSE(found.empty());
    m.OpenCustomIdGroup("Custom");
    m.AddId(rows.Row(6200, "id_custom"));
    EXPECT_EQ(found, Shown()) << "searched again over the new ids";
    // Drops the custom id and the index with it. Reading the rows afterwards shows that the grid
    // holds nothing that went with them.
    m.RemoveCustomIds();
    EXPECT_EQ(found, Shown());
    EXPECT_EQ("id_flow", window->GetModel()->GetCellText(2, 0));
    // A new search after the drop must work on a fresh index, not on the one the window used
    // before.
    Search("pressure", true);
    EXPECT_EQ((std::vector<wxString>{"id_press"}), Shown());
}
