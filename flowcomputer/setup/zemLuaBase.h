#pragma once

#include <cstdint>

#include <wx/string.h>

#include "setup/zemSetupBlock.h"

class zemSetupData;

// Holds the full script of a script-carrying owner and assembles it around
// the user code: an id table header, the begin marker, the user code, the end
// marker and the entry points the unit calls. The unit gets the whole script;
// the user edits only the code between the markers.
class zemLuaBase
{
public:
    static const wxString BEGIN_MARKER;
    static const wxString END_MARKER;

    zemLuaBase() = default;
    virtual ~zemLuaBase() = default;

    // The trailer with the entry points _lua_init, _lua_entry, _lua_cleanup.
    virtual wxString GetScriptSuffix(const wxString& userCode);
    // "ids = {}" and one "ids.<name> = <number>" per distinct known name.
    virtual wxString GetScriptPrefix(const wxString& userCode);
    // The setup data the owner belongs to; its unit has the id dictionary.
    virtual zemSetupData* GetSetupData() = 0;

    wxString GetScript() const { return m_script; }
    void SetUserCode(const wxString& userCode) { m_script = BuildScript(userCode); }
    wxString GetUserCode() const { return ExtractUserCode(m_script); }
    wxString BuildScript(const wxString& userCode);
    static wxString ExtractUserCode(const wxString& script);

protected:
    // A script read from a unit or a file is kept as it came.
    void SetScript(const wxString& script) { m_script = script; }

    wxString m_script;
};

// A setup block whose whole payload is one script: u32 byte count, the
// script's bytes in Windows-1252 and one zero byte that is counted in the
// size but never written. It has no tag of its own; derived blocks give one.
class zemLuaBlock : public zemSetupBlock, public zemLuaBase
{
public:
    explicit zemLuaBlock(zemSetupData* owner) : zemSetupBlock(owner) {}

    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    void GetErrorText(zemProgressMonitor* monitor, uint32_t code) override;

    zemSetupData* GetSetupData() override { return zemSetupBlock::GetSetupData(); }
};
