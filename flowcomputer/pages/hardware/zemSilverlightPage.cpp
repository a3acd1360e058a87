/*
 * Shows and edits the users and served files of a unit's SILV block. Extract finds the block, or
 * makes one for an editable page, and fills two list boxes and the default page choice from it.
 * Each handler looks the block up again, changes it through its index-based calls and then brings
 * the lists in line. List rows carry no key of their own, so row n has to stand for user or file n
 * of the block. CreateControls has to run before Extract, because the fill methods use the lists
 * and the choice without a null test.
 */
#include "pages/hardware/zemSilverlightPage.h"

#include <new>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "common/files/zemSaveFile.h"
#include "common/plugin/zemMainCallback.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemSaveDialog.h"
#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "setup/zemPackageVersion.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemSilverlightBlock.h"
#include "setup/zemWebServerRules.h"
#include "ui/controls/zemLimitedTextCtrl.h"
#include "ui/controls/zemProgressBar.h"
#include "unit/zemFlowComputer.h"

namespace
{
const uint32_t kSilv = zemMakeTag("SILV");
// The controls that SetReadOnly disables. Saving a file and reading the package version are left
// out because they only read the block, and the default page choice is handled apart through its
// pointer.
const int kChangingButtons[] = {zemSilverlightPage::ID_ADD_USER,    zemSilverlightPage::ID_DELETE_USER,
                                zemSilverlightPage::ID_EDIT_USER,   zemSilverlightPage::ID_ADD_FILE,
                                zemSilverlightPage::ID_DELETE_FILE, zemSilverlightPage::ID_EDIT_FILE};
} // namespace

