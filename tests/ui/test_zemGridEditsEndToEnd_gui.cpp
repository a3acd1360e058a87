// The real program with the real plug-in against the simulated unit over
// TCP: one edit typed into a grid's cell editor and left open there, then a
// road out of the page, a tool of the setup window or its close. A toolbar
// click moves no focus, so nothing else closes the editor first.
#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "common/widgets/zemOpenEditors.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "pages/general/zemLanguagePage.h"
#include "pages/general/zemLanguagePageList.h"
#include "pages/logging/zemBuffersPage.h"
#include "pages/zemButtonFolderPage.h"
#include "setup/zemSetupData.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "views/zemTabFrameDialog.h"
#include "zemDialogAnswer.h"
#include "zemGridTyping.h"
#include "zemProgramFixture.h"
#include "zemSetupSweep.h"
#include "zemSetupWindowDriver.h"

namespace
{
using namespace zemSetupWindowDriver;
using namespace zemSetupSweep;

// Whether the bytes hold the text as the unit's images and the setup files
// keep texts: UTF-16 either way round, or one byte a character.
bool HoldsText(const std::vector<uint8_t>& bytes, const wxString& text)
{
    std::vector<uint8_t> big, little, narrow;
    for (wxUniChar c : text)
    {
        const unsigned v = c.GetValue();
        big.insert(big.end(), {uint8_t(v >> 8), uint8_t(v)});
        little.insert(little.end(), {uint8_t(v), uint8_t(v >> 8)});
        narrow.push_back(uint8_t(v));
    }
    for (const std::vector<uint8_t>* form : {&big, &little, &narrow})
        if (std::search(bytes.begin(), bytes.end(), form->begin(), form->end()) != bytes.end())
            return true;
    return false;
}

std::vector<uint8_t> ImageOf(zemSetupData* setup)
{
    std::vector<uint8_t> bytes;
    uint32_t size = 0;
    if (uint8_t* image = setup ? setup->BuildImage(&size) : nullptr)
    {
        bytes.assign(image, image + size);
        free(image);
    }
    return bytes;
}

// The dialogs the roads open: the save dialog gets a path, the others are
// looked at (what the setup holds when they open) and cancelled.
class RoadDialogs : public wxModalDialogHook
{
public:
    wxString savePath;
    std::function<void()> atOpen;
    std::vector<wxString> titles;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
        {
            titles.push_back(files->GetTitle());
            if (atOpen)
                atOpen();
            if (savePath.empty() || !(files->GetWindowStyle() & wxFD_SAVE))
                return wxID_CANCEL;
            zemSetFileDialogPath(*files, savePath);
            return wxID_OK;
        }
        // Closing asks whether to drop the changes: the window stays.
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
        {
            if (!box->GetMessage().StartsWith("The setup has changed"))
                return wxID_NONE;
            titles.push_back(box->GetCaption());
            if (atOpen)
                atOpen();
            return wxID_NO;
        }
        const wxString title = dialog->GetTitle();
        if (title == "Select parts to print..." || title == "Import...")
        {
            titles.push_back(title);
            if (atOpen)
                atOpen();
            return wxID_CANCEL;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// Where the edit goes: the grid's tab, the page's path in it (none: the tab
// is the page) and how the user types into the grid without leaving it.
struct Grid
{
    const char* name;
    const char* tab;
    std::vector<wxString> path;
    // Opens the editor of one cell on the shown page and types the text; false when none opened.
    std::function<bool(zemPage* page, const wxString& text)> type;
};

const Grid kGrids[] = {
    {"R/W buffer columns",
     "Logging",
     {"R/W Buffers"},
     [](zemPage* page, const wxString& text) {
         // The plug-in's objects are reached by static casts on their known class.
         return zemTypeLeftOpen(static_cast<zemBuffersPage*>(page)->GetGrid(), 0, zemBuffersPage::COL_NAME, text);
     }},
    {"translations",
     "General",
     {"Translation"},
     [](zemPage* page, const wxString& text) {
         zemLanguagePageList* list = static_cast<zemLanguagePage*>(page)->GetList();
         // A click on the first row opens its editor.
         wxMouseEvent click(wxEVT_LEFT_UP);
         click.SetEventObject(list);
         click.m_y = zemLanguagePageList::HEADER_HEIGHT + list->GetRowHeight() / 2;
         list->OnMouse(click);
         if (!list->GetEditor()->IsShown())
             return false;
         list->GetEditor()->SetValue(text);
         return true;
     }},
    {"calculation sheet",
     "Custom Calculations",
     {},
     [](zemPage* page, const wxString& text) {
         zemCustomCalcSetupPage* sheet = static_cast<zemCustomCalc*>(page)->GetSheetPage();
         for (int i = 0; i < 400 && sheet && sheet->IsOpeningPending(); ++i)
         {
             wxMilliSleep(5);
             wxYield();
         }
         return sheet && zemTypeLeftOpen(sheet->GetGrid(), 2, 2, text);
     }},
};

enum class Road
{
    Upload,
    Save,
    Print,
    Preview,
    Import,
    Tab,
    Folder, // a button of the folder or a page of the tree: the page's siblings
    Close,
};
const std::map<Road, const char*> kRoadNames = {
    {Road::Upload, "Upload"}, {Road::Save, "Save"}, {Road::Print, "Print"},   {Road::Preview, "Preview"},
    {Road::Import, "Import"}, {Road::Tab, "tab"},   {Road::Folder, "folder"}, {Road::Close, "close box"},
};

class zemGridEditsEndToEnd : public zemProgramEndToEnd
{
protected:
    void SetUp() override
    {
        zemProgramEndToEnd::SetUp();
        dialogs.Register();
    }
    void TearDown() override
    {
        dialogs.Unregister();
        zemProgramEndToEnd::TearDown();
    }
    // The unit window with the whole setup read, connected again after a close.
    zemSetupTabWnd* Connected()
    {
        if (!window || UnitWindow() != window)
        {
            if (first)
                setup->StoreImage(DefaultSetupImage([](zemFlowComputer& unit) { SeedEveryPage(unit); }));
            window = first ? StartAndConnect() : ConnectToSimUnit();
            first = false;
            if (!window)
                return nullptr;
            if (wxWindow* top = wxGetTopLevelParent(window))
                top->SetSize(1200, 900);
            menu = static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
            Press(menu, zemID_OPS_READ_SETUP);
            Settle();
        }
        // The close box closes the setup tab only; a read of the setup opens it again.
        if (!SetupWindow(window))
        {
            Press(menu, zemID_OPS_READ_SETUP);
            Settle();
        }
        window->SelectSetupPage();
        Settle();
        return SetupWindow(window);
    }
    // Shows the grid's page; null when it is not there.
    zemPage* ShowGrid(zemSetupTabWnd* setupWnd, const Grid& grid)
    {
        auto* book = static_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
        if (!book || (book->GetPageText(size_t(book->GetSelection())) != grid.tab && !ClickTab(book, grid.tab)))
            return nullptr;
        Settle();
        if (grid.path.empty())
            return setupWnd->GetCurrentPage();
        zemPageClassInfo* info = RecordAt(setupWnd, grid.path);
        if (!info)
            return nullptr;
        setupWnd->SelectPage(info);
        Settle();
        return ShownChild(setupWnd, grid.tab);
    }
    // Leaves the page for a sibling: another button of the folder, another page of the tree.
    bool ToSibling(zemSetupTabWnd* setupWnd, const Grid& grid)
    {
        zemPage* root = setupWnd->GetCurrentPage();
        if (grid.path.empty() || !root)
            return false;
        if (wxString(grid.tab) == "Logging")
        {
            auto* folder = static_cast<zemButtonFolderPage*>(root);
            for (wxToggleButton* button : folder->GetButtons())
                if (!button->GetValue())
                {
                    button->SetValue(true);
                    wxCommandEvent click(wxEVT_TOGGLEBUTTON, button->GetId());
                    click.SetEventObject(button);
                    button->GetEventHandler()->ProcessEvent(click);
                    return true;
                }
            return false;
        }
        for (const std::vector<wxString>& path : PagePaths(setupWnd))
            if (path != grid.path)
                if (zemPageClassInfo* info = RecordAt(setupWnd, path))
                {
                    setupWnd->SelectPage(info);
                    return true;
                }
        return false;
    }
    // Takes the road; true when what the road read or sent holds the text.
    bool TakeRoad(zemSetupTabWnd* setupWnd, const Grid& grid, Road road, const wxString& text, wxString& note)
    {
        zemSetupData* data = setupWnd->GetUnit()->GetSetupData();
        bool held = false;
        dialogs.titles.clear();
        dialogs.savePath.clear();
        dialogs.atOpen = [&] { held = HoldsText(ImageOf(data), text); };
        switch (road)
        {
        case Road::Upload:
            answers.messageAnswer = wxID_YES; // changed logs may be reset
            Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
            Settle();
            answers.messageAnswer = wxID_OK;
            return HoldsText(setup->StoredImage(), text);
        case Road::Save: {
            dialogs.savePath = dir.File(wxString::Format("saved%d.ZemTxt", ++saves));
            Tool(window, zemID_TOOL_SAVE);
            Settle();
            return HoldsText(zemReadBytes(dialogs.savePath), text);
        }
        case Road::Print:
        case Road::Preview:
        case Road::Import:
            Tool(window, road == Road::Print     ? zemID_TOOL_PRINT
                         : road == Road::Preview ? zemID_TOOL_PREVIEW
                                                 : zemSetupTabWnd::ID_TOOL_IMPORT);
            Settle();
            if (dialogs.titles.empty())
                note = "no dialog";
            return held;
        case Road::Tab: {
            auto* book = static_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
            ClickTab(book, "Summary");
            Settle();
            return HoldsText(ImageOf(data), text);
        }
        case Road::Folder:
            if (!ToSibling(setupWnd, grid))
                note = "no sibling";
            Settle();
            return HoldsText(ImageOf(data), text);
        case Road::Close:
            wxGetTopLevelParent(window)->Close();
            Settle();
            if (dialogs.titles.empty())
                note = "closed without asking";
            return held;
        }
        return false;
    }

    RoadDialogs dialogs;
    zemConnectedDialog* window = nullptr;
    zemConnectionMenu* menu = nullptr;
    bool first = true;
    int saves = 0;
};

TEST_F(zemGridEditsEndToEnd, AnEditLeftOpenInAGridArrivesOnEveryRoad)
{
    // Regression: the R/W buffer columns and the sheet lost an edit still in
    // the cell editor on every road (the unit got the old name), and the
    // close box closed without asking; the translations took theirs on Store.
    const std::vector<Road> everyRoad = {Road::Upload, Road::Save, Road::Print,  Road::Preview,
                                         Road::Import, Road::Tab,  Road::Folder, Road::Close};
    int edit = 0;
    for (const Grid& grid : kGrids)
        for (Road road : everyRoad)
        {
            if (road == Road::Folder && grid.path.empty())
                continue; // the sheet is a tab of its own
            const wxString what = wxString(grid.name) + ", " + kRoadNames.at(road);
            SCOPED_TRACE(what.utf8_string());
            zemSetupTabWnd* setupWnd = Connected();
            ASSERT_NE(nullptr, setupWnd);
            zemPage* page = ShowGrid(setupWnd, grid);
            ASSERT_NE(nullptr, page);
            const wxString text = wxString::Format("Zq%d", 4700 + ++edit);
            ASSERT_TRUE(grid.type(page, text));
            wxString note;
            const bool arrived = TakeRoad(setupWnd, grid, road, text, note);
            EXPECT_TRUE(arrived) << note;
        }
}
} // namespace

TEST_F(zemGridEditsEndToEnd, TheHostsCommitStepReachesThePlugInsOwnEditors)
{
    // The unit windows' tools take open edits on the host's side of the
    // boundary: the plug-in's translation list is found there too.
    zemSetupTabWnd* setupWnd = Connected();
    ASSERT_NE(nullptr, setupWnd);
    zemPage* page = ShowGrid(setupWnd, kGrids[1]);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(kGrids[1].type(page, "Zq4999"));
    EXPECT_EQ(1, zemCommitOpenEditors(page));
    zemTextListItem* row = static_cast<zemLanguagePage*>(page)->GetList()->GetRows().GetSelected();
    ASSERT_NE(nullptr, row);
    EXPECT_EQ("Zq4999", row->translated);
}

namespace
{
// Every grid under the window that is shown, enabled and editable.
void FindGrids(wxWindow* window, std::vector<wxGrid*>& grids)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        if (auto* grid = dynamic_cast<wxGrid*>(child))
        {
            if (grid->IsEnabled() && grid->IsEditable())
                grids.push_back(grid);
            continue;
        }
        FindGrids(child, grids);
    }
}

// Opens the editor of the first cell of the first rows that has one and
// types a change into it, left open; false when no cell opens an editor.
bool TypeIntoSomeCell(wxGrid* grid, int serial, wxString& typed)
{
    for (int row = 0; row < std::min(3, grid->GetNumberRows()); ++row)
        for (int column = 0; column < grid->GetNumberCols(); ++column)
        {
            if (grid->IsReadOnly(row, column))
                continue;
            const wxString shown = grid->GetCellValue(row, column);
            double number = 0;
            typed =
                shown.ToCDouble(&number) ? wxString::Format("%d", int(number) + 1) : wxString::Format("Zq%d", serial);
            if (zemTypeLeftOpen(grid, row, column, typed))
                return true;
            if (grid->IsCellEditControlEnabled())
                grid->DisableCellEditControl();
        }
    return false;
}
} // namespace

