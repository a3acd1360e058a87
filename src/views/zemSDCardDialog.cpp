/*
 * Lets the user choose between an SD card and a backup file as data source, along with a reference
 * config file, the kinds of data to show and an optional backup to write. Free functions probe the
 * drives, build the list rows, describe a backup and shorten paths, so they work without the
 * dialog. The handlers keep full paths and flags in members while the fields show shortened paths.
 * OnOK copies the remaining controls into members, checks the source and offers the result of
 * GetOptions to the accept callback before closing.
 */
#include "views/zemSDCardDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/plugin/zemVersionNumber.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemSaveDialog.h"
#include "common/zemCommon.h"
#include "host/zemSDBackup.h"
#include "host/zemWin32Drive.h"

namespace
{
const char* const kBackupFilter = "SD Backup File (*.T36_SDBK)|*.T36_SDBK|All Files (*.*)|*.*";
const int kBorder = 10;

// Shared by every dialog of this class. While it is empty, ChooseFile opens the usual file
// dialogs.
zemSDCardDialog::FileChooser g_chooser;

// A disabled field that shows a path and the "..." button that chooses it.
wxSizer* PathRow(wxWindow* parent, wxTextCtrl*& field, wxButton*& button, int id)
{
    // The field and button are handed back through the reference parameters; the parent window
    // owns both, and the caller adds the returned row to a sizer.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    field = new wxTextCtrl(parent, wxID_ANY, wxString());
    field->Disable();
    button = new wxButton(parent, id, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    row->Add(field, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row->Add(button, 0, wxALIGN_CENTER_VERTICAL);
    return row;
}
} // namespace

// Returns one entry per drive in the order given, including drives that could not be read. Only a
// failed Open that reports a refusal adds a name to refused; a failed read just leaves the entry
// unreadable. The drives are closed again but not released, which stays with the caller.
std::vector<zemSDCardEntry> zemProbeCards(const std::vector<zemWin32Drive*>& drives, std::vector<wxString>& refused)
{
    std::vector<zemSDCardEntry> entries;
    for (zemWin32Drive* drive : drives)
    {
        zemSDCardEntry entry;
        entry.rootPath = drive->GetName();
        if (drive->Open())
        {
            unsigned char bytes[4] = {};
            if (drive->Read(0, sizeof bytes, bytes))
            {
                // The card holds its firmware version big-endian.
                entry.firmware =
                    uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
                const zemVersionNumber version(entry.firmware);
                entry.versionText = wxString::Format("%d.%d.x.x", (int)version.GetMajor(), (int)version.GetMinor());
                // The division comes before the narrowing cast, so a size of 4 GB or more is not
                // cut to 32 bits. For 2147483648 the division gives 2097152 and the shift gives
                // 2048, shown as "(2048MB)".
                entry.sizeText = wxString::Format("(%uMB)", (uint32_t)(drive->GetSize() / 1024) >> 10);
                entry.readable = true;
            }
            // Runs after every successful Open, whether or not the read worked.
            drive->Close();
        }
        else if (drive->WasRefused())
            refused.push_back(entry.rootPath);
        entries.push_back(entry);
    }
    return entries;
}

// Besides building the texts, this writes each entry's list row back into the entry, so that a
// selection can be matched to its card. If the second of three entries is unreadable, the rows
// become 0, -1 and 1. Refusal rows are added after the cards, which keeps those numbers valid.
wxArrayString zemCardListRows(std::vector<zemSDCardEntry>& entries, const std::vector<wxString>& refused)
{
    wxArrayString rows;
    for (zemSDCardEntry& entry : entries)
    {
        entry.row = -1;
        if (!entry.readable)
            continue;
        entry.row = (int)rows.size();
        rows.Add(wxString::Format(zemTranslate("%s ..T36 SD Card.. FW:%s  Size:%s"), entry.rootPath, entry.versionText,
                                  entry.sizeText));
    }
    // A card this user may not read is there all the same: saying none was
    // found would send the user looking for a fault in the reader.
    for (const wxString& name : refused)
        rows.Add(wxString::Format(zemTranslate("%s: access denied"), name));
    // The list is never left empty. This message row has no entry behind it.
    if (rows.empty())
        rows.Add(zemTranslate("No compatible cards found."));
    return rows;
}

// The usable flag is set only when a firmware version was read. A backup without reference data is
// still usable and merely gets the hint in the second line.
zemBackupInfo zemDescribeBackup(const wxString& path)
{
    zemBackupInfo info;
    if (path.empty())
    {
        info.first = zemTranslate("No backup file selected.");
        return info;
    }
    zemVersionNumber version;
    bool reference = false;
    switch (zemReadBackupVersion(path, version, reference))
    {
    case ZEM_BACKUP_CANNOT_OPEN:
        info.first = zemTranslate("Error, failed to open SD backup file.");
        break;
    // The file opened: the text says what it holds instead of a backup.
    case ZEM_BACKUP_NOT_AN_ARCHIVE:
        info.first = zemTranslate("Error, the file is not an SD backup file.");
        break;
    case ZEM_BACKUP_NO_VERSION:
        info.first = zemTranslate("Error, failed to read file info: the file holds no firmware version.");
        break;
    case ZEM_BACKUP_DAMAGED:
        info.first = zemTranslate("Error, failed to read file info: the file is damaged.");
        break;
    case ZEM_BACKUP_VERSION_OK:
        info.usable = true;
        // The translated text is a temporary that lives until the end of this statement, so the
        // wide pointer taken from it stays valid while Format reads it.
        info.first = wxString::Format(
            "V%s - %ls", version.Format(),
            zemTranslate(reference ? "Reference config data found in backup file." : "Reference data NOT found.")
                .wc_str());
        if (!reference)
            info.second = zemTranslate("Select a reference config file to access all the data in the file.");
        break;
    }
    return info;
}

// Drops characters from the front, since the end of a path with the file name tells the user more.
// The measure function must return the same unit as width. At 10 units a character and a width of
// 200, a 30-character path is measured at 30, 26, 22 and 18 characters; 18 fits, four more are
// removed, and the dots plus 14 characters take 170.
wxString zemFitPath(const wxString& path, int width, const std::function<int(const wxString&)>& measure)
{
    if (measure(path) <= width)
        return path;
    wxString rest = path;
    int measured = 0;
    do
    {
        // Gives up on a very narrow field and returns the whole path. It also means that at least
        // six characters remain after each cut.
        if (rest.length() < 10)
            return path;
        measured = measure(rest);
        rest.erase(0, 4);
    } while (measured > width);
    // Four characters shorter than the first tail that fits: room for the dots.
    return "..." + rest;
}

void zemSDCardDialog::SetFileChooser(FileChooser chooser)
{
    // Takes effect for the next file choice in any dialog; an empty function brings the usual file
    // dialogs back.
    g_chooser = std::move(chooser);
}

zemSDCardDialog::zemSDCardDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, zemTranslate("Read SD Card Data Options"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto line = [this, top] { top->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder); };

    top->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Select data source:")), 0, wxLEFT | wxRIGHT | wxTOP,
             kBorder);
    wxArrayString sources;
    sources.Add(zemTranslate("Read data from SD Card"));
    sources.Add(zemTranslate("Read data from backup file"));
    m_source = new wxChoice(this, ID_SOURCE, wxDefaultPosition, wxDefaultSize, sources);
    // Selecting from code sends no choice event, so OnSourceChanged does not run. The starting
    // state is therefore built by hand: card panel visible, backup panel hidden.
    m_source->SetSelection(0);
    top->Add(m_source, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);

