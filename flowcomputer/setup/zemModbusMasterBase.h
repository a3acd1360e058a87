#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "setup/zemLuaBase.h"

class zemDataBlock;
class zemFileIn;
class zemFileOut;
class zemReport;

// What a Modbus master port runs: the master type (by its key), the type's
// named parameters and the full script. The offered master types are not
// part of this build: every stored key is held as it came, with its script
// byte for byte, and written back unchanged. A new description has no type.
class zemModbusMasterBase : public zemLuaBase
{
public:
    struct Parameter
    {
        wxString name;
        uint8_t kind = 0; // 0 text, 1 number
        wxString value;
    };

    zemModbusMasterBase() = default;
    ~zemModbusMasterBase() override = default;
    zemModbusMasterBase(const zemModbusMasterBase&) = delete;
    zemModbusMasterBase& operator=(const zemModbusMasterBase&) = delete;

    // The master suffix: default time-out and retry hooks, then the entry points.
    wxString GetScriptSuffix(const wxString& userCode) override;

    bool HasParameter(const wxString& name) const;
    wxString GetParameter(const wxString& name, const wxString& defaultValue) const;
    void SetParameter(const wxString& name, const wxString& text);
    void SetParameterInt(const wxString& name, int value);
    void SetParameterUInt(const wxString& name, unsigned value);
    void ClearParameters() { m_parameters.clear(); }
    const std::vector<Parameter>& GetParameters() const { return m_parameters; }

    // Makes the type of `key` current. Without offered types every key,
    // the empty one included, is held as an unrecognised key.
    void SetMasterType(const wxString& key);
    // Empty while no type was ever set.
    wxString GetTypeKey() const { return m_typeKey; }
    bool HasType() const { return m_typed; }
    // "Unknown" for the unconfigured type and for a held key.
    wxString GetTypeName() const;
    // True while the current type is the "Unknown" one: unconfigured, or a
    // held key that no offered type recognises.
    bool IsUnknownType() const;
    // The current type's own settings; a held key has none.
    void PrintSettings(zemReport& report, int flag);

    // Regenerates the script of a generated type; the unconfigured type
    // stores an empty user part, a held key keeps its script.
    void UpdateScript();

    int GetImageSize();
    void WriteImage(zemDataBlock& block);
    // `bytesLeft` bytes follow the cursor. False, with nothing read past
    // them, when a count or length asks for more.
    bool ReadImage(zemDataBlock& block, uint32_t bytesLeft);
    void WriteFile(zemFileOut& file);
    // Called after "_MASTER"; reads up to "_MASTER_END". False when the data
    // ends first.
    bool ReadFile(zemFileIn& file);
    // Both sides are refreshed first.
    bool IsEqual(zemModbusMasterBase& other);
    void CopyFrom(const zemModbusMasterBase& other);

private:
    void SetEntry(const wxString& name, uint8_t kind, const wxString& value);
    std::string ScriptBytes() const;

    wxString m_typeKey;
    bool m_typed = false;
    std::vector<Parameter> m_parameters;
};
