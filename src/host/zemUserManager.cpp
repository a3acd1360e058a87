/*
 * Keeps the account list in memory and on disk, and decides who is logged on. Reading fills the
 * list and takes a stamp of the file; a later change made through the dialogs runs through
 * SaveChange, Save and Write, which compares that stamp before it replaces the file. A damaged
 * list turns saving off for this manager, whatever is changed afterwards. The logged-on user is a
 * plain pointer into the list, so it must not outlive its entry.
 */
#include "host/zemUserManager.h"

#include <wx/filename.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/files/zemMD5.h"
#include "common/plugin/zemUserRights.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "host/zemConfigResources.h"
#include "host/zemUserEditDlg.h"

namespace
{
zemUserManager* g_instance = nullptr;

// Compares every byte, so the time taken tells nothing about where they differ.
bool SameDigest(const unsigned char* a, const unsigned char* b)
{
    // Differing bits are collected with OR, so one difference stays set to the end: 0x41 against
    // 0x43 leaves 0x02, whatever the other bytes give.
    unsigned char diff = 0;
    for (int i = 0; i < 16; ++i)
        diff |= (unsigned char)(a[i] ^ b[i]);
    return diff == 0;
}

// Exact and case-sensitive. A different length ends it at once; texts of equal length are compared
// to their last character.
bool SameText(const wxString& a, const wxString& b)
{
    if (a.length() != b.length())
        return false;
    unsigned diff = 0;
    for (size_t i = 0; i < a.length(); ++i)
        diff |= (unsigned)a[i].GetValue() ^ (unsigned)b[i].GetValue();
    return diff == 0;
}
} // namespace

void zemPasswordDigest(const wxString& password, unsigned char digest[16])
{
    zemMD5OfString(password, digest);
}

// Built on first use with an empty list, so Load or ReadList has to follow. After DeleteInstance
// the next call builds another empty manager, and pointers into the old one are dead.
zemUserManager* zemUserManager::GetInstance()
{
    if (!g_instance)
        g_instance = new zemUserManager;
    return g_instance;
}

void zemUserManager::DeleteInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

zemUserManager::~zemUserManager() = default;

// The constructor is private, which std::make_unique cannot reach, hence the plain new.
std::unique_ptr<zemUserManager> zemUserManager::CreateForTests()
{
    return std::unique_ptr<zemUserManager>(new zemUserManager);
}

wxString zemUserManager::GetListPath() const
{
    return m_pathOverride.empty() ? GetResourcePath("users.lst") : m_pathOverride;
}

// Ignores case, and the first match wins; hidden accounts are found too. The pointer stays good
// while the list grows, because the vector moves only its unique_ptrs, and dies when the account
// is erased.
zemUser* zemUserManager::Find(const wxString& name) const
{
    for (const auto& user : m_users)
        if (user->name.CmpNoCase(name) == 0)
            return user.get();
    return nullptr;
}

