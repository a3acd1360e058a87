/*
 * Lets the user choose what a serial port does and edits the settings of that choice. Extract
 * makes a working block for each type on offer, and the configuration page edits the chosen one,
 * so the setup data stays untouched until Store commits it. A snapshot, m_loaded, records the
 * port's block as last seen; comparing against it reveals that the setup was read again while the
 * page was open. The page owns the working blocks, the snapshot and the blocks it has taken out of
 * the setup, and frees them in ForgetBlocks.
 */
#include "pages/hardware/zemSerialPortSetupPage.h"

#include <algorithm>
#include <set>

#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "common/plugin/zemPageClassInfo.h"
#include "common/widgets/zemValidatedPage.h"
#include "common/zemCommon.h"
#include "pages/zemPageSupport.h"
#include "report/zemReport.h"
#include "setup/zemBoardBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

namespace
{
const uint32_t kMaster = zemMakeTag("MBMA");
const uint32_t kSlave = zemMakeTag("MBSL");
} // namespace

zemSerialPortSetupPage::zemSerialPortSetupPage()
{
    Bind(wxEVT_COMBOBOX, &zemSerialPortSetupPage::OnTypeSelected, this, ID_TYPE);
}

zemSerialPortSetupPage::~zemSerialPortSetupPage()
{
    // The configuration page goes first because it works on a block that ForgetBlocks deletes.
    // Nothing is saved.
    CloseConfigurationPage(false);
    ForgetBlocks();
}

// m_current points into m_working, so it is cleared and not deleted. The choice's items still
// carry pointers to the deleted blocks afterwards, which is why Extract clears the list next.
void zemSerialPortSetupPage::ForgetBlocks()
{
    for (zemCommsBlock* block : m_working)
        delete block;
    for (zemSetupBlock* block : m_released)
        delete block;
    m_working.clear();
    m_released.clear();
    delete m_loaded;
    m_loaded = nullptr;
    m_current = nullptr;
}

void zemSerialPortSetupPage::CreateControls()
{
    m_port = GetClassInfo() ? GetClassInfo()->GetValue() : 0;
    m_config = nullptr;
    m_current = nullptr;
    m_grid = new wxFlexGridSizer(1, 5, 5);
    m_grid->AddGrowableCol(0);
    // With one column, item index equals row: 0 is the type choice, 1 the configuration page or
    // the stretch that holds its place.
    m_grid->AddGrowableRow(1);
    auto* top = new wxFlexGridSizer(2, 5, 5);
    top->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Select Type:"), wxDefaultPosition, wxSize(120, 25),
                              wxALIGN_RIGHT),
             0, wxTOP | wxLEFT, 10);
    m_type = new wxComboBox(this, ID_TYPE, wxString(), wxDefaultPosition, wxSize(120, 25), 0, nullptr, wxCB_READONLY);
    top->Add(m_type, 0, wxTOP | wxRIGHT, 10);
    m_grid->Add(top);
    m_grid->AddStretchSpacer();
    SetSizer(m_grid);
    DoLayout();
}

zemCommsBlock* zemSerialPortSetupPage::FindPortBlock()
{
    zemFlowComputer* unit = GetUnit();
    zemSetupData* setup = unit ? unit->GetSetupData() : nullptr;
    return setup ? zemCommsBlock::FindForPort(*setup, uint8_t(m_port)) : nullptr;
}

// Returns a separate block of the same type that the caller owns, or null without a block or setup
// data.
zemCommsBlock* zemSerialPortSetupPage::Snapshot(zemCommsBlock* block)
{
    zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr;
    auto* copy = block && setup ? dynamic_cast<zemCommsBlock*>(setup->CreateBlock(block->GetType())) : nullptr;
    if (copy)
        copy->CopyFrom(block);
    return copy;
}

