#include <grp.h>

#include <gtest/gtest.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "host/zemAdmin.h"
#include "zemTestSupport.h"

TEST(zemAdmin, RootOrMembersOfTheNamedGroup)
{
    // "root" is group 0 on every system.
    ASSERT_NE(nullptr, getgrnam("root"));
    struct Case
    {
        uid_t euid;
        gid_t egid;
        std::vector<gid_t> groups;
        const char* group;
        bool admin;
    } const cases[] = {
        {0, 100, {}, "zem-no-such-group", true},
        {1000, 0, {}, "root", true},        // primary group
        {1000, 100, {27, 0}, "root", true}, // supplementary group
        {1000, 100, {27}, "root", false},
        {1000, 0, {0}, "zem-no-such-group", false},
        {1000, 0, {0}, "", false},
    };
    for (const Case& c : cases)
    {
        zemProcessIdentity identity;
        identity.euid = c.euid;
        identity.egid = c.egid;
        identity.groups = c.groups;
        EXPECT_EQ(c.admin, zemIsAdmin(identity, c.group)) << c.euid << " " << c.egid << " " << c.group;
    }
}

TEST(zemAdmin, TheGroupIsASetting)
{
    wxStringInputStream empty(wxString{});
    delete wxConfigBase::Set(new wxFileConfig(empty)); // in memory only
    zemProcessIdentity user;
    user.euid = 4242;
    user.egid = 4242;
    user.groups = {0};
    zemSetIdentityForTests(&user);
    EXPECT_EQ(getgrnam(ZEM_ADMIN_GROUP_DEFAULT) && getgrnam(ZEM_ADMIN_GROUP_DEFAULT)->gr_gid == 0, IsUserAdmin());
    wxConfigBase::Get()->Write(ZEM_ADMIN_GROUP_KEY, "root");
    EXPECT_TRUE(IsUserAdmin());
    wxConfigBase::Get()->Write(ZEM_ADMIN_GROUP_KEY, "zem-no-such-group");
    EXPECT_FALSE(IsUserAdmin());
    zemSetIdentityForTests(nullptr);
    delete wxConfigBase::Set(nullptr);
}