    m_cardPanel = new wxPanel(this);
    auto* card = new wxBoxSizer(wxVERTICAL);
    card->Add(new wxStaticText(m_cardPanel, wxID_ANY, zemTranslate("Select SD Card drive:")), 0, wxBOTTOM, 4);
    m_cards = new wxListBox(m_cardPanel, wxID_ANY, wxDefaultPosition, wxSize(350, 80), 0, nullptr,
                            wxLB_SINGLE | wxLB_HSCROLL);
    card->Add(m_cards, 0, wxEXPAND);
    m_refusedLabel = new wxStaticText(m_cardPanel, wxID_ANY, wxString());
    m_refusedLabel->Hide();
    card->Add(m_refusedLabel, 0, wxEXPAND | wxTOP, 4);
    card->Add(new wxButton(m_cardPanel, ID_REFRESH, zemTranslate("Refresh")), 0, wxTOP, 4);
    m_cardPanel->SetSizer(card);
    top->Add(m_cardPanel, 0, wxEXPAND | wxALL, kBorder);

    m_backupPanel = new wxPanel(this);
    auto* backup = new wxBoxSizer(wxVERTICAL);
    backup->Add(new wxStaticText(m_backupPanel, wxID_ANY, zemTranslate("Select SD Card file:")), 0, wxBOTTOM, 4);
    wxButton* backupButton = nullptr;
    backup->Add(PathRow(m_backupPanel, m_backupField, backupButton, ID_BACKUP_FILE), 0, wxEXPAND);
    m_info1 = new wxStaticText(m_backupPanel, wxID_ANY, wxString());
    m_info2 = new wxStaticText(m_backupPanel, wxID_ANY, wxString());
    for (wxStaticText* info : {m_info1, m_info2})
    {
        info->Hide();
        backup->Add(info, 0, wxEXPAND | wxTOP, 4);
    }
    m_backupPanel->SetSizer(backup);
    m_backupPanel->Hide();
    top->Add(m_backupPanel, 0, wxEXPAND | wxALL, kBorder);
    line();

