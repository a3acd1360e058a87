#pragma once

#include <sys/types.h>

#include <vector>

#include <wx/string.h>

// The key naming the administrators' group, and its default. The setting is
// read only from the system-wide configuration file, never from the user's
// own store: a user must not name a group of their own.
extern const char* const ZEM_ADMIN_GROUP_KEY;
extern const char* const ZEM_ADMIN_GROUP_DEFAULT;
extern const char* const ZEM_SYSTEM_CONFIG_FILE;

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

// The administrators' group from the system-wide file at `path`: the default
// when there is no such file, or when someone other than root could have
// changed the file or a folder above it.
wxString zemAdminGroupFrom(const wxString& path);
// Tests point the system-wide file elsewhere; null returns to the real one.
void zemSetSystemConfigForTests(const wxString* path);

// Whether the program runs with administrator rights: zemIsAdmin with the
// group of the system-wide configuration file.
bool IsUserAdmin();

// True (after telling the user) when the program lacks the administrator
// rights that raw access to a card needs.
bool CheckAdminRequired();
