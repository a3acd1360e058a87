#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "unit/zemMemMap.h"

// The plug-in's memory map. Items and structure types are owned by the map;
// a map with a parent is the sub-map of a structure item (or a registered
// structure type) and passes addressing and type registration to the root.
class CMemMap : public zemMemMap
{
public:
    static CMemMap* Create() { return new CMemMap(nullptr); }

    explicit CMemMap(CMemMap* parent);
    ~CMemMap() override;
    CMemMap(const CMemMap&) = delete;
    CMemMap& operator=(const CMemMap&) = delete;

    void Release() override { delete this; }
    void AddStructType(const wxString& name, zemMemMap* type) override;
    zemMemMap* FindStructType(const wxString& name) override;
    void AddItem(const wxString& typeText, const wxString& name, bool occupiesSpace) override;
    void Layout(uint32_t baseOffset) override;
    void Allocate() override;
    zemDataItem* FindItem(const wxString& path) override;
    std::vector<zemDataItem*> GetItems() const override { return m_items; }
    zemMemMap* Clone(zemMemMap* parent) const override;
    void WriteBytes(const void* source, uint32_t offset, uint32_t length) override;
    uint8_t* GetDataPointer(uint32_t offset) override;
    uint32_t GetSize() const override;

    // Pointer to length bytes at an absolute address in the root's image, or
    // null when they are not all inside it (items added after Allocate, say).
    uint8_t* ImageBytes(uint32_t absolute, uint32_t length);

private:
    struct NameHash
    {
        size_t operator()(const wxString& s) const { return std::hash<std::wstring>()(s.ToStdWstring()); }
    };
    using ItemTable = std::unordered_map<wxString, zemDataItem*, NameHash>;
    using TypeTable = std::unordered_map<wxString, zemMemMap*, NameHash>;

    CMemMap* Root();
    uint32_t FirstOffset() const;
    void Append(zemDataItem* item);

    std::vector<zemDataItem*> m_items;
    ItemTable m_itemsByName;
    TypeTable m_types;
    CMemMap* m_parent;
    std::vector<uint8_t> m_image;
    bool m_hasImage = false;
};
