#pragma once

#include <sys/types.h>

#include <vector>

#include <wx/string.h>

// The configuration key naming the administrators' group, and its default.
extern const char* const ZEM_ADMIN_GROUP_KEY;
extern const char* const ZEM_ADMIN_GROUP_DEFAULT;

// Who the process runs as.
struct zemProcessIdentity
{
    uid_t euid = 0;
    gid_t egid = 0;
    std::vector<gid_t> groups; // supplementary groups
};
zemProcessIdentity zemCurrentIdentity();
// Tests stand in for another identity; null returns to the process's own.
void zemSetIdentityForTests(const zemProcessIdentity* identity);

// Effective uid 0, or membership of the named group.
bool zemIsAdmin(const zemProcessIdentity& identity, const wxString& groupName);

// Whether the program runs with administrator rights: zemIsAdmin with the
// group of the configuration store.
bool IsUserAdmin();

// True (after telling the user) when the program lacks the administrator
// rights that raw access to a card needs.
bool CheckAdminRequired();
