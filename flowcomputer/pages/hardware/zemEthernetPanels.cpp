/*
 * Builds the controls of two port panels and copies values between them and the inner items of a
 * port block. No item pointer is kept between calls: each load and save asks PortBlock for the
 * port and looks the items up again through Inner. An item that is not found is skipped, so its
 * controls keep what they show and nothing is written for it. SaveSettings does not call Validate,
 * so a caller that wants checked input runs Validate first.
 */
#include "pages/hardware/zemEthernetPanels.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/zemCommon.h"
#include "pages/zemPageSupport.h"
#include "setup/zemEthernetHttpBlock.h"
#include "setup/zemEthernetPortRules.h"
#include "setup/zemEthernetTcpIpBlocks.h"
#include "ui/controls/zemIPAddressCtrl.h"
#include "ui/controls/zemLimitedTextCtrl.h"

namespace
{
using TcpBlock = zemEthernetBlock::zemTCPIPBlock;
using HttpBlock = zemEthernetBlock::zemHttpBlock;

// Looks up the item with index 0 of the given type. A null port, a missing item and an item of
// another class all give null, so callers need one test before use.
template <class T> T* Inner(zemEthernetBlock* port, const char* type)
{
    return port ? dynamic_cast<T*>(port->FindInnerBlock(type, 0)) : nullptr;
}

// A group box holding a two-column grid of labels and controls.
wxFlexGridSizer* AddGroup(wxWindow* parent, wxSizer* outer, const char* title)
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, zemTranslate(title));
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    // Column 1, the one with the controls, takes the spare width; the label column keeps its
    // natural size.
    grid->AddGrowableCol(1);
    box->Add(grid, 1, wxEXPAND | wxALL, 5);
    outer->Add(box, 0, wxEXPAND | wxALL, 5);
    return grid;
}

// Adds exactly two cells, one full row of the grid. A lone Add on such a grid would shift all
// later labels into the control column.
void AddRow(wxFlexGridSizer* grid, wxWindow* label, wxWindow* control)
{
    grid->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    grid->Add(control, 0, wxALIGN_CENTER_VERTICAL);
}
} // namespace

zemEthernetGeneralPanel::zemEthernetGeneralPanel(wxWindow* parent) : zemEthernetPanel(parent)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    m_enablePort = new zemKeptCheckBox(this, ID_ENABLE_PORT, zemTranslate("Enable Ethernet Port"));
    m_enableUdp = new zemKeptCheckBox(this, ID_ENABLE_UDP, zemTranslate("Enable UDP Identification"));
    outer->Add(m_enablePort, 0, wxALL, 5);
    outer->Add(m_enableUdp, 0, wxALL, 5);

    static const char* const labels[3] = {"IP Address:", "Netmask:", "Gateway:"};
    wxFlexGridSizer* tcp = AddGroup(this, outer, "TCP/IP");
    for (int i = 0; i < 3; ++i)
    {
        m_addressLabel[i] = zemEthernetLabel(this, labels[i]);
        m_address[i] = new zemIPAddressCtrl(this);
        AddRow(tcp, m_addressLabel[i], m_address[i]);
    }
    wxFlexGridSizer* windows = AddGroup(this, outer, "Windows");
    m_enableWindows = new zemKeptCheckBox(this, wxID_ANY, wxString());
    AddRow(windows, zemEthernetLabel(this, "Enable:"), m_enableWindows);
    m_windowsPort = new wxTextCtrl(this, wxID_ANY);
    AddRow(windows, zemEthernetLabel(this, "Port:"), m_windowsPort);
    SetSizer(outer);

    // The port's check box has a handler because it greys other controls; the states of the other
    // two boxes are read when the panel is saved.
    Bind(wxEVT_CHECKBOX, &zemEthernetGeneralPanel::OnEnablePort, this, ID_ENABLE_PORT);
}

void zemEthernetGeneralPanel::LoadSettings()
{
    zemEthernetBlock* port = PortBlock();
    auto* tcp = Inner<TcpBlock>(port, "TCP");
    auto* udp = Inner<zemEthernetServiceBlock>(port, "UDP");
    auto* wnd = Inner<zemEthernetServiceBlock>(port, "WND");
    // The port's enable flag is stored in the TCP item beside the addresses, so without that item
    // neither is loaded. Rows 0, 1 and 2 are address, netmask and gateway, the same order as in
    // SaveSettings.
    if (tcp)
    {
        m_enablePort->ShowStored(tcp->GetEnabled());
        m_address[0]->SetAddress(tcp->GetIpAddress());
        m_address[1]->SetAddress(tcp->GetNetmask());
        m_address[2]->SetAddress(tcp->GetGateway());
    }
    if (udp)
        m_enableUdp->ShowStored(udp->GetEnabled());
    if (wnd)
    {
        m_enableWindows->ShowStored(wnd->GetEnabled());
        // ChangeValue, unlike SetValue, sends no text event, so loading does not look like typing.
        m_windowsPort->ChangeValue(wxString::Format("%d", int(wnd->GetServicePort())));
    }
    // A port stored as disabled shows its address rows greyed at once.
    ApplyEnablingRule();
}

