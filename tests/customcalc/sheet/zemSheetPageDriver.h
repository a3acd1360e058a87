#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treebase.h>
#include <wx/utils.h>

#include "common/widgets/zemTreeListCtrl.h"
#include "customcalc/sheet/rules/zemCustomCalcGridRules.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcErrorsDlg.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemIdType.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemIdDragEvent.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "zemSetupWindowDriver.h"

// Reaching the sheet page of the real program's setup window, as a user does.
namespace zemSheetPageDriver
{
// The page as the setup window builds it: made for the unit in the window,
// its controls made, read-only when that is given, extracted and sized to
// the window; null when the factory makes no page of that type.
template <class Page> Page* BuildPage(zemFlowComputer* unit, wxWindow* in, std::optional<bool> readOnly = std::nullopt)
{
    auto* page = dynamic_cast<Page*>(Page::Create());
    if (!page)
        return nullptr;
    page->SetUnit(unit);
    page->CreatePageWindow(in);
    page->CreateControls();
    if (readOnly)
        page->SetReadOnly(*readOnly);
    page->Extract();
    page->SetSize(in->GetClientSize());
    return page;
}

// The grid's timer opens a chosen sheet.
inline void WaitOpened(zemCustomCalcSetupPage* page)
{
    for (int i = 0; i < 400 && page->IsOpeningPending(); ++i)
    {
        wxMilliSleep(5);
        wxYield();
    }
    zemSetupWindowDriver::Settle();
}

// Clicks the "Custom Calculations" tab; its sheet page, opened, or null.
inline zemCustomCalcSetupPage* OpenSheetTab(zemSetupTabWnd* setupWnd)
{
    zemSetupWindowDriver::Settle();
    auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    if (!book || !zemSetupWindowDriver::ClickTab(book, "Custom Calculations"))
        return nullptr;
    zemSetupWindowDriver::Settle();
    // Objects of the plug-in are reached by static casts (its own type records).
    auto* calc = static_cast<zemCustomCalc*>(setupWnd->GetCurrentPage());
    zemCustomCalcSetupPage* page = calc ? calc->GetSheetPage() : nullptr;
    if (page)
        WaitOpened(page);
    return page;
}

// Runs the event loop until `done` holds, at most `limitMs`; whether it held.
inline bool WaitUntil(const std::function<bool()>& done, int limitMs = 3000)
{
    for (int waited = 0; !done(); waited += 10)
    {
        if (waited >= limitMs)
            return false;
        wxMilliSleep(10);
        wxYield();
    }
    return true;
}

// Chooses the selector's entry as a user's pick does, and waits for its load.
inline void ChooseSheet(zemCustomCalcSetupPage* page, int index)
{
    wxComboBox* selector = page->GetSelector();
    selector->SetSelection(index);
    wxCommandEvent chosen(wxEVT_COMBOBOX, selector->GetId());
    chosen.SetEventObject(selector);
    chosen.SetInt(index);
    selector->GetEventHandler()->ProcessEvent(chosen);
    WaitOpened(page);
}

// Drags the right edge of a column's label by `by` pixels, as a user widens it.
inline void DragColumnEdge(wxGrid* grid, int column, int by)
{
    wxWindow* labels = grid->GetGridColLabelWindow();
    const wxRect cell = grid->CellToRect(0, column);
    int edge = 0, y = 0;
    grid->CalcScrolledPosition(cell.x + cell.width - 1, 0, &edge, &y);
    y = labels->GetClientSize().y / 2;
    auto send = [labels](wxEventType type, int x, int y, bool down) {
        wxMouseEvent mouse(type);
        mouse.SetPosition(wxPoint(x, y));
        mouse.m_leftDown = down;
        mouse.SetEventObject(labels);
        labels->GetEventHandler()->ProcessEvent(mouse);
    };
    send(wxEVT_MOTION, edge, y, false);
    send(wxEVT_LEFT_DOWN, edge, y, true);
    for (int step = 1; step <= 4; ++step)
        send(wxEVT_MOTION, edge + by * step / 4, y, true);
    send(wxEVT_LEFT_UP, edge + by, y, false);
    zemSetupWindowDriver::Settle();
}
// Clicks the button of that id inside the window.
inline void Click(wxWindow* within, int id)
{
    wxWindow* control = within->FindWindow(id);
    ASSERT_NE(nullptr, control) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(click);
    zemSetupWindowDriver::Settle();
}

// Picks the cell in the cell name box and types the text into the formula box.
inline void TypeByName(zemCustomCalcSetupPage* page, const wxString& cell, const wxString& text)
{
    auto* name = static_cast<wxTextCtrl*>(page->FindWindow(zemCustomCalcSetupPage::ID_CELL_NAME));
    name->ChangeValue(cell);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, zemCustomCalcSetupPage::ID_CELL_NAME);
    enter.SetEventObject(name);
    name->GetEventHandler()->ProcessEvent(enter);
    auto* formula = static_cast<wxTextCtrl*>(page->FindWindow(zemCustomCalcSetupPage::ID_FORMULA));
    formula->SetValue(text);
    zemSetupWindowDriver::Settle();
}
// Ticks or clears the Emulation box as a user's click does.
inline void ToggleEmulation(zemCustomCalcSetupPage* page, bool on)
{
    auto* box = static_cast<wxCheckBox*>(page->FindWindow(zemCustomCalcSetupPage::ID_EMULATION));
    box->SetValue(on);
    wxCommandEvent tick(wxEVT_CHECKBOX, zemCustomCalcSetupPage::ID_EMULATION);
    tick.SetEventObject(box);
    tick.SetInt(on);
    box->GetEventHandler()->ProcessEvent(tick);
    zemSetupWindowDriver::Settle();
}
// The page's status line.
inline wxString StatusText(zemCustomCalcSetupPage* page)
{
    wxWindow* text = page->FindWindow(zemCustomCalcSetupPage::ID_STATUS_TEXT);
    return text ? text->GetLabel() : wxString();
}

