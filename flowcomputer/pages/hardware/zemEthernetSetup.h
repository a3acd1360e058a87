#pragma once

#include <memory>

#include <wx/treectrl.h>

#include "pages/hardware/zemEthernetCfgPage.h"
#include "pages/zemPrintedPage.h"
#include "setup/zemEthernetBlock.h"
#include "ui/page/zemPage.h"

class zemEthernetCfgPage;
class zemPageContainer;

// The page of one Ethernet port: a tree of the port's setting groups and,
// beside it, the panel of the selected group. The record's value is the
// port (0 first, 1 second).
class zemEthernetSetup : public zemPrintedPage
{
public:
    static constexpr int ID_TREE = 6000;

    static zemBasePage* Create() { return new zemEthernetSetup(); }
    zemEthernetSetup();

    void CreateControls() override;
    void Store() override;
    bool Validate() override;
    // A setup without room for the port's block stays read-only.
    void SetReadOnly(bool readOnly) override;
    void Print(zemReport* report, wxProgressDialog* progress) override;
    void ShowHelp() override;
    void DoLayout() override;

    void OnSelectionChanging(wxTreeEvent& event);
    void OnSelectItem(wxTreeEvent& event);
    // What a selection change does after it is allowed; GTK's events of a
    // programmatic selection are not relied on.
    void ShowItem(const wxTreeItemId& item);

    int GetPort() const { return m_port; }
    wxTreeCtrl* GetTree() const { return m_tree; }
    zemEthernetCfgPage* GetCurrentPanel() const { return m_panel; }
    wxTreeItemId GetCurrentItem() const { return m_current; }
    // The first item of that label below `parent` (the hidden root when not given).
    wxTreeItemId FindItem(const wxString& label, const wxTreeItemId& parent = wxTreeItemId()) const;

private:
    wxTreeItemId AddPanelItem(const wxTreeItemId& parent, const wxString& label, zemEthernetPanelFactory factory,
                              int index);
    bool Writes() { return !IsReadOnly(); }
    // What a read-only page shows for a port the setup lacks: a block of its
    // own with the defaults. Null while the page may add the port's block.
    zemEthernetBlock* DefaultPort();

    int m_port = 0;
    zemPageContainer* m_container = nullptr;
    wxTreeCtrl* m_tree = nullptr;
    zemEthernetCfgPage* m_panel = nullptr; // a child window of the container
    wxTreeItemId m_current;
    bool m_full = false;
    bool m_showing = false;
    std::unique_ptr<zemEthernetBlock> m_defaultPort;
};
