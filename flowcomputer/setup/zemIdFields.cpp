/*
 * Turns id settings into the image's form, two u16 per reference, and into the setup file's form,
 * a name. The field kinds walk over slots, lists and strings and leave the conversion of
 * references to the free functions, which keep no state and take the dictionary as an argument.
 * zemIdNameOf and zemIdReferenceNamed are a pair: the name one builds for an unregistered element
 * is split again by the other, so a change to the bracket form must be made in both.
 */
#include "setup/zemIdFields.h"

#include "ids/zemFCIdManager.h"
#include "ids/zemIdValue.h"
#include "setup/zemSetupBlockHelpers.h"

namespace
{
constexpr uint32_t REFERENCE_BYTES = 4;

// Both parts must be zero: number 0 with element 3 still counts as a reference and is kept.
bool IsEmpty(const zemIdReference& ref)
{
    return ref.GetIdNumber() == 0 && ref.GetElementIndex() == 0;
}

// Splits "<array>[n]" (n in plain decimal, no leading zero) into its parts.
bool SplitElementName(const wxString& name, wxString& array, uint16_t& element)
{
    const size_t open = name.rfind('[');
    if (name.empty() || name.Last() != ']' || open == wxString::npos || open == 0)
        return false;
    // For "Flow[12]" open is 4 and the length 8, so Mid(5, 2) takes "12". The last character is a
    // bracket behind open, so the count cannot fall below zero.
    const wxString digits = name.Mid(open + 1, name.length() - open - 2);
    // Five digits are enough for 65535 and keep n far from overflow. Refusing "07" leaves an
    // element one spelling, the one zemIdNameOf writes.
    if (digits.empty() || digits.length() > 5 || (digits.length() > 1 && digits[0] == '0'))
        return false;
    unsigned long n = 0;
    for (wxUniChar c : digits)
    {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c.GetValue() - '0');
    }
    // Five digits still reach 99999, which the cast below would wrap to 34463.
    if (n > 0xFFFF)
        return false;
    array = name.Left(open);
    element = uint16_t(n);
    return true;
}

// An array's name without the "[n]" its element ids carry.
wxString ArrayName(const zemIdType& id)
{
    wxString array;
    uint16_t element = 0;
    const wxString name = id.GetUniqueName();
    // An array registered as "Flow[0]" gives "Flow" here; otherwise zemIdNameOf would build
    // "Flow[0][7]".
    return SplitElementName(name, array, element) ? array : name;
}
} // namespace

zemIdReference zemReadIdReference(zemDataBlock& image)
{
    uint16_t number = 0, element = 0;
    image.ReadU16(number);
    image.ReadU16(element);
    return zemIdReference(number, element);
}

void zemWriteIdReference(zemDataBlock& image, const zemIdReference& ref)
{
    image.WriteU16(ref.GetIdNumber());
    image.WriteU16(ref.GetElementIndex());
}

wxString zemIdNameOf(zemFCIdManager* ids, const zemIdReference& ref)
{
    if (!ids)
        return wxString();
    zemIdType* id = ref.GetId(*ids);
    // The lookup may give an id with another reference than the one asked for, so its name is
    // taken at once only for an exact match or number 0.
    if (ref.GetIdNumber() == 0 || id->GetReference() == ref)
        return id->GetUniqueName();
    // A custom array registers its elements only.
    zemIdType* array = zemIdType::IsEmptyId(id) ? ids->FindById(ref.GetIdNumber(), 0) : id;
    // Without an id of this very number there is no name to put the index behind, and the name of
    // the id first looked up is used.
    if (zemIdType::IsEmptyId(array) || array->GetIdNumber() != ref.GetIdNumber())
        return id->GetUniqueName();
    return wxString::Format("%s[%d]", ArrayName(*array), int(ref.GetElementIndex()));
}

zemIdReference zemIdReferenceNamed(zemFCIdManager* ids, const wxString& name)
{
    // The whole name is tried first, so a registered element gives its own reference and only
    // names the dictionary lacks are split.
    if (zemIdType* id = zemIdNamed(ids, name))
        return id->GetReference();
    wxString arrayName;
    uint16_t element = 0;
    if (!ids || !SplitElementName(name, arrayName, element))
        return zemIdReference();
    // The writer names an array by its whole id or its element 0.
    zemIdType* array = zemIdNamed(ids, arrayName);
    if (!array || array->GetElementIndex() != 0)
        array = zemIdNamed(ids, arrayName + "[0]");
    // The index is not held against the array's length: "Flow[40]" of a shorter array comes back
    // as element 40 under the array's number.
    return array && array->GetElementIndex() == 0 ? zemIdReference(array->GetIdNumber(), element) : zemIdReference();
}

zemIdType* zemIdNamed(zemFCIdManager* ids, const wxString& name)
{
    zemIdType* id = ids ? ids->FindByName(name, true) : nullptr;
    return zemIdType::IsEmptyId(id) ? nullptr : id;
}

bool zemFieldIdName::ReadImage(zemDataBlock& image, zemIdReference& v) const
{
    v = zemReadIdReference(image);
    return true;
}

void zemFieldIdName::WriteImage(zemDataBlock& image, const zemIdReference& v) const
{
    zemWriteIdReference(image, v);
}

