// Drags from the three trees of the Custom Calculations page onto its sheet
// grid, through the trees' own drag handling, on a unit the real plug-in makes.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/treebase.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/edit/zemCustomCalcDrops.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcLogSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemIdFormat.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/idwidgets/zemLogTree.h"
#include "ui/statusbits/zemStatusBitModel.h"
#include "ui/statusbits/zemStatusBitTree.h"
#include "zemCalcTestUnit.h"
#include "zemDialogAnswer.h"
#include "zemSheetPageDriver.h"
#include "zemTestSupport.h"

namespace
{
class zemCustomCalcDropsPageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        zemSetupData* setup = unit.Get()->GetSetupData();
        auto* sheet = dynamic_cast<zemCustomCalcBlock*>(setup->CreateBlock(zemMakeTag("CCAL")));
        ASSERT_NE(nullptr, sheet);
        sheet->name = "Drops";
        ASSERT_TRUE(setup->AddBlock(sheet));
        // Two ids in the unit's "Hourly Log", so its tree folder has columns.
        zemFCIdManager* manager = unit.Get()->GetIdManager();
        for (zemSetupBlock* block : setup->FindBlocks({zemMakeTag("LOGS")}))
            if (auto* log = dynamic_cast<zemLogBlock*>(block); log && log->setupName == "Hourly Log")
                for (uint16_t n = 1; n < 2000 && log->ids.size() < 2; ++n)
                {
                    zemIdType* id = manager->FindById(n, 0);
                    if (!zemIdType::IsEmptyId(id) && !id->GetFullName().empty())
                    {
                        log->ids.push_back(zemIdReference(id));
                        logIds.push_back(id);
                    }
                }
        ASSERT_EQ(2u, logIds.size());

        previous = zemSetMessageHandler([this](const wxString& message, const wxString& caption, long) {
            messages.push_back(caption + ": " + message);
            return wxOK;
        });
        frame = new wxFrame(nullptr, wxID_ANY, "drops", wxPoint(0, 0), wxSize(1100, 700));
        calc = zemSheetPageDriver::BuildPage<zemCustomCalc>(unit.Get(), frame);
        ASSERT_NE(nullptr, calc);
        frame->Show();
        ASSERT_NE(nullptr, calc->GetSheetPage());
        for (int i = 0; i < 200 && calc->GetSheetPage()->IsOpeningPending(); ++i)
        {
            wxMilliSleep(5);
            wxYield();
        }
        grid = calc->GetSheetPage()->GetGrid();
        ASSERT_NE(nullptr, grid);
        ASSERT_TRUE(calc->GetSheetPage()->IsSheetShown());
    }
    void TearDown() override
    {
        zemSetMessageHandler(previous);
        if (calc)
            calc->DestroyPage();
        if (frame)
            frame->Destroy();
        if (wxTheApp)
            wxTheApp->ProcessIdle();
    }

    // The centre of a cell in screen coordinates.
    wxPoint CellOnScreen(int row, int column)
    {
        const wxRect rect = grid->CellToRect(row, column);
        const wxPoint client =
            grid->CalcScrolledPosition(rect.GetPosition()) +
            wxPoint(grid->GetRowLabelSize() + rect.width / 2, grid->GetColLabelSize() + rect.height / 2);
        return grid->ClientToScreen(client);
    }
    // The tree's drag of its selection, released over a cell, as the toolkit reports it.
    // True when the tree began the drag.
    bool Drag(zemTreeListCtrl* tree, int row, int column)
    {
        const wxPoint inGrid = grid->ScreenToClient(CellOnScreen(row, column));
        EXPECT_TRUE(wxRect(grid->GetClientSize()).Contains(inGrid)) << "the cell must show for the drop to reach it";
        wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, tree->GetId());
        begin.SetEventObject(tree);
        begin.SetPoint(wxPoint(5, 5));
        begin.Veto();
        tree->GetEventHandler()->ProcessEvent(begin);
        const bool began = begin.IsAllowed();
        wxTreeEvent end(wxEVT_TREE_END_DRAG, tree->GetId());
        end.SetEventObject(tree);
        end.SetPoint(tree->ScreenToClient(CellOnScreen(row, column)));
        tree->GetEventHandler()->ProcessEvent(end);
        wxTheApp->ProcessPendingEvents();
        return began;
    }
    const zemCustomCalcCell& At(int row, int column)
    {
        const zemCustomCalcCell* cell = grid->GetSheet().GetCell(row, column);
        return cell ? *cell : zemCustomCalcSheet::DefaultCell();
    }
    size_t Entries() { return grid->GetSheet().GetUndoEntries().size(); }

    zemCalcTestUnit unit;
    std::vector<zemIdType*> logIds;
    wxFrame* frame = nullptr;
    zemCustomCalc* calc = nullptr;
    zemCustomCalcGrid* grid = nullptr;
    zemMessageHandler previous;
    std::vector<wxString> messages;
};
} // namespace