// The three fields are created before their labels and buttons, so the tab order runs name,
// password, level and then the buttons.
zemNewSilvUserDlg::zemNewSilvUserDlg(wxWindow* parent, const wxString& name, const wxString& password,
                                     unsigned accessLevel)
    : wxDialog(parent, wxID_ANY, zemTranslate("Add new user"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    // The block keeps 40 characters; more would be cut without a word.
    m_name = new zemLimitedTextCtrl(this, wxID_ANY, zemWEB_USER_TEXT_LENGTH, name, wxDefaultPosition, wxSize(200, -1));
    m_password = new zemLimitedTextCtrl(this, wxID_ANY, zemWEB_USER_TEXT_LENGTH, password, wxDefaultPosition,
                                        wxSize(200, -1), wxTE_PASSWORD);
    // The level is a plain text field that accepts anything while typing; Validate tests it when
    // OK is pressed.
    m_level = new wxTextCtrl(this, wxID_ANY, wxString::Format("%u", accessLevel));
    const std::pair<const char*, wxWindow*> rows[] = {
        {"Username:", m_name}, {"Password:", m_password}, {"Access Level:", m_level}};
    for (const auto& row : rows)
    {
        grid->Add(new wxStaticText(this, wxID_ANY, zemTranslate(row.first)), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(row.second, 0, wxEXPAND);
    }
    // The standard ids let wxDialog do the closing: wxID_OK runs Validate first and ends the
    // dialog only when that returns true, while wxID_CANCEL skips the check.
    grid->Add(new wxButton(this, wxID_OK, zemTranslate("OK")));
    grid->Add(new wxButton(this, wxID_CANCEL, zemTranslate("Cancel")));
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 1, wxALL | wxEXPAND, 10);
    SetSizerAndFit(outer);
    CenterDialogOnParent(this);
}

wxString zemNewSilvUserDlg::GetUserName() const
{
    return m_name->GetValueToStore();
}

wxString zemNewSilvUserDlg::GetPassword() const
{
    return m_password->GetValueToStore();
}

// The page calls this after ShowModal returned wxID_OK, so Validate has already accepted the same
// text.
uint16_t zemNewSilvUserDlg::GetAccessLevel() const
{
    uint16_t level = 0;
    zemParseWebAccessLevel(m_level->GetValue(), &level);
    return level;
}

// Tests the name first and the level second, and reports only the first that fails. The password
// is not tested, so an empty one is accepted.
bool zemNewSilvUserDlg::Validate()
{
    wxTextCtrl* bad = nullptr;
    uint16_t level = 0;
    // Trim changes the string it is called on, so it works on a copy. A name of spaces only is
    // refused, while " bob " passes and its field keeps the spaces.
    if (wxString(m_name->GetValue()).Trim().Trim(false).empty())
    {
        zemMessageBox(zemTranslate("Please enter a user name."), wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
        bad = m_name;
    }
    else if (!zemParseWebAccessLevel(m_level->GetValue(), &level))
    {
        zemMessageBox(zemTranslate("Please enter an access level from 0 to 65535."), wxMessageBoxCaptionStr,
                      wxOK | wxCENTRE, this);
        bad = m_level;
    }
    if (!bad)
        return true;
    // The dialog stays open with the refused text selected, so that typing replaces it.
    bad->SetFocus();
    bad->SelectAll();
    return false;
}

// Button and combo events travel up from the child controls to the page, so the handlers can be
// bound here before CreateControls has made any control.
zemSilverlightPage::zemSilverlightPage()
{
    Bind(wxEVT_BUTTON, &zemSilverlightPage::OnAddUser, this, ID_ADD_USER);
    Bind(wxEVT_BUTTON, &zemSilverlightPage::OnDeleteUser, this, ID_DELETE_USER);
    Bind(wxEVT_BUTTON, &zemSilverlightPage::OnEditUser, this, ID_EDIT_USER);
    Bind(wxEVT_BUTTON, &zemSilverlightPage::OnAddFile, this, ID_ADD_FILE);
    Bind(wxEVT_BUTTON, &zemSilverlightPage::OnDeleteFile, this, ID_DELETE_FILE);
    Bind(wxEVT_BUTTON, &zemSilverlightPage::OnEditFile, this, ID_EDIT_FILE);
    Bind(wxEVT_BUTTON, &zemSilverlightPage::OnSaveFile, this, ID_SAVE_FILE);
    Bind(wxEVT_BUTTON, &zemSilverlightPage::ReadPackageVersion, this, ID_VERSION);
    Bind(wxEVT_COMBOBOX, &zemSilverlightPage::OnDefaultFileSelected, this, ID_DEFAULT_PAGE);
}

// The sizer fills its 7 rows of 2 cells in the order of the Add calls, users on the left and files
// on the right. Each stretch spacer takes up an empty left cell; without it every later control
// would move by one cell into the wrong column.
void zemSilverlightPage::CreateControls()
{
    auto* grid = new wxFlexGridSizer(7, 2, 5, 5);
    const wxSize button(400, 25), list(400, 200);
    auto add = [&](int id, const char* caption) {
        grid->Add(new wxButton(this, id, caption, wxDefaultPosition, button));
    };
    add(ID_ADD_USER, "Add a new web user");
    add(ID_ADD_FILE, "Add a new file");
    add(ID_EDIT_USER, "Edit web user");
    add(ID_EDIT_FILE, "Edit file");
    m_users = new wxListBox(this, ID_USERS, wxDefaultPosition, list, 0, nullptr, wxLB_SINGLE | wxLB_HSCROLL);
    m_files = new wxListBox(this, ID_FILES, wxDefaultPosition, list, 0, nullptr, wxLB_SINGLE | wxLB_HSCROLL);
    grid->Add(m_users);
    grid->Add(m_files);
    add(ID_DELETE_USER, "Delete web user");
    add(ID_DELETE_FILE, "Delete file");
    grid->AddStretchSpacer();
    add(ID_SAVE_FILE, "Save file to disk");
    grid->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Select default HTML file :"), wxDefaultPosition,
                               wxSize(400, -1), wxALIGN_RIGHT | wxST_NO_AUTORESIZE),
              0, wxALIGN_CENTER_VERTICAL);
    m_default = new zemCodedChoice(this, ID_DEFAULT_PAGE, button);
    grid->Add(m_default);
    grid->AddStretchSpacer();
    add(ID_VERSION, "Retrieve TLX Version from .xap");
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 0, wxALL, 10);
    SetSizer(outer);
    DoLayout();
}

// Gives null when there is no unit, no setup, no SILV block or a block of another class under that
// tag, so each caller has to test the result.
zemSilverlightBlock* zemSilverlightPage::GetBlock()
{
    zemFlowComputer* unit = GetUnit();
    zemSetupData* setup = unit ? unit->GetSetupData() : nullptr;
    return setup ? dynamic_cast<zemSilverlightBlock*>(setup->FindBlock(kSilv)) : nullptr;
}

