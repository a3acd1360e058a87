#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "setup/zemLuaBase.h"
#include "setup/zemModbusMasterType.h"

class wxWindow;
class zemDataBlock;
class zemFileIn;
class zemFileOut;
class zemReport;
class zemValidatedPage;

// What a Modbus master port runs: the master type, the type's named
// parameters and the full script. For a generated type the script is rebuilt
// from the type's script and the parameters whenever the description is
// measured, written, read or compared, so a stored script never disagrees
// with what is shown. A stored key that no offered type has is held as it
// came, with its script byte for byte. A new description has no type.
class zemModbusMasterBase : public zemLuaBase
{
public:
    struct Parameter
    {
        wxString name;
        uint8_t kind = 0; // 0 text, 1 integer, 2 real
        wxString value;
    };

    // Makes the offered types; the custom type only when the logged-on user
    // may edit scripts now.
    zemModbusMasterBase();
    ~zemModbusMasterBase() override;
    zemModbusMasterBase(const zemModbusMasterBase&) = delete;
    zemModbusMasterBase& operator=(const zemModbusMasterBase&) = delete;

    // The master suffix: default time-out and retry hooks, then the entry points.
    wxString GetScriptSuffix(const wxString& userCode) override;

    bool HasParameter(const wxString& name) const;
    wxString GetParameter(const wxString& name, const wxString& defaultValue) const;
    // The default when there is no entry or its text is not such a number.
    double GetParameterDouble(const wxString& name, double defaultValue) const;
    long GetParameterLong(const wxString& name, long defaultValue) const;
    unsigned long GetParameterULong(const wxString& name, unsigned long defaultValue) const;
    void SetParameter(const wxString& name, const wxString& text);
    void SetParameterInt(const wxString& name, int value);
    void SetParameterUInt(const wxString& name, unsigned value);
    void ClearParameters()
    {
        m_parameters.clear();
        m_index.clear();
    }
    // The image counts parameters in 16 bits: no description holds more.
    static constexpr size_t MAX_PARAMETERS = 65535;
    const std::vector<Parameter>& GetParameters() const { return m_parameters; }
    // Adds the entries back as they were, kinds included.
    void RestoreParameters(const std::vector<Parameter>& entries);

    // The offered type with exactly this key, else the holder takes the key.
    // Parameters and script stay.
    void SetMasterType(const wxString& key);
    zemModbusMasterType* GetCurrentType() const { return m_current; }
    zemModbusMasterType* GetUnknownType() const { return m_holder.get(); }
    zemModbusMasterType* GetCustomType() const { return m_custom; }
    const std::vector<std::unique_ptr<zemModbusMasterType>>& GetOfferedTypes() const { return m_types; }
    std::vector<zemModbusMasterType*> GetUltrasonicAndCustomTypes() const;
    std::vector<zemModbusMasterType*> GetTypesWithoutUltrasonic() const;
    wxString GetTypeKey() const { return m_current->GetKey(); }
    // False while the unconfigured type is current.
    bool HasType() const { return m_current != m_unconfigured.get(); }
    wxString GetTypeName() const;
    // True while the current type is an "Unknown" one: unconfigured, or a
    // held key.
    bool IsUnknownType() const;
    // The current type's window, owned by the caller; null without one.
    zemValidatedPage* CreateConfigWindow(wxWindow* parent);
    // The current type's own settings.
    void PrintSettings(zemReport& report, int flag);

    // The code with the parameters applied: placeholders replaced, a header
    // line for each parameter whose name the code still uses.
    wxString ApplyParameters(const wxString& code) const;
    wxString GenerateCode();
    // Before the script goes to a unit: empty when it loads and no parameter
    // of a generated type bears a name the script relies on; else what is
    // wrong.
    wxString CheckScript();
    // The refresh rule: a generated type (the unconfigured one included) gets
    // its generated code as user code; the custom type and a held key keep
    // their script.
    void UpdateScript();
    void RefreshScript() { UpdateScript(); }

    int GetImageSize();
    void WriteImage(zemDataBlock& block);
    // `bytesLeft` bytes follow the cursor. False, with nothing changed and
    // nothing read past them, when a count or length asks for more.
    bool ReadImage(zemDataBlock& block, uint32_t bytesLeft);
    void WriteFile(zemFileOut& file);
    // Called after "_MASTER"; reads up to "_MASTER_END". False when the data
    // ends first. A section that would give more parameters than an image
    // holds changes nothing and gets `refused` set (may be null).
    bool ReadFile(zemFileIn& file, bool* refused = nullptr);
    static wxString TooManyParametersText();
    // Both sides are refreshed first.
    bool IsEqual(zemModbusMasterBase& other);
    void CopyFrom(const zemModbusMasterBase& other);

private:
    // False for a new name beyond MAX_PARAMETERS.
    bool SetEntry(const wxString& name, uint8_t kind, const wxString& value);
    const Parameter* Find(const wxString& name) const;
    // True when the names of `read` that are new still fit under MAX_PARAMETERS.
    bool HasRoomFor(const std::vector<Parameter>& read) const;
    std::string ScriptBytes() const;
    bool IsGenerated() const;

    // Declared so that they go in this order: the unconfigured type, the
    // holder, the offered types, the parameters.
    std::vector<Parameter> m_parameters;
    // Position of each name in m_parameters: files of many parameters are
    // read and compared by name.
    std::map<wxString, size_t> m_index;
    std::vector<std::unique_ptr<zemModbusMasterType>> m_types;
    std::unique_ptr<zemUnknownMaster> m_holder;
    std::unique_ptr<zemUnknownMaster> m_unconfigured;
    zemModbusMasterType* m_custom = nullptr;
    zemModbusMasterType* m_current = nullptr;

    // What the last refresh was made from. Measuring and writing refresh one
    // after the other; with nothing changed in between the script stands.
    struct Refreshed
    {
        const zemModbusMasterType* type = nullptr;
        std::vector<Parameter> parameters;
        int streams = -1;
        wxString script;
    } m_refreshed;
};
