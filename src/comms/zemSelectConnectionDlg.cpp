/*
 * Lets the user pick a unit from a tree in which the units found by the manager stand under their
 * connection methods. The init event, the Refresh button and a changed connection lead to
 * RefreshList, which reads the saved list, runs the search and builds the rows. Rows and m_menuRow
 * point straight at the infos of the last search, so OnRefresh replaces them together. The menu
 * handlers run their changes through ChangeConnections, which saves before it rebuilds. Validate
 * stores a clone of the chosen info as the result.
 */
#include "comms/zemSelectConnectionDlg.h"

#include "common/files/zemTextCodec.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/config.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/plugin/zemUnitInterfaces.h"
#include "common/plugin/zemUnitType.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "comms/zemConnectionList.h"
#include "comms/zemConnectionMethod.h"
#include "comms/zemUnitManager.h"

wxIMPLEMENT_DYNAMIC_CLASS(zemSelectConnectionDlg, wxDialog);

namespace
{
// A rebuild shows a modal progress window; a nested one returns at once.
bool s_rebuilding = false;

// Null for an invalid item and for a row without this kind of data, so callers test a single
// pointer.
zemConnectionRowData* RowData(zemTreeListCtrl* list, const wxTreeItemId& item)
{
    return item.IsOk() ? dynamic_cast<zemConnectionRowData*>(list->GetItemData(item)) : nullptr;
}
} // namespace

zemSelectConnectionDlg::zemSelectConnectionDlg() : zemSelectConnectionDlg(nullptr) {}

zemSelectConnectionDlg::zemSelectConnectionDlg(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, wxID_ANY, zemTranslate("Connection List"), pos, size,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER |
                   wxCLIP_CHILDREN,
               "DialogBox")
{
    Build();
}

void zemSelectConnectionDlg::Build()
{
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    m_list = new zemTreeListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT | wxSUNKEN_BORDER);
    m_list->AddColumn(zemTranslate("Method / Name"), 240, wxALIGN_LEFT);
    m_list->AddColumn(zemTranslate("Type"), 100, wxALIGN_LEFT);
    m_list->AddColumn(zemTranslate("Information"), kInformationWidth, wxALIGN_LEFT);
    sizer->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    // A sentence in a row of the list was cut at its first column.
    m_note = new wxStaticText(this, wxID_ANY, wxString());
    m_note->Hide();
    sizer->Add(m_note, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_REFRESH, zemTranslate("Refresh")), 0, 0);
    buttons->AddStretchSpacer();
    buttons->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, 0);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->AddSpacer(10);
    SetSizer(sizer);

    Bind(wxEVT_INIT_DIALOG, &zemSelectConnectionDlg::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &zemSelectConnectionDlg::OnRefreshButton, this, ID_REFRESH);
    m_list->Bind(wxEVT_TREE_ITEM_ACTIVATED, &zemSelectConnectionDlg::OnItemActivated, this);
    m_list->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, &zemSelectConnectionDlg::OnItemRightClick, this);
    m_list->GetMainWindow()->Bind(wxEVT_RIGHT_DOWN, &zemSelectConnectionDlg::OnListRightDown, this);
    // The last column takes the room that is left, so the information is not
    // cut while an empty column fills the rest.
    m_list->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        FitLastColumn();
    });
    Bind(wxEVT_CLOSE_WINDOW, &zemSelectConnectionDlg::OnClose, this);
    Bind(wxEVT_MENU, &zemSelectConnectionDlg::OnNewConnection, this, ID_NEW_FIRST, ID_NEW_LAST);
    Bind(wxEVT_MENU, &zemSelectConnectionDlg::OnEditConnection, this, ID_EDIT);
    Bind(wxEVT_MENU, &zemSelectConnectionDlg::OnDeleteConnection, this, ID_DELETE);
}

void zemSelectConnectionDlg::FitLastColumn()
{
    const int last = m_list->GetColumnCount() - 1;
    if (last < 1)
        return;
    int others = 0;
    for (int column = 0; column < last; ++column)
        others += m_list->GetColumnWidth(column);
    // With columns of 240 and 100 and a client width of 800, room is 800 - 340 = 460, and the last
    // column gets that or kInformationWidth, whichever is larger. In a narrow window room can even
    // be negative; the minimum then holds.
    const int room = m_list->GetMainWindow()->GetClientSize().x - others;
    m_list->SetColumnWidth(last, std::max(kInformationWidth, room));
}

