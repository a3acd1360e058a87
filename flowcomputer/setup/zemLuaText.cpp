/*
 * Helpers for generating and checking Lua source as plain text, without running a parser. They
 * escape string contents, tell whether a text can stand as a number or a name, and collect the
 * names a piece of code gives to functions. A real load test is left to a callback that the
 * program installs; until then the load message is empty.
 */
#include "setup/zemLuaText.h"

#include <cstring>

wxString zemLuaStringBody(const wxString& text)
{
    // Yields only what goes between double quotes; the caller adds the quotes. Single quotes need
    // no escape there and pass unchanged.
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text)
    {
        const wxUint32 v = c.GetValue();
        switch (v)
        {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (v < 32 || v == 127)
                out += wxString::Format("\\%03u", unsigned(v));
            else
                out += c;
        }
    }
    return out;
}

bool zemIsLuaNumberText(const wxString& text)
{
    size_t i = 0;
    const size_t n = text.length();
    auto digit = [&](size_t at) { return at < n && text[at] >= '0' && text[at] <= '9'; };
    if (i < n && text[i] == '-')
        ++i;
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." and "-" fail.
    // Exponent digits are not counted, as they cannot stand for a missing mantissa.
    size_t digits = 0;
    while (digit(i))
        ++i, ++digits;
    if (i < n && text[i] == '.')
    {
        ++i;
        while (digit(i))
            ++i, ++digits;
    }
    if (!digits)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        if (i < n && (text[i] == '-' || text[i] == '+'))
            ++i;
        // An exponent needs a digit of its own: "1e5" and "1e-5" pass, "1e" and "1e+" do not.
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    // The whole text must be used up. "12a" stops at index 2 of 3 and is refused, as are blanks, a
    // leading plus and hexadecimal forms.
    return i == n;
}

bool zemIsLuaIdentifier(const wxString& text)
{
    static const char* const keywords[] = {"and", "break",    "do",     "else", "elseif", "end",   "false",
                                           "for", "function", "if",     "in",   "local",  "nil",   "not",
                                           "or",  "repeat",   "return", "then", "true",   "until", "while"};
    if (text.empty() || (text[0] >= '0' && text[0] <= '9'))
        return false;
    // Only ASCII letters count, whatever the locale, so an accented letter makes the name
    // unusable.
    for (wxUniChar c : text)
    {
        const wxUint32 v = c.GetValue();
        if (!((v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9') || v == '_'))
            return false;
    }
    for (const char* keyword : keywords)
        if (text == keyword)
            return false;
    return true;
}

bool zemIsLuaReservedName(const wxString& name)
{
    static const std::set<wxString> names = {
        // Lua 5.1's base library and library tables.
        "_G", "_VERSION", "assert", "collectgarbage", "dofile", "error", "gcinfo", "getfenv", "getmetatable", "ipairs",
        "load", "loadfile", "loadstring", "module", "newproxy", "next", "pairs", "pcall", "print", "rawequal", "rawget",
        "rawset", "require", "select", "setfenv", "setmetatable", "tonumber", "tostring", "type", "unpack", "xpcall",
        "coroutine", "debug", "io", "math", "os", "package", "string", "table",
        // The unit's interface and the entry points every script gets.
        "zem", "ids", "init", "run", "cleanup", "_lua_init", "_lua_entry", "_lua_cleanup"};
    return names.count(name) != 0;
}

std::set<wxString> zemLuaFunctionNames(const wxString& code)
{
    std::set<wxString> found;
    auto word = [](wxUniChar c) {
        const wxUint32 v = c.GetValue();
        return (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || (v >= '0' && v <= '9') || v == '_';
    };
    const size_t n = code.length();
    auto skipBlanks = [&](size_t at) {
        while (at < n && (code[at] == ' ' || code[at] == '\t'))
            ++at;
        return at;
    };
    auto nameAt = [&](size_t at) {
        size_t end = at;
        while (end < n && word(code[end]))
            ++end;
        return code.Mid(at, end - at);
    };
    for (size_t at = code.find("function"); at != wxString::npos; at = code.find("function", at + 8))
    {
        // Skips hits inside longer words such as "functions" or "myfunction".
        if ((at > 0 && word(code[at - 1])) || (at + 8 < n && word(code[at + 8])))
            continue;
        // "function name(" and "function name.member("
        const wxString after = nameAt(skipBlanks(at + 8));
        // Empty for an anonymous "function(". For "function a.b(" or "function a:b(" the name ends
        // at the first sign that is no word character, leaving "a", the global the definition
        // touches.
        if (!after.empty())
            found.insert(after);
        // "name = function"
        size_t back = at;
        while (back > 0 && (code[back - 1] == ' ' || code[back - 1] == '\t'))
            --back;
        // Walks backwards from the keyword over blanks, the equals sign and blanks again to the
        // assigned name. In "a.b = function" the walk takes in "a.b" and the cut at the first dot
        // leaves "a". Only spaces and tabs are passed over, so a line break ends the walk.
        if (back > 0 && code[back - 1] == '=')
        {
            size_t end = back - 1;
            while (end > 0 && (code[end - 1] == ' ' || code[end - 1] == '\t'))
                --end;
            size_t start = end;
            while (start > 0 && (word(code[start - 1]) || code[start - 1] == '.'))
                --start;
            const wxString name = code.Mid(start, end - start).BeforeFirst('.');
            if (!name.empty())
                found.insert(name);
        }
    }
    return found;
}

namespace
{
zemLuaLoadCheck& LoadCheck()
{
    // Being local to the function, the pointer is ready on first use, even when the check is
    // installed during another file's static initialization.
    static zemLuaLoadCheck check = nullptr;
    return check;
}
} // namespace

void zemSetLuaLoadCheck(zemLuaLoadCheck check)
{
    LoadCheck() = check;
}

wxString zemLuaLoadMessage(const wxString& script)
{
    // An empty result can mean that no check is installed, so it does not prove that the script
    // loads.
    return LoadCheck() ? LoadCheck()(script) : wxString();
}