bool zemSerialPortSetupPage::IsAsLoaded(zemCommsBlock* block)
{
    // Two nulls count as equal: a port that had no block and still has none is unchanged.
    if (!block || !m_loaded)
        return !block && !m_loaded;
    return IsSameTag(block->GetType(), m_loaded->GetType()) && block->IsEqual(m_loaded);
}

// Returns true only when the page was loaded again. If the port's block differs from the snapshot,
// the shown entries are first saved to their working block and compared with the old snapshot. No
// difference means the user changed nothing, so the new data is loaded; otherwise the entries stay
// and only the snapshot is renewed.
bool zemSerialPortSetupPage::FollowNewRead()
{
    if (!m_type || IsAsLoaded(FindPortBlock()))
        return false;
    // What the page shows now, in its own block.
    if (m_config && !IsReadOnly())
        m_config->SaveSettings();
    if (IsAsLoaded(m_current))
    {
        Extract();
        return true;
    }
    // The user's entries stand; Store writes them over the new block.
    delete m_loaded;
    m_loaded = Snapshot(FindPortBlock());
    return false;
}

void zemSerialPortSetupPage::AddTypeChoice(const char* text, uint32_t tag, zemCommsBlock* portBlock)
{
    zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr;
    auto* own = setup ? dynamic_cast<zemCommsBlock*>(setup->CreateBlock(tag)) : nullptr;
    if (!own)
        return;
    own->SetPort(uint8_t(m_port));
    // Defaults come before the copy so that the port's own values win. On a port set up as a
    // slave, the slave entry shows its settings while the master entry starts from defaults.
    own->SetDefaults();
    const bool portsType = portBlock && IsSameTag(portBlock->GetType(), tag);
    if (portsType)
        own->CopyFrom(portBlock);
    // The choice stores the block as an untyped pointer and does not own it; m_working does. It is
    // read back as zemCommsBlock, the same type that goes in here.
    const int item = m_type->Append(zemTranslate(text), own);
    m_working.push_back(own);
    if (portsType)
        m_type->SetSelection(item);
}

void zemSerialPortSetupPage::Extract()
{
    if (!m_type)
        return;
    CloseConfigurationPage(false);
    ForgetBlocks();
    zemCommsBlock* portBlock = FindPortBlock();
    m_loaded = Snapshot(portBlock);
    m_type->Clear();
    // The cast selects the untyped-pointer overload, as a bare nullptr would be ambiguous. "None"
    // stays selected unless AddTypeChoice finds the port's type.
    m_type->Append(zemTranslate("None"), static_cast<void*>(nullptr));
    m_type->SetSelection(0);
    // The meter port only drives a meter: no slave on it.
    if (m_port != 0)
        AddTypeChoice("Modbus Slave", kSlave, portBlock);
    AddTypeChoice("Modbus Master", kMaster, portBlock);
    zemFitChoiceToItems(m_type);
    Layout();
    // Setting the selection in code sends no event, so the handler is called directly to build the
    // page. The snapshot was just taken from the port's block, so FollowNewRead finds no change
    // and does not come back here.
    wxCommandEvent event(wxEVT_COMBOBOX, ID_TYPE);
    OnTypeSelected(event);
}

void zemSerialPortSetupPage::CloseConfigurationPage(bool save)
{
    if (!m_config)
        return;
    if (save)
        m_config->SaveSettings();
    zemValidatedPage* config = m_config;
    // Cleared before the window is destroyed, so nothing reached from there can use the old page.
    m_config = nullptr;
    auto* window = dynamic_cast<wxWindow*>(config);
    // The configuration page is the grid's last row; a stretch takes its place.
    if (window && m_grid && m_grid->Detach(window))
        m_grid->AddStretchSpacer();
    if (window)
        window->Destroy();
    else
        delete config;
}

