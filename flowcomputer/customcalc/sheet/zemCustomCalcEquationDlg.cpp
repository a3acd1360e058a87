/*
 * Builds the formula helper's window and connects its controls to the equation model. Picking a
 * category fills the function list from the catalogue, and picking a function shows its syntax,
 * example and help. The equation box is checked by the model as its text changes, while the sheet
 * is written through ApplyEquation, which OK calls. The model reports moves, rewrites and deletion
 * of the cell through a callback that the constructor installs. OK, Cancel and the close box all
 * end in Finish, which notifies the opener before the window is destroyed.
 */
#include "customcalc/sheet/zemCustomCalcEquationDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcFunctionTable.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "ui/controls/zemProgressBar.h"

namespace
{
constexpr int kGap = 4;
}

// clang-format off
wxBEGIN_EVENT_TABLE(zemCustomCalcEquationDlg, wxDialog)
    EVT_CLOSE(zemCustomCalcEquationDlg::OnClose)
    EVT_BUTTON(wxID_OK, zemCustomCalcEquationDlg::OnOK)
    EVT_BUTTON(wxID_CANCEL, zemCustomCalcEquationDlg::OnCancel)
    EVT_COMBOBOX(zemCustomCalcEquationDlg::ID_CATEGORY, zemCustomCalcEquationDlg::OnCategorySelected)
    EVT_LIST_ITEM_SELECTED(zemCustomCalcEquationDlg::ID_FUNCTIONS, zemCustomCalcEquationDlg::OnFunctionSelected)
    EVT_LIST_ITEM_ACTIVATED(zemCustomCalcEquationDlg::ID_FUNCTIONS, zemCustomCalcEquationDlg::OnFunctionActivated)
    EVT_CHECKBOX(zemCustomCalcEquationDlg::ID_LOCK, zemCustomCalcEquationDlg::OnLockCell)
    EVT_TEXT(zemCustomCalcEquationDlg::ID_EQUATION, zemCustomCalcEquationDlg::OnEquationChanged)
wxEND_EVENT_TABLE()
// clang-format on

