#include "setup/zemModbusMasterBase.h"

#include <algorithm>

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "common/zemTextCodec.h"
#include "setup/zemDataBlock.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"
#include "setup/zemWideStringCheck.h"

namespace
{
uint32_t WideSize(const wxString& text)
{
    return 4 + 2 * zemWideStringUnits(text);
}
} // namespace

wxString zemModbusMasterBase::GetScriptSuffix(const wxString&)
{
    return "if (not zem.modbus_timeout) then zem.modbus_timeout = function() end end\n"
           "if (not zem.modbus_retries) then zem.modbus_retries = function() end end\n"
           "function _lua_init()\n"
           "\tif (init) then init() end\n"
           "end\n\n"
           "function _lua_entry()\n"
           "\trun()\n"
           "\tcollectgarbage(\"collect\")\n"
           "end\n\n"
           "function _lua_cleanup()\n"
           "\tif (cleanup) then cleanup() end\n"
           "\tcollectgarbage(\"collect\")\n"
           "end\n\n";
}

bool zemModbusMasterBase::HasParameter(const wxString& name) const
{
    return std::any_of(m_parameters.begin(), m_parameters.end(), [&](const Parameter& p) { return p.name == name; });
}

wxString zemModbusMasterBase::GetParameter(const wxString& name, const wxString& defaultValue) const
{
    for (const Parameter& p : m_parameters)
        if (p.name == name)
            return p.value;
    return defaultValue;
}

void zemModbusMasterBase::SetEntry(const wxString& name, uint8_t kind, const wxString& value)
{
    for (Parameter& p : m_parameters)
        if (p.name == name)
        {
            p.kind = kind;
            p.value = value;
            return;
        }
    m_parameters.push_back({name, kind, value});
}

void zemModbusMasterBase::SetParameter(const wxString& name, const wxString& text)
{
    SetEntry(name, 0, text);
}

void zemModbusMasterBase::SetParameterInt(const wxString& name, int value)
{
    SetEntry(name, 1, wxString::Format("%d", value));
}

void zemModbusMasterBase::SetParameterUInt(const wxString& name, unsigned value)
{
    SetEntry(name, 1, wxString::Format("%u", value));
}

void zemModbusMasterBase::SetMasterType(const wxString& key)
{
    m_typeKey = key;
    m_typed = true;
}

wxString zemModbusMasterBase::GetTypeName() const
{
    return zemTranslate("Unknown");
}

bool zemModbusMasterBase::IsUnknownType() const
{
    // No types are offered yet, so every key is held.
    return true;
}

void zemModbusMasterBase::PrintSettings(zemReport&, int)
{
}

void zemModbusMasterBase::UpdateScript()
{
    if (!m_typed)
        SetUserCode(wxString());
}

std::string zemModbusMasterBase::ScriptBytes() const
{
    std::string bytes = zemToCp1252(m_script);
    // The unit's script ends at its first zero byte.
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    return bytes;
}

int zemModbusMasterBase::GetImageSize()
{
    UpdateScript();
    uint32_t size = 15 + 2 * zemWideStringUnits(m_typeKey) + uint32_t(ScriptBytes().size());
    for (const Parameter& p : m_parameters)
        size += 9 + 2 * zemWideStringUnits(p.name) + 2 * zemWideStringUnits(p.value);
    return int(size);
}

void zemModbusMasterBase::WriteImage(zemDataBlock& block)
{
    UpdateScript();
    const std::string script = ScriptBytes();
    uint32_t section = WideSize(m_typeKey) + 2;
    for (const Parameter& p : m_parameters)
        section += WideSize(p.name) + 1 + WideSize(p.value);
    block.WriteU32(section);
    block.WriteU32(uint32_t(script.size()));
    block.WriteWideString(m_typeKey);
    block.WriteU16(uint16_t(m_parameters.size()));
    for (const Parameter& p : m_parameters)
    {
        block.WriteWideString(p.name);
        block.WriteU8(p.kind);
        block.WriteWideString(p.value);
    }
    block.Write(script.data(), uint32_t(script.size()));
    block.WriteU8(0);
}