void zemSerialPortSetupPage::OnTypeSelected(wxCommandEvent&)
{
    wxWindowUpdateLocker frozen(this);
    // The user's choice stands over the page loaded again.
    const wxString chosen = m_type->GetStringSelection();
    if (FollowNewRead())
        m_type->SetStringSelection(chosen);
    // Saves into the block of the type being left, so its entries are there again if the user
    // switches back.
    CloseConfigurationPage(!IsReadOnly());
    const int selection = m_type->GetSelection();
    m_current =
        selection == wxNOT_FOUND ? nullptr : static_cast<zemCommsBlock*>(m_type->GetClientData(unsigned(selection)));
    if (m_current)
    {
        m_config = m_current->CreatePage(this);
        // A protocol without a page of its own leaves the space empty.
        if (auto* window = dynamic_cast<wxWindow*>(m_config))
        {
            m_config->LoadSettings();
            // Removes the stretch left in row 1, so the page takes that row instead of landing in
            // a third one.
            if (m_grid->GetItemCount() > 1)
                m_grid->Remove(1);
            m_grid->Add(window, 1, wxEXPAND);
        }
    }
    DoLayout();
}

bool zemSerialPortSetupPage::Validate()
{
    // May replace m_config, so the page is tested only afterwards. "None" has no page and is
    // valid.
    FollowNewRead();
    return !m_config || m_config->Validate();
}

void zemSerialPortSetupPage::Store()
{
    if (IsReadOnly() || !m_type)
        return;
    // Runs before the selection is read, since a reload can change both the page and the
    // selection.
    FollowNewRead();
    if (m_config)
        m_config->SaveSettings();
    const int selection = m_type->GetSelection();
    CommitSelection(selection == wxNOT_FOUND ? nullptr
                                             : static_cast<zemCommsBlock*>(m_type->GetClientData(unsigned(selection))));
}

void zemSerialPortSetupPage::CommitSelection(zemCommsBlock* chosen)
{
    zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr;
    if (!setup)
        return;
    zemCommsBlock* portBlock = FindPortBlock();
    if (!chosen)
    {
        if (portBlock)
        {
            setup->RemoveBlock(portBlock);
            // The setup no longer holds this block, so the page keeps it until ForgetBlocks
            // deletes it.
            m_released.push_back(portBlock);
        }
    }
    else if (portBlock && IsSameTag(portBlock->GetType(), chosen->GetType()))
        // The port keeps its block, and with it its slot and the CRC it was read with.
        portBlock->CopyFrom(chosen);
    else
    {
        // A copy goes into the setup because the chosen block belongs to m_working and will be
        // deleted with it.
        auto* copy = dynamic_cast<zemCommsBlock*>(setup->CreateBlock(chosen->GetType()));
        if (!copy)
            return;
        copy->CopyFrom(chosen);
        if (portBlock)
        {
            setup->ReplaceBlock(portBlock, copy);
            copy->SetSetupData(setup);
            m_released.push_back(portBlock);
        }
        else if (!setup->AddBlock(copy))
        {
            // The setup is full: the port stays as it was.
            delete copy;
            // Leaves the snapshot alone too, as the port's block has not changed.
            return;
        }
    }
    // Without a fresh snapshot, the next FollowNewRead would take this page's own store for a new
    // read.
    delete m_loaded;
    m_loaded = Snapshot(FindPortBlock());
}

void zemSerialPortSetupPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report)
        return;
    // Prints what the setup holds, not entries still waiting to be stored.
    if (zemCommsBlock* block = FindPortBlock())
    {
        block->Print(*report, 0);
        return;
    }
    report->BeginTable(*wxWHITE, 0);
    report->BeginRow(*wxWHITE);
    report->BeginCell(*wxWHITE, 3);
    report->BeginStyle(zemRS_Bold);
    // Ports count from 0 inside and from 1 on paper: m_port 0 prints as "Port 1".
    report->AddText(wxString::Format(zemTranslate("Port %d: %s"), m_port + 1, zemTranslate("Not Configured")));
    report->EndStyle(zemRS_Bold);
    report->EndCell();
    report->EndRow();
    report->EndTable();
}
