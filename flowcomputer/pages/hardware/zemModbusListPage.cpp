/*
 * Builds the page on which a Modbus slave's register map is edited, with three source trees beside
 * the list that takes rows from them. The list works on copies: loading fills it from the map, and
 * edits stay in it until SaveSettings replaces the map's records. Import runs the other way round,
 * reading the file into the map first and then reloading the list. Export saves first and then
 * writes the map, except on a read-only page, where a temporary map carries the rows.
 */
#include "pages/hardware/zemModbusListPage.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemSaveDialog.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "pages/hardware/zemModbusList.h"
#include "setup/zemModbusSlaveBase.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/idwidgets/zemLogTree.h"
#include "ui/statusbits/zemStatusBitTree.h"
#include "unit/zemFlowComputer.h"

namespace
{
const char kWildcard[] = "Modbus Slave (*.mbsl)|*.mbsl|All Files (*.*)|*.*";
// The ids flagged for Modbus register maps; option bit 1 adds the null id.
constexpr uint64_t kModbusIds = 0x20000;
constexpr uint32_t kNullEntry = 0x2;
} // namespace

// The trees and the list refer to each other, so all of them are created before any are linked.
// Export stays enabled on a read-only page, because ExportFile has a path that stores nothing.
zemModbusListPage::zemModbusListPage(wxWindow* parent, zemFlowComputer* unit, zemModbusSlaveBase* map, bool readOnly)
    : zemAutoLayoutWnd(parent, wxID_ANY), m_map(map), m_readOnly(readOnly)
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    wxButton* import = new wxButton(this, ID_IMPORT, zemTranslate("Import from file"));
    wxButton* exportButton = new wxButton(this, ID_EXPORT, zemTranslate("Export to file"));
    wxButton* clear = new wxButton(this, ID_CLEAR, zemTranslate("Clear"));
    buttons->Add(import);
    buttons->Add(exportButton);
    buttons->Add(clear);
    import->Enable(!readOnly);
    clear->Enable(!readOnly);

    // Sized from the start: GTK refuses to lay a notebook out in no room.
    auto* trees = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxSize(300, 240), wxNB_BOTTOM);
    trees->SetMinSize(wxSize(300, 240));
    m_idTree = new zemIDTree(trees, wxID_ANY, wxDefaultPosition, wxDefaultSize, zemIDTree::PAGE_STYLE);
    m_logTree =
        new zemLogTree(unit, trees, wxID_ANY, false, false, true, true, true, wxDefaultPosition, wxDefaultSize, 0xC009);
    m_statusTree = new zemStatusBitTree(trees, wxID_ANY, wxDefaultPosition, wxDefaultSize, 9);
    trees->AddPage(m_idTree, zemTranslate("Variables"));
    trees->AddPage(m_logTree, zemTranslate("Log Data"));
    trees->AddPage(m_statusTree, zemTranslate("Status Bits"));

    m_list = new zemModbusList(unit, this);
    m_list->SetReadOnly(readOnly);

    m_idTree->SetUnit(unit);
    m_idTree->SetDropTarget(m_list);
    // The id tree and the log tree each get a receiver object of their own, so the list can tell
    // which tree sent the ids. Status bits need no such object, since the list itself is their
    // receiver.
    m_idTree->AddReciever(zemTranslate("Modbus list"), m_list->GetIdTreeReceiver(), false, ~uint64_t(0), 0);
    m_idTree->EnableDrag(true);
    m_idTree->SetSingleSelection(true);
    m_logTree->SetDropTarget(m_list);
    m_logTree->AddReciever(zemTranslate("Modbus list"), m_list->GetLogTreeReceiver(), false, ~uint64_t(0), 0);
    m_statusTree->EnableDrag();
    m_statusTree->SetDropTarget(m_list);
    m_statusTree->AddReciever(zemTranslate("Modbus list"), m_list, false, ~uint64_t(0), 0);
    m_statusTree->SetUnit(unit);
    m_statusTree->BuildGroups();
    m_list->SetIdTree(m_idTree);
    m_list->SetLogTree(m_logTree);
    m_list->SetStatusTree(m_statusTree);
    // Without a unit or its id manager the page still opens, and this tree is just not filled.
    if (unit && unit->GetIdManager())
        m_idTree->Fill(*unit->GetIdManager(), kModbusIds, 0, kNullEntry);

    // Two columns, of which only the second grows: extra width goes to the list, while extra
    // height goes to both.
    auto* area = new wxFlexGridSizer(2, 5, 5);
    area->AddGrowableCol(1);
    area->AddGrowableRow(0);
    area->Add(trees, 1, wxEXPAND);
    area->Add(m_list, 1, wxEXPAND);
    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(buttons);
    page->AddSpacer(5);
    page->Add(area, 1, wxEXPAND);
    SetSizer(page);

    Bind(wxEVT_BUTTON, &zemModbusListPage::OnExport, this, ID_EXPORT);
    Bind(wxEVT_BUTTON, &zemModbusListPage::OnImport, this, ID_IMPORT);
    Bind(wxEVT_BUTTON, &zemModbusListPage::OnClear, this, ID_CLEAR);
}