// Makes sure an editable page has a block to write to, then fills all three controls. Without a
// block the lists stay empty and the choice offers only "None".
void zemSilverlightPage::Extract()
{
    zemFlowComputer* unit = GetUnit();
    zemSetupData* setup = unit ? unit->GetSetupData() : nullptr;
    // A page built for printing or shown read-only adds nothing to the setup.
    if (setup && !GetBlock() && !IsPrinting() && !IsReadOnly())
    {
        // The new block belongs to the page until AddBlock succeeds; when AddBlock refuses it, it
        // is deleted here. When CreateBlock gives null the page simply goes on without a block.
        zemSetupBlock* made = setup->CreateBlock(kSilv);
        if (made && !setup->AddBlock(made))
        {
            // A block outside the setup would take edits that are never stored.
            delete made;
            // Set before SetReadOnly, which from then on keeps the page read-only even when it is
            // called with false.
            m_full = true;
            Tell("The setup is full: the web server's settings cannot be added to it. The page is shown read-only.");
            SetReadOnly(true);
        }
    }
    // Names are shown in full on loading; the lists rebuilt after an edit or a deletion cut them
    // to zemWEB_ROW_NAME_LENGTH.
    FillUsers(false);
    FillFiles();
    RefreshDefaultFileChoice();
}

// Reads the state back through IsReadOnly instead of using the argument, since m_full may have
// overruled it. The null tests allow a call before CreateControls has run.
void zemSilverlightPage::SetReadOnly(bool readOnly)
{
    zemBasePage::SetReadOnly(readOnly || m_full);
    for (int id : kChangingButtons)
        if (wxWindow* button = FindWindow(id))
            button->Enable(!IsReadOnly());
    if (m_default)
        m_default->Enable(!IsReadOnly());
}

