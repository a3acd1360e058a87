#pragma once

// What a generated statement may say: the names the program's frame gives
// (cc_tab, cc_idval, cc_alarmval, the temporaries subval<n>), the library's
// functions as fields of CCALC, Lua's words for conditions and a table call
// (unpack), numbers, string literals and the operators the generator
// writes. Anything else is text the generator copied without reading it.
#include <cctype>
#include <set>
#include <string>

#include "customcalc/formula/zemCustomCalcLibrary.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

// The library's function names, as a program's CCALC holds them.
inline const std::set<std::string>& zemLibraryNames()
{
    static const std::set<std::string> names = [] {
        std::set<std::string> out;
        lua_State* L = luaL_newstate();
        zemRegisterCCALC(L);
        lua_pushnil(L);
        while (lua_next(L, -2))
        {
            lua_pop(L, 1);
            if (lua_type(L, -1) == LUA_TSTRING)
                out.insert(lua_tostring(L, -1));
        }
        lua_close(L);
        return out;
    }();
    return names;
}

// The first piece of the statement that is none of the above; empty when
// every piece is one.
inline std::string zemUnnamedInStatement(const std::string& s)
{
    static const std::set<std::string> words = {"cc_tab", "cc_idval", "cc_alarmval", "if", "then", "else", "elseif",
                                                "end", "and", "or", "not", "unpack",
                                                // the runner's names of the sheet's keywords
                                                "TRUE", "FALSE"};
    const auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    size_t i = 0;
    while (i < s.size())
    {
        const char c = s[i];
        if (c == '"')
        {
            // A literal, escapes included.
            for (++i; i < s.size() && s[i] != '"'; ++i)
                if (s[i] == '\\')
                    ++i;
            if (i >= s.size())
                return "an unterminated string";
            ++i;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))))
        {
            // A number: hexadecimal, or digits, point and exponent with its sign.
            if (c == '0' && i + 1 < s.size() && (s[i + 1] == 'x' || s[i + 1] == 'X'))
            {
                i += 2;
                while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])))
                    ++i;
            }
            else
            {
                while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.'))
                    ++i;
                if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
                {
                    ++i;
                    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
                        ++i;
                    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
                        ++i;
                }
            }
            if (i < s.size() && isWordChar(s[i]))
                return s.substr(i);
            continue;
        }
        if (isWordChar(c))
        {
            size_t end = i;
            while (end < s.size() && isWordChar(s[end]))
                ++end;
            const std::string word = s.substr(i, end - i);
            i = end;
            if (word == "CCALC")
            {
                if (i >= s.size() || s[i] != '.')
                    return "CCALC without a function";
                size_t nameEnd = ++i;
                while (nameEnd < s.size() && isWordChar(s[nameEnd]))
                    ++nameEnd;
                const std::string name = s.substr(i, nameEnd - i);
                if (!zemLibraryNames().count(name))
                    return "CCALC." + name;
                i = nameEnd;
                continue;
            }
            const bool temporary = word.size() > 6 && word.compare(0, 6, "subval") == 0 &&
                                   word.find_first_not_of("0123456789", 6) == std::string::npos;
            if (!temporary && !words.count(word))
                return word;
            continue;
        }
        if (std::string(" \t\n+-*/(),[]=<>~{}").find(c) == std::string::npos)
            return s.substr(i, 1);
        // Two minus signs side by side start a comment.
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '-')
            return "--";
        ++i;
    }
    return std::string();
}