TEST_F(zemCustomCalcDropsPageTest, TreesDropIdsLogsAndStatusBitsAndAReadOnlyPageRefuses)
{
    // Variables tree, options as built (0x0B): name, formula and unit along row 2.
    zemIdType* id = logIds[0];
    calc->GetIdTree()->SelectId(id);
    ASSERT_EQ(id, calc->GetIdTree()->GetSelectedId());
    ASSERT_TRUE(Drag(calc->GetIdTree(), 1, 1));
    EXPECT_EQ(id->GetFullName(), At(1, 1).text);
    EXPECT_EQ("=GETIDVAL(" + id->GetUniqueName() + ")", At(1, 2).text);
    EXPECT_EQ(zemIdFormat::GetUnitText(*id), At(1, 3).text);
    EXPECT_EQ(1u, Entries());
    EXPECT_EQ(zemCustomCalcGridRules::DROP_NONE, grid->GetDropMode());
    EXPECT_EQ(0, grid->GetHighlightBlock().rows);

    // Status Bits tree: "Name" and "Value".
    zemStatusGroup* group = calc->GetStatusTree()->GetModel().FindGroup(zemIdReference(2523, 0));
    ASSERT_NE(nullptr, group);
    ASSERT_FALSE(group->bits.empty());
    // The bit's menu names the sheet as a receiver; choosing it writes nothing.
    std::unique_ptr<wxMenu> menu(calc->GetStatusTree()->CreateItemMenu(group->bits[0]->row));
    ASSERT_NE(nullptr, menu);
    EXPECT_NE(wxNOT_FOUND, menu->FindItem("Place in \"Custom Calc\""));
    calc->GetStatusTree()->SelectItem(group->bits[0]->row);
    wxCommandEvent receiver(wxEVT_MENU, zemStatusBitTree::ID_RECEIVER_FIRST);
    calc->GetStatusTree()->GetEventHandler()->ProcessEvent(receiver);
    EXPECT_EQ(1u, Entries());
    ASSERT_TRUE(Drag(calc->GetStatusTree(), 4, 1));
    const std::vector<zemCustomCalcStatusBit> bit = zemCustomCalcDrops::StatusBitsOf({group->bits[0]}, unit.Get());
    ASSERT_EQ(1u, bit.size());
    EXPECT_EQ(bit[0].idFullName + ": " + bit[0].text, At(4, 1).text);
    EXPECT_EQ("=ISALARMSET(" + bit[0].idUniqueName + ",\"" + bit[0].text + "\")", At(4, 2).text);
    EXPECT_EQ(2u, Entries());

    // Log Data tree: the second id of "Hourly Log" becomes a block through Log Setup.
    zemLogTree* logTree = calc->GetLogTree();
    const wxTreeItemId row = logTree->FindItem(logIds[1]);
    ASSERT_TRUE(row.IsOk());
    logTree->SelectItem(row);
    zemDialogAnswer<zemCustomCalcLogSetupDlg> setup(
        [](zemCustomCalcLogSetupDlg& d) { return d.ValidateAndStore() ? wxID_OK : wxID_CANCEL; });
    ASSERT_TRUE(Drag(logTree, 7, 5));
    EXPECT_EQ(1u, setup.titles.size());
    ASSERT_EQ(1u, grid->GetSheet().LogBlocks().size());
    EXPECT_EQ("Hourly Log", grid->GetSheet().LogBlocks()[0].name);
    EXPECT_EQ((std::vector<uint16_t>{1}), grid->GetSheet().LogBlocks()[0].ids);
    EXPECT_EQ("Time/Date", At(7, 5).text);
    EXPECT_EQ(logIds[1]->GetFullName(), At(7, 6).text);
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_LOG_DATA), At(8, 6).kind);
    EXPECT_EQ(3u, Entries());
    EXPECT_TRUE(messages.empty()) << messages.front();

    // A read-only page takes no drop, while the trees still drag.
    calc->GetSheetPage()->SetReadOnly(true);
    calc->GetIdTree()->SelectId(logIds[1]);
    EXPECT_TRUE(Drag(calc->GetIdTree(), 10, 1));
    calc->GetStatusTree()->SelectItem(group->bits[0]->row);
    EXPECT_TRUE(Drag(calc->GetStatusTree(), 12, 1));
    EXPECT_EQ(nullptr, grid->GetSheet().GetCell(10, 1));
    EXPECT_EQ(nullptr, grid->GetSheet().GetCell(12, 1));
    EXPECT_EQ(3u, Entries());
    EXPECT_EQ(zemCustomCalcGridRules::DROP_NONE, grid->GetDropMode());
}

// Regression: the sheet's Log Data tree offered each log's "Time / Date" and
// "Ident" and the alarm and audit logs, none of which a sheet can read.
TEST_F(zemCustomCalcDropsPageTest, LogTree_OffersTheDataLogsAndTheirColumnsOnly)
{
    zemLogTree* tree = calc->GetLogTree();
    ASSERT_NE(nullptr, tree);
    std::vector<wxString> rows;
    for (wxTreeItemId i = tree->GetNext(tree->GetRootItem()); i.IsOk(); i = tree->GetNext(i))
        rows.push_back((tree->GetItemParent(i) != tree->GetRootItem() ? "  " : "") + tree->GetItemText(i, 0));
    const std::vector<wxString> dataLogs = {"Hourly Log", "  " + logIds[0]->GetFullName(),
                                            "  " + logIds[1]->GetFullName()};
    // Other logs of the default setup log no id and show no folder.
    EXPECT_EQ(dataLogs, rows);
}