zemCustomCalcEquationDlg::zemCustomCalcEquationDlg(wxWindow* parent, zemCustomCalcEngine& engine,
                                                   const wxString& sheetName, int row, int column)
    : wxDialog(parent, wxID_ANY, zemTranslate("Equation Helper: ") + sheetName, wxDefaultPosition, wxSize(610, 460),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_model(engine)
{
    CenterDialogOnParent(this);
    SetMinClientSize(wxSize(480, 320));

    auto* left = new wxFlexGridSizer(1, kGap, kGap);
    // Rows count from 0: label, choice, label, list. Row 3 is therefore the function list, which
    // takes the spare height.
    left->AddGrowableRow(3);
    left->AddGrowableCol(0);
    left->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Catagory:")));
    m_category =
        new wxComboBox(this, ID_CATEGORY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    left->Add(m_category, 0, wxEXPAND);
    left->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Function:")));
    m_functions = new wxListCtrl(this, ID_FUNCTIONS, wxDefaultPosition, wxSize(150, -1),
                                 wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    m_functions->InsertColumn(0, "dummy", wxLIST_FORMAT_LEFT, 130);
    left->Add(m_functions, 1, wxEXPAND);

    auto* upper = new wxFlexGridSizer(1, kGap, kGap);
    // Row 3 is the help text, after the name, syntax and example rows.
    upper->AddGrowableRow(3);
    upper->AddGrowableCol(0);
    m_name = new wxStaticText(this, wxID_ANY, wxString());
    upper->Add(m_name);
    auto* syntaxRow = new wxBoxSizer(wxHORIZONTAL);
    m_syntax = new wxStaticText(this, wxID_ANY, wxString());
    syntaxRow->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Syntax:")), 0, wxRIGHT, kGap);
    syntaxRow->Add(m_syntax, 1);
    upper->Add(syntaxRow, 0, wxEXPAND);
    auto* exampleRow = new wxBoxSizer(wxHORIZONTAL);
    m_example = new wxStaticText(this, wxID_ANY, wxString());
    exampleRow->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Example:")), 0, wxRIGHT, kGap);
    exampleRow->Add(m_example, 1);
    upper->Add(exampleRow, 0, wxEXPAND);
    m_help = new wxStaticText(this, wxID_ANY, wxString());
    upper->Add(m_help, 1, wxEXPAND | wxALL, 12);

    auto* lower = new wxFlexGridSizer(1, kGap, kGap);
    // Spare height is shared 8 to 2 between the equation box (row 1) and the status row (row 2):
    // of 100 spare pixels the box gets 80.
    lower->AddGrowableRow(1, 8);
    lower->AddGrowableRow(2, 2);
    lower->AddGrowableCol(0);
    lower->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Equation:")));
    m_equation =
        new wxTextCtrl(this, ID_EQUATION, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_RICH2);
    lower->Add(m_equation, 1, wxEXPAND);
    auto* statusRow = new wxBoxSizer(wxHORIZONTAL);
    m_status = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 19), wxBORDER_SUNKEN);
    statusRow->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Status:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                   kGap);
    statusRow->Add(m_status, 1, wxALIGN_CENTER_VERTICAL);
    lower->Add(statusRow, 0, wxEXPAND);

    auto* right = new wxBoxSizer(wxVERTICAL);
    // The upper and lower parts share the height 5 to 4, so 450 pixels divide into 250 and 200
    // where the minimum sizes allow it.
    right->Add(upper, 5, wxEXPAND);
    right->Add(lower, 4, wxEXPAND);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(left, 0, wxEXPAND | wxALL, kGap);
    columns->Add(right, 1, wxEXPAND | wxALL, kGap);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Current Cell:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                kGap);
    // The initial text is replaced by the real cell name when SetCell runs at the end of the
    // constructor.
    m_currentCell = new wxStaticText(this, wxID_ANY, "B14", wxDefaultPosition, wxSize(60, 19), wxBORDER_SUNKEN);
    bottom->Add(m_currentCell, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2 * kGap);
    m_lock = new wxCheckBox(this, ID_LOCK, zemTranslate("Lock Editor to this Cell"));
    bottom->Add(m_lock, 0, wxALIGN_CENTER_VERTICAL);
    bottom->AddStretchSpacer();
    bottom->Add(new wxButton(this, wxID_OK), 0, wxRIGHT, kGap);
    bottom->Add(new wxButton(this, wxID_CANCEL));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(columns, 1, wxEXPAND);
    top->Add(bottom, 0, wxEXPAND | wxALL, kGap);
    SetSizer(top);

    // Setting a check box from code raises no event, so OnLockCell does not run and m_locked is
    // set beside it.
    m_lock->SetValue(true);
    m_locked = true;
    // The callback captures this; the model holding it is a member of the dialog.
    m_model.SetOnPlaceChanged(
        [this](zemCustomCalcPlace::Change change, const wxString& before) { OnPlaceChanged(change, before); });
    // Both calls write into controls and run handlers that use them, so they come after all the
    // controls have been made.
    FillCategories();
    SetCell(row, column);
    Layout();
}

