/*
 * Keeps the supported versions of one unit type and picks among them. AddVersion fills the records
 * that FindCreator searches for a creator, while CanReadFile hands copies of them to
 * SelectFileVersion to mark the one fitting a file. The records and their creators live until the
 * destructor.
 */
#include "common/plugin/zemUnitType.h"

#include "common/files/zemFileIn.h"
#include "common/plugin/zemUnitInterfaces.h"

#include "common/plugin/zemUnitInterfaces.h"

zemUnitType::zemUnitType(const wxString& displayName, const wxString& className, uint16_t typeId)
    : m_displayName(displayName), m_className(className), m_typeId(typeId)
{
}

zemUnitType::~zemUnitType()
{
    for (zemUnitVersion* record : m_versions)
    {
        // A creator registered under two versions would be released twice, so each record needs
        // its own.
        if (record->creator)
            record->creator->Release();
        delete record;
    }
}

void zemUnitType::AddVersion(const wxString& name, const zemVersionNumber& version, zemUnitCreator* creator)
{
    zemUnitVersion* record = new zemUnitVersion;
    record->name = name;
    record->version = version;
    record->unitType = this;
    record->creator = creator;
    record->selected = false;
    m_versions.push_back(record);
}

int zemUnitType::ListVersions(wxArrayPtrVoid& versions) const
{
    // The copies share the creator pointers without owning them, so they must not be used to reach
    // a creator once this type is destroyed.
    for (const zemUnitVersion* record : m_versions)
        versions.Add(new zemUnitVersion(*record));
    return static_cast<int>(m_versions.size());
}

zemUnitCreator* zemUnitType::FindCreator(const zemVersionNumber& version, bool fallbackToFirst) const
{
    zemUnitCreator* compatible = nullptr;
    for (const zemUnitVersion* record : m_versions)
    {
        if (record->version == version)
            return record->creator;
        if (record->version.IsCompatible(version))
            compatible = record->creator;
    }
    if (compatible)
        return compatible;
    if (fallbackToFirst && !m_versions.empty())
        return m_versions.front()->creator;
    return nullptr;
}

zemUnitVersion* zemUnitType::SelectFileVersion(const wxArrayPtrVoid& versions, const zemVersionNumber& fileVersion)
{
    zemUnitVersion* candidate = nullptr;
    for (size_t i = versions.GetCount(); i-- > 0;)
    {
        zemUnitVersion* entry = static_cast<zemUnitVersion*>(versions[i]);
        if (!entry)
            continue;
        if (entry->version == fileVersion)
        {
            candidate = entry;
            break;
        }
        if (entry->version.IsCompatible(fileVersion))
            candidate = entry;
    }
    if (candidate)
        candidate->selected = true;
    return candidate;
}

void zemUnitType::Delete(zemUnitType* unitType)
{
    delete unitType;
}

bool zemUnitType::CanReadFile(zemFileIn* file, wxArrayPtrVoid& versions) const
{
    // The reads follow the record order: class name, VERSION, version word. A mismatch returns
    // before versions is touched.
    if (!file || file->ReadKey() != m_className)
        return false;
    if (file->ReadKey() != "VERSION")
        return false;
    zemVersionNumber fileVersion;
    fileVersion.Read(file);
    ListVersions(versions);
    SelectFileVersion(versions, fileVersion);
    return true;
}