zemSelectConnectionDlg::~zemSelectConnectionDlg()
{
    // Done while the object is still whole, so the USB service keeps no pointer to a destroyed
    // dialog.
    UnregisterUsbListener();
    zemSaveWindowGeometry(this, wxConfigBase::Get(false));
    m_methods.clear();
}

wxString zemSelectConnectionDlg::ListPath() const
{
    return m_listPath.empty() ? zemConnectionListPath() : m_listPath;
}

void zemSelectConnectionDlg::LoadConnections()
{
    zemLoadConnectionList(ListPath(), m_methods, this);
}

void zemSelectConnectionDlg::SaveConnections()
{
    zemSaveConnectionList(ListPath(), m_methods);
}

void zemSelectConnectionDlg::ReadListNow()
{
    LoadConnections();
    // Tells ChangeConnections that m_methods may no longer match the rows shown, even if the
    // change itself then returns false.
    m_listRead = true;
}

// Saving comes before OnRefresh because RefreshList loads the file again and would otherwise read
// it without the change. When change returns false after ReadListNow, nothing is written, but the
// rows are still rebuilt.
void zemSelectConnectionDlg::ChangeConnections(const std::function<bool()>& change)
{
    m_listRead = false;
    const bool changed = change();
    if (changed)
        SaveConnections();
    if (changed || m_listRead)
        OnRefresh();
}

void zemSelectConnectionDlg::RefreshList()
{
    if (s_rebuilding)
        return;
    s_rebuilding = true;
    const wxTreeItemId root = m_list->AddRoot(zemTranslate("All Connections"));
    if (m_manager)
    {
        m_methods = zemUnitManager::GetConnectionMethods();
        LoadConnections();
        const std::vector<zemUnitInfo*> units = m_manager->Discover(this, m_target);
        const std::vector<zemUnitType*> unitTypes = zemUnitManager::GetUnitTypes();
        std::vector<std::pair<zemConnectionMethod*, wxTreeItemId>> methodRows;
        for (zemUnitInfo* info : units)
        {
            // With a target, the target alone decides. Without one, a single unit type with a
            // creator for the version is enough; after the first hit the || no longer calls
            // FindCreator.
            bool usable = false;
            if (m_target)
                usable = m_target->AcceptsConnection(info);
            else
                for (zemUnitType* unitType : unitTypes)
                    usable = usable || unitType->FindCreator(info->GetVersion(), false) != nullptr;

            // A method row is made at the first unit of its method, so a method without units gets
            // none. Units of one method need not be adjacent: for methods A, B, A the third unit
            // finds the first row again. A null method gets a row with an empty name.
            zemConnectionMethod* method = info->GetConnectionMethod();
            wxTreeItemId methodRow;
            for (const auto& row : methodRows)
                if (row.first == method)
                    methodRow = row.second;
            if (!methodRow.IsOk())
            {
                const wxString methodName = method ? method->GetDisplayName() : wxString();
                methodRow = m_list->AppendItem(root, zemEscapeHtmlText(methodName), -1, -1,
                                               new zemConnectionRowData(method, zemConnectionRowData::KIND_METHOD));
                methodRows.emplace_back(method, methodRow);
            }
            // Names and descriptions come from units and files: shown as text, never as markup.
            const wxTreeItemId row =
                m_list->AppendItem(methodRow, zemEscapeHtmlText(info->GetName()), -1, -1,
                                   new zemConnectionRowData(info, zemConnectionRowData::KIND_UNIT, usable));
            // The row data keep the usable flag so that Validate can refuse the row later; the red
            // text and the added words only show it.
            zemUnitType* unitType = info->GetUnitType();
            m_list->SetItemText(row, 1, unitType ? zemEscapeHtmlText(unitType->GetName()) : wxString());
            wxString information = info->GetDescription();
            if (!usable)
                information += " (unable to connect)";
            m_list->SetItemText(row, 2, zemEscapeHtmlText(information));
            if (!usable)
                m_list->SetItemTextColour(row, *wxRED);
        }
    }
    // An offline setup goes over USB only: an empty list says why, wrapped
    // to the list's width below it.
    const bool why = m_target && m_target->IsOffline() && !m_list->GetChildrenCount(root, false);
    // Set anew at each rebuild, because Wrap writes line breaks into the label and the list may
    // have another width by now.
    m_note->SetLabel(why ? zemNoUsbUnitText() : wxString());
    if (why)
        m_note->Wrap(std::max(200, m_list->GetSize().x));
    m_note->Show(why);
    Layout();
    // The root is hidden, so its children, the method rows, are expanded one by one.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_list->GetFirstChild(root, cookie); child.IsOk();
         child = m_list->GetNextChild(root, cookie))
        m_list->ExpandAll(child);
    s_rebuilding = false;
}

