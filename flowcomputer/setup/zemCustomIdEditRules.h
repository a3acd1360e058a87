#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

// What the user types into the custom id editor, checked as it is typed. A
// correction carries the message the page shows and the text the field gets
// back; only typed text is checked, names read from files stay as they are.
struct zemCustomIdFieldCheck
{
    wxString text; // the field's text after the correction
    bool corrected = false;
    wxString message; // empty when there is nothing to say
    wxString caption;
};

namespace zemCustomIdEditRules
{
constexpr size_t MAX_DISPLAY_NAME = 39;
constexpr size_t MAX_UNIQUE_PART = 31;
constexpr size_t MAX_UNIQUE_NAME = 39;
constexpr uint32_t MAX_ELEMENTS = 65535;
constexpr size_t PREFIX_LENGTH = 8;
constexpr uint16_t MAX_ALARM_BITS = 32;

inline const wxString& UniquePrefix()
{
    static const wxString prefix("cust_id_");
    return prefix;
}

zemCustomIdFieldCheck CheckDisplayName(const wxString& typed);
// The field holds the unique name without its "cust_id_" prefix.
zemCustomIdFieldCheck CheckUniqueName(const wxString& typed);
wxString UniqueNameOf(const wxString& field);

// Number of elements: not a number gives 1, over 65535 gives 65535.
zemCustomIdFieldCheck CheckElementCount(const wxString& typed, uint32_t& count);

// Unique names of the ids in tree order. The pair of first and second is
// what the page selects: a blank name alone (second is -1), or two equal
// names; -1, -1 when every name is set and unique.
struct zemUniqueNameProblem
{
    int first = -1;
    int second = -1;
    wxString message;
};
zemUniqueNameProblem CheckUniqueNames(const std::vector<wxString>& names);
} // namespace zemCustomIdEditRules