    top->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Select reference config file:")), 0,
             wxLEFT | wxRIGHT | wxTOP, kBorder);
    wxButton* referenceButton = nullptr;
    top->Add(PathRow(this, m_referenceField, referenceButton, ID_REFERENCE_FILE), 0,
             wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
    top->Add(new wxStaticText(
                 this, wxID_ANY,
                 zemTranslate("If no reference config file is available, then it can be retrieved from the\nsame "
                              "VELTRANOX Diagnostics board that the SD card was used in.\nWithout a reference config "
                              "file, RW Buffers will not be displayed\nand any Custom ID references will fail to "
                              "display correctly.\n(If no reference config file is available you can still save all "
                              "the\nSD card data to a backup file which can be loaded at another time).")),
             0, wxALL, kBorder);
    line();

    top->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Select SD Card data to display:")), 0,
             wxLEFT | wxRIGHT | wxTOP, kBorder);
    auto* kinds = new wxGridSizer(3, 4, 10);
    // The order of these labels fixes the meaning of the indexes in m_kinds and m_show. GetOptions
    // reads them by number, so a change here must be made there as well.
    const char* const labels[5] = {"Audit Log", "Power Log", "Log Data", "RW Buffers", "Alarm details"};
    for (int i = 0; i < 5; ++i)
    {
        m_kinds[i] = new wxCheckBox(this, wxID_ANY, zemTranslate(labels[i]));
        m_kinds[i]->SetValue(true);
        kinds->Add(m_kinds[i], 0, wxALIGN_CENTER_VERTICAL);
    }
    top->Add(kinds, 0, wxEXPAND | wxALL, kBorder);
    line();

    m_save = new wxCheckBox(this, ID_SAVE_BACKUP, zemTranslate("Save all SD Card data to backup file"));
    top->Add(m_save, 0, wxLEFT | wxRIGHT | wxTOP, kBorder);
    top->Add(PathRow(this, m_outputField, m_outputButton, ID_BACKUP_OUTPUT), 0, wxEXPAND | wxALL, kBorder);
    // Matches the unticked save box; OnSaveBackupToggled enables the button.
    m_outputButton->Disable();
    line();

    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, kBorder);
    SetSizerAndFit(top);

    Bind(wxEVT_CHOICE, &zemSDCardDialog::OnSourceChanged, this, ID_SOURCE);
    Bind(wxEVT_BUTTON, &zemSDCardDialog::LoadBackupFile, this, ID_BACKUP_FILE);
    Bind(wxEVT_BUTTON, &zemSDCardDialog::OnChooseReferenceFile, this, ID_REFERENCE_FILE);
    Bind(wxEVT_BUTTON, &zemSDCardDialog::OnChooseBackupOutput, this, ID_BACKUP_OUTPUT);
    Bind(wxEVT_CHECKBOX, &zemSDCardDialog::OnSaveBackupToggled, this, ID_SAVE_BACKUP);
    Bind(wxEVT_BUTTON, &zemSDCardDialog::OnRefresh, this, ID_REFRESH);
    // This handler does not skip the event, so the default OK handling stays out and the dialog
    // closes only when OnOK decides to.
    Bind(wxEVT_BUTTON, &zemSDCardDialog::OnOK, this, wxID_OK);

    // Has to come after SetSizerAndFit, because it refits the dialog through its sizer.
    RefreshCardList();
}

