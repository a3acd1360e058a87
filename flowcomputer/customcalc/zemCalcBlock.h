#pragma once

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/string.h>

#include "setup/zemAdditionalDataBlock.h"
#include "setup/zemLuaBase.h"

// The unit's main Lua program ('CALC'): the user's run() and a generated
// FAT-check table with a wrapper that applies the due check's values before
// each run. The table follows the FAT items of the setup's 'ADDD' block
// whenever the script is re-assembled.
class zemCalcBlock : public zemLuaBlock, public zemFatCheckScriptOwner
{
public:
    using Clock = wxDateTime (*)();

    explicit zemCalcBlock(zemSetupData* owner) : zemLuaBlock(owner) {}

    uint32_t GetType() const override;
    void SetDefaults() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;

    wxString GetScriptPrefix(const wxString& userCode) override;
    wxString GetScriptSuffix(const wxString& userCode) override;
    void RebuildScript() override;

    static wxString GetDefaultUserCode();
    // The FAT_CHECK table and its function; empty without FAT items.
    wxString GetFatCheckText();
    // Item id names left out of the last table because they are no Lua name.
    const wxArrayString& GetRejectedNames() const { return m_rejected; }

    // The clock whose local date gives the century of the items' years.
    static void SetClock(Clock clock);

private:
    // The first 'ADDD' block of FAT checks when it holds any item.
    zemAdditionalDataBlock* FindFatBlock();

    wxArrayString m_rejected;
    wxArrayString m_told; // the rejected names last told to the user
};
