#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <wx/hashmap.h>
#include <wx/string.h>

class zemComms;

// The unit's system information: typed records with dotted, case-insensitive
// keys such as "software.versions.main.firmware". Shared by host and plug-in.
class zemSystemInfoBlock
{
public:
    zemSystemInfoBlock();
    zemSystemInfoBlock(const zemSystemInfoBlock& other) { CopyFrom(other); }
    zemSystemInfoBlock& operator=(const zemSystemInfoBlock& other)
    {
        CopyFrom(other);
        return *this;
    }
    virtual ~zemSystemInfoBlock();

    void Parse(const unsigned char* data, size_t length);
    void Clear();
    bool IsEmpty() const { return m_values.empty(); }
    void CopyFrom(const zemSystemInfoBlock& other);

    // Reads the block from an open channel; the old tree survives every failure.
    bool ReadFromUnit(zemComms* channel);

    // Walks the leading components of a dotted key; leaves the last in `key`.
    const zemSystemInfoBlock* FindValue(wxString& key) const;

    unsigned short GetType(const wxString& key) const;
    uint8_t GetUInt8(const wxString& key) const;
    uint16_t GetUInt16(const wxString& key) const;
    uint32_t GetUInt32(const wxString& key) const;
    uint64_t GetUInt64(const wxString& key) const;
    int8_t GetInt8(const wxString& key) const;
    int16_t GetInt16(const wxString& key) const;
    int32_t GetInt32(const wxString& key) const;
    int64_t GetInt64(const wxString& key) const;
    float GetFloat(const wxString& key) const;
    double GetDouble(const wxString& key) const;
    const zemSystemInfoBlock* GetBlock(const wxString& key) const;
    // Eight zero bytes for a missing key or a value of another type.
    const unsigned char* GetRaw8(const wxString& key) const;

    // Record names in arrival order, lower-cased, skipped and repeated ones included.
    const std::vector<wxString>& GetNames() const { return m_names; }

    struct Value
    {
        unsigned short type = 0;
        uint64_t u64 = 0; // every integer form is a view of these bits
        int64_t s64 = 0;
        double d = 0;
        unsigned char raw[8] = {};
        std::unique_ptr<zemSystemInfoBlock> child;
    };

private:
    void ParseLevel(const unsigned char* data, size_t length, int depth);
    const Value* Lookup(const wxString& key) const;

    std::vector<wxString> m_names;
    std::unordered_map<wxString, Value, wxStringHash, wxStringEqual> m_values;
};