// Regression: every keystroke in the formula box wrote the box's text anew
// inside its own change, which left GTK's iterators over it invalid: GTK
// warned, and with a larger font or a line break the program aborted. The
// test main fails on any GTK warning or critical.
TEST_F(zemCustomCalcDropsPageTest, FormulaBox_TypedFormulasKeepGtkQuietAndTheirColours)
{
    auto* formula = static_cast<wxTextCtrl*>(calc->GetSheetPage()->FindWindow(zemCustomCalcSetupPage::ID_FORMULA));
    ASSERT_NE(nullptr, formula);
    wxFont large = formula->GetFont();
    large.SetPointSize(20);
    formula->SetFont(large);
    grid->SetGridCursor(3, 3);
    formula->SetFocus();
    zemSetupWindowDriver::Settle();
    auto settle = [] {
        for (int i = 0; i < 30; ++i)
        {
            wxYield();
            wxMilliSleep(5);
        }
    };
    wxUIActionSimulator typing;
    typing.Text("=A1+B2*2");
    settle();
    EXPECT_EQ("=A1+B2*2", formula->GetValue());
    EXPECT_EQ("=A1+B2*2", At(3, 3).text);
    // A reference is coloured apart from the text around it.
    wxTextAttr plain, reference;
    ASSERT_TRUE(formula->GetStyle(0, plain));
    ASSERT_TRUE(formula->GetStyle(1, reference));
    EXPECT_NE(plain.GetTextColour(), reference.GetTextColour());
    typing.Char(WXK_RETURN);
    typing.Text("+C3");
    settle();
    EXPECT_EQ("=A1+B2*2+C3", formula->GetValue()) << "one line: Return inserts nothing";
}

// Regression: the formula box is one line, but a typed Return (or keypad
// Enter) put a real line break into the box and the cell; a line break in a
// cell comes only from a typed backslash and n.
TEST_F(zemCustomCalcDropsPageTest, FormulaBox_EveryRoadToALineBreak)
{
    auto* formula = static_cast<wxTextCtrl*>(calc->GetSheetPage()->FindWindow(zemCustomCalcSetupPage::ID_FORMULA));
    ASSERT_NE(nullptr, formula);
    auto settle = [] {
        for (int i = 0; i < 30; ++i)
        {
            wxYield();
            wxMilliSleep(5);
        }
    };
    wxUIActionSimulator typing;
    const struct
    {
        const char* road;
        std::function<void()> type;
        const char* box;  // the box's text after "=A1", the road and "+1"
        const char* cell; // the cell's
    } roads[] = {
        {"Return", [&] { typing.Char(WXK_RETURN); }, "=A1+1", "=A1+1"},
        {"keypad Enter", [&] { typing.Char(WXK_NUMPAD_ENTER); }, "=A1+1", "=A1+1"},
        {"Shift+Return", [&] { typing.Char(WXK_RETURN, wxMOD_SHIFT); }, "=A1+1", "=A1+1"},
        {"Ctrl+Return", [&] { typing.Char(WXK_RETURN, wxMOD_CONTROL); }, "=A1+1", "=A1+1"},
        {"a pasted text of two lines",
         [&] {
             ASSERT_TRUE(wxTheClipboard->Open());
             wxTheClipboard->SetData(new wxTextDataObject("+B2\n+C3"));
             wxTheClipboard->Close();
             typing.Char('v', wxMOD_CONTROL);
         },
         // Its first line, as a one-line box takes it.
         "=A1+B2+1", "=A1+B2+1"},
        {"a pasted text of Windows lines, by Shift+Insert",
         [&] {
             ASSERT_TRUE(wxTheClipboard->Open());
             wxTheClipboard->SetData(new wxTextDataObject("+B2\r\n+C3\r\n"));
             wxTheClipboard->Close();
             typing.Char(WXK_INSERT, wxMOD_SHIFT);
         },
         "=A1+B2+1", "=A1+B2+1"},
        {"a typed backslash and n", [&] { typing.Text("\\n"); }, "=A1\\n+1", "=A1\n+1"},
    };
    int row = 2;
    for (const auto& r : roads)
    {
        SCOPED_TRACE(r.road);
        grid->SetGridCursor(++row, 1);
        formula->SetFocus();
        settle();
        ASSERT_TRUE(formula->HasFocus());
        typing.Text("=A1");
        settle();
        r.type();
        settle();
        typing.Text("+1");
        settle();
        EXPECT_EQ(r.box, formula->GetValue());
        EXPECT_EQ(r.cell, At(row, 1).text);
    }
}
