#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST(zemAdmin, TheGroupComesOnlyFromTheSystemWideFile)
{
    zemTempDir dir;
    const wxString system = dir.File("zemConfig.conf");
    zemSetSystemConfigForTests(&system);
    wxStringInputStream empty(wxString{});
    delete wxConfigBase::Set(new wxFileConfig(empty)); // the user's own store, in memory only
    zemProcessIdentity user;
    user.euid = 4242;
    user.egid = 4242;
    user.groups = {0}; // a member of root's group, which is not the default
    zemSetIdentityForTests(&user);
    const struct group* fallback = getgrnam(ZEM_ADMIN_GROUP_DEFAULT);
    const bool inDefault = fallback && fallback->gr_gid == 0;

    // Regression: the user's own store named the group, so any user could name one of their own.
    wxConfigBase::Get()->Write(ZEM_ADMIN_GROUP_KEY, "root");
    EXPECT_EQ(inDefault, IsUserAdmin());
    EXPECT_EQ(ZEM_ADMIN_GROUP_DEFAULT, zemAdminGroupFrom(system)); // no file: the default

    const std::string text = "[Security]\nAdminGroup=root\n";
    zemWriteBytes(system, std::vector<unsigned char>(text.begin(), text.end()));
    ::chmod(system.fn_str(), 0644);
    if (::geteuid() == 0)
    {
        // Root's file, in root's folders: its group counts.
        ::chmod(dir.Path().fn_str(), 0755);
        EXPECT_EQ("root", zemAdminGroupFrom(system));
        EXPECT_TRUE(IsUserAdmin());
        ::chmod(system.fn_str(), 0666); // anyone could have written it
        EXPECT_EQ(ZEM_ADMIN_GROUP_DEFAULT, zemAdminGroupFrom(system));
        ::chmod(system.fn_str(), 0644);
        ASSERT_EQ(0, ::chown(system.fn_str(), 4242, 0)); // a user's file
    }
    // A file that a user could have written is ignored.
    EXPECT_EQ(ZEM_ADMIN_GROUP_DEFAULT, zemAdminGroupFrom(system));
    EXPECT_EQ(inDefault, IsUserAdmin());

    zemSetIdentityForTests(nullptr);
    zemSetSystemConfigForTests(nullptr);
    delete wxConfigBase::Set(nullptr);
}