void zemSilverlightPage::Tell(const wxString& message)
{
    zemMessageBox(zemTranslate(message), wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
}

// Appends in block order to an unsorted list, which keeps row n equal to user n for OnEditUser and
// OnDeleteUser. Clearing the list also drops the selection.
void zemSilverlightPage::FillUsers(bool cutNames)
{
    m_users->Clear();
    zemSilverlightBlock* block = GetBlock();
    for (int i = 0; block && i < block->GetUserCount(); ++i)
    {
        const wxString name = block->GetUserName(i);
        m_users->Append(
            zemWebUserRow(cutNames ? name.Left(zemWEB_ROW_NAME_LENGTH) : name, block->GetUserAccessLevel(i)));
    }
}

// Keeps row n equal to file n, as OnEditFile, OnDeleteFile and OnSaveFile expect.
void zemSilverlightPage::FillFiles()
{
    m_files->Clear();
    zemSilverlightBlock* block = GetBlock();
    for (int i = 0; block && i < block->GetFileCount(); ++i)
        m_files->Append(zemWebFileRow(block->GetFileSourceName(i), block->GetFileWebPath(i)));
}

void zemSilverlightPage::RefreshDefaultFileChoice()
{
    // Entries stand for files by their place in the list, so that of two
    // files of one name the one marked stays marked; the list shows the mark
    // as stored (also on a file it does not offer) and leaves it there.
    m_default->Clear();
    // The code -1 means no default page, the same value that SetDefaultHtmlFile is given to clear
    // the mark.
    m_default->AppendCode(zemTranslate("None"), -1);
    zemSilverlightBlock* block = GetBlock();
    int marked = -1;
    // Codes are places in the whole file list and not in the choice: when only files 1 and 3 are
    // candidates, the entries carry -1, 1 and 3. Should several files be marked, the last one is
    // shown.
    for (int i = 0; block && i < block->GetFileCount(); ++i)
    {
        if (block->IsDefaultHtmlFile(i))
            marked = i;
        if (zemIsDefaultPageCandidate(block->GetFileName(i)))
            m_default->AppendCode(block->GetFileName(i), i);
    }
    m_default->ShowCode(marked, marked >= 0 ? block->GetFileName(marked) : wxString());
}

// Writes the chosen entry's file index into the block as its default page.
void zemSilverlightPage::ApplyDefaultSelection()
{
    zemSilverlightBlock* block = GetBlock();
    if (!block || IsReadOnly())
        return;
    // The index is tested against the block as it is now, since a new read may have brought fewer
    // files: code 3 with 2 files left is written as -1.
    const int64_t chosen = m_default->GetCode(-1);
    block->SetDefaultHtmlFile(chosen >= 0 && chosen < block->GetFileCount() ? int(chosen) : -1);
}

void zemSilverlightPage::OnDefaultFileSelected(wxCommandEvent&)
{
    ApplyDefaultSelection();
}

// The limit of 5 is tested before the dialog opens, so the user is not asked for entries that
// would be turned away.
void zemSilverlightPage::OnAddUser(wxCommandEvent&)
{
    zemSilverlightBlock* block = GetBlock();
    if (!block || IsReadOnly())
        return;
    if (block->GetUserCount() >= 5)
    {
        Tell("Maximum of 5 Web users allowed.");
        return;
    }
    zemNewSilvUserDlg dialog(this, wxString(), wxString(), 0);
    if (dialog.ShowModal() != wxID_OK)
        return;
    if (!block->AddUser(dialog.GetUserName(), dialog.GetPassword(), dialog.GetAccessLevel()))
        return;
    // The row is built from the block's last user and not from the dialog, so it shows what the
    // block kept.
    const int last = block->GetUserCount() - 1;
    m_users->Append(
        zemWebUserRow(block->GetUserName(last).Left(zemWEB_ROW_NAME_LENGTH), block->GetUserAccessLevel(last)));
}

// Opens the dialog with the selected user's present values. A cancelled dialog or a refused
// SetUser leaves block and list as they were.
void zemSilverlightPage::OnEditUser(wxCommandEvent&)
{
    zemSilverlightBlock* block = GetBlock();
    const int n = m_users->GetSelection();
    if (!block || IsReadOnly() || n == wxNOT_FOUND)
        return;
    zemNewSilvUserDlg dialog(this, block->GetUserName(n), block->GetUserPassword(n), block->GetUserAccessLevel(n));
    if (dialog.ShowModal() != wxID_OK)
        return;
    if (block->SetUser(n, dialog.GetUserName(), dialog.GetPassword(), dialog.GetAccessLevel()))
        FillUsers(true);
}

void zemSilverlightPage::OnDeleteUser(wxCommandEvent&)
{
    zemSilverlightBlock* block = GetBlock();
    const int n = m_users->GetSelection();
    if (!block || IsReadOnly() || n == wxNOT_FOUND)
        return;
    // Users behind the deleted one move down by one index, so the whole list is built again from
    // the block.
    if (block->DeleteUser(n))
        FillUsers(true);
}

// Leaves path untouched when cancelled. Empty text is passed on like any other, as it is not
// tested here.
bool zemSilverlightPage::AskWebPath(const wxString& initial, wxString& path)
{
    wxTextEntryDialog dialog(this, zemTranslate("Please enter the web path."), zemTranslate("Web Path"), initial,
                             wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetValue();
    return true;
}

// Goes from the cheap steps to the costly one: choose, test the size, ask for the web path and
// only then let the block take the file. Leaving at any step changes nothing in the lists.
void zemSilverlightPage::OnAddFile(wxCommandEvent&)
{
    zemSilverlightBlock* block = GetBlock();
    if (!block || IsReadOnly())
        return;
    wxFileDialog chooser(this, zemTranslate("Select a file."), wxString(), wxString(), "*.*",
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK)
        return;
    const wxString source = chooser.GetPath();
    const wxFileName name(source);
    // The file is refused before it is read when no setup could carry it.
    const wxULongLong size = name.GetSize();
    // A file of exactly zemMAX_WEB_FILE_SIZE bytes passes; one byte more is refused.
    if (size == wxInvalidSize || size.GetValue() > zemMAX_WEB_FILE_SIZE)
    {
        Tell(wxString::Format(zemTranslate("The file is too large for the unit's setup (at most %llu bytes)."),
                              (unsigned long long)zemMAX_WEB_FILE_SIZE));
        return;
    }
    wxString webPath;
    // Proposes the bare file name under the root: /home/site/index.html is offered as
    // "/index.html".
    if (!AskWebPath("/" + name.GetFullName(), webPath))
        return;
    bool added = false;
    try
    {
        // The file's content has to fit in memory, so a failed allocation is caught here and told
        // to the user instead of leaving the event handler as an exception.
        added = block->AddFile(source, name.GetFullName(), webPath);
    }
    catch (const std::bad_alloc&)
    {
        Tell("There is not enough memory to add the file.");
        return;
    }
    if (!added)
        return;
    const int last = block->GetFileCount() - 1;
    m_files->Append(zemWebFileRow(block->GetFileSourceName(last), block->GetFileWebPath(last)));
    RefreshDefaultFileChoice();
}

// Changes only the web path; the file's name and data stay. The refill drops the selection, so a
// further edit needs a new click.
void zemSilverlightPage::OnEditFile(wxCommandEvent&)
{
    zemSilverlightBlock* block = GetBlock();
    const int n = m_files->GetSelection();
    if (!block || IsReadOnly() || n == wxNOT_FOUND)
        return;
    wxString webPath;
    if (!AskWebPath(block->GetFileWebPath(n), webPath))
        return;
    block->SetFileWebPath(n, webPath);
    FillFiles();
    RefreshDefaultFileChoice();
}

void zemSilverlightPage::OnDeleteFile(wxCommandEvent&)
{
    zemSilverlightBlock* block = GetBlock();
    const int n = m_files->GetSelection();
    if (!block || IsReadOnly() || n == wxNOT_FOUND)
        return;
    // The marked index has to be found before DeleteFile shifts the files. With file 3 marked,
    // deleting file 1 moves the mark to 2, deleting file 3 clears it and deleting file 4 leaves it
    // at 3. Without a mark, kept stays -1 throughout.
    int kept = -1;
    for (int i = 0; i < block->GetFileCount(); ++i)
        if (block->IsDefaultHtmlFile(i))
            kept = i;
    if (!block->DeleteFile(n))
        return;
    // The default page stays on its file, which moves up past a deleted one.
    block->SetDefaultHtmlFile(kept == n ? -1 : (kept > n ? kept - 1 : kept));
    // Removing the one row is enough to keep rows and files aligned, but the choice has to be
    // rebuilt, because the codes of later files have dropped by one.
    m_files->Delete(n);
    RefreshDefaultFileChoice();
}

// Works on a read-only page too, as the setup is not changed. The bytes come from the block, so
// the file that was once added need not exist any more.
void zemSilverlightPage::OnSaveFile(wxCommandEvent&)
{
    zemSilverlightBlock* block = GetBlock();
    const int n = m_files->GetSelection();
    if (!block || n == wxNOT_FOUND || block->GetFileName(n).empty())
        return;
    const wxString path = zemAskSaveTarget(this, zemTranslate("Save file"), "(*.*)All Files (*.*)|*.*",
                                           zemSafeSaveName(block->GetFileName(n)));
    if (path.empty())
        return;
    if (!zemSaveBytes(path, block->GetFileData(n), block->GetFileSize(n)))
        Tell("Unable to create file!");
}

// Hands the served files to zemPackageVersionReport and shows the text it returns. The loop stops
// at the shorter of list and block, so a block replaced since the last fill is not read past its
// end. Without a block the report is made from an empty list.
void zemSilverlightPage::ReadPackageVersion(wxCommandEvent&)
{
    std::vector<zemServedFile> files;
    zemSilverlightBlock* block = GetBlock();
    for (int i = 0; block && i < int(m_files->GetCount()) && i < block->GetFileCount(); ++i)
        files.push_back({block->GetFileWebPath(i), block->GetFileData(i), block->GetFileSize(i)});
    zemMessageBox(zemPackageVersionReport(files), "Version Info:", wxOK | wxCENTRE, this);
}

void zemSilverlightPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report)
        return;
    if (zemSilverlightBlock* block = GetBlock())
        zemPrintWebServer(*report, *block);
    else
    {
        // A temporary block stands in when the setup has none, so that the section is printed by
        // the same routine. It is never added to the setup.
        const zemSilverlightBlock none(GetUnit() ? GetUnit()->GetSetupData() : nullptr);
        zemPrintWebServer(*report, none);
    }
}

// Does nothing when no host callback is registered.
void zemSilverlightPage::ShowHelp()
{
    if (zemMainCallback* host = zemGetMainCallback())
        host->HelpDisplay("zemWebServer.htm");
}

void zemSilverlightPage::DoLayout()
{
    // Laid out while printing too.
    wxPanel::Layout();
}
