/*
 * Decides whether the user counts as an administrator: root does, and so does a member of one
 * configured group. IsUserAdmin takes the group name from the system configuration file and
 * compares it with the effective ids and supplementary groups of the process. The file counts only
 * if it and each folder above it pass an ownership and mode check; otherwise the default group
 * applies. Tests can replace both the identity and the path.
 */
#include "host/zemAdmin.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/wfstream.h>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"

const char* const ZEM_ADMIN_GROUP_KEY = "Security/AdminGroup";
const char* const ZEM_ADMIN_GROUP_DEFAULT = "sudo";
const char* const ZEM_SYSTEM_CONFIG_FILE = "/etc/zemConfig.conf";

namespace
{
const zemProcessIdentity* g_testIdentity = nullptr;
wxString g_testSystemConfig;
bool g_systemConfigForTests = false;

// Only root may have written it: owned by root, writable by nobody else
// (a group write only by root's group).
bool OnlyRootCanChange(const struct stat& st)
{
    if (st.st_uid != 0)
        return false;
    // Mode 0664 passes with group id 0 and fails with group id 1000.
    if ((st.st_mode & S_IWGRP) && st.st_gid != 0)
        return false;
    // Others may add to a sticky folder, but not replace root's entries.
    if (st.st_mode & S_IWOTH)
        return S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
    return true;
}

bool TrustedFile(const wxString& path)
{
    struct stat st;
    // lstat does not follow a symbolic link, so a link in place of the file fails the regular-file
    // test.
    if (::lstat(path.fn_str(), &st) != 0 || !S_ISREG(st.st_mode) || !OnlyRootCanChange(st))
        return false;
    wxFileName folder(path);
    // Climbs to the root folder: for /etc/zemConfig.conf it checks /etc, then /. A relative path
    // runs out of folders, gets an empty text and is refused.
    for (;;)
    {
        const wxString dir = folder.GetPath();
        if (dir.empty() || ::lstat(dir.fn_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !OnlyRootCanChange(st))
            return false;
        if (folder.GetDirCount() == 0)
            return true;
        folder.RemoveLastDir();
    }
}
} // namespace

zemProcessIdentity zemCurrentIdentity()
{
    zemProcessIdentity identity;
    identity.euid = ::geteuid();
    identity.egid = ::getegid();
    // Size 0 only asks for the count; the second call fills the vector, which is then cut to what
    // was written, or emptied on failure.
    const int count = ::getgroups(0, nullptr);
    if (count > 0)
    {
        identity.groups.resize((size_t)count);
        const int got = ::getgroups(count, identity.groups.data());
        identity.groups.resize(got > 0 ? (size_t)got : 0);
    }
    return identity;
}

void zemSetIdentityForTests(const zemProcessIdentity* identity)
{
    // Only the pointer is kept, so the object must live until another pointer or null is set.
    g_testIdentity = identity;
}

bool zemIsAdmin(const zemProcessIdentity& identity, const wxString& groupName)
{
    if (identity.euid == 0)
        return true;
    // An empty name admits nobody but root.
    if (groupName.empty())
        return false;
    const struct group* group = ::getgrnam(groupName.utf8_str());
    if (!group)
        return false;
    const gid_t wanted = group->gr_gid;
    // The effective group is compared separately, as getgroups need not include it.
    return identity.egid == wanted ||
           std::find(identity.groups.begin(), identity.groups.end(), wanted) != identity.groups.end();
}

wxString zemAdminGroupFrom(const wxString& path)
{
    if (!wxFileName::FileExists(path))
        return ZEM_ADMIN_GROUP_DEFAULT;
    if (!TrustedFile(path))
    {
        wxLogWarning("%s is ignored: users other than root could change it", path);
        return ZEM_ADMIN_GROUP_DEFAULT;
    }
    wxFileInputStream stream(path);
    if (!stream.IsOk())
        return ZEM_ADMIN_GROUP_DEFAULT;
    wxFileConfig system(stream);
    return system.Read(ZEM_ADMIN_GROUP_KEY, ZEM_ADMIN_GROUP_DEFAULT);
}

void zemSetSystemConfigForTests(const wxString* path)
{
    g_systemConfigForTests = path != nullptr;
    g_testSystemConfig = path ? *path : wxString();
}

bool IsUserAdmin()
{
    const wxString groupName =
        zemAdminGroupFrom(g_systemConfigForTests ? g_testSystemConfig : wxString(ZEM_SYSTEM_CONFIG_FILE));
    return zemIsAdmin(g_testIdentity ? *g_testIdentity : zemCurrentIdentity(), groupName);
}

// True means the caller must stop; the user has already been told.
bool CheckAdminRequired()
{
    if (IsUserAdmin())
        return false;
    zemMessageBox(zemTranslate("This function requires Windows administrator rights. Please restart the program as a "
                               "Windows administrator."),
                  zemTranslate("Windows Administrator needed!"), wxOK | wxICON_ERROR);
    return true;
}