bool zemFieldIdName::ReadFile(zemFileIn& file, zemIdReference& v) const
{
    wxString name;
    if (!file.ReadString(name))
        return false;
    const zemIdReference ref = zemIdReferenceNamed(ids, name);
    if (!IsEmpty(ref))
        v = ref;
    else if (unknownIsNone)
        v = zemIdReference();
    // A name that gives no id still counts as read; only a string that cannot be read fails the
    // field.
    return true;
}

void zemFieldIdName::WriteValue(zemFileOut& file, const zemIdReference& v) const
{
    file.WriteString(zemIdNameOf(ids, v));
}

bool zemFieldIdSlots::ReadImage(zemDataBlock& image, std::vector<zemIdReference>& v) const
{
    // The image replaces the list, while zemFieldIdList adds to it.
    v.clear();
    for (uint32_t i = 0; i < slots; ++i)
    {
        // A table may end early only in this mode; without stopAtEmpty all slots are read,
        // whatever the image still holds.
        if (stopAtEmpty && image.GetRemaining() < REFERENCE_BYTES)
            break;
        const zemIdReference ref = zemReadIdReference(image);
        if (IsEmpty(ref))
        {
            if (stopAtEmpty)
                break;
            // Gaps close up: slots A, empty, B are read as A, B and written back as A, B, empty.
            continue;
        }
        v.push_back(ref);
    }
    return true;
}

void zemFieldIdSlots::WriteImage(zemDataBlock& image, const std::vector<zemIdReference>& v) const
{
    // The table keeps its size whatever the list holds: 2 references in 4 slots give 2 references
    // and 2 empty ones, 16 bytes. References past the last slot are not written.
    for (uint32_t i = 0; i < slots; ++i)
        zemWriteIdReference(image, i < v.size() ? v[i] : zemIdReference());
}

bool zemFieldIdSlots::ReadFile(zemFileIn& file, std::vector<zemIdReference>& v) const
{
    wxString name;
    if (!file.ReadString(name))
        return false;
    const zemIdReference ref = zemIdReferenceNamed(ids, name);
    if (!IsEmpty(ref))
        v.push_back(ref);
    return true;
}

void zemFieldIdSlots::WriteFile(const zemFieldLine& line, const std::vector<zemIdReference>& v) const
{
    for (const zemIdReference& ref : v)
    {
        line.file.WriteKeyString(line.key, zemIdNameOf(ids, ref));
        line.End();
    }
}

bool zemFieldIdList::ReadImage(zemDataBlock& image, std::vector<zemIdReference>& v) const
{
    uint32_t count = 0;
    image.ReadU32(count);
    // A count beyond the payload's bytes cannot be real references.
    if (count > image.GetRemaining() / REFERENCE_BYTES)
        count = image.GetRemaining() / REFERENCE_BYTES;
    for (uint32_t i = 0; i < count; ++i)
    {
        const zemIdReference ref = zemReadIdReference(image);
        // Without a dictionary the references are still read, so the image moves past them, but
        // none is kept.
        zemIdType* id = ids ? ref.GetId(*ids) : nullptr;
        if (!zemIdType::IsEmptyId(id))
            v.push_back(id->GetReference());
    }
    return true;
}

void zemFieldIdList::WriteImage(zemDataBlock& image, const std::vector<zemIdReference>& v) const
{
    // The list is not padded, so the count alone tells the reader where it ends: 3 references take
    // 4 + 3 * 4 = 16 bytes.
    image.WriteU32(uint32_t(v.size()));
    for (const zemIdReference& ref : v)
        zemWriteIdReference(image, ref);
}

bool zemFieldIdList::ReadFile(zemFileIn& file, std::vector<zemIdReference>& v) const
{
    wxString name;
    if (!file.ReadString(name))
        return false;
    // Looks up the whole name without splitting it, so an element the dictionary does not register
    // is dropped here.
    if (zemIdType* id = zemIdNamed(ids, name))
        v.push_back(id->GetReference());
    return true;
}

void zemFieldIdList::WriteFile(const zemFieldLine& line, const std::vector<zemIdReference>& v) const
{
    for (const zemIdReference& ref : v)
    {
        line.file.WriteKeyString(line.key, zemIdNameOf(ids, ref));
        line.End();
    }
}

bool zemFieldIdString::ReadImage(zemDataBlock& image, wxString& v) const
{
    char16_t units[zemDataBlock::ID_STRING_UNITS] = {};
    image.ReadIdString(units);
    v = zemIdStringToText(units);
    return true;
}

void zemFieldIdString::WriteImage(zemDataBlock& image, const wxString& v) const
{
    char16_t units[zemDataBlock::ID_STRING_UNITS];
    MakeIdString(v, units);
    image.WriteIdString(units);
}

bool zemFieldIdUnits::ReadFile(zemFileIn& file, zemIdUnits& v) const
{
    wxString text;
    if (!file.ReadString(text))
        return false;
    MakeIdString(text, v.data());
    return true;
}

void zemFieldIdUnits::WriteValue(zemFileOut& file, const zemIdUnits& v) const
{
    file.WriteString(zemIdStringToText(v.data()));
}

bool zemFieldIdUnits::Same(const zemIdUnits& a, const zemIdUnits& b) const
{
    // Units behind the first zero can differ between two images without changing the text, and
    // must not show as a change.
    return zemIdStringToText(a.data()) == zemIdStringToText(b.data());
}
