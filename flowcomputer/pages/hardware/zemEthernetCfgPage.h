#pragma once

#include "common/widgets/zemAutoLayoutWnd.h"
#include "common/widgets/zemValidatedPage.h"

class zemEthernetBlock;
class zemFlowComputer;

// A panel of the Ethernet port page. Slot order: destructor, LoadSettings,
// SaveSettings, Validate, SetUnit, SetItem.
class zemEthernetCfgPage : public zemValidatedPage
{
public:
    virtual void SetUnit(zemFlowComputer*) {}
    virtual void SetItem(int /*port*/, int /*setupIndex*/) {}

    // The port's NET1 block, added to the setup with its defaults when it has
    // none; null when there is no setup or it has no room (then nothing is
    // edited).
    static zemEthernetBlock* GetPortBlock(zemFlowComputer* unit, int port, bool* full = nullptr);
};

class wxStaticText;

// A translated label, right-aligned in the left column of a panel's grid.
wxStaticText* zemEthernetLabel(wxWindow* parent, const char* text);
// The translated message of a failed check in the standard box; false.
bool zemEthernetRefuse(wxWindow* parent, const wxString& message);

// Makes a panel as a child of `parent`; the result also is a zemEthernetCfgPage.
using zemEthernetPanelFactory = wxWindow* (*)(wxWindow* parent);

// What the panels share: the unit and port they were given, the system's
// window colour and layout on every size event.
class zemEthernetPanel : public zemAutoLayoutWnd, public zemEthernetCfgPage
{
public:
    explicit zemEthernetPanel(wxWindow* parent);

    void SetUnit(zemFlowComputer* unit) override { m_unit = unit; }
    void SetItem(int port, int setupIndex) override
    {
        m_port = uint8_t(port);
        m_index = setupIndex;
    }
    int GetPort() const { return m_port; }
    int GetSetupIndex() const { return m_index; }
    // The block a read-only page shows for a port the setup lacks; the page
    // owns it. Null while the page may add the port's block.
    void SetDefaultPort(zemEthernetBlock* shown) { m_defaultPort = shown; }

protected:
    // The setup's block of the port; with a default block set, that one
    // stands for a port the setup lacks and nothing is added.
    zemEthernetBlock* PortBlock() const;
    bool Refuse(const wxString& message) { return zemEthernetRefuse(this, message); }

    zemFlowComputer* m_unit = nullptr; // not owned
    uint8_t m_port = 0;
    int m_index = 0;
    zemEthernetBlock* m_defaultPort = nullptr; // not owned
};
