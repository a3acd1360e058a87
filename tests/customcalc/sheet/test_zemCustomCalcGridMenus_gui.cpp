// The grid's cell and label menus, the commands behind them, and a sheet
// shown read-only, which takes no change.
#include <functional>
#include <memory>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/edit/zemCustomCalcClipboard.h"
#include "customcalc/edit/zemCustomCalcEdits.h"
#include "customcalc/zemCustomCalcTsv.h"
#include "zemCustomCalcGridFixture.h"

namespace
{
// One item of a menu as a user sees it; submenu items carry their submenu's title.
struct Item
{
    int id;
    // The label as the menu item holds it, shortcut included after a tab, so the tests compare
    // against text such as "Cut\tCtrl+X".
    wxString label;
    bool enabled;
    wxString within;
};

// Walks the menu depth first: a submenu's own item comes first, then its entries, found by calling
// this function again with the submenu's label as `within`. A separator is noted with the label
// "-" and as enabled, so a caller that filters on `enabled` must drop separators itself. The items
// are copies and stay usable after the menu is gone.
std::vector<Item> ItemsOf(wxMenu& menu, const wxString& within = wxString())
{
    std::vector<Item> items;
    for (wxMenuItem* item : menu.GetMenuItems())
    {
        if (item->IsSeparator())
            items.push_back({wxID_SEPARATOR, "-", true, within});
        else if (item->IsSubMenu())
        {
            items.push_back({item->GetId(), item->GetItemLabel(), item->IsEnabled(), within});
            for (const Item& inner : ItemsOf(*item->GetSubMenu(), item->GetItemLabel()))
                items.push_back(inner);
        }
        else
            items.push_back({item->GetId(), item->GetItemLabel(), item->IsEnabled(), within});
    }
    return items;
}

std::vector<wxString> LabelsOf(const std::vector<Item>& items)
{
    std::vector<wxString> labels;
    for (const Item& item : items)
        labels.push_back(item.label);
    return labels;
}

// What a paste or an import says of a field longer than a cell keeps.
const wxString kTextCut = "A cell keeps at most 32766 characters: the rest of a longer text was cut off.";

// Gives the first item with this id as a pointer into `items`, so the vector must outlive the
// result and stay unchanged meanwhile. The null for an absent id is a result in its own right: the
// tests use it to show that a menu does not offer something.
const Item* Find(const std::vector<Item>& items, int id)
{
    for (const Item& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

// The dialogs the grid opens, counted.
class CountingDialogs : public zemCustomCalcSheetQuestions
{
public:
    void OpenEquationDialog() override { ++equations; }
    void OpenFormatDialog() override { ++formats; }
    // Counts run on through a test unless it sets them back, as the test of the chosen items does
    // before each case.
    int equations = 0;
    int formats = 0;
};

// Plays the user of every modal dialog: counts them and hands each to `answer`.
class AnyDialog : public wxModalDialogHook
{
public:
    // Registered from here until the destructor, so the hook answers dialogs exactly as long as
    // the object lives. The `answer` lambdas capture locals of the test by reference; those locals
    // must be declared before this object.
    explicit AnyDialog(std::function<int(wxDialog&)> answer) : m_answer(std::move(answer)) { Register(); }
    ~AnyDialog() override { Unregister(); }
    std::vector<wxString> titles;

protected:
    // Whatever `answer` returns, other than wxID_NONE, becomes the result of ShowModal and the
    // dialog never appears. `answer` therefore has to put the value or path into the dialog before
    // it returns wxID_OK, since the code that opened the dialog reads it from there. The title is
    // noted first, so cancelled dialogs are recorded too.
    int Enter(wxDialog* dialog) override
    {
        // A file dialog shows its message as its title.
        auto* files = dynamic_cast<wxFileDialog*>(dialog);
        titles.push_back(files ? files->GetMessage() : dialog->GetTitle());
        return m_answer(*dialog);
    }
    // wxModalDialogHook declares this pure virtual, so it needs a body even though there is
    // nothing to do after a dialog.
    void Exit(wxDialog*) override {}

private:
    std::function<int(wxDialog&)> m_answer;
};

// The prompt a dialog shows: its first static text.
wxString PromptOf(wxWindow& dialog)
{
    // Looks at direct children alone, in the order they were created; a text inside a nested panel
    // is not found. A dialog without a static text gives an empty string.
    for (wxWindow* child : dialog.GetChildren())
        if (auto* text = wxDynamicCast(child, wxStaticText))
            return text->GetLabel();
    return wxString();
}

// GTK sets a file chooser's path on its own time.
void SetFilePath(wxFileDialog& files, const wxString& path)
{
    files.SetPath(path);
    // Waits for at most 50 rounds of 10 ms, about half a second, and stops as soon as the dialog
    // reports the path. The yield in each round lets the toolkit handle the events that make the
    // path take effect. Where the path is set at once, the loop body never runs.
    for (int i = 0; i < 50 && files.GetPath() != path; ++i)
    {
        wxYield();
        wxMilliSleep(10);
    }
}

// Stands in for the user wherever the grid would stop and wait: a popup menu is recorded and
// answered with `choose`, a message box is recorded and answered with `answerYesNo`, and the two
// cell dialogs are counted. Modal dialogs are not covered here; a test that expects one creates an
// AnyDialog.
class zemCustomCalcGridMenusTest : public zemCustomCalcGridFixture
{
protected:
    void SetUp() override
    {
        zemCustomCalcGridFixture::SetUp();
        grid->SetQuestions(&dialogs);
        // Called in place of showing the menu. The items are copied to `shown` first, then a
        // nonzero `choose` is sent to the grid as the menu command a user's pick would cause. All
        // of this happens inside the click that opened the menu, so the tests can check the
        // outcome right after RightClick or LabelClick.
        grid->SetMenuShower([this](wxMenu& menu) {
            ++menusShown;
            shown = ItemsOf(menu);
            if (choose != 0)
            {
                wxCommandEvent command(wxEVT_MENU, choose);
                command.SetEventObject(&menu);
                grid->ProcessWindowEvent(command);
            }
        });
        // Message boxes are noted and answered without being shown. A box with yes or no buttons
        // gets `answerYesNo`, which may also be wxCANCEL; a plain notice gets wxOK. The handler
        // that was set before is kept for TearDown.
        previous = zemSetMessageHandler([this](const wxString& message, const wxString& caption, long style) {
            messages.push_back(message);
            captions.push_back(caption);
            return (style & wxYES_NO) ? answerYesNo : wxOK;
        });
    }
    void TearDown() override
    {
        // The handler set in SetUp holds `this`, so it must be replaced before the fixture object
        // goes away.
        zemSetMessageHandler(previous);
        zemCustomCalcGridFixture::TearDown();
    }
    // The user's right click on a cell, released there.
    void RightClick(int row, int column)
    {
        const wxPoint at = CellCentre(row, column);
        Mouse(wxEVT_RIGHT_DOWN, at);
        Mouse(wxEVT_RIGHT_UP, at);
    }
    // Sends the grid's label event directly, without mouse positions. An index of -1 means "not on
    // this axis": (-1, 2) is the label of column C, (4, -1) the label of row 5, and (-1, -1) the
    // corner.
    void LabelClick(int row, int column)
    {
        wxGridEvent event(grid->GetId(), wxEVT_GRID_LABEL_RIGHT_CLICK, grid, row, column);
        grid->ProcessWindowEvent(event);
    }
    // The sheet's own commands instead of the recording ones.
    void UseSheetCommands() { grid->SetCommands(&grid->GetSheetCommands()); }
    // A position without a cell and a cell with empty text both read as an empty string. Where the
    // difference matters, the tests also compare GetUsedCount.
    wxString TextAt(int row, int column)
    {
        const zemCustomCalcCell* cell = grid->GetSheet().GetCell(row, column);
        return cell ? cell->text : wxString();
    }
    wxString TempPath(const wxString& name)
    {
        return wxFileName(wxFileName::GetTempDir(), "zemGridMenus_" + name).GetFullPath();
    }

    CountingDialogs dialogs;
    int menusShown = 0;
    std::vector<Item> shown;
    // The id of the menu item to pick, or 0 to close the menu without a choice. It stays set until
    // changed, so a later click that opens a menu runs the same command again.
    int choose = 0;
    zemMessageHandler previous;
    std::vector<wxString> messages, captions;
    int answerYesNo = wxYES;
};
} // namespace

TEST_F(zemCustomCalcGridMenusTest, CellMenu_ItemsAndShortcutsByCellKind)
{
    Put(1, 1, "Log", zemCustomCalcCell::KIND_LOG_DATA);
    Put(2, 2, "Buf", zemCustomCalcCell::KIND_RW_BUFFER);
    Put(3, 3, "5", zemCustomCalcCell::KIND_NUMBER);
    // What follows the first item for all the cell kinds below. ItemsOf flattens the submenu, so
    // its title "Delete" stands directly before its entries and this list cannot show what is
    // nested; the check of `within` in the loop covers that for one entry.
    const std::vector<wxString> rest = {"Format\tCtrl+F",
                                        "-",
                                        "Cut\tCtrl+X",
                                        "Copy\tCtrl+C",
                                        "-",
                                        "Paste\tCtrl+V",
                                        "-",
                                        "Delete",
                                        "Delete Contents\tDel",
                                        "Delete Formatting\tCtrl+Del",
                                        "-",
                                        "Delete Contents & Formatting\tCtrl+Shift+Del",
                                        "-",
                                        "Import TSV File",
                                        "Export as *.tsv"};
    const struct
    {
        const char* what;
        int row, column;
        std::vector<wxString> first;
    } cases[] = {
        {"Log Data cell", 1, 1, {"Log Setup\tCtrl+L"}},
        {"RW-buffer cell", 2, 2, {"Edit RW Buffer\tCtrl+R"}},
        {"number cell, no 'RWBF' block", 3, 3, {"Equation\tCtrl+E"}},
        {"empty position", 7, 5, {"Equation\tCtrl+E"}},
    };
    for (const auto& c : cases)
    {
        RightClick(c.row, c.column);
        // The right click has to move the cursor to the clicked cell, as the menu commands work on
        // the cell at the cursor.
        EXPECT_EQ(c.row, grid->GetGridCursorRow()) << c.what;
        std::vector<wxString> expected = c.first;
        expected.insert(expected.end(), rest.begin(), rest.end());
        std::vector<wxString> labels = LabelsOf(shown);
        // The accelerator-less items may keep an empty tab part.
        for (wxString& label : labels)
            label.Trim();
        EXPECT_EQ(expected, labels) << c.what;
        const Item* contents = Find(shown, zemCustomCalcGrid::ID_DELETE_CONTENTS);
        ASSERT_NE(nullptr, contents);
        EXPECT_EQ("Delete", contents->within);
        EXPECT_EQ(nullptr, Find(shown, zemCustomCalcGrid::ID_INSERT_RW_BUFFER)) << c.what;
    }
    // Four cases, four menus: the press and the release of one right click together open the menu
    // once.
    EXPECT_EQ(4, menusShown);

    // With an 'RWBF' block in the setup a plain cell offers the buffer too.
    zemSetupData* setup = unit->GetSetupData();
    // The block goes into the setup before the second grid is made, and the menu is then built
    // from that grid, so the extra item can come from nothing but the block.
    setup->AddBlock(setup->CreateBlock(zemMakeTag("RWBF")));
    zemCustomCalcEngine otherEngine(unit);
    // A window on the stack whose parent is `frame`. It is destroyed at the end of the test,
    // before `otherEngine`, which it was given by reference, and takes itself off the frame's
    // child list, so the frame does not delete it a second time.
    zemCustomCalcGrid withBuffers(frame, &host, unit, otherEngine);
    withBuffers.CreateSheet();
    std::unique_ptr<wxMenu> menu(withBuffers.BuildCellMenu());
    const std::vector<Item> items = ItemsOf(*menu);
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ("Equation\tCtrl+E", items[0].label);
    EXPECT_EQ("Insert RW Buffer\tCtrl+R", items[1].label);
    EXPECT_EQ(zemCustomCalcGrid::ID_INSERT_RW_BUFFER, items[1].id);
}

TEST_F(zemCustomCalcGridMenusTest, LabelMenu_CornerNoneColumnAndRowSelectTheirLine)
{
    // The corner belongs to no row or column, so there is nothing to insert or delete and no menu
    // opens.
    LabelClick(-1, -1);
    EXPECT_EQ(0, menusShown);

    LabelClick(-1, 2);
    ASSERT_EQ(1, menusShown);
    EXPECT_EQ((std::vector<wxString>{"Insert Column...", "Delete Column..."}), LabelsOf(shown));
    EXPECT_EQ(zemCustomCalcGrid::ID_INSERT_ROWS_OR_COLUMNS, shown[0].id);
    EXPECT_EQ(zemCustomCalcGrid::ID_DELETE_ROWS_OR_COLUMNS, shown[1].id);
    // Opening the menu also selects the clicked line: index 2 is column C, and the host is told
    // the range C1:C100.
    const wxArrayInt columns = grid->GetSelectedCols();
    ASSERT_EQ(1u, columns.size());
    EXPECT_EQ(2, columns[0]);
    EXPECT_EQ("C1:C100", host.selection) << "the column once";

    LabelClick(4, -1);
    EXPECT_EQ((std::vector<wxString>{"Insert Row...", "Delete Row..."}), LabelsOf(shown));
    const wxArrayInt rows = grid->GetSelectedRows();
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(4, rows[0]);
    // The row replaces the column selected by the earlier click instead of being added to it.
    EXPECT_TRUE(grid->GetSelectedCols().empty());
    // The grid remembers which label was clicked, with -1 for the other axis. Insert and delete
    // use the same two ids for rows and columns, so this is what tells them apart.
    EXPECT_EQ(4, grid->GetClickedLabelRow());
    EXPECT_EQ(-1, grid->GetClickedLabelColumn());
}

TEST_F(zemCustomCalcGridMenusTest, CellMenu_ChosenItemsReachTheirCommands)
{
    Put(1, 1, "Log", zemCustomCalcCell::KIND_LOG_DATA);
    const struct
    {
        int row, column, id;
        std::vector<wxString> calls;
        int equations, formats;
    } cases[] = {
        {0, 0, 6001, {"cut"}, 0, 0},     {0, 0, 6002, {"copy"}, 0, 0},    {0, 0, 6006, {"paste"}, 0, 0},
        {0, 0, 6008, {"clear 1"}, 0, 0}, {0, 0, 6009, {"clear 2"}, 0, 0}, {0, 0, 6007, {"clear 3"}, 0, 0},
        {0, 0, 6010, {}, 1, 0},          {0, 0, 6011, {}, 0, 1},          {1, 1, 6012, {"log setup"}, 0, 0},
    };
    // Calls and counters are cleared on every pass, so a case also fails when an item does more
    // than its own job, for example when "cut" opens a dialog as well. Log setup is tried on the
    // Log Data cell at (1, 1), which the right click makes the current cell.
    for (const auto& c : cases)
    {
        commands.calls.clear();
        dialogs.equations = dialogs.formats = 0;
        choose = c.id;
        RightClick(c.row, c.column);
        EXPECT_EQ(c.calls, commands.calls) << c.id;
        EXPECT_EQ(c.equations, dialogs.equations) << c.id;
        EXPECT_EQ(c.formats, dialogs.formats) << c.id;
    }
    // 6003 is bound, to nothing.
    commands.calls.clear();
    // ProcessWindowEvent returns true only when a handler took the event without skipping it. The
    // true result thus shows that the id is bound, and the empty records after it show that the
    // handler does nothing.
    wxCommandEvent nothing(wxEVT_MENU, zemCustomCalcGrid::ID_UNUSED);
    EXPECT_TRUE(grid->ProcessWindowEvent(nothing));
    EXPECT_TRUE(commands.calls.empty());
    EXPECT_EQ(0, dialogs.equations + dialogs.formats);
}

TEST_F(zemCustomCalcGridMenusTest, LabelMenu_InsertAndDeleteRowsAndColumnsAskTheCount)
{
    UseSheetCommands();
    Put(2, 0, "5", zemCustomCalcCell::KIND_NUMBER);
    Put(3, 0, "=A3", zemCustomCalcCell::KIND_FORMULA);
    Put(0, 2, "x");
    wxString answer = "2";
    std::vector<wxString> asked;
    // `answer` is captured by reference, so the test changes what the user types by assigning to
    // it between clicks. A dialog that is not a text entry is cancelled.
    AnyDialog user([&](wxDialog& dialog) {
        auto* entry = dynamic_cast<wxTextEntryDialog*>(&dialog);
        if (!entry)
            return int(wxID_CANCEL);
        asked.push_back(PromptOf(*entry));
        entry->SetValue(answer);
        return int(wxID_OK);
    });
    const int before = grid->GetSheet().GetUndoPosition();

    choose = zemCustomCalcGrid::ID_INSERT_ROWS_OR_COLUMNS;
    // Two rows go in before row index 1. The "5" moves from index 2 to 4, that is from A3 to A5,
    // and the formula from index 3 to 5, its text changed from "=A3" to "=A5". All of it counts as
    // one undo entry.
    LabelClick(1, -1);
    EXPECT_EQ((std::vector<wxString>{"Insert Rows..."}), user.titles);
    EXPECT_EQ((std::vector<wxString>{"Number to insert:"}), asked);
    EXPECT_EQ(wxString(), TextAt(2, 0));
    EXPECT_EQ("5", TextAt(4, 0));
    EXPECT_EQ("=A5", TextAt(5, 0)) << "the reference follows the moved cell";
    EXPECT_EQ(before + 1, grid->GetSheet().GetUndoPosition());

    choose = zemCustomCalcGrid::ID_DELETE_ROWS_OR_COLUMNS;
    // Takes out the two empty rows that were just inserted, so the cells and the reference return
    // to where they began.
    LabelClick(1, -1);
    EXPECT_EQ("Delete Rows...", user.titles.back());
    EXPECT_EQ("Number to delete:", asked.back());
    EXPECT_EQ("5", TextAt(2, 0));
    EXPECT_EQ("=A3", TextAt(3, 0));

    answer = "1";
    choose = zemCustomCalcGrid::ID_INSERT_ROWS_OR_COLUMNS;
    // One column goes in before column B: "x" moves from C1 to D1, while the cells in column A
    // keep their place.
    LabelClick(-1, 1);
    EXPECT_EQ("Insert Columns...", user.titles.back());
    EXPECT_EQ("x", TextAt(0, 3));
    EXPECT_EQ("5", TextAt(2, 0)) << "cells left of the column stay";

    // A bad count changes nothing and says so.
    const int entries = grid->GetSheet().GetUndoPosition();
    answer = "two";
    LabelClick(-1, 1);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ("Invalid number entered. Insert cancelled.", messages.back());
    choose = zemCustomCalcGrid::ID_DELETE_ROWS_OR_COLUMNS;
    LabelClick(-1, 1);
    EXPECT_EQ("Invalid number entered. Delete cancelled.", messages.back());
    EXPECT_EQ("x", TextAt(0, 3));
    EXPECT_EQ(entries, grid->GetSheet().GetUndoPosition());
}

TEST_F(zemCustomCalcGridMenusTest, TsvFiles_ImportAtTheCursorAndExportPageOrSelection)
{
    UseSheetCommands();
    const wxString in = TempPath("in.tsv");
    const wxString out = TempPath("out.tsv");
    // The lines differ in length on purpose of the check: two fields, then one. Imported at B2
    // they fill B2, C2 and B3.
    ASSERT_TRUE(zemCustomCalcTsv::WriteTsvFile(in, "1\t=B2*2\r\nword\r\n"));
    wxString path = in;
    std::vector<wxString> wildcards;
    std::vector<long> styles;
    AnyDialog user([&](wxDialog& dialog) {
        auto* files = dynamic_cast<wxFileDialog*>(&dialog);
        if (!files)
            return int(wxID_CANCEL);
        wildcards.push_back(files->GetWildcard());
        styles.push_back(files->GetWindowStyle());
        SetFilePath(*files, path);
        return int(wxID_OK);
    });

    grid->SetGridCursor(1, 1);
    choose = zemCustomCalcGrid::ID_IMPORT_TSV;
    RightClick(1, 1);
    ASSERT_EQ(1u, user.titles.size());
    EXPECT_EQ("Import Tab Seperated Values file...", user.titles[0]);
    EXPECT_EQ("TSV File (*.tsv)|*.tsv|All Files (*.*)|*.*", wildcards[0]);
    EXPECT_EQ("1", TextAt(1, 1));
    // The formula text comes in as written; its reference is not shifted to suit the place where
    // it lands.
    EXPECT_EQ("=B2*2", TextAt(1, 2));
    EXPECT_EQ("word", TextAt(2, 1));

    // Yes: the whole page, from A1.
    path = out;
    answerYesNo = wxYES;
    choose = zemCustomCalcGrid::ID_EXPORT_TSV;
    RightClick(2, 1);
    ASSERT_EQ(2u, user.titles.size());
    EXPECT_EQ("Export Entire Page as Tab seperated file?\n(No = Export current selection).", messages.back());
    EXPECT_EQ("Export Entire Page", user.titles[1]);
    EXPECT_EQ("TSV File (*.tsv)|*.tsv|All Files (*.*)|*.*", wildcards[1]);
    EXPECT_TRUE(styles[1] & wxFD_OVERWRITE_PROMPT);
    wxString written;
    ASSERT_TRUE(zemCustomCalcTsv::ReadTsvFile(out, written));
    // The page runs from A1 to the last used row and column, here row 3 and column C, so there are
    // three lines of three fields each. Empty cells become empty fields, which is why the first
    // line holds just two tabs.
    EXPECT_EQ("\t\t\r\n\t1\t=B2*2\r\n\tword\t\r\n", written);

    // No: the selection only.
    answerYesNo = wxNO;
    grid->SetGridCursor(1, 1);
    grid->SelectBlock(1, 1, 1, 2);
    // Sent straight to the grid, because a right click would also move the cursor, and the
    // selected block B2:C2 is what should be exported.
    wxCommandEvent exportSelection(wxEVT_MENU, zemCustomCalcGrid::ID_EXPORT_TSV);
    grid->ProcessWindowEvent(exportSelection);
    ASSERT_EQ(3u, user.titles.size());
    EXPECT_EQ("Export Current Selection", user.titles[2]);
    ASSERT_TRUE(zemCustomCalcTsv::ReadTsvFile(out, written));
    // In contrast to the page export, the text starts at the selection's first cell, with no empty
    // fields for row 1 or column A.
    EXPECT_EQ("1\t=B2*2\r\n", written);

    // Cancel asks no file.
    answerYesNo = wxCANCEL;
    grid->ProcessWindowEvent(exportSelection);
    // Still the three dialogs from before: cancelling the question ends the export before a file
    // is asked for.
    EXPECT_EQ(3u, user.titles.size());
    wxRemoveFile(in);
    wxRemoveFile(out);
}

TEST_F(zemCustomCalcGridMenusTest, ColumnAndRowResize_OneUndoEntryWhenTheSizeChanged)
{
    const int before = grid->GetSheet().GetUndoPosition();
    // SetColSize changes the grid's width without sending the size event that a user's drag would,
    // so the test sends it. The event names just the column; the new width is read from the grid.
    grid->SetColSize(3, 140);
    wxGridSizeEvent column(grid->GetId(), wxEVT_GRID_COL_SIZE, grid, 3);
    grid->ProcessWindowEvent(column);
    EXPECT_EQ(140u, grid->GetSheet().ColumnWidths()[3]);
    EXPECT_EQ(before + 1, grid->GetSheet().GetUndoPosition());
    // The same event again: the sheet already holds 140, so there is no difference to record.
    grid->ProcessWindowEvent(column);
    EXPECT_EQ(before + 1, grid->GetSheet().GetUndoPosition()) << "unchanged width, no entry";
    grid->SetRowSize(5, 40);
    wxGridSizeEvent row(grid->GetId(), wxEVT_GRID_ROW_SIZE, grid, 5);
    grid->ProcessWindowEvent(row);
    EXPECT_EQ(40u, grid->GetSheet().RowHeights()[5]);
    EXPECT_EQ(before + 2, grid->GetSheet().GetUndoPosition());
}

// A sheet shown read-only: every change refused, nothing asked, while
// copying and exporting still work.
TEST_F(zemCustomCalcGridMenusTest, ReadOnly_RefusesEveryChangeKeepsCopyAndExport)
{
    UseSheetCommands();
    Put(0, 0, "1", zemCustomCalcCell::KIND_NUMBER);
    Put(0, 1, "=A1", zemCustomCalcCell::KIND_FORMULA);
    Put(4, 4, "Log", zemCustomCalcCell::KIND_LOG_DATA);
    Put(5, 5, "Buf", zemCustomCalcCell::KIND_RW_BUFFER);
    // An undone entry, so both undo and redo would have something to do.
    grid->GetSheetCommands().CommitEdit(*grid, 2, 2, wxString(), "7");
    grid->GetSheetCommands().CommitEdit(*grid, 3, 2, wxString(), "8");
    grid->GetSheetCommands().Undo(*grid);
    const int undoPosition = grid->GetSheet().GetUndoPosition();
    const size_t used = grid->GetSheet().GetUsedCount();
    const uint32_t width = grid->GetSheet().ColumnWidths()[1];
    int dialogsShown = 0;
    // Held by a pointer so that it can be dropped halfway through the test. Until then it cancels
    // and counts any modal dialog that a refused action might open.
    auto user = std::make_unique<AnyDialog>([&](wxDialog&) {
        ++dialogsShown;
        return int(wxID_CANCEL);
    });

    // Comes after the cells and edits above are in place, since from here on the sheet takes no
    // change.
    grid->SetReadOnly(true);
    EXPECT_FALSE(grid->CanChangeSheet());
    EXPECT_FALSE(grid->IsEditable());
    grid->SetGridCursor(0, 0);
    grid->SelectBlock(0, 0, 0, 1);
    const struct
    {
        const char* what;
        std::function<void()> act;
    } refusals[] = {
        {"Delete",
         [&] {
             auto k = Key(WXK_DELETE, 0);
             grid->OnKeyDown(k);
         }},
        {"Ctrl+Delete",
         [&] {
             auto k = Key(WXK_DELETE, wxMOD_CONTROL);
             grid->OnKeyDown(k);
         }},
        {"Ctrl+Shift+Delete",
         [&] {
             auto k = Key(WXK_DELETE, wxMOD_CONTROL | wxMOD_SHIFT);
             grid->OnKeyDown(k);
         }},
        {"Ctrl+X",
         [&] {
             auto k = Key('X', wxMOD_CONTROL);
             grid->OnKeyDown(k);
         }},
        {"Ctrl+V",
         [&] {
             // I9 is empty and outside the watched cells, so a paste that got through would show
             // as a higher used count. The cursor then goes back to A1 for the next action.
             grid->SetGridCursor(8, 8);
             auto k = Key('V', wxMOD_CONTROL);
             grid->OnKeyDown(k);
             grid->SetGridCursor(0, 0);
         }},
        {"Ctrl+Z",
         [&] {
             auto k = Key('Z', wxMOD_CONTROL);
             grid->OnKeyDown(k);
         }},
        {"Ctrl+Y",
         [&] {
             auto k = Key('Y', wxMOD_CONTROL);
             grid->OnKeyDown(k);
         }},
        {"Ctrl+E",
         [&] {
             auto k = Key('E', wxMOD_CONTROL);
             grid->OnKeyDown(k);
         }},
        {"Ctrl+F",
         [&] {
             auto k = Key('F', wxMOD_CONTROL);
             grid->OnKeyDown(k);
         }},
        {"Ctrl+L",
         [&] {
             // Ctrl+L is tried on the Log Data cell, where it would have something to open.
             grid->SetGridCursor(4, 4);
             auto k = Key('L', wxMOD_CONTROL);
             grid->OnKeyDown(k);
             grid->SetGridCursor(0, 0);
         }},
        {"fill",
         [&] {
             zemCustomCalcGridRules::FillExtent extent;
             extent.rows = 3;
             extent.columns = 1;
             extent.vertical = true;
             extent.forward = true;
             // SetFill sets the range that a drag of the fill handle would give, three rows down
             // from A1, and FillCells is the step that must refuse.
             grid->SetFill(0, 0, extent);
             grid->FillCells();
         }},
        {"move by dragging",
         [&] {
             Mouse(wxEVT_LEFT_DOWN, CellCentre(0, 0), true);
             Mouse(wxEVT_MOTION, CellCentre(6, 2), true);
             Mouse(wxEVT_LEFT_UP, CellCentre(6, 2));
         }},
        {"in-cell editor",
         [&] {
             grid->EnableCellEditControl();
             grid->DisableCellEditControl();
         }},
        {"column resize",
         [&] {
             // The grid's own width is changed first. Without a difference between grid and sheet
             // the size event would record nothing anyway, and the check would prove nothing.
             grid->SetColSize(1, 170);
             wxGridSizeEvent size(grid->GetId(), wxEVT_GRID_COL_SIZE, grid, 1);
             grid->ProcessWindowEvent(size);
         }},
    };
    // Run after every single action, so that a failure names the action that caused it. It covers
    // the cells, the counts, the undo position and the stored width, and it also requires that the
    // refusal is silent: no message, no dialog and no open cell editor.
    auto unchanged = [&](const wxString& what) {
        EXPECT_EQ("1", TextAt(0, 0)) << what;
        EXPECT_EQ("=A1", TextAt(0, 1)) << what;
        EXPECT_EQ("7", TextAt(2, 2)) << what;
        EXPECT_EQ(wxString(), TextAt(3, 2)) << what;
        EXPECT_EQ(used, grid->GetSheet().GetUsedCount()) << what;
        EXPECT_EQ(undoPosition, grid->GetSheet().GetUndoPosition()) << what;
        EXPECT_EQ(width, grid->GetSheet().ColumnWidths()[1]) << what;
        EXPECT_EQ(0, dialogsShown) << what;
        EXPECT_TRUE(messages.empty()) << what;
        EXPECT_EQ(0, dialogs.equations + dialogs.formats) << what;
        EXPECT_FALSE(grid->IsCellEditControlShown()) << what;
    };
    // Something to paste, put there by copying, which a read-only sheet allows.
    auto copy = Key('C', wxMOD_CONTROL);
    // Fills the clipboard with A1:B1. With an empty clipboard the paste attempts below would
    // change nothing even on a sheet that can be edited.
    grid->OnKeyDown(copy);
    for (const auto& r : refusals)
    {
        r.act();
        Settle();
        unchanged(r.what);
    }
    for (int id : {6001, 6004, 6006, 6007, 6008, 6009, 6010, 6011, 6012, 6013, 6014, 6015, 6016})
    {
        // Log setup, 6012, gets the Log Data cell at (4, 4), and 6014 the buffer cell at (5, 5);
        // the other ids run at A1.
        grid->SetGridCursor(id == 6012 ? 4 : id == 6014 ? 5 : 0, id == 6012 ? 4 : id == 6014 ? 5 : 0);
        // Gives the label commands a line to work on: column A for 6015 and row 1 for 6016. The
        // other ids get a click on the corner. `choose` is 0 in this test, so the click itself
        // runs no command.
        LabelClick(id == 6016 ? 0 : -1, id == 6015 ? 0 : -1);
        wxCommandEvent command(wxEVT_MENU, id);
        grid->ProcessWindowEvent(command);
        unchanged(wxString::Format("menu %d", id));
    }
    // From here on a file dialog is wanted, and `saver` below answers it, so the hook that cancels
    // everything goes first.
    user.reset();
    // Selecting a cell does not make it editable again.
    grid->SetGridCursor(2, 2);
    EXPECT_FALSE(grid->IsEditable());

    // The menus offer only what changes nothing.
    grid->SetGridCursor(0, 0);
    std::unique_ptr<wxMenu> menu(grid->BuildCellMenu());
    std::vector<int> enabled;
    // The submenu title "Delete" is left out because picking it changes nothing by itself. Its
    // entries are still tested, as ItemsOf lists them one by one.
    for (const Item& item : ItemsOf(*menu))
        if (item.enabled && item.id != wxID_SEPARATOR && item.label != "Delete")
            enabled.push_back(item.id);
    EXPECT_EQ((std::vector<int>{zemCustomCalcGrid::ID_COPY, zemCustomCalcGrid::ID_EXPORT_TSV}), enabled);
    std::unique_ptr<wxMenu> labels(grid->BuildLabelMenu(-1, 2));
    for (const Item& item : ItemsOf(*labels))
        EXPECT_FALSE(item.enabled) << item.label;

    // Copy still reaches the clipboard.
    grid->SelectBlock(0, 0, 0, 1);
    wxCommandEvent copyMenu(wxEVT_MENU, zemCustomCalcGrid::ID_COPY);
    grid->ProcessWindowEvent(copyMenu);
    // The text is compared when the clipboard can be opened; another program may be holding it at
    // that moment.
    if (wxTheClipboard->Open())
    {
        wxTextDataObject text;
        EXPECT_TRUE(wxTheClipboard->GetData(text));
        EXPECT_EQ("1\t=A1\r\n", text.GetText());
        wxTheClipboard->Close();
    }

    // Export still writes the page.
    const wxString out = TempPath("readonly.tsv");
    AnyDialog saver([&](wxDialog& dialog) {
        auto* files = dynamic_cast<wxFileDialog*>(&dialog);
        if (!files)
            return int(wxID_CANCEL);
        SetFilePath(*files, out);
        return int(wxID_OK);
    });
    wxCommandEvent exportPage(wxEVT_MENU, zemCustomCalcGrid::ID_EXPORT_TSV);
    // `answerYesNo` still has its default, wxYES, so the whole page is exported and not the
    // selection.
    grid->ProcessWindowEvent(exportPage);
    wxString written;
    ASSERT_TRUE(zemCustomCalcTsv::ReadTsvFile(out, written));
    // The used cells reach F6, so more fields follow in the first line. The tab after "=A1" marks
    // the page export; the selection A1:B1 would end its line there.
    EXPECT_TRUE(written.StartsWith("1\t=A1\t")) << written;
    wxRemoveFile(out);
}

// A file past the sheet's 1000 columns is refused with a word and the
// sheet kept; a cell's overlong text comes in cut, and the cell can be
// picked and shown afterwards.
TEST_F(zemCustomCalcGridMenusTest, TsvImport_TooWideRefusedOverlongCellCut)
{
    UseSheetCommands();
    Put(0, 0, "=B1+1");
    wxString wide;
    // Builds 1100 lines of 1005 fields each: 1004 followed by a tab, and one more at the end of
    // the line.
    for (int row = 0; row < 1100; ++row)
    {
        for (int column = 0; column < 1004; ++column)
            wide += "1\t";
        wide += "1\n";
    }
    const wxString tooWide = TempPath("wide.tsv");
    const wxString longCell = TempPath("long.tsv");
    ASSERT_TRUE(zemCustomCalcTsv::WriteTsvFile(tooWide, wide));
    ASSERT_TRUE(zemCustomCalcTsv::WriteTsvFile(longCell, "7\t" + wxString('z', 200000) + "\n"));
    wxString path;
    AnyDialog user([&](wxDialog& dialog) {
        auto* files = dynamic_cast<wxFileDialog*>(&dialog);
        if (!files)
            return int(wxID_CANCEL);
        SetFilePath(*files, path);
        return int(wxID_OK);
    });

    path = tooWide;
    grid->SetGridCursor(0, 0);
    messages.clear();
    choose = zemCustomCalcGrid::ID_IMPORT_TSV;
    RightClick(0, 0);
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(zemCustomCalcClipboard::TooFarMessage(), messages[0]);
    EXPECT_EQ("=B1+1", TextAt(0, 0));
    // Nothing of the file may stay behind: A1 is still the one used cell, and an undo position of
    // -1 means that no entry was made.
    EXPECT_EQ(1u, grid->GetSheet().GetUsedCount());
    EXPECT_EQ(-1, grid->GetSheet().GetUndoPosition());

    path = longCell;
    grid->SetGridCursor(2, 0);
    messages.clear();
    // `choose` still holds the import command, so this click imports the second file, at A3.
    RightClick(2, 0);
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(kTextCut, messages[0]);
    EXPECT_EQ("7", TextAt(2, 0));
    EXPECT_EQ(wxString('z', 32766), TextAt(2, 1));
    grid->SetGridCursor(2, 1);
    // The box shows the escaped form of the cell text, so the expected text goes through the same
    // function.
    EXPECT_EQ(EscapeCellText(TextAt(2, 1)), host.box->GetValue()) << "the picked cell shows in the box";
    EXPECT_EQ("=B1+1", TextAt(0, 0));
    wxRemoveFile(tooWide);
    wxRemoveFile(longCell);
}

// Regression: a plain-text paste cut a field longer than a cell keeps
// without a word, where the import of the same text said so.
TEST_F(zemCustomCalcGridMenusTest, OverlongField_CutWithOneWordOnEveryRoadThatBringsTextIn)
{
    UseSheetCommands();
    const size_t keeps = zemCustomCalcTsv::MAX_CELL_TEXT_UNITS;
    // Ties the constant to the number written out in kTextCut. Whoever changes the limit has to
    // change that message as well.
    ASSERT_EQ(32766u, keeps);
    const wxString astral = wxString::FromUTF8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // The limit counts UTF-16 units. In the third case 32765 letters and a two-unit character make
    // 32767, one too many, and a cut at exactly 32766 would split the character. It is dropped
    // whole, and 32765 letters remain. The last case sits right on the limit and must come in
    // uncut and without a message.
    const struct
    {
        const char* name;
        wxString field;
        wxString kept; // what B3 holds afterwards
        bool cut;
    } fields[] = {
        {"200,000 characters", wxString('z', 200000), wxString('z', keeps), true},
        {"one more than a cell keeps", wxString('y', keeps + 1), wxString('y', keeps), true},
        {"a character outside the BMP across the cut", wxString('x', keeps - 1) + astral, wxString('x', keeps - 1),
         true},
        {"as much as a cell keeps", wxString('w', keeps), wxString('w', keeps), false},
    };
    enum Road
    {
        IMPORT,
        PASTE_MENU,
        CTRL_V,
    };
    const struct
    {
        Road road;
        const char* name;
    } roads[] = {{IMPORT, "Import TSV File"}, {PASTE_MENU, "Paste"}, {CTRL_V, "Ctrl+V"}};
    const wxString file = TempPath("overlong.tsv");
    AnyDialog user([&](wxDialog& dialog) {
        auto* files = dynamic_cast<wxFileDialog*>(&dialog);
        if (!files)
            return int(wxID_CANCEL);
        SetFilePath(*files, file);
        return int(wxID_OK);
    });
    for (const auto& r : roads)
        for (const auto& f : fields)
        {
            SCOPED_TRACE(std::string(r.name) + ", " + f.name);
            // Every pass starts from an empty sheet with a single marker in A1, so text kept by
            // the pass before cannot make this one succeed.
            grid->GetSheet().Clear();
            grid->ForceRefresh();
            Put(0, 0, "keep");
            const wxString text = "7\t" + f.field + "\n";
            grid->SetGridCursor(2, 0);
            messages.clear();
            // Taken after the sheet has been cleared, because the check below counts what this one
            // import or paste adds.
            const size_t entries = grid->GetSheet().GetUndoEntries().size();
            switch (r.road)
            {
            case IMPORT:
                ASSERT_TRUE(zemCustomCalcTsv::WriteTsvFile(file, text));
                choose = zemCustomCalcGrid::ID_IMPORT_TSV;
                RightClick(2, 0);
                // Set back so that a menu opened later does not run the import again.
                choose = 0;
                break;
            case PASTE_MENU:
            case CTRL_V:
                ASSERT_TRUE(wxTheClipboard->Open());
                // The clipboard takes ownership of the data object, so the test must not delete
                // it.
                wxTheClipboard->SetData(new wxTextDataObject(text));
                wxTheClipboard->Close();
                if (r.road == PASTE_MENU)
                {
                    choose = zemCustomCalcGrid::ID_PASTE;
                    RightClick(2, 0);
                    choose = 0;
                }
                else
                {
                    wxKeyEvent press = Key('V', wxMOD_CONTROL);
                    grid->OnKeyDown(press);
                }
                break;
            }
            Settle();
            // The whole list is compared, so a second copy of the message fails just as a missing
            // one does.
            if (f.cut)
                EXPECT_EQ(std::vector<wxString>{kTextCut}, messages);
            else
                EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0].utf8_string());
            EXPECT_EQ("7", TextAt(2, 0));
            EXPECT_EQ(f.kept.length(), TextAt(2, 1).length());
            // Wrapped in EXPECT_TRUE, a mismatch does not print both texts of up to 32766
            // characters; the length check before it reports the numbers.
            EXPECT_TRUE(TextAt(2, 1) == f.kept) << "the first characters a cell keeps";
            EXPECT_EQ("keep", TextAt(0, 0));
            EXPECT_EQ(entries + 1, grid->GetSheet().GetUndoEntries().size()) << "one paste";
        }

