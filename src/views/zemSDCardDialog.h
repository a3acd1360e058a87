#pragma once

#include <functional>
#include <vector>

#include <wx/dialog.h>

#include "host/zemUnitWindows.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxListBox;
class wxPanel;
class wxStaticText;
class wxTextCtrl;
class zemWin32Drive;

// Entries of the given drives, in their order: each one that opens and gives
// its first four bytes is readable (version and size known). refused gets the
// names of those this user may not read. The drives are closed again.
std::vector<zemSDCardEntry> zemProbeCards(const std::vector<zemWin32Drive*>& drives, std::vector<wxString>& refused);
// The rows of the card list for these entries; numbers the readable ones.
wxArrayString zemCardListRows(std::vector<zemSDCardEntry>& entries, const std::vector<wxString>& refused);

// The two information texts of a chosen SD backup file, and whether it can
// be read (its version was found).
struct zemBackupInfo
{
    wxString first, second;
    bool usable = false;
};
zemBackupInfo zemDescribeBackup(const wxString& path);

// The path as a field of this width shows it: whole when it fits, else "..."
// and a tail of it; measure gives a text's width in the field's font.
wxString zemFitPath(const wxString& path, int width, const std::function<int(const wxString&)>& measure);

// "Read SD Card Data Options": the source (a card in a reader of this PC or a
// backup file), a reference setup, the kinds of data to show and a backup to
// write. It reads nothing but the first bytes of each card and the version
// entry of a backup file.
class zemSDCardDialog : public wxDialog
{
public:
    enum
    {
        ID_SOURCE = 6000,
        ID_BACKUP_FILE = 6001,
        ID_REFERENCE_FILE = 6002,
        ID_BACKUP_OUTPUT = 6003,
        ID_SAVE_BACKUP = 6004,
        ID_REFRESH = 6005
    };

    explicit zemSDCardDialog(wxWindow* parent);

    void RefreshCardList();
    // The results after OK.
    zemSDCardOptions GetOptions() const;
    // Called at OK with the results and this dialog, over which it tells the
    // user what fails; the dialog ends only when it returns true, so that a
    // failure leaves every choice in place. Empty: OK ends the dialog.
    using Accept = std::function<bool(const zemSDCardOptions& options, wxWindow* over)>;
    void SetAccept(Accept accept) { m_accept = std::move(accept); }

    // Asks for a file: caption, filter, file-dialog style and the path shown
    // first; true with the chosen path. Tests answer it; empty restores the
    // file dialog.
    using FileChooser = std::function<bool(wxWindow* parent, const wxString& caption, const wxString& filter,
                                           long style, wxString& path)>;
    static void SetFileChooser(FileChooser chooser);

    wxChoice* GetSourceChoice() const { return m_source; }
    wxListBox* GetCardList() const { return m_cards; }
    wxStaticText* GetRefusedLabel() const { return m_refusedLabel; }
    wxPanel* GetCardPanel() const { return m_cardPanel; }
    wxPanel* GetBackupPanel() const { return m_backupPanel; }
    wxStaticText* GetInfoLabel(int index) const { return index == 0 ? m_info1 : m_info2; }
    wxTextCtrl* GetBackupField() const { return m_backupField; }
    wxTextCtrl* GetReferenceField() const { return m_referenceField; }
    wxTextCtrl* GetOutputField() const { return m_outputField; }
    wxButton* GetOutputButton() const { return m_outputButton; }
    wxCheckBox* GetKindBox(int index) const { return m_kinds[index]; }

protected:
    void OnSourceChanged(wxCommandEvent& event);
    void LoadBackupFile(wxCommandEvent& event);
    void OnChooseReferenceFile(wxCommandEvent& event);
    void OnChooseBackupOutput(wxCommandEvent& event);
    void OnSaveBackupToggled(wxCommandEvent& event);
    void OnRefresh(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

private:
    void FitPathToControl(wxTextCtrl* field, const wxString& path);
    // Fits the dialog to what is shown and places every control at once.
    void Relayout();
    bool ChooseFile(const wxString& caption, const wxString& filter, long style, wxString& path);
    // OK is refused while the chosen backup file cannot be read.
    bool BackupRefused() const;
    void UpdateOK();

    wxChoice* m_source = nullptr;
    wxPanel* m_cardPanel = nullptr;
    wxListBox* m_cards = nullptr;
    wxStaticText* m_refusedLabel = nullptr;
    wxPanel* m_backupPanel = nullptr;
    wxTextCtrl* m_backupField = nullptr;
    wxStaticText* m_info1 = nullptr;
    wxStaticText* m_info2 = nullptr;
    wxTextCtrl* m_referenceField = nullptr;
    wxCheckBox* m_kinds[5] = {};
    wxCheckBox* m_save = nullptr;
    wxTextCtrl* m_outputField = nullptr;
    wxButton* m_outputButton = nullptr;

    bool m_fromCard = true;
    wxString m_backupPath;
    wxString m_referencePath;
    bool m_saveBackup = false;
    wxString m_outputPath;
    bool m_show[5] = {true, true, true, true, true};
    int m_selectedRow = -1;
    std::vector<zemSDCardEntry> m_entries;
    bool m_backupUsable = false;
    Accept m_accept;
};