bool zemModbusMasterBase::ReadImage(zemDataBlock& block, uint32_t bytesLeft)
{
    const uint32_t start = block.GetOffset();
    auto left = [&]() { return bytesLeft - std::min(bytesLeft, block.GetOffset() - start); };
    if (bytesLeft < 8)
        return false;
    uint32_t section = 0, length = 0;
    block.ReadU32(section);
    block.ReadU32(length);
    wxString key;
    if (!zemWideStringFits(block, left()))
        return false;
    block.ReadWideString(key);
    uint16_t count = 0;
    if (left() < 2)
        return false;
    block.ReadU16(count);
    for (uint16_t i = 0; i < count; ++i)
    {
        Parameter p;
        if (!zemWideStringFits(block, left()))
            return false;
        block.ReadWideString(p.name);
        if (left() < 1)
            return false;
        block.ReadU8(p.kind);
        if (!zemWideStringFits(block, left()))
            return false;
        block.ReadWideString(p.value);
        SetEntry(p.name, p.kind, p.value);
    }
    SetMasterType(key);
    const uint8_t* at = block.GetCurrentAddress();
    const uint32_t available = std::min(length, left());
    const uint32_t n = at ? uint32_t(std::find(at, at + available, uint8_t(0)) - at) : 0;
    m_script = zemFromCp1252(reinterpret_cast<const char*>(at), n);
    block.SkipBytes(n);
    UpdateScript();
    return true;
}

void zemModbusMasterBase::WriteFile(zemFileOut& file)
{
    UpdateScript();
    file.WriteKey("_MASTER");
    file.WriteKey("\n");
    zemWriteLineString(file, "CODE", m_script);
    zemWriteLineString(file, "MASTERTYPE", m_typeKey);
    for (const Parameter& p : m_parameters)
    {
        file.WriteKey("PARAMETER");
        file.WriteString(p.name);
        file.WriteUInt8(p.kind);
        file.WriteString(p.value);
        file.WriteKey("\n");
    }
    file.WriteKey("_MASTER_END");
    file.WriteKey("\n");
}

bool zemModbusMasterBase::ReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_MASTER_END", "CODE", "MASTERTYPE", "PARAMETER", nullptr};
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case -2:
            return false;
        case 0:
            UpdateScript();
            return true;
        case 1: {
            wxString script;
            if (file.ReadString(script))
                m_script = script;
            break;
        }
        case 2: {
            wxString key;
            if (file.ReadString(key))
                SetMasterType(key);
            break;
        }
        case 3: {
            Parameter p;
            if (file.ReadString(p.name) && file.ReadUInt8(p.kind) && file.ReadString(p.value))
                SetEntry(p.name, p.kind, p.value);
            break;
        }
        default:
            break;
        }
    }
}

bool zemModbusMasterBase::IsEqual(zemModbusMasterBase& other)
{
    // Both sides as they would be written, or an untouched new description
    // would differ from a measured one.
    UpdateScript();
    other.UpdateScript();
    if (m_script != other.m_script || m_typeKey != other.m_typeKey ||
        m_parameters.size() != other.m_parameters.size())
        return false;
    for (const Parameter& p : m_parameters)
    {
        const auto match = std::find_if(other.m_parameters.begin(), other.m_parameters.end(),
                                        [&](const Parameter& o) { return o.name == p.name; });
        if (match == other.m_parameters.end() || match->kind != p.kind || match->value != p.value)
            return false;
    }
    return true;
}

void zemModbusMasterBase::CopyFrom(const zemModbusMasterBase& other)
{
    if (&other == this)
        return;
    SetMasterType(other.m_typeKey);
    m_script = other.m_script;
    m_parameters = other.m_parameters;
}