wxString zemNoUsbUnitText()
{
    return zemTranslate("Offline setups are sent over USB, and no USB unit was found. "
                        "Connect the unit by USB, then press Refresh.");
}

void zemSelectConnectionDlg::OnRefresh()
{
    // The listener is off while results and rows are replaced and comes back after the rebuild.
    // m_menuRow points to an info of the last search, so it is reset before the manager's results
    // are cleared.
    UnregisterUsbListener();
    m_menuRow = nullptr;
    if (m_manager)
        m_manager->ClearResults();
    m_list->DeleteAllItems();
    RefreshList();
    RegisterUsbListener();
}

bool zemSelectConnectionDlg::Validate()
{
    if (!wxDialog::Validate())
        return false;
    zemConnectionRowData* data = RowData(m_list, m_list->GetSelection());
    if (!data || data->GetValue() != zemConnectionRowData::KIND_UNIT)
    {
        zemMessageBox(zemTranslate("Please select a connected unit"), wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
        return false;
    }
    if (!data->IsUsable())
    {
        zemMessageBox("Incompatible versions or no appropriate DLL installed", "Unable to connect.", wxOK | wxCENTRE,
                      this);
        return false;
    }
    // A clone does not depend on the manager's results, which the next refresh clears.
    m_result = static_cast<zemUnitInfo*>(data->GetPtr())->Clone();
    return true;
}

void zemSelectConnectionDlg::OnInitDialog(wxInitDialogEvent& event)
{
    // Lets wxDialog's own handling of the event run as well. RefreshList reads m_manager and
    // m_target, so they must be set before the dialog is initialised.
    event.Skip();
    RefreshList();
    RegisterUsbListener();
}

void zemSelectConnectionDlg::OnRefreshButton(wxCommandEvent&)
{
    OnRefresh();
}

void zemSelectConnectionDlg::OnItemActivated(wxTreeEvent&)
{
    // Activating a row counts as OK and passes the same check. EndModal may be called only on a
    // modal dialog; a modeless one sets its return code and hides instead.
    if (!Validate())
        return;
    if (IsModal())
        EndModal(wxID_OK);
    else
    {
        SetReturnCode(wxID_OK);
        Hide();
    }
}

void zemSelectConnectionDlg::OnItemRightClick(wxTreeEvent& event)
{
    ShowContextMenu(event.GetItem());
}

void zemSelectConnectionDlg::OnListRightDown(wxMouseEvent& event)
{
    // A press on a row also brings its right-click event; only empty space is ours.
    int flags = 0;
    // The event counts from the main window, HitTest from the whole control. If the main window
    // starts 20 pixels below the control's top, a press at y = 10 is tested at y = 30.
    const wxPoint inCtrl = m_list->ScreenToClient(m_list->GetMainWindow()->ClientToScreen(event.GetPosition()));
    if (!m_list->HitTest(inCtrl, flags).IsOk())
        ShowContextMenu(wxTreeItemId());
    event.Skip();
}

void zemSelectConnectionDlg::OnClose(wxCloseEvent& event)
{
    UnregisterUsbListener();
    event.Skip();
}

// Leaves the clicked unit in m_menuRow for OnEditConnection and OnDeleteConnection; it is null for
// a method row or empty space. The caller must delete the returned menu.
wxMenu* zemSelectConnectionDlg::BuildContextMenu(const wxTreeItemId& item)
{
    m_menuRow = nullptr;
    zemConnectionRowData* data = RowData(m_list, item);
    if (data && data->GetValue() == zemConnectionRowData::KIND_UNIT)
        m_menuRow = static_cast<zemUnitInfo*>(data->GetPtr());

    wxMenu* menu = new wxMenu;
    wxMenu* newMenu = new wxMenu;
    // The id carries the method's index in m_methods, not its place in the menu, so skipped
    // methods leave gaps. With three methods and an empty class name for the second, the ids are
    // ID_NEW_FIRST and ID_NEW_FIRST + 2, and OnNewConnection gets back 0 and 2.
    for (size_t i = 0; i < m_methods.size() && ID_NEW_FIRST + int(i) <= ID_NEW_LAST; ++i)
        if (!m_methods[i]->GetClassName().empty())
            newMenu->Append(ID_NEW_FIRST + int(i), m_methods[i]->GetDisplayName());
    // An attached submenu is deleted with its parent; an empty one is not attached and must be
    // deleted here.
    if (newMenu->GetMenuItemCount() > 0)
        menu->AppendSubMenu(newMenu, zemTranslate("New"));
    else
        delete newMenu;
    menu->Append(ID_EDIT, zemTranslate("Edit"));
    menu->Append(ID_DELETE, zemTranslate("Delete"));
    // The flag is the id that the edit and delete calls take, so a row with 0 offers neither.
    const bool saved = m_menuRow && !m_menuRow->IsAvailable() && m_menuRow->GetFlag() != 0;
    menu->Enable(ID_EDIT, saved);
    menu->Enable(ID_DELETE, saved);
    return menu;
}

void zemSelectConnectionDlg::ShowContextMenu(const wxTreeItemId& item)
{
    wxMenu* menu = BuildContextMenu(item);
    PopupMenu(menu);
    delete menu;
}

void zemSelectConnectionDlg::OnNewConnection(wxCommandEvent& event)
{
    const size_t index = size_t(event.GetId() - ID_NEW_FIRST);
    if (index >= m_methods.size())
        return;
    zemConnectionMethod* method = m_methods[index];
    ChangeConnections([&] { return method->AddConnection(this); });
}

void zemSelectConnectionDlg::OnEditConnection(wxCommandEvent&)
{
    // The row is taken and reset at once, and its id copied below, because the refresh at the end
    // of ChangeConnections clears the results it belongs to.
    zemUnitInfo* row = m_menuRow;
    m_menuRow = nullptr;
    zemConnectionMethod* method = row ? row->GetConnectionMethod() : nullptr;
    if (!method)
        return;
    const uint32_t id = row->GetFlag();
    ChangeConnections([&] { return method->EditConnection(this, id); });
}

void zemSelectConnectionDlg::OnDeleteConnection(wxCommandEvent&)
{
    zemUnitInfo* row = m_menuRow;
    m_menuRow = nullptr;
    zemConnectionMethod* method = row ? row->GetConnectionMethod() : nullptr;
    if (!method)
        return;
    // Found by its id in the file as it is now; gone there already, it is
    // deleted as the user wanted.
    const uint32_t id = row->GetFlag();
    ChangeConnections([&] {
        // The save that follows thus starts from the file's present entries, not from those of the
        // last refresh.
        ReadListNow();
        return method->DeleteConnection(id);
    });
}

void zemSelectConnectionDlg::RegisterUsbListener()
{
    zemUsb* usb = zemGetUsbService();
    // The flag prevents a second AddListener. Without a USB service it stays false, and the next
    // refresh tries again.
    if (usb && !m_usbListening)
    {
        usb->AddListener(this);
        m_usbListening = true;
    }
}

void zemSelectConnectionDlg::UnregisterUsbListener()
{
    zemUsb* usb = zemGetUsbService();
    if (usb && m_usbListening)
        usb->RemoveListener(this);
    // Cleared even when there is no service now, so that a later RegisterUsbListener can add the
    // dialog again.
    m_usbListening = false;
}
