#pragma once

#include <memory>
#include <vector>

#include <wx/string.h>

#include "common/files/zemFileStamp.h"

class wxWindow;

// One local account. The password is kept only as its digest.
struct zemUser
{
    wxString name;
    unsigned char digest[16] = {};
    unsigned int rights = 0;
};

// The process-wide list of accounts (users.lst) and the logged-on user.
// GUI thread only.
class zemUserManager
{
public:
    static zemUserManager* GetInstance();
    static void DeleteInstance();
    virtual ~zemUserManager();

    bool Load();
    // The reading part of Load: users.lst into the list, with Load's messages
    // on failure; no first-user editor.
    bool ReadList();
    // Writes the list over the file this manager last read or wrote; when
    // another instance has written it since, the file is kept and the user
    // told (also when it cannot be written). False when nothing was written.
    bool Save();
    // The save at the end of the program: only when this manager holds
    // changes the file lacks (a missing list counts as one, so the next start
    // asks for the first user).
    bool SaveAtExit();
    bool HasUnsavedChanges() const { return m_changed; }
    bool LogOn(const wxString& name, const wxString& password);
    bool AutoLogOn(const wxString& name, const wxString& digestText);
    zemUser* GetCurrentUser() const { return m_current; }
    std::vector<wxString> GetUserNames() const;
    bool HasUserEditor() const;
    bool AddUser(wxWindow* parent);
    bool EditUser(const wxString& name, wxWindow* parent);
    bool DeleteUser(const wxString& name);

    // The path of users.lst; tests point it elsewhere.
    wxString GetListPath() const;
    void SetListPathForTests(const wxString& path) { m_pathOverride = path; }
    // False when users.lst was opened but not read to its end: saving then
    // would drop the unreadable rest, so Save leaves the file alone.
    bool IsSaveAllowed() const { return m_saveAllowed; }
    const std::vector<std::unique_ptr<zemUser>>& Users() const { return m_users; }

    // A manager of its own, beside the process-wide one: tests play a second
    // program instance with it.
    static std::unique_ptr<zemUserManager> CreateForTests();

private:
    zemUserManager() = default;
    enum class SaveResult
    {
        Saved,
        ChangedElsewhere,
        Failed,
        NotAllowed,
    };
    SaveResult Write();
    // Marks the list as changed here, then saves it.
    bool SaveChange();
    zemUser* Find(const wxString& name) const;

    std::vector<std::unique_ptr<zemUser>> m_users;
    zemUser* m_current = nullptr;
    wxString m_pathOverride;
    bool m_saveAllowed = true;
    bool m_changed = false;
    // The file as this manager last read or wrote it.
    zemFileStamp m_stamp;
};

// The digest stored for a password: MD5 of its UTF-16LE code units.
void zemPasswordDigest(const wxString& password, unsigned char digest[16]);
