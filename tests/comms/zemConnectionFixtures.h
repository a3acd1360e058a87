/*
 * Unit-information objects here own a private clone of their channel and hand out further clones
 * on request. The byte builder gathers tagged records and a list of distinct keys as calls are
 * chained; Bytes then puts a header before the records, the key table after them and a CRC-32 at
 * the end. The free function at the bottom chains one whole Ethernet entry onto such a builder, so
 * several entries can share one key table.
 */
#pragma once

// Unit-information objects, creators and the byte form of connections.lst,
// shared by the Ethernet method's tests and the connection list's.

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

#include "common/plugin/zemComms.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/plugin/zemUnitType.h"

// Keeps what it was made from, and its own clone of the channel.
class zemFixtureUnitInfo : public zemUnitInfo
{
public:
    // The caller keeps its own comms, since only the clone is stored and later released; a null
    // comms gives a unit without a channel. An empty description is replaced by one built from the
    // version.
    zemFixtureUnitInfo(zemConnectionMethod* method, zemUnitType* type, zemComms* comms, zemVersionNumber version,
                       uint32_t flag, wxString description = wxString())
        : m_method(method), m_type(type), m_comms(comms ? comms->Clone() : nullptr), m_version(version), m_flag(flag),
          m_description(description)
    {
        if (m_description.empty())
            m_description = "Version: " + version.Format();
    }
    ~zemFixtureUnitInfo() override
    {
        if (m_comms)
            m_comms->Release();
    }
    void Release() override { delete this; }
    zemUnitInfo* Clone() override
    {
        return new zemFixtureUnitInfo(m_method, m_type, m_comms, m_version, m_flag, m_description);
    }
    zemConnectionMethod* GetConnectionMethod() override { return m_method; }
    zemUnitType* GetUnitType() override { return m_type; }
    wxString GetName() override { return m_comms ? m_comms->GetName() : wxString(); }
    wxString GetDescription() override { return m_description; }
    zemVersionNumber GetVersion() override { return m_version; }
    // Each call makes a new clone, so the caller has to release what it gets.
    zemComms* GetComms() override { return m_comms ? m_comms->Clone() : nullptr; }
    bool IsAvailable() override { return m_flag == 0; }
    uint32_t GetFlag() override { return m_flag; }
    void SetComms(zemComms* comms) override
    {
        if (m_comms)
            m_comms->Release();
        m_comms = comms ? comms->Clone() : nullptr;
    }
    wxString ChannelDescription() const { return m_comms ? m_comms->GetDescription() : wxString(); }

private:
    // The method and type are borrowed: the destructor releases only m_comms.
    zemConnectionMethod* m_method;
    zemUnitType* m_type;
    zemComms* m_comms;
    zemVersionNumber m_version;
    uint32_t m_flag;
    wxString m_description;
};

class zemFixtureCreator : public zemUnitCreator
{
public:
    void Release() override { delete this; }
    zemUnitInfo* CreateUnitInfo(zemConnectionMethod* method, zemUnitType* type, zemComms* comms,
                                zemVersionNumber version, uint32_t flag) override
    {
        return new zemFixtureUnitInfo(method, type, comms, version, flag);
    }
    zemUnit* CreateUnit() override { return nullptr; }
};

// The typed binary form of a file, assembled here from the format's rules
// rather than by the writer under test.
class zemTypedBytes
{
public:
    // A key's index is its place in order of first use, and a repeated key reuses it. After
    // BEGIN_ENET and UID, a second UID again writes the bytes 1, 1.
    zemTypedBytes& Key(const std::string& key)
    {
        size_t index = 0;
        while (index < m_keys.size() && m_keys[index] != key)
            ++index;
        if (index == m_keys.size())
            m_keys.push_back(key);
        m_records.push_back(1);
        m_records.push_back(uint8_t(index)); // under 256 keys: one byte
        return *this;
    }
    // The length counts characters, not bytes, and each character takes two: "AB" becomes 2, then
    // 2 0, then 0x41 0 0x42 0.
    zemTypedBytes& String(const std::string& ascii)
    {
        m_records.push_back(2);
        Le(m_records, ascii.size(), 2);
        for (char c : ascii)
            Le(m_records, uint8_t(c), 2);
        return *this;
    }
    zemTypedBytes& U16(uint16_t v) { return Number(4, v, 2); }
    zemTypedBytes& U32(uint32_t v) { return Number(5, v, 4); }
    zemTypedBytes& U64(uint64_t v) { return Number(6, v, 8); }
    std::vector<unsigned char> Bytes() const
    {
        std::vector<unsigned char> out = {'Z', 'E', 'M', 'B', 'I', 'N', 'A', 'R', 'Y'};
        Le(out, 17, 4);
        Le(out, 0, 4); // key table offset, patched below
        Le(out, m_keys.size(), 4);
        out.push_back(0x81); // 1-byte indexes, typed
        Le(out, 0, 4);       // CRC offset, patched below
        out.insert(out.end(), m_records.begin(), m_records.end());
        const size_t table = out.size();
        for (const std::string& key : m_keys)
        {
            Le(out, key.size(), 4);
            for (char c : key)
                Le(out, uint8_t(c), 2);
        }
        const size_t crcAt = out.size();
        // The 9 leading letters and one 4-byte field put the table offset at 13; two 4-byte fields
        // and the flag byte further on, the CRC offset is at 22. Both must be patched before the
        // CRC is taken, because it covers the header too.
        Patch(out, 13, table);
        Patch(out, 22, crcAt);
        // Files under 1024 bytes are covered by one plain CRC-32.
        Le(out, crc32(0, out.data(), uInt(crcAt)), 4);
        return out;
    }

private:
    zemTypedBytes& Number(uint8_t tag, uint64_t v, int n)
    {
        m_records.push_back(tag);
        Le(m_records, v, n);
        return *this;
    }
    // Writes the low n bytes of v, lowest first: 0x1234 in two bytes gives 0x34 0x12.
    static void Le(std::vector<unsigned char>& out, uint64_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    }
    static void Patch(std::vector<unsigned char>& out, size_t at, uint64_t v)
    {
        for (int i = 0; i < 4; ++i)
            out[at + i] = uint8_t(v >> (8 * i));
    }
    std::vector<std::string> m_keys;
    std::vector<unsigned char> m_records;
};

inline void zemAppendEnetRecord(zemTypedBytes& b, uint32_t id, const std::string& name, const std::string& address,
                                uint64_t version, uint32_t type, uint16_t port)
{
    b.Key("BEGIN_ENET").Key("UID").U32(id).Key("TAG").String(name).Key("ADDR").String(address);
    b.Key("VCODE").U64(version).Key("UCODE").U32(type).Key("PORT").U16(port).Key("END_ENET");
}