void zemEthernetGeneralPanel::SaveSettings()
{
    zemEthernetBlock* port = PortBlock();
    if (auto* tcp = Inner<TcpBlock>(port, "TCP"))
    {
        // The addresses are written even when the port is switched off: greyed rows keep their
        // values for the next time it is enabled.
        tcp->SetEnabled(uint8_t(m_enablePort->GetStored()));
        tcp->SetIpAddress(m_address[0]->GetAddress());
        tcp->SetNetmask(m_address[1]->GetAddress());
        tcp->SetGateway(m_address[2]->GetAddress());
    }
    if (auto* udp = Inner<zemEthernetServiceBlock>(port, "UDP"))
        udp->SetEnabled(uint8_t(m_enableUdp->GetStored()));
    if (auto* wnd = Inner<zemEthernetServiceBlock>(port, "WND"))
    {
        // The limit 0xFFFF is the largest number the cast to uint16_t can hold; 65536 would wrap
        // to 0.
        wnd->SetServicePort(uint16_t(zemStoredNumber(m_windowsPort->GetValue(), 0xFFFF, wnd->GetServicePort())));
        wnd->SetEnabled(uint8_t(m_enableWindows->GetStored()));
    }
}

bool zemEthernetGeneralPanel::Validate()
{
    // The three results are gathered first, so each address field runs its own check even when an
    // earlier one fails; joining the calls with && would stop at the first failure.
    const bool valid[3] = {m_address[0]->Validate(), m_address[1]->Validate(), m_address[2]->Validate()};
    const wxString message = zemCheckEthernetGeneral(valid, m_windowsPort->GetValue());
    // An empty message means the input is accepted; otherwise the message goes to Refuse, whose
    // result is the answer.
    return message.empty() ? true : Refuse(message);
}

void zemEthernetGeneralPanel::OnEnablePort(wxCommandEvent&)
{
    ApplyEnablingRule();
}

// Runs after a load and after a click on the port's box, and goes by the state shown at that
// moment. The Windows group is left out on purpose of the loop and stays editable while the port
// is off.
void zemEthernetGeneralPanel::ApplyEnablingRule()
{
    const bool on = m_enablePort->GetValue();
    for (int i = 0; i < 3; ++i)
    {
        m_address[i]->Enable(on);
        m_addressLabel[i]->Enable(on);
    }
    m_enableUdp->Enable(on);
}

zemEthernetHTTPPanel::zemEthernetHTTPPanel(wxWindow* parent) : zemEthernetPanel(parent)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    wxFlexGridSizer* grid = AddGroup(this, outer, "HTTP");
    m_enable = new zemKeptCheckBox(this, wxID_ANY, wxString());
    AddRow(grid, zemEthernetLabel(this, "Enable:"), m_enable);
    m_auth = zemNewCodedChoice(this, wxID_ANY);
    // The codes 0 and 1 are what SaveSettings writes as the authentication byte, so they must not
    // follow a change in the order or wording of the entries.
    zemAppendCoded(m_auth, zemTranslate("None"), 0);
    zemAppendCoded(m_auth, zemTranslate("Basic"), 1);
    AddRow(grid, zemEthernetLabel(this, "Authentication:"), m_auth);
    // One byte of the field is kept for the terminator: a field of ten bytes takes nine
    // characters.
    const int limit = int(HttpBlock::FIELD_SIZE - 1);
    m_user = new zemLimitedTextCtrl(this, wxID_ANY, limit);
    m_password =
        new zemLimitedTextCtrl(this, wxID_ANY, limit, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    m_realm = new zemLimitedTextCtrl(this, wxID_ANY, limit);
    // Room for nine wide characters, also for the password's nine bullets:
    // the fields' own width is measured before GTK styles them.
    for (zemLimitedTextCtrl* text : {m_user, m_password, m_realm})
        text->SetMinSize(FromDIP(wxSize(200, -1)));
    AddRow(grid, zemEthernetLabel(this, "Username:"), m_user);
    AddRow(grid, zemEthernetLabel(this, "Password:"), m_password);
    AddRow(grid, zemEthernetLabel(this, "Realm:"), m_realm);
    SetSizer(outer);
}

void zemEthernetHTTPPanel::LoadSettings()
{
    auto* http = Inner<HttpBlock>(PortBlock(), "HTTP");
    if (!http)
        return;
    m_enable->ShowStored(http->GetEnabled());
    m_user->ShowStored(http->GetUserName());
    m_password->ShowStored(http->GetPassword());
    m_realm->ShowStored(http->GetRealm());
    zemSelectCode(m_auth, http->GetAuthentication());
}

void zemEthernetHTTPPanel::SaveSettings()
{
    auto* http = Inner<HttpBlock>(PortBlock(), "HTTP");
    if (!http)
        return;
    http->SetEnabled(uint8_t(m_enable->GetStored()));
    const int code = zemSelectedCode(m_auth);
    // A negative code matches no entry and is stored as 0, the code of "None"; the cast alone
    // would turn -1 into 255.
    http->SetAuthentication(uint8_t(code < 0 ? 0 : code));
    // A field left alone keeps its ten bytes, also those a store would cut
    // or clear behind the terminator.
    if (m_user->IsEdited())
        http->SetUserName(m_user->GetValue());
    if (m_password->IsEdited())
        http->SetPassword(m_password->GetValue());
    if (m_realm->IsEdited())
        http->SetRealm(m_realm->GetValue());
}
