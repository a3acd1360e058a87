// Running a sheet's program in test mode: the interpreter state of one run,
// the outputs the library records and how they are applied afterwards.
#include "customcalc/testmode/zemCustomCalcRun.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <memory>
#include <set>
#include <streambuf>

#include <wx/debug.h>

#include "common/files/zemTextCodec.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcLibrary.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetView.h"
#include "modbus/zemLuaCodeTools.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace
{
constexpr double INVALID = zemCustomCalcCell::INVALID_VALUE;

zemCustomCalcRunStateHook& StateHook()
{
    static zemCustomCalcRunStateHook hook;
    return hook;
}

// Stock Lua 5.1 has no instruction limit: a count hook gives it. The hook
// runs before the instruction it is counted on, so it fires on the first
// instruction past the limit. Once it fires it stays armed for every further
// instruction: a pcall in the program that catches it is ended by the next
// instruction after it.
void CountHook(lua_State* L, lua_Debug*);

// The limit's error, the hook armed as when it fired.
int RaiseInstructionLimit(lua_State* L)
{
    lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    lua_pushstring(L, "Infinite loop protection triggered!");
    return lua_error(L);
}

void CountHook(lua_State* L, lua_Debug*)
{
    RaiseInstructionLimit(L);
}

// After a refused allocation every further instruction fails as well, so a
// pcall that catches the error cannot try again.
void MemoryHook(lua_State* L, lua_Debug*)
{
    lua_pushstring(L, "not enough memory");
    lua_error(L);
}

// The state's allocator: what the program allocates beyond the limit is
// refused (the interpreter raises "not enough memory"). Shrinking never
// fails, as the interpreter expects.
struct MemoryBudget
{
    size_t used = 0;
    size_t limit = SIZE_MAX;
    size_t allowance = 0; // what the program itself may take
    bool refused = false;
    lua_State* state = nullptr;
};

void* BudgetAlloc(void* ud, void* block, size_t oldSize, size_t newSize)
{
    MemoryBudget& budget = *static_cast<MemoryBudget*>(ud);
    if (newSize == 0)
    {
        free(block);
        budget.used -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && newSize - oldSize > budget.limit - std::min(budget.limit, budget.used))
    {
        budget.refused = true;
        // Setting a hook is safe at any point of the interpreter's work.
        if (budget.state)
            lua_sethook(budget.state, MemoryHook, LUA_MASKCOUNT, 1);
        return nullptr;
    }
    void* grown = realloc(block, newSize);
    if (!grown)
        return newSize > oldSize ? nullptr : block;
    budget.used = budget.used - oldSize + newSize;
    return grown;
}

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

void SetGlobal(lua_State* L, const char* name)
{
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

// The base library's functions that read files or compile further code: a
// sheet's program calls only the catalogue, as io, os and package stay shut.
// newproxy's __gc and an xpcall handler of the limit's error run with hooks
// off, and a coroutine counts instructions on its own: each would pass the
// instruction limit.
void RemoveCodeLoaders(lua_State* L)
{
    for (const char* name : {"dofile", "loadfile", "loadstring", "load", "newproxy", "coroutine", "xpcall"})
    {
        lua_pushnil(L);
        SetGlobal(L, name);
    }
}

// The parts of a long program a run may start: one for at most every
// PART_BYTES of its text, far fewer than the text can hold, so a program
// that calls the runner in a loop cannot pass the instruction limit.
constexpr size_t PART_BYTES = 64;
// A part runs on the C stack of the one that started it: the program's
// groups of parts nest two deep.
constexpr int PART_DEPTH = 8;

struct PartBudget
{
    size_t left = 0;
    int depth = 0;
};

// cc_run_part(statements): runs one part of a long program as an entry of
// its own, with the limit's instructions of its own; its error ends the
// caller with the same message. A part that ran out of instructions leaves
// its caller's limit fired too, so a pcall around the part cannot go on.
int RunPart(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    PartBudget& budget = *static_cast<PartBudget*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (budget.depth >= PART_DEPTH)
    {
        lua_pushstring(L, "C stack overflow");
        return lua_error(L);
    }
    if (budget.left == 0)
        return RaiseInstructionLimit(L);
    --budget.left;
    lua_State* part = lua_newthread(L);
    lua_pushvalue(L, 1);
    lua_xmove(L, part, 1);
    lua_sethook(part, CountHook, LUA_MASKCOUNT, ZEM_CCALC_INSTRUCTION_LIMIT + 1);
    ++budget.depth;
    const int rc = lua_resume(part, 0);
    --budget.depth;
    if (rc == 0)
    {
        lua_pop(L, 1);
        return 0;
    }
    if (lua_gethookcount(part) == 1)
        lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    if (rc == LUA_YIELD)
        lua_pushstring(L, "a part of the program yielded");
    else
        lua_xmove(part, L, 1);
    return lua_error(L);
}

// A colour request's rectangle within the positions a cell can have.
struct ColourSpan
{
    int32_t firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    uint64_t Positions() const { return uint64_t(lastRow - firstRow + 1) * uint64_t(lastColumn - firstColumn + 1); }
};

// False when the request names no position: a bound of -1, or a rectangle
// wholly outside 1 .. 1000.
bool ClipColourRequest(const zemCustomCalcColourRequest& request, ColourSpan& span)
{
    const int32_t firstRow = std::min(request.startRow, request.endRow);
    const int32_t lastRow = std::max(request.startRow, request.endRow);
    const int32_t firstColumn = std::min(request.startColumn, request.endColumn);
    const int32_t lastColumn = std::max(request.startColumn, request.endColumn);
    if (firstRow == -1 || lastRow == -1 || firstColumn == -1 || lastColumn == -1)
        return false;
    span.firstRow = std::max(firstRow, 1);
    span.lastRow = std::min(lastRow, 1000);
    span.firstColumn = std::max(firstColumn, 1);
    span.lastColumn = std::min(lastColumn, 1000);
    return span.firstRow <= span.lastRow && span.firstColumn <= span.lastColumn;
}

// The cells a walk over the request visits: the positions of its
// rectangle, or the sheet's records when they are fewer.
uint64_t ColourWork(const zemCustomCalcSheet& sheet, const zemCustomCalcColourRequest& request)
{
    ColourSpan span;
    if (!ClipColourRequest(request, span))
        return 0;
    return std::min<uint64_t>(span.Positions(), sheet.GetUsedCount());
}

uint64_t ColourWork(const zemCustomCalcSheet& sheet, const std::vector<zemCustomCalcColourRequest>& requests)
{
    uint64_t work = 0;
    for (const zemCustomCalcColourRequest& request : requests)
        work += ColourWork(sheet, request);
    return work;
}

// Calls visit(cell, row, column) (from 1) for every cell the request covers.
template <typename Visit>
void ForEachColouredCell(const zemCustomCalcSheet& sheet, const zemCustomCalcColourRequest& request, Visit visit)
{
    ColourSpan span;
    if (!ClipColourRequest(request, span))
        return;
    if (span.Positions() <= sheet.GetUsedCount())
    {
        for (int32_t column = span.firstColumn; column <= span.lastColumn; ++column)
            for (int32_t row = span.firstRow; row <= span.lastRow; ++row)
                if (zemCustomCalcCell* cell = sheet.GetCell(row - 1, column - 1))
                    visit(*cell, row, column);
        return;
    }
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
    {
        zemCustomCalcCell& cell = sheet.GetUsedCell(i);
        const int32_t row = cell.row + 1, column = cell.column + 1;
        if (row >= span.firstRow && row <= span.lastRow && column >= span.firstColumn && column <= span.lastColumn &&
            sheet.GetCell(cell.row, cell.column) == &cell)
            visit(cell, row, column);
    }
}

// tostring() of an error object: its __tostring metamethod; nothing when it
// has none. A number it gives becomes its text here, under protection.
int CallToString(lua_State* L)
{
    if (!luaL_callmeta(L, 1, "__tostring"))
        return 0;
    if (lua_type(L, -1) == LUA_TNUMBER)
        lua_tostring(L, -1);
    return 1;
}

// The error object on top of the stack as text. Strings and numbers are the
// text; any other object goes through its __tostring, called protected under
// the run's limits with the helper at `toString`; when that fails or gives
// no string, the object's type is named. After a refused allocation no more
// of the program runs.
wxString ErrorObjectText(lua_State* L, int toString, bool memoryRefused)
{
    const int object = lua_gettop(L);
    const int type = lua_type(L, object);
    size_t length = 0;
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
    {
        const char* bytes = lua_tolstring(L, object, &length);
        return zemFromCp1252(bytes, length);
    }
    if (!memoryRefused)
    {
        lua_pushvalue(L, toString);
        lua_pushvalue(L, object);
        const bool called = zemCustomCalcProtectedCall(L, 1, 1) == 0;
        if (called && lua_type(L, -1) == LUA_TSTRING)
        {
            const char* bytes = lua_tolstring(L, -1, &length);
            const wxString text = zemFromCp1252(bytes, length);
            lua_pop(L, 1);
            return text;
        }
        lua_pop(L, 1);
    }
    return wxString::Format(zemTranslate("(error object is a %s value)"), lua_typename(L, type));
}

struct StateCloser
{
    void operator()(lua_State* L) const { lua_close(L); }
};

// A stream buffer over bytes held elsewhere.
class BytesBuffer : public std::streambuf
{
public:
    explicit BytesBuffer(std::string& bytes) { setg(&bytes[0], &bytes[0], &bytes[0] + bytes.size()); }
};

// The library reaches the running test mode through a process-wide value;
// it is cleared when the run ends, however it ends.
struct CurrentTestMode
{
    explicit CurrentTestMode(zemCustomCalcTestMode* testMode) { zemSetCCALCTestMode(testMode); }
    ~CurrentTestMode() { zemSetCCALCTestMode(nullptr); }
    CurrentTestMode(const CurrentTestMode&) = delete;
    CurrentTestMode& operator=(const CurrentTestMode&) = delete;
};
} // namespace

const char* TSTreadStreamChunk(lua_State*, void* udata, size_t* size)
{
    *size = 0;
    wxASSERT_MSG(udata != 0, "udata != 0");
    if (!udata)
        return nullptr;
    TSTStreamInfo* info = static_cast<TSTStreamInfo*>(udata);
    wxASSERT_MSG(info->buf != 0, "info->buf != 0");
    wxASSERT_MSG(info->in != 0, "info->in != 0");
    if (!info->buf || !info->in || !*info->in)
        return nullptr;
    info->in->read(info->buf, std::streamsize(info->size));
    const std::streamsize got = info->in->gcount();
    if (got <= 0)
        return nullptr;
    *size = size_t(got);
    return info->buf;
}

int zemCustomCalcProtectedCall(lua_State* L, int nargs, int nresults)
{
    lua_sethook(L, CountHook, LUA_MASKCOUNT, ZEM_CCALC_INSTRUCTION_LIMIT + 1);
    const int rc = lua_pcall(L, nargs, nresults, 0);
    lua_sethook(L, nullptr, 0, 0);
    return rc;
}

zemCustomCalcRunStateHook zemSetCustomCalcRunStateHook(zemCustomCalcRunStateHook hook)
{
    zemCustomCalcRunStateHook before = std::move(StateHook());
    StateHook() = std::move(hook);
    return before;
}

bool zemCustomCalcTestMode::CheckScript(const wxString& programText)
{
    return CheckScript(programText, {});
}

bool zemCustomCalcTestMode::CheckScript(const wxString& programText, const std::function<bool()>& stop)
{
    const wxString message = zemCheckLuaSyntax(programText, stop);
    if (message.empty())
        return true;
    if (stop && stop())
        return false;
    bool named = false;
    for (size_t k = 0; k < m_compiled.size(); ++k)
    {
        if (m_statements[k].empty())
            continue;
        const wxString statementMessage = zemCheckLuaSyntax("local cc_tab, cc_idval, cc_alarmval\n" + m_statements[k]);
        if (statementMessage.empty())
            continue;
        const zemCustomCalcCell& entry = m_compiled[k];
        AddCellError(entry.column, entry.row,
                     zemTranslate("Error: The cell's Lua statement does not load: ") + statementMessage);
        named = true;
    }
    if (!named)
        m_errors.push_back({-1, -1, wxString(), zemTranslate("Error: The LUA script does not load: ") + message});
    RefreshErrors();
    return false;
}

void zemCustomCalcTestMode::RunScript(const wxString& programText)
{
    // Program texts are Windows-1252 bytes, as the unit keeps them.
    std::string bytes = zemToCp1252(programText);
    RunProgram(bytes);
}

bool zemCustomCalcTestMode::RunProgram(std::string& bytes)
{
    MemoryBudget budget;
    std::unique_ptr<lua_State, StateCloser> state(lua_newstate(BudgetAlloc, &budget));
    lua_State* L = state.get();
    if (!L)
        return false;
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    RemoveCodeLoaders(L);
    const CurrentTestMode current(this);
    zemRegisterCCALC(L);
    lua_settop(L, 0);
    // Pushed while memory is plentiful: the report of an error object that
    // is no string calls it without allocating outside protection.
    const int toString = 1;
    lua_pushcfunction(L, CallToString);

    // A failed run applies none of its colours.
    auto fail = [this](const wxString& message) {
        m_colourRequests.clear();
        if (m_view)
            m_view->HaltEmulation();
        zemMessageBox("LUA Error:\n" + message, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return false;
    };
    auto report = [L, &fail, &budget]() {
        wxString message = ErrorObjectText(L, toString, budget.refused);
        message.Replace("[string \"?\"]:", "Line ", false);
        if (budget.refused)
            message += wxString::Format(zemTranslate(" (a run may use %u MiB)"), unsigned(budget.allowance >> 20));
        return fail(message);
    };

    // The stream reads the bytes where they are: a string stream would
    // copy the whole program once more.
    BytesBuffer view(bytes);
    std::istream stream(&view);
    char buffer[TSTStreamInfo::BUFFER_SIZE];
    TSTStreamInfo info;
    info.in = &stream;
    info.buf = buffer;
    if (lua_load(L, TSTreadStreamChunk, &info, nullptr) != 0)
        return report();

    // The sheet's keywords TRUE and FALSE are numbers, as the checker reads them.
    lua_pushnumber(L, 1);
    SetGlobal(L, "TRUE");
    lua_pushnumber(L, 0);
    SetGlobal(L, "FALSE");
    if (!m_emuIds.empty())
    {
        lua_createtable(L, int(m_emuIds.size()), 0);
        for (size_t i = 0; i < m_emuIds.size(); ++i)
        {
            lua_pushnumber(L, m_emuIds[i].value);
            lua_rawseti(L, -2, int(i + 1));
        }
        SetGlobal(L, "gl_ccidval");
    }
    if (!m_emuAlarms.empty())
    {
        lua_createtable(L, int(m_emuAlarms.size()), 0);
        for (size_t i = 0; i < m_emuAlarms.size(); ++i)
        {
            lua_pushnumber(L, m_emuAlarms[i].state ? 1 : 0);
            lua_rawseti(L, -2, int(i + 1));
        }
        SetGlobal(L, "gl_ccalarmval");
    }
    lua_newtable(L);
    // Entries come column by column as a rule: the column's table stays on
    // the stack while the next entry is in the same column.
    int column = -1;
    for (size_t i = 0; i < m_compiled.size(); ++i)
    {
        const zemCustomCalcCell& entry = m_compiled[i];
        if (entry.column != column)
        {
            if (column >= 0)
                lua_pop(L, 1);
            column = entry.column;
            lua_rawgeti(L, -1, column + 1);
            if (!lua_istable(L, -1))
            {
                lua_pop(L, 1);
                lua_newtable(L);
                lua_pushvalue(L, -1);
                lua_rawseti(L, -3, column + 1);
            }
        }
        lua_pushnumber(L, lua_Number(i + 1));
        lua_rawseti(L, -2, entry.row + 1);
    }
    if (column >= 0)
        lua_pop(L, 1);
    SetGlobal(L, "lookup_tab");
    lua_createtable(L, int(m_compiled.size()), 0);
    for (size_t i = 0; i < m_compiled.size(); ++i)
    {
        const zemCustomCalcCell& entry = m_compiled[i];
        double start = INVALID;
        if (entry.kind == zemCustomCalcCell::KIND_RW_BUFFER)
            start = GetRWBufferCellValue(entry);
        else if (entry.kind == zemCustomCalcCell::KIND_LOG_DATA && m_logBlockHooks.cellValue)
            start = m_logBlockHooks.cellValue(entry);
        lua_pushnumber(L, start);
        lua_rawseti(L, -2, int(i + 1));
    }
    SetGlobal(L, "gl_cc_tab");
    PartBudget parts;
    parts.left = bytes.size() / PART_BYTES + 1;
    lua_pushlightuserdata(L, &parts);
    lua_pushcclosure(L, RunPart, 1);
    SetGlobal(L, "cc_run_part");
    if (StateHook())
        StateHook()(L);

    // The program's own allocations have the budget; the tables above are
    // the sheet's.
    budget.state = L;
    budget.allowance = ZEM_CCALC_MEMORY_LIMIT + 16 * bytes.size();
    budget.limit = budget.used + budget.allowance;
    if (zemCustomCalcProtectedCall(L, 0, 0) != 0)
        return report();
    lua_getfield(L, LUA_GLOBALSINDEX, "_lua_entry");
    if (zemCustomCalcProtectedCall(L, 0, 0) != 0)
        return report();
    if (m_sheet && ColourWork(*m_sheet, m_colourRequests) > ZEM_CCALC_COLOUR_LIMIT)
        return fail(wxString::Format(zemTranslate("The cell colours the run asks for cover more than %u cells."),
                                     unsigned(ZEM_CCALC_COLOUR_LIMIT)));

    lua_pushstring(L, "gl_cc_tab");
    lua_rawget(L, LUA_GLOBALSINDEX);
    const bool table = lua_istable(L, -1);
    for (size_t i = 0; i < m_compiled.size(); ++i)
    {
        double value = INVALID;
        if (table)
        {
            lua_rawgeti(L, -1, int(i + 1));
            if (lua_isnumber(L, -1))
                value = lua_tonumber(L, -1);
            lua_pop(L, 1);
        }
        zemCustomCalcCell& entry = m_compiled[i];
        entry.value = value;
        if (zemCustomCalcCell* cell = m_sheet ? m_sheet->GetCell(entry.row, entry.column) : nullptr)
            cell->value = value;
    }
    lua_settop(L, 0);
    return true;
}

void zemCustomCalcTestMode::RunEmulationStep()
{
    if (!m_emuData)
        return;
    m_emuData->StepAfterRun();
    m_emuData->GenerateLogRecords();
    if (m_emuData->GetGenerateLogRecords() && m_logBlockHooks.sync)
        m_logBlockHooks.sync();
    StepIdValues();
    BuildScript(nullptr, true);
    ApplyOutputs();
}

void zemCustomCalcTestMode::OnSetRWBufCell(int16_t buffer, int16_t column, int16_t row, double value)
{
    zemCustomCalcRWBufWrite write;
    write.buffer = buffer;
    write.row = row;
    write.column = column;
    write.value = value;
    m_rwBufWrites.push_back(write);
}

void zemCustomCalcTestMode::OnSetAlarm(int16_t idNumber, int16_t element, uint32_t alarmWord, uint32_t mask, bool set)
{
    zemCustomCalcIdWrite write;
    write.idNumber = idNumber;
    write.element = element;
    write.kind = zemCustomCalcIdWrite::KIND_ALARM;
    write.alarmWord = alarmWord;
    write.mask = mask;
    write.value = set ? 1 : 0;
    m_idWrites.push_back(write);
}

void zemCustomCalcTestMode::OnSetIdValue(int16_t idNumber, int16_t element, double value)
{
    zemCustomCalcIdWrite write;
    write.idNumber = idNumber;
    write.element = element;
    write.kind = zemCustomCalcIdWrite::KIND_VALUE;
    write.value = value;
    m_idWrites.push_back(write);
}

void zemCustomCalcTestMode::OnSetCellColour(uint8_t target, uint32_t colour, int32_t startColumn, int32_t startRow,
                                            int32_t endColumn, int32_t endRow)
{
    zemCustomCalcColourRequest request;
    request.target = target;
    request.red = uint8_t(colour);
    request.green = uint8_t(colour >> 8);
    request.blue = uint8_t(colour >> 16);
    request.startColumn = startColumn;
    request.startRow = startRow;
    request.endColumn = endColumn;
    request.endRow = endRow;
    m_colourRequests.push_back(request);
}

void zemCustomCalcTestMode::OnSendAuditMsg(const wxString& text)
{
    m_auditTexts.push_back(text);
}

void zemCustomCalcTestMode::OnTriggerLogEvent(const wxString& logSetupName)
{
    m_logEvents.push_back(logSetupName);
}

void zemCustomCalcTestMode::ClearPendingOutputs()
{
    m_rwBufWrites.clear();
    m_idWrites.clear();
    m_auditTexts.clear();
    m_logEvents.clear();
    m_colourRequests.clear();
}

void zemCustomCalcTestMode::ApplyOutputs()
{
    ApplyIdAndAlarmWrites();
    ApplyRWBufferWrites();
    DiscardAuditMessages();
    ApplyLogEvents();
}

void zemCustomCalcTestMode::ApplyIdAndAlarmWrites()
{
    for (const zemCustomCalcIdWrite& write : m_idWrites)
    {
        const uint16_t idNumber = uint16_t(write.idNumber), element = uint16_t(write.element);
        if (write.kind == zemCustomCalcIdWrite::KIND_ALARM)
            for (zemCustomCalcEmuAlarm& alarm : m_emuAlarms)
                if (alarm.idNumber == idNumber && alarm.element == element && (alarm.mask & write.mask) != 0)
                    alarm.state = write.value != 0 ? 1 : 0;
        for (zemCustomCalcEmuId& id : m_emuIds)
            if (id.idNumber == idNumber && id.element == element)
            {
                id.value = write.kind == zemCustomCalcIdWrite::KIND_VALUE ? write.value : double(write.alarmWord);
                break;
            }
    }
    m_idWrites.clear();
}

void zemCustomCalcTestMode::ApplyRWBufferWrites()
{
    for (const zemCustomCalcRWBufWrite& write : m_rwBufWrites)
        for (zemCustomCalcEmuRWBuffer& buffer : m_emuRWBuffers)
        {
            if (int(buffer.bufferNumber) + 1 != int(write.buffer))
                continue;
            if (write.column >= 0 && size_t(write.column) < buffer.usedValues.size() && write.row >= 0 &&
                size_t(write.row) < buffer.usedValues[size_t(write.column)].size())
                buffer.usedValues[size_t(write.column)][size_t(write.row)] = write.value;
            break;
        }
    m_rwBufWrites.clear();
}

void zemCustomCalcTestMode::DiscardAuditMessages()
{
    m_auditTexts.clear();
}

void zemCustomCalcTestMode::ApplyLogEvents()
{
    std::set<wxString> seen;
    const zemCustomCalcTimeDate now = m_emuData ? m_emuData->GetTimeDate() : zemCustomCalcTimeDate();
    for (const wxString& name : m_logEvents)
    {
        if (!seen.insert(name).second)
            continue;
        for (zemCustomCalcEmuLog& log : m_emuLogs)
            if (log.logSetupName == name)
            {
                zemCustomCalcEmuLogRecord record;
                record.recordNumber = uint32_t(log.records.size());
                zemCustomCalcEmuData::SetRecordTime(record, now);
                log.records.push_back(std::move(record));
                break;
            }
    }
    m_logEvents.clear();
}

void zemCustomCalcTestMode::ApplyCellColours()
{
    auto colourOf = [](zemCustomCalcCell& cell, uint8_t target) {
        return target == zemCustomCalcColourRequest::TARGET_TEXT ? cell.textColour : cell.cellColour;
    };
    // Newest first: where requests overlapped, the oldest saved colour is
    // the one the cell had before the run.
    for (auto it = m_savedColours.rbegin(); it != m_savedColours.rend(); ++it)
        if (zemCustomCalcCell* cell = m_sheet ? m_sheet->GetCell(it->startRow - 1, it->startColumn - 1) : nullptr)
        {
            uint8_t* colour = colourOf(*cell, it->target);
            colour[0] = it->red;
            colour[1] = it->green;
            colour[2] = it->blue;
        }
    m_savedColours.clear();

    // Requests past the limit are a failed run's (RunProgram refuses them);
    // none is applied here either.
    if (m_sheet && ColourWork(*m_sheet, m_colourRequests) <= ZEM_CCALC_COLOUR_LIMIT)
        for (const zemCustomCalcColourRequest& request : m_colourRequests)
            ForEachColouredCell(*m_sheet, request, [&](zemCustomCalcCell& cell, int32_t row, int32_t column) {
                uint8_t* colour = colourOf(cell, request.target);
                zemCustomCalcColourRequest saved;
                saved.target = request.target;
                saved.red = colour[0];
                saved.green = colour[1];
                saved.blue = colour[2];
                saved.startRow = saved.endRow = row;
                saved.startColumn = saved.endColumn = column;
                m_savedColours.push_back(saved);
                colour[0] = request.red;
                colour[1] = request.green;
                colour[2] = request.blue;
            });
    if (m_view)
        m_view->RedrawVisibleCells();
    m_colourRequests.clear();
}
