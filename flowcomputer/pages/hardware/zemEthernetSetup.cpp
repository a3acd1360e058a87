/*
 * Shows one Ethernet port as a tree with a single live panel beside it. A selection change runs in
 * two steps: OnSelectionChanging checks the old panel and may veto, then OnSelectItem calls
 * ShowItem, which saves and destroys that panel and builds and loads the next. m_panel and
 * m_current describe what is shown, and a read-only page skips both checking and saving.
 * CreateControls has to run before the methods that use the tree.
 */
#include "pages/hardware/zemEthernetSetup.h"

#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemPageContainer.h"
#include "common/widgets/zemTreeDataPtr.h"
#include "common/zemCommon.h"
#include "pages/hardware/zemEthernetModbusPanels.h"
#include "pages/hardware/zemEthernetPanels.h"
#include "report/zemReport.h"
#include "setup/zemEthernetBlock.h"
#include "setup/zemEthernetPortRules.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

namespace
{
using PanelData = zemTreeDataPtr<zemEthernetPanelFactory>;

// Gives null for an invalid item and for a folder, which carries no data; ShowItem tells folders
// from panels this way.
PanelData* DataOf(wxTreeCtrl* tree, const wxTreeItemId& item)
{
    return item.IsOk() ? dynamic_cast<PanelData*>(tree->GetItemData(item)) : nullptr;
}
} // namespace

zemEthernetSetup::zemEthernetSetup()
{
    // Bound on the page before the tree exists; the tree's events climb to its parent, so
    // selections made within CreateControls can already arrive here.
    Bind(wxEVT_TREE_SEL_CHANGING, &zemEthernetSetup::OnSelectionChanging, this, ID_TREE);
    Bind(wxEVT_TREE_SEL_CHANGED, &zemEthernetSetup::OnSelectItem, this, ID_TREE);
}

wxTreeItemId zemEthernetSetup::AddPanelItem(const wxTreeItemId& parent, const wxString& label,
                                            zemEthernetPanelFactory factory, int index)
{
    // The tree owns the item data and deletes it together with the item.
    return m_tree->AppendItem(parent, label, -1, -1, new PanelData(factory, index));
}

void zemEthernetSetup::CreateControls()
{
    m_port = GetClassInfo() ? GetClassInfo()->GetValue() : 0;
    // A page built for printing prints the block alone and adds none.
    if (IsPrinting())
        return;
    // The lookup adds the port's block; a full setup cannot take it. A
    // read-only page adds nothing.
    if (!IsReadOnly())
        zemEthernetCfgPage::GetPortBlock(GetUnit(), m_port, &m_full);
    if (m_full)
    {
        zemMessageBox(wxString::Format(zemTranslate("The setup is full: Ethernet Port %d cannot be added to it. "
                                                    "The page is shown read-only."),
                                       m_port + 1));
        // Must be set before ShowItem below, which reads it to fetch the default block and to
        // disable the panel.
        SetReadOnlyFlag(true); // the banner follows once the layout exists
    }

    m_tree = new wxTreeCtrl(this, ID_TREE, wxDefaultPosition, wxSize(200, 300),
                            wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE);
    m_container = new zemPageContainer(this, true, true);

    const wxTreeItemId root = m_tree->AddRoot("ROOT");
    const wxTreeItemId ethernet = m_tree->AppendItem(root, zemTranslate("Ethernet"));
    const wxTreeItemId first = AddPanelItem(ethernet, zemTranslate("General"), &zemEthernetGeneralPanel::Create, 0);
    m_tree->SelectItem(first);
    // If SelectItem has already led to ShowItem through its event, this call finds the item
    // current and returns.
    ShowItem(first);
    AddPanelItem(ethernet, zemTranslate("Web Access"), &zemEthernetHTTPPanel::Create, 0);
    const wxTreeItemId slaves = m_tree->AppendItem(ethernet, zemTranslate("Modbus Slave"));
    // The index passed on counts from 0 and the label from 1: "Setup 1" edits index 0.
    for (int i = 0; i < 4; ++i)
        AddPanelItem(slaves, wxString::Format(zemTranslate("Setup %d"), i + 1), &zemEthernetModbusPanel::Create, i);
    const wxTreeItemId masters = m_tree->AppendItem(ethernet, zemTranslate("Modbus Master"));
    for (int i = 0; i < 2; ++i)
        AddPanelItem(masters, wxString::Format(zemTranslate("Setup %d"), i + 1), &zemEthernetModbusMasterPanel::Create,
                     i);
    m_tree->Expand(masters);
    m_tree->Expand(slaves);
    m_tree->Expand(ethernet);

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableRow(0);
    grid->AddGrowableCol(1);
    grid->Add(m_tree, 0, wxEXPAND);
    grid->Add(m_container, 1, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    SetSizer(outer);
    if (m_full)
        SetReadOnly(true);
    DoLayout();
}

void zemEthernetSetup::SetReadOnly(bool readOnly)
{
    // Without a tree, before CreateControls or on a printed page, there is no panel to update.
    if (!m_tree)
    {
        zemBasePage::SetReadOnly(readOnly);
        return;
    }
    zemBasePage::SetReadOnly(readOnly || m_full);
    if (m_panel)
    {
        // DefaultPort depends on the read-only state, so the panel gets the block, or null, anew
        // after each change.
        if (auto* panel = dynamic_cast<zemEthernetPanel*>(m_panel))
            panel->SetDefaultPort(DefaultPort());
        dynamic_cast<wxWindow*>(m_panel)->Enable(!IsReadOnly());
    }
}

zemEthernetBlock* zemEthernetSetup::DefaultPort()
{
    zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr;
    if (!IsReadOnly() || !setup)
        return nullptr;
    if (!m_defaultPort)
    {
        // Held by its base type until the cast succeeds, so a block of another class is deleted
        // here. The release comes before the reset to leave a single owner.
        std::unique_ptr<zemSetupBlock> made(setup->CreateBlock(zemMakeTag("NET1")));
        if (auto* port = dynamic_cast<zemEthernetBlock*>(made.get()))
        {
            made.release();
            m_defaultPort.reset(port);
            port->SetPortNumber(uint8_t(m_port));
        }
    }
    return m_defaultPort.get();
}

// Searches depth first and compares the displayed, translated text. From the root, "Setup 1" finds
// the one under "Modbus Slave"; to reach the master's, pass the "Modbus Master" folder as parent.
wxTreeItemId zemEthernetSetup::FindItem(const wxString& label, const wxTreeItemId& parent) const
{
    const wxTreeItemId from = parent.IsOk() ? parent : m_tree->GetRootItem();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_tree->GetFirstChild(from, cookie); child.IsOk();
         child = m_tree->GetNextChild(from, cookie))
    {
        if (m_tree->GetItemText(child) == label)
            return child;
        if (wxTreeItemId deeper = FindItem(label, child); deeper.IsOk())
            return deeper;
    }
    return wxTreeItemId();
}

