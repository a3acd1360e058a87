/*
 * Fills and checks the form for one saved network connection. The version list depends on the
 * selected unit type, so a change of type, by the user or by SelectUnitType, rebuilds it through
 * FillVersions. The dialog owns the version records that the combo box points to and frees them at
 * a rebuild and at destruction. Validate copies the fields into the accepted values once the last
 * check has passed, and GetValues hands those out as a record, so it belongs after a successful
 * Validate.
 */
#include "comms/zemNewNetworkConnDlg.h"

#include <cerrno>
#include <cstdlib>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/plugin/zemUnitType.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "comms/zemEthernetConnectionMethod.h"
#include "comms/zemUnitManager.h"

namespace
{
// Entries such as "No Versions Available" carry no data.
void* EntryData(wxComboBox* choice, int index)
{
    // An index of -1 (nothing selected) gives null, and so does a list whose entries were added
    // without data: GetClientData may be asked only when the control holds untyped data.
    if (index < 0 || unsigned(index) >= choice->GetCount() || !choice->HasClientUntypedData())
        return nullptr;
    return choice->GetClientData(unsigned(index));
}
} // namespace

zemNewNetworkConnDlg::zemNewNetworkConnDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, zemTranslate("New Network Connection..."))
{
    wxFlexGridSizer* outer = new wxFlexGridSizer(1, 5, 5);
    outer->AddGrowableCol(0);
    outer->AddGrowableRow(0);

    wxFlexGridSizer* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(0);
    grid->AddGrowableCol(1);
    const wxSize fieldSize(200, -1);
    m_nameField = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, fieldSize);
    m_addressField = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, fieldSize);
    m_portField = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, fieldSize);
    m_unitTypeChoice =
        new wxComboBox(this, ID_UNIT_TYPE, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    m_versionChoice =
        new wxComboBox(this, ID_VERSION, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    const struct
    {
        const char* label;
        wxWindow* control;
    } rows[] = {{"Name:", m_nameField},
                {"IP Address:", m_addressField},
                {"Port:", m_portField},
                {"Unit Type:", m_unitTypeChoice},
                {"Version Number:", m_versionChoice}};
    for (const auto& row : rows)
    {
        grid->Add(
            new wxStaticText(this, wxID_ANY, zemTranslate(row.label), wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT),
            0, wxEXPAND); // the text itself is right-aligned
        grid->Add(row.control, 0, wxEXPAND);
    }
    outer->Add(grid, 1, wxEXPAND | wxALL, 10);
    outer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(outer);

    // Types registered twice under different class names show once.
    for (zemUnitType* unitType : zemUnitManager::GetUnitTypes())
    {
        // Name and product id together identify a type here. The entries compared carry a type
        // pointer, because the placeholder without data is appended only after this loop; so other
        // is used without a null check.
        bool seen = false;
        for (unsigned i = 0; i < m_unitTypeChoice->GetCount() && !seen; ++i)
        {
            const zemUnitType* other = static_cast<zemUnitType*>(EntryData(m_unitTypeChoice, int(i)));
            seen = other->GetName() == unitType->GetName() && other->GetProductId() == unitType->GetProductId();
        }
        if (!seen)
            m_unitTypeChoice->Append(unitType->GetName(), unitType);
    }
    if (m_unitTypeChoice->GetCount() == 0)
    {
        // This entry has no client data, so EntryData returns null for it: FillVersions then shows
        // its own placeholder and Validate refuses the form.
        m_unitTypeChoice->Append(zemTranslate("No unit types available!"));
        m_unitTypeChoice->Disable();
    }
    m_unitTypeChoice->SetSelection(0);
    FillVersions();

    // Bound to the unit type's id because the version box sends the same event; without the id,
    // picking a version would rebuild the list and jump back to its first entry.
    Bind(wxEVT_COMBOBOX, &zemNewNetworkConnDlg::OnUnitTypeChanged, this, ID_UNIT_TYPE);
}

zemNewNetworkConnDlg::~zemNewNetworkConnDlg()
{
    FreeVersions();
}

void zemNewNetworkConnDlg::FreeVersions()
{
    for (zemUnitVersion* record : m_versions)
        delete record;
    m_versions.clear();
}

void zemNewNetworkConnDlg::SetName(const wxString& text)
{
    if (m_nameField)
        m_nameField->SetValue(text);
}

void zemNewNetworkConnDlg::SetAddress(const wxString& text)
{
    m_addressField->SetValue(text);
}

void zemNewNetworkConnDlg::SetPort(uint16_t port)
{
    m_portField->SetValue(wxString::Format("%u", unsigned(port)));
}

// Falls back to the first entry when no type has this product id. SetSelection sends no
// wxEVT_COMBOBOX, so FillVersions is called directly. That resets the version to the first one, so
// call SelectVersion after this method, not before.
void zemNewNetworkConnDlg::SelectUnitType(uint16_t typeId)
{
    if (m_unitTypeChoice->GetCount() > 0)
        m_unitTypeChoice->SetSelection(0);
    for (unsigned i = 0; i < m_unitTypeChoice->GetCount(); ++i)
    {
        const zemUnitType* unitType = static_cast<zemUnitType*>(EntryData(m_unitTypeChoice, int(i)));
        if (unitType && unitType->GetProductId() == typeId)
        {
            m_unitTypeChoice->SetSelection(int(i));
            break;
        }
    }
    FillVersions();
}

// Searches the versions of the unit type selected now. Without a match the selection stays as it
// was.
void zemNewNetworkConnDlg::SelectVersion(const zemVersionNumber& version)
{
    for (unsigned i = 0; i < m_versionChoice->GetCount(); ++i)
    {
        const zemUnitVersion* record = static_cast<zemUnitVersion*>(EntryData(m_versionChoice, int(i)));
        if (record && record->version == version)
        {
            m_versionChoice->SetSelection(int(i));
            return;
        }
    }
}

void zemNewNetworkConnDlg::OnUnitTypeChanged(wxCommandEvent&)
{
    FillVersions();
}

void zemNewNetworkConnDlg::FillVersions()
{
    // The entries point to the records in m_versions, so the box is emptied before the records are
    // deleted.
    m_versionChoice->Clear();
    FreeVersions();
    const int selection = m_unitTypeChoice->GetSelection();
    const zemUnitType* selected = static_cast<zemUnitType*>(EntryData(m_unitTypeChoice, selection));
    if (selected)
    {
        // Types with the same name and product id share one entry in the type list, so the
        // versions of each of them are gathered, not just those of the type the entry points to.
        // Two such types with 2 and 3 versions give 5 entries. FreeVersions deletes the records
        // later.
        for (zemUnitType* unitType : zemUnitManager::GetUnitTypes())
        {
            if (unitType->GetName() != selected->GetName() || unitType->GetProductId() != selected->GetProductId())
                continue;
            wxArrayPtrVoid records;
            unitType->ListVersions(records);
            for (void* record : records)
                m_versions.push_back(static_cast<zemUnitVersion*>(record));
        }
    }
    if (m_versions.empty())
    {
        m_versionChoice->Append(zemTranslate("No Versions Available"));
        m_versionChoice->SetSelection(0);
        m_versionChoice->Disable();
        return;
    }
    for (zemUnitVersion* record : m_versions)
        m_versionChoice->Append(record->name, record);
    m_versionChoice->SetSelection(0);
    m_versionChoice->Enable();
}

bool zemNewNetworkConnDlg::ParsePort(const wxString& text, uint16_t& port)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    const char* start = bytes.data();
    if (!start || !*start)
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would make a
    // good number look bad.
    errno = 0;
    const long value = std::strtol(start, &end, 10);
    // The number must reach the end of the text: "80a" and "80 " are refused, while " +80" gives
    // 80. 65535 passes and 65536 does not. On failure port stays unchanged.
    if (errno != 0 || end == start || *end != '\0' || value < 0 || value > 65535)
        return false;
    port = uint16_t(value);
    return true;
}

