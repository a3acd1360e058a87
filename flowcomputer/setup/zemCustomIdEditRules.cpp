/*
 * Corrects what is typed into the custom id fields and keeps no state between calls. Each field
 * check starts from the typed text and, on the first broken rule, returns the corrected text; a
 * message and caption come with it unless the element count is not a number. The last check takes
 * the full names, prefix included, and looks for a blank one before it looks for two that are
 * equal.
 */
#include "setup/zemCustomIdEditRules.h"

#include "common/files/zemTextCodec.h"
#include "common/zemCommon.h"

namespace zemCustomIdEditRules
{
namespace
{
// Cut to at most units UTF-16 code units without splitting a pair.
wxString CutUtf16(const wxString& text, size_t units)
{
    wxString out;
    size_t used = 0;
    // A character above 0xFFFF counts as two units and is left out whole when only one is free:
    // with 38 of 39 used, the result stays at 38.
    for (wxUniChar c : text)
    {
        const size_t width = c.GetValue() > 0xFFFF ? 2 : 1;
        if (used + width > units)
            break;
        out += c;
        used += width;
    }
    return out;
}

bool Allowed(wxUniChar c)
{
    const auto v = c.GetValue();
    return v == '_' || (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9');
}
} // namespace

zemCustomIdFieldCheck CheckDisplayName(const wxString& typed)
{
    zemCustomIdFieldCheck check;
    check.text = typed;
    if (zemUtf16Length(typed) <= MAX_DISPLAY_NAME)
        return check;
    check.corrected = true;
    check.text = CutUtf16(typed, MAX_DISPLAY_NAME);
    check.message =
        wxString::Format("Display name is too long, truncating to %u characters.", unsigned(MAX_DISPLAY_NAME));
    check.caption = "Too long";
    return check;
}

zemCustomIdFieldCheck CheckUniqueName(const wxString& typed)
{
    zemCustomIdFieldCheck check;
    check.text = typed;
    // Length is checked first and returns at once, so a name that is both too long and holds an
    // illegal character gets its second correction only from another call.
    if (typed.length() > MAX_UNIQUE_PART)
    {
        check.corrected = true;
        check.text = typed.Left(MAX_UNIQUE_PART);
        check.message =
            wxString::Format("id name is too long, truncating to %u characters.", unsigned(MAX_UNIQUE_PART));
        check.caption = "Too long";
        return check;
    }
    for (size_t i = 0; i < typed.length(); ++i)
    {
        const wxUniChar c = typed[i];
        if (Allowed(c))
            continue;
        // Only the first illegal character changes per call: "a-b-c" comes back as "a0b-c".
        check.corrected = true;
        check.message = wxString::Format(
            "Found character: '%s' (reset to '0'). Only characters '_', a-z, A-Z and 0-9 are permitted.", wxString(c));
        check.caption = "Illegal character";
        wxString fixed = typed;
        fixed[i] = '0';
        check.text = fixed.Left(MAX_UNIQUE_PART);
        return check;
    }
    return check;
}

wxString UniqueNameOf(const wxString& field)
{
    // 8 characters of prefix and at most 31 typed ones make 39, so a field that passed
    // CheckUniqueName is not cut here.
    return (UniquePrefix() + field).Left(MAX_UNIQUE_NAME);
}

zemCustomIdFieldCheck CheckElementCount(const wxString& typed, uint32_t& count)
{
    zemCustomIdFieldCheck check;
    check.text = typed;
    // An empty field counts as not a number and becomes "1" without a message.
    bool digits = !typed.empty();
    for (wxUniChar c : typed)
        digits = digits && c.GetValue() >= '0' && c.GetValue() <= '9';
    if (!digits)
    {
        count = 1;
        check.corrected = true;
        check.text = "1";
        return check;
    }
    // Long digit strings are over the limit whatever they say.
    unsigned long value = MAX_ELEMENTS + 1ul;
    // Nine digits fit even a 32-bit unsigned long; a longer string keeps the start value 65536 and
    // so ends at the limit.
    if (typed.length() <= 9)
        typed.ToCULong(&value);
    if (value <= MAX_ELEMENTS)
    {
        count = uint32_t(value);
        return check;
    }
    count = MAX_ELEMENTS;
    check.corrected = true;
    check.text = wxString::Format("%u", unsigned(MAX_ELEMENTS));
    check.message = wxString::Format("Maximum array size is %u.", unsigned(MAX_ELEMENTS));
    check.caption = "Array size limit reached.";
    return check;
}

zemUniqueNameProblem CheckUniqueNames(const std::vector<wxString>& names)
{
    zemUniqueNameProblem problem;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].length() == PREFIX_LENGTH)
        {
            problem.first = int(i);
            problem.message = zemTranslate("Error blank unique name found.");
            return problem;
        }
    // The first 8 characters are left out of the comparison. The earliest name with a twin is
    // reported: endings a, b, a, b give positions 0 and 2.
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j)
            if (names[i].Mid(PREFIX_LENGTH) == names[j].Mid(PREFIX_LENGTH))
            {
                problem.first = int(i);
                problem.second = int(j);
                problem.message = zemTranslate("Error duplicate unique names found.");
                return problem;
            }
    return problem;
}
} // namespace zemCustomIdEditRules