// The check that catches the next grid: on every page of every tab, each
// grid that opens a cell editor gets an edit left open there, and the Save
// tool, which moves no focus, writes a setup file that holds it.
TEST_F(zemGridEditsEndToEnd, Sweep_EveryGridOnEveryPageTakesAnEditLeftOpenInItsCellEditor)
{
    zemSetupTabWnd* setupWnd = Connected();
    ASSERT_NE(nullptr, setupWnd);
    auto* book = static_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    ASSERT_NE(nullptr, book);
    std::vector<wxString> tabs;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        tabs.push_back(book->GetPageText(i));
    std::vector<wxString> taken, lost, noEditor;
    int serial = 0;
    auto save = [&] {
        dialogs.savePath = dir.File(wxString::Format("sweep%d.ZemTxt", ++saves));
        Tool(window, zemID_TOOL_SAVE);
        Settle();
        return zemReadBytes(dialogs.savePath);
    };
    for (const wxString& tab : tabs)
    {
        ASSERT_TRUE(ClickTab(book, tab));
        Settle();
        std::vector<std::vector<wxString>> pages = PagePaths(setupWnd);
        if (pages.empty())
            pages.push_back({}); // the tab is its own page
        for (const std::vector<wxString>& path : pages)
        {
            const wxString where = tab + (path.empty() ? wxString() : " / " + Joined(path));
            SCOPED_TRACE(where.utf8_string());
            zemPage* page = setupWnd->GetCurrentPage();
            if (!path.empty())
            {
                zemPageClassInfo* info = RecordAt(setupWnd, path);
                ASSERT_NE(nullptr, info);
                setupWnd->SelectPage(info);
                Settle();
                page = ShownChild(setupWnd, tab);
            }
            ASSERT_NE(nullptr, page);
            if (wxString(tab) == "Custom Calculations")
            {
                zemCustomCalcSetupPage* sheet = static_cast<zemCustomCalc*>(page)->GetSheetPage();
                for (int i = 0; i < 400 && sheet && sheet->IsOpeningPending(); ++i)
                {
                    wxMilliSleep(5);
                    wxYield();
                }
            }
            std::vector<wxGrid*> grids;
            FindGrids(page, grids);
            for (size_t g = 0; g < grids.size(); ++g)
            {
                const wxString which = where + wxString::Format(" grid %d", int(g));
                const std::vector<uint8_t> before = save();
                wxString typed;
                // Saving may build the page anew: its grids are found again.
                std::vector<wxGrid*> now;
                FindGrids(path.empty() ? setupWnd->GetCurrentPage() : ShownChild(setupWnd, tab), now);
                if (g >= now.size() || !TypeIntoSomeCell(now[g], 4800 + ++serial, typed))
                {
                    noEditor.push_back(which);
                    continue;
                }
                const std::vector<uint8_t> after = save();
                if (after != before && !after.empty())
                    taken.push_back(which);
                else
                    lost.push_back(which + ": " + typed);
            }
        }
    }
    // The ID Information window's id lists store nothing: none opens an editor.
    ASSERT_TRUE(window->SelectSetupPage());
    Tool(window, zemSetupTabWnd::ID_TOOL_ID_INFO);
    Settle();
    wxWindow* ids = nullptr;
    for (wxWindow* top : wxTopLevelWindows)
        if (top->GetLabel() == "ID Information" && !wxPendingDelete.Member(top))
            ids = top;
    ASSERT_NE(nullptr, ids);
    std::vector<wxGrid*> lists;
    FindGrids(ids, lists);
    EXPECT_FALSE(lists.empty());
    for (wxGrid* list : lists)
    {
        wxString typed;
        EXPECT_FALSE(TypeIntoSomeCell(list, 4900 + ++serial, typed)) << "an id list took typing";
    }
    ids->Close(true);
    Settle();
    printf("[ sweep    ] edits left open taken: %s; grids without an editor: %s\n",
           Joined(taken, ", ").utf8_string().c_str(), Joined(noEditor, ", ").utf8_string().c_str());
    EXPECT_TRUE(lost.empty()) << Joined(lost, "; ");
    // The R/W buffer columns and the sheet at least.
    EXPECT_GE(taken.size(), 2u);
}
