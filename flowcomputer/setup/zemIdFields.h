#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "ids/zemIdType.h"
#include "setup/zemSetupFields.h"

class zemFCIdManager;

// Id settings of the field lists: a reference is its id number and element
// (u16 each) in the image and the id's unique name in the file. Without a
// dictionary the file's names are empty and name no id.

// One reference; a name the dictionary does not know leaves it as it was,
// or with unknownIsNone names no id.
struct zemFieldIdName : zemFieldKind<zemFieldIdName, zemIdReference>
{
    explicit zemFieldIdName(zemFCIdManager* ids, bool unknownIsNone = false) : ids(ids), unknownIsNone(unknownIsNone) {}
    bool ReadImage(zemDataBlock& image, zemIdReference& v) const;
    void WriteImage(zemDataBlock& image, const zemIdReference& v) const;
    bool ReadFile(zemFileIn& file, zemIdReference& v) const;
    void WriteValue(zemFileOut& file, const zemIdReference& v) const;

    zemFCIdManager* ids;
    bool unknownIsNone;
};

// References in a table of `slots` in the image, empty ones filling it up;
// reading passes over empty slots or, with stopAtEmpty, ends at the first
// (or where the bytes end). In the file one key per reference; names the
// dictionary does not know are dropped, and a section starts the list anew.
struct zemFieldIdSlots : zemFieldKind<zemFieldIdSlots, std::vector<zemIdReference>>
{
    zemFieldIdSlots(zemFCIdManager* ids, uint32_t slots, bool stopAtEmpty)
        : ids(ids), slots(slots), stopAtEmpty(stopAtEmpty)
    {
    }
    bool ReadImage(zemDataBlock& image, std::vector<zemIdReference>& v) const;
    void WriteImage(zemDataBlock& image, const std::vector<zemIdReference>& v) const;
    bool ReadFile(zemFileIn& file, std::vector<zemIdReference>& v) const;
    void WriteFile(const zemFieldLine& line, const std::vector<zemIdReference>& v) const;
    void StartFile(std::vector<zemIdReference>& v) const { v.clear(); }

    zemFCIdManager* ids;
    uint32_t slots;
    bool stopAtEmpty;
};

// References to ids of the dictionary: a u32 count and the references in
// the image, one key per id in the file. Both forms add to the list and drop
// what names no id of the dictionary.
struct zemFieldIdList : zemFieldKind<zemFieldIdList, std::vector<zemIdReference>>
{
    explicit zemFieldIdList(zemFCIdManager* ids) : ids(ids) {}
    bool ReadImage(zemDataBlock& image, std::vector<zemIdReference>& v) const;
    void WriteImage(zemDataBlock& image, const std::vector<zemIdReference>& v) const;
    bool ReadFile(zemFileIn& file, std::vector<zemIdReference>& v) const;
    void WriteFile(const zemFieldLine& line, const std::vector<zemIdReference>& v) const;

    zemFCIdManager* ids;
};

// A text the image holds in a 40-unit id string: cut there as the unit
// keeps it; the whole text in the file.
struct zemFieldIdString : zemFieldKind<zemFieldIdString, wxString>
{
    bool ReadImage(zemDataBlock& image, wxString& v) const;
    void WriteImage(zemDataBlock& image, const wxString& v) const;
    bool ReadFile(zemFileIn& file, wxString& v) const { return file.ReadString(v); }
    void WriteFile(const zemFieldLine& line, const wxString& v) const
    {
        line.file.WriteKeyString(line.key, v);
        line.End();
    }
};

// A text in the unit's 40-unit id string form, as the image holds it; the
// text up to its first zero unit in the file, and in the comparison.
using zemIdUnits = std::array<char16_t, zemDataBlock::ID_STRING_UNITS>;
struct zemFieldIdUnits : zemFieldKind<zemFieldIdUnits, zemIdUnits>
{
    bool ReadImage(zemDataBlock& image, zemIdUnits& v) const
    {
        image.ReadIdString(v.data());
        return true;
    }
    void WriteImage(zemDataBlock& image, const zemIdUnits& v) const { image.WriteIdString(v.data()); }
    bool ReadFile(zemFileIn& file, zemIdUnits& v) const;
    void WriteValue(zemFileOut& file, const zemIdUnits& v) const;
    bool Same(const zemIdUnits& a, const zemIdUnits& b) const;
};

// A reference in the image: its id number and element, u16 each.
zemIdReference zemReadIdReference(zemDataBlock& image);
void zemWriteIdReference(zemDataBlock& image, const zemIdReference& ref);
// The name a reference is written under in the setup file, empty without a
// dictionary: the id's unique name, or for an element the dictionary does not
// register (past the array, or of a plain id) its array's name and "[n]", so
// the element comes back. Every writer of a reference's name goes through it.
wxString zemIdNameOf(zemFCIdManager* ids, const zemIdReference& ref);
// The reference a name of the setup file gives: the id of that name, or
// element n of the id named before "[n]"; empty when it names no id.
zemIdReference zemIdReferenceNamed(zemFCIdManager* ids, const wxString& name);
// The id a file's name gives; null when it names none or there is no dictionary.
zemIdType* zemIdNamed(zemFCIdManager* ids, const wxString& name);