// The text field beside its label in the window.
inline wxTextCtrl* FieldBeside(wxWindow* root, const wxString& label)
{
    wxWindowList& children = root->GetChildren();
    for (auto it = children.begin(); it != children.end(); ++it)
    {
        if ((*it)->IsKindOf(wxCLASSINFO(wxStaticText)) && (*it)->GetLabel() == label)
        {
            auto next = it;
            ++next;
            return next != children.end() && (*next)->IsKindOf(wxCLASSINFO(wxTextCtrl))
                       ? static_cast<wxTextCtrl*>(*next)
                       : nullptr;
        }
        if (wxTextCtrl* found = FieldBeside(*it, label))
            return found;
    }
    return nullptr;
}

// The text control of the cell's in-cell editor, once shown; or null.
inline wxTextCtrl* CellEditorText(wxGrid* grid, int row, int column)
{
    wxGridCellEditor* editor = grid->GetCellEditor(row, column);
    auto* control = wxDynamicCast(editor->GetControl(), wxTextCtrl);
    editor->DecRef();
    return control;
}

// The centre of a cell on the screen, scrolled into view first.
inline wxPoint CellOnScreen(zemCustomCalcGrid* grid, int row, int column)
{
    grid->MakeCellVisible(row, column);
    const wxRect rect = grid->CellToRect(row, column);
    const wxPoint client = grid->CalcScrolledPosition(rect.GetPosition()) +
                           wxPoint(grid->GetRowLabelSize() + rect.width / 2, grid->GetColLabelSize() + rect.height / 2);
    return grid->ClientToScreen(client);
}
// The tree's drag of its selection, released over the cell, as the toolkit reports it.
inline void Drag(zemTreeListCtrl* tree, zemCustomCalcGrid* grid, int row, int column)
{
    const wxPoint screen = CellOnScreen(grid, row, column);
    wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, tree->GetId());
    begin.SetEventObject(tree);
    begin.SetPoint(wxPoint(5, 5));
    begin.Veto();
    tree->GetEventHandler()->ProcessEvent(begin);
    ASSERT_TRUE(begin.IsAllowed()) << "the tree begins the drag";
    wxTreeEvent end(wxEVT_TREE_END_DRAG, tree->GetId());
    end.SetEventObject(tree);
    end.SetPoint(tree->ScreenToClient(screen));
    tree->GetEventHandler()->ProcessEvent(end);
    wxTheApp->ProcessPendingEvents();
    zemSetupWindowDriver::Settle();
}
// The row of the id in the folder of that log, or an invalid item.
inline wxTreeItemId LogRow(zemTreeListCtrl* tree, const wxTreeItemId& under, const wxString& log, const zemIdType* id)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(under, cookie); item.IsOk(); item = tree->GetNextChild(under, cookie))
    {
        if (!tree->HasChildren(item))
            continue;
        if (tree->GetItemText(item) == log)
        {
            wxTreeItemIdValue rows;
            for (wxTreeItemId row = tree->GetFirstChild(item, rows); row.IsOk(); row = tree->GetNextChild(item, rows))
                if (auto* data = dynamic_cast<zemIdTreeData*>(tree->GetItemData(row)))
                    if (data->GetPtr() == id)
                        return row;
        }
        const wxTreeItemId found = LogRow(tree, item, log, id);
        if (found.IsOk())
            return found;
    }
    return wxTreeItemId();
}
// Right-clicks the cell and chooses the item of that label from the
// menu that comes up; the labels the menu showed.
inline std::vector<wxString> ChooseFromCellMenu(zemCustomCalcGrid* grid, int row, int column, const wxString& label)
{
    std::vector<wxString> labels;
    grid->SetMenuShower([&](wxMenu& menu) {
        int chosen = wxID_NONE;
        for (wxMenuItem* item : menu.GetMenuItems())
        {
            labels.push_back(item->GetItemLabelText());
            if (item->GetItemLabelText() == label && item->IsEnabled())
                chosen = item->GetId();
        }
        if (chosen == wxID_NONE)
            return;
        wxCommandEvent command(wxEVT_MENU, chosen);
        command.SetEventObject(&menu);
        grid->ProcessWindowEvent(command);
    });
    grid->MakeCellVisible(row, column);
    const wxRect rect = grid->CellToRect(row, column);
    const wxPoint at = grid->CalcScrolledPosition(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    for (wxEventType type : {wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP})
    {
        wxMouseEvent click(type);
        click.m_x = at.x;
        click.m_y = at.y;
        click.SetEventObject(grid->GetGridWindow());
        grid->GetGridWindow()->GetEventHandler()->ProcessEvent(click);
    }
    grid->SetMenuShower({});
    zemSetupWindowDriver::Settle();
    return labels;
}

// What the cell renderer writes into the cell: in emulation mode the value
// of a formula, of a Log Data or R/W buffer cell what its block holds.
// The key pressed on the grid with the modifiers (wxMOD_CONTROL, wxMOD_SHIFT),
// as the grid's own handler takes it; whether the grid used it.
inline bool PressKey(zemCustomCalcGrid* grid, int code, int modifiers)
{
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
    event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
    event.SetEventObject(grid);
    grid->OnKeyDown(event);
    return !event.GetSkipped();
}

inline wxString CellShown(zemCustomCalcGrid* grid, int row, int column)
{
    const zemCustomCalcCell* cell = grid->CellAt(row, column);
    if (!cell)
        return wxString();
    zemCustomCalcGridRules::CellContext context;
    context.emulation = grid->IsEmulationMode();
    context.logBlocks = &grid->GetSheet().LogBlocks();
    context.rwBlocks = &grid->GetSheet().RWBufBlocks();
    context.emuBuffers = grid->GetEmulatedRWBuffers();
    return zemCustomCalcGridRules::CellContent(*cell, row, column, cell->text, context);
}

// The rows of the page's open Error List: "cell: message"; none when closed.
inline std::vector<wxString> ErrorListRows(const zemCustomCalcSetupPage* page)
{
    std::vector<wxString> rows;
    zemCustomCalcErrorsDlg* errors = page ? page->GetErrorsDialog() : nullptr;
    if (!errors || !errors->GetList())
        return rows;
    wxListCtrl* list = errors->GetList();
    for (long i = 0; i < list->GetItemCount(); ++i)
        rows.push_back(list->GetItemText(i, 0) + ": " + list->GetItemText(i, 1));
    return rows;
}

// The setup's sheets in their order.
inline std::vector<zemCustomCalcBlock*> SheetsOf(zemSetupData& data)
{
    std::vector<zemCustomCalcBlock*> sheets;
    for (zemSetupBlock* block : data.FindBlocks({zemMakeTag("CCAL")}))
        sheets.push_back(static_cast<zemCustomCalcBlock*>(block));
    return sheets;
}
} // namespace zemSheetPageDriver
