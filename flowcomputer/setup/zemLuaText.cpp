#include "setup/zemLuaText.h"

#include <cstring>

wxString zemLuaStringBody(const wxString& text)
{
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
    if (i < n && (text[i] == '-' || text[i] == '+'))
        ++i;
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
        if (!digit(i))
            return false;
        while (digit(i))
            ++i;
    }
    return i == n;
}

bool zemIsLuaIdentifier(const wxString& text)
{
    static const char* const keywords[] = {"and",   "break", "do",     "else", "elseif", "end",   "false",
                                           "for",   "function", "if",  "in",   "local",  "nil",   "not",
                                           "or",    "repeat", "return", "then", "true",  "until", "while"};
    if (text.empty() || (text[0] >= '0' && text[0] <= '9'))
        return false;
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
