/*
 * Helps with writing Lua scripts: it completes names after a dot, checks syntax, rewrites line
 * numbers in messages and prints code. Completion draws on a fixed table of groups and, for "ids",
 * on names the caller supplies. The check streams the script through Lua's own compiler without
 * running it and returns either an empty text or a message that starts with "Line n:".
 * zemUserCodeMessage recognises that start and turns whole-script line numbers into those of the
 * user's part. A static object installs the check for the setup code at program start.
 */
#include "modbus/zemLuaCodeTools.h"

#include <set>

#include <wx/mstream.h>

// Lua's headers declare plain C functions; without this block the linker would look for C++ names.
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

#include "common/files/zemTextCodec.h"
#include "report/zemReport.h"
#include "setup/zemLuaText.h"

namespace
{
constexpr size_t CHUNK = 4096;

// What the reader callback needs between calls. It owns nothing: buffer, stream and stop function
// belong to zemCheckLuaSyntax and must outlive lua_load.
struct ReaderState
{
    char* buf;
    size_t size;
    wxInputStream* in;
    // Asked once a megabyte; once it says stop the compiler is handed no more.
    const std::function<bool()>* stop = nullptr;
    // Counts in full buffer sizes, not in bytes really read.
    size_t sinceAsked = 0;
};
// 1 << 20 is 1048576, or 256 pieces of 4096 bytes. The count grows before each read, so the
// question first comes on the 256th call, and a script well under a megabyte is compiled without
// asking.
constexpr size_t STOP_ASKED_EVERY = 1 << 20;

// Hands the compiler the stream in pieces of CHUNK bytes.
const char* readStreamChunk(lua_State*, void* udata, size_t* size)
{
    wxASSERT_MSG(udata != nullptr, "udata != 0");
    *size = 0;
    // Assertions can be compiled out, so the pointers are tested again. Null with a size of 0 is
    // how a Lua reader reports the end of the input.
    if (!udata)
        return nullptr;
    auto* info = static_cast<ReaderState*>(udata);
    wxASSERT_MSG(info->buf != nullptr, "info->buf != 0");
    wxASSERT_MSG(info->in != nullptr, "info->in != 0");
    if (!info->buf || !info->in || !info->in->IsOk() || info->in->Eof())
        return nullptr;
    // The second test asks whether the function holds a target; the overload without a stop
    // argument passes an empty one, and calling that would throw.
    if (info->stop && *info->stop && (info->sinceAsked += info->size) >= STOP_ASKED_EVERY)
    {
        info->sinceAsked = 0;
        // Lua takes this for the normal end of the script and judges the cut text, so the result
        // of a stopped check says nothing about the whole script. The caller has to remember that
        // it asked to stop.
        if ((*info->stop)())
            return nullptr;
    }
    info->in->Read(info->buf, info->size);
    *size = info->in->LastRead();
    // An empty read also ends the input, even if the stream has not reported its end before.
    return *size ? info->buf : nullptr;
}

bool IsWordChar(wxUniChar c)
{
    // The dot counts as part of a word, so a chain such as "a.b" is taken whole. "a.stream"
    // therefore does not match the group "stream". Letters outside ASCII end a word.
    const wxUint32 v = c.GetValue();
    return (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9') || v == '_' || v == '.';
}
// The setup's blocks check their scripts before an upload with this parser.
struct LoadCheckInstaller
{
    // The function is overloaded; the parameter type of zemSetLuaLoadCheck picks which version is
    // installed.
    LoadCheckInstaller() { zemSetLuaLoadCheck(&zemCheckLuaSyntax); }
} s_loadCheck;
} // namespace

const std::vector<zemScriptApiGroup>& zemScriptApiTable()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Completion offers members in this order and separates entries by spaces, so a name must not
    // contain one. The syntax check does not consult the table: a name absent here is just not
    // offered.
    static const std::vector<zemScriptApiGroup> table = {
        {"stream",
         {
             "initialise",
             "check_maintenance",
             "clear_alarms",
             "reset_totals",
             "zero_increments",
             "process_averages",
             "transfer_rd",
             "transfer_hx",
             "transfer_composition",
             "process_density_air",
             "process_composition",
             "normalise_composition",
             "process_ISO6976",
             "process_GPA2172",
             "process_molar_mass",
             "process_rd",
             "process_hx",
             "process_AGA10",
             "process_specific_heat",
             "process_CO2",
             "process_K",
             "process_Fpv",
             "process_density_tp_frequency",
             "process_density_tp",
             "process_density_S",
             "process_density_M",
             "process_steel_correction",
             "process_alarms",
             "latch_alarms",
             "process_pressure",
             "process_temperature",
             "process_DPHi",
             "process_DPMid",
             "process_DPLo",
             "select_DP",
             "flow_correction",
             "process_flowrates",
             "scale_flowrates",
             "process_counters",
             "process_base_density",
             "process_density_transducers",
             "process_line_density",
             "process_turbine",
             "process_turbine_pulses",
             "process_turbine_blade_failure",
             "process_turbine_frequency",
             "process_turbine_blade_failure_alarm",
             "reset_refresh_flags",
             "process_isentropic_exponent",
             "process_dynamic_viscosity",
             "process_dual_turbine_pulses",
             "process_basic_sediment_water",
             "process_enthalpy",
             "process_steam_density",
             "process_steam_viscosity",
         }},
        {"zem",
         {
             "aborted",
             "time_wait",
             "time_poll",
             "sleep",
             "time_get",
             "get_system_time",
             "modbus_begin_packet",
             "modbus_timeout",
             "modbus_retries",
             "modbus_read_request",
             "modbus_write_request",
             "modbus_dispatch",
             "send_data",
             "ids_begin",
             "ids_set",
             "ids_setbit",
             "ids_clearbit",
             "ids_get",
             "ids_getmask",
             "ids_end",
             "ids_format_begin",
             "ids_format_get",
             "ids_format_do",
             "ids_format_end",
             "logrequest_begin",
             "logrequest_id",
             "logrequest_end",
             "alarmlist_get",
             "auditlist_get",
             "bop",
             "minutes_from_date",
             "calc_starttime",
             "calc_required_items",
             "calc_log_recordtime",
             "calc_log_pos_index",
             "INVALID",
             "MAX_STREAMS",
             "GAS_TURBINE",
             "GAS_ULTRASONIC",
             "GAS_DP",
             "LIQUID_TURBINE",
             "LIQUID_ULTRASONIC",
             "LIQUID_CORIOLIS",
             "STEAM_ULTRASONIC",
             "ORDER_NONE",
             "ORDER_1234",
             "ORDER_2143",
             "ORDER_3412",
             "ORDER_4321",
             "ORDER_12345678",
             "ORDER_34127856",
             "ORDER_56781234",
             "ORDER_78563412",
             "ORDER_21436587",
             "ORDER_43218765",
             "ORDER_65872143",
             "ORDER_87654321",
             "TP_NONE",
             "TP_DOUBLE",
             "TP_FLOAT",
             "TP_UINT8",
             "TP_UINT16",
             "TP_UINT32",
             "TP_INT8",
             "TP_INT16",
             "TP_INT32",
             "CONTROL_OK",
             "CONTROL_PORT_ACTIVE",
             "CONTROL_NONE_FREE",
             "CONTROL_QUEUE_FAIL",
             "CONTROL_MEMORY_FAIL",
             "CONTROL_POOL_FAIL",
             "CONTROL_THREADMEM_FAIL",
             "CONTROL_THREAD_FAIL",
             "CONTROL_SCRIPT_FAIL",
             "CONTROL_EVENT_FAILED",
             "CONTROL_PORT_PROBLEM",
             "CONTROL_REQUEST_PROBLEM",
             "CONTROL_REQUEST_FAILED",
             "CONTROL_REQUEST_DATA",
             "CONTROL_RESPONSE_PROBLEM",
             "CONTROL_TRANSMIT_LENGTH",
             "CONTROL_TRANSMIT_FAILED",
             "CONTROL_TRANSMIT_TIMEOUT",
             "CONTROL_NETWORK_CONNECTION",
             "CONTROL_LOG_NUMBER_INVALID",
             "CONTROL_LOG_RECORDS_INVALID",
             "CONTROL_LOG_INACTIVE",
             "CONTROL_LOG_NUM_IDS",
             "CONTROL_LOG_MEMORY",
             "CONTROL_LOG_FAILED",
             "CONTROL_ALARMS_NUMBER",
             "CONTROL_ALARMS_PARAMETER",
             "CONTROL_ALARMS_MEMORY",
             "CONTROL_ALARMS_FAILED",
             "CONTROL_AUDIT_NUMBER",
             "CONTROL_AUDIT_PARAMETER",
             "CONTROL_AUDIT_MEMORY",
             "CONTROL_AUDIT_FAILED",
             "CONTROL_AUDIT_EMPTY",
             "CONTROL_QUIT_THREAD",
             "CONTROL_INACTIVE_OR_QUIT",
             "CONTROL_EXCEPTION",
             "MB_READ_COIL_STATUS",
             "MB_READ_INPUT_STATUS",
             "MB_READ_HOLDING_REGS",
             "MB_READ_INPUT_REGS",
             "MB_FORCE_SINGLE_COIL",
             "MB_PRESET_MULTIPLE_REGS",
             "initialise",
             "getidvalue",
             "putidvalue",
             "idcopy",
         }},
        {"station",
         {
             "initialise",
             "process_counter_increments",
             "process_valves",
             "process_counters",
             "check_maintenance_state",
         }},
        {"string",
         {
             "byte",
             "char",
             "dump",
             "find",
             "format",
             "gmatch",
             "gsub",
             "len",
             "lower",
             "match",
             "rep",
             "reverse",
             "sub",
             "upper",
         }},
        {"table",
         {
             "concat",
             "insert",
             "maxn",
             "remove",
             "sort",
         }},
        {"math",
         {
             "abs",   "acos", "asin",  "atan",   "atan2",      "ceil", "cos",   "cosh", "deg", "exp",
             "floor", "fmod", "frexp", "huge",   "ldexp",      "log",  "log10", "max",  "min", "modf",
             "pi",    "pow",  "rad",   "random", "randomseed", "sin",  "sinh",  "sqrt", "tan", "tanh",
         }},
    };
    return table;
}

