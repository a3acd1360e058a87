#pragma once

#include <map>
#include <ostream>

#include "ids/zemFCIdManager.h"
#include "zemIdTestDictionary.h"

// A unit whose texts come from a table set by the test.
class zemTextUnit : public zemIdTextSource
{
public:
    wxString GetTranslatedText(uint32_t id) override
    {
        auto it = texts.find(id);
        return it != texts.end() ? it->second : wxString::Format("T%u", id);
    }
    bool GetCustomText(uint32_t, wxString&) override { return false; }
    std::map<uint32_t, wxString> texts;
};

// Readable failures for wxString comparisons.
inline void PrintTo(const wxString& s, std::ostream* os)
{
    *os << '"' << s.utf8_string() << '"';
}
