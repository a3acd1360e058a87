#pragma once

#include <memory>
#include <vector>

#include <wx/string.h>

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
    bool Save();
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

private:
    zemUserManager() = default;
    // Saves and tells the user when the list could not be written.
    bool SaveOrReport();
    zemUser* Find(const wxString& name) const;

    std::vector<std::unique_ptr<zemUser>> m_users;
    zemUser* m_current = nullptr;
    wxString m_pathOverride;
    bool m_saveAllowed = true;
};

// The digest stored for a password: MD5 of its UTF-16LE code units.
void zemPasswordDigest(const wxString& password, unsigned char digest[16]);