zemCompletion zemCompleteAfterDot(const wxString& text, long caret,
                                  const std::function<std::vector<wxString>()>& idNames)
{
    zemCompletion result;
    // The caret counts the characters before it, so the dot just typed is at caret - 1. Without a
    // dot there, or with a caret outside the text, the result stays as constructed.
    if (caret < 1 || size_t(caret) > text.length() || text[size_t(caret - 1)] != '.')
        return result;
    long start = caret - 1;
    // Walks left from the dot to the start of the word. For "x = zem." with the caret at 8 it
    // stops at the space and leaves start at 4, so word is "zem" and entered is 4.
    for (long at = caret - 2; at >= 0 && IsWordChar(text[size_t(at)]); --at)
        start = at;
    wxString word = text.substr(size_t(start), size_t(caret - 1 - start));
    // Counted before trailing dots are removed, so that it covers what was really typed: "zem.."
    // gives 5, although the group looked up is "zem".
    result.entered = int(word.length()) + 1;
    while (word.EndsWith("."))
        word.RemoveLast();
    // A dot after a space, a bracket or nothing at all has no word to complete.
    if (word.empty())
        return result;

    if (word == "ids")
    {
        // Elements of an array share one name once the bracket is cut: "x[0]" and "x[1]" give a
        // single "ids.x". The set drops the repeats while the list keeps the order of first
        // appearance.
        std::set<wxString> taken;
        if (idNames)
            for (wxString name : idNames())
            {
                const int bracket = name.Find('[');
                if (bracket != wxNOT_FOUND)
                    name = name.Left(size_t(bracket));
                if (!taken.insert(name).second)
                    continue;
                result.list += "ids." + name + " ";
                ++result.count;
            }
        return result;
    }
    for (const zemScriptApiGroup& group : zemScriptApiTable())
        if (word == group.name)
        {
            for (const char* member : group.members)
            {
                // Entries repeat the group name and the dot, which is why entered counts those
                // characters as well.
                result.list += word + "." + member + " ";
                ++result.count;
            }
            break;
        }
    return result;
}

