#include "host/zemAdmin.h"

#include <grp.h>
#include <unistd.h>

#include <algorithm>

#include <wx/config.h>
#include <wx/msgdlg.h>

#include "common/zemCommon.h"
#include "common/zemMessageSeam.h"

const char* const ZEM_ADMIN_GROUP_KEY = "Security/AdminGroup";
const char* const ZEM_ADMIN_GROUP_DEFAULT = "sudo";

namespace
{
const zemProcessIdentity* g_testIdentity = nullptr;
}

zemProcessIdentity zemCurrentIdentity()
{
    zemProcessIdentity identity;
    identity.euid = ::geteuid();
    identity.egid = ::getegid();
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
    g_testIdentity = identity;
}

bool zemIsAdmin(const zemProcessIdentity& identity, const wxString& groupName)
{
    if (identity.euid == 0)
        return true;
    if (groupName.empty())
        return false;
    const struct group* group = ::getgrnam(groupName.utf8_str());
    if (!group)
        return false;
    const gid_t wanted = group->gr_gid;
    return identity.egid == wanted ||
           std::find(identity.groups.begin(), identity.groups.end(), wanted) != identity.groups.end();
}

bool IsUserAdmin()
{
    wxString groupName = ZEM_ADMIN_GROUP_DEFAULT;
    if (wxConfigBase* config = wxConfigBase::Get(false))
        groupName = config->Read(ZEM_ADMIN_GROUP_KEY, groupName);
    return zemIsAdmin(g_testIdentity ? *g_testIdentity : zemCurrentIdentity(), groupName);
}

bool CheckAdminRequired()
{
    if (IsUserAdmin())
        return false;
    zemMessageBox(zemTranslate("This function requires Windows administrator rights. Please restart the program as a "
                               "Windows administrator."),
                  zemTranslate("Windows Administrator needed!"), wxOK | wxICON_ERROR);
    return true;
}