// Stores each category's index as client data beside its translated name, so that the handler
// passes the model a number and never has to compare translated text.
void zemCustomCalcEquationDlg::FillCategories()
{
    const std::vector<wxString> names = zemCustomCalcEquationModel::GetCategoryNames();
    for (size_t i = 0; i < names.size(); ++i)
        m_category->Append(zemTranslate(names[i]), reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    m_category->SetSelection(0);
    // SetSelection raises no event either, so the handler is called directly to fill the function
    // list for the first category.
    wxCommandEvent event(wxEVT_COMBOBOX, ID_CATEGORY);
    OnCategorySelected(event);
}

void zemCustomCalcEquationDlg::OnCategorySelected(wxCommandEvent&)
{
    const int selection = m_category->GetSelection();
    // The choice answers -1 when nothing is selected.
    if (selection < 0)
        return;
    const int category = int(reinterpret_cast<intptr_t>(m_category->GetClientData(unsigned(selection))));
    // When the model refuses the category, the list keeps the functions it already shows.
    if (!m_model.SelectCategory(category))
        return;
    m_functions->DeleteAllItems();
    const zemCustomCalcFunctionTable& table = zemCustomCalcFunctionTable::Get();
    long row = 0;
    for (int index : m_model.GetListedFunctions())
    {
        const long item = m_functions->InsertItem(row++, table[index].name);
        // The row number is just the position within the category; the item data keeps the
        // catalogue index, from which OnFunctionSelected finds the entry.
        m_functions->SetItemData(item, index);
    }
}

void zemCustomCalcEquationDlg::OnFunctionSelected(wxListEvent& event)
{
    const long item = event.GetIndex();
    if (item < 0)
        return;
    const zemCustomCalcFunctionTable& table = zemCustomCalcFunctionTable::Get();
    const long index = long(m_functions->GetItemData(item));
    // The index comes back from the control as a plain number, so it is checked against the
    // catalogue before it is used to look up an entry.
    if (index < 0 || index >= table.GetCount())
        return;
    m_name->SetLabel(m_functions->GetItemText(item));
    m_syntax->SetLabel(table[int(index)].syntax);
    m_example->SetLabel(table[int(index)].example);
    m_help->SetLabel(table[int(index)].help);
    // The new texts differ in length from the old ones, so the labels need fresh sizes.
    Layout();
}

void zemCustomCalcEquationDlg::OnFunctionActivated(wxListEvent&) {}

// The model must move first, because the cell name and the snapshot text shown next are read from
// it.
void zemCustomCalcEquationDlg::SetCell(int row, int column)
{
    m_model.SetCell(row, column);
    m_currentCell->SetLabel(m_model.GetCellName());
    // Raises the text event: the text is checked at once.
    m_equation->SetValue(m_model.GetSnapshot().text);
}

void zemCustomCalcEquationDlg::OnEquationChanged(wxCommandEvent&)
{
    // Let go of its cell, the helper keeps saying so.
    if (m_model.IsAttached())
        m_status->SetLabel(m_model.CheckText(m_equation->GetValue()));
}

wxString zemCustomCalcEquationDlg::CellDeletedText(const wxString& cell)
{
    return wxString::Format(zemTranslate("Cell %s was deleted: the equation is not written."), cell);
}

// The box counts as unedited while it still equals `before`. With `before` "A1+1", a box holding
// "A1+1" takes the cell's present text, while a box holding "A1+2" keeps it and has its status
// checked again.
void zemCustomCalcEquationDlg::OnPlaceChanged(zemCustomCalcPlace::Change change, const wxString& before)
{
    if (change == zemCustomCalcPlace::Change::GONE)
    {
        // The equation box is left alone, so text typed for the deleted cell can still be copied
        // out. Returning here also keeps the message from being replaced by a check result.
        m_currentCell->SetLabel(wxString());
        m_status->SetLabel(CellDeletedText(zemCustomCalcTestMode::CellName(m_model.GetRow(), m_model.GetColumn())));
        return;
    }
    m_currentCell->SetLabel(m_model.GetCellName());
    // An equation being edited stays as typed; otherwise the helper shows
    // what the cell now holds.
    if (m_equation->GetValue() == before)
        m_equation->SetValue(m_model.GetSnapshot().text);
    else
        m_status->SetLabel(m_model.CheckText(m_equation->GetValue()));
}

// Passes on the model's answer; the box itself is not changed.
bool zemCustomCalcEquationDlg::ApplyEquation()
{
    return m_model.Apply(m_equation->GetValue());
}

// The new state takes effect when the opener next asks IsLocked; nothing moves at the click.
void zemCustomCalcEquationDlg::OnLockCell(wxCommandEvent&)
{
    m_locked = m_lock->GetValue();
}

void zemCustomCalcEquationDlg::Finish()
{
    // A second call does nothing, for instance when the opener's callback calls Dismiss on the
    // dialog that is just closing. The flag is set before the callback runs for that reason.
    if (m_finished)
        return;
    m_finished = true;
    Hide();
    // The opener is told while the dialog still exists, so it can drop its pointer before the
    // window goes.
    if (m_onClosed)
        m_onClosed();
    // For a top-level window Destroy defers the deletion to idle time, so the event handler that
    // led here can still return through a live object.
    Destroy();
}

void zemCustomCalcEquationDlg::OnOK(wxCommandEvent&)
{
    // The result is not looked at: the dialog closes whether or not a formula was written. Writing
    // comes before Finish, so the sheet already has the equation when the opener is notified.
    ApplyEquation();
    Finish();
}

void zemCustomCalcEquationDlg::OnCancel(wxCommandEvent&)
{
    Finish();
}

// The event is not skipped, so the default close handling of wxDialog does not run as well.
void zemCustomCalcEquationDlg::OnClose(wxCloseEvent&)
{
    Finish();
}
