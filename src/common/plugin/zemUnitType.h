#pragma once

#include <cstdint>
#include <vector>

#include <wx/dynarray.h>
#include <wx/string.h>

#include "common/plugin/zemVersionNumber.h"

class zemComms;
class zemConnectionMethod;
class zemFileIn;
class zemUnitCreator;
class zemUnitInfo;
class zemUnitType;

// One supported version of a unit type. Plain record; its layout is shared by
// both deliverables.
struct zemUnitVersion
{
    wxString name;
    zemVersionNumber version;
    zemUnitType* unitType = nullptr;
    zemUnitCreator* creator = nullptr;
    bool selected = false;
};

// A unit type registered by a plug-in. The host creates it (zemUnitManager);
// the plug-in adds its versions with its own compiled copy of AddVersion, so the
// data layout is part of the plug-in ABI.
class zemUnitType
{
public:
    zemUnitType(const wxString& displayName, const wxString& className, uint16_t typeId);
    // Releases the creator of every version: runs before the plug-in unloads.
    virtual ~zemUnitType();

    zemUnitType(const zemUnitType&) = delete;
    zemUnitType& operator=(const zemUnitType&) = delete;

    wxString GetName() const { return m_displayName; }
    wxString GetClassName() const { return m_className; }
    uint16_t GetProductId() const { return m_typeId; }

    // The unit type owns the creator from now on.
    void AddVersion(const wxString& name, const zemVersionNumber& version, zemUnitCreator* creator);

    // Appends a new zemUnitVersion copy of every record (registration order) to
    // versions; the caller owns the copies. Returns how many were appended.
    int ListVersions(wxArrayPtrVoid& versions) const;

    // The exact version's creator, else the last compatible one registered,
    // else (with fallbackToFirst) the first; null for a type without versions.
    zemUnitCreator* FindCreator(const zemVersionNumber& version, bool fallbackToFirst) const;

    // The choice step of reading a setup file: walks the zemUnitVersion records
    // of versions from the last to the first; an equal version wins and ends the
    // walk, else the compatible one nearest the front. Marks it selected and
    // returns it, or null when none fits.
    static zemUnitVersion* SelectFileVersion(const wxArrayPtrVoid& versions, const zemVersionNumber& fileVersion);

    // Identifies the unit on the channel by its firmware and asks the matching
    // creator (the first as fallback) for its unit information; null when the
    // channel does not open, the information cannot be read or no creator fits.
    // The channel is closed again in every case; the caller keeps it.
    zemUnitInfo* ConnectUnit(zemConnectionMethod* method, zemComms* comms);

    // For a setup file positioned at its first record: true when the file
    // names this type; appends the type's versions to versions (caller owns)
    // and marks the one that can read the file.
    bool CanReadFile(zemFileIn* file, wxArrayPtrVoid& versions) const;

    // Deletes through the virtual destructor; nothing for null.
    static void Delete(zemUnitType* unitType);

private:
    std::vector<zemUnitVersion*> m_versions;
    wxString m_displayName;
    wxString m_className;
    uint16_t m_typeId;
};
