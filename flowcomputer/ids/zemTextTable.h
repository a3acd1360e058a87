#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/string.h>

// The built-in texts: ids 1 to 6716, each with a symbol "TXT_..." that is the
// same in every language. Slots point into constant data; only the symbol
// map keeps copies (its keys). Read-only once built.
class zemTextTable
{
public:
    static constexpr uint32_t COUNT = 6716;

    zemTextTable();

    void Add(int32_t textId, const char16_t* symbol, const char16_t* text);
    // Empty for 0; "[TextId:%d]" above the table.
    wxString GetText(uint32_t textId) const;
    // "TXT_NULL" for 0; "TXT_UNKNOWN_%d" above the table.
    wxString GetSymbol(uint32_t textId) const;
    // Case-sensitive; 0 for "TXT_NULL" and for unknown symbols.
    int32_t FindTextId(const wxString& symbol) const;

private:
    struct Slot
    {
        int32_t textId = 0;
        const char16_t* symbol = nullptr;
        const char16_t* text = nullptr;
    };
    std::vector<Slot> m_slots;
    std::unordered_map<std::u16string, int32_t> m_symbols;
};