// True means that at least one real account is in memory, not that the file was written. A failed
// read or a cancelled first-user editor gives false.
bool zemUserManager::Load()
{
    if (!ReadList())
        return false;

    // Entries with all 32 rights bits set do not count as users: a list holding just one such
    // entry gives 1 > 1, which is false, and the first-user editor opens.
    size_t placeholders = 0;
    for (const auto& user : m_users)
        if (user->rights == 0xFFFFFFFFu)
            ++placeholders;
    if (m_users.size() > placeholders)
        return true;

    zemMessageBox(zemTranslate("No users exist. You will now be requried to configure a username and password."),
                  wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    zemUserEditDlg editor(nullptr);
    editor.SetUser(zemTranslate("User"), false);
    editor.SetRights(ZEM_ROLE_SUPER_USER);
    editor.LockRights();
    if (editor.ShowModal() != wxID_OK)
        return false;
    std::unique_ptr<zemUser> first(new zemUser);
    first->name = editor.GetUserName();
    zemPasswordDigest(editor.GetPassword(), first->digest);
    first->rights = editor.GetRights();
    // Taken before the move, which empties first. The account itself keeps its address, so
    // m_current stays good.
    m_current = first.get();
    m_users.push_back(std::move(first));
    SaveChange();
    return true;
}

// Appends to m_users without emptying it, so it expects a manager that has not read its list yet.
bool zemUserManager::ReadList()
{
    const wxString path = GetListPath();
    // Taken before the read: a file written meanwhile differs from it, so
    // the save keeps that file rather than this copy.
    m_stamp = zemStampFile(path);
    zemFileIn* in = CFileIn::Create();
    if (!in->OpenFile(path))
    {
        in->Release();
        // A list that exists but cannot be read is kept for the user to rescue;
        // only a missing list may be replaced by a new one.
        if (wxFileName::FileExists(path))
            m_saveAllowed = false;
        else
            m_changed = true;
        zemMessageBox(zemTranslate("Error loading users list: ") + path, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return false;
    }
    // The position in this array is the result of ReadKeyChoice: 0 ends the list, 1 is an account.
    // Other results store nothing, and the loop goes on only if the read moved forward and did not
    // give -2.
    const char* const candidates[] = {"EL", "U", nullptr};
    for (;;)
    {
        const long before = in->Tell();
        const int key = in->ReadKeyChoice(candidates);
        if (key == 0)
            break;
        if (key == 1)
        {
            std::unique_ptr<zemUser> user(new zemUser);
            // Name, 16 digest bytes, rights: the same order as in Write, so a change to one needs
            // the same change in the other.
            in->ReadString(user->name);
            in->ReadBuffer(user->digest, 16);
            in->ReadUInt32(user->rights);
            m_users.push_back(std::move(user));
        }
        // A read that moves nothing would repeat for ever: the file is damaged.
        if (key != -2 && in->Tell() > before)
            continue;
        // The file ended or broke before "EL": keep what was read, and never
        // let a later save overwrite the unreadable rest.
        m_saveAllowed = false;
        in->Close();
        in->Release();
        zemMessageBox(zemTranslate("Error loading users list!"), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return false;
    }
    in->Close();
    in->Release();
    return true;
}

// Permission and stamp are checked before the file is opened, so a refused save does not touch it.
// The stamp and m_changed are renewed only after a successful Close; a failed save leaves the
// changes marked as unsaved.
zemUserManager::SaveResult zemUserManager::Write()
{
    if (!m_saveAllowed)
        return SaveResult::NotAllowed;
    const wxString path = GetListPath();
    if (zemStampFile(path) != m_stamp)
        return SaveResult::ChangedElsewhere;
    // The writer saves through a temporary file beside the list that is
    // private from the start: only the owner may read the digests.
    zemFileOut* out = CFileOut::Create();
    static_cast<CFileOut*>(out)->ownerOnly = true;
    if (!out->Open(path, 1))
    {
        out->Release();
        return SaveResult::Failed;
    }
    for (const auto& user : m_users)
    {
        // Hidden accounts live in memory only. One that was read from the file is gone from it
        // after the next save.
        if (user->rights & ZEM_RIGHT_HIDDEN_SERVICE)
            continue;
        out->WriteKey("U");
        out->WriteString(user->name);
        out->WriteBuffer(user->digest, 16);
        out->WriteUInt32(user->rights);
    }
    // The end mark is what tells a complete list from a broken one: without it ReadList reports an
    // error and bars saving.
    out->WriteKey("EL");
    const bool written = out->Close(false);
    out->Release();
    if (!written)
        return SaveResult::Failed;
    // Without a new stamp, the next save would take this manager's own file for one written by
    // another instance.
    m_stamp = zemStampFile(path);
    m_changed = false;
    return SaveResult::Saved;
}

bool zemUserManager::Save()
{
    switch (Write())
    {
    case SaveResult::Saved:
        return true;
    case SaveResult::ChangedElsewhere:
        zemMessageBox(zemTranslate("The users list was changed by another instance of the program. It is kept as it "
                                   "is, and the changes made here are not saved: ") +
                          GetListPath(),
                      wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return false;
    case SaveResult::Failed:
        zemMessageBox(zemTranslate("Error saving users list: ") + GetListPath(), wxMessageBoxCaptionStr,
                      wxOK | wxCENTRE);
        return false;
    // No message here: ReadList has already told the user when it turned saving off.
    case SaveResult::NotAllowed:
        break;
    }
    return false;
}

bool zemUserManager::SaveChange()
{
    // Set before the attempt, and cleared by Write only on success, so SaveAtExit can try again
    // after a failure.
    m_changed = true;
    return Save();
}

bool zemUserManager::SaveAtExit()
{
    return !m_changed || Save();
}

// An unknown name and a wrong password give the same plain false, and in both cases the user
// logged on before stays.
bool zemUserManager::LogOn(const wxString& name, const wxString& password)
{
    zemUser* user = Find(name);
    if (!user)
        return false;
    unsigned char digest[16];
    zemPasswordDigest(password, digest);
    if (!SameDigest(digest, user->digest))
        return false;
    m_current = user;
    return true;
}

// Takes the stored digest as text instead of a password. It must be 32 upper-case hex digits,
// since SameText does not ignore case.
bool zemUserManager::AutoLogOn(const wxString& name, const wxString& digestText)
{
    zemUser* user = Find(name);
    if (!user)
        return false;
    wxString hex;
    // Two digits for each byte, so the bytes 0x0A and 0xFF give "0AFF".
    for (unsigned char b : user->digest)
        hex += wxString::Format("%02X", b);
    if (!SameText(hex, digestText))
        return false;
    m_current = user;
    return true;
}

// Hidden accounts are left out here, yet LogOn still accepts them by name.
std::vector<wxString> zemUserManager::GetUserNames() const
{
    std::vector<wxString> names;
    for (const auto& user : m_users)
        if (!(user->rights & ZEM_RIGHT_HIDDEN_SERVICE))
            names.push_back(user->name);
    return names;
}

bool zemUserManager::HasUserEditor() const
{
    for (const auto& user : m_users)
        if (!(user->rights & ZEM_RIGHT_HIDDEN_SERVICE) && (user->rights & ZEM_RIGHT_EDIT_USERS))
            return true;
    return false;
}

// True says that the account is in the list, not that it reached the file; the result of
// SaveChange is not passed on.
bool zemUserManager::AddUser(wxWindow* parent)
{
    zemUserEditDlg editor(parent);
    if (editor.ShowModal() != wxID_OK)
        return false;
    std::unique_ptr<zemUser> user(new zemUser);
    user->name = editor.GetUserName();
    zemPasswordDigest(editor.GetPassword(), user->digest);
    user->rights = editor.GetRights();
    m_users.push_back(std::move(user));
    SaveChange();
    return true;
}

bool zemUserManager::EditUser(const wxString& name, wxWindow* parent)
{
    zemUser* user = Find(name);
    if (!user)
    {
        zemMessageBox(zemTranslate("Internal error: User not found!"), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return false;
    }
    zemUserEditDlg editor(parent);
    editor.SetUser(user->name, true);
    editor.SetRights(user->rights);
    if (editor.ShowModal() != wxID_OK)
        return false;
    // Found again: the list may have changed while the editor was open.
    user = Find(name);
    if (!user)
    {
        zemMessageBox(wxString::Format(zemTranslate("The user \"%s\" was deleted while it was being edited: "
                                                    "nothing was changed."),
                                       name),
                      wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return false;
    }
    // Changes the account in place, so new rights hold at once for a logged-on user, as m_current
    // points to the same object. The name stays as it was.
    user->rights = editor.GetRights();
    // An empty password field means that the old password is kept.
    if (!editor.GetPassword().empty())
        zemPasswordDigest(editor.GetPassword(), user->digest);
    SaveChange();
    return true;
}

bool zemUserManager::DeleteUser(const wxString& name)
{
    // Erasing the logged-on account would leave m_current pointing at freed memory.
    if (m_current && m_current->name.CmpNoCase(name) == 0)
    {
        zemMessageBox(zemTranslate("User is logged on. Cannot be deleted at this time."), wxMessageBoxCaptionStr,
                      wxOK | wxCENTRE);
        return false;
    }
    for (auto it = m_users.begin(); it != m_users.end(); ++it)
    {
        if ((*it)->name.CmpNoCase(name) == 0)
        {
            // Frees the account and makes the iterator invalid, so the loop must be left here.
            m_users.erase(it);
            // Saved at once, so a deleted account cannot come back after a crash.
            SaveChange();
            return true;
        }
    }
    zemMessageBox(zemTranslate("Internal Error: User not found!"), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    return false;
}
