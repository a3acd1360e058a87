/*
 * Shared helpers for the Ethernet port panels: finding the block a panel edits, building its
 * labels and reporting a failed check. The two block lookups differ in that GetPortBlock may add a
 * block to the setup, while PortBlock avoids this once a default block is set.
 */
#include "pages/hardware/zemEthernetCfgPage.h"

#include <wx/settings.h>
#include <wx/stattext.h>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "setup/zemEthernetPortRules.h"
#include "setup/zemSetupData.h"
#include "unit/zemFlowComputer.h"

zemEthernetBlock* zemEthernetCfgPage::GetPortBlock(zemFlowComputer* unit, int port, bool* full)
{
    // Cleared first, so the caller gets a defined value even without a unit.
    if (full)
        *full = false;
    return unit ? zemFindEthernetPort(unit->GetSetupData(), uint8_t(port), full) : nullptr;
}

zemEthernetBlock* zemEthernetPanel::PortBlock() const
{
    zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr;
    if (m_defaultPort && setup)
    {
        // This lookup adds nothing; GetPortBlock below could change the setup of a page that is
        // only being viewed.
        zemEthernetBlock* stored = zemExistingEthernetPort(*setup, m_port);
        return stored ? stored : m_defaultPort;
    }
    return GetPortBlock(m_unit, m_port);
}

zemEthernetPanel::zemEthernetPanel(wxWindow* parent) : zemAutoLayoutWnd(parent, wxID_ANY)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
}

wxStaticText* zemEthernetLabel(wxWindow* parent, const char* text)
{
    // The fixed width keeps the labels aligned however long the translated text is.
    return new wxStaticText(parent, wxID_ANY, zemTranslate(text), wxDefaultPosition, wxSize(100, -1),
                            wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
}

bool zemEthernetRefuse(wxWindow* parent, const wxString& message)
{
    zemMessageBox(zemTranslate(message), wxMessageBoxCaptionStr, wxOK | wxCENTRE, parent);
    return false;
}
