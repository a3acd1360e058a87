#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

// A named part of a composite value (the status of a transmitter value, the
// seconds of a time). Number 0 stands for the whole value.
class zemIdTypeMember
{
public:
    zemIdTypeMember() = default;
    zemIdTypeMember(int32_t number, int32_t partType, const wxString& suffix, const wxString& caption)
        : number(number), partType(partType), suffix(suffix), caption(caption)
    {
    }
    void Assign(const zemIdTypeMember& other) { *this = other; }

    int32_t number = 0;
    int32_t partType = 0;
    wxString suffix;
    wxString caption;

    // Fresh list in part order; empty for types without parts.
    static std::vector<zemIdTypeMember> GetTypeMembers(int32_t type);
    // The member of that number, or {0, type, "", ""} for the whole value.
    static zemIdTypeMember FindTypeMember(int32_t type, int32_t number);
};
