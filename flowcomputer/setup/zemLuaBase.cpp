/*
 * Assembles a Lua script around the user's code, takes that code out again, and carries the result
 * as a setup block. Building runs in a fixed order: id table, begin marker, user code, end marker,
 * entry points. The block stores the assembled script whole, as Windows-1252 bytes behind a count
 * for the unit and as one string in a setup file.
 */
#include "setup/zemLuaBase.h"

#include <string>
#include <unordered_set>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/files/zemTextCodec.h"
#include "common/threads/zemProgressMonitor.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

const wxString zemLuaBase::BEGIN_MARKER = "\n-- ZEM~USER CODE BEGINS HERE\n";
const wxString zemLuaBase::END_MARKER = "\n-- ZEM~USER CODE ENDS HERE\n";

namespace
{
// Unique names are plain ASCII; a fixed classification keeps the header the
// same whatever the user's locale is.
bool IsNameChar(wxUniChar c)
{
    const wxUint32 v = c.GetValue();
    return (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9') || v == '_';
}
} // namespace

wxString zemLuaBase::GetScriptSuffix(const wxString&)
{
    // init and cleanup are optional for the user, as each is tested before the call. run is called
    // without a test, so the user code has to define it.
    return "function _lua_init()\n"
           "\tif (init) then init() end\n"
           "end\n\n"
           "function _lua_entry()\n"
           "\tzem.initialise()\n"
           "\trun()\n"
           "\tcollectgarbage(\"collect\")\n"
           "end\n\n"
           "function _lua_cleanup()\n"
           "\tif (cleanup) then cleanup() end\n"
           "\tcollectgarbage(\"collect\")\n"
           "end\n\n";
}

wxString zemLuaBase::GetScriptPrefix(const wxString& userCode)
{
    // The table is created even without a dictionary, so that a script indexing ids gets nil
    // instead of an error.
    wxString header = "ids = {}\n";
    zemSetupData* setup = GetSetupData();
    zemSetupUnit* unit = setup ? setup->GetUnit() : nullptr;
    zemFCIdManager* ids = unit ? unit->GetIdManager() : nullptr;
    if (!ids)
        return header;

    // Holds the names already written. Code that uses ids.Flow twice, with Flow numbered 12, gets
    // the single line "ids.Flow = 12".
    std::unordered_set<std::wstring> emitted;
    const size_t length = userCode.length();
    size_t at = userCode.find("ids.");
    while (at != wxString::npos)
    {
        // The 4 skips the length of "ids.". The search resumes at end, which lies past the match
        // even when no name follows, so the loop moves forward.
        size_t end = at + 4;
        while (end < length && IsNameChar(userCode[end]))
            ++end;
        const wxString name = userCode.substr(at + 4, end - at - 4);
        if (!name.empty())
        {
            zemIdType* id = ids->FindByName(name, true);
            if (id && id->GetIdNumber() != 0 && emitted.insert(name.ToStdWstring()).second)
                header += wxString::Format("ids.%s = %d\n", name, int(id->GetIdNumber()));
        }
        at = userCode.find("ids.", end);
    }
    return header;
}

wxString zemLuaBase::BuildScript(const wxString& userCode)
{
    const wxString prefix = GetScriptPrefix(userCode);
    const wxString suffix = GetScriptSuffix(userCode);
    return prefix + BEGIN_MARKER + userCode + END_MARKER + suffix;
}

wxString zemLuaBase::ExtractUserCode(const wxString& script)
{
    wxString code = script;
    // A script without markers comes back whole. The end marker is looked for after the front has
    // been cut off, so only one that follows the begin marker counts.
    const size_t begin = code.find(BEGIN_MARKER);
    if (begin != wxString::npos)
        code = code.substr(begin + BEGIN_MARKER.length());
    const size_t end = code.find(END_MARKER);
    if (end != wxString::npos)
        code = code.substr(0, end);
    return code;
}

uint32_t zemLuaBlock::DoGetSize()
{
    // The size counts converted bytes, the same conversion DoWrite uses, so the two agree. A
    // script "abc" takes the header plus 4 + 3 + 1 bytes.
    return HEADER_SIZE + 4 + uint32_t(zemToCp1252(m_script).size()) + 1;
}

void zemLuaBlock::DoRead()
{
    uint32_t count = 0;
    ReadU32(count);
    m_script.clear();
    // A count beyond the block's bytes cannot be a script of this block.
    if (count > GetRemaining())
        count = GetRemaining();
    std::string bytes(count, '\0');
    if (count)
        Read(&bytes[0], count);
    m_script = zemFromCp1252(bytes);
}

void zemLuaBlock::DoWrite()
{
    // The count must come from the converted bytes, because DoRead uses it as a byte length.
    const std::string bytes = zemToCp1252(m_script);
    WriteU32(uint32_t(bytes.size()));
    if (!bytes.empty())
        Write(bytes.data(), uint32_t(bytes.size()));
}

void zemLuaBlock::DoWriteFile(zemFileOut& file)
{
    file.WriteString(m_script);
}

void zemLuaBlock::DoReadFile(zemFileIn& file)
{
    wxString script;
    // A failed read leaves the present script untouched.
    if (file.ReadString(script))
        m_script = script;
}

bool zemLuaBlock::IsEqual(zemSetupBlock* other)
{
    const zemLuaBlock* lua = dynamic_cast<const zemLuaBlock*>(other);
    return lua && lua->m_script == m_script;
}

void zemLuaBlock::GetErrorText(zemProgressMonitor* monitor, uint32_t code)
{
    zemSetupBlock::GetErrorText(monitor, code);
    if (!monitor)
        return;
    // The two flags are independent, so one code can bring both messages.
    if (code & 0x100)
        monitor->AddMessage(ZEM_MSG_INFO, zemTranslate(" -> Incorrect Size"));
    if (code & 0x200)
        monitor->AddMessage(ZEM_MSG_INFO, zemTranslate(" -> Script Error"));
}