bool zemNewNetworkConnDlg::Validate()
{
    if (!wxDialog::Validate())
        return false;
    auto refuse = [this](const char* message) {
        zemMessageBox(zemTranslate(message), wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
        return false;
    };
    if (m_nameField->GetValue().empty())
        return refuse("Please enter a unit name!");
    if (m_addressField->GetValue().empty())
        return refuse("Please enter an ip address!");
    zemUnitType* unitType = static_cast<zemUnitType*>(EntryData(m_unitTypeChoice, m_unitTypeChoice->GetSelection()));
    if (!unitType)
        return refuse("Please select a unit type!");
    const zemUnitVersion* record =
        static_cast<zemUnitVersion*>(EntryData(m_versionChoice, m_versionChoice->GetSelection()));
    if (!record)
        return refuse("Please select a version!");
    uint16_t port = 0;
    if (!ParsePort(m_portField->GetValue(), port))
        return refuse("Please enter a valid port!");

    // Reached after the last check, so a refused form leaves the previously accepted values whole.
    m_unitType = unitType;
    m_version = record->version;
    m_address = m_addressField->GetValue();
    m_name = m_nameField->GetValue();
    m_port = port;
    return true;
}

void zemNewNetworkConnDlg::GetValues(zemNetworkConnection& record) const
{
    record.name = m_name;
    record.address = m_address;
    record.unitTypeId = m_unitType ? m_unitType->GetProductId() : 0;
    record.version = m_version.GetValue();
    record.port = m_port;
}