wxString zemCheckLuaSyntax(const wxString& script)
{
    return zemCheckLuaSyntax(script, {});
}

wxString zemCheckLuaSyntax(const wxString& script, const std::function<bool()>& stop)
{
    const std::string bytes = zemToCp1252(script);
    lua_State* state = luaL_newstate();
    // Worded like the compiler's messages after the replacement below, so callers meet one format.
    if (!state)
        return "Line 0: not enough memory";
    // The stream reads straight from bytes, and the buffer is lent to the compiler piece by piece;
    // both have to live until lua_load returns.
    wxMemoryInputStream in(bytes.data(), bytes.size());
    std::vector<char> buffer(CHUNK);
    ReaderState info{buffer.data(), CHUNK, &in, &stop};
    wxString message;
    if (lua_load(state, &readStreamChunk, &info, nullptr) != 0)
    {
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        message = text ? zemFromCp1252(text, length) : wxString("?");
        message.Replace("[string \"?\"]:", "Line ", false);
    }
    // The error text belongs to the state, so it must be converted into message before this call
    // frees it.
    lua_close(state);
    return message;
}

wxString zemUserCodeMessage(const wxString& message, int codeStart, int codeLines, int* line)
{
    // Zero stays in place unless the message itself starts with a line inside the user's code.
    if (line)
        *line = 0;
    wxString out;
    size_t at = 0;
    while (at < message.length())
    {
        // Two forms are handled: "Line " at the very start, and "at line " anywhere, as in Lua's
        // hint about where an unclosed block began.
        const bool first = at == 0 && message.StartsWith("Line ");
        const size_t found = first ? 0 : message.find("at line ", at);
        if (found == wxString::npos)
            break;
        // 5 and 8 are the lengths of "Line " and "at line ". Because digits lies beyond at, each
        // pass moves forward, even when no number follows.
        const size_t digits = found + (first ? 5 : 8);
        size_t end = digits;
        while (end < message.length() && message[end] >= '0' && message[end] <= '9')
            ++end;
        out += message.substr(at, digits - at);
        at = end;
        long number = 0;
        // Nine digits fit a 32-bit long; a longer number, or none, is copied unchanged.
        if (end == digits || end - digits > 9 || !message.substr(digits, end - digits).ToLong(&number))
        {
            out += message.substr(digits, end - digits);
            continue;
        }
        // A line of the script's own prefix keeps its number.
        long mapped = number - codeStart;
        if (mapped < 1)
            mapped = number;
        else if (mapped > codeLines)
            mapped = codeLines;
        // Tested on the unclamped difference, because a prefix line that kept its number could
        // otherwise pass for a line of the user's code.
        if (first && line && number - codeStart >= 1)
            *line = int(mapped);
        out += wxString::Format("%ld", mapped);
    }
    return out + message.substr(at);
}

void zemPrintCodeTable(zemReport& report, const wxString& code)
{
    report.BeginTable(*wxWHITE, 0);
    report.BeginRow(*wxWHITE);
    // A blank row of two cells sets up the two columns that each code line then spans.
    for (int i = 0; i < 2; ++i)
    {
        report.BeginCell(*wxWHITE, 1);
        report.AddText(" ");
        report.EndCell();
    }
    report.EndRow();
    auto row = [&](const wxString& line) {
        report.BeginRow(*wxWHITE);
        report.BeginCell(*wxWHITE, 2);
        // The user's code: "a<b" prints as written.
        report.AddPlainText(line);
        report.EndCell();
        report.EndRow();
    };
    wxString line;
    // Splitting by hand keeps blank lines as rows, unlike the tokenizer in zemCustomMaster: "a", a
    // blank line and "b" give three rows.
    for (wxUniChar c : code)
    {
        if (c == '\n')
        {
            row(line);
            line.clear();
        }
        else
            line += c;
    }
    // The last line may lack a line end. If the code ends with one, line is empty here and no
    // extra row is printed.
    if (!line.empty())
        row(line);
    report.EndTable();
}