void zemSDCardDialog::RefreshCardList()
{
    m_cards->Clear();
    std::vector<zemWin32Drive*> drives = zemWin32Drive::GetRemovableDrives();
    std::vector<wxString> refused;
    m_entries = zemProbeCards(drives, refused);
    // The drives are needed only for probing. The list and OnOK work from the values copied into
    // m_entries.
    zemReleaseDrives(drives);
    // Building the rows also fills in the row of each entry. Setting a new list drops the old
    // selection, so the user has to pick a card again after a refresh.
    m_cards->Set(zemCardListRows(m_entries, refused));

    wxString names;
    // Joins the names with commas, so two refused drives E: and F: give "E:, F:".
    for (const wxString& name : refused)
        names += (names.empty() ? "" : ", ") + name;
    m_refusedLabel->SetLabel(refused.empty() ? wxString() : zemDriveRefusedText(names));
    // Wrap works on the current label text, so it must follow SetLabel. The width equals that of
    // the card list.
    m_refusedLabel->Wrap(350);
    m_refusedLabel->Show(!refused.empty());
    GetSizer()->Fit(this);
}

// Reads members, not controls. The source, the selected row and the data kinds are brought up to
// date only by OnOK, whereas the paths and the save flag follow the user's actions at once.
zemSDCardOptions zemSDCardDialog::GetOptions() const
{
    zemSDCardOptions options;
    options.fromCard = m_fromCard;
    options.selectedRow = m_selectedRow;
    options.cards = m_entries;
    options.backupToRead = m_backupPath;
    options.referenceSetup = m_referencePath;
    options.saveBackup = m_saveBackup;
    options.backupToWrite = m_outputPath;
    options.auditLog = m_show[0];
    options.powerLog = m_show[1];
    options.logData = m_show[2];
    options.rwBuffers = m_show[3];
    options.alarmDetails = m_show[4];
    return options;
}

// The path goes in as the current choice and comes out as the new one. It may be changed or
// emptied even when the result is false, which is why the handlers pass a local copy and store it
// only on success.
bool zemSDCardDialog::ChooseFile(const wxString& caption, const wxString& filter, long style, wxString& path)
{
    const bool save = (style & wxFD_SAVE) != 0;
    if (g_chooser)
    {
        if (!g_chooser(this, caption, filter, style, path))
            return false;
        // A chooser supplies only a name, so for saving the name still passes through
        // zemSaveTargetFor. An empty result counts as a cancel.
        if (save)
            path = zemSaveTargetFor(this, path);
        return !path.empty();
    }
    if (save)
    {
        path = zemAskSaveTarget(this, caption, filter, path);
        return !path.empty();
    }
    wxFileDialog dialog(this, caption, wxString(), path, filter, style);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetPath();
    return true;
}

void zemSDCardDialog::FitPathToControl(wxTextCtrl* field, const wxString& path)
{
    // Only the displayed text is shortened, measured in the field's own font; the full path must
    // be kept elsewhere. ChangeValue sets it without sending a text event.
    const int width = field->GetClientSize().x;
    field->ChangeValue(zemFitPath(path, width, [field](const wxString& text) { return field->GetTextExtent(text).x; }));
}

void zemSDCardDialog::Relayout()
{
    // The toolkit may size the dialog later: the panels are placed now, so a
    // panel shown for the first time does not sit at the dialog's corner.
    GetSizer()->Fit(this);
    Layout();
    m_cardPanel->Layout();
    m_backupPanel->Layout();
    // The room for the text depends on the field's width, so the path is fitted again once the
    // panels have been laid out.
    if (!m_backupPath.empty())
        FitPathToControl(m_backupField, m_backupPath);
    Refresh();
}