    // Text that does not fit is refused with its own word alone, and the cut
    // it held is not told at the next paste.
    for (const auto& r : roads)
    {
        SCOPED_TRACE(std::string(r.name) + ", refused");
        grid->GetSheet().Clear();
        messages.clear();
        // X would land on row 1000, past the sheet's last.
        const wxString text = wxString('z', 40000) + wxString('\n', 1000) + "X";
        if (r.road == IMPORT)
            ASSERT_TRUE(zemCustomCalcTsv::WriteTsvFile(file, text));
        else
        {
            ASSERT_TRUE(wxTheClipboard->Open());
            wxTheClipboard->SetData(new wxTextDataObject(text));
            wxTheClipboard->Close();
        }
        grid->SetGridCursor(0, 0);
        choose = r.road == IMPORT ? zemCustomCalcGrid::ID_IMPORT_TSV : zemCustomCalcGrid::ID_PASTE;
        RightClick(0, 0);
        // The refusal is the sole message: as nothing was put into the sheet, there is no cut to
        // report.
        EXPECT_EQ(std::vector<wxString>{zemCustomCalcClipboard::TooFarMessage()}, messages);
        EXPECT_EQ(0u, grid->GetSheet().GetUsedCount());
        messages.clear();
        ASSERT_TRUE(wxTheClipboard->Open());
        // A short text that needs no cut. If the refused text had left its cut on record, the
        // message would turn up at this paste.
        wxTheClipboard->SetData(new wxTextDataObject("a"));
        wxTheClipboard->Close();
        grid->SetGridCursor(4, 0);
        choose = zemCustomCalcGrid::ID_PASTE;
        RightClick(4, 0);
        choose = 0;
        EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0].utf8_string());
        EXPECT_EQ("a", TextAt(4, 0));
    }
    wxRemoveFile(file);
}
