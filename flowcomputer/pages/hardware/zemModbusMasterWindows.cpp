/*
 * Supplies the windows that edit a Modbus master's parameters and registers the functions that
 * make them. Each window keeps a plain pointer to its master: loading copies values from the
 * master into the window, saving writes them back. The ultrasonic window passes its values through
 * a text form in both directions, while the custom window works on a script in the Lua editor.
 * zemInstallModbusMasterWindows has to run before the registered makers can produce a window or
 * the serial master page.
 */
#include "pages/hardware/zemModbusMasterWindows.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "modbus/zemChromatMaster.h"
#include "pages/hardware/zemChromatWindows.h"
#include "pages/hardware/zemModbusMasterPage.h"
#include "setup/zemModbusMasterBlock.h"
#include "setup/zemSetupData.h"
#include "ui/controls/zemIntervalControl.h"
#include "unit/zemFlowComputer.h"

// Copies the parameters at once, so a save with no separate load before it still writes back what
// the master held.
zemUnknownMasterWindow::zemUnknownMasterWindow(wxWindow* parent, zemModbusMasterBase* master)
    : zemAutoLayoutWnd(parent), m_master(master)
{
    LoadSettings();
}

void zemUnknownMasterWindow::LoadSettings()
{
    // m_kept is a vector of its own, so clearing the master's list later leaves it intact.
    if (m_master)
        m_kept = m_master->GetParameters();
}

void zemUnknownMasterWindow::SaveSettings()
{
    if (m_master)
        m_master->RestoreParameters(m_kept);
}

zemModbusMasterUltrasonicSingleWindow::zemModbusMasterUltrasonicSingleWindow(wxWindow* parent,
                                                                             zemFlowComputer* /*unit*/,
                                                                             zemModbusMasterBase* master)
    : zemAutoLayoutWnd(parent), m_master(master)
{
    auto* grid = new wxFlexGridSizer(3, 5, 5);
    // The field comes in by reference, so each call sets one member pointer. A row must fill all
    // three columns: without a unit text an empty label still goes in, or the next row would start
    // one cell early.
    auto row = [&](const wxString& label, wxTextCtrl*& field, const wxString& after) {
        grid->Add(new wxStaticText(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        field = new wxTextCtrl(this, wxID_ANY);
        grid->Add(field, 0, wxEXPAND);
        grid->Add(new wxStaticText(this, wxID_ANY, after), 0, wxALIGN_CENTER_VERTICAL);
    };
    // Only the Modbus id label is a catalogue text.
    row("Inter-packet delay:", m_delay, "milliseconds");
    row("Timeout:", m_timeout, "milliseconds");
    row("Retries:", m_retries, wxString());
    row(zemTranslate("Modbus ID:"), m_modbusId, wxString());
    SetSizer(grid);
    // Writes to all four fields, so it has to come after the rows that create them.
    LoadSettings();
    Layout();
}

void zemModbusMasterUltrasonicSingleWindow::LoadSettings()
{
    zemUltrasonicForm form;
    form.Load(*m_master);
    // ChangeValue sends no text event, so a load is not mistaken for typing.
    m_delay->ChangeValue(form.interpacketDelay);
    m_timeout->ChangeValue(form.timeout);
    m_retries->ChangeValue(form.retries);
    m_modbusId->ChangeValue(form.modbusId);
}

zemUltrasonicForm zemModbusMasterUltrasonicSingleWindow::ReadFields() const
{
    zemUltrasonicForm form;
    form.interpacketDelay = m_delay->GetValue();
    form.timeout = m_timeout->GetValue();
    form.retries = m_retries->GetValue();
    form.modbusId = m_modbusId->GetValue();
    return form;
}

void zemModbusMasterUltrasonicSingleWindow::SaveSettings()
{
    ReadFields().Save(*m_master);
}

bool zemModbusMasterUltrasonicSingleWindow::Validate()
{
    // The check runs on the text now in the fields, not on the master's values. An empty message
    // means the entries are accepted.
    const wxString message = ReadFields().Check();
    if (message.empty())
        return true;
    zemMessageBox(message, wxMessageBoxCaptionStr, wxOK, this);
    return false;
}

zemCustomMasterWindow::zemCustomMasterWindow(wxWindow* parent, zemFlowComputer* unit, zemModbusMasterBase* master)
    : m_master(master)
{
    SetUnit(unit);
    CreatePageWindow(parent);
    CreateControls();
}

zemLuaBase* zemCustomMasterWindow::CreateTempLuaBase()
{
    // Without a unit the setup data comes from the master itself. Each call makes a new block that
    // this class does not keep, so the caller has to dispose of it.
    return new zemTempMbmaBlock(GetUnit() ? GetUnit()->GetSetupData() : m_master->GetSetupData());
}

bool zemIsOnReadOnlyPage(wxWindow* window)
{
    // Starts at the window itself and climbs to the top. An editable page does not end the search,
    // so one nested in a read-only page still gives true; a null window gives false.
    for (wxWindow* at = window; at; at = at->GetParent())
        if (auto* page = dynamic_cast<zemPage*>(at))
            if (page->IsReadOnly())
                return true;
    return false;
}

void zemInstallModbusMasterWindows()
{
    // Gives null for a type with no unit or a unit of another class, and the makers below pass
    // that null on.
    auto unitOf = [](zemModbusMasterType& type) { return dynamic_cast<zemFlowComputer*>(type.GetUnit()); };
    zemChromatMaster::SetIntervalNamer(&zemIntervalCodes::GetIntervalName);
    zemInstallChromatWindows();
    zemRegisterMasterWindowMaker("zemUnknownMasterWindow",
                                 [](wxWindow* parent, zemModbusMasterType& type) -> zemValidatedPage* {
                                     return new zemUnknownMasterWindow(parent, type.GetMaster());
                                 });
    zemRegisterMasterWindowMaker("zemModbusMasterUltrasonicSingleWindow",
                                 [unitOf](wxWindow* parent, zemModbusMasterType& type) -> zemValidatedPage* {
                                     return new zemModbusMasterUltrasonicSingleWindow(parent, unitOf(type),
                                                                                      type.GetMaster());
                                 });
    zemRegisterMasterWindowMaker("zemCustomMasterWindow",
                                 [unitOf](wxWindow* parent, zemModbusMasterType& type) -> zemValidatedPage* {
                                     return new zemCustomMasterWindow(parent, unitOf(type), type.GetMaster());
                                 });
    // The page is given the block's address, so the block has to outlive it. A block without setup
    // data gets a page with a null unit.
    zemModbusMasterBlock::SetPageMaker([](wxWindow* parent, zemModbusMasterBlock& block) -> zemValidatedPage* {
        auto* setup = block.GetSetupData();
        auto* unit = setup ? dynamic_cast<zemFlowComputer*>(setup->GetUnit()) : nullptr;
        return new zemModbusMasterPage(parent, unit, &block);
    });
}