void zemSDCardDialog::OnSourceChanged(wxCommandEvent&)
{
    // Index 1 is the backup file, by the order in which the constructor adds the sources.
    const bool backup = m_source->GetSelection() == 1;
    m_cardPanel->Show(!backup);
    m_backupPanel->Show(backup);
    m_info1->Show(backup);
    m_info2->Show(backup);
    // The verdict on the file counts only while the backup source is selected, so switching to the
    // card enables OK again even after a bad file was chosen.
    UpdateOK();
    Relayout();
}

// An empty path is not a refusal: OK stays enabled and OnOK then tells the user that no file is
// selected.
bool zemSDCardDialog::BackupRefused() const
{
    return m_source->GetSelection() == 1 && !m_backupPath.empty() && !m_backupUsable;
}

void zemSDCardDialog::UpdateOK()
{
    if (wxWindow* ok = FindWindow(wxID_OK))
        ok->Enable(!BackupRefused());
}

void zemSDCardDialog::LoadBackupFile(wxCommandEvent&)
{
    wxString path = m_backupPath;
    if (!ChooseFile(zemTranslate("Load SD backup file..."), kBackupFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST, path))
        return;
    // The path and the usable flag must be stored before the calls below, since UpdateOK judges by
    // both and Relayout draws the path. Cancelling returns earlier and keeps the previous file
    // with its verdict.
    m_backupPath = path;
    const zemBackupInfo info = zemDescribeBackup(path);
    m_backupUsable = info.usable;
    m_info1->SetLabel(info.first);
    m_info2->SetLabel(info.second);
    UpdateOK();
    Relayout();
}

void zemSDCardDialog::OnChooseReferenceFile(wxCommandEvent&)
{
    wxString path = m_referencePath;
    if (!ChooseFile(zemTranslate("Load Reference config file..."), "Setup File (*.t36)|*.t36|All Files (*.*)|*.*",
                    wxFD_OPEN | wxFD_FILE_MUST_EXIST, path))
        return;
    m_referencePath = path;
    FitPathToControl(m_referenceField, path);
}

void zemSDCardDialog::OnChooseBackupOutput(wxCommandEvent&)
{
    wxString path = m_outputPath;
    // The save style makes ChooseFile take its save branch instead of the open dialog.
    if (!ChooseFile(zemTranslate("Save SD backup file as..."), kBackupFilter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, path))
        return;
    m_outputPath = path;
    FitPathToControl(m_outputField, path);
}

void zemSDCardDialog::OnSaveBackupToggled(wxCommandEvent&)
{
    // Unticking keeps the chosen output path, so GetOptions can return a path together with
    // saveBackup false; the flag decides, not the path.
    m_saveBackup = m_save->GetValue();
    m_outputButton->Enable(m_saveBackup);
}

void zemSDCardDialog::OnRefresh(wxCommandEvent&)
{
    RefreshCardList();
}

void zemSDCardDialog::OnOK(wxCommandEvent&)
{
    // The ticks are stored before the checks, so the accept callback gets the current ones. Each
    // early return below leaves the dialog open for a correction.
    for (int i = 0; i < 5; ++i)
        m_show[i] = m_kinds[i]->GetValue();
    if (m_source->GetSelection() != 0)
    {
        m_fromCard = false;
        m_selectedRow = -1;
        // Without a file there is nothing to read: the user chooses one here.
        if (m_backupPath.empty())
        {
            zemMessageBox(zemTranslate("Error, no SD backup file selected."), wxMessageBoxCaptionStr, wxOK | wxCENTRE,
                          this);
            return;
        }
        // The information label says what is wrong with the file.
        if (BackupRefused())
            return;
    }
    else
    {
        m_fromCard = true;
        // This is a list index, to be matched against the row of an entry and not used as an index
        // into m_entries. With an unreadable first drive, row 0 belongs to the second entry.
        m_selectedRow = m_cards->GetSelection();
        if (m_selectedRow == wxNOT_FOUND)
        {
            zemMessageBox(zemTranslate("Error: No SD card drive selected."), wxMessageBoxCaptionStr, wxOK | wxCENTRE,
                          this);
            return;
        }
    }
    // The callback is optional. It sees the same options a caller would get afterwards, and
    // returning false keeps the dialog open.
    if (m_accept && !m_accept(GetOptions(), this))
        return;
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}