// With no map the list keeps the rows it has.
void zemModbusListPage::LoadSettings()
{
    if (zemModbusSlaveBase* map = Map())
        m_list->SetEntries(map->GetRecords());
}

void zemModbusListPage::SaveSettings()
{
    zemModbusSlaveBase* map = Map();
    if (!map || m_readOnly)
        return;
    // The records are plain pointers, so the assignment below replaces them without freeing any;
    // the old ones have to go first. GetEntries hands over new copies, which belong to the map
    // from then on.
    map->DeleteRecords();
    map->GetRecords() = m_list->GetEntries();
}

bool zemModbusListPage::Validate()
{
    return m_list->Validate();
}

// A successful import changes the map at once, without waiting for SaveSettings, and replaces
// unsaved edits in the list. On failure the list isn't reloaded and keeps its rows.
bool zemModbusListPage::ImportFile(const wxString& path)
{
    zemModbusSlaveBase* map = Map();
    if (!map || m_readOnly)
        return false;
    zemModbusSlaveBase::ImportStatus status;
    if (!map->ImportCsv(path, &status))
    {
        // A damaged file has had its message from the reader.
        if (status.outcome == zemModbusSlaveBase::ImportStatus::CANNOT_OPEN)
            zemMessageBox(zemTranslate("Error opening file!"), wxMessageBoxCaptionStr, wxOK, this);
        return false;
    }
    LoadSettings();
    return true;
}

bool zemModbusListPage::ExportFile(const wxString& path)
{
    zemModbusSlaveBase* map = Map();
    if (!map)
        return false;
    // Exporting also stores the list's edits in the map, so the file matches the rows on screen.
    // On a read-only page this call returns without storing.
    SaveSettings();
    if (m_readOnly)
    {
        // Nothing is stored from a read-only page: the file gets the list's rows.
        struct Copy : zemModbusSlaveBase
        {
            // Only the setup data and the slave id come from the real map; the records are the
            // copy's own, so filling them leaves the real map untouched.
            explicit Copy(zemModbusSlaveBase& from) : m_from(from) {}
            zemSetupData* GetSetupData() override { return m_from.GetSetupData(); }
            uint8_t GetSlaveId() override { return m_from.GetSlaveId(); }
            zemModbusSlaveBase& m_from;
        } copy(*map);
        copy.GetRecords() = m_list->GetEntries();
        return copy.ExportCsv(path);
    }
    return map->ExportCsv(path);
}

void zemModbusListPage::Clear()
{
    // Only the list is emptied. The map keeps its records until the next save or export.
    if (!m_readOnly)
        m_list->SetEntries({});
}

void zemModbusListPage::OnImport(wxCommandEvent&)
{
    if (m_readOnly)
        return;
    wxFileDialog dialog(this, zemTranslate("Import from file..."), wxString(), wxString(), kWildcard,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK)
        ImportFile(dialog.GetPath());
}

void zemModbusListPage::OnExport(wxCommandEvent&)
{
    // ExportFile doesn't validate, so the check is made here, before a file name is asked for.
    if (!Validate())
        return;
    // The filter index follows the order in kWildcard: 0 is the *.mbsl entry and 1 is all files,
    // so ExportPath gets true only for the first.
    const wxString path = zemAskSaveTarget(
        this, zemTranslate("Export to file..."), kWildcard, wxString(),
        [](const wxString& typed, int filterIndex) { return zemModbusSlaveBase::ExportPath(typed, filterIndex == 0); });
    if (!path.empty())
        ExportFile(path);
}

void zemModbusListPage::OnClear(wxCommandEvent&)
{
    Clear();
}