void zemEthernetSetup::OnSelectionChanging(wxTreeEvent& event)
{
    // Selections made by ShowItem itself are let through, as the user's own change was checked
    // before it began.
    if (m_showing || !m_panel || !Writes())
        return;
    if (event.GetItem() == m_current)
        return;
    if (!m_panel->Validate())
        event.Veto();
}

void zemEthernetSetup::OnSelectItem(wxTreeEvent& event)
{
    if (!m_showing)
        ShowItem(event.GetItem());
}

void zemEthernetSetup::ShowItem(const wxTreeItemId& chosen)
{
    wxTreeItemId item = chosen;
    // A folder shows its first child's panel; the child is selected here
    // directly rather than through the events of that selection.
    while (item.IsOk() && !DataOf(m_tree, item))
    {
        wxTreeItemIdValue cookie;
        item = m_tree->GetFirstChild(item, cookie);
        // A folder without children leaves the current panel in place.
        if (!item.IsOk())
            return;
        m_showing = true;
        m_tree->SelectItem(item);
        m_tree->EnsureVisible(item);
        m_showing = false;
    }
    PanelData* data = DataOf(m_tree, item);
    // Clicking "Ethernet" while "General" is shown ends here: the panel stays, with its unsaved
    // input.
    if (!data || item == m_current)
        return;
    if (m_panel)
    {
        // Saves without checking; the check has its place in OnSelectionChanging, before the
        // change is allowed.
        if (Writes())
            m_panel->SaveSettings();
        dynamic_cast<wxWindow*>(m_panel)->Destroy();
        m_panel = nullptr;
    }
    // Holds back repainting until the function returns, also on the early return below.
    wxWindowUpdateLocker freeze(this);
    m_current = item;
    wxWindow* window = data->GetPtr()(m_container);
    m_panel = dynamic_cast<zemEthernetCfgPage*>(window);
    if (!m_panel)
    {
        // A window that is no settings page is dropped and m_panel stays null, which the other
        // methods test for.
        window->Destroy();
        return;
    }
    // Unit, port, setup index and default block are handed over before LoadSettings, which needs
    // them to find what to show.
    m_panel->SetUnit(GetUnit());
    m_panel->SetItem(m_port, data->GetValue());
    if (auto* panel = dynamic_cast<zemEthernetPanel*>(m_panel))
        panel->SetDefaultPort(DefaultPort());
    m_panel->LoadSettings();
    window->Enable(!IsReadOnly());
    m_container->SetPage(window);
}

void zemEthernetSetup::Store()
{
    if (m_panel && Writes())
        m_panel->SaveSettings();
}

// Success has a side effect: the panel's input is saved at once. A read-only page or one without a
// panel passes.
bool zemEthernetSetup::Validate()
{
    if (!m_panel || !Writes())
        return true;
    if (!m_panel->Validate())
        return false;
    m_panel->SaveSettings();
    return true;
}

void zemEthernetSetup::Print(zemReport* report, wxProgressDialog*)
{
    zemFlowComputer* unit = GetUnit();
    zemSetupData* setup = unit ? unit->GetSetupData() : nullptr;
    if (!report || !setup)
        return;
    // Prints from the setup, not from the controls, so input not yet saved is missing. The port
    // counts from 0: m_port 0 is reported as "Ethernet Port 1".
    if (zemEthernetBlock* port = zemExistingEthernetPort(*setup, uint8_t(m_port)))
        port->PrintPort(*report, 0);
    else
        report->AddPlainText(wxString::Format(zemTranslate("Ethernet Port %d: Not Configured"), m_port + 1));
}

void zemEthernetSetup::ShowHelp()
{
    if (zemMainCallback* host = zemGetMainCallback())
        host->HelpDisplay("ethernet_port.htm");
}

void zemEthernetSetup::DoLayout()
{
    // Unlike other pages this one lays itself out while printing too.
    wxPanel::Layout();
}
